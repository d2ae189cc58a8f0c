// The vehicle while the battle runs: speed limit, motion states,
// camouflage and fortification, jamming, weapons, targets, drive messages
// and engine sounds.
#include "core/DirectionTable.h"
#include "core/MathConstants.h"
#include "units/Actor.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/CommanderList.h"
#include "game/CommanderProfile.h"
#include "game/Router.h"
#include "orders/VehicleOrderController.h"
#include "world/PhysicalTestWorld.h"
#include "world/Road.h"

namespace {

using physicaltest::FakePlatoon;
using physicaltest::FakeWeapon;
using physicaltest::FloatArg;
using physicaltest::PhysicalWorld;


// A quaternion that pitches the nose up by the angle (about -y).
Quat NoseUp(float degrees)
{
    // A negative angle puts the nose down, which the slope cases use.
    return Quat(Vector3(0.0f, -1.0f, 0.0f), degrees * kDegreesToRadians);
}

// The arguments are taken by value, so the vehicle gets pointers to copies that live until the
// call returns. An argument left out arrives as a default MessageArg, not as a null pointer.
int Send(Actor& vehicle, int number, MessageArg a1 = MessageArg(), MessageArg a2 = MessageArg())
{
    return vehicle.HandleMessage(number, &a1, &a2);
}

MessageArg VectorArg(const Vector3& v)
{
    MessageArg arg;
    arg.SetVector3(v);
    return arg;
}

// A platoon of force 1 with one tracked vehicle, linked both ways: the vehicle names the platoon
// as its owner unit, and the platoon holds the vehicle in slot 0. The top speed of 30 and the
// place (100, 100, 0) are numbers the tests count on.
struct VehicleWorld : PhysicalWorld
{
    VehicleWorld()
    {
        platoon = &Add<FakePlatoon>(Vector3(0, 0, 0));
        platoon->mForce = 1;
        vehicle = &Add<Actor>(Vector3(100, 100, 0));
        vehicle->mFlags |= kFlagTracked;
        vehicle->mForce = 1;
        vehicle->mOwnerUnitId = platoon->mId;
        vehicle->mMaxSpeed = 30.0f;
        platoon->mVehicles[0] = vehicle;
        platoon->mVehicleCount = 1;
    }
    FakePlatoon* platoon;
    Actor* vehicle;
};

TEST(ActorBehaviourTest, SpeedLimitByGroundAndSlope)
{
    struct Case
    {
        int32_t ground;
        float commander;
        float noseUpDegrees;
        float slopeLimit;
        float expected;
    };
    // The limit is top speed times a ground factor (road 1, open 0.75, soft 0.5) times the
    // commander's factor: 30 x 0.75 = 22.5 and 30 x 1.25 = 37.5. The slope limit of 0.349 radians
    // is about 20 degrees, and the level rows take no slope cut.
    const Case cases[] = {
        {kGroundRoad, 1.0f, 0.0f, 0.349f, 30.0f},
        {kGroundOpen, 1.0f, 0.0f, 0.349f, 22.5f},
        {kGroundSoft, 1.0f, 0.0f, 0.349f, 15.0f},
        {kGroundRoad, 1.25f, 0.0f, 0.349f, 37.5f},
        // Nose up 40 degrees against a 20-degree limit: x (90 - 40) / (90 - 20).
        {kGroundRoad, 1.0f, 40.0f, 20.0f * kDegreesToRadians, 30.0f * 50.0f / 70.0f},
        // Nose up 85 degrees counts as 81.
        {kGroundRoad, 1.0f, 85.0f, 20.0f * kDegreesToRadians, 30.0f * 9.0f / 70.0f},
        // Nose down 40 degrees: the same cut.
        {kGroundRoad, 1.0f, -40.0f, 20.0f * kDegreesToRadians, 30.0f * 50.0f / 70.0f},
        // Within the limit either way: no cut.
        {kGroundOpen, 1.0f, 15.0f, 20.0f * kDegreesToRadians, 22.5f},
        {kGroundOpen, 1.0f, -15.0f, 20.0f * kDegreesToRadians, 22.5f},
    };
    for (const Case& c : cases) {
        const float limit = Actor::SpeedLimitFor(c.ground, 30.0f, c.commander, NoseUp(c.noseUpDegrees), c.slopeLimit);
        EXPECT_NEAR(limit, c.expected, 0.02f) << c.ground << " " << c.noseUpDegrees;
    }
}

// Rating 5.0 gives 1.25, with the matching specialty 1.375; effects off,
// force 0 or no platoon give 1.
TEST(ActorBehaviourTest, CommanderFactor)
{
    VehicleWorld world;
    world.vehicle->mAbilities = kAbilityTank; // tracked category 0: armor
    world.platoon->mCommander = 3;
    CommanderProfile& profile = world.Rules().GetCommanderList(1)->GetProfile(3);
    profile.mRating1 = 5.0f;
    profile.mRating2 = 1.0f;
    profile.mBranch = kBranchRecon;
    Force& force = *world.Rules().GetForce(1);

    struct Case
    {
        bool effects;
        int32_t branch;
        int32_t platoonForce;
        float expected;
    };
    // A matching specialty is worth a factor of 1.1 on top of the rating: 1.25 x 1.1 = 1.375. The
    // vehicle is armor here, so the recon, engineer and other branches stay at 1.25.
    const Case cases[] = {
        {true, kBranchRecon, 1, 1.25f},    {true, kBranchArmor, 1, 1.375f}, {false, kBranchArmor, 1, 1.0f},
        {true, kBranchArmor, 0, 1.0f},     {true, kBranchOther, 1, 1.25f},  {true, kBranchEngineer, 1, 1.25f},
    };
    // Each round sets all three inputs again, so no case depends on the one before.
    for (const Case& c : cases) {
        force.mCommanderEffects = c.effects;
        profile.mBranch = c.branch;
        world.platoon->mForce = c.platoonForce;
        EXPECT_NEAR(world.vehicle->GetCommanderFactor(), c.expected, 1e-5f) << c.effects << c.branch;
    }
    // The last case left everything in favour of 1.25, so the plain 1 comes from the missing
    // platoon alone.
    world.vehicle->mOwnerUnitId = kNoObjectId;
    EXPECT_FLOAT_EQ(world.vehicle->GetCommanderFactor(), 1.0f);
}

TEST(ActorBehaviourTest, SpecialtiesMatchCategories)
{
    struct Case
    {
        uint32_t kind;
        uint32_t abilities;
        int32_t branch;
        bool matches;
    };
    // Kind and abilities count together: ability 0x20 is recon on a wheeled vehicle and armor on a
    // tracked one, and a tracked vehicle with 0x1 is engineer only with the bridgelayer flag. The
    // rotary-wing row matches with no ability bits at all.
    const Case cases[] = {
        {kFlagWheeled, 0x4, kBranchRecon, true},          {kFlagWheeled, 0x20, kBranchRecon, true},
        {kFlagTracked, 0x20, kBranchRecon, false},        {kFlagTracked, 0x20, kBranchArmor, true},
        {kFlagWheeled, 0x20, kBranchArmor, false},        {kFlagWheeled, 0x2, kBranchArmor, true},
        {kFlagTracked, 0x40, kBranchArmor, true},         {kFlagRotaryWing, 0, kBranchAirCav, true},
        {kFlagTracked, 0x8, kBranchEngineer, true},       {kFlagTracked | kFlagBridgelayer, 0x1, kBranchEngineer, true},
        {kFlagTracked, 0x1, kBranchEngineer, false},      {kFlagTracked, 0x1, kBranchOther, false},
    };
    for (const Case& c : cases) {
        // A new vehicle per case, since the kind is OR-ed into the flags and would otherwise pile
        // up.
        Actor vehicle;
        vehicle.mFlags |= c.kind;
        vehicle.mAbilities = c.abilities;
        EXPECT_EQ(vehicle.SpecialtyMatches(c.branch), c.matches) << std::hex << c.kind << "/" << c.abilities << "/"
                                                                 << c.branch;
    }
}

// A standing vehicle keeps its last limit; so does one in the air.
TEST(ActorBehaviourTest, SpeedLimitHoldsWhileStillOrAirborne)
{
    VehicleWorld world;
    // Without commander effects the factor is 1, so the final limit is 30 x 0.75.
    world.Rules().GetForce(1)->mCommanderEffects = false;
    Actor& vehicle = *world.vehicle;
    vehicle.mSpeedLimit = 12.0f;
    // Not zero, but small enough to count as standing still.
    vehicle.mVelocity = Vector3(0.0001f, -0.0001f, 0.0f);
    vehicle.UpdateSpeedLimit();
    EXPECT_FLOAT_EQ(vehicle.mSpeedLimit, 12.0f);
    // Now moving, so it is the airborne flag that holds the limit.
    vehicle.mVelocity = Vector3(5.0f, 0.0f, 0.0f);
    vehicle.mAirborne = true;
    vehicle.UpdateSpeedLimit();
    EXPECT_FLOAT_EQ(vehicle.mSpeedLimit, 12.0f);
    vehicle.mAirborne = false;
    vehicle.UpdateSpeedLimit();
    EXPECT_FLOAT_EQ(vehicle.mSpeedLimit, 22.5f); // open ground, level
    EXPECT_EQ(vehicle.mGround, kGroundOpen);
}

// Driven by message 46, the states run 1, 1, 3 ... and stopping 2, 2, 0.
TEST(ActorBehaviourTest, MotionStatesStartAndStopOverTwoTicks)
{
    VehicleWorld world;
    Actor& vehicle = *world.vehicle;
    std::vector<int32_t> states;
    Send(vehicle, kMsgSetDriveGoal, FloatArg(3.0f), FloatArg(4.0f));
    // The message itself ends the rest; no update has run yet.
    EXPECT_FALSE(vehicle.mAtRest);
    // The state is read after each update: 1, 1, 3, 3 here, then 2, 2, 0, 0 once the goal is zero,
    // so each transition lasts two updates.
    for (int tick = 0; tick < 4; ++tick) {
        vehicle.Update(0.05f);
        states.push_back(vehicle.mMotionState);
    }
    Send(vehicle, kMsgSetDriveGoal, FloatArg(0.0f), FloatArg(0.0f));
    for (int tick = 0; tick < 4; ++tick) {
        vehicle.Update(0.05f);
        states.push_back(vehicle.mMotionState);
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 1, 3, 3, 2, 2, 0, 0}));
}

