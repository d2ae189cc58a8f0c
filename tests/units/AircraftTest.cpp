// The two aircraft: the helicopter's placement, height band, climb, lean,
// crash and rotors; the aeroplane's drive, bank, speed, band, controls and
// engine sound.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DirectionTable.h"
#include "core/MathConstants.h"
#include "app/Options.h"
#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "core/Matrix3.h"
#include "game/GameMessages.h"
#include "game/OptionsScope.h"
#include "units/FixedWing.h"
#include "units/RotaryWing.h"
#include "units/SupportTestWorld.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::FakePlatoon;
using physicaltest::PhysicalWorld;


// Turns the object to the heading, level, keeping its world velocity.
void Face(PhysicalObject& object, float heading)
{
    // Heading and orientation hold the same yaw, an angle in radians about +z, and are written
    // together so that they agree; roll and pitch are dropped.
    object.mHeading = heading;
    object.mOrientation = Quat(Vector3(0.0f, 0.0f, 1.0f), heading);
    const Quat& q = object.mOrientation;
    // The conjugate of a unit quaternion is its inverse, so this undoes mOrientation. Whoever
    // writes mOrientation directly has to write this as well, or body and world axes disagree.
    object.mWorldToBody = Quat(-q.x, -q.y, -q.z, q.w);
    object.mInertia = Matrix3();
}

// A model box 4 units tall whose bottom lies 1 below the position.
void GiveBox(PhysicalObject& object)
{
    // Tests that want a given bottom height therefore place the object at that height plus 1: a
    // position z of 61 puts the bottom at 60.
    object.mBoxMin = Vector3(-3, -2, -1);
    object.mBoxMax = Vector3(3, 2, 3);
}

// A world with one helicopter in a platoon of force 1. The height and attitude tests build a fresh
// one for each case, so nothing a case changes reaches the next.
struct HelicopterWorld : PhysicalWorld
{
    HelicopterWorld()
    {
        platoon = &Add<FakePlatoon>(Vector3(0, 0, 0));
        platoon->mForce = 1;
        helicopter = &Add<RotaryWing>(Vector3(100, 100, 0));
        helicopter->mForce = 1;
        // The link is made both ways: the helicopter holds the platoon's id, and the platoon holds
        // the helicopter in slot 0 with a count of 1. The climb tests depend on it, because the
        // flight height comes from the platoon's mHighAltitude.
        helicopter->mOwnerUnitId = platoon->mId;
        // The lean test uses this same 60 as the forward speed at which the full 30 degree lean is
        // due.
        helicopter->mMaxSpeed = 60.0f;
        GiveBox(*helicopter);
        platoon->mVehicles[0] = helicopter;
        platoon->mVehicleCount = 1;
    }
    FakePlatoon* platoon;
    RotaryWing* helicopter;
};

// Both ends of the range count as outside: a bottom at exactly 25 or 125 is moved to 30, while 60
// and 124 stay. A start below the ground is lifted too: -10 puts the bottom at z 30, and binding
// raises it to 70.
TEST(RotaryWingTest, PlacedIntoTheAirOnBinding)
{
    struct Case
    {
        float bottomAboveGround;
        float expectedBottom;
    };
    // Ground at 40: outside (25, 125) the bottom goes to 30 above it.
    const Case cases[] = {
        {0.0f, 30.0f}, {-10.0f, 30.0f}, {25.0f, 30.0f}, {60.0f, 60.0f}, {124.0f, 124.0f}, {125.0f, 30.0f},
    };
    for (const Case& c : cases) {
        HelicopterWorld world;
        world.mTerrain.mGroundHeight = 40.0f;
        RotaryWing& h = *world.helicopter;
        h.mPosition.z = 40.0f + c.bottomAboveGround + 1.0f;
        // Binding does the placing, so the position and the terrain height must be set before this
        // call.
        h.BindResources(nullptr);
        EXPECT_NEAR(h.GetBottom() - 40.0f, c.expectedBottom, 1e-4f) << c.bottomAboveGround;
        EXPECT_TRUE(h.mAirborne);
    }
}

