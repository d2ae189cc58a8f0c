/*
 * Checks the controller that runs a single vehicle: spotting enemies, answering messages, steering
 * to its station point, avoiding other vehicles, facing, firing and being stored. A test puts
 * vehicles and a recording platoon into a controller world, builds the controller on the vehicle's
 * id and then calls either Update or one step such as UpdateSpotting or AvoidCollisions. Results
 * are read from the controller's fields, from the numbers the vehicle or weapon recorded and from
 * the messages the platoon received. The spotting check has its own timer, so tests of other steps
 * push mNextCheckTime far ahead to keep it from running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/MathConstants.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "orders/EnemySpottedAnnouncer.h"
#include "game/MessageArg.h"
#include "orders/ControllersTestWorld.h"
#include "orders/VehicleOrderController.h"
#include "world/ObjectManager.h"

namespace {

using controllertest::ControllerWorld;
using controllertest::FakeActor;
using controllertest::FakePlatoon;

// Radians in one degree: 90 * kDegrees is kPi / 2.
constexpr float kDegrees = kPi / 180.0f;
using controllertest::kHere;

// A point seen from kHere, with bearing 0 along +x and 90 along +y. At(590, 80) lies about 102
// along x and 581 along y from kHere.
Vector3 At(float distance, float bearingDegrees)
{
    return kHere + Vector3(distance * std::cos(bearingDegrees * kDegrees), distance * std::sin(bearingDegrees * kDegrees),
                           0.0f);
}

class VehicleOrderControllerTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a world
    // that did not load.
    void SetUp() override { ASSERT_TRUE(mWorld.mLoaded); }

    // A force-1 vehicle in a recording platoon, with its controller.
    FakeActor& Spotter(uint32_t kind = kFlagTracked)
    {
        FakeActor& vehicle = mWorld.Vehicle(kHere, 1, kind);
        mPlatoon = &mWorld.Recorder(kHere, 1);
        mWorld.Man(*mPlatoon, {&vehicle});
        // Built last, because the constructor gets only the id and finds the vehicle and its
        // station point from there. Calling Spotter again replaces both the platoon and the
        // controller used by the helpers below.
        mController = std::make_unique<VehicleOrderController>(vehicle.mId);
        return vehicle;
    }
    FakeActor& Enemy(const Vector3& at)
    {
        FakeActor& enemy = mWorld.Vehicle(at, 2);
        mWorld.Watch(1, enemy);
        return enemy;
    }
    bool Spotted(uint32_t id) const { return mController->mSpotted.mEntries.count(id) != 0; }
    // Counts what the platoon was sent. Messages to the vehicle itself are in the vehicle's
    // mNumbers, which tests count separately.
    int Received(int number) const
    {
        int count = 0;
        for (const auto& call : mPlatoon->mReceived)
            count += call.mNumber == number ? 1 : 0;
        return count;
    }
    Force* Force1() { return mWorld.Rules().GetForce(1); }

    ControllerWorld mWorld;
    // Null until Spotter has run, so Received and the other users of the platoon or controller
    // need that call first. The test does not delete it.
    FakePlatoon* mPlatoon = nullptr;
    std::unique_ptr<VehicleOrderController> mController;
};

TEST_F(VehicleOrderControllerTest, ConstructionTakesTheStationPointAndAFirstCheckWithinTwelveSeconds)
{
    FakeActor& vehicle = Spotter();
    EXPECT_TRUE(mController->IsEnabled());
    EXPECT_EQ(mController->mVehicleId, vehicle.mId);
    Vector2 station;
    EXPECT_TRUE(mController->GetPosition(station));
    EXPECT_EQ(station, Vector2(kHere.x, kHere.y));
    // The first check time is tested as a range from 0 up to but not including 12, so tests that
    // depend on it read the value instead of assuming one.
    EXPECT_GE(mController->mNextCheckTime, 0.0f);
    EXPECT_LT(mController->mNextCheckTime, 12.0f);

    // No object has this id, so the controller starts out disabled. BindVehicle enables it later,
    // once a real vehicle is given.
    VehicleOrderController unbound(0x12345u);
    EXPECT_FALSE(unbound.IsEnabled());
    unbound.BindVehicle(vehicle.mId);
    EXPECT_TRUE(unbound.IsEnabled());
    EXPECT_EQ(unbound.GetVehicle(), &vehicle);
}

TEST_F(VehicleOrderControllerTest, SightTiersAndConesWithVisibilityAndSightOne)
{
    struct Case
    {
        const char* name;
        float distance;
        float bearing; // degrees, world
        float heading; // degrees, the vehicle's
        bool seen;
        bool armed = false; // a turret at yaw 0 looks along the hull
    };
    // The pairs close in on each limit. Seen from behind: 290 yes, 300 no. At 80 degrees off: 580
    // yes, 590 no. Ahead: 870 yes, 900 no, and at 35 degrees off 870 is already too far. With
    // heading 90, bearing 100 is 10 degrees off and seen, while -80 is 170 off; a mirrored heading
    // of -90 would swap the two. Heading 350 against bearing 0 has to wrap to 10 degrees, not
    // count as 350.
    const Case cases[] = {
        {"an armed vehicle looks where its hull points", 590.0f, 100.0f, 90.0f, true, true},
        {"and not the mirrored way", 590.0f, -80.0f, 90.0f, false, true},
        {"290 behind", 290.0f, 180.0f, 0.0f, true},
        {"300 behind", 300.0f, 180.0f, 0.0f, false},
        {"590 at 80 degrees", 590.0f, 80.0f, 0.0f, false},
        {"580 at 80 degrees", 580.0f, 80.0f, 0.0f, true},
        {"590 at 20 degrees", 590.0f, 20.0f, 0.0f, true},
        {"870 ahead", 870.0f, 0.0f, 0.0f, true},
        {"870 at 35 degrees", 870.0f, 35.0f, 0.0f, false},
        {"900 ahead", 900.0f, 0.0f, 0.0f, false},
        {"350 degrees is 10", 590.0f, 0.0f, 350.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so no vehicle, sighting or message of an earlier case can
        // affect the result.
        ControllerWorld world;
        ASSERT_TRUE(world.mLoaded);
        FakeActor& vehicle = world.Vehicle(kHere, 1);
        vehicle.mHeading = c.heading * kDegrees;
        FakePlatoon& platoon = world.Recorder(kHere, 1);
        world.Man(platoon, {&vehicle});
        FakeActor& enemy = world.Vehicle(At(c.distance, c.bearing), 2);
        world.Watch(1, enemy);
        if (c.armed)
            world.Arm(vehicle, 800);
        VehicleOrderController controller(vehicle.mId);
        controller.UpdateSpotting(world.Rules().GetForce(1));
        EXPECT_EQ(controller.mSpotted.mEntries.count(enemy.mId) != 0, c.seen);
        // A new sighting sends the platoon exactly one message, and an unseen enemy sends none.
        EXPECT_EQ(platoon.mReceived.size(), c.seen ? 1u : 0u);
    }
}

TEST_F(VehicleOrderControllerTest, RadarJammersAndCamouflageScaleVisibility)
{
    struct Case
    {
        const char* name;
        bool radar;
        bool jammerNear;
        bool enemyJams;
        bool enemyCamouflaged;
        float distance; // behind the vehicle
        bool seen;
        int branch = -1; // of a commander rated 5 (x 1.4), when 0 or more
    };
    // The enemy stands directly behind, where plain sight ends between 290 and 300. Doubled, that
    // reaches at least 580, so 400 is seen; halved, it is at most 150, so 250 is not. A factor of
    // 1.4 gives at least 406, so 390 is seen only with the commander of the matching branch.
    // Jammed radar still sees 200, which is beyond the halved plain sight.
    const Case cases[] = {
        {"radar sees 1400 behind", true, false, false, false, 1400.0f, true},
        {"jammed radar loses it", true, true, false, false, 1400.0f, false},
        {"jammed radar at half visibility", true, true, false, false, 200.0f, true},
        {"jammed at half visibility", false, true, false, false, 250.0f, false},
        {"a jamming enemy is twice as visible", false, false, true, false, 400.0f, true},
        {"a plain enemy at 400 is not", false, false, false, false, 400.0f, false},
        {"run-out camouflage halves", false, false, false, true, 250.0f, false},
        {"a rated armour commander of a tank", false, false, false, false, 390.0f, true, 1},
        {"a rated commander of another branch", false, false, false, false, 390.0f, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerWorld world;
        ASSERT_TRUE(world.mLoaded);
        FakeActor& vehicle = world.Vehicle(kHere, 1);
        vehicle.mAbilities = c.radar ? kAbilityElectronicWarfare : 0u;
        FakePlatoon& platoon = world.Recorder(kHere, 1);
        world.Man(platoon, {&vehicle});
        FakeActor& enemy = world.Vehicle(At(c.distance, 180.0f), 2);
        world.Watch(1, enemy);
        if (c.jammerNear) {
            // The jammer stands off to the side and is not passed to Watch, so it affects the
            // spotter's sight without being the enemy under test.
            FakeActor& jammer = world.Vehicle(At(1100.0f, 90.0f), 2);
            jammer.mJamming = true;
            // Writing at index mCount puts the jammer behind the last entry of the list.
            world.Objects().mJammers.At(world.Objects().mJammers.mCount) = &jammer;
        }
        if (c.enemyJams) {
            enemy.mJamming = true;
            world.Objects().mJammers.At(world.Objects().mJammers.mCount) = &enemy;
            // Its own jamming reaches the spotter too; that does not count.
        }
        enemy.mCamouflaged = c.enemyCamouflaged;
        // The default of -1 leaves the commander effects as the world set them up, so only the
        // last two cases depend on a profile.
        if (c.branch >= 0) {
            world.Rules().GetForce(1)->mCommanderEffects = true;
            CommanderProfile& profile = world.Rules().GetCommanderList(1)->GetProfile(0);
            profile.mRating3 = 5.0f;
            profile.mBranch = c.branch;
        }
        VehicleOrderController controller(vehicle.mId);
        controller.UpdateSpotting(world.Rules().GetForce(1));
        EXPECT_EQ(controller.mSpotted.mEntries.count(enemy.mId) != 0, c.seen);
    }
}

TEST_F(VehicleOrderControllerTest, ASightingIsHeldTwelveSecondsFromItsFirstCheck)
{
    Spotter();
    FakeActor& enemy = Enemy(At(200.0f, 0.0f));
    mWorld.SetTime(10.0f);
    mController->UpdateSpotting(Force1());
    ASSERT_TRUE(Spotted(enemy.mId));
    EXPECT_EQ(Received(kMsgEnemySpotted), 1);

    // Far out of sight, so from here on only the hold time can keep the entry.
    enemy.mPosition = At(1400.0f, 180.0f);
    mWorld.SetTime(16.0f);
    mController->UpdateSpotting(Force1());
    EXPECT_TRUE(Spotted(enemy.mId));
    EXPECT_EQ(Received(kMsgEnemyLost), 0);

    // The enemy was first seen at 10. At 16 the sighting is 6 seconds old and held; at 22 it is
    // exactly 12 seconds old and dropped, so the limit itself no longer counts as held. The
    // platoon hears of the loss once, at the drop.
    mWorld.SetTime(22.0f);
    mController->UpdateSpotting(Force1());
    EXPECT_FALSE(Spotted(enemy.mId));
    EXPECT_EQ(Received(kMsgEnemyLost), 1);
    EXPECT_EQ(Received(kMsgEnemySpotted), 1);
}

TEST_F(VehicleOrderControllerTest, SharedKnowledgeSeesTo880WithoutTheCone)
{
    struct Case
    {
        const char* name;
        uint32_t slots; // the announcer's platoon slots for the enemy
        uint16_t contact; // this platoon's contact bits for it
        bool seen;
    };
    // The spotter's platoon is force 1's slot 0 and the spotter its slot 0.
    const Case cases[] = {{"known to another platoon", 0x2, 0, true},
                          {"known to this platoon, another vehicle sees it", 0x1, 0x2, true},
                          {"known to this platoon, only this vehicle", 0x1, 0x1, false},
                          {"not known", 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerWorld world;
        FakeActor& vehicle = world.Vehicle(kHere, 1);
        FakePlatoon& platoon = world.Recorder(kHere, 1);
        world.Man(platoon, {&vehicle});
        Force& force = *world.Rules().GetForce(1);
        force.mPlatoons.At(force.mPlatoons.mCount) = platoon.mId;
        // At 800 behind, the enemy is far outside what the vehicle sees by itself, so a sighting
        // here can only come from shared knowledge.
        FakeActor& enemy = world.Vehicle(At(800.0f, 180.0f), 2);
        world.Watch(1, enemy);
        ASSERT_NE(force.mAnnouncer, nullptr);
        if (c.slots != 0)
            force.mAnnouncer->mSpotted[enemy.mId] = c.slots;
        if (c.contact != 0)
            platoon.mContacts[enemy.mId] = static_cast<int16_t>(c.contact);
        VehicleOrderController controller(vehicle.mId);
        controller.UpdateSpotting(&force);
        EXPECT_EQ(controller.mSpotted.mEntries.count(enemy.mId) != 0, c.seen);
    }
}

TEST_F(VehicleOrderControllerTest, ADestroyedVehicleOnlyAgesOutItsSightings)
{
    FakeActor& vehicle = Spotter();
    // At time 14 these sightings are 13 and 9 seconds old, so with a hold of 12 the first one goes
    // and the second stays.
    mController->mSpotted.mEntries = {{7u, 1.0f}, {8u, 5.0f}};
    vehicle.mDamageState = PhysicalObject::kDestroyed;
    // Clears what the setup sent the vehicle, so that the list shows only what Update does.
    vehicle.mNumbers.clear();
    mWorld.SetTime(14.0f);
    mController->Update(0.1f);
    EXPECT_EQ(mController->mSpotted.mEntries.count(7u), 0u);
    EXPECT_EQ(mController->mSpotted.mEntries.count(8u), 1u);
    EXPECT_EQ(Received(kMsgEnemyLost), 1);
    EXPECT_TRUE(vehicle.mNumbers.empty()); // no driving, facing or firing
}

TEST_F(VehicleOrderControllerTest, AnArtilleryVehicleTakesAQueryAsItsOwnOrder)
{
    FakeActor& gun = Spotter();
    gun.mAbilities = kAbilityArtillery;
    MessageArg point(Vector3(1700.0f, 1500.0f, 0.0f));
    MessageArg none;
    // A return of 1 means the query became an order in the controller's own queue. The artillery
    // ability is what allows it; without it the query is answered but not queued, as a later test
    // shows.
    EXPECT_EQ(mController->HandleMessage(kMsgVehicleQuery, &point, &none), 1);
    ASSERT_EQ(mController->GetLength(), 1u);
    EXPECT_EQ(mController->Front()->GetType(), kOrderVehicle);
    // Without a point the query makes no order and keeps the one it has.
    EXPECT_EQ(mController->HandleMessage(kMsgVehicleQuery, &none, &none), 0);
    EXPECT_EQ(mController->GetLength(), 1u);
    // The cancel message ends it.
    EXPECT_EQ(mController->HandleMessage(kMsgOrderCancel, &none, &none), 1);
    EXPECT_TRUE(mController->IsEmpty());
}

TEST_F(VehicleOrderControllerTest, TheCheckRunsWhenDueAndThenEverySixSeconds)
{
    Spotter();
    const float first = mController->mNextCheckTime;
    mWorld.SetTime(first);
    mController->Update(0.1f);
    EXPECT_EQ(mController->mNextCheckTime, first); // not yet: the time must exceed it
    mWorld.SetTime(first + 0.5f);
    mController->Update(0.1f);
    // The next check is set 6 seconds after the time this one ran, not after the time it was due:
    // first + 0.5 + 6.
    EXPECT_FLOAT_EQ(mController->mNextCheckTime, first + 6.5f);
}

TEST_F(VehicleOrderControllerTest, AFixedWingVehicleNeitherTurnsNorSpots)
{
    FakeActor& plane = Spotter(kFlagFixedWing);
    // Heading and platoon heading differ, and time 100 is well past a first check below 12, so a
    // tracked vehicle would both turn and check here. The unchanged timer shows that the check did
    // not run.
    plane.mHeading = 1.0f;
    mPlatoon->mHeading = 2.0f;
    const float first = mController->mNextCheckTime;
    mWorld.SetTime(100.0f);
    plane.mNumbers.clear();
    mController->Update(0.1f);
    EXPECT_EQ(mController->mNextCheckTime, first);
    EXPECT_EQ(std::count(plane.mNumbers.begin(), plane.mNumbers.end(), kMsgSetDesiredHeading), 0);
}

TEST_F(VehicleOrderControllerTest, Message45TakesOnlyAVector2)
{
    Spotter();
    // A value other than 0, so that the loop can show a refused argument leaves the path index
    // alone, while an accepted point resets it to 0.
    mController->mPathIndex = 2;
    MessageArg vector3(Vector3(1.0f, 2.0f, 3.0f));
    MessageArg number(7);
    MessageArg none;
    for (MessageArg* wrong : {&vector3, &number, &none}) {
        mController->HandleMessage(kMsgReportPosition, wrong, &none);
        EXPECT_EQ(mController->mStationPoint, Vector2(kHere.x, kHere.y));
        EXPECT_EQ(mController->mPathIndex, 2);
    }
    MessageArg point;
    point.SetVector2(Vector2(10.0f, 20.0f));
    // The point is taken although the result is 0, so the return value does not tell whether the
    // station point changed.
    EXPECT_EQ(mController->HandleMessage(kMsgReportPosition, &point, &none), 0);
    EXPECT_EQ(mController->mStationPoint, Vector2(10.0f, 20.0f));
    EXPECT_EQ(mController->mPathIndex, 0);
}

TEST_F(VehicleOrderControllerTest, AQueryTheVehicleCannotCarryOutStillAnswers45And47)
{
    FakeActor& vehicle = Spotter();
    vehicle.mNumbers.clear();
    MessageArg point(Vector3(1.0f, 2.0f, 3.0f));
    MessageArg none;
    // This vehicle has no artillery ability. The query is refused with 0 and nothing is queued,
    // but the vehicle is still sent its position report and the platoon still hears that the order
    // is finished.
    EXPECT_EQ(mController->HandleMessage(kMsgVehicleQuery, &point, &none), 0);
    EXPECT_EQ(std::count(vehicle.mNumbers.begin(), vehicle.mNumbers.end(), kMsgReportPosition), 1);
    EXPECT_EQ(Received(kMsgOrderFinished), 1);
    EXPECT_TRUE(mController->IsEmpty());
}

TEST_F(VehicleOrderControllerTest, SteeringStopsWithin7Point5AndHalvesNearTheTopSpeed)
{
    Spotter(); // top speed 10
    struct Case
    {
        float distance;
        bool moves;
        float x;
    };
    // Up to 7.5 the vehicle stops. Beyond that, a distance below the top speed of 10 is halved:
    // 7.6 gives 3.8 and 9 gives 4.5. From 10 on, the drive is the full top speed, so it jumps from
    // just under 5 to 10 there.
    for (const Case& c : {Case{7.5f, false, 0.0f}, Case{7.6f, true, 3.8f}, Case{9.0f, true, 4.5f},
                          Case{10.0f, true, 10.0f}, Case{100.0f, true, 10.0f}}) {
        SCOPED_TRACE(c.distance);
        // Filled with 99 to show that the result is written even when the call returns false: at
        // 7.5 the drive becomes zero.
        Vector2 drive(99.0f, 99.0f);
        EXPECT_EQ(mController->ComputeSteering(Vector2(kHere.x + c.distance, kHere.y), drive), c.moves);
        EXPECT_NEAR(drive.x, c.x, 1e-4f);
        EXPECT_EQ(drive.y, 0.0f);
    }
}

// ---- avoidance ----

class AvoidanceTest : public VehicleOrderControllerTest
{
protected:
    // This vehicle drives east at 10 with bounding radius 20; the other
    // stands ahead, 3 units to the left.
    FakeActor& Setup(float ahead, uint32_t selfKind = kFlagTracked, uint32_t otherKind = kFlagTracked)
    {
        FakeActor& self = Spotter(selfKind);
        self.mBoundingRadius = 20.0f;
        self.mVelocity = Vector3(10.0f, 0.0f, 0.0f);
        // The rear and front points lie 5 behind and 5 ahead along x, the driving direction. Both
        // vehicles get the same ones.
        self.mHullRear = Vector3(-5.0f, 0.0f, 0.0f);
        self.mHullFront = Vector3(5.0f, 0.0f, 0.0f);
        FakeActor& other = mWorld.Vehicle(kHere + Vector3(ahead, 3.0f, 0.0f), 1, otherKind);
        other.mBoundingRadius = 20.0f;
        other.mHullRear = self.mHullRear;
        other.mHullFront = self.mHullFront;
        return other;
    }
};

TEST_F(AvoidanceTest, ThePushIsWeightedByTheTimeToContact)
{
    struct Case
    {
        float ahead;  // contact after ahead / 10 s
        float weight; // of the lateral push of 0.75 x 40 - 3 = 27
    };
    // With radii of 20 each, 0.75 x 40 = 30 less the 3 units of side offset leaves 27. Contact in
    // 8 seconds weighs 0.4, which gives -10.8; contact in 5 or 3 seconds has the full weight and
    // gives -27. The sign is negative because the other vehicle stands to the left and the push
    // goes right.
    for (const Case& c : {Case{80.0f, 0.4f}, Case{50.0f, 1.0f}, Case{30.0f, 1.0f}}) {
        SCOPED_TRACE(c.ahead);
        // Empties the vehicle list before Setup adds a new pair; otherwise the vehicles of the
        // previous case would still count as obstacles.
        mWorld.Objects().mVehicles.Resize(0);
        Setup(c.ahead);
        Vector2 drive(10.0f, 0.0f);
        EXPECT_TRUE(mController->AvoidCollisions(drive));
        // Even at 30 ahead, the two hull points leave 30 - 5 - 5 = 20 between them, above the
        // speed of 10.
        EXPECT_NEAR(drive.x, 10.0f, 1e-3f); // no braking: the gap stays above the speed
        EXPECT_NEAR(drive.y, -27.0f * c.weight, 1e-3f);
    }
}

TEST_F(AvoidanceTest, AirAndGroundIgnoreEachOtherButTwoHelicoptersDoNot)
{
    struct Case
    {
        const char* name;
        uint32_t self;
        uint32_t other;
        bool bends;
    };
    for (const Case& c : {Case{"helicopter and tank", kFlagRotaryWing, kFlagTracked, false},
                          Case{"tank and helicopter", kFlagTracked, kFlagRotaryWing, false},
                          Case{"two helicopters", kFlagRotaryWing, kFlagRotaryWing, true}}) {
        SCOPED_TRACE(c.name);
        mWorld.Objects().mVehicles.Resize(0);
        Setup(50.0f, c.self, c.other);
        Vector2 drive(10.0f, 0.0f);
        EXPECT_EQ(mController->AvoidCollisions(drive), c.bends);
        EXPECT_EQ(drive.y != 0.0f, c.bends);
    }
}

TEST_F(AvoidanceTest, AZeroDriveIsNeverCorrected)
{
    Setup(50.0f);
    // Not exactly zero but small enough to count as standing still. With the other vehicle 50
    // ahead a real drive would be bent, yet this one comes back unchanged.
    Vector2 drive(0.0f, 0.00005f);
    EXPECT_FALSE(mController->AvoidCollisions(drive));
    EXPECT_EQ(drive, Vector2(0.0f, 0.00005f));
}

TEST_F(AvoidanceTest, AVehicleOfAnotherPlatoonOnTheStationPointStopsThisOne)
{
    for (bool samePlatoon : {false, true}) {
        SCOPED_TRACE(samePlatoon ? "same platoon" : "other platoon");
        mWorld.Objects().mVehicles.Resize(0);
        FakeActor& other = Setup(10.0f);
        // Moves the other vehicle from its 3 units of side offset exactly onto the station point
        // set below.
        other.mPosition = kHere + Vector3(10.0f, 0.0f, 0.0f);
        other.mOwnerUnitId = samePlatoon ? mPlatoon->mId : 0x7000u;
        mController->mStationPoint = Vector2(kHere.x + 10.0f, kHere.y);
        Vector2 drive(10.0f, 0.0f);
        // True in both cases. A vehicle of the same platoon still bends the drive, but only one of
        // another platoon brings it to a full stop, since the station point is then taken.
        EXPECT_TRUE(mController->AvoidCollisions(drive));
        EXPECT_EQ(drive == Vector2(0.0f, 0.0f), !samePlatoon);
    }
}

// ---- facing, driving and firing ----

TEST_F(VehicleOrderControllerTest, TheHullFacesAnEngageableTargetOrElseThePlatoonsHeading)
{
    struct Case
    {
        const char* name;
        uint32_t kind;
        bool target;
        float expected;
    };
    // The enemy lies along +y from the vehicle, which is the kPi / 2 expected of the tank. The
    // platoon's heading of 1.0 is different enough to tell the two sources apart.
    const Case cases[] = {{"a tank faces its target", kFlagTracked, true, kPi / 2.0f},
                          {"a wheeled vehicle keeps the platoon's heading", kFlagWheeled, true, 1.0f},
                          {"no target: the platoon's heading", kFlagTracked, false, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerWorld world;
        FakeActor& vehicle = world.Vehicle(kHere, 1, c.kind);
        FakePlatoon& platoon = world.Recorder(kHere, 1);
        platoon.mHeading = 1.0f;
        world.Man(platoon, {&vehicle});
        FakeActor& enemy = world.Vehicle(kHere + Vector3(0.0f, 300.0f, 0.0f), 2);
        // The range of 900 covers the 300 to the enemy. A target out of reach would be given up in
        // Update.
        world.Arm(vehicle, 900); // keeps the target in reach
        if (c.target) {
            vehicle.mTarget = OrderTarget(enemy.mId);
            vehicle.mTargetId = enemy.mId;
        }
        VehicleOrderController controller(vehicle.mId);
        // Keeps the spotting check from running, so what the vehicle records comes from facing,
        // driving and firing.
        controller.mNextCheckTime = 1000.0f;
        vehicle.mNumbers.clear();
        controller.Update(0.1f);
        ASSERT_EQ(std::count(vehicle.mNumbers.begin(), vehicle.mNumbers.end(), kMsgSetDesiredHeading), 1);
        EXPECT_NEAR(vehicle.mDesiredHeading, c.expected, 1e-5f);
        // Facing already: nothing more is sent.
        vehicle.mHeading = vehicle.mDesiredHeading;
        vehicle.mNumbers.clear();
        controller.Update(0.1f);
        EXPECT_EQ(std::count(vehicle.mNumbers.begin(), vehicle.mNumbers.end(), kMsgSetDesiredHeading), 0);
    }
}

TEST_F(VehicleOrderControllerTest, WithoutOrdersTheVehicleDrivesToItsStationPoint)
{
    FakeActor& vehicle = Spotter();
    mController->mNextCheckTime = 1000.0f;
    MessageArg point;
    point.SetVector2(Vector2(kHere.x + 100.0f, kHere.y));
    MessageArg none;
    mController->HandleMessage(kMsgReportPosition, &point, &none);
    mController->Update(0.1f);
    // The way of 100 is cut to the top speed of 10. The second point is 5 away, inside the
    // stopping distance of 7.5, so the vehicle is given a zero drive instead of keeping the old
    // one.
    EXPECT_NEAR(vehicle.mDriveVector.x, 10.0f, 1e-4f);
    EXPECT_NEAR(vehicle.mDriveVector.y, 0.0f, 1e-4f);
    point.SetVector2(Vector2(kHere.x + 5.0f, kHere.y));
    mController->HandleMessage(kMsgReportPosition, &point, &none);
    mController->Update(0.1f);
    EXPECT_EQ(vehicle.mDriveVector, Vector3(0.0f, 0.0f, 0.0f));
}

// A weapon that records what it is told.
class RecordingWeapon : public physicaltest::FakeWeapon
{
public:
    // Replaces the base handler without calling it, so a fire message is noted but carries out no
    // shot.
    int HandleMessage(int number, MessageArg*, MessageArg*) override
    {
        mNumbers.push_back(number);
        return 1;
    }
    std::vector<int> mNumbers;
};

TEST_F(VehicleOrderControllerTest, EachWeaponKindFiresOnlyAtWhatItMay)
{
    struct Case
    {
        const char* name;
        uint32_t shooterKind;
        int32_t category;
        int32_t weaponKind;
        uint32_t targetKind;
        bool moving;
        bool fires;
    };
    // Only the kinds and categories decide here, as the weapon is otherwise ready to fire. An
    // anti-air launcher of category 7 takes the helicopter but neither the tank nor a target that
    // also has the structure flag. The category 0 launcher does the reverse. A category 3 vehicle
    // fires its gun only while standing.
    const Case cases[] = {
        {"a gun at a tank", kFlagTracked, 0, kWeaponGun, kFlagTracked, false, true},
        {"an anti-air launcher at a tank", kFlagTracked, 7, kWeaponSelectiveMissile, kFlagTracked, false, false},
        {"an anti-air launcher at a helicopter", kFlagTracked, 7, kWeaponSelectiveMissile, kFlagRotaryWing, false,
         true},
        {"an anti-air launcher at a structure", kFlagTracked, 7, kWeaponSelectiveMissile,
         kFlagRotaryWing | kFlagStructure, false, false},
        {"a ground launcher at a helicopter", kFlagTracked, 0, kWeaponSelectiveMissile, kFlagRotaryWing, false, false},
        {"a ground launcher at a tank", kFlagTracked, 0, kWeaponSelectiveMissile, kFlagTracked, false, true},
        {"a helicopter's launcher at a helicopter", kFlagRotaryWing, 4, kWeaponSelectiveMissile, kFlagRotaryWing,
         false, true},
        {"artillery standing", kFlagTracked, 3, kWeaponGun, kFlagTracked, false, true},
        {"artillery moving", kFlagTracked, 3, kWeaponGun, kFlagTracked, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerWorld world;
        world.SetTime(20.0f);
        FakeActor& shooter = world.Vehicle(kHere, 1, c.shooterKind);
        shooter.mCategory = c.category;
        shooter.mVelocity = Vector3(c.moving ? 1.0f : 0.0f, 0.0f, 0.0f);
        FakePlatoon& platoon = world.Recorder(kHere, 1);
        world.Man(platoon, {&shooter});
        // The weapon is handed to the object manager through RegisterObject; the test does not
        // delete it.
        auto* weapon = new RecordingWeapon;
        weapon->mId = world.Objects().NextObjectId(true);
        world.Objects().RegisterObject(weapon);
        weapon->mOwner = &shooter;
        weapon->mOwnerId = shooter.mId;
        // Range 0 to 800 covers the 300 to the target, both aiming flags are set, and at time 20 a
        // shot fired at 0 with a reload of 1 is long past. None of these can hold back the shot.
        weapon->mMinRange = 0;
        weapon->mMaxRange = 800;
        weapon->mKind = c.weaponKind;
        weapon->mRotatorOnTarget = true;
        weapon->mElevatorOnTarget = true;
        weapon->mReloadTime = 1.0f;
        weapon->mLastFireTime = 0.0f;
        shooter.mWeapons[0] = weapon;
        shooter.mWeaponCount = 1;
        FakeActor& target = world.Vehicle(kHere + Vector3(300.0f, 0.0f, 0.0f), 2, c.targetKind);
        FakePlatoon& targetPlatoon = world.Recorder(target.mPosition, 2);
        world.Man(targetPlatoon, {&target});
        shooter.mTarget = OrderTarget(target.mId);
        shooter.mTargetId = target.mId;
        VehicleOrderController controller(shooter.mId);
        controller.mNextCheckTime = 1000.0f;
        controller.Update(0.1f);
        EXPECT_EQ(std::count(weapon->mNumbers.begin(), weapon->mNumbers.end(), kMsgFireAtObject), c.fires ? 1 : 0);
        // Firing also gives the shooter away: the target's platoon gets a spotted message with the
        // shooter's id as its first message. The test for an empty list has to come first, because
        // the element is read right after it.
        const bool told = !targetPlatoon.mReceived.empty() && targetPlatoon.mReceived[0].mNumber == kMsgEnemySpotted &&
                          targetPlatoon.mReceived[0].mA1 == shooter.mId &&
                          targetPlatoon.mReceived[0].mA2 == kNoObjectId;
        EXPECT_EQ(told, c.fires);
    }
}

TEST_F(VehicleOrderControllerTest, ATargetOutOfReachIsGivenUp)
{
    FakeActor& vehicle = Spotter();
    mController->mNextCheckTime = 1000.0f;
    // A reach of 200 against an enemy at 300. The platoon hears that the target changed and the
    // vehicle that it is lost, once each.
    mWorld.Arm(vehicle, 200);
    FakeActor& enemy = mWorld.Vehicle(kHere + Vector3(300.0f, 0.0f, 0.0f), 2);
    vehicle.mTarget = OrderTarget(enemy.mId);
    vehicle.mTargetId = enemy.mId;
    vehicle.mNumbers.clear();
    mController->Update(0.1f);
    EXPECT_EQ(Received(kMsgTargetChanged), 1);
    EXPECT_EQ(std::count(vehicle.mNumbers.begin(), vehicle.mNumbers.end(), kMsgTargetLost), 1);
}

// ---- stored forms ----

TEST_F(VehicleOrderControllerTest, StoredFormsRoundTripAndReadTheTimerAsZero)
{
    Spotter();
    mController->mNextCheckTime = 33.0f;
    // 4000000000 is above the signed 32-bit limit of 2147483647, so the ids have to be written and
    // read as unsigned. The times are exact in binary, which lets the maps be compared with ==.
    mController->mSpotted.mEntries = {{7u, 1.5f}, {4000000000u, 2.25f}};
    mController->mStationPoint = Vector2(12.5f, -3.0f);
    mController->mPathIndex = 1;
    mController->mStationPath.mPoints.Resize(2);
    mController->mStationPath.mPoints.mData[0] = Vector2(1.0f, 2.0f);
    mController->mStationPath.mPoints.mData[1] = Vector2(3.0f, 4.0f);
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::stringstream stream;
        text ? WriteVehicleOrderControllerText(stream, *mController)
             : WriteVehicleOrderControllerBinary(stream, *mController);
        VehicleOrderController back;
        // Set to 5 so that the 0 found afterwards must come from the reader, since the stored
        // controller had 33.
        back.mNextCheckTime = 5.0f;
        text ? ReadVehicleOrderControllerText(stream, back) : ReadVehicleOrderControllerBinary(stream, back);
        ASSERT_FALSE(stream.fail());
        EXPECT_EQ(back.mNextCheckTime, 0.0f);
        EXPECT_EQ(back.mSpotted.mEntries, mController->mSpotted.mEntries);
        EXPECT_EQ(back.mStationPoint, mController->mStationPoint);
        EXPECT_EQ(back.mPathIndex, 1);
        ASSERT_EQ(back.mStationPath.mPoints.mCount, 2);
        EXPECT_EQ(back.mStationPath.mPoints.mData[1], Vector2(3.0f, 4.0f));
        EXPECT_EQ(back.mVehicleId, mController->mVehicleId);
    }
    std::ostringstream text;
    WriteSpottedTimeMapText(text, mController->mSpotted);
    // The text form gives the count after #, then id and time in turn, one to a line and in
    // ascending id order here, with no comma after the last value.
    EXPECT_EQ(text.str(), "#2 {\n7,\n1.5,\n4000000000,\n2.25\n}");
}

TEST_F(VehicleOrderControllerTest, AShortOrOversizedFormChangesNothing)
{
    Spotter();
    mController->mSpotted.mEntries = {{7u, 1.5f}};
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::stringstream stream;
        text ? WriteVehicleOrderControllerText(stream, *mController)
             : WriteVehicleOrderControllerBinary(stream, *mController);
        const std::string whole = stream.str();
        // Text loses its whole last line (a cut number still reads as one).
        const size_t last = text ? whole.rfind('\n', whole.size() - 2) + 1 : whole.size() - 2;
        // Three bytes fail almost at once, half the length fails in the middle, and the last cut
        // fails when nearly everything has been read. In each case the values set on back must
        // survive, so the reader may store nothing until the whole form has been read.
        for (size_t cut : {size_t{3}, whole.size() / 2, last}) {
            VehicleOrderController back;
            back.mStationPoint = Vector2(9.0f, 9.0f);
            back.mNextCheckTime = 4.0f;
            std::istringstream in(whole.substr(0, cut));
            text ? ReadVehicleOrderControllerText(in, back) : ReadVehicleOrderControllerBinary(in, back);
            EXPECT_TRUE(in.fail()) << cut;
            EXPECT_EQ(back.mStationPoint, Vector2(9.0f, 9.0f));
            EXPECT_EQ(back.mNextCheckTime, 4.0f);
            EXPECT_TRUE(back.mSpotted.mEntries.empty());
        }
    }
    // A spotted count far beyond the bytes left is refused before reading.
    std::ostringstream out;
    WriteVehicleOrderControllerBinary(out, *mController);
    std::string huge = out.str();
    // Bytes 8 to 11 hold the spotted count, low byte first, so the record now claims 0x7FFFFFFF
    // entries.
    huge[8] = '\xFF';
    huge[9] = '\xFF';
    huge[10] = '\xFF';
    huge[11] = '\x7F';
    VehicleOrderController back;
    std::istringstream in(huge);
    ReadVehicleOrderControllerBinary(in, back);
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(back.mSpotted.mEntries.empty());
}

} // namespace
