// Platoon state, object and order messages: what the builders pack, the
// exact bytes, and what the receivers deliver (recorded by a router that
// stands in for the network routers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "fixtures/LogCapture.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "net/ClientRouter.h"
#include "net/CommBuffer.h"
#include "net/FullStateLog.h"
#include "net/GameMessageCarrier.h"
#include "net/NetworkHost.h"
#include "net/NetworkManager.h"
#include "net/ObjectMessages.h"
#include "net/OrderMessages.h"
#include "net/ServerSession.h"
#include "net/UnitStateMessages.h"
#include "world/FakeTerrain.h"
#include "world/VisibleObject.h"

using gametest::FakeUnit;
using gametest::FakeVehicle;
using gametest::World;
using nettest::Bytes;

namespace {

// Wraps raw bytes in a buffer as if they had just arrived, ready for a message's decoding
// constructor. The length is narrowed to 16 bits, so inputs must stay below 65536 bytes.
CommBuffer StateBytes(const std::vector<uint8_t>& bytes)
{
    CommBuffer b;
    b.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false);
    return b;
}

// Encodes a message and returns its wire bytes. The check on Write is not fatal, so after a failed
// write the caller still gets whatever reached the buffer, and the test goes on to fail in its
// comparison too.
std::vector<uint8_t> EncodedBytes(const NetworkMessage& message)
{
    CommBuffer b;
    EXPECT_TRUE(message.Write(b));
    return Bytes(b);
}

// Reduces a routed target to a plain id so that records can be compared whether the target came as
// an object pointer or as a number. A null object pointer gives kNoObjectId instead of being
// dereferenced.
uint32_t WireTargetId(const MessageArg& target)
{
    if (target.GetType() == kArgObject)
        return target.GetObject() != nullptr ? target.GetObject()->mId : kNoObjectId;
    return target.GetUnsigned();
}

// One recorded router call. The target is held as an id and not as a pointer, so a record stays
// readable whatever later happens to the object.
struct WireSeen
{
    int8_t sender;
    int kind;
    uint32_t target;
    int number;
    MessageArg a1;
    MessageArg a2;
};

// Records deliveries and messages from the network instead of acting.
class WireRouter : public Router
{
public:
    // Takes the place of local delivery: the call is noted and reported as handled, but the object
    // is never touched. Tests using this router must therefore check the message numbers, not
    // positions or headings. All three pointers are dereferenced, so none may be null.
    bool Deliver(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        // Local deliveries name no sender, so the local machine's id fills the field. The
        // arguments are copied and made owned because the caller's vectors, quaternions or strings
        // may be gone by the time the test looks at them.
        mDelivered.push_back(WireSeen{kNetIdLocalMachine, kind, WireTargetId(*target), number, MessageArg(*a1).MakeOwned(),
                                  MessageArg(*a2).MakeOwned()});
        return true;
    }
    // Messages that arrive with a network sender go to a list of their own, so a test can tell a
    // relayed message from an order that a state message delivers straight to an object.
    void ReceiveFromNetwork(int8_t sender, int kind, MessageArg target, int number, MessageArg* a1,
                            MessageArg* a2) override
    {
        mReceived.push_back(
            WireSeen{sender, kind, WireTargetId(target), number, MessageArg(*a1).MakeOwned(), MessageArg(*a2).MakeOwned()});
    }
    // The numbers delivered to one object, in order.
    std::vector<int> NumbersFor(uint32_t id) const
    {
        // Only local deliveries are searched, and they are matched by target id alone. The result
        // keeps delivery order, which is what the sequence checks in the tests compare.
        std::vector<int> numbers;
        for (const WireSeen& s : mDelivered)
            if (s.target == id)
                numbers.push_back(s.number);
        return numbers;
    }
    std::vector<WireSeen> mDelivered;
    std::vector<WireSeen> mReceived;
};

// A manager that keeps copies of what it is asked to send.
class StateManager : public NetworkManager
{
public:
    // The loopback address and port 0 are placeholders for the base class: the overrides below
    // only record, and the tests hand messages to Dispatch directly.
    StateManager() : NetworkManager(NetworkHost("127.0.0.1", 0), kChannelLocal) {}
    void Shutdown() override {}
    bool IsOpen() const override { return true; }
    void CheckLinks() override {}
    NetworkManager* HandOver(NetworkManager*) override { return this; }
    // Stores a clone next to the peer id, because the caller keeps the message it passed and may
    // destroy it right after the call. Tests read the peer from first and the message from second.
    bool Send(const NetworkMessage* message, int peerId) override
    {
        mSent.push_back({peerId, message->Clone()});
        return true;
    }
    std::vector<std::pair<int, std::unique_ptr<NetworkMessage>>> mSent;
};

// Gives each test a fresh world whose router only records. Tests that need real deliveries, or a
// particular kind of router, replace it and set mRouter to null.
class PlatoonMessagesTest : public ::testing::Test
{
protected:
    PlatoonMessagesTest()
    {
        // Player 1 commands force 1 and player 2 force 2, while this machine plays force 0. The
        // refusal tests depend on the first two lines, and the client tolerance tests on the last
        // one.
        mWorld.Rules().mForcePlayer[1] = 1;
        mWorld.Rules().mForcePlayer[2] = 2;
        mWorld.Rules().mLocalForce = 0;
        // The world already installed a router of its own. It has to be deleted before its pointer
        // is overwritten, or it would leak.
        delete mWorld.Arb().mRouter;
        mRouter = new WireRouter;
        mWorld.Arb().mRouter = mRouter;
    }

    // A registered platoon of the force with vehicles in the given slots
    // (ids platoon id + 1 + slot), each at the point given.
    FakeUnit& MakePlatoon(uint32_t id, int force, const std::vector<int>& slots, float x = 1000.0f,
                          float y = 2000.0f)
    {
        // The objects are created with new and handed to the object manager, and the fixture keeps
        // no owning pointer to them.
        auto* platoon = new FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mPosition = Vector3(x, y, 0.0f);
        platoon->mHeading = 0.0f;
        mWorld.Objects().RegisterObject(platoon);
        for (int slot : slots) {
            auto* vehicle = new FakeVehicle;
            // Slot 0 of platoon 300 becomes vehicle 301 and slot 3 becomes 304. Loops that build
            // several platoons step the id by 10, which keeps these ranges from overlapping.
            vehicle->mId = id + 1 + static_cast<uint32_t>(slot);
            vehicle->mForce = force;
            vehicle->mOwnerUnitId = id;
            vehicle->mActive = true;
            vehicle->mDamageState = PhysicalObject::kIntact;
            vehicle->mPosition = Vector3(x, y, 0.0f);
            // These three flags make the vehicle a ground follower, so its motion is packed as a
            // ground position with a heading instead of a full position and rotation. The exact
            // flag and byte checks rely on it.
            vehicle->mGroundClamp = true;
            vehicle->mAirborne = false;
            vehicle->mAlignToGround = true;
            mWorld.Objects().RegisterObject(vehicle);
            // Vehicles stay in the slots asked for, so the array can have gaps. The count is the
            // number of vehicles, not the highest slot in use.
            platoon->mVehicles[slot] = vehicle;
            ++platoon->mVehicleCount;
        }
        return *platoon;
    }