// The climb input is the height still to gain divided by 120, measured from the bottom of the box.
// The target is 30 above the surface, or 120 when the platoon flies high. From a bottom of 60 that
// gives -0.25 low and 0.5 high; with water at 20 the target is 50 and the input about -0.083.
TEST(RotaryWingTest, ClimbTowardsThePlatoonsFlightHeight)
{
    struct Case
    {
        bool high;
        float bottom;
        float water;
        float expected;
    };
    const Case cases[] = {
        {false, 60.0f, -100.0f, (30.0f - 60.0f) / 120.0f},
        {true, 60.0f, -100.0f, (120.0f - 60.0f) / 120.0f},
        // Over a lake the water is the ground.
        {false, 60.0f, 20.0f, (50.0f - 60.0f) / 120.0f},
    };
    for (const Case& c : cases) {
        HelicopterWorld world;
        // A level of -100 lies below the ground, so the ground counts as the surface; 20 lies
        // above it and takes over.
        world.mTerrain.mWaterLevel = c.water;
        world.platoon->mHighAltitude = c.high;
        world.helicopter->mPosition.z = c.bottom + 1.0f;
        EXPECT_NEAR(world.helicopter->ComputeClimbInput(), c.expected, 1e-5f) << c.high << " " << c.water;
    }
}

// Climb and lateral input are held to -1 to 1. Steering is a heading and is stored as given, and
// the throttle keeps even a 7. Two setters also have side effects: vertical control clears
// mControlFlag, and steering ends the rest state.
TEST(RotaryWingTest, ControlsAreClamped)
{
    RotaryWing h;
    h.mControlFlag = true;
    h.SetVerticalControl(3.0f);
    EXPECT_FLOAT_EQ(h.mClimb, 1.0f);
    EXPECT_FALSE(h.mControlFlag);
    h.SetLateralControl(-2.0f);
    EXPECT_FLOAT_EQ(h.mLateral, -1.0f);
    h.mAtRest = true;
    h.SetSteering(1.25f);
    EXPECT_FLOAT_EQ(h.mDesiredHeading, 1.25f);
    EXPECT_FALSE(h.mAtRest);
    h.SetThrottle(7.0f);
    EXPECT_FLOAT_EQ(h.mThrottle, 7.0f);
}

// At its top speed forward it leans 30 degrees nose down; standing it is
// level. The band keeps its bottom 25 to 125 above the ground.
TEST(RotaryWingTest, LeanAndHeightBand)
{
    struct Case
    {
        float forward;
        float bottom;
        float leanDegrees;
        float expectedBottom;
    };
    const Case cases[] = {
        {0.0f, 60.0f, 0.0f, 60.0f},
        {60.0f, 60.0f, 30.0f, 60.0f},
        {0.0f, 10.0f, 0.0f, 25.0f},
        {0.0f, 140.0f, 0.0f, 125.0f},
    };
    for (const Case& c : cases) {
        HelicopterWorld world;
        RotaryWing& h = *world.helicopter;
        Face(h, 0.0f);
        h.mAirborne = true;
        h.mPosition.z = c.bottom + 1.0f;
        h.mVelocity = Vector3(c.forward, 0.0f, 0.0f);
        // A step of zero time moves nothing, so any change of attitude or height comes from the
        // lean and the band and not from flight.
        h.Update(0.0f);
        // The body's +x axis is the nose. Leaning nose down by 30 degrees gives it a z of -0.5,
        // and asin(0.5) is the 30 degrees expected, hence the minus sign below.
        const Vector3 nose = h.mOrientation.Rotate(Vector3(1, 0, 0));
        EXPECT_NEAR(std::asin(-nose.z) / kDegreesToRadians, c.leanDegrees, 0.05f) << c.forward;
        EXPECT_NEAR(h.GetBottom(), c.expectedBottom, 1e-3f) << c.bottom;
        // The world velocity survives the new attitude.
        EXPECT_NEAR(h.GetWorldVelocity().x, c.forward, 1e-3f);
    }
}

