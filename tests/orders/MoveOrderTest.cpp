/*
 * Drives move orders tick by tick and checks the path taken, the messages sent to the platoon, the
 * voices and the script calls. An order plans its path when it is constructed, spends its first
 * update reaching the path's point at the platoon itself and steps from then on, so many tests
 * make one update before they measure. It ends in one of two ways: done, with a finish message, or
 * no longer valid, without one. Saved orders are run beside unsaved ones to show that they carry
 * on alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "orders/MoveOrder.h"
#include "orders/OrdersTestWorld.h"
#include "orders/PatrolOrder.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"

namespace {

using orderstest::OrdersPlatoon;

class MoveOrderTest : public ::testing::Test
{
  protected:
    // Runs the order until it is done or no longer valid; the ticks run.
    int RunToEnd(MoveOrder& order, float dt = 0.1f, int limit = 20000)
    {
        // The limit stops an order that never ends, 20000 ticks or 2000 seconds at the default
        // step, so that the caller's checks fail instead of the test hanging.
        int ticks = 0;
        while (order.mValid && !order.mDone && ticks < limit) {
            order.Update(dt);
            ++ticks;
        }
        return ticks;
    }
    Vector2 Position(const OrdersPlatoon& platoon)
    {
        return Vector2(platoon.mPosition.x, platoon.mPosition.y);
    }

    orderstest::World mWorld;
};

TEST_F(MoveOrderTest, ReachesThePointFacingTheFinalHeadingWithOneFinishAndOneVoice)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 3);
    platoon.SetFinishedOrderHandler(12);
    MoveOrder order(platoon.mId, Vector3(600, 900, 0));
    ASSERT_TRUE(order.mValid);
    // The final heading is the direction from start to goal: 900 - 500 = 400 north and 600 - 100 =
    // 500 east, about 0.675 radians.
    EXPECT_NEAR(order.mFinalHeading, std::atan2(400.0f, 500.0f), 1e-5f);
    RunToEnd(order);
    ASSERT_TRUE(order.mDone);
    const Vector2 end = Position(platoon);
    // The order completes inside 23.7 units of the end, so the platoon stops short of the exact
    // point; the bound is just above that distance.
    EXPECT_LT(std::hypot(end.x - 600.0f, end.y - 900.0f), 23.8f);
    // The remainder brings the difference into the range from minus half a turn to half a turn, so
    // headings on either side of the wrap compare as close.
    EXPECT_LT(std::fabs(std::remainder(platoon.mHeading - order.mFinalHeading, 6.2831853f)), 0.1f);
    EXPECT_EQ(mWorld.mRouter->Count(platoon.mId, kMsgOrderFinished), 1);
    const auto voices = mWorld.Voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(orderstest::IsOneOf(voices[0], {"va_md1.wav", "va_md2.wav", "va_md3.wav", "va_gd1.wav", "va_gd2.wav"}))
        << voices[0];
    ASSERT_EQ(mWorld.Scripts().size(), 1u);
    EXPECT_EQ(mWorld.Scripts()[0].mEntry, 12);
    EXPECT_EQ(mWorld.Scripts()[0].mArguments[0], static_cast<int32_t>(platoon.mId));
    EXPECT_EQ(mWorld.Scripts()[0].mArguments[1], 1);
}

TEST_F(MoveOrderTest, AnotherForcesPlatoonFinishesWithoutAVoice)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 2, 2);
    platoon.SetFinishedOrderHandler(3);
    MoveOrder order(platoon.mId, Vector3(300, 500, 0));
    RunToEnd(order);
    ASSERT_TRUE(order.mDone);
    EXPECT_EQ(mWorld.mRouter->Count(platoon.mId, kMsgOrderFinished), 1);
    // Only the voice depends on the force: the finish message and the script call still come.
    EXPECT_TRUE(mWorld.Voices().empty());
    EXPECT_EQ(mWorld.Scripts().size(), 1u);
}

TEST_F(MoveOrderTest, AnUnreachableDestinationLeavesTheOrderNotValidAndSilent)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 2);
    // Set before the order is made, because the constructor does the planning.
    mWorld.mRiver.mFailAll = true;
    MoveOrder order(platoon.mId, Vector3(600, 500, 0));
    EXPECT_FALSE(order.mValid);
    order.Update(0.1f);
    // Updating an order that is not valid does nothing: it never becomes done and sends no
    // message. Code that waits for done alone would wait for ever.
    EXPECT_FALSE(order.mDone);
    EXPECT_TRUE(mWorld.mRouter->mSent.empty());
    // Nor does an order for a platoon that does not exist.
    MoveOrder none(12345, Vector3(600, 500, 0));
    EXPECT_FALSE(none.mValid);
}

TEST_F(MoveOrderTest, ALaterLegThatCannotBePlannedStaysPutAndRetiresWithoutAFinish)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 2);
    MoveOrder order(platoon.mId, Vector3(300, 500, 0));
    order.mRoute.push_back(Vector3(300, 800, 0));
    // Refuses only goals with y above 700, so the leg to (300, 500) can be driven and planning
    // fails at the leg to (300, 800).
    mWorld.mRiver.mFails = [](const Vector2&, const Vector2& goal) { return goal.y > 700.0f; };
    RunToEnd(order);
    EXPECT_FALSE(order.mValid);
    EXPECT_FALSE(order.mDone);
    const Vector2 stopped = Position(platoon);
    // The platoon stays where the first leg ended, within the completion distance of that point.
    EXPECT_LT(std::hypot(stopped.x - 300.0f, stopped.y - 500.0f), 23.8f);
    for (int i = 0; i < 3; ++i)
        order.Update(0.1f);
    EXPECT_EQ(Position(platoon).x, stopped.x);
    EXPECT_EQ(mWorld.mRouter->Count(platoon.mId, kMsgOrderFinished), 0);
}

TEST_F(MoveOrderTest, StepsNearTheEndFollowTheSpeedRules)
{
    // Speed 30, dt 0.1: a full step is 3 units.
    struct Case
    {
        const char* name;
        float startX;
        float heading;
        float expectedStep;
        bool done;
    };
    // The end is at x 600, so the distances are 40, 25 and 20. Forty is beyond the speed of 30 and
    // gives the full step of 3; 25 is inside it and gives half, 1.5; 20 is inside 23.7, where only
    // the heading decides between finishing and turning.
    const Case cases[] = {
        {"beyond one speed-length", 560.0f, 0.0f, 3.0f, false},
        {"inside one speed-length: half speed", 575.0f, 0.0f, 1.5f, false},
        {"inside 23.7 facing the end: complete", 580.0f, 0.0f, 0.0f, true},
        {"inside 23.7 turned away: turn in place", 580.0f, 0.5f, 0.0f, false},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so no platoon or message of an earlier case is left over.
        orderstest::World world;
        OrdersPlatoon& platoon =
            world.AddPlatoon(Vector2(c.startX, 500), 1, 1, 30.0f, kFlagTracked, 3, c.heading);
        MoveOrder order(platoon.mId, Vector3(600, 500, 0));
        ASSERT_TRUE(order.mValid) << c.name;
        // The first tick reaches the path's point at the platoon itself.
        order.Update(0.1f);
        ASSERT_EQ(platoon.mPosition.x, c.startX) << c.name;
        order.Update(0.1f);
        EXPECT_NEAR(platoon.mPosition.x - c.startX, c.expectedStep, 1e-3f) << c.name;
        EXPECT_EQ(order.mDone, c.done) << c.name;
        if (c.heading != 0.0f) {
            // Both updates turn the platoon, the first included: 0.5 becomes 0.4.
            EXPECT_NEAR(platoon.mHeading, c.heading - 0.10f, 1e-5f) << c.name; // 0.05 a tick
        }
    }
}

TEST_F(MoveOrderTest, HeadingStepIsFixedWhateverTheTimeStep)
{
    for (float dt : {0.01f, 0.1f, 0.7f}) {
        orderstest::World world;
        OrdersPlatoon& platoon = world.AddPlatoon(Vector2(100, 100), 1, 2);
        MoveOrder order(platoon.mId, Vector3(100, 900, 0)); // a quarter turn to the left
        order.Update(dt);
        // The first update only uses up the path's starting point, so the turn begins with the
        // second.
        ASSERT_EQ(platoon.mHeading, 0.0f);
        world.mRouter->mSent.clear();
        order.Update(dt);
        // The order of the messages is part of the check, and the position is sent even while the
        // platoon turns on the spot.
        EXPECT_EQ(world.mRouter->NumbersTo(platoon.mId),
                  std::vector<int>({kMsgSetPosition, kMsgSetHeading, kMsgSetOrientation}));
        // The turn is counted in ticks and not in seconds: the steps of 0.01 and 0.7 both give
        // 0.05, so a quarter turn takes about 32 updates at any step.
        EXPECT_NEAR(platoon.mHeading, 0.05f, 1e-6f) << dt;
        order.Update(dt);
        EXPECT_NEAR(platoon.mHeading, 0.10f, 1e-6f) << dt;
        EXPECT_EQ(platoon.mPosition.x, 100.0f); // a quarter turn is made before moving on
    }
}

TEST_F(MoveOrderTest, AStragglerBeyondTwoSpeedsHoldsThePlatoon)
{
    struct Case
    {
        float lag;
        bool moves;
    };
    // Speed 10: the platoon waits once a vehicle is more than 20 from its
    // station point, and slows to 2 x 10 - lag before that.
    const Case cases[] = {{0.0f, true}, {15.0f, true}, {19.5f, true}, {20.5f, false}, {60.0f, false}};
    for (const Case& c : cases) {
        orderstest::World world;
        OrdersPlatoon& platoon = world.AddPlatoon(Vector2(100, 500), 1, 3);
        MoveOrder order(platoon.mId, Vector3(900, 500, 0));
        // With a speed of 10 and a step of one second, an unhindered update moves the platoon 10
        // units.
        order.Update(1.0f);
        ASSERT_EQ(platoon.mPosition.x, 100.0f);
        world.mRouter->mSent.clear();
        auto& lagging = world.VehicleOf(platoon, 2);
        // Keeps the vehicle from being set back on its station, so the lag lasts until the order
        // looks at it.
        lagging.mStandOnStation = false;
        lagging.mPosition.y += c.lag;
        order.Update(1.0f);
        const float step = platoon.mPosition.x - 100.0f;
        if (c.moves) {
            // A lag of 15 leaves 20 - 15 = 5 units and one of 19.5 leaves 0.5. Up to a lag of 10
            // the formula would give 10 or more, so the step stays at the full 10.
            EXPECT_NEAR(step, c.lag > 10.0f ? 20.0f - c.lag : 10.0f, 1e-3f) << c.lag;
        } else {
            EXPECT_EQ(step, 0.0f) << c.lag;
            // A waiting platoon sends no position at all, rather than sending the old one again.
            EXPECT_EQ(world.mRouter->Count(platoon.mId, kMsgSetPosition), 0) << c.lag;
            // The station points were refreshed, and none moved: no 45.
            for (int slot = 0; slot < 3; ++slot)
                EXPECT_EQ(world.mRouter->Count(platoon.GetVehicle(slot)->mId, kMsgReportPosition), 0)
                    << c.lag;
        }
    }
}

TEST_F(MoveOrderTest, ColumnPlacesVehiclesSeventyApartAlongThePathOrFortyWhenFlying)
{
    struct Case
    {
        uint32_t flags;
        float spacing;
    };
    for (const Case& c : {Case{kFlagTracked, 70.0f}, Case{kFlagRotaryWing, 140.0f}}) {
        orderstest::World world;
        OrdersPlatoon& platoon = world.AddPlatoon(Vector2(500, 500), 1, 3, 10.0f, c.flags, 2);
        MoveOrder order(platoon.mId, Vector3(900, 500, 0));
        ASSERT_TRUE(order.mValid);
        order.Update(0.1f);
        // After one update the platoon is still at the start of its path, so the places behind it
        // lie before the path's first point and continue its line backwards.
        const float leadX = platoon.mPosition.x;
        for (int slot = 1; slot < 3; ++slot) {
            Vector2 station;
            world.VehicleOf(platoon, slot).mController->GetPosition(station);
            // Slot 0 leads and each later slot is one spacing further back: tracked vehicles stand
            // 70 and 140 behind, rotary wings 140 and 280.
            EXPECT_NEAR(station.x, leadX - slot * c.spacing, 1e-2f) << c.spacing << " slot " << slot;
            EXPECT_NEAR(station.y, 500.0f, 1e-3f) << c.spacing << " slot " << slot;
        }
    }
}

TEST_F(MoveOrderTest, ASpotInTheRiverBlendsTowardTheColumnAndIsKeptOnLegalGround)
{
    // Heading north along the west bank: the wedge's right-hand spot (slot
    // 2, 37.5 to the east) lies in the river.
    const float north = 1.5707964f;
    // The platoon stands at x 980, so the right-hand spot falls at 980 + 37.5 = 1017.5, east of
    // the bank.
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(980, 300), 1, 3, 10.0f, kFlagTracked, 3, north);
    MoveOrder order(platoon.mId, Vector3(980, 1500, 0));
    ASSERT_TRUE(order.mValid);
    order.Update(0.1f);
    // The blend is kept for each slot and grows by 0.05 an update while the slot's spot is not
    // usable.
    EXPECT_FLOAT_EQ(order.mBlend[2], 0.05f);
    EXPECT_FLOAT_EQ(order.mBlend[1], 0.0f); // clear spots never blend
    Vector2 station;
    mWorld.VehicleOf(platoon, 2).mController->GetPosition(station);
    // At a blend of 0.05 the mixed spot would still be in the water, so the station is also moved
    // back onto the bank.
    EXPECT_LE(station.x, orderstest::kRiverWest);
    int32_t area = -1;
    EXPECT_TRUE(mWorld.mRiver.mLand.FindAreaContaining(station, area));
    for (int tick = 0; tick < 30; ++tick)
        order.Update(0.1f);
    // Twenty updates are enough to go from 0 to 1, and the ten or so after that show that the
    // blend stops at 1.
    EXPECT_FLOAT_EQ(order.mBlend[2], 1.0f);
    // Fully blended, the spot is a column place behind the platoon.
    mWorld.VehicleOf(platoon, 2).mController->GetPosition(station);
    EXPECT_NEAR(station.x, platoon.mPosition.x, 1e-2f);
    // The platoon heads north, so a smaller y is behind it.
    EXPECT_LT(station.y, platoon.mPosition.y);
}

TEST_F(MoveOrderTest, BridgesAreClaimedByPlatoonIdWaitedForAndADeadOneCancels)
{
    auto& bridge = mWorld.AddShared<physicaltest::FakeBridge>(Vector3(350, 500, 0));
    bridge.mDamageState = 0;
    bridge.mActive = true;
    bridge.mEndA = Vector2(300, 500);
    bridge.mEndB = Vector2(400, 500);
    mWorld.mRiver.mBridge = &bridge;
    // Marks the stretch from x 300 to 400 as bridge, the same ends as given above.
    mWorld.mRiver.mBridgeCovers = [](const Vector3& p) { return p.x >= 300.0f && p.x <= 400.0f; };
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(200, 500), 1, 1);
    MoveOrder order(platoon.mId, Vector3(600, 500, 0));
    // Some other user holds the bridge, so the platoon has to stop before x 300.
    bridge.mUserId = 999;
    // Thirty seconds at a speed of 10 would cover 300 units, three times the way to the bridge, so
    // a platoon still short of it is waiting and not merely slow.
    for (int i = 0; i < 300; ++i)
        order.Update(0.1f);
    EXPECT_LT(platoon.mPosition.x, 300.0f);
    EXPECT_FALSE(order.mDone);
    // The value -1 means that nobody holds the bridge.
    bridge.mUserId = -1;
    // Stops as soon as the platoon is on the bridge, so that the bridge is destroyed while it is
    // being crossed.
    for (int i = 0; i < 30 && platoon.mPosition.x < 310.0f; ++i)
        order.Update(0.1f);
    EXPECT_GE(platoon.mPosition.x, 300.0f);
    EXPECT_EQ(bridge.mUserId, static_cast<int32_t>(platoon.mId));
    bridge.mDamageState = PhysicalObject::kDestroyed;
    order.Update(0.1f);
    EXPECT_TRUE(order.mDone);
    // A cancelled order also sends the finish message, so that message tells that the order has
    // ended and not that the goal was reached.
    EXPECT_EQ(mWorld.mRouter->Count(platoon.mId, kMsgOrderFinished), 1);
    EXPECT_TRUE(mWorld.Voices().empty()); // a cancel is not voiced
}

// A patrol run for a number of ticks, with its queue saved and read back
// halfway when asked; gives the platoon's pose and every message sent.
struct PatrolRun
{
    Vector3 mPosition;
    float mHeading;
    std::vector<int> mNumbers;
};

PatrolRun RunPatrol(int ticks, bool reloadHalfway, bool text)
{
    // Each run builds its own world, so equal results cannot come from shared state.
    orderstest::World world;
    OrdersPlatoon& platoon = world.AddPlatoon(Vector2(100, 500), 1, 3, 15.0f, kFlagTracked, 2);
    OrderQueue queue;
    queue.PushBack(std::make_unique<PatrolOrder>(platoon.mId, Vector3(700, 800, 0)));
    for (int tick = 0; tick < ticks; ++tick) {
        if (reloadHalfway && tick == ticks / 2) {
            std::stringstream stored;
            text ? WriteOrderQueueText(stored, queue) : WriteOrderQueueBinary(stored, queue);
            // The old order is deleted before reading, so what follows can come only from the
            // stored data.
            queue.DeleteAll();
            text ? ReadOrderQueueText(stored, queue) : ReadOrderQueueBinary(stored, queue);
            EXPECT_FALSE(stored.fail());
        }
        // The front is looked up at every tick because a reload replaces the order object.
        queue.Front()->Update(0.1f);
    }
    PatrolRun run{platoon.mPosition, platoon.mHeading, {}};
    for (const orderstest::Sent& sent : world.mRouter->mSent)
        run.mNumbers.push_back(sent.mNumber);
    return run;
}

TEST_F(MoveOrderTest, RunsRepeatAndASavedQueueCarriesOnAlike)
{
    // Column formation on open land: the blend, which is not stored, stays
    // 0, so a reloaded order moves exactly as one left alone.
    const PatrolRun first = RunPatrol(900, false, false);
    const PatrolRun second = RunPatrol(900, false, false);
    // Compares the numbers of all messages in sequence, which would show a difference in behaviour
    // even if both runs ended at the same place.
    EXPECT_EQ(first.mNumbers, second.mNumbers);
    for (bool text : {false, true}) {
        const PatrolRun reloaded = RunPatrol(900, true, text);
        // The comparison is exact, so both forms must store their floats without loss; a rounded
        // value in the text form would show after the 450 ticks that follow the reload.
        EXPECT_EQ(reloaded.mPosition.x, first.mPosition.x) << text;
        EXPECT_EQ(reloaded.mPosition.y, first.mPosition.y) << text;
        EXPECT_EQ(reloaded.mHeading, first.mHeading) << text;
    }
}

// A column placed by a kind that places its vehicles without the move's
// update (a follow, bridge or mine work): the platoon was pushed off the
// path and is back on it, which the path flag still says it left. Saved and
// read back (binary, in the form given) before the next placing; gives the
// station points of that placing and the flag as read.
struct ColumnPlacing
{
    std::vector<Vector2> mStations;
    bool mOnPath;
};

ColumnPlacing PlaceColumnAfterAStrayStep(bool reload, uint32_t form)
{
    orderstest::World world;
    // Set before the queue is written, since the form decides whether the path flag is part of the
    // stored state.
    world.Objects().mStateForm = form;
    OrdersPlatoon& platoon = world.AddPlatoon(Vector2(100, 500), 1, 3, 10.0f, kFlagTracked, 2);
    OrderQueue queue;
    queue.PushBack(std::make_unique<MoveOrder>(platoon.mId, Vector3(900, 500, 0)));
    for (int tick = 0; tick < 30; ++tick)
        queue.Front()->Update(0.1f);
    auto* order = static_cast<MoveOrder*>(queue.Front());
    const Vector3 onPath = platoon.mPosition;
    // The path runs along x, so a shift in y of twice the allowed distance is certain to leave it.
    platoon.mPosition.y += 2.0f * MoveOrder::kOnPathDistance;
    // Placing the vehicles is what notices the stray step and clears the flag.
    order->UpdateVehicleTargets(false);
    EXPECT_FALSE(order->mOnPath) << "the stray step did not leave the path";
    // Writes the position directly, so the order does not notice the return and the flag still
    // says that the path was left. That mismatch is the state to be saved.
    platoon.mPosition = onPath;
    if (reload) {
        std::stringstream stored;
        WriteOrderQueueBinary(stored, queue);
        queue.DeleteAll();
        ReadOrderQueueBinary(stored, queue);
        EXPECT_FALSE(stored.fail());
        // The earlier pointer was to an order that DeleteAll has destroyed, so it has to be
        // fetched again from the queue.
        order = static_cast<MoveOrder*>(queue.Front());
    }
    // Drops the messages of the drive and the stray step, so that only the stations of the next
    // placing are collected.
    world.mRouter->mSent.clear();
    order->UpdateVehicleTargets(false);
    // Read after the placing, which does not set a cleared flag again even though the platoon is
    // back on its path.
    ColumnPlacing placing{{}, order->mOnPath};
    for (const orderstest::Sent& sent : world.mRouter->mSent)
        if (sent.mNumber == kMsgReportPosition && sent.mA1.GetVector2() != nullptr)
            placing.mStations.push_back(*sent.mA1.GetVector2());
    return placing;
}

TEST_F(MoveOrderTest, ASavedColumnKeepsWhetherItLeftItsPath)
{
    const ColumnPlacing unsaved = PlaceColumnAfterAStrayStep(false, ObjectManager::kStateForm);
    // Without stations the loop below would compare nothing and pass.
    ASSERT_FALSE(unsaved.mStations.empty());
    const ColumnPlacing resumed = PlaceColumnAfterAStrayStep(true, ObjectManager::kStateForm);
    EXPECT_FALSE(resumed.mOnPath);
    ASSERT_EQ(resumed.mStations.size(), unsaved.mStations.size());
    for (size_t i = 0; i < unsaved.mStations.size(); ++i) {
        // The stations depend on the flag, so a flag lost in saving would show here as well as in
        // the check above.
        EXPECT_EQ(resumed.mStations[i].x, unsaved.mStations[i].x) << i;
        EXPECT_EQ(resumed.mStations[i].y, unsaved.mStations[i].y) << i;
    }
    // A state of the first form has no flag: the order starts on its path.
    EXPECT_TRUE(PlaceColumnAfterAStrayStep(true, ObjectManager::kFirstStateForm).mOnPath);
}

TEST_F(MoveOrderTest, APlatoonWithNoLiveVehicleCompletes)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 2);
    MoveOrder order(platoon.mId, Vector3(600, 500, 0));
    for (int slot = 0; slot < 2; ++slot)
        mWorld.VehicleOf(platoon, slot).mDamageState = PhysicalObject::kDestroyed;
    order.Update(0.1f);
    // With no vehicle left alive the order ends in its first update, 500 units short of the goal,
    // and still reports a finish.
    EXPECT_TRUE(order.mDone);
    EXPECT_EQ(mWorld.mRouter->Count(platoon.mId, kMsgOrderFinished), 1);
}

} // namespace