    // Valid only for a slot that MakePlatoon filled: an empty one would dereference a null
    // pointer, and the unchecked cast relies on the entry being a FakeVehicle.
    FakeVehicle& Vehicle(FakeUnit& platoon, int slot) { return *static_cast<FakeVehicle*>(platoon.mVehicles[slot]); }

    // Creates a session and makes the recording manager its current one. The session gets a bare
    // pointer while the fixture owns the manager, so a second call in one test would destroy the
    // first manager.
    StateManager& UseSession()
    {
        auto& session = mWorld.MakeSession();
        mManager = std::make_unique<StateManager>();
        session.mCurrentManager = mManager.get();
        return *mManager;
    }

    World mWorld;
    WireRouter* mRouter;
    std::unique_ptr<StateManager> mManager;
};

// Pins the wire layout, low byte first: type 0x2717, platoon id 300 (0x012C), a heading byte, x
// and y, the count, then an id and position per vehicle, and the sequence number. Coordinates
// travel in thirds, so x 1000 is sent as 3000 (0x0BB8) and 1010 as 3030 (0x0BD6).
TEST_F(PlatoonMessagesTest, PartialStateExampleBytes)
{
    FakeUnit& platoon = MakePlatoon(300, 1, {0, 1});
    Vehicle(platoon, 0).mPosition = Vector3(1010.0f, 2010.0f, 0.0f);
    Vehicle(platoon, 1).mPosition = Vector3(990.0f, 1990.0f, 0.0f);
    // The map holds the last number used for each platoon. Building a state advances the entry and
    // takes the new value, so 4 becomes 5 both in the message and in the map.
    UnitSequenceMap sequences{{300, 4}};
    UnitStateMessage state(&platoon, false, sequences);
    EXPECT_EQ(state.mSequence, 5);
    EXPECT_EQ(sequences[300], 5);
    EXPECT_EQ(EncodedBytes(state), Bytes({0x17, 0x27, 0x2C, 0x01, 0x00, 0xB8, 0x0B, 0x70, 0x17, 0x02, 0x2D, 0x01, 0xD6, 0x0B,
                                     0x8E, 0x17, 0x2E, 0x01, 0x9A, 0x0B, 0x52, 0x17, 0x05, 0x00}));
}

// States and reports pack live vehicles without gaps, while the order-finished message counts
// destroyed ones as well. An entry's index is therefore not its slot: with slot 2 destroyed, entry
// 1 is vehicle 405 from slot 4.
TEST_F(PlatoonMessagesTest, LiveVehiclesArePackedFinishesCountEverySlot)
{
    FakeUnit& platoon = MakePlatoon(400, 1, {0, 2, 4});
    Vehicle(platoon, 2).mDamageState = PhysicalObject::kDestroyed;
    UnitReportMessage report(&platoon, true);
    ASSERT_TRUE(report.IsValid());
    EXPECT_EQ(report.mCount, 2);
    EXPECT_EQ(report.mVehicleIds[0], 401);
    EXPECT_EQ(report.mVehicleIds[1], 405);
    // A ground-clamped, terrain-aligned vehicle: ground position, velocity
    // and heading.
    EXPECT_EQ(report.mMotion[0].flags, 0x16);
    OrderFinishedReport finished(&platoon);
    EXPECT_EQ(finished.mCount, 3);

    // With all three vehicles live again the count byte is 0x83: the top bit marks a full state
    // and the low bits hold the count of 3.
    Vehicle(platoon, 2).mDamageState = PhysicalObject::kIntact;
    UnitReportMessage full(&platoon, true);
    // The count byte follows the platoon id, heading and position.
    EXPECT_EQ(EncodedBytes(full)[9], 0x83);
}

// A null pointer and an object that is no platoon must both give an invalid message whose Write
// fails.
TEST_F(PlatoonMessagesTest, BuildersRefuseWhatIsNotAPlatoon)
{
    RecordingObject& object = mWorld.AddObject(50);
    UnitSequenceMap sequences;
    // The casts give both list entries the same type, without which the braced list could not be
    // deduced.
    for (const GameObject* bad : {static_cast<const GameObject*>(nullptr), static_cast<const GameObject*>(&object)}) {
        UnitReportMessage report(bad, true);
        UnitStateMessage state(bad, true, sequences);
        OrderFinishedState finished(bad, sequences);
        CommBuffer b;
        EXPECT_FALSE(report.IsValid());
        EXPECT_FALSE(report.Write(b));
        EXPECT_FALSE(state.Write(b));
        EXPECT_FALSE(finished.Write(b));
    }
    // A refused build must not use up a sequence number or leave an entry for an object that is no
    // platoon.
    EXPECT_TRUE(sequences.empty());
}

// Decoding and encoding again must reproduce the same bytes, and input that is cut short or claims
// too many vehicles must leave the message invalid.
TEST_F(PlatoonMessagesTest, ReceivedStatesRoundTripAndRejectHostileCounts)
{
    FakeUnit& platoon = MakePlatoon(300, 1, {0, 1, 2});
    UnitSequenceMap sequences;
    UnitStateMessage state(&platoon, true, sequences);
    const std::vector<uint8_t> bytes = EncodedBytes(state);
    CommBuffer r = StateBytes(bytes);
    UnitStateMessage got(2, r);
    ASSERT_TRUE(got.IsValid());
    EXPECT_EQ(got.mUnitId, 300);
    EXPECT_EQ(got.mCount, 3);
    EXPECT_TRUE(got.mFull);
    EXPECT_EQ(got.mSequence, 1);
    EXPECT_EQ(EncodedBytes(got), bytes);

    // Tries every shorter length, from an empty buffer to one missing only its last byte, so each
    // field's end-of-data check is exercised.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CommBuffer cut = StateBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        EXPECT_FALSE(UnitStateMessage(2, cut).IsValid()) << n;
    }
    // Counts 6 and 127 would index past the five entries.
    CapturedLog log;
    // 0xFF is the count 127 with the full bit set, so the limit has to be applied after that bit
    // is masked off.
    for (int count : {6, 0x7F, 0xFF}) {
        std::vector<uint8_t> hostile = {0x17, 0x27, 0x2C, 0x01, 0x00, 0xB8, 0x0B, 0x70, 0x17,
                                        static_cast<uint8_t>(count)};
        // The padding keeps a short buffer from being the reason for refusal. A partial state of 6
        // vehicles needs 10 header bytes, 36 for the vehicles and 2 for the sequence, 48 in all,
        // so with 400 bytes present only the count is wrong.
        hostile.resize(400, 0);
        CommBuffer h = StateBytes(hostile);
        EXPECT_FALSE(UnitStateMessage(2, h).IsValid()) << count;
        // A second buffer is filled because the first has already been read. The order-finished
        // state must turn down the same counts.
        CommBuffer f = StateBytes(hostile);
        f.Rewind();
        EXPECT_FALSE(OrderFinishedState(2, f).IsValid()) << count;
    }
}

