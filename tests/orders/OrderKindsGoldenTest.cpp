// Every order kind's stored body, in both forms: the text form of a sample
// of each kind is kept in tests/orders/golden/OrderKinds.txt, and each kind
// reads back from text and from binary to the same text. With
// BRANNOCH_UPDATE_GOLDEN=1 in the environment the file is written instead.
// The samples name objects of a small world, whose ids are the same in
// every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "orders/ArtilleryOrder.h"
#include "orders/ClearMinesOrder.h"
#include "orders/DeployBridgeOrder.h"
#include "orders/FollowOrder.h"
#include "orders/Order.h"
#include "orders/PatrolRouteOrder.h"
#include "orders/PlaceMinesOrder.h"
#include "orders/RegroupOrder.h"
#include "orders/RetrieveBridgeOrder.h"
#include "orders/RoamOrder.h"
#include "orders/VehicleOrder.h"
#include "ScriptOrdersTestWorld.h"

namespace {

using scriptorders::ScriptOrderWorld;

// The objects the samples name, so that every id read back finds one.
struct Ids
{
    uint32_t mPlatoon;
    uint32_t mVehicle;
    // This vehicle belongs to no platoon and is named only by the follow sample.
    uint32_t mLeader;
};

// Sets the stored fields directly, without planning. The unit id must name a live platoon, because
// an order read back with an id that finds nothing does not stay valid.
void FillMove(MoveOrder& order, const Ids& ids)
{
    order.mValid = true;
    order.mUnitId = ids.mPlatoon;
    order.mRoute = {Vector3(10.5f, -20.25f, 0.0f), Vector3(300.0f, 400.0f, 0.0f)};
    // Indexes the route above, so it must stay below 2.
    order.mWaypoint = 1;
    // Writing at index mCount appends a point. Three appends to the empty path of a new order give
    // indexes 0 to 2, and mPathIndex below names the last of them.
    order.mPath.mPoints.At(order.mPath.mPoints.mCount) = Vector2(0.0f, 0.0f);
    order.mPath.mPoints.At(order.mPath.mPoints.mCount) = Vector2(150.0f, 200.0f);
    order.mPath.mPoints.At(order.mPath.mPoints.mCount) = Vector2(300.0f, 400.0f);
    order.mPathIndex = 2;
    // This is atan2(400, 300), the direction of the path from (0, 0) to (300, 400).
    order.mFinalHeading = 0.927295f;
}

// Adds the one field a location order sets beyond a plain move, so every kind built on it starts
// from the same move values.
void FillLocation(MoveToLocationOrder& order, const Ids& ids)
{
    FillMove(order, ids);
    order.mHasFinalHeading = true;
}

// Shared by the place and clear samples, which then add their own minefield field.
void FillMineWork(MineWorkOrder& order, const Ids& ids)
{
    FillLocation(order, ids);
    order.mWorkState = MineWorkOrder::kWorking;
    order.mVehicleId = ids.mVehicle;
    order.mSite = Vector2(500.0f, 600.0f);
    order.mWanderPoint = Vector2(560.5f, 480.25f);
    order.mWorkEnd = 93.5f;
}

// Ties a kind's code to the function that fills a sample of it. The fill function casts without
// checking, so the code must be one for which the factory makes exactly the type being cast to.
struct Case
{
    const char* mName;
    int32_t mCode;
    std::function<void(Order&, const Ids&)> mFill;
};

// The golden text is built in the order of these rows and from their names, codes and values.
// Changing, moving or adding a row therefore changes the expected file, which must then be written
// again.
const Case kCases[] = {
    {"move", kOrderMove, [](Order& o, const Ids& ids) { FillMove(static_cast<MoveOrder&>(o), ids); }},
    {"patrol", kOrderPatrol,
     [](Order& o, const Ids& ids) {
         FillMove(static_cast<MoveOrder&>(o), ids);
         // The patrol route sample below uses 1, so both signs of the direction pass through
         // storage.
         static_cast<PatrolOrder&>(o).mDirection = -1;
     }},
    {"regroup", kOrderRegroupMove,
     [](Order& o, const Ids& ids) {
         FillMove(static_cast<MoveOrder&>(o), ids);
         static_cast<RegroupMoveOrder&>(o).mReady = true;
     }},
    {"artillery", kOrderArtilleryRequest,
     [](Order& o, const Ids& ids) {
         // This kind is not filled through FillMove, so it sets its own valid flag and platoon id.
         auto& a = static_cast<ArtilleryRequestOrder&>(o);
         a.mValid = true;
         a.mUnitId = ids.mPlatoon;
         a.mTimer = 21.75f;
     }},
    {"vehicle", kOrderVehicle,
     [](Order& o, const Ids& ids) {
         auto& v = static_cast<VehicleOrder&>(o);
         // The only sample that sets the done flag. Its valid flag stays as the factory left it.
         v.mDone = true;
         v.mVehicleId = ids.mVehicle;
     }},
    {"deploy bridge", kOrderDeployBridge,
     [](Order& o, const Ids& ids) {
         auto& d = static_cast<DeployBridgeOrder&>(o);
         FillLocation(d, ids);
         d.mWorkState = DeployBridgeOrder::kLaying;
         d.mLayerId = ids.mVehicle;
         d.mReturnPoint = Vector2(-5.0f, 6.0f);
         d.mStartPoint = Vector2(100.0f, 50.0f);
         // The bridge runs from (100, 50) to (100, -130), straight along -y, which matches a
         // heading of -1.5708 or minus a quarter turn.
         d.mBridgeHeading = -1.5708f;
         d.mBridgeStart = Vector2(100.0f, 50.0f);
         d.mBridgeEnd = Vector2(100.0f, -130.0f);
     }},
    {"retrieve bridge", kOrderRetrieveBridge,
     [](Order& o, const Ids& ids) {
         auto& r = static_cast<RetrieveBridgeOrder&>(o);
         FillLocation(r, ids);
         r.mWorkState = RetrieveBridgeOrder::kArmFolding;
         // This id names no vehicle and the bridge id below is a plain number, not taken from the
         // world. Both must still come back from storage unchanged.
         r.mLayerId = 0xFFFFFFFFu;
         r.mWorkPoint = Vector2(12.0f, 13.0f);
         r.mBridgeId = 99;
     }},
    {"place mines", kOrderPlaceMines,
     [](Order& o, const Ids& ids) {
         auto& p = static_cast<PlaceMinesOrder&>(o);
         FillMineWork(p, ids);
         p.mMinefieldHeading = 2.5f;
     }},
    {"clear mines", kOrderClearMines,
     [](Order& o, const Ids& ids) {
         auto& c = static_cast<ClearMinesOrder&>(o);
         FillMineWork(c, ids);
         c.mMinefieldId = 1234;
     }},
    {"move to location", kOrderMoveToLocation, [](Order& o, const Ids& ids) { FillLocation(static_cast<MoveToLocationOrder&>(o), ids); }},
    {"patrol route", kOrderPatrolRoute,
     [](Order& o, const Ids& ids) {
         FillMove(static_cast<MoveOrder&>(o), ids);
         // The cast goes to the patrol base, since that is where the direction is kept.
         static_cast<PatrolOrder&>(o).mDirection = 1;
     }},
    {"roam", kOrderRoam,
     [](Order& o, const Ids& ids) {
         auto& r = static_cast<RoamOrder&>(o);
         FillLocation(r, ids);
         r.mCentre = Vector2(-250.0f, 125.5f);
         r.mRadius = 200.0f;
     }},
    {"follow", kOrderFollow,
     [](Order& o, const Ids& ids) {
         // The retry time is not set here and keeps its initial value; the refusal test below
         // spoils it.
         auto& f = static_cast<FollowOrder&>(o);
         FillLocation(f, ids);
         f.mLeaderId = ids.mLeader;
     }},
};

class OrderKindsGoldenTest : public ::testing::Test
{
protected:
    // The ids made here end up in the golden text, so the objects must be created in the same
    // order on each run. Another object placed ahead of these could shift the ids and break the
    // comparison.
    OrderKindsGoldenTest()
    {
        scriptorders::WorkVehicle& vehicle = mWorld.Vehicle(Vector3(100, 100, 0));
        scriptorders::WorkVehicle& leader = mWorld.Vehicle(Vector3(200, 100, 0));
        Unit& platoon = mWorld.Platoon(Vector3(100, 100, 0), {&vehicle});
        mIds = {platoon.mId, vehicle.mId, leader.mId};
    }

