/*
 * Drives the patrol, regroup, artillery and vehicle orders directly, with no controller queue
 * between the test and the order. A test places a platoon, builds the order from an object id and
 * a point, ticks it with Update in steps of 0.1 s and then reads the order's own fields. What the
 * order told the units is read from the recording router, and what the player or the script would
 * notice from the recorded voices, the queued scripts and the recorded events. Constructors
 * already send messages, so a test that compares the whole message list clears the record before
 * it builds the order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/RecordingEvents.h"
#include "orders/ArtilleryOrder.h"
#include "orders/OrdersTestWorld.h"
#include "orders/PatrolOrder.h"
#include "orders/RegroupOrder.h"
#include "orders/VehicleOrder.h"

namespace {

using orderstest::OrdersPlatoon;

// gtest builds a new fixture for each test, so messages, voices and path calls start empty.
class PatrolAndSupportOrdersTest : public ::testing::Test
{
  protected:
    orderstest::World mWorld;
};

TEST_F(PatrolAndSupportOrdersTest, PatrolReversesAtBothEndsForEverAndNeverFinishes)
{
    // At a speed limit of 20 the 300 long leg takes at least 15 s, or 150 ticks. Five legs then
    // need at least 750 ticks, and the limit of 4000 only keeps a stuck patrol from looping for
    // ever.
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 2, 20.0f);
    PatrolOrder order(platoon.mId, Vector3(400, 500, 0));
    ASSERT_TRUE(order.mValid);
    ASSERT_EQ(order.mRoute.size(), 2u);
    // The platoon's own position is the first route entry, so the patrol sets out for entry 1, the
    // destination.
    EXPECT_EQ(order.mRoute[0].x, 100.0f);
    EXPECT_EQ(order.mWaypoint, 1);
    std::vector<int32_t> waypoints;
    for (int tick = 0; tick < 4000 && waypoints.size() < 5; ++tick) {
        // Only changes of the waypoint are collected: reaching the destination gives 0, reaching
        // the start gives 1, and so on.
        const int32_t before = order.mWaypoint;
        order.Update(0.1f);
        if (order.mWaypoint != before)
            waypoints.push_back(order.mWaypoint);
    }
    EXPECT_EQ(waypoints, std::vector<int32_t>({0, 1, 0, 1, 0}));
    EXPECT_TRUE(order.mValid);
    EXPECT_FALSE(order.mDone);
    EXPECT_EQ(mWorld.mRouter->Count(platoon.mId, kMsgOrderFinished), 0);
    EXPECT_TRUE(mWorld.Voices().empty());
}

TEST_F(PatrolAndSupportOrdersTest, APatrolNextToItsDestinationStillPlansBackToItsStart)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 1, 20.0f);
    // The destination lies just 5 from the platoon, so the first leg ends almost at once and the
    // turn back comes within the 50 ticks.
    PatrolOrder order(platoon.mId, Vector3(105, 500, 0));
    ASSERT_TRUE(order.mValid);
    for (int tick = 0; tick < 50 && order.mWaypoint == 1; ++tick)
        order.Update(0.1f);
    EXPECT_EQ(order.mWaypoint, 0);
    EXPECT_EQ(order.mDirection, -1);
    // The search back to the start is the last but one on record, so this index needs at least two
    // recorded searches.
    const auto& last = mWorld.mRiver.mPathCalls[mWorld.mRiver.mPathCalls.size() - 2];
    EXPECT_EQ(last.mGoal.x, 100.0f);
}

TEST_F(PatrolAndSupportOrdersTest, RegroupIsReleasedByDamageAndLosses)
{
    struct Case
    {
        const char* name;
        // 0 is sound, 1 damaged and 2 destroyed.
        std::vector<int> damage; // per occupied slot
        bool released;
    };
    // The cases release the platoon when no vehicle is sound, or when half the slots, rounded
    // down, are destroyed: 2 of 4 and 2 of 5 are enough, 1 of 4 is not. Damage alone does not
    // count as a loss, so 1 destroyed and 3 damaged of 5 still hold.
    const Case cases[] = {
        {"4 slots, 1 destroyed", {2, 0, 0, 0}, false},
        {"4 slots, 2 destroyed", {2, 2, 0, 0}, true},
        {"4 slots, 3 damaged 1 sound", {1, 1, 1, 0}, false},
        {"4 slots, all damaged or destroyed", {1, 1, 1, 2}, true},
        {"5 slots, 2 destroyed", {2, 2, 0, 0, 0}, true},
        {"5 slots, 1 destroyed 3 damaged", {2, 1, 1, 1, 0}, false},
    };
    for (const Case& c : cases) {
        // Each case has its own world, so no damage or message count carries over.
        orderstest::World world;
        OrdersPlatoon& platoon = world.AddPlatoon(Vector2(100, 500), 1, static_cast<int>(c.damage.size()));
        RegroupMoveOrder order(platoon.mId, Vector3(600, 500, 0));
        ASSERT_TRUE(order.mValid) << c.name;
        // The damage comes after the order was built, so it is the Update below that must notice
        // it.
        for (size_t slot = 0; slot < c.damage.size(); ++slot)
            world.VehicleOf(platoon, static_cast<int>(slot)).mDamageState = c.damage[slot];
        order.Update(0.1f);
        EXPECT_EQ(order.mReady, c.released) << c.name;
        // Held, the platoon gets no movement messages.
        EXPECT_EQ(world.mRouter->Count(platoon.mId, kMsgSetPosition), 0) << c.name;
    }
}

TEST_F(PatrolAndSupportOrdersTest, ArtilleryAsksFarVehiclesHoldsThePlatoonAndCompletesOnce)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 3);
    // With a handler set, a finished order shows up as a queued script, which is counted below.
    platoon.SetFinishedOrderHandler(4);
    // Slot 0 stands on the point, the others farther than 50 from it.
    const Vector3 point = platoon.GetVehicle(0)->mPosition + Vector3(30, 0, 0);
    ArtilleryRequestOrder order(platoon.mId, point);
    ASSERT_TRUE(order.mValid);
    EXPECT_GE(order.mTimer, 20.0f);
    EXPECT_LT(order.mTimer, 30.0f);
    // No Update has run yet, so these queries come from the constructor.
    EXPECT_EQ(mWorld.mRouter->Count(platoon.GetVehicle(0)->mId, kMsgVehicleQuery), 0);
    for (int slot = 1; slot < 3; ++slot)
        EXPECT_EQ(mWorld.mRouter->Count(platoon.GetVehicle(slot)->mId, kMsgVehicleQuery), 1) << slot;
    // The timer can start anywhere from 20 up to 30, so the expected end is measured from its
    // actual value.
    const float timer = order.mTimer;
    int ticks = 0;
    // 400 ticks are 40 s, more than the longest timer.
    while (!order.mDone && ticks < 400) {
        order.Update(0.1f);
        ++ticks;
    }
    ASSERT_TRUE(order.mDone);
    // It ran out of time: the tick after the timer went below 0.
    EXPECT_GT(ticks * 0.1f, timer);
    // With a timer of 25.03, tick 251 takes it to -0.07 and tick 252 ends the order at 25.2 s,
    // inside the window of 25.03 to 25.28.
    EXPECT_LT(ticks * 0.1f, timer + 0.25f);
    // The vehicle is held anew on every tick, the last one included.
    EXPECT_EQ(mWorld.mRouter->Count(platoon.GetVehicle(0)->mId, kMsgSetWorldVelocity), ticks);
    // Ending a finished order again must not repeat the script or the voice. The cancel to the
    // vehicles is repeated, though: once for the timeout, once for Complete and once for Fail,
    // which makes the 3 below.
    order.Complete();
    order.Fail();
    EXPECT_EQ(mWorld.Scripts().size(), 1u);
    const auto voices = mWorld.Voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(orderstest::IsOneOf(voices[0], {"va_ad1.wav", "va_ad2.wav", "va_gd1.wav", "va_gd2.wav"})) << voices[0];
    // Every ending cancels the vehicles' own orders.
    EXPECT_EQ(mWorld.mRouter->Count(platoon.GetVehicle(1)->mId, kMsgOrderCancel), 3);
}

TEST_F(PatrolAndSupportOrdersTest, CancelledArtilleryRetiresSilently)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 2);
    platoon.SetFinishedOrderHandler(4);
    ArtilleryRequestOrder order(platoon.mId, Vector3(900, 500, 0));
    order.Update(0.1f);
    order.Cancel();
    // A cancelled request becomes invalid but not done, unlike one that ran out of time.
    EXPECT_FALSE(order.mValid);
    EXPECT_FALSE(order.mDone);
    EXPECT_TRUE(mWorld.Voices().empty());
    EXPECT_TRUE(mWorld.Scripts().empty());
    EXPECT_EQ(mWorld.mRouter->Count(platoon.GetVehicle(0)->mId, kMsgOrderCancel), 1);
    ArtilleryRequestOrder nobody(4242, Vector3(0, 0, 0));
    EXPECT_FALSE(nobody.mValid);
}

TEST_F(PatrolAndSupportOrdersTest, VehicleOrderTargetsThePointUntilAnyEnding)
{
    OrdersPlatoon& platoon = mWorld.AddPlatoon(Vector2(100, 500), 1, 1);
    const uint32_t vehicle = platoon.GetVehicle(0)->mId;
    for (int ending = 0; ending < 3; ++ending) {
        // The platoon is shared by the three endings, so the record is emptied to make the list
        // start with this order's constructor.
        mWorld.mRouter->mSent.clear();
        VehicleOrder order(vehicle, Vector3(700, 800, 0));
        ASSERT_TRUE(order.mValid);
        ASSERT_EQ(mWorld.mRouter->NumbersTo(vehicle), std::vector<int>({kMsgSetTargetPoint}));
        ASSERT_NE(mWorld.mRouter->mSent[0].mA1.GetVector3(), nullptr);
        EXPECT_EQ(mWorld.mRouter->mSent[0].mA1.GetVector3()->y, 800.0f);
        if (ending == 0)
            order.Complete();
        else if (ending == 1)
            order.Cancel();
        else
            order.Fail();
        // Here a cancel also sets mDone, which it does not do for the artillery request.
        EXPECT_TRUE(order.mDone);
        EXPECT_EQ(mWorld.mRouter->NumbersTo(vehicle), std::vector<int>({kMsgSetTargetPoint, kMsgTargetLost}));
    }
    mWorld.mRouter->mSent.clear();
    VehicleOrder none(platoon.mId, Vector3(0, 0, 0)); // a platoon is no vehicle
    EXPECT_FALSE(none.mValid);
    EXPECT_TRUE(mWorld.mRouter->mSent.empty());
}

// However an artillery request ends, the listener hears once that the
// actions changed; the order needs no control panel to say so.
TEST_F(PatrolAndSupportOrdersTest, ArtilleryEndingsTellTheListenerOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(ArtilleryRequestOrder&)> end;
    };
    const Case cases[] = {
        {"ran out of time",
         [](ArtilleryRequestOrder& order) {
             for (int tick = 0; tick < 400 && !order.mDone; ++tick)
                 order.Update(0.1f);
             // One more tick after the end must not report a second time.
             order.Update(0.1f);
         }},
        {"cancelled", [](ArtilleryRequestOrder& order) { order.Cancel(); }},
        {"completed, then cancelled",
         [](ArtilleryRequestOrder& order) {
             order.Complete();
             order.Cancel();
         }},
        {"completed twice",
         [](ArtilleryRequestOrder& order) {
             order.Complete();
             order.Complete();
         }},
    };
    for (const Case& c : cases) {
        orderstest::World world;
        // The recorder is installed before the order exists, so a report from the constructor or
        // the first tick would be caught by the check for an empty list.
        fixtures::InstalledEvents events(world.mApp);
        OrdersPlatoon& platoon = world.AddPlatoon(Vector2(100, 500), 1, 2);
        ArtilleryRequestOrder order(platoon.mId, Vector3(900, 500, 0));
        ASSERT_TRUE(order.mValid) << c.name;
        order.Update(0.1f);
        EXPECT_TRUE(events->mCalls.empty()) << c.name;
        c.end(order);
        EXPECT_EQ(events->mCalls, std::vector<std::string>{"ActionButtonsChanged"}) << c.name;
    }
}

} // namespace