// The server accepts a client's vehicle position when it lies close enough to its own copy, and
// otherwise answers that client with a full state. The two cases sit on either side of the limit:
// an offset of 65.0 still passes and 65.5 does not.
TEST_F(PlatoonMessagesTest, ServerAppliesReportsWithinToleranceAndAnswersDisputes)
{
    StateManager& manager = UseSession();
    struct Case
    {
        const char* name;
        float offX;
        bool applied;
    };
    const Case cases[] = {{"65.0 off is applied", 65.0f, true}, {"65.5 off is disputed", 65.5f, false}};
    uint32_t id = 300;
    for (const Case& c : cases) {
        FakeUnit& platoon = MakePlatoon(id, 1, {0});
        UnitReportMessage report(&platoon, true);
        // The report is built before this shift, so it still says x 1000 while the server's
        // vehicle stands at 1065 or 1065.5.
        Vehicle(platoon, 0).mPosition.x += c.offX; // the server's copy has drifted
        CommBuffer r = StateBytes(EncodedBytes(report));
        UnitReportMessage got(1, r);
        ASSERT_TRUE(got.IsValid()) << c.name;
        // Both records are emptied just before the dispatch, so the checks see only what this case
        // caused.
        mRouter->mDelivered.clear();
        manager.mSent.clear();
        got.Dispatch(manager);
        // The platoon's own heading and position are taken in both cases. The dispute concerns
        // only the vehicle.
        EXPECT_EQ(mRouter->NumbersFor(id), (std::vector<int>{kMsgSetHeading, kMsgSetPosition})) << c.name;
        // A disputed vehicle is not moved but still gets kMsgReportPosition, which comes last in
        // the applied sequence as well.
        const std::vector<int> vehicleWants =
            c.applied ? std::vector<int>{kMsgSetPosition, kMsgSetWorldVelocity, kMsgSetHeading, kMsgReportPosition}
                      : std::vector<int>{kMsgReportPosition};
        EXPECT_EQ(mRouter->NumbersFor(id + 1), vehicleWants) << c.name;
        ASSERT_EQ(manager.mSent.size(), c.applied ? 0u : 1u) << c.name;
        if (!c.applied) {
            // The correction goes only to the peer that sent the report, and it is a full state,
            // so that client gets complete motion for its vehicles.
            EXPECT_EQ(manager.mSent[0].first, 1);
            auto* reply = dynamic_cast<UnitStateMessage*>(manager.mSent[0].second.get());
            ASSERT_NE(reply, nullptr);
            EXPECT_TRUE(reply->mFull);
            EXPECT_EQ(reply->mUnitId, static_cast<int>(id));
        }
        // A new id gives the next case a platoon at the undrifted position and keeps its
        // deliveries apart from the earlier ones.
        id += 10;
    }
}

// A partial report leads to no vehicle motion and no reply, only the position notice. A report
// about a platoon of a force the sender does not command is dropped whole.
TEST_F(PlatoonMessagesTest, PartialReportsMoveNothingAndForeignReportsAreRefused)
{
    StateManager& manager = UseSession();
    FakeUnit& own = MakePlatoon(300, 1, {0, 1});
    UnitReportMessage partial(&own, false);
    CommBuffer r = StateBytes(EncodedBytes(partial));
    UnitReportMessage got(1, r);
    got.Dispatch(manager);
    EXPECT_EQ(mRouter->NumbersFor(301), std::vector<int>{kMsgReportPosition});
    EXPECT_EQ(mRouter->NumbersFor(302), std::vector<int>{kMsgReportPosition});
    EXPECT_TRUE(manager.mSent.empty());

    // Player 1 speaks for force 2's platoon: nothing is applied.
    FakeUnit& foreign = MakePlatoon(500, 2, {0});
    CapturedLog log;
    mRouter->mDelivered.clear();
    // The unary plus turns each lambda into a plain function pointer. With the return types
    // spelled out, both list entries then have one type and the loop can run over them.
    for (auto make : {+[](const GameObject* p) -> std::unique_ptr<NetworkMessage> {
                          return std::make_unique<UnitReportMessage>(p, true);
                      },
                      +[](const GameObject* p) -> std::unique_ptr<NetworkMessage> {
                          return std::make_unique<OrderFinishedReport>(p);
                      }}) {
        CommBuffer b = StateBytes(EncodedBytes(*make(&foreign)));
        // Puts the type back together from the first two bytes, low byte first, and looks up its
        // registered decoder, so the message takes the path of real traffic with player 1 as its
        // sender.
        auto decoded = FindGameMessageType(b.Data()[0] | (b.Data()[1] << 8))->decoder(1, nullptr, b);
        ASSERT_NE(decoded, nullptr);
        // The message itself is well formed. Ownership is checked at dispatch and not while
        // decoding, which is why it must be valid here and still change nothing.
        ASSERT_TRUE(decoded->IsValid());
        decoded->Dispatch(manager);
    }
    // Not even the platoon's heading and position may be delivered, unlike in a disputed report
    // from the rightful player.
    EXPECT_TRUE(mRouter->mDelivered.empty());
    EXPECT_EQ(log.Count("of another force, refused"), 2);
}