// Fortification: 6 s delay, a hit restarts it, it runs only while idle, and
// driving off clears it.
TEST(ActorBehaviourTest, FortificationDelayRestartsOnHitsAndEndsOnMoving)
{
    VehicleWorld world;
    Actor& vehicle = *world.vehicle;
    // Plenty of hit points, so the one-point hits below do not destroy the vehicle.
    vehicle.mHitPoints = vehicle.mMaxHitPoints = 1000;
    Send(vehicle, kMsgOrderFortify, MessageArg(1), MessageArg(0));
    EXPECT_TRUE(vehicle.mFortified);
    EXPECT_FLOAT_EQ(vehicle.mConcealmentDelay, 6.0f);
    // 20 updates of 0.1 s take 2 s off the 6.
    for (int tick = 0; tick < 20; ++tick)
        vehicle.Update(0.1f);
    EXPECT_NEAR(vehicle.mConcealmentDelay, 4.0f, 1e-4f);
    EXPECT_FALSE(vehicle.IsFortificationInEffect());
    Send(vehicle, kMsgDamage, MessageArg(1), MessageArg(0));
    // Back from 4 to the full 6, as the fortification was not yet in effect.
    EXPECT_FLOAT_EQ(vehicle.mConcealmentDelay, 6.0f);
    // 61 updates are 6.1 s, one more than needed, so float rounding leaves no remainder; the delay
    // stops at 0 and does not go negative.
    for (int tick = 0; tick < 61; ++tick)
        vehicle.Update(0.1f);
    EXPECT_FLOAT_EQ(vehicle.mConcealmentDelay, 0.0f);
    EXPECT_TRUE(vehicle.IsFortificationInEffect());
    // Once in effect, a hit leaves it in effect.
    Send(vehicle, kMsgDamage, MessageArg(1), MessageArg(0));
    EXPECT_FLOAT_EQ(vehicle.mConcealmentDelay, 0.0f);

    Send(vehicle, kMsgSetDriveGoal, FloatArg(1.0f), FloatArg(0.0f));
    vehicle.Update(0.1f);
    vehicle.Update(0.1f);
    EXPECT_FALSE(vehicle.mFortified);
}

