/*
 * Checks how a move-to-location order turns degrees into a heading, plans its path, steps under
 * each behaviour mode and brings a platoon to its end. The angle tests need no world, while the
 * rest share a fixture whose world holds the vehicles, platoons and planner. An order is built
 * from a platoon id and plans while it is being constructed, so planner settings must be made
 * first. The mode and the targets sit on the platoon's order controller and must be in place
 * before a step. Single steps go through AdvanceUnit, and whole runs go through RunUntilDone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/MathConstants.h"
#include "orders/MoveToLocationOrder.h"
#include "orders/OrderTarget.h"
#include "orders/PatrolRouteOrder.h"
#include "ScriptOrdersTestWorld.h"

namespace {

using scriptorders::ScriptOrderWorld;
using scriptorders::WorkVehicle;

TEST(MoveToLocationHeadingTest, DegreesBecomeRadiansFacingTheirOwnWay)
{
    struct Case
    {
        float degrees;
        float radians;
    };
    // The expected value is the angle less 90 degrees, wrapped into one turn. 180 gives 90
    // degrees, which is kPi / 2. 359 gives 269 degrees or 4.69494 radians, and less a whole turn
    // of 6.28319 that is -1.58825.
    const Case cases[] = {{0.0f, -kPi / 2}, {90.0f, 0.0f}, {180.0f, kPi / 2}, {270.0f, kPi}, {359.0f, -1.58825f},
                          {45.0f, -kPi / 4}};
    for (const Case& c : cases)
        EXPECT_NEAR(MoveToLocationOrder::HeadingFromDegrees(c.degrees), c.radians, 1e-4f) << c.degrees;
}

TEST(MoveToLocationHeadingTest, TurnsWrapByWholeTurnsAndNonFiniteValuesTurnNothing)
{
    // 270 degrees is past half a turn, so one whole turn comes off and leaves -90. The next line
    // is the mirror case.
    EXPECT_NEAR(WrapTurn(3.0f * kPi / 2), -kPi / 2, 1e-4f);
    EXPECT_NEAR(WrapTurn(-3.0f * kPi / 2), kPi / 2, 1e-4f);
    EXPECT_NEAR(WrapTurn(1.0f), 1.0f, 1e-6f);
    // A huge value costs no long loop and lands inside one turn.
    const float huge = WrapTurn(1e30f);
    // The small slack allows for float rounding at the edge of the range.
    EXPECT_LE(std::fabs(huge), kPi + 1e-3f);
    EXPECT_EQ(WrapTurn(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(WrapTurn(std::numeric_limits<float>::infinity()), 0.0f);
}

class MoveToLocationOrderTest : public ::testing::Test
{
protected:
    // The single vehicle stands exactly where the platoon does, so the platoon starts with nobody
    // out of place.
    Unit& PlatoonAt(const Vector3& at)
    {
        WorkVehicle& v = mWorld.Vehicle(at);
        return mWorld.Platoon(at, {&v});
    }
    void AddTarget(Unit& platoon, const Vector2& at)
    {
        // The fatal check below leaves only this helper when it fails, and the calling test runs
        // on.
        auto target = std::make_unique<OrderTarget>(Vector3(at.x, at.y, 0.0f));
        ASSERT_TRUE(platoon.mOrderController->mTargets.Add(target));
    }

    ScriptOrderWorld mWorld;
};

TEST_F(MoveToLocationOrderTest, PlansToTheDestinationWithOrWithoutAHeading)
{
    ASSERT_TRUE(mWorld.mLandReady);
    Unit& platoon = PlatoonAt(Vector3(100, 100, 0));
    MoveToLocationOrder faced(platoon.mId, Vector2(400, 500), 90.0f);
    EXPECT_TRUE(faced.IsValid());
    EXPECT_EQ(faced.GetType(), kOrderMoveToLocation);
    EXPECT_TRUE(faced.mHasFinalHeading);
    EXPECT_NEAR(faced.mFinalHeading, 0.0f, 1e-5f);

    // A negative angle asks for no final heading, so the order takes the direction of its last
    // path segment instead.
    MoveToLocationOrder free(platoon.mId, Vector2(400, 500), -1.0f);
    ASSERT_TRUE(free.IsValid());
    EXPECT_FALSE(free.mHasFinalHeading);
    EXPECT_NEAR(free.mFinalHeading, free.LastSegmentHeading(), 1e-6f);
    // From (100, 100) to (400, 500) the offset is (300, 400), so the heading is atan2(400, 300),
    // about 0.927.
    EXPECT_NEAR(free.mFinalHeading, std::atan2(400.0f, 300.0f), 1e-3f);
}

TEST_F(MoveToLocationOrderTest, AnUnreachableDestinationOrMissingPlatoonIsNotValidAndSendsNothing)
{
    Unit& platoon = PlatoonAt(Vector3(100, 100, 0));
    auto& recorder = static_cast<WorkVehicle&>(*platoon.GetVehicle(0));
    // The planner refuses only while the first order is constructed. The flag is cleared before
    // the second order, so that one can fail only because its id names no platoon.
    mWorld.mPlan.mRefuse = true;
    MoveToLocationOrder island(platoon.mId, Vector2(400, 500), 0.0f);
    mWorld.mPlan.mRefuse = false;
    EXPECT_FALSE(island.IsValid());
    MoveToLocationOrder nobody(0xFFFFFFFFu, Vector2(400, 500), 0.0f);
    EXPECT_FALSE(nobody.IsValid());
    EXPECT_TRUE(recorder.mNumbers.empty());
}

// One step of 10 units from (500, 500) toward (700, 500) under each mode.
TEST_F(MoveToLocationOrderTest, TheBehaviourModeDecidesTheStep)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        float distance;
        std::vector<Vector2> targets;
        Vector3 platoonAt;
        Vector2 expected;
        float expectedTurn; // 99: the turn stays as it was
    };
    const Vector3 home(500, 500, 0);
    // The targets steer flee and pursue. With targets at (500, 200) and (500, 600) the second is
    // nearer, 100 units against 300, so fleeing goes down to y 490. When a mode has nothing to act
    // on, or its step would leave the land, the plain step to (510, 500) is expected.
    const Case cases[] = {
        {"engage", kBehaviorEngage, 100, {{800, 500}}, home, {510, 500}, 99},
        {"unknown mode", 9, 100, {{800, 500}}, home, {510, 500}, 99},
        {"reinforce", kBehaviorReinforce, 100, {}, home, {500, 500}, 99},
        {"avoid, no target", kBehaviorAvoid, 100, {}, home, {510, 500}, 99},
        {"avoid, target ahead", kBehaviorAvoid, 100, {{800, 500}}, home, {500, 500}, 99},
        {"avoid, target behind", kBehaviorAvoid, 100, {{300, 500}}, home, {510, 500}, 99},
        {"flee", kBehaviorFlee, 100, {{500, 400}}, home, {500, 510}, kPi / 2},
        {"flee, nearest of two", kBehaviorFlee, 100, {{500, 200}, {500, 600}}, home, {500, 490}, -kPi / 2},
        {"flee, no distance", kBehaviorFlee, 0, {{500, 400}}, home, {510, 500}, 99},
        {"flee, no target", kBehaviorFlee, 100, {}, home, {510, 500}, 99},
        {"flee, out of the land", kBehaviorFlee, 100, {{500, 400}}, Vector3(1100, 500, 0), {510, 500}, 99},
        {"pursue", kBehaviorPursue, 100, {{500, 600}}, home, {500, 510}, kPi / 2},
        {"pursue, already close", kBehaviorPursue, 100, {{500, 540}}, home, {500, 500}, 99},
    };
    for (const Case& c : cases) {
        // Each row gets a platoon of its own, so targets added for one row do not reach the next.
        Unit& platoon = PlatoonAt(c.platoonAt);
        platoon.mOrderController->mBehavior = c.mode;
        platoon.mOrderController->mBehaviorDistance = c.distance;
        for (const Vector2& t : c.targets)
            AddTarget(platoon, t);
        // The destination lies at x 400, on the other side from the step's goal at x 700. A result
        // of x 510 therefore shows that the step follows the goal passed in.
        MoveToLocationOrder order(platoon.mId, Vector2(400, 500), -1.0f);
        Vector2 position(500, 500);
        // 99 lies far outside a wrapped heading, so an untouched turn cannot be mistaken for a
        // computed one.
        float turn = 99.0f;
        order.AdvanceUnit(position, turn, Vector2(700, 500), 1.0f, 10.0f, 0.0f);
        EXPECT_NEAR(position.x, c.expected.x, 0.05f) << c.name;
        EXPECT_NEAR(position.y, c.expected.y, 0.05f) << c.name;
        EXPECT_NEAR(turn, c.expectedTurn, 1e-4f) << c.name;
    }
}

TEST_F(MoveToLocationOrderTest, PatrolRouteStepsAsALocationOrderAndWalksItsRouteBothWays)
{
    Unit& platoon = PlatoonAt(Vector3(100, 100, 0));
    platoon.mOrderController->mBehavior = kBehaviorReinforce;
    Polygon points;
    // Writing at the index just past the end grows the array, so the points must be set in rising
    // order.
    points.mPoints.At(0) = Vector2(200, 100);
    points.mPoints.At(1) = Vector2(600, 100);
    points.mPoints.At(2) = Vector2(600, 700);
    PatrolRouteOrder order(platoon.mId, points);
    ASSERT_TRUE(order.IsValid());
    EXPECT_EQ(order.GetType(), kOrderPatrolRoute);
    // The route holds just the three given points; the platoon's own position is not added.
    ASSERT_EQ(order.mRoute.size(), 3u);
    EXPECT_EQ(order.mWaypoint, 0);
    Vector2 position(100, 100);
    float turn = 0.0f;
    order.AdvanceUnit(position, turn, Vector2(200, 100), 1.0f, 10.0f, 0.0f);
    EXPECT_EQ(position.x, 100.0f); // reinforce holds it

    std::vector<int32_t> visited;
    for (int i = 0; i < 5; ++i) {
        // The walk turns round at either end without repeating the end point: from 0 it goes 1, 2,
        // then back 1, 0, then 1 again.
        order.NextWaypoint();
        visited.push_back(order.mWaypoint);
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{1, 2, 1, 0, 1}));
    EXPECT_FALSE(order.IsDone());

    PatrolRouteOrder none(0xFFFFFFFFu, Polygon());
    EXPECT_FALSE(none.IsValid());
}

} // namespace

namespace {

// Ticks of one second with every vehicle standing on its station point.
int RunUntilDone(MoveOrder& order, Unit& platoon, int limit)
{
    // The loop also ends when the order stops being valid or the limit is reached, so the tick
    // count alone does not show success and callers check IsDone.
    int ticks = 0;
    while (!order.IsDone() && order.IsValid() && ticks < limit) {
        // The order is updated before the vehicles move, so they go to the station points of this
        // tick and the next update finds them in place.
        order.Update(1.0f);
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
            if (auto* vehicle = static_cast<WorkVehicle*>(platoon.GetVehicle(slot)))
                vehicle->GoToStation();
        ++ticks;
    }
    return ticks;
}

TEST_F(MoveToLocationOrderTest, APlatoonSentToALocationArrivesFacingTheHeadingWithOneVoice)
{
    WorkVehicle& a = mWorld.Vehicle(Vector3(100, 100, 0));
    WorkVehicle& b = mWorld.Vehicle(Vector3(100, 100, 0));
    Unit& platoon = mWorld.Platoon(Vector3(100, 100, 0), {&a, &b});
    MoveToLocationOrder order(platoon.mId, Vector2(400, 100), 180.0f); // faces +y at the end
    ASSERT_TRUE(order.IsValid());
    // The route is 300 units long at 10 units a step, so 200 ticks leave ample room for the drive
    // and the final turn.
    const int ticks = RunUntilDone(order, platoon, 200);
    ASSERT_TRUE(order.IsDone()) << ticks;
    // It stops within one step (10 units) of the end to turn in place.
    EXPECT_NEAR(platoon.mPosition.x, 400.0f, 10.5f);
    EXPECT_NEAR(platoon.mPosition.y, 100.0f, 1.0f);
    EXPECT_LT(std::fabs(platoon.mHeading - kPi / 2), 0.1f);
    // Two vehicles arrive, but only one sound may be played for the platoon.
    EXPECT_EQ(mWorld.mSounds->mPlayed.size(), 1u);
}

TEST_F(MoveToLocationOrderTest, AReinforcingPlatoonTurnsInPlaceButNeverMoves)
{
    WorkVehicle& a = mWorld.Vehicle(Vector3(100, 100, 0));
    WorkVehicle& b = mWorld.Vehicle(Vector3(100, 100, 0));
    Unit& platoon = mWorld.Platoon(Vector3(100, 100, 0), {&a, &b});
    platoon.mOrderController->mBehavior = kBehaviorReinforce;
    // The destination is straight along +y, so the heading taken from the path is kPi / 2.
    MoveToLocationOrder order(platoon.mId, Vector2(100, 400), -1.0f);
    // The order cannot finish while the platoon is held, so the limit of 40 ticks is what ends
    // this run.
    RunUntilDone(order, platoon, 40);
    EXPECT_FALSE(order.IsDone());
    // Exact equality is meant here: a held platoon must not drift even by a rounding error.
    EXPECT_EQ(platoon.mPosition.x, 100.0f);
    EXPECT_EQ(platoon.mPosition.y, 100.0f);
    EXPECT_NEAR(platoon.mHeading, kPi / 2, 0.1f);
    EXPECT_GT(b.Count(kMsgReportPosition), 0);
}

} // namespace