// Sequence numbers are 16 bits wide and wrap, so newer has to be judged by distance and not by
// size: from 65000 to 200 is 736 steps forward, while 9 to 5 is a step back. Equal numbers count
// as already applied.
TEST_F(PlatoonMessagesTest, ClientAppliesOnlyNewerStates)
{
    StateManager& manager = UseSession();
    FakeUnit& platoon = MakePlatoon(300, 1, {0});
    // This is the client's record of the last state applied per platoon. It is a separate map from
    // the server one, which only numbers the outgoing state.
    auto& sequences = gGameApp->mSession->mUnitSequence;
    struct Case
    {
        const char* name;
        uint16_t last;
        uint16_t sequence;
        bool applied;
    };
    const Case cases[] = {
        {"next", 4, 5, true},
        {"equal", 5, 5, false},
        {"older", 9, 5, false},
        {"after the wrap", 65535, 0, true},
        {"well after the wrap", 65000, 200, true},
    };
    for (const Case& c : cases) {
        // Seeding with one less makes the builder produce the wanted number. For sequence 0 the
        // cast gives 65535, so this also covers the builder's own wrap.
        UnitSequenceMap server{{300, static_cast<uint16_t>(c.sequence - 1)}};
        UnitStateMessage state(&platoon, false, server);
        ASSERT_EQ(state.mSequence, c.sequence) << c.name;
        CommBuffer r = StateBytes(EncodedBytes(state));
        UnitStateMessage got(kChannelServerLink, r);
        sequences[300] = c.last;
        mRouter->mDelivered.clear();
        got.Dispatch(manager);
        EXPECT_EQ(!mRouter->mDelivered.empty(), c.applied) << c.name;
        // A refused state must leave the record alone. If an older number were stored, states
        // already superseded would be accepted afterwards.
        EXPECT_EQ(sequences[300], c.applied ? c.sequence : c.last) << c.name;
    }
    // A platoon with no entry yet takes any number.
    sequences.clear();
    // The state gets number 40000, more than half the range away from 0. Treating a missing entry
    // as a last number of 0 could therefore make it look old, so the absence itself has to be
    // recognised.
    UnitSequenceMap server{{300, 39999}};
    UnitStateMessage state(&platoon, false, server);
    CommBuffer r = StateBytes(EncodedBytes(state));
    UnitStateMessage got(kChannelServerLink, r);
    mRouter->mDelivered.clear();
    got.Dispatch(manager);
    EXPECT_FALSE(mRouter->mDelivered.empty());
}

// A client leaves another force's vehicle on its own course while the difference is small, but
// places vehicles of its own force exactly, even for a drift of 10.
TEST_F(PlatoonMessagesTest, ClientMovesOtherForcesOnlyOutsideTolerance)
{
    StateManager& manager = UseSession();
    struct Case
    {
        const char* name;
        int force;
        float drift;
        bool moved;
    };
    const Case cases[] = {
        {"other force close", 1, 60.0f, false},
        {"other force far", 1, 70.0f, true},
        {"local force close", 0, 10.0f, true},
    };
    uint32_t id = 300;
    for (const Case& c : cases) {
        FakeUnit& platoon = MakePlatoon(id, c.force, {0});
        UnitSequenceMap server;
        UnitStateMessage state(&platoon, true, server);
        // The state was built before this line, so it carries the undrifted y and the difference
        // on the client is the whole drift.
        Vehicle(platoon, 0).mPosition.y += c.drift;
        CommBuffer r = StateBytes(EncodedBytes(state));
        UnitStateMessage got(kChannelServerLink, r);
        mRouter->mDelivered.clear();
        got.Dispatch(manager);
        const std::vector<int> numbers = mRouter->NumbersFor(id + 1);
        ASSERT_FALSE(numbers.empty()) << c.name;
        // A moved vehicle gets its position first. One left in place has no such message, but both
        // end with the position notice.
        EXPECT_EQ(numbers.front() == kMsgSetPosition, c.moved) << c.name;
        EXPECT_EQ(numbers.back(), kMsgReportPosition) << c.name;
        id += 10;
    }
}

// A batch keeps each state as its own encoded buffer and decodes them only at dispatch, so one
// damaged state costs that platoon its update and not the others.
TEST_F(PlatoonMessagesTest, BatchAppliesEveryStateThatDecodes)
{
    StateManager& manager = UseSession();
    UnitSequenceMap server;
    UnitStateBatch batch;
    for (uint32_t id : {300u, 310u, 320u}) {
        FakeUnit& platoon = MakePlatoon(id, 1, {0});
        ASSERT_TRUE(batch.Add(UnitStateMessage(&platoon, false, server)));
    }
    // A message that cannot be written is turned away by Add and leaves no empty entry behind, so
    // the size stays 3.
    EXPECT_FALSE(batch.Add(UnitStateMessage(nullptr, false, server)));
    ASSERT_EQ(batch.Size(), 3);
    // Damage the middle state: cut its last byte.
    batch.mStates[1]->Assign(static_cast<uint16_t>(batch.mStates[1]->Size() - 1), batch.mStates[1]->Data(), false);
    CommBuffer r = StateBytes(EncodedBytes(batch));
    UnitStateBatch got(kChannelServerLink, r);
    // The batch as a whole still counts as valid, since its own framing is intact. The fault shows
    // only when the inner state is decoded.
    ASSERT_TRUE(got.IsValid());
    ASSERT_EQ(got.Size(), 3);
    CapturedLog log;
    got.Dispatch(manager);
    EXPECT_EQ(log.Count("dropped"), 1) << log.Joined();
    EXPECT_FALSE(mRouter->NumbersFor(300).empty());
    EXPECT_TRUE(mRouter->NumbersFor(310).empty());
    EXPECT_FALSE(mRouter->NumbersFor(320).empty());
    // A clone has to carry the stored buffers as they are, including the damaged one.
    EXPECT_EQ(EncodedBytes(*got.Clone()), EncodedBytes(got));
}

// The finish message sets final positions and then ends the order. Unlike a state or report, it
// sends the vehicles no position notice.
TEST_F(PlatoonMessagesTest, OrderFinishedAppliesEveryVehicleThenEndsTheOrder)
{
    StateManager& manager = UseSession();
    FakeUnit& platoon = MakePlatoon(300, 1, {0, 3});
    OrderFinishedReport report(&platoon);
    CommBuffer r = StateBytes(EncodedBytes(report));
    OrderFinishedReport got(1, r);
    ASSERT_TRUE(got.IsValid());
    got.Dispatch(manager);
    // The platoon has to be in its final place before it hears that the order is over, so
    // kMsgOrderFinished comes last.
    EXPECT_EQ(mRouter->NumbersFor(300), (std::vector<int>{kMsgSetHeading, kMsgSetPosition, kMsgOrderFinished}));
    EXPECT_EQ(mRouter->NumbersFor(301), (std::vector<int>{kMsgSetPosition, kMsgSetWorldVelocity, kMsgSetHeading}));
    // Vehicle 304 is the one in slot 3. The empty slots between it and slot 0 must not stop it
    // from being updated.
    EXPECT_EQ(mRouter->NumbersFor(304).size(), 3u);

    UnitSequenceMap server{{300, 7}};
    OrderFinishedState state(&platoon, server);
    EXPECT_EQ(state.mSequence, 8);
    CommBuffer s = StateBytes(EncodedBytes(state));
    OrderFinishedState gotState(kChannelServerLink, s);
    // The client already stands at 8, the number this state carries, so the finish state must obey
    // the same newer-only rule as ordinary states.
    gGameApp->mSession->mUnitSequence[300] = 8;
    mRouter->mDelivered.clear();
    gotState.Dispatch(manager);
    EXPECT_TRUE(mRouter->mDelivered.empty()); // not newer than the last
}