// Camouflage takes 3 s; while the platoon's flag stays set a standing
// vehicle orders it again; vehicles without the ability never camouflage.
TEST(ActorBehaviourTest, PlatoonFlagsReorderConcealmentWhileStanding)
{
    VehicleWorld world;
    Actor& vehicle = *world.vehicle;
    vehicle.mAbilities = kAbilityCamouflage;
    // No order message is sent to the vehicle: it takes both states from the platoon's flags in
    // its own update.
    world.platoon->mCamouflaged = true;
    world.platoon->mFortified = true;
    vehicle.Update(0.1f);
    EXPECT_TRUE(vehicle.mCamouflaged);
    EXPECT_TRUE(vehicle.mFortified);
    // Fortified second: its delay wins, and runs down in the same tick.
    EXPECT_NEAR(vehicle.mConcealmentDelay, 5.9f, 1e-4f);

    // Stands outside any world and platoon. As a bridgelayer without the camouflage ability it
    // refuses both orders.
    Actor plain;
    plain.mFlags |= kFlagTracked | kFlagBridgelayer;
    Send(plain, kMsgOrderCamo, MessageArg(1));
    Send(plain, kMsgOrderFortify, MessageArg(1));
    EXPECT_FALSE(plain.mCamouflaged);
    EXPECT_FALSE(plain.mFortified);
    // With the ability and no bridgelayer flag, the same camouflage order is taken.
    plain.mFlags &= ~kFlagBridgelayer;
    plain.mAbilities = kAbilityCamouflage;
    Send(plain, kMsgOrderCamo, MessageArg(1));
    EXPECT_FLOAT_EQ(plain.mConcealmentDelay, 3.0f);
    // Calling it off clears the flag but leaves the delay where it was.
    Send(plain, kMsgOrderCamo, MessageArg(0));
    EXPECT_FALSE(plain.mCamouflaged);
    EXPECT_FLOAT_EQ(plain.mConcealmentDelay, 3.0f);
    plain.mDamageState = PhysicalObject::kDestroyed;
    Send(plain, kMsgOrderCamo, MessageArg(1));
    EXPECT_FALSE(plain.mCamouflaged);
}