    ScriptOrderWorld mWorld;
    Ids mIds{};
};

std::string TextOf(Order& order)
{
    std::ostringstream out;
    // A failed write is reported but does not stop the test, and whatever text was written is
    // still returned for comparison.
    EXPECT_TRUE(order.WriteText(out));
    return out.str();
}

// Compares whole files byte by byte. Both the write and the read use binary mode, so line endings
// are not translated on any platform.
void ExpectGolden(const std::string& text)
{
    const std::filesystem::path path =
        std::filesystem::path(BRANNOCH_SOURCE_DIR) / "tests/orders/golden/OrderKinds.txt";
    const char* update = std::getenv("BRANNOCH_UPDATE_GOLDEN");
    // Only the exact value 1 switches to writing. That run returns before any comparison, so it
    // says nothing about whether the text was right.
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // Without this check a missing file would read as empty and show up only as a confusing text
    // difference.
    ASSERT_TRUE(in.good()) << "missing golden file " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "differs from " << path;
}

TEST_F(OrderKindsGoldenTest, EveryKindsTextBodyMatchesTheGoldenFile)
{
    std::string all;
    for (const Case& c : kCases) {
        std::unique_ptr<Order> order = CreateOrderOfKind(c.mCode);
        ASSERT_NE(order, nullptr) << c.mName;
        c.mFill(*order, mIds);
        // An entry is a line with # and the name, a line with the code, the text body and a
        // closing newline. The name makes a difference easy to trace to its kind.
        all += std::string("# ") + c.mName + "\n" + std::to_string(c.mCode) + "\n" + TextOf(*order) + "\n";
    }
    ExpectGolden(all);
}

TEST_F(OrderKindsGoldenTest, EveryKindReadsBackFromBothFormsToTheSameText)
{
    for (const Case& c : kCases) {
        std::unique_ptr<Order> order = CreateOrderOfKind(c.mCode);
        c.mFill(*order, mIds);
        // This text is the yardstick for both forms. A field that the text form leaves out would
        // not be noticed by these comparisons.
        const std::string text = TextOf(*order);

        // Each read starts from a new order, so no value can survive from the filled one and hide
        // a field that was not read.
        std::unique_ptr<Order> fromText = CreateOrderOfKind(c.mCode);
        std::istringstream textIn(text);
        EXPECT_TRUE(fromText->ReadText(textIn)) << c.mName;
        EXPECT_EQ(TextOf(*fromText), text) << c.mName;

        std::ostringstream binaryOut;
        EXPECT_TRUE(order->WriteBinary(binaryOut)) << c.mName;
        std::unique_ptr<Order> fromBinary = CreateOrderOfKind(c.mCode);
        std::istringstream binaryIn(binaryOut.str());
        EXPECT_TRUE(fromBinary->ReadBinary(binaryIn)) << c.mName;
        // The reader must use exactly the bytes the writer made. In a stored queue the next order
        // follows directly, so a leftover byte would shift everything after it.
        EXPECT_EQ(binaryIn.peek(), std::char_traits<char>::eof()) << c.mName << ": bytes left over";
        EXPECT_EQ(TextOf(*fromBinary), text) << c.mName;
    }
}

TEST_F(OrderKindsGoldenTest, EveryCutBinaryBodyFailsItsRead)
{
    for (const Case& c : kCases) {
        std::unique_ptr<Order> order = CreateOrderOfKind(c.mCode);
        c.mFill(*order, mIds);
        std::ostringstream out;
        order->WriteBinary(out);
        const std::string bytes = out.str();
        // Tries every shorter length from 0 up to one byte less than the whole body. The full
        // length is left out because that read has to succeed.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            std::unique_ptr<Order> read = CreateOrderOfKind(c.mCode);
            std::istringstream in(bytes.substr(0, cut));
            const bool ok = read->ReadBinary(in);
            // A cut may show either as a false result or as a failed stream, and either one counts
            // as a refusal.
            EXPECT_TRUE(!ok || in.fail()) << c.mName << " cut at " << cut;
        }
    }
}