// The builder answers two things: which message to send, and through the flag whether the symbol
// has a compact form at all. A true flag with no message means that the arguments did not fit,
// while false leaves the message to the general carrier.
TEST_F(PlatoonMessagesTest, ObjectMessageBuilders)
{
    struct Case
    {
        const char* name;
        bool toServer;
        int symbol;
        MessageArg a1;
        MessageArg a2;
        bool compact;
        int type; // 0: nothing to send
    };
    const Case cases[] = {
        {"link to server", true, kMsgSetTarget, MessageArg(7u), MessageArg(1u), true, kSetLinkRequestType},
        {"target lost to server", true, kMsgTargetLost, MessageArg(), MessageArg(), true, kTargetLostRequestType},
        {"damage to server uses a carrier", true, kMsgDamage, MessageArg(5u), MessageArg(), false, 0},
        {"link to clients", false, kMsgSetTarget, MessageArg(7u), MessageArg(0u), true, kSetLinkNoticeType},
        {"target lost to clients", false, kMsgTargetLost, MessageArg(), MessageArg(), true, kTargetLostNoticeType},
        {"fire at object", false, kMsgFireAtObject, MessageArg(9u), MessageArg(), true, kObjectIdNoticeType},
        {"damage", false, kMsgDamage, MessageArg(70000u), MessageArg(), true, kDamageNoticeType},
        {"bomb drop", false, kMsgCASDropBomb, MessageArg(Vector3(10.0f, 20.0f, 30.0f)),
         MessageArg(Vector3(1.0f, 0.0f, 0.0f)), true, kVectorPairNoticeType},
        {"bomb drop without vectors", false, kMsgCASDropBomb, MessageArg(3), MessageArg(), true, 0},
        {"bomb drop with one vector", false, kMsgCASDropBomb, MessageArg(Vector3(1.0f, 2.0f, 3.0f)), MessageArg(4u),
         true, 0},
        {"other message", false, kMsgOrderMove, MessageArg(), MessageArg(), false, 0},
    };
    CapturedLog log;
    for (const Case& c : cases) {
        // The flag starts as the opposite of what is expected, so a builder that forgets to set it
        // fails the check.
        bool compact = !c.compact;
        auto message = BuildObjectMessage(c.toServer, c.symbol, 12, c.a1, c.a2, &compact);
        EXPECT_EQ(compact, c.compact) << c.name;
        ASSERT_EQ(message != nullptr, c.type != 0) << c.name;
        if (message != nullptr) {
            EXPECT_EQ(message->Type(), c.type) << c.name;
        }
    }
    // Both cases that lack a vector, with neither or with only the first, must be logged. The
    // damage and move cases that have no compact form are ordinary and log nothing of the kind.
    EXPECT_EQ(log.Count("lacks its two vectors"), 2);
}

// Sends each compact message through encoding, decoding and dispatch, and checks the general form
// in which the router receives it.
TEST_F(PlatoonMessagesTest, ObjectMessagesReachTheRouter)
{
    StateManager& manager = UseSession();
    struct Case
    {
        const char* name;
        std::unique_ptr<NetworkMessage> sent;
        int number;
        uint32_t a1;
        uint32_t a2;
    };
    // The array is not const because each case owns its message. The values probe the edges of the
    // 16-bit fields: -1 comes back as 0xFFFFFFFF, 65534 stays an ordinary id, and damage of 70000
    // is capped at 65535 instead of wrapping to 4464.
    Case cases[] = {
        {"linked -1", std::make_unique<SetLinkNotice>(12, -1, true), kMsgSetTarget, 0xFFFFFFFFu, 1},
        {"link request", std::make_unique<SetLinkRequest>(12, 40, false), kMsgSetTarget, 40, 0},
        {"target lost", std::make_unique<TargetLostNotice>(12), kMsgTargetLost, 0, 0},
        {"second id", std::make_unique<ObjectIdNotice>(12, 65534), kMsgFireAtObject, 65534, 0},
        {"damage saturates", std::make_unique<DamageNotice>(12, 70000u), kMsgDamage, 65535, 0},
        {"damage 0xFFFF", std::make_unique<DamageNotice>(12, 0xFFFFu), kMsgDamage, 65535, 0},
    };
    for (Case& c : cases) {
        CommBuffer r = StateBytes(EncodedBytes(*c.sent));
        // The decoder is looked up by type, so this also checks that each message is registered.
        // The 2 is the sender, which must reach the router unchanged.
        auto got = FindGameMessageType(c.sent->Type())->decoder(2, nullptr, r);
        ASSERT_NE(got, nullptr) << c.name;
        ASSERT_TRUE(got->IsValid()) << c.name;
        mRouter->mReceived.clear();
        got->Dispatch(manager);
        ASSERT_EQ(mRouter->mReceived.size(), 1u) << c.name;
        const WireSeen& seen = mRouter->mReceived[0];
        EXPECT_EQ(seen.sender, 2) << c.name;
        EXPECT_EQ(seen.kind, kRouteObject) << c.name;
        EXPECT_EQ(seen.target, 12u) << c.name;
        EXPECT_EQ(seen.number, c.number) << c.name;
        EXPECT_EQ(seen.a1.GetUnsigned(), c.a1) << c.name;
        // Messages with no second argument are expected to read as 0 here, the value an empty
        // argument gives as an unsigned number.
        EXPECT_EQ(seen.a2.GetUnsigned(), c.a2) << c.name;
    }
    VectorPairNotice pair(12, Vector3(10.0f, 20.0f, 30.0f), Vector3(1.0f, -2.0f, 0.5f));
    CommBuffer r = StateBytes(EncodedBytes(pair));
    VectorPairNotice got(2, r);
    ASSERT_TRUE(got.IsValid());
    mRouter->mReceived.clear();
    got.Dispatch(manager);
    ASSERT_EQ(mRouter->mReceived.size(), 1u);
    // The vector can still be read after the dispatch because the router stored an owned copy. A
    // null here would mean that the argument arrived as another type.
    ASSERT_NE(mRouter->mReceived[0].a2.GetVector3(), nullptr);
    EXPECT_FLOAT_EQ(mRouter->mReceived[0].a2.GetVector3()->y, -2.0f);
}