// 66 toggles; 65 lists the vehicle once however often it comes; 64 empties
// the entry and keeps the list's length.
TEST(ActorBehaviourTest, JammingTogglesAndListsTheVehicleOnce)
{
    VehicleWorld world;
    Actor& vehicle = *world.vehicle;
    DynamicArray<Actor*>& jammers = world.Objects().mJammers;
    const int32_t before = jammers.mCount;
    // Counts this vehicle's entries by address; an emptied entry does not match and adds nothing.
    auto listed = [&]() {
        int n = 0;
        for (const Actor* jammer : jammers)
            n += jammer == &vehicle ? 1 : 0;
        return n;
    };
    Send(vehicle, kMsgOrderSetJamming, MessageArg(0), MessageArg(0));
    EXPECT_FALSE(vehicle.mJamming); // no electronic warfare
    vehicle.mAbilities = kAbilityElectronicWarfare;
    // Sent twice, which must neither toggle the jamming off nor add a second entry.
    Send(vehicle, kMsgOrderSetJamming, MessageArg(0), MessageArg(0));
    Send(vehicle, kMsgOrderSetJamming, MessageArg(0), MessageArg(0));
    EXPECT_TRUE(vehicle.mJamming);
    EXPECT_EQ(listed(), 1);
    EXPECT_EQ(jammers.mCount, before + 1);
    Send(vehicle, kMsgOrderSetEWMode, MessageArg(0), MessageArg(0));
    EXPECT_FALSE(vehicle.mJamming);
    EXPECT_EQ(listed(), 0);
    // The list keeps its length, so the other entries keep their places.
    EXPECT_EQ(jammers.mCount, before + 1);
    Send(vehicle, kMsgOrderSetEWMode, MessageArg(0), MessageArg(0));
    EXPECT_TRUE(vehicle.mJamming);
    EXPECT_EQ(listed(), 1);
}

// Slot 2 of a vehicle without weapons gives three slots, two empty; slots
// outside 0-3 and objects that are no weapons are ignored; the update moves
// the adopted weapon along.
TEST(ActorBehaviourTest, AdoptingWeapons)
{
    VehicleWorld world;
    Actor& vehicle = *world.vehicle;
    vehicle.mHeading = 1.25f;
    FakeWeapon& weapon = world.Add<FakeWeapon>(Vector3(0, 0, 0));
    // Pitch and attachment start at values that adoption must change: pitch goes to 0 and attached
    // to true.
    weapon.mDesiredPitch = 0.5f;
    weapon.mAttached = false;
    // The count becomes the slot plus one: slot 2 gives 3.
    Send(vehicle, kMsgAttachWeapon, MessageArg(weapon.mId), MessageArg(2u));
    EXPECT_EQ(vehicle.mWeaponCount, 3u);
    EXPECT_EQ(vehicle.mWeapons[2], &weapon);
    EXPECT_EQ(vehicle.mWeapons[0], nullptr);
    EXPECT_EQ(weapon.mOwnerId, vehicle.mId);
    EXPECT_TRUE(weapon.mAttached);
    // The weapon starts out aimed along the hull's heading.
    EXPECT_FLOAT_EQ(weapon.mDesiredYaw, 1.25f);
    EXPECT_FLOAT_EQ(weapon.mDesiredPitch, 0.0f);

    struct Case
    {
        uint32_t id;
        uint32_t slot;
    };
    FakePlatoon& notWeapon = *world.platoon;
    // Two slots out of range (0xFFFFFFFF is -1 as unsigned), an object that is no weapon and an id
    // of no object. Slot 1 is free throughout, so a wrongly accepted order would show there or in
    // the count.
    const Case ignored[] = {{weapon.mId, 4u}, {weapon.mId, 0xFFFFFFFFu}, {notWeapon.mId, 1u}, {kNoObjectId, 1u}};
    for (const Case& c : ignored) {
        Send(vehicle, kMsgAttachWeapon, MessageArg(c.id), MessageArg(c.slot));
        EXPECT_EQ(vehicle.mWeaponCount, 3u) << c.id << "/" << c.slot;
        EXPECT_EQ(vehicle.mWeapons[1], nullptr);
    }
    // Without numbers: nothing.
    Send(vehicle, kMsgAttachWeapon, VectorArg(Vector3(1, 2, 3)), MessageArg(1u));
    EXPECT_EQ(vehicle.mWeapons[1], nullptr);

    // Moved by hand; the short update then has to carry the weapon to the same place.
    vehicle.mPosition = Vector3(40, 50, 60);
    vehicle.Update(0.01f);
    EXPECT_FLOAT_EQ(weapon.mPosition.x, 40.0f);
    EXPECT_FLOAT_EQ(weapon.mPosition.y, 50.0f);
}

