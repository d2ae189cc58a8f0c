/*
 * Checks the roam and follow orders of a platoon in a small simulated world, where the tests set
 * the clock and can make the path search find nothing. A test places a platoon with one vehicle,
 * constructs an order on its id and drives it with Update or NextWaypoint. It then reads the
 * order's route, path and flags, the platoon's position and the world's search counter.
 * Construction already plans a path, so a refusal meant for the first plan has to be set before
 * it. Game time stands still between SetTime calls, whatever step Update is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/RandomGenerator.h"
#include "orders/FollowOrder.h"
#include "orders/RoamOrder.h"
#include "world/ObjectManager.h"
#include "ScriptOrdersTestWorld.h"

namespace {

using scriptorders::ScriptOrderWorld;
using scriptorders::WorkVehicle;

float Distance(const Vector2& a, const Vector2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Drops the height, so that 3D positions can be compared with 2D centres, stations and path
// points.
Vector2 Flat(const Vector3& v)
{
    return Vector2(v.x, v.y);
}

// PlatoonAt has to run before mLead is used: the pointer is null until then, and a second call
// turns it to the newer platoon's vehicle.
class RoamFollowOrdersTest : public ::testing::Test
{
protected:
    // Puts one vehicle and its platoon on the same spot, the vehicle in slot 0 with the platoon as
    // its owner. mLead keeps the vehicle so that a test can move it by hand.
    Unit& PlatoonAt(const Vector3& at)
    {
        mLead = &mWorld.Vehicle(at);
        return mWorld.Platoon(at, {mLead});
    }

    ScriptOrderWorld mWorld;
    WorkVehicle* mLead = nullptr;
};

TEST_F(RoamFollowOrdersTest, ASmallRadiusDrawsNothingAndNeverAddsARoamPoint)
{
    Unit& platoon = PlatoonAt(Vector3(300, 300, 0));
    // An unchanged seed is the evidence that no random number was drawn, first by the constructor
    // and later by the three NextWaypoint calls.
    const uint32_t before = mWorld.mApp.mRandom->GetSeed();
    RoamOrder order(platoon.mId, Vector2(300, 300), 0.5f);
    EXPECT_EQ(mWorld.mApp.mRandom->GetSeed(), before);
    EXPECT_TRUE(order.IsValid());
    EXPECT_EQ(order.GetType(), kOrderRoam);
    EXPECT_FALSE(order.mHasFinalHeading);
    // At a large radius each of these calls would lengthen the route. At 0.5 the single entry
    // stays, and the order goes on waiting instead of finishing.
    for (int i = 0; i < 3; ++i)
        order.NextWaypoint();
    EXPECT_EQ(order.mRoute.size(), 1u);
    EXPECT_FALSE(order.IsDone());
    EXPECT_EQ(mWorld.mApp.mRandom->GetSeed(), before);
}

TEST_F(RoamFollowOrdersTest, ALargeRadiusAddsOneRoamPointExactlyOnTheCircleAtEachArrival)
{
    Unit& platoon = PlatoonAt(Vector3(300, 300, 0));
    RoamOrder order(platoon.mId, Vector2(500, 500), 200.0f);
    EXPECT_TRUE(order.mHasFinalHeading); // the drawn heading
    // n is the route length expected after the call. The constructor leaves one entry, so the
    // first arrival gives length 2 and waypoint 1, and the fourth gives length 5 and waypoint 4:
    // the order always heads for the newest entry.
    for (size_t n = 2; n <= 5; ++n) {
        order.NextWaypoint();
        ASSERT_EQ(order.mRoute.size(), n);
        EXPECT_EQ(order.mWaypoint, static_cast<int32_t>(n) - 1);
        EXPECT_NEAR(Distance(Flat(order.mRoute.back()), Vector2(500, 500)), 200.0f, 0.01f);
        EXPECT_EQ(order.mRoute.back().z, 0.0f);
    }
    // Without a platoon a roam is still valid.
    EXPECT_TRUE(RoamOrder(0xFFFFFFFFu, Vector2(0, 0), 0.0f).IsValid());
}

TEST_F(RoamFollowOrdersTest, AStoredWaypointBelowTheRouteGoesOnFromItsFirstEntry)
{
    Unit& platoon = PlatoonAt(Vector3(300, 300, 0));
    RoamOrder order(platoon.mId, Vector2(500, 500), 200.0f);
    order.NextWaypoint();
    ASSERT_EQ(order.mRoute.size(), 2u);
    // A negative index must not be stepped by one to -6, which would read outside the route. It
    // goes to 0 instead, and since entry 0 has not been visited yet, no new point is added.
    order.mWaypoint = -7;
    order.NextWaypoint();
    EXPECT_EQ(order.mWaypoint, 0);
    EXPECT_EQ(order.mRoute.size(), 2u);
}

TEST_F(RoamFollowOrdersTest, ARoamWithoutAPathStaysValidAndPlansAgainLater)
{
    Unit& platoon = PlatoonAt(Vector3(300, 300, 0));
    // Refused before construction, so that the constructor's own plan fails as well and the order
    // begins without a path.
    mWorld.mPlan.mRefuse = true;
    RoamOrder order(platoon.mId, Vector2(500, 500), 200.0f);
    order.Update(0.1f);
    EXPECT_TRUE(order.IsValid());
    EXPECT_FALSE(order.HasPathPoint());
    EXPECT_EQ(Flat(platoon.mPosition).x, 300.0f);
    EXPECT_EQ(order.mRoute.size(), 1u);
    mWorld.mPlan.mRefuse = false;
    order.Update(0.1f);
    EXPECT_TRUE(order.IsValid());
    EXPECT_TRUE(order.HasPathPoint());
    EXPECT_NEAR(Distance(Flat(order.mRoute[0]), Vector2(500, 500)), 200.0f, 0.01f);

    // A radius below 1 waits without searching again.
    mWorld.mPlan.mRefuse = true;
    RoamOrder idle(platoon.mId, Vector2(500, 500), 0.0f);
    // Counted after construction, so that only searches made by Update would show up as a
    // difference.
    const int searches = mWorld.mPlan.mSearches;
    idle.Update(0.1f);
    EXPECT_TRUE(idle.IsValid());
    EXPECT_EQ(mWorld.mPlan.mSearches, searches);
}

// mLeader is the vehicle being followed, while the inherited mLead is the follower's own vehicle.
// Swapping them changes what a test measures.
class FollowOrderTest : public RoamFollowOrdersTest
{
protected:
    // The leader stands 500 units east of the platoon. Facing +x it puts the follow point at (500,
    // 500), so the way there runs 400 units along y = 500.
    void SetUp() override
    {
        mLeader = &mWorld.Vehicle(Vector3(600, 500, 0));
        mFollower = &PlatoonAt(Vector3(100, 500, 0));
    }
    // One update from a standing start; the distance the platoon moved.
    float StepWithStraggler(FollowOrder& order, float lag)
    {
        const Vector2 before = Flat(mFollower->mPosition);
        const Vector2 station = mLead->Station();
        // The vehicle is set down lag units to the side of its station before the update, because
        // the update judges the gap while it moves the platoon. With a step of 1 second and a
        // speed limit of 10, a platoon that is not held back covers 10 units.
        mLead->mPosition = Vector3(station.x, station.y + lag, 0.0f);
        order.Update(1.0f);
        return Distance(before, Flat(mFollower->mPosition));
    }

    WorkVehicle* mLeader = nullptr;
    Unit* mFollower = nullptr;
};

TEST_F(FollowOrderTest, TheFollowPointIsAHundredUnitsBehindTheLeaderTurnedByItsHeading)
{
    // A quarter turn points the leader along +y, so 100 units behind (600, 500) is (600, 400). At
    // heading 0 it faces +x and the point is (500, 500).
    mLeader->mHeading = 1.5707964f;
    EXPECT_NEAR(FollowOrder::FollowPoint(*mLeader).x, 600.0f, 1e-3f);
    EXPECT_NEAR(FollowOrder::FollowPoint(*mLeader).y, 400.0f, 1e-3f);
    mLeader->mHeading = 0.0f;
    EXPECT_NEAR(FollowOrder::FollowPoint(*mLeader).x, 500.0f, 1e-3f);
    EXPECT_NEAR(FollowOrder::FollowPoint(*mLeader).y, 500.0f, 1e-3f);
    mLeader->mHeading = 1.5707964f;
    FollowOrder order(mFollower->mId, mLeader->mId);
    ASSERT_TRUE(order.IsValid());
    EXPECT_EQ(order.GetType(), kOrderFollow);
    EXPECT_FALSE(order.mHasFinalHeading);
    // The path's last point shows which goal the constructor planned to; it has to be the follow
    // point and not the leader's own place.
    const Vector2 end = order.mPath.mPoints.mData[order.mPath.mPoints.mCount - 1];
    EXPECT_NEAR(end.x, 600.0f, 0.5f);
    EXPECT_NEAR(end.y, 400.0f, 0.5f);
    EXPECT_FALSE(FollowOrder(mFollower->mId, 0x7FFF0002u).IsValid());
}

TEST_F(FollowOrderTest, StragglersSlowThePlatoonFrom45AndStopItBeyond120)
{
    struct Case
    {
        float lag;
        float moved;
    };
    // Between 45 and 120 the speed falls in a straight line over 75 units. A lag of 80 is 35 into
    // that range, which leaves 10 * (1 - 35/75) = 5.33 units; at 119 only 1/75 of the speed is
    // left, 0.13 units.
    const Case cases[] = {{0.0f, 10.0f}, {45.0f, 10.0f}, {80.0f, 10.0f * (1.0f - 35.0f / 75.0f)}, {119.0f, 10.0f / 75.0f},
                          {121.0f, 0.0f}};
    for (const Case& c : cases) {
        // The case before has moved the platoon, so each one starts again from the same place and
        // heading with a new order.
        mFollower->mPosition = Vector3(100, 500, 0);
        mFollower->mHeading = 0.0f;
        FollowOrder order(mFollower->mId, mLeader->mId);
        ASSERT_TRUE(order.IsValid());
        StepWithStraggler(order, 0.0f); // onto the first point of the way ahead
        EXPECT_NEAR(StepWithStraggler(order, c.lag), c.moved, 0.01f) << c.lag;
    }
}

TEST_F(FollowOrderTest, AVanishedLeaderCancelsAndAFailedReplanWaits)
{
    FollowOrder order(mFollower->mId, mLeader->mId);
    order.Update(1.0f);
    // The leader drives off: a failed re-plan keeps the platoon where it is.
    mLeader->mPosition = Vector3(100, 900, 0);
    mWorld.mPlan.mRefuse = true;
    const Vector2 before = Flat(mFollower->mPosition);
    order.Update(1.0f);
    EXPECT_TRUE(order.IsValid());
    EXPECT_FALSE(order.HasPathPoint());
    EXPECT_EQ(Distance(before, Flat(mFollower->mPosition)), 0.0f);
    mWorld.mPlan.mRefuse = false;
    // The plan failed at time 0, so this is the first moment at which the pause counts as over.
    mWorld.SetTime(FollowOrder::kRetryPause);
    order.Update(1.0f);
    ASSERT_TRUE(order.HasPathPoint());
    // 100 behind the leader, which faces +x.
    const Vector2 end = order.mPath.mPoints.mData[order.mPath.mPoints.mCount - 1];
    EXPECT_NEAR(end.x, 0.0f, 0.5f);
    EXPECT_NEAR(end.y, 900.0f, 0.5f);

    // Reaching the point never completes the order.
    order.Complete();
    EXPECT_FALSE(order.IsDone());

    // The order keeps its leader by id, so an id that belongs to no object acts as a leader that
    // has gone. The update then ends the order, which is both done and no longer valid.
    order.mLeaderId = 0x7FFF0003u;
    order.Update(1.0f);
    EXPECT_TRUE(order.IsDone());
    EXPECT_FALSE(order.IsValid());
}

// After a plan that found no path, the platoon searches again only once
// the pause is over or the place off its leader has moved on; each try that
// fails waits a pause again.
TEST_F(FollowOrderTest, AFailedPlanIsTriedAgainAfterAPauseOrOnceTheLeaderMovesOn)
{
    struct Case
    {
        const char* name;
        float after;          // battle seconds after the failure
        Vector3 leaderMoves;  // added to the leader's place
        float leaderTurns;    // added to its heading
        bool searches;
    };
    // What counts is how far the follow point has moved, not the leader itself: 30 units are too
    // few and 60 are enough. A quarter turn at (100, 900) shifts the point from (0, 900) to (100,
    // 800), about 141 units, although the leader has not left its place.
    const Case cases[] = {
        {"the leader stands, a second later", 1.0f, {0, 0, 0}, 0.0f, false},
        {"the leader stands, just before the pause ends", FollowOrder::kRetryPause - 0.1f, {0, 0, 0}, 0.0f, false},
        {"the leader stands, the pause over", FollowOrder::kRetryPause, {0, 0, 0}, 0.0f, true},
        {"the leader drove 30 units", 0.5f, {30, 0, 0}, 0.0f, false},
        {"the leader drove 60 units", 0.5f, {0, 60, 0}, 0.0f, true},
        {"the leader turned a quarter in place", 0.5f, {0, 0, 0}, 1.5707964f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWorld.SetTime(10.0f);
        // The refusal left over from the case before would make the constructor's plan fail, so it
        // is lifted before the new order is made.
        mWorld.mPlan.mRefuse = false;
        mLeader->mPosition = Vector3(600, 500, 0);
        mLeader->mHeading = 0.0f;
        mFollower->mPosition = Vector3(100, 500, 0);
        FollowOrder order(mFollower->mId, mLeader->mId);
        ASSERT_TRUE(order.IsValid());
        // The leader drives off where no path leads.
        mLeader->mPosition = Vector3(100, 900, 0);
        mWorld.mPlan.mRefuse = true;
        // This failure happens at time 10, and the pause is measured from there.
        order.Update(0.1f);
        ASSERT_FALSE(order.HasPathPoint());
        const Vector2 waiting = Flat(mFollower->mPosition);

        mWorld.SetTime(10.0f + c.after);
        mLeader->mPosition += c.leaderMoves;
        mLeader->mHeading += c.leaderTurns;
        int searches = mWorld.mPlan.mSearches;
        order.Update(0.1f);
        EXPECT_EQ(mWorld.mPlan.mSearches > searches, c.searches);
        EXPECT_TRUE(order.IsValid());
        EXPECT_EQ(Distance(waiting, Flat(mFollower->mPosition)), 0.0f);
        // Nothing changed since: no search at all.
        searches = mWorld.mPlan.mSearches;
        // The clock does not move during these updates. In the cases that have just searched, the
        // second failure must have started a new pause, or every tick would search again.
        for (int tick = 0; tick < 20; ++tick)
            order.Update(0.1f);
        EXPECT_EQ(mWorld.mPlan.mSearches, searches);
        // Once the pause is over a path is found again.
        mWorld.mPlan.mRefuse = false;
        // Late enough for every case: a pause begun by the first failure ends at 10 + kRetryPause,
        // one begun by the second at c.after later.
        mWorld.SetTime(10.0f + c.after + FollowOrder::kRetryPause);
        order.Update(0.1f);
        EXPECT_TRUE(order.HasPathPoint());
    }
}

// A leader that stands still is not planned to again, however long the
// platoon stands behind it; a leader that moves is, once its place is 5
// units off the one planned to.
TEST_F(FollowOrderTest, ThePlaceIsPlannedAgainOnlyOnceTheLeaderMovesIt)
{
    struct Case
    {
        const char* name;
        Vector3 leaderMoves;
        float leaderTurns;
        bool searches;
    };
    // Turning by 0.1 radian swings a point 100 units away by about 10 units, which is past the
    // limit of 5. Edging 3 units stays below it and driving 8 goes over.
    const Case cases[] = {
        {"the leader stands", {0, 0, 0}, 0.0f, false},
        {"the leader edges 3 units", {3, 0, 0}, 0.0f, false},
        {"the leader drives 8 units", {0, 8, 0}, 0.0f, true},
        {"the leader turns a tenth of a radian", {0, 0, 0}, 0.1f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLeader->mPosition = Vector3(600, 500, 0);
        mLeader->mHeading = 0.0f;
        // 60 units short of the follow point, about 6 updates at 10 units each, so most of the 30
        // ticks are spent standing there.
        mFollower->mPosition = Vector3(440, 500, 0);
        FollowOrder order(mFollower->mId, mLeader->mId);
        ASSERT_TRUE(order.IsValid());
        // Onto its place 100 units behind the leader, and a while there.
        int searches = mWorld.mPlan.mSearches;
        for (int tick = 0; tick < 30; ++tick) {
            order.Update(1.0f);
            // Keeps the vehicle on its station, so that it never slows the platoon as a straggler.
            mLead->GoToStation();
        }
        EXPECT_LT(Distance(Flat(mFollower->mPosition), Vector2(500, 500)), 1.0f);
        EXPECT_EQ(mWorld.mPlan.mSearches, searches);

        mLeader->mPosition += c.leaderMoves;
        mLeader->mHeading += c.leaderTurns;
        searches = mWorld.mPlan.mSearches;
        order.Update(1.0f);
        EXPECT_EQ(mWorld.mPlan.mSearches > searches, c.searches);
        const Vector2 end = order.mPath.mPoints.mData[order.mPath.mPoints.mCount - 1];
        // Where no new plan was made, the old goal may be off by up to the replan distance; the
        // 0.5 allows for the path's end not being exact.
        EXPECT_LT(Distance(end, FollowOrder::FollowPoint(*mLeader)), FollowOrder::kReplanDistance + 0.5f);
    }
}

// The time a failed plan waits for is kept in the binary state; a state of
// the second form has none, and its platoon tries again at once.
TEST_F(FollowOrderTest, ThePauseIsStoredAndAnOlderStateTriesAtOnce)
{
    FollowOrder order(mFollower->mId, mLeader->mId);
    order.mRetryAt = 42.5f;
    for (const uint32_t form : {ObjectManager::kStateForm, ObjectManager::kSecondStateForm}) {
        SCOPED_TRACE(form);
        // The form is set on the object manager, and both the writing and the reading below go by
        // it.
        mWorld.Objects().mStateForm = form;
        std::stringstream stored;
        ASSERT_TRUE(order.WriteBinary(stored));
        FollowOrder read(mFollower->mId, mLeader->mId);
        // A value that neither form should yield, so the check fails if reading leaves the field
        // untouched.
        read.mRetryAt = -1.0f;
        EXPECT_TRUE(read.ReadBinary(stored));
        // Reading has to use up exactly what was written, or whatever is stored next would be read
        // from the wrong place.
        EXPECT_EQ(stored.peek(), std::char_traits<char>::eof());
        EXPECT_EQ(read.mRetryAt, form == ObjectManager::kStateForm ? 42.5f : 0.0f);
    }
    mWorld.Objects().mStateForm = ObjectManager::kStateForm;
}

} // namespace

namespace {

TEST_F(FollowOrderTest, AStoredFollowWhoseLeaderIsGoneLoadsAsNotValid)
{
    OrderQueue queue;
    queue.PushBack(std::unique_ptr<Order>(new FollowOrder(mFollower->mId, mLeader->mId)));
    // The id is changed only after construction, so a properly planned order is stored with a
    // leader that cannot be found on loading.
    static_cast<FollowOrder&>(*queue.Front()).mLeaderId = 0x7FFF0004u;
    for (bool binary : {true, false}) {
        std::stringstream stored;
        if (binary)
            WriteOrderQueueBinary(stored, queue);
        else
            WriteOrderQueueText(stored, queue);
        OrderQueue read;
        if (binary)
            ReadOrderQueueBinary(stored, read);
        else
            ReadOrderQueueText(stored, read);
        // A missing leader is not a read error: the stream stays good and the order keeps its
        // place in the queue, but it is not valid.
        EXPECT_FALSE(stored.fail()) << binary;
        ASSERT_EQ(read.GetLength(), 1u) << binary;
        EXPECT_FALSE(read.Front()->IsValid()) << binary;
    }
}

TEST_F(RoamFollowOrdersTest, ARoamingPlatoonKeepsVisitingPointsOfItsCircle)
{
    Unit& platoon = PlatoonAt(Vector3(500, 500, 0));
    RoamOrder order(platoon.mId, Vector2(500, 500), 100.0f);
    // The limit of 400 ticks ends the loop if the order gets stuck. Three arrivals need at most
    // about 100 + 200 + 200 units on straight ways, some 50 ticks at full speed.
    for (int tick = 0; tick < 400 && order.mRoute.size() < 4; ++tick) {
        order.Update(1.0f);
        mLead->GoToStation();
    }
    EXPECT_GE(order.mRoute.size(), 4u);
    for (size_t i = 1; i < order.mRoute.size(); ++i)
        EXPECT_NEAR(Distance(Flat(order.mRoute[i]), Vector2(500, 500)), 100.0f, 0.01f) << i;
    EXPECT_TRUE(order.IsValid());
    EXPECT_FALSE(order.IsDone());
}

} // namespace

namespace {

TEST_F(RoamFollowOrdersTest, ARoamPointThatCannotBeReachedChangesNothingAndIsTriedAgain)
{
    Unit& platoon = PlatoonAt(Vector3(500, 500, 0));
    RoamOrder order(platoon.mId, Vector2(500, 500), 100.0f);
    ASSERT_TRUE(order.HasPathPoint());
    const int32_t points = order.mPath.mPoints.mCount;
    // Puts the order on its last path point, as if the platoon had just arrived.
    order.mPathIndex = points - 1;
    mWorld.mPlan.mRefuse = true;
    order.NextWaypoint();
    // The failed plan must leave route, waypoint, path and path index as they were. A point added
    // without a path to it would leave the route ahead of the path being driven.
    EXPECT_EQ(order.mRoute.size(), 1u);
    EXPECT_EQ(order.mWaypoint, 0);
    EXPECT_EQ(order.mPath.mPoints.mCount, points);
    EXPECT_EQ(order.mPathIndex, points - 1);
    // Driven through the move update, the order stays valid while it fails.
    for (int tick = 0; tick < 60; ++tick) {
        order.Update(1.0f);
        mLead->GoToStation();
    }
    EXPECT_TRUE(order.IsValid());
    EXPECT_EQ(order.mRoute.size(), 1u);
    mWorld.mPlan.mRefuse = false;
    // One update is enough, with the clock still at 0, so a roam's new try does not wait for game
    // time as a follow's does.
    order.Update(1.0f);
    EXPECT_EQ(order.mRoute.size(), 2u);
}

} // namespace