// The general carrier has to bring route, number and both arguments through unchanged, and it must
// pass on the sender given at decoding. No session is needed for that.
TEST_F(PlatoonMessagesTest, CarrierReachesTheRouterWithItsSender)
{
    StateManager manager;
    MessageArg target;
    target.SetNetworkID(1);
    GameMessageCarrier sent(kAnyPhaseCarrierToServer, kRouteMachine, target, kMsgChat, MessageArg(5),
                            MessageArg().SetString("go"));
    CommBuffer r = StateBytes(EncodedBytes(sent));
    GameMessageCarrier got(2, r);
    ASSERT_TRUE(got.IsValid());
    got.Dispatch(manager);
    ASSERT_EQ(mRouter->mReceived.size(), 1u);
    const WireSeen& seen = mRouter->mReceived[0];
    EXPECT_EQ(seen.sender, 2);
    EXPECT_EQ(seen.kind, kRouteMachine);
    EXPECT_EQ(seen.number, kMsgChat);
    EXPECT_EQ(seen.a1.GetInt(), 5);
    ASSERT_NE(seen.a2.GetString(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(*seen.a2.GetString()), "go");
}

// A create message carries a motion record with the object. It is refused when there is no object,
// and on arrival when its force is out of range.
TEST_F(PlatoonMessagesTest, CreateObjectCarriesMotionAndRefusesBadForces)
{
    FakeUnit& platoon = MakePlatoon(300, 1, {0});
    CreateObjectMessage vehicle(&Vehicle(platoon, 0));
    // Ground position, velocity, spin, heading and the two spare bits.
    EXPECT_EQ(vehicle.mMotion.flags, 0xDE);
    EXPECT_EQ(vehicle.mObjectId, 301);
    // -1 stands for no second object. In a launched object this field holds the launcher's id.
    EXPECT_EQ(vehicle.mExtraId, -1);

    RecordingObject& plain = mWorld.AddObject(60);
    CreateObjectMessage object(&plain);
    // An object without motion of its own must not claim velocity or spin, since each flag
    // announces further fields in the record.
    EXPECT_EQ(object.mMotion.flags & (MotionRecord::kVelocity | MotionRecord::kSpin), 0);

    CreateObjectMessage none(nullptr);
    CommBuffer b;
    EXPECT_FALSE(none.Write(b));

    std::vector<uint8_t> bytes = EncodedBytes(vehicle);
    CommBuffer r = StateBytes(bytes);
    CreateObjectMessage got(kChannelServerLink, r);
    ASSERT_TRUE(got.IsValid());
    EXPECT_EQ(got.mForce, 1);
    EXPECT_EQ(EncodedBytes(got), bytes);

    // The force byte follows the u16 type and the template name.
    const size_t forceAt = 2 + 2 + static_cast<size_t>(vehicle.mTemplateName.Length());
    CapturedLog log;
    // 5 is too large a force, and 0x80 and 0xFF would turn negative if the byte were read as
    // signed, so a check against the upper limit alone would let them through.
    for (int force : {5, 0x80, 0xFF}) {
        bytes[forceAt] = static_cast<uint8_t>(force);
        CommBuffer h = StateBytes(bytes);
        // The decoder returns a message even for bad content and marks it invalid, so callers must
        // test IsValid and not only for null.
        auto bad = FindGameMessageType(kCreateObjectType)->decoder(kChannelServerLink, nullptr, h);
        ASSERT_NE(bad, nullptr);
        EXPECT_FALSE(bad->IsValid()) << force;
    }
    EXPECT_EQ(log.Count("Game message 10004"), 3);
}

// Dispatching a create message makes the object from its template, sets force and position
// directly, and then delivers the rest of its motion as messages.
TEST_F(PlatoonMessagesTest, ClientCreatesTheServersObjects)
{
    StateManager& manager = UseSession();
    mWorld.AddTemplate("Shell");
    struct Case
    {
        const char* name;
        const char* templateName;
        int flags;
        int extraId;
        // An empty list also means that no object may be created. The check on the made pointer
        // below relies on this.
        std::vector<int> delivered; // to the new object
    };
    const Case cases[] = {
        {"moving ground object", "Shell", 0xDE, -1, {kMsgSetWorldVelocity, kMsgSetWorldSpin, kMsgSetHeading}},
        {"launched, free rotation", "Shell", MotionRecord::kPosition | MotionRecord::kRotation, 77,
         {kMsgSetOrientation, kMsgSetLauncher}},
        {"unknown template", "Nothing", 0xDE, -1, {}},
    };
    int id = 900;
    for (const Case& c : cases) {
        // Build the wire form by hand: the object's own fields need no world.
        CommBuffer w;
        MotionRecord motion;
        motion.flags = c.flags;
        motion.position = Vector3(100.0f, 200.0f, 0.0f);
        // The fields are written in wire order: type, template name, force, object id, motion and
        // extra id. Each writer reports failure, and the chain stops at the first one that fails.
        ASSERT_TRUE(w.WriteUShort(kCreateObjectType) && w.WriteString(c.templateName) && w.WriteByte(2) &&
                    WriteObjectId(w, id) && WriteMotionRecord(w, motion) && WriteObjectId(w, c.extraId));
        CommBuffer r = StateBytes(Bytes(w));
        CreateObjectMessage got(kChannelServerLink, r);
        // An unknown template name does not make the message invalid. The lookup happens at
        // dispatch, which then creates nothing.
        ASSERT_TRUE(got.IsValid()) << c.name;
        mRouter->mDelivered.clear();
        got.Dispatch(manager);
        GameObject* made = mWorld.Objects().FindObject(static_cast<uint32_t>(id));
        EXPECT_EQ(made != nullptr, !c.delivered.empty()) << c.name;
        EXPECT_EQ(mRouter->NumbersFor(static_cast<uint32_t>(id)), c.delivered) << c.name;
        if (made != nullptr) {
            EXPECT_EQ(made->mForce, 2) << c.name;
            EXPECT_FLOAT_EQ(made->mPosition.x, 100.0f) << c.name;
            // No longer waiting for its initial state.
            EXPECT_EQ(mRouter->GetAwaitingInit().count(static_cast<uint32_t>(id)), 0u) << c.name;
        }
        ++id;
    }
}

// A bridge laid in battle follows the ground and so travels with its
// heading alone; the client's copy must span the river the host's way,
// and its deck and ends come from its orientation.
TEST_F(PlatoonMessagesTest, AGroundFollowingObjectStartsTurnedToItsHeading)
{
    StateManager& manager = UseSession();
    auto* span = new VisibleObject;
    span->mTemplateName = "Span";
    span->mGameName = "Span";
    // The whole test depends on this default. If a new object did not follow the ground, the
    // orientation would not be derived from the heading.
    ASSERT_TRUE(span->mAlignToGround);
    mWorld.Objects().AddTemplate(span);
    const int id = 950;
    CommBuffer w;
    MotionRecord motion;
    motion.flags = MotionRecord::kGroundPosition | MotionRecord::kHeading;
    motion.position = Vector3(100.0f, 200.0f, 0.0f);
    motion.heading = 3.0f;
    ASSERT_TRUE(w.WriteUShort(kCreateObjectType) && w.WriteString("Span") && w.WriteByte(2) && WriteObjectId(w, id) &&
                WriteMotionRecord(w, motion) && WriteObjectId(w, -1));
    CommBuffer r = StateBytes(Bytes(w));
    CreateObjectMessage got(kChannelServerLink, r);
    ASSERT_TRUE(got.IsValid());
    mRouter->mDelivered.clear();
    got.Dispatch(manager);
    EXPECT_EQ(mRouter->NumbersFor(static_cast<uint32_t>(id)), (std::vector<int>{kMsgSetHeading, kMsgSetOrientation}));
    for (const WireSeen& seen : mRouter->mDelivered)
        if (seen.number == kMsgSetOrientation) {
            ASSERT_NE(seen.a1.GetQuat(), nullptr);
            // Its x axis along the heading the wire carried.
            const Vector3 along = seen.a1.GetQuat()->Rotate(Vector3(1.0f, 0.0f, 0.0f));
            // Compared with the decoded heading and not with 3.0, since the wire form may round
            // the angle. The next check makes sure the turn leaves the object level.
            EXPECT_NEAR(std::atan2(along.y, along.x), got.mMotion.heading, 1e-4f);
            EXPECT_NEAR(along.z, 0.0f, 1e-5f);
        }
}

// The host asks which mission was loaded and the client answers with the date stamp it checked.
// The stamp is signed in the rules and unsigned on the wire, so -5 travels as 4294967291 and must
// survive the conversion.
TEST_F(PlatoonMessagesTest, LoadCheckRequestAnswersWithTheLoadedStamp)
{
    StateManager& manager = UseSession();
    for (int32_t stamp : {0, 1234, -5}) {
        mWorld.Rules().mCheckedDateStamp = stamp;
        CommBuffer r = StateBytes(EncodedBytes(LoadCheckRequest()));
        LoadCheckRequest request(kChannelServerLink, r);
        ASSERT_TRUE(request.IsValid());
        manager.mSent.clear();
        request.Dispatch(manager);
        ASSERT_EQ(manager.mSent.size(), 1u) << stamp;
        // The answer goes back over the link the request came from.
        EXPECT_EQ(manager.mSent[0].first, kChannelServerLink);
        auto* reply = dynamic_cast<LoadCheckReply*>(manager.mSent[0].second.get());
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->mStamp, static_cast<uint32_t>(stamp));
        CommBuffer back = StateBytes(EncodedBytes(*reply));
        EXPECT_EQ(LoadCheckReply(1, back).mStamp, static_cast<uint32_t>(stamp));
    }
}