// A weapon with a shared id learns its vehicle's position each update: from
// the plain router's hand, through any other router (which may send it on),
// and not at all without a router, where the message is dropped.
TEST(ActorBehaviourTest, SharedWeaponsFollowTheirVehicleUnderEachRouter)
{
    enum RouterKind { kNoRouter, kPlainRouter, kSpyRouter };
    struct Case
    {
        const char* what;
        RouterKind router;
        bool moves;
        size_t routed;
    };
    const Case cases[] = {
        {"plain router", kPlainRouter, true, 0},
        {"other router", kSpyRouter, true, 1},
        {"no router", kNoRouter, false, 0},
    };
    for (const Case& c : cases) {
        // A world per case, because each one replaces the router.
        VehicleWorld world;
        gametest::SpyRouter* spy = nullptr;
        // The old router is freed here before it is replaced, and the pointer cleared, so the
        // no-router case has none and the field does not point at the freed one.
        delete world.Arb().mRouter;
        world.Arb().mRouter = nullptr;
        if (c.router == kPlainRouter)
            world.Arb().mRouter = new Router;
        if (c.router == kSpyRouter)
            world.Arb().mRouter = spy = new gametest::SpyRouter(true);
        auto* weapon = new FakeWeapon;
        // Registered by hand instead of through Add, to give the weapon an id from
        // NextObjectId(false), the shared kind this test is about.
        weapon->mId = world.Objects().NextObjectId(false);
        world.Objects().RegisterObject(weapon);
        // The order goes straight to the vehicle, so the weapon is adopted in all three cases and
        // they differ in the position update.
        Send(*world.vehicle, kMsgAttachWeapon, MessageArg(weapon->mId), MessageArg(0u));
        ASSERT_EQ(world.vehicle->mWeapons[0], weapon) << c.what;

        world.vehicle->mPosition = Vector3(40, 50, 60);
        world.vehicle->Update(0.01f);
        EXPECT_EQ(weapon->mPosition == Vector3(40, 50, 60), c.moves) << c.what;
        // The routed count is compared in the spy case alone. Only position updates aimed at this
        // weapon are counted, as other messages may pass through the router too.
        if (spy != nullptr) {
            size_t routed = 0;
            for (const gametest::SeenMessage& seen : spy->mRouted)
                routed += seen.mNumber == kMsgUpdatePosition && seen.mTarget.GetObject() == weapon ? 1 : 0;
            EXPECT_EQ(routed, c.routed) << c.what;
        }
    }
}

TEST(ActorBehaviourTest, TargetsByMessage)
{
    VehicleWorld world;
    Actor& vehicle = *world.vehicle;
    Actor& enemy = world.Add<Actor>(Vector3(500, 0, 0));
    enemy.mForce = 2;
    // The second argument of 1 marks the target as designated.
    Send(vehicle, kMsgSetTarget, MessageArg(enemy.mId), MessageArg(1));
    EXPECT_EQ(vehicle.GetTargetId(), enemy.mId);
    EXPECT_TRUE(vehicle.mTarget.mDesignated);
    // Resetting drops the designation; losing the target below drops its id.
    Send(vehicle, kMsgResetTarget);
    EXPECT_FALSE(vehicle.mTarget.mDesignated);
    Send(vehicle, kMsgTargetLost);
    EXPECT_EQ(vehicle.GetTargetId(), kNoObjectId);
    // No object has this id, so there is neither a target nor a designation, although 1 was
    // passed.
    Send(vehicle, kMsgSetTarget, MessageArg(4242u), MessageArg(1));
    EXPECT_EQ(vehicle.GetTargetId(), kNoObjectId);
    EXPECT_FALSE(vehicle.mTarget.mDesignated);

    // A point target needs a vector; anything else is ignored.
    Send(vehicle, kMsgSetTargetPoint, FloatArg(3.0f));
    EXPECT_FALSE(vehicle.mTarget.mValid);
    Send(vehicle, kMsgSetTargetPoint);
    EXPECT_FALSE(vehicle.mTarget.mValid);
    Send(vehicle, kMsgSetTargetPoint, VectorArg(Vector3(7, 8, 9)));
    EXPECT_TRUE(vehicle.mTarget.mValid);
    EXPECT_TRUE(vehicle.mTarget.mIsPosition);
    EXPECT_FLOAT_EQ(vehicle.mTarget.mPoint.y, 8.0f);
}

// 43, 44 and 46 act only on numbers.
TEST(ActorBehaviourTest, DriveMessagesNeedNumbers)
{
    struct Case
    {
        MessageArg a1;
        MessageArg a2;
        bool taken;
    };
    std::vector<Case> cases;
    // Integers are taken as well as floats. In each taken case a1 is not 0, so a changed drive
    // vector or heading can be told from the initial 0.
    cases.push_back({FloatArg(0.5f), FloatArg(2.0f), true});
    cases.push_back({MessageArg(3), MessageArg(4), true});
    cases.push_back({VectorArg(Vector3(1, 1, 1)), FloatArg(2.0f), false});
    cases.push_back({FloatArg(0.5f), MessageArg(), false});
    cases.push_back({MessageArg(), MessageArg(), false});
    for (Case& c : cases) {
        // Fresh vehicles for both messages, since a taken message leaves its mark.
        Actor vehicle;
        vehicle.HandleMessage(kMsgSetDriveGoal, &c.a1, &c.a2);
        EXPECT_EQ(vehicle.mDriveVector.x != 0.0f, c.taken);
        EXPECT_EQ(!vehicle.mAtRest, c.taken);
        Actor heading;
        heading.HandleMessage(kMsgSetDesiredHeading, &c.a1, &c.a2);
        // The heading needs a number in a1 only: 0.5 with a blank a2 sets the heading but no drive
        // goal.
        const bool headingTaken = c.a1.GetType() == kArgFloat || c.a1.GetType() == kArgInt;
        EXPECT_EQ(heading.mDesiredHeading != 0.0f, headingTaken);
        EXPECT_EQ(!heading.mAtRest, headingTaken);
    }
}

