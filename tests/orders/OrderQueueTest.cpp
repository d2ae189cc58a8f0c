/*
 * Checks how a queue of orders is stored and read back in binary and text, and how it answers
 * messages. Helpers build orders with known fields and turn whole queues into strings, so a round
 * trip can be judged by comparing output exactly. Reading appends to the queue it is given, and a
 * bad input must leave that queue as it was, fail the stream and log once. The cancel test uses an
 * order that counts its own endings. The fixture's world supplies the vehicles and platoons that
 * stored ids are looked up in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fixtures/LogCapture.h"
#include "game/GameMessages.h"
#include "orders/ArtilleryOrder.h"
#include "orders/MoveOrder.h"
#include "orders/Order.h"
#include "orders/OrdersTestWorld.h"
#include "orders/PatrolOrder.h"
#include "orders/RegroupOrder.h"
#include "orders/VehicleOrder.h"

#include <algorithm>

namespace {

// Every code the stored forms may carry.
const int32_t kAllCodes[] = {1, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};

// Fills the move part of an order with values a round trip must keep.
void FillMove(MoveOrder& move)
{
    // The unit id is left alone, so it still names no platoon.
    move.mDone = true;
    move.mRoute = {Vector3(1.5f, 2.25f, 0.0f), Vector3(-300.0f, 40.0f, 7.0f)};
    move.mWaypoint = 1;
    // Setting indexes 0, 1 and 2 in turn grows the empty path to three points. The path index of 2
    // below is then the last valid one.
    move.mPath.mPoints.At(0) = Vector2(0.0f, 0.0f);
    move.mPath.mPoints.At(1) = Vector2(10.0f, 20.5f);
    move.mPath.mPoints.At(2) = Vector2(-5.0f, 3.0f);
    move.mPathIndex = 2;
    move.mFinalHeading = 1.25f;
}

// An order of the code with its own fields set where this test knows them.
std::unique_ptr<Order> Filled(int32_t code)
{
    // The code must name a kind the factory makes, because the order is used without a null check
    // at the end. The casts are not exclusive: a patrol order is also a move order and gets both
    // sets of fields.
    std::unique_ptr<Order> order = CreateOrderOfKind(code);
    if (auto* move = dynamic_cast<MoveOrder*>(order.get()))
        FillMove(*move);
    if (auto* patrol = dynamic_cast<PatrolOrder*>(order.get()))
        patrol->mDirection = -1;
    if (auto* regroup = dynamic_cast<RegroupMoveOrder*>(order.get()))
        regroup->mReady = true;
    if (auto* artillery = dynamic_cast<ArtilleryRequestOrder*>(order.get())) {
        artillery->mUnitId = 77;
        artillery->mTimer = 21.5f;
    }
    if (auto* vehicle = dynamic_cast<VehicleOrder*>(order.get()))
        vehicle->mVehicleId = 78;
    // Valid would not survive: the placeholder ids name nothing.
    order->mValid = false;
    return order;
}

// Gives the exact stored bytes. They begin with a four-byte count, which some tests cut off to
// join orders by hand.
std::string Binary(const OrderQueue& queue)
{
    std::ostringstream out;
    WriteOrderQueueBinary(out, queue);
    return out.str();
}

std::string Text(const OrderQueue& queue)
{
    std::ostringstream out;
    WriteOrderQueueText(out, queue);
    return out.str();
}

// An order that counts its endings.
class CountingOrder : public Order
{
  public:
    // Keeps a reference to the caller's counter, so the counter must outlive any call to Cancel.
    explicit CountingOrder(int& cancels) : mCancels(cancels) { mType = kOrderMove; }
    void Cancel() override { ++mCancels; }
    int& mCancels;
};

class OrderQueueTest : public ::testing::Test
{
  protected:
    orderstest::World mWorld;
};

TEST_F(OrderQueueTest, FactoryMakesExactlyTheStoredKindsAsPlaceholders)
{
    // The range runs past both ends of the stored codes, 1 to 16, and also covers the gaps 2, 3
    // and 8.
    for (int32_t code = -2; code <= 18; ++code) {
        const bool known = std::find(std::begin(kAllCodes), std::end(kAllCodes), code) != std::end(kAllCodes);
        std::unique_ptr<Order> order = CreateOrderOfKind(code);
        if (!IsOrderKind(code)) {
            // Kinds of the script orders register themselves in the table
            // as they land; only the kinds below must always be there.
            EXPECT_EQ(order, nullptr) << code;
            // A code without a registered kind passes if it is not a stored code at all, or if it
            // is 9 or above.
            EXPECT_TRUE(!known || code >= 9) << code;
            continue;
        }
        ASSERT_TRUE(known) << code;
        ASSERT_NE(order, nullptr) << code;
        EXPECT_EQ(order->mType, code);
        if (code <= kOrderVehicle) {
            EXPECT_FALSE(order->mValid) << code; // no platoon or vehicle found
        }
        EXPECT_FALSE(order->mDone) << code;
    }
    // The loop above skips some missing kinds, so this one insists on the five that must exist.
    for (int32_t code : {1, 4, 5, 6, 7})
        EXPECT_TRUE(IsOrderKind(code)) << code;
    // Placeholders send nothing.
    EXPECT_TRUE(mWorld.mRouter->mSent.empty());
}

TEST_F(OrderQueueTest, EveryKindRoundTripsInBothForms)
{
    OrderQueue queue;
    for (int32_t code : kAllCodes)
        if (IsOrderKind(code))
            queue.PushBack(Filled(code));
    const std::string binary = Binary(queue);
    const std::string text = Text(queue);

    OrderQueue fromBinary;
    std::istringstream binaryIn(binary);
    ReadOrderQueueBinary(binaryIn, fromBinary);
    ASSERT_FALSE(binaryIn.fail());
    EXPECT_EQ(binaryIn.peek(), EOF);
    // Writing the read queue again must give the same bytes. Comparing its text as well shows that
    // the two forms carry the same fields.
    EXPECT_EQ(Binary(fromBinary), binary);
    EXPECT_EQ(Text(fromBinary), text);

    OrderQueue fromText;
    std::istringstream textIn(text);
    ReadOrderQueueText(textIn, fromText);
    ASSERT_FALSE(textIn.fail());
    EXPECT_EQ(Text(fromText), text);
    EXPECT_EQ(Binary(fromText), binary);
    // Checked before the front order is looked at, so no order was dropped or added on the way.
    ASSERT_EQ(fromText.GetLength(), queue.GetLength());
    auto* move = dynamic_cast<MoveOrder*>(fromText.Front());
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->mDone);
    EXPECT_EQ(move->mRoute.size(), 2u);
    EXPECT_FLOAT_EQ(move->mRoute[1].x, -300.0f);
    EXPECT_EQ(move->mPath.mPoints.mCount, 3);
    EXPECT_EQ(move->mPathIndex, 2);
    EXPECT_FLOAT_EQ(move->mFinalHeading, 1.25f);
    // The path's length and bounds are made again on reading.
    EXPECT_NEAR(move->mPath.mLength, std::hypot(10.0f, 20.5f) + std::hypot(15.0f, 17.5f), 1e-3f);
    // The points are (0, 0), (10, 20.5) and (-5, 3), so the lowest x comes from the third and the
    // highest y from the second. The two segments are (10, 20.5) and (15, 17.5) in size.
    EXPECT_EQ(move->mPath.mMinX, -5.0f);
    EXPECT_EQ(move->mPath.mMaxY, 20.5f);
}

TEST_F(OrderQueueTest, TextFormWritesIdsUnsignedAndReadsAnyNonZeroFlagAsSet)
{
    OrderQueue queue;
    queue.PushBack(CreateOrderOfKind(kOrderVehicle));
    const std::string text = Text(queue);
    // One value stands on each line: the count 1, the code 7, two flags, and the id that names
    // nothing, written as 4294967295 and not as -1. An empty line closes the order.
    EXPECT_EQ(text, "1\n7\n0\n0\n4294967295\n\n");

    // A vehicle that exists keeps the order valid; flags read any
    // non-zero value as set.
    auto& platoon = mWorld.AddPlatoon(Vector2(100, 100), 1, 1);
    const uint32_t vehicle = platoon.GetVehicle(0)->mId;
    OrderQueue read;
    // The first of the two orders has the flags 7 and -3, neither of them 1, and the id of a real
    // vehicle. The second has a flag set but an id that finds nothing.
    std::istringstream in("2\n7\n7\n-3\n" + std::to_string(vehicle) + "\n\n7\n0\n1\n4294967295\n\n");
    ReadOrderQueueText(in, read);
    ASSERT_FALSE(in.fail());
    ASSERT_EQ(read.GetLength(), 2u);
    EXPECT_TRUE(read.mOrders[0]->mDone);
    EXPECT_TRUE(read.mOrders[0]->mValid);
    // Only the id is stored; reading looks it up and restores the pointer to the live vehicle.
    EXPECT_EQ(static_cast<VehicleOrder*>(read.mOrders[0].get())->mVehicle, platoon.GetVehicle(0));
    // An id that names no vehicle (-1 read back from 4294967295) leaves the
    // order not valid.
    EXPECT_EQ(static_cast<VehicleOrder*>(read.mOrders[1].get())->mVehicleId, 0xFFFFFFFFu);
    EXPECT_FALSE(read.mOrders[1]->mValid);
}

TEST_F(OrderQueueTest, ReadersAppendAndAnEmptyQueueAddsNothing)
{
    OrderQueue queue;
    queue.PushBack(CreateOrderOfKind(kOrderVehicle));
    // The length 4 is given because the text constructor would stop at the first zero byte. The
    // second string is a count of -1, which must add nothing and must not fail the stream.
    for (const std::string& stored : {std::string("\0\0\0\0", 4), std::string("\xFF\xFF\xFF\xFF", 4)}) {
        std::istringstream in(stored);
        ReadOrderQueueBinary(in, queue);
        EXPECT_FALSE(in.fail());
        EXPECT_EQ(queue.GetLength(), 1u);
    }
    std::istringstream text("0\n");
    ReadOrderQueueText(text, queue);
    EXPECT_FALSE(text.fail());
    EXPECT_EQ(queue.GetLength(), 1u);

    OrderQueue more;
    more.PushBack(Filled(kOrderArtilleryRequest));
    std::istringstream in(Binary(more));
    ReadOrderQueueBinary(in, queue);
    // The queue already held one order, so the one read goes behind it and nothing is replaced.
    ASSERT_EQ(queue.GetLength(), 2u);
    EXPECT_EQ(queue.mOrders.back()->mType, kOrderArtilleryRequest);
}

TEST_F(OrderQueueTest, BadStoredQueuesAreRefusedWholeWithOneLogLine)
{
    // A good first order, then a bad second one: nothing may be taken.
    OrderQueue good;
    good.PushBack(Filled(kOrderVehicle));
    // Dropping the four count bytes leaves the code and body of one good order, which can be
    // placed after any other count.
    const std::string first = Binary(good).substr(4);
    // Copies the integer's four bytes in the machine's own order, to put counts and codes together
    // by hand.
    auto code = [](int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    struct Case
    {
        const char* name;
        std::string stored;
    };
    // Most rows announce two orders and supply a good first one, so the failure comes only after
    // something has already been read. The others fail on the count itself.
    std::vector<Case> cases = {
        {"code 0", code(2) + first + code(0)},
        {"code 2", code(2) + first + code(2)},
        {"code 3", code(2) + first + code(3)},
        {"code 8", code(2) + first + code(8)},
        {"code 17", code(2) + first + code(17)},
        {"code -1", code(2) + first + code(-1)},
        {"count beyond the bytes", code(1000000) + first},
        {"short count", std::string("\x01\x00", 2)},
        {"missing second order", code(2) + first},
        {"cut base body", code(2) + first + code(7) + std::string("\x00", 1)},
    };
    // Every cut of a move order's body.
    OrderQueue move;
    move.PushBack(Filled(kOrderPatrol));
    const std::string whole = Binary(move);
    // Both the cut and the substring skip the four count bytes. A cut of 4 adds nothing of the
    // second order, 7 adds three bytes of it, 10 adds six, and so on.
    for (size_t cut = 4; cut < whole.size(); cut += 3)
        cases.push_back({"cut patrol body", code(2) + first + whole.substr(4, cut - 4)});
    for (const Case& c : cases) {
        CapturedLog log;
        OrderQueue queue;
        // The order already in the queue must survive. A length of 1 shows both that it was kept
        // and that the good first order was not taken.
        queue.PushBack(CreateOrderOfKind(kOrderMove));
        std::istringstream in(c.stored);
        ReadOrderQueueBinary(in, queue);
        EXPECT_TRUE(in.fail()) << c.name;
        EXPECT_EQ(queue.GetLength(), 1u) << c.name;
        EXPECT_EQ(log.Count("OrderQueue"), 1) << c.name;
    }
}

TEST_F(OrderQueueTest, BadTextQueuesAreRefusedWhole)
{
    // These strings follow the text layout of count, code, two flags, id and then the kind's own
    // values. The row with 99999999 announces that many route points but supplies one, so the
    // count must not be believed.
    const char* cases[] = {
        "2\n7\n0\n1\n5\n\n8\n0\n0\n5\n\n", // second code names no kind
        "3\n7\n0\n1\n5\n\n",               // count beyond the text
        "1\n1\n0\n1\n4294967295\n-5\n",    // negative route count
        "1\n1\n0\n1\n4294967295\n99999999\n<1,2,3>\n",
        "1\nseven\n",
        "x\n",
    };
    for (const char* stored : cases) {
        // A new capture for each row makes the expected single line belong to this one read.
        CapturedLog log;
        OrderQueue queue;
        std::istringstream in(stored);
        ReadOrderQueueText(in, queue);
        EXPECT_TRUE(in.fail()) << stored;
        EXPECT_TRUE(queue.IsEmpty()) << stored;
        EXPECT_EQ(log.Count("OrderQueue"), 1) << stored;
    }
}

TEST_F(OrderQueueTest, TheFuzzSeedsOfWholeQueuesReadInTheirForm)
{
    // The first byte picks the form (even binary, odd text).
    struct Case
    {
        const char* seed;
        uint32_t orders;
    };
    const Case cases[] = {{"bin_move", 1},       {"bin_patrol", 1},  {"bin_regroup", 1},
                          {"bin_artillery", 1},  {"bin_vehicle", 1}, {"bin_all_five", 5},
                          {"text_move", 1},      {"text_patrol", 1}, {"text_regroup", 1},
                          {"text_artillery", 1}, {"text_vehicle", 1}};
    for (const Case& c : cases) {
        std::ifstream file(std::string(BRANNOCH_SOURCE_DIR) + "/fuzz/corpus/orders_Queue/" + c.seed,
                           std::ios::binary);
        const std::string seed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // A file that cannot be opened gives an empty string and stops here. More than one byte is
        // needed because the first only selects the form.
        ASSERT_GT(seed.size(), 1u) << c.seed;
        // The reader must not see the form byte, or every value after it would be shifted.
        std::istringstream in(seed.substr(1));
        OrderQueue queue;
        if ((seed[0] & 1) != 0)
            ReadOrderQueueText(in, queue);
        else
            ReadOrderQueueBinary(in, queue);
        EXPECT_FALSE(in.fail()) << c.seed;
        EXPECT_EQ(queue.GetLength(), c.orders) << c.seed;
    }
}

TEST_F(OrderQueueTest, CancelMessageCancelsOnlyTheFrontThenDeletesAll)
{
    OrderQueue queue;
    // Cancelling an empty queue still counts as handled and returns 1.
    EXPECT_EQ(queue.HandleMessage(kMsgOrderCancel, nullptr, nullptr), 1);
    int cancels[3] = {};
    for (int& count : cancels)
        queue.PushBack(std::make_unique<CountingOrder>(count));
    // The queue does not handle this message itself: it returns 0 and keeps its three orders.
    EXPECT_EQ(queue.HandleMessage(kMsgOrderMove, nullptr, nullptr), 0);
    EXPECT_EQ(queue.GetLength(), 3u);
    EXPECT_EQ(queue.HandleMessage(kMsgOrderCancel, nullptr, nullptr), 1);
    EXPECT_TRUE(queue.IsEmpty());
    // Only the front order is told to end; the two behind it are removed without a call to Cancel.
    EXPECT_EQ(cancels[0], 1);
    EXPECT_EQ(cancels[1], 0);
    EXPECT_EQ(cancels[2], 0);

    // A front order that has ended and waits for the next tick to leave
    // the queue is not ended again.
    int ended = 0;
    queue.PushBack(std::make_unique<CountingOrder>(ended));
    // Stands in for an order that finished during the tick. The cancel must still remove it, but
    // ended has to stay 0.
    queue.Front()->mDone = true;
    EXPECT_EQ(queue.HandleMessage(kMsgOrderCancel, nullptr, nullptr), 1);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(ended, 0);
}

} // namespace