// A host session without managers that records disconnections.
class LoadCheckSession : public ServerSession
{
public:
    // Builds the session without network managers and marks it valid by hand.
    LoadCheckSession() : ServerSession(NoManagers{}) { mValid = true; }
    // Only notes the request and does not call the base class. Whatever else changes in the
    // session is then the work of the reply's handling and not of a disconnection.
    void DisconnectUser(int userId, int reason) override { mDisconnected.push_back({userId, reason}); }
    std::vector<std::pair<int, int>> mDisconnected;

protected:
    // The message is handed over with the call, so it has to be deleted here even though nothing
    // is sent.
    void SendToUser(int, NetworkMessage* message) override { delete message; }
};

// A client whose stamp differs from the host's is disconnected, yet it is also taken off the list
// of players still loading.
TEST_F(PlatoonMessagesTest, LoadCheckReplyDisconnectsAnotherMissionButCountsItLoaded)
{
    StateManager manager;
    auto* session = new LoadCheckSession;
    mWorld.mApp.mSession = session;
    mWorld.Rules().mMission.mDateStamp = 500;
    mWorld.Rules().mCheckedDateStamp = 500;
    // The host is waiting for players 1 and 2. Player 1 then answers with the matching stamp 500
    // and player 2 with 0.
    session->mLoadWait.mWaiting = true;
    session->mLoadWait.mLoading = {1, 2};
    struct Case
    {
        int8_t sender;
        uint32_t stamp;
        bool disconnected;
    };
    for (const Case& c : {Case{1, 500, false}, Case{2, 0, true}}) {
        CommBuffer r = StateBytes(EncodedBytes(LoadCheckReply(c.stamp)));
        LoadCheckReply reply(c.sender, r);
        ASSERT_TRUE(reply.IsValid());
        session->mDisconnected.clear();
        reply.Dispatch(manager);
        EXPECT_EQ(session->mDisconnected.size(), c.disconnected ? 1u : 0u) << int(c.sender);
        if (c.disconnected) {
            EXPECT_EQ(session->mDisconnected[0], (std::pair<int, int>{c.sender, 8}));
        }
        // This holds for the mismatched player too. If he stayed in the set, the host would go on
        // waiting for somebody it has just turned away.
        EXPECT_EQ(session->mLoadWait.mLoading.count(c.sender), 0u) << int(c.sender);
    }
}

// Destruction from the network is acted on only under a client's router, and an id that matches no
// object is ignored.
TEST_F(PlatoonMessagesTest, DestroyObjectRemovesOnlyKnownObjects)
{
    StateManager manager;
    mWorld.AddObject(70);
    // A router of no network game leaves the object alone.
    CommBuffer plain = StateBytes(EncodedBytes(DestroyObjectMessage(70)));
    DestroyObjectMessage ignored(kChannelServerLink, plain);
    ignored.Dispatch(manager);
    // Removal may be put off until the object manager updates, so the update has to run before the
    // lookup can prove anything.
    mWorld.Objects().Update(0.0f);
    EXPECT_NE(mWorld.Objects().FindObject(70), nullptr);

    // The recording router is replaced by a real client router. The fixture's pointer is cleared
    // because it would otherwise point to the deleted one.
    delete mWorld.Arb().mRouter;
    mWorld.Arb().mRouter = new ClientRouter;
    mRouter = nullptr;
    // 71 was never registered, and -1 and 65534 lie at the edges of the id range. All three decode
    // as valid messages and must leave object 70 in place.
    for (int id : {71, -1, 65534}) {
        CommBuffer r = StateBytes(EncodedBytes(DestroyObjectMessage(id)));
        DestroyObjectMessage message(kChannelServerLink, r);
        ASSERT_TRUE(message.IsValid());
        message.Dispatch(manager);
    }
    EXPECT_NE(mWorld.Objects().FindObject(70), nullptr);
    CommBuffer r = StateBytes(EncodedBytes(DestroyObjectMessage(70)));
    DestroyObjectMessage known(kChannelServerLink, r);
    known.Dispatch(manager);
    mWorld.Objects().Update(0.0f);
    EXPECT_EQ(mWorld.Objects().FindObject(70), nullptr);
}