// 45 goes to the controller (station point from a Vector2) and moves the
// vehicle only to a Vector3 in a2; it always counts one.
TEST(ActorBehaviourTest, ReportPositionReachesTheController)
{
    VehicleWorld world;
    Actor& vehicle = *world.vehicle;
    // A float is no station point and there is no place in a2, so the vehicle stays where it was,
    // yet the message counts.
    EXPECT_GE(Send(vehicle, kMsgReportPosition, FloatArg(1.0f)), 1);
    EXPECT_FLOAT_EQ(vehicle.mPosition.x, 100.0f);
    Send(vehicle, kMsgCreateWeapons);
    ASSERT_NE(vehicle.mController, nullptr);
    EXPECT_TRUE(vehicle.mController->IsEnabled());
    MessageArg station;
    station.SetVector2(Vector2(300.0f, 400.0f));
    MessageArg place = VectorArg(Vector3(11, 12, 13));
    // One message carries both: the Vector2 goes to the controller as the station, the Vector3
    // moves the vehicle.
    vehicle.HandleMessage(kMsgReportPosition, &station, &place);
    Vector2 at(0, 0);
    ASSERT_TRUE(vehicle.mController->GetPosition(at));
    EXPECT_FLOAT_EQ(at.x, 300.0f);
    EXPECT_FLOAT_EQ(vehicle.mPosition.z, 13.0f);
    // A Vector2 in a2 is not taken as a place, so the height of 13 stays.
    vehicle.HandleMessage(kMsgReportPosition, &station, &station);
    EXPECT_FLOAT_EQ(vehicle.mPosition.z, 13.0f);
    EXPECT_FALSE(vehicle.HasOrders());
}

// A vehicle destroyed while one other of its platoon lives moves the
// platoon onto that vehicle.
TEST(ActorBehaviourTest, LastLiveVehicleCarriesThePlatoon)
{
    VehicleWorld world;
    Actor& other = world.Add<Actor>(Vector3(250, 260, 0));
    other.mOwnerUnitId = world.platoon->mId;
    // In slot 3 while mVehicleCount stays 1, so the survivor lies beyond the first mVehicleCount
    // entries and must still be found.
    world.platoon->mVehicles[3] = &other;
    Actor& vehicle = *world.vehicle;
    vehicle.mHitPoints = vehicle.mMaxHitPoints = 10;
    // 1000 points against 10 destroy the vehicle in one message, and the platoon is moved while
    // that message is handled, without an update.
    Send(vehicle, kMsgDamage, MessageArg(1000), MessageArg(0));
    ASSERT_EQ(vehicle.mDamageState, PhysicalObject::kDestroyed);
    bool moved = false;
    for (const FakePlatoon::Call& call : world.platoon->mReceived)
        moved = moved || call.mNumber == kMsgSetPosition;
    EXPECT_TRUE(moved);
}

TEST(ActorBehaviourTest, InactiveVehicleReleasesItsEngineSounds)
{
    VehicleWorld world;
    Actor& vehicle = *world.vehicle;
    vehicle.mEngineSoundNames[0] = "vm_sti.wav";
    vehicle.mEngineSoundNames[1] = "vm_stu.wav";
    // Starting plays two sounds, the idle loop from name 0 first and then the ramp from name 1.
    vehicle.mMotionState = kMotionStarting;
    vehicle.PlayEngineSounds();
    ASSERT_NE(vehicle.mEngineSound, nullptr);
    ASSERT_NE(vehicle.mRampSound, nullptr);
    const std::vector<std::string> played = world.mSounds->Names();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0], "vm_sti.wav");
    EXPECT_EQ(played[1], "vm_stu.wav");
    // The idle loop plays at 0.75 x 0.67 of the volume.
    vehicle.mMotionState = kMotionIdle;
    vehicle.mPreviousMotionState = kMotionStarting;
    vehicle.PlayEngineSounds();
    EXPECT_NEAR(vehicle.mEngineVolume, 0.75f * 0.67f, 1e-5f);

    vehicle.mActive = false;
    // The update of an inactive vehicle lets go of both sounds and of the ramp's remaining time.
    vehicle.Update(0.1f);
    EXPECT_EQ(vehicle.mEngineSound, nullptr);
    EXPECT_EQ(vehicle.mRampSound, nullptr);
    EXPECT_FLOAT_EQ(vehicle.mRampTimeLeft, 0.0f);
}