// Stored work states out of range and points that are not finite are
// refused in both forms, so no order walks to a point nowhere.
TEST_F(OrderKindsGoldenTest, OutOfRangeStatesAndNonFinitePointsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Spoil
    {
        const char* mName;
        int32_t mCode;
        std::function<void(Order&)> mSpoil;
        bool mTextToo; // text cannot carry a NaN
    };
    // Each row spoils one field of one kind. The states 5, 6 and 7 are whole numbers that text can
    // carry, so those rows run in both forms, while the NaN rows run in binary only.
    const Spoil spoils[] = {
        {"deploy state", kOrderDeployBridge,
         [](Order& o) { static_cast<DeployBridgeOrder&>(o).mWorkState = static_cast<DeployBridgeOrder::WorkState>(5); },
         true},
        {"deploy heading", kOrderDeployBridge, [nan](Order& o) { static_cast<DeployBridgeOrder&>(o).mBridgeHeading = nan; },
         false},
        {"retrieve state", kOrderRetrieveBridge,
         [](Order& o) { static_cast<RetrieveBridgeOrder&>(o).mWorkState = static_cast<RetrieveBridgeOrder::WorkState>(6); },
         true},
        {"retrieve point", kOrderRetrieveBridge,
         [nan](Order& o) { static_cast<RetrieveBridgeOrder&>(o).mWorkPoint.x = nan; }, false},
        {"place state", kOrderPlaceMines,
         [](Order& o) { static_cast<MineWorkOrder&>(o).mWorkState = static_cast<MineWorkOrder::WorkState>(7); }, true},
        {"place work end", kOrderPlaceMines, [nan](Order& o) { static_cast<MineWorkOrder&>(o).mWorkEnd = nan; }, false},
        {"clear wander point", kOrderClearMines, [nan](Order& o) { static_cast<MineWorkOrder&>(o).mWanderPoint.y = nan; },
         false},
        {"roam radius", kOrderRoam, [nan](Order& o) { static_cast<RoamOrder&>(o).mRadius = nan; }, false},
        {"follow retry time", kOrderFollow, [nan](Order& o) { static_cast<FollowOrder&>(o).mRetryAt = nan; }, false},
    };
    for (const Spoil& s : spoils) {
        for (bool text : {false, true}) {
            if (text && !s.mTextToo)
                continue;
            std::unique_ptr<Order> order = CreateOrderOfKind(s.mCode);
            // The order is first filled with its good sample and spoiled afterwards, so the one
            // bad field is the only reason for the read to fail. A row's code must therefore also
            // appear in kCases.
            for (const Case& c : kCases)
                if (c.mCode == s.mCode)
                    c.mFill(*order, mIds);
            s.mSpoil(*order);
            std::stringstream stored;
            if (text)
                order->WriteText(stored);
            else
                order->WriteBinary(stored);
            std::unique_ptr<Order> read = CreateOrderOfKind(s.mCode);
            // Here the return value alone must report the refusal. The stream holds a complete
            // body, so it need not have run out of bytes.
            EXPECT_FALSE(text ? read->ReadText(stored) : read->ReadBinary(stored)) << s.mName << (text ? " text" : "");
        }
    }
}

} // namespace