// A ground position carries only x and y, and the reader takes the height from the terrain.
TEST_F(PlatoonMessagesTest, GroundPositionsTakeTheTerrainHeight)
{
    auto* terrain = new FakeTerrain; // the application deletes it
    terrain->mHeight = [](float x, float y) { return x + y / 10.0f; };
    mWorld.mApp.mTerrain = terrain;
    MotionRecord record;
    record.flags = MotionRecord::kGroundPosition;
    // The 999 must be lost on the way: at (10, 20) the terrain gives 10 + 20 / 10 = 12.
    record.position = Vector3(10.0f, 20.0f, 999.0f);
    CommBuffer w;
    ASSERT_TRUE(WriteMotionRecord(w, record));
    CommBuffer r = StateBytes(Bytes(w));
    MotionRecord back;
    ASSERT_TRUE(ReadMotionRecord(r, back));
    EXPECT_FLOAT_EQ(back.position.z, 12.0f);

    FakeUnit& platoon = MakePlatoon(300, 1, {0}, 30.0f, 50.0f);
    CommBuffer s = StateBytes(EncodedBytes(UnitReportMessage(&platoon, false)));
    UnitReportMessage report(1, s);
    ASSERT_TRUE(report.IsValid());
    // The platoon's own position gets its height in the same way: 30 + 50 / 10 = 35.
    EXPECT_FLOAT_EQ(report.mPosition.z, 35.0f);
}

// The host's line and a client's line of one state are compared vehicle by
// vehicle: each vehicle of the platoon (destroyed ones too) with its damage
// and its place, quantised as the ground position the state carries.
TEST_F(PlatoonMessagesTest, FullStateLineNamesEachVehicleWhereTheStatePutsIt)
{
    FakeUnit& platoon = MakePlatoon(100, 1, {0, 2, 3});
    Vehicle(platoon, 0).mPosition = Vector3(1000.1f, 2000.0f, 37.0f);
    Vehicle(platoon, 2).mPosition = Vector3(1234.4f, 2345.77f, 0.0f);
    Vehicle(platoon, 2).mDamageState = PhysicalObject::kDamaged;
    Vehicle(platoon, 3).mPosition = Vector3(990.0f, 1990.0f, 0.0f);
    Vehicle(platoon, 3).mDamageState = PhysicalObject::kDestroyed;
    EXPECT_EQ(FullStateText(platoon), "2 live; 101 0 1000.0 2000.0; 103 1 1234.3 2345.7; 104 2 990.0 1990.0");

    // A client that applies the state holds each live vehicle at the place
    // the line gives.
    UnitSequenceMap sequences;
    UnitStateMessage state(&platoon, true, sequences);
    CommBuffer r = StateBytes(EncodedBytes(state));
    UnitStateMessage got(kChannelServerLink, r);
    ASSERT_TRUE(got.IsValid());
    // The state leaves out the destroyed vehicle, so entry 1 is vehicle 103 from slot 2.
    ASSERT_EQ(got.mCount, 2);
    char places[64];
    std::snprintf(places, sizeof places, "101 0 %.1f %.1f; 103 1 %.1f %.1f",
                  static_cast<double>(got.mMotion[0].position.x), static_cast<double>(got.mMotion[0].position.y),
                  static_cast<double>(got.mMotion[1].position.x), static_cast<double>(got.mMotion[1].position.y));
    // The positions decoded from the wire must print exactly as in the line built from the platoon
    // itself, or the two sides' logs could not be compared as text.
    EXPECT_NE(FullStateText(platoon).find(places), std::string::npos) << places;

    RecordingObject& notPlatoon = mWorld.AddObject(50);
    // An object that is no platoon yields an empty line.
    EXPECT_EQ(FullStateText(notPlatoon), "");
}

// After a full state a client's copy is in step with the host's: its own
// force's vehicles where the host has them, another force's vehicles there
// too once they lay beyond the network tolerance, and within it otherwise
// (such a vehicle keeps its own motion). Each applied state is logged with
// the client's copy.
TEST_F(PlatoonMessagesTest, ClientCopyIsInStepWithTheHostAfterAFullState)
{
    StateManager& manager = UseSession();
    // Deliveries reach the objects here.
    delete mWorld.Arb().mRouter;
    // The plain router hands messages to the objects, so this test can check where the vehicles
    // really end up. The recording one would leave them all in place.
    mWorld.Arb().mRouter = new Router;
    mRouter = nullptr;
    struct Case
    {
        const char* name;
        int force;
        Vector3 drift;
        bool moved;
    };
    // The offsets keep clear of the limit because the sent positions are rounded. From x 1234.4,
    // sent as 1234.33, an offset of 64.5 makes about 64.57 and 66.0 about 66.07, on either side of
    // the 65 that still passes.
    const Case cases[] = {
        {"own force, a little off", 0, Vector3(-30.2f, 55.5f, 0.0f), true},
        {"another force, within the tolerance", 1, Vector3(-30.2f, 55.5f, 0.0f), false},
        {"another force, just within on x", 1, Vector3(64.5f, 0.0f, 0.0f), false},
        {"another force, beyond on x", 1, Vector3(66.0f, 0.0f, 0.0f), true},
        {"another force, beyond on y", 1, Vector3(10.0f, -80.0f, 0.0f), true},
    };
    uint32_t id = 300;
    for (const Case& c : cases) {
        FakeUnit& platoon = MakePlatoon(id, c.force, {0, 2, 3}, 1234.4f, 2345.77f);
        Vehicle(platoon, 2).mPosition += Vector3(10.7f, -20.35f, 0.0f);
        Vehicle(platoon, 3).mDamageState = PhysicalObject::kDamaged;
        const std::string sent = FullStateText(platoon);
        // An empty map gives the state number 1, which is the 1 after the slash in the expected
        // log line.
        UnitSequenceMap server;
        UnitStateMessage state(&platoon, true, server);
        CommBuffer r = StateBytes(EncodedBytes(state));

        // The client's copy has drifted before the state arrives.
        for (int slot : {0, 2, 3})
            Vehicle(platoon, slot).mPosition += c.drift;
        const std::string drifted = FullStateText(platoon);
        // If the shift did not show in the text, the check for moved or left alone could not tell
        // the two results apart.
        ASSERT_NE(drifted, sent) << c.name;

        CapturedLog log;
        UnitStateMessage got(kChannelServerLink, r);
        ASSERT_TRUE(got.IsValid()) << c.name;
        got.Dispatch(manager);
        // Read after the dispatch: it must equal the host's line when the vehicles were moved and
        // the drifted line when they were not, with the damage unchanged in both.
        const std::string held = FullStateText(platoon);
        EXPECT_EQ(held, c.moved ? sent : drifted) << c.name;
        const std::string line = "[NETWORKING] Full state " + std::to_string(id) + "/1: " + held + "\n";
        EXPECT_EQ(log.Count(line), 1) << c.name << ": " << log.Joined();
        id += 10;
    }
}

} // namespace