TEST(ActorBehaviourTest, ConcealmentPiecesGrowAndShrinkNineASecond)
{
    struct Case
    {
        float pieces;
        bool inEffect;
        float dt;
        float expected;
    };
    // The step is 9 x dt, held between 0 and 8: 7.5 + 4.5 would be 12 and stops at 8, while 2 -
    // 4.5 stops at 0.
    const Case cases[] = {
        {0.0f, true, 0.5f, 4.5f}, {7.5f, true, 0.5f, 8.0f}, {8.0f, false, 0.5f, 3.5f},
        {2.0f, false, 0.5f, 0.0f}, {0.0f, false, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Actor::StepConcealmentPieces(c.pieces, c.inEffect, c.dt), c.expected);
    EXPECT_STREQ(Actor::CamouflageKitName(2), "Models\\Camo\\DSCamo1.kit");
    EXPECT_STREQ(Actor::CamouflageKitName(0), "Models\\Camo\\FHCamo1.kit");
    EXPECT_STREQ(Actor::CamouflageKitName(1), "Models\\Camo\\BLCamo1.kit");
    EXPECT_STREQ(Actor::CamouflageKitName(3), "Models\\Camo\\BLCamo1.kit");
}


// Binding takes the engine sounds of the class, the hull axis from the box
// and the radar dish, which then turns half a circle a second.
TEST(ActorBehaviourTest, BindingReadsTheKitAndTheDishTurns)
{
    PhysicalWorld world;
    physicaltest::BoxKit box(Vector3(-10.0f, -4.0f, 0.0f), Vector3(10.0f, 4.0f, 6.0f));
    auto* dish = new KitModel(String("Radar Dish"));
    box.mKit.AddModel(dish, 0, 0);
    Actor& vehicle = world.Add<Actor>(Vector3(0, 0, 0));
    vehicle.mFlags |= kFlagWheeled;
    vehicle.mAbilities = kAbilityElectronicWarfare;
    // What is measured from the box is doubled: the hull runs from -10 x 2 to 10 x 2 along x, at
    // mid-height 3 x 2 = 6.
    vehicle.mScale = Vector3(2.0f, 2.0f, 2.0f);
    vehicle.mBoxMin = Vector3(-10.0f, -4.0f, 0.0f);
    vehicle.mBoxMax = Vector3(10.0f, 4.0f, 6.0f);
    vehicle.mModelKit = &box.mKit;
    vehicle.BindResources(nullptr);
    EXPECT_STREQ(static_cast<const char*>(vehicle.mEngineSoundNames[0]), "vm_swi.wav");
    EXPECT_STREQ(static_cast<const char*>(vehicle.mEngineSoundNames[3]), "vm_swmg.wav");
    EXPECT_FLOAT_EQ(vehicle.mHullRear.x, -20.0f);
    EXPECT_FLOAT_EQ(vehicle.mHullFront.x, 20.0f);
    EXPECT_FLOAT_EQ(vehicle.mHullFront.z, 6.0f);
    // Half the diagonal of the scaled cross-section: half width 4 x 2 = 8, half height 3 x 2 = 6,
    // and the root of 64 + 36 is 10.
    EXPECT_FLOAT_EQ(vehicle.mHullRadius, 10.0f);
    ASSERT_EQ(vehicle.mRadarDishPart, dish);

    // Half a circle a second for half a second is a quarter turn, so the dish's x axis ends up on
    // y.
    vehicle.Move(0.5f);
    const Vector3 turned = dish->mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(turned.x, 0.0f, 1e-3f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-3f);
    // The kit lives in box, which is destroyed before the world because it was declared later.
    // Without this line the vehicle would outlive the kit it points to.
    vehicle.mModelKit = nullptr;
}

// The ground class comes from the terrain: 30 on the road, 22.5 beside it
// for a template speed of 10.
TEST(ActorBehaviourTest, RoadGivesTheFullSpeed)
{
    PhysicalWorld world;
    world.Rules().GetForce(1)->mCommanderEffects = false;
    R_Road& road = world.Add<R_Road>(Vector3(950.0f, 1000.0f, 0.0f));
    // The road runs along y = 1000 from x 950 to 1250, and its points are in place before
    // BindResources.
    road.mPolyline.mPoints.At(0) = Vector2(950.0f, 1000.0f);
    road.mPolyline.mPoints.At(1) = Vector2(1250.0f, 1000.0f);
    road.mFilePoints = {Vector2(1250.0f, 1000.0f)};
    road.BindResources(nullptr);

    // 5 units off the road's middle, which still counts as road; 100 units off, further down, does
    // not.
    Actor& tank = world.Add<Actor>(Vector3(1100.0f, 1005.0f, 0.0f));
    tank.mMaxSpeed = 30.0f;
    // A standing tank would keep its old limit, so it has to be moving.
    tank.mVelocity = Vector3(5.0f, 0.0f, 0.0f);
    tank.UpdateSpeedLimit();
    EXPECT_EQ(tank.mGround, kGroundRoad);
    EXPECT_FLOAT_EQ(tank.mSpeedLimit, 30.0f);
    tank.mPosition = Vector3(1100.0f, 1100.0f, 0.0f);
    tank.UpdateSpeedLimit();
    EXPECT_EQ(tank.mPreviousGround, kGroundRoad);
    EXPECT_EQ(tank.mGround, kGroundOpen);
    EXPECT_FLOAT_EQ(tank.mSpeedLimit, 22.5f);
}

// Message 16 makes a weapon per named template, numbered in the order
// made, and the controller; names that stand for no weapon make nothing.
TEST(ActorBehaviourTest, EquippingMakesWeaponsAndTheController)
{
    PhysicalWorld world;
    auto* gun = new FakeWeapon;
    gun->mTemplateName = "Gun";
    world.Objects().AddTemplate(gun);
    Actor& vehicle = world.Add<Actor>(Vector3(10, 20, 0));
    vehicle.mWeaponTemplates[0] = "''";
    // Template slots 1 and 3 name the gun and become weapons 0 and 1: weapons are numbered without
    // gaps.
    vehicle.mWeaponTemplates[1] = "Gun";
    vehicle.mWeaponTemplates[2] = "";
    vehicle.mWeaponTemplates[3] = "Gun";
    Send(vehicle, kMsgCreateWeapons);
    ASSERT_NE(vehicle.mController, nullptr);
    EXPECT_TRUE(vehicle.mController->IsEnabled());
    EXPECT_EQ(vehicle.mWeaponCount, 2u);
    ASSERT_NE(vehicle.mWeapons[0], nullptr);
    ASSERT_NE(vehicle.mWeapons[1], nullptr);
    // One template used twice gives two separate weapons.
    EXPECT_NE(vehicle.mWeapons[0], vehicle.mWeapons[1]);
    EXPECT_EQ(vehicle.mWeapons[0]->mOwnerId, vehicle.mId);

    Actor& bare = world.Add<Actor>(Vector3(0, 0, 0));
    bare.mWeaponTemplates[0] = "''";
    Send(bare, kMsgCreateWeapons);
    // The controller is made even when no weapon is.
    EXPECT_NE(bare.mController, nullptr);
    EXPECT_EQ(bare.mWeaponCount, 0u);
}

// The loop and ramp rules of the engine sounds through a start and a stop.
TEST(ActorBehaviourTest, EngineSoundsKeepOrReplaceByTheStateBefore)
{
    PhysicalWorld world;
    Actor& vehicle = world.Add<Actor>(Vector3(0, 0, 0));
    const char* names[4] = {"vm_sti.wav", "vm_stu.wav", "vm_std.wav", "vm_stmg.wav"};
    for (int i = 0; i < 4; ++i)
        vehicle.mEngineSoundNames[i] = names[i];
    struct Step
    {
        MotionState state;
        MotionState previous;
        bool loopKept;
        bool rampKept;
        const char* loopName;
    };
    // The loop is kept only after idle (idle loop) or moving (moving loop);
    // the ramp only while the state repeats.
    const Step steps[] = {
        {kMotionIdle, kMotionIdle, false, true, "vm_sti.wav"},
        {kMotionStarting, kMotionIdle, true, false, "vm_sti.wav"},
        {kMotionStarting, kMotionStarting, false, true, "vm_sti.wav"},
        {kMotionMoving, kMotionStarting, false, true, "vm_stmg.wav"},
        {kMotionStopping, kMotionMoving, true, false, "vm_stmg.wav"},
        {kMotionIdle, kMotionStopping, false, true, "vm_sti.wav"},
    };
    // The steps run on one vehicle in order, so each finds the sounds left by the one before. In
    // the third, the loop is replaced although its name stays the same, because the state before
    // was starting and not idle.
    for (const Step& step : steps) {
        // Kept means the same buffer object afterwards, so the addresses are saved before the
        // call.
        const SoundBuffer* loop = vehicle.mEngineSound;
        const SoundBuffer* ramp = vehicle.mRampSound;
        const size_t before = world.mSounds->mPlayed.size();
        vehicle.mMotionState = step.state;
        vehicle.mPreviousMotionState = step.previous;
        vehicle.PlayEngineSounds();
        ASSERT_NE(vehicle.mEngineSound, nullptr);
        // Nothing was playing before the first step, so there is nothing to compare there.
        if (loop != nullptr) {
            EXPECT_EQ(vehicle.mEngineSound == loop, step.loopKept) << step.state << "/" << step.previous;
        }
        if (ramp != nullptr) {
            EXPECT_EQ(vehicle.mRampSound == ramp, step.rampKept) << step.state << "/" << step.previous;
        }
        // Every step plays something, even with the loop kept, and the entry at index before is
        // the first sound of this step.
        ASSERT_GT(world.mSounds->mPlayed.size(), before);
        // The loop is played first.
        EXPECT_EQ(world.mSounds->mPlayed[before].mName, step.loopName) << step.state << "/" << step.previous;
    }
}

} // namespace