// Tipped 31 degrees the helicopter crashes where the game runs; 30 does not.
TEST(RotaryWingTest, TipsOverAndCrashes)
{
    struct Case
    {
        float tiltDegrees;
        bool crashes;
    };
    // 30 is the edge case: the tilt has to exceed it before the helicopter crashes.
    const Case cases[] = {{31.0f, true}, {30.0f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        HelicopterWorld world;
        RotaryWing& h = *world.helicopter;
        h.mAirborne = true;
        // It starts with full hit points and inside its height band, which leaves the tilt as the
        // cause of a destroyed state.
        h.mMaxHitPoints = h.mHitPoints = 1000;
        h.mPosition.z = 61.0f;
        // The tilt is a roll about the nose axis, so the limit is tested sideways, unlike the
        // nose-down lean of forward flight.
        h.mOrientation = Quat(Vector3(1, 0, 0), c.tiltDegrees * kDegreesToRadians);
        h.mWorldToBody = Quat(-h.mOrientation.x, -h.mOrientation.y, -h.mOrientation.z, h.mOrientation.w);
        h.Update(0.0f);
        EXPECT_EQ(h.mDamageState == PhysicalObject::kDestroyed, c.crashes) << c.tiltDegrees;
    }
}

// A climb input of 1 turns the main rotor at 1.0 x pi x 3.6 rad/s, -1 at
// 2.0 x pi x 3.6; the tail rotor turns at 1.5 x pi x 5.
TEST(RotaryWingTest, RotorRates)
{
    struct Case
    {
        float climb;
        float mainRate;
    };
    // The three cases fit (1.5 - 0.5 x climb) x pi x 3.6, so the rotor slows as the climb input
    // grows. With no climb input the factor is 1.5.
    const Case cases[] = {{1.0f, 1.0f * kPi * 3.6f}, {-1.0f, 2.0f * kPi * 3.6f}, {0.0f, 1.5f * kPi * 3.6f}};
    for (const Case& c : cases) {
        ModelKit kit;
        auto* root = new KitModel(String("Fuselage"));
        root->AddChild(new KitModel(String("Main Rotor Blade")));
        root->AddChild(new KitModel(String("Tail Rotor Blade")));
        kit.AddModel(root, 0, 0);
        RotaryWing h;
        h.mModelKit = &kit;
        // The parts are looked up and assigned by hand, since this helicopter has no world and is
        // not bound. The names must match those given to the models above.
        h.mMainRotorPart = kit.FindPart(String("Main Rotor Blade"));
        h.mTailRotorPart = kit.FindPart(String("Tail Rotor Blade"));
        h.mClimb = c.climb;
        // A short step keeps the angles far below pi, where atan2 would wrap: the main rotor turns
        // about 0.113 to 0.226 rad and the tail rotor about 0.236.
        const float dt = 0.01f;
        h.Move(dt);
        // The main rotor turns about z, so a vector along x swings towards +y and atan2(y, x)
        // reads the angle.
        const Vector3 blade = h.mMainRotorPart->mOrientation.Rotate(Vector3(1, 0, 0));
        EXPECT_NEAR(std::atan2(blade.y, blade.x), c.mainRate * dt, 1e-4f) << c.climb;
        // The tail rotor turns about y, and a positive turn about y carries +x towards -z. That is
        // why z is negated in the check.
        const Vector3 tail = h.mTailRotorPart->mOrientation.Rotate(Vector3(1, 0, 0));
        EXPECT_NEAR(std::atan2(-tail.z, tail.x), 1.5f * kPi * 5.0f * dt, 1e-4f) << c.climb;
        // The kit is a local of this loop, so the helicopter lets go of it before its destructor
        // runs.
        h.mModelKit = nullptr;
    }
}

// ---- the aeroplane ----

TEST(FixedWingTest, TurnsTowardsTheDriveVectorAtItsLimit)
{
    struct Case
    {
        float driveDegrees;
        float expected;
    };
    // The torque is 0.75 times the angle to the drive vector, capped at the limit on either side.
    // 10 degrees gives about 0.131; 30 degrees would give 0.393 and is cut to 0.2945. The cap is
    // reached at 22.5 degrees.
    const Case cases[] = {
        {90.0f, FixedWing::kTurnLimit},
        {30.0f, FixedWing::kTurnLimit},
        {-90.0f, -FixedWing::kTurnLimit},
        {10.0f, 0.75f * 10.0f * kDegreesToRadians},
        {0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        FixedWing plane;
        Face(plane, 0.0f);
        plane.mDriveVector = Vector3(std::cos(c.driveDegrees * kDegreesToRadians), std::sin(c.driveDegrees * kDegreesToRadians), 0);
        plane.FixedWingDrive();
        EXPECT_NEAR(plane.mTorque.z, c.expected, 1e-5f) << c.driveDegrees;
        // Driving sets the velocity outright to 200 along the nose, with no acceleration and full
        // throttle, whatever the turn.
        EXPECT_EQ(plane.mVelocity, Vector3(200.0f, 0.0f, 0.0f));
        EXPECT_EQ(plane.mAcceleration, Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(plane.mThrottle, 1.0f);
    }
    // The cases above use the constant itself and would follow a change to it, so its value is
    // pinned here as a number.
    EXPECT_NEAR(FixedWing::kTurnLimit, 0.2945f, 1e-4f);
}

TEST(FixedWingTest, ControlsAndCommands)
{
    FixedWing plane;
    // The aeroplane cannot be throttled down this way: asking for 0 still leaves 1.
    plane.SetThrottle(0.0f);
    EXPECT_FLOAT_EQ(plane.mThrottle, 1.0f);
    plane.SetSteering(-3.0f);
    EXPECT_FLOAT_EQ(plane.mSteering, -1.0f);
    plane.SetVerticalControl(0.5f);
    EXPECT_FLOAT_EQ(plane.mVerticalControl, 0.5f);

    // Commands work in steps of 0.1: 0 and 1 steer down and up, 2 adds throttle, and 4 and 5 raise
    // and lower the vertical control. 8 zeroes all three values. 3 leaves them as they are but
    // still ends the rest state, whereas 9 and -1 change nothing at all.
    struct Case
    {
        int command;
        float steering;
        float throttle;
        float vertical;
        bool clearsRest;
    };
    // From steering 0.5, throttle 0.5, vertical 0.5.
    const Case cases[] = {
        {0, 0.4f, 0.5f, 0.5f, true}, {1, 0.6f, 0.5f, 0.5f, true}, {2, 0.5f, 0.6f, 0.5f, true},
        {3, 0.5f, 0.5f, 0.5f, true}, {4, 0.5f, 0.5f, 0.6f, true}, {5, 0.5f, 0.5f, 0.4f, true},
        {8, 0.0f, 0.0f, 0.0f, true}, {9, 0.5f, 0.5f, 0.5f, false}, {-1, 0.5f, 0.5f, 0.5f, false},
    };
    for (const Case& c : cases) {
        FixedWing p;
        p.mSteering = p.mThrottle = p.mVerticalControl = 0.5f;
        p.mAtRest = true;
        p.DriveCommand(c.command);
        EXPECT_NEAR(p.mSteering, c.steering, 1e-6f) << c.command;
        EXPECT_NEAR(p.mThrottle, c.throttle, 1e-6f) << c.command;
        EXPECT_NEAR(p.mVerticalControl, c.vertical, 1e-6f) << c.command;
        EXPECT_EQ(!p.mAtRest, c.clearsRest) << c.command;
    }
}

// Banks by 30 degrees at the full turn rate, flies at no more than its
// speed limit, and keeps 50 to 100 above the ground or water.
TEST(FixedWingTest, FlightBankSpeedAndBand)
{
    struct Case
    {
        const char* name;
        float spin;
        float speedLimit;
        float bottom;
        float water;
        float bankDegrees;
        float speed;
        float expectedBottom;
    };
    // The speed is the lesser of 200 and the limit, so a limit of 150 gives 150. The band is
    // measured from the higher of ground and water: over water at 40, a bottom of 60 is only 20 up
    // and is raised to 90.
    const Case cases[] = {
        {"straight", 0.0f, 300.0f, 70.0f, -100.0f, 0.0f, 200.0f, 70.0f},
        // Turning left at the full rate it lowers its left (+y) wing.
        {"turning", FixedWing::kTurnLimit, 300.0f, 70.0f, -100.0f, -30.0f, 200.0f, 70.0f},
        {"held to its limit", 0.0f, 150.0f, 70.0f, -100.0f, 0.0f, 150.0f, 70.0f},
        {"low", 0.0f, 300.0f, 30.0f, -100.0f, 0.0f, 200.0f, 50.0f},
        {"high", 0.0f, 300.0f, 120.0f, -100.0f, 0.0f, 200.0f, 100.0f},
        {"over water", 0.0f, 300.0f, 60.0f, 40.0f, 0.0f, 200.0f, 90.0f},
    };
    for (const Case& c : cases) {
        PhysicalWorld world;
        world.mTerrain.mWaterLevel = c.water;
        FixedWing& plane = world.Add<FixedWing>(Vector3(500, 500, c.bottom + 1.0f));
        GiveBox(plane);
        Face(plane, 0.0f);
        plane.mAirborne = true;
        plane.mAtRest = false;
        plane.mMaxSpeed = plane.mSpeedLimit = c.speedLimit;
        // Velocity and momentum are given the same spin, so that the turn rate reads alike from
        // either.
        plane.mAngularVelocity.z = c.spin;
        plane.mAngularMomentum.z = c.spin;
        plane.mInverseInertia = Matrix3();
        plane.Update(0.0f);
        // The body's +y axis is the left wing. A z of -0.5 means that wing is 30 degrees down,
        // which is the -30 of the turning case.
        const Vector3 side = plane.mOrientation.Rotate(Vector3(0, 1, 0));
        EXPECT_NEAR(std::asin(side.z) / kDegreesToRadians, c.bankDegrees, 0.1f) << c.name;
        EXPECT_NEAR(plane.mVelocity.x, c.speed, 1e-3f) << c.name;
        EXPECT_FLOAT_EQ(plane.mVelocity.y, 0.0f) << c.name;
        EXPECT_NEAR(plane.GetBottom(), c.expectedBottom, 1e-3f) << c.name;
    }
}

// The engine loop plays at the user's "3DSoundVolume" percent, placed with
// its distances, and deactivation silences it.
TEST(FixedWingTest, EngineSoundAtTheUsersVolume)
{
    PhysicalWorld world;
    OptionsScope options(world.mApp);
    // The volume is set before the first Update, since that is the call that starts the loop.
    options.Get().m3DSoundVolume = 60;
    FixedWing& plane = world.Add<FixedWing>(Vector3(300, 200, 80));
    plane.Update(0.0f);
    ASSERT_EQ(world.mSounds->mPlayed.size(), 1u);
    const auto& played = world.mSounds->mPlayed[0];
    EXPECT_EQ(played.mName, "vm_saf.wav");
    EXPECT_FLOAT_EQ(played.mVolume, 60.0f);
    EXPECT_FLOAT_EQ(played.mMinDistance, 100.0f);
    EXPECT_FLOAT_EQ(played.mMaxDistance, 1000.0f);
    EXPECT_NE(plane.mEngineLoop, nullptr);
    // A second Update finds the loop running and must not start another, so the count of played
    // sounds stays at 1.
    plane.Update(0.0f);
    EXPECT_EQ(world.mSounds->mPlayed.size(), 1u);

    MessageArg off(0);
    plane.HandleMessage(kMsgSetActive, &off, nullptr);
    EXPECT_EQ(plane.mEngineLoop, nullptr);
    // A destroyed aircraft stays silent.
    plane.mDamageState = PhysicalObject::kDestroyed;
    // Made active again by hand, so that the destroyed state alone accounts for the silence.
    plane.mActive = true;
    plane.Update(0.0f);
    EXPECT_EQ(plane.mEngineLoop, nullptr);
    EXPECT_EQ(world.mSounds->mPlayed.size(), 1u);
}

} // namespace

namespace {

// A helicopter of the high-flight platoon climbs from where it was placed
// and settles near 120 above the ground; two runs end in the same state.
std::string FlyHelicopter(float seconds)
{
    HelicopterWorld world;
    world.mTerrain.mGroundHeight = 40.0f;
    world.platoon->mHighAltitude = true;
    RotaryWing& h = *world.helicopter;
    // The bottom starts on the ground at 40, outside the placement range, so binding lifts it to
    // 30 above, which is the 70 checked below.
    h.mPosition.z = 41.0f;
    h.mMass = 3000.0f;
    h.UpdateBounds();
    // The box is given after UpdateBounds, so the heights below are measured with this box
    // whatever that call leaves behind.
    GiveBox(h);
    h.BindResources(nullptr);
    EXPECT_NEAR(h.GetBottom(), 70.0f, 1e-3f);
    for (int step = 0; step < static_cast<int>(seconds * 60.0f); ++step)
        h.Update(1.0f / 60.0f);
    // 40 seconds make 2400 steps. The tolerance of 3 allows for the climb input fading as the
    // target nears.
    EXPECT_NEAR(h.GetBottom() - 40.0f, 120.0f, 3.0f);
    std::ostringstream out;
    h.SaveState(out);
    return out.str();
}

TEST(RotaryWingTest, SettlesAtTheHighFlightHeight)
{
    const std::string first = FlyHelicopter(40.0f);
    // Each flight builds its own world, so equal saved states show that the result depends on
    // nothing left over from the first run.
    EXPECT_EQ(FlyHelicopter(40.0f), first);
}

// Driven ahead, the aeroplane flies at 200 inside its band.
TEST(FixedWingTest, FliesAtItsSpeedInsideItsBand)
{
    PhysicalWorld world;
    // The ground climbs with x, from 25 at the start to about 125 after ten seconds at 200, so the
    // band has to rise along the way.
    world.mTerrain.mHeight = [](float x, float) { return 20.0f + 0.05f * x; };
    // The bottom starts at 199, above the band's top of 125 at this x. The first Update must
    // already bring it down, as the loop checks from step 0.
    FixedWing& plane = world.Add<FixedWing>(Vector3(100, 500, 200));
    GiveBox(plane);
    plane.mMass = 15000.0f;
    plane.UpdateBounds();
    GiveBox(plane);
    // A limit above 200 keeps the cap from hiding the aeroplane's own speed.
    plane.mMaxSpeed = plane.mSpeedLimit = 210.0f;
    MessageArg x;
    x.SetFloat(1.0f);
    MessageArg y;
    y.SetFloat(0.0f);
    // The goal is sent as a direction, x in the first argument and y in the second; (1, 0) is
    // straight ahead.
    plane.HandleMessage(kMsgSetDriveGoal, &x, &y);
    for (int step = 0; step < 600; ++step) {
        plane.Update(1.0f / 60.0f);
        const float ground = world.mTerrain.GetSurfaceHeight(plane.mPosition);
        ASSERT_GE(plane.GetBottom(), ground + 50.0f - 1e-2f) << step;
        ASSERT_LE(plane.GetBottom(), ground + 100.0f + 1e-2f) << step;
    }
    EXPECT_NEAR(plane.GetWorldVelocity().Length(), 200.0f, 1.0f);
    // 600 steps are ten seconds, or 2000 units at full speed; passing 1900 leaves room for small
    // losses.
    EXPECT_GT(plane.mPosition.x, 100.0f + 190.0f * 10.0f);
}

} // namespace

namespace {

// A forward shot: a shared "Projectile" told the aircraft's position,
// orientation and body velocity, in that order.
TEST(FixedWingTest, FireForwardLaunchesAProjectile)
{
    supporttest::World world;
    world.AddMunitionTemplate("Projectile");
    FixedWing& plane = world.Add<FixedWing>(Vector3(10, 20, 90));
    plane.mVelocity = Vector3(200, 0, 0);
    plane.FireForward();
    // The order matters here, because the checks below pick position and velocity by index. The
    // orientation is checked only by its message number.
    const std::vector<int> expected = {kMsgSetPosition, kMsgSetOrientation, kMsgSetBodyVelocity};
    EXPECT_EQ(supporttest::LoggedNumbers(), expected);
    ASSERT_EQ(supporttest::Log().size(), 3u);
    // Asserted first, since the next line dereferences the pointer.
    ASSERT_NE(supporttest::Log()[0].mA1.GetVector3(), nullptr);
    EXPECT_EQ(*supporttest::Log()[0].mA1.GetVector3(), Vector3(10, 20, 90));
    ASSERT_NE(supporttest::Log()[2].mA1.GetVector3(), nullptr);
    EXPECT_EQ(*supporttest::Log()[2].mA1.GetVector3(), Vector3(200, 0, 0));

    // Without the template nothing is made or sent.
    supporttest::World bare;
    // Three messages were logged above, so the empty log expected below also relies on a new World
    // starting with a fresh one.
    FixedWing& other = bare.Add<FixedWing>(Vector3(0, 0, 90));
    other.FireForward();
    EXPECT_TRUE(supporttest::Log().empty());
}

} // namespace
