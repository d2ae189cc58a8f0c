// The tracked and the wheeled drive: clamps, drive commands, reversing,
// turning on the spot, turn shaping, and the dig-in and camouflage net.
#include <cmath>

#include <gtest/gtest.h>

#include "core/DirectionTable.h"
#include "core/MathConstants.h"
#include "core/Matrix3.h"
#include "terrain/Terrain.h"
#include "units/Tracked.h"
#include "units/Wheeled.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::PhysicalWorld;


// A vehicle facing heading (radians) with an identity inertia, so that the
// torque the drive sets is the angular acceleration it asks for.
template <typename T>
void Face(T& vehicle, float heading)
{
    vehicle.mHeading = heading;
    vehicle.mOrientation = Quat(Vector3(0.0f, 0.0f, 1.0f), heading);
    vehicle.mWorldToBody = Quat(-vehicle.mOrientation.x, -vehicle.mOrientation.y, -vehicle.mOrientation.z,
                                vehicle.mOrientation.w);
    vehicle.mInertia = Matrix3();
    vehicle.mMaxTurnRate = 1.71f;
}

Vector3 Towards(float degrees, float length)
{
    return Vector3(length * std::cos(degrees * kDegreesToRadians), length * std::sin(degrees * kDegreesToRadians), 0.0f);
}

TEST(GroundVehicleTest, InputsAreClamped)
{
    struct Case
    {
        const char* name;
        bool wheeled;
        float throttleIn;
        float throttle;
        float steeringIn;
        float steering;
    };
    const Case cases[] = {
        {"tracked high", false, 2.0f, 1.0f, 4.0f, kPi},
        {"tracked low", false, -1.0f, -0.5f, -4.0f, -kPi},
        {"wheeled high", true, 3.0f, 1.0f, 2.0f, 0.375f * kPi},
        {"wheeled low", true, -3.0f, -0.5f, -2.0f, -0.375f * kPi},
        {"within", true, 0.25f, 0.25f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        Tracked tracked;
        Wheeled wheeled;
        Actor& vehicle = c.wheeled ? static_cast<Actor&>(wheeled) : static_cast<Actor&>(tracked);
        vehicle.SetThrottle(c.throttleIn);
        vehicle.SetSteering(c.steeringIn);
        const float throttle = c.wheeled ? wheeled.mThrottle : tracked.mThrottle;
        const float steering = c.wheeled ? wheeled.mSteering : tracked.mSteering;
        EXPECT_FLOAT_EQ(throttle, c.throttle) << c.name;
        EXPECT_NEAR(steering, c.steering, 1e-5f) << c.name;
    }
}

TEST(GroundVehicleTest, DriveCommands)
{
    struct Case
    {
        int command;
        float throttle;
        float steering;
        bool brake;
    };
    // From throttle 0.5, steering 0.2 and the brake on.
    const Case cases[] = {
        {0, 0.5f, 0.1f, false}, {1, 0.5f, 0.3f, false}, {2, 0.6f, 0.2f, false},
        {3, 0.4f, 0.2f, false}, {8, 0.0f, 0.0f, true},  {5, 0.5f, 0.2f, true},
    };
    for (const Case& c : cases) {
        Tracked vehicle;
        vehicle.mThrottle = 0.5f;
        vehicle.mSteering = 0.2f;
        vehicle.mBrake = true;
        vehicle.DriveCommand(c.command);
        EXPECT_NEAR(vehicle.mThrottle, c.throttle, 1e-6f) << c.command;
        EXPECT_NEAR(vehicle.mSteering, c.steering, 1e-6f) << c.command;
        EXPECT_EQ(vehicle.mBrake, c.brake) << c.command;
    }
}

// Ahead it drives; behind, with the hull already facing the desired way,
// it reverses; off to the side it turns on the spot.
TEST(GroundVehicleTest, TrackedDrivesReversesOrTurnsOnTheSpot)
{
    struct Case
    {
        const char* name;
        float driveDegrees;
        float desiredDegrees;
        bool drives;
    };
    const Case cases[] = {
        {"ahead", 20.0f, 0.0f, true},
        {"behind, facing the desired way", 170.0f, 0.0f, true},
        {"behind, desired heading 90 off", 170.0f, 90.0f, false},
        {"to the side", 90.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        Tracked vehicle;
        Face(vehicle, 0.0f);
        vehicle.mDriveVector = Towards(c.driveDegrees, 10.0f);
        vehicle.mDesiredHeading = c.desiredDegrees * kDegreesToRadians;
        vehicle.TrackedDrive();
        const bool drives = vehicle.mAcceleration.Dot(vehicle.mAcceleration) > 0.0f;
        EXPECT_EQ(drives, c.drives) << c.name;
        EXPECT_FLOAT_EQ(vehicle.mAcceleration.z, 0.0f) << c.name;
        EXPECT_NE(vehicle.mTorque.z, 0.0f) << c.name;
    }
    // Reversing pushes the hull backwards.
    Tracked reversing;
    Face(reversing, 0.0f);
    reversing.mDriveVector = Towards(170.0f, 10.0f);
    reversing.TrackedDrive();
    EXPECT_LT(reversing.mAcceleration.x, 0.0f);
}

// A standing vehicle turns to its desired heading: three quarters of a
// small error, at most the turn rate.
TEST(GroundVehicleTest, TurnShaping)
{
    struct Case
    {
        float error;
        float spin;
        float expected;
    };
    const Case cases[] = {
        {0.4f, 0.0f, 0.3f},
        {-0.4f, 0.0f, -0.3f},
        {3.0f, 0.0f, 1.71f},
        {1.0f, 0.0f, 1.0f},
        {0.4f, 0.2f, 0.3f + 4.5f * 0.2f},
        {0.0f, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        Tracked vehicle;
        Face(vehicle, 1.0f);
        vehicle.mDesiredHeading = 1.0f + c.error;
        vehicle.mAngularVelocity.z = c.spin;
        vehicle.TrackedDrive();
        EXPECT_NEAR(vehicle.mTorque.z, c.expected, 1e-5f) << c.error << " spin " << c.spin;
    }
}

// Length 2 (|m|^2 = 4) turns a tracked vehicle but not a wheeled one, and
// a standing wheeled vehicle never turns to its desired heading.
TEST(GroundVehicleTest, WheeledDoesNotTurnWhileStanding)
{
    struct Case
    {
        const char* name;
        Vector3 drive;
        float desiredDegrees;
        bool trackedTurns;
        bool wheeledTurns;
    };
    const Case cases[] = {
        {"short drive vector", Towards(30.0f, 2.0f), 0.0f, true, false},
        {"standing, desired heading 30 off", Vector3(0, 0, 0), 30.0f, true, false},
        {"long drive vector", Towards(30.0f, 10.0f), 0.0f, true, true},
    };
    for (const Case& c : cases) {
        Tracked tracked;
        Wheeled wheeled;
        Face(tracked, 0.0f);
        Face(wheeled, 0.0f);
        tracked.mDriveVector = wheeled.mDriveVector = c.drive;
        tracked.mDesiredHeading = wheeled.mDesiredHeading = c.desiredDegrees * kDegreesToRadians;
        tracked.TrackedDrive();
        wheeled.WheeledDrive();
        EXPECT_EQ(tracked.mTorque.z != 0.0f, c.trackedTurns) << c.name;
        EXPECT_EQ(wheeled.mTorque.z != 0.0f, c.wheeledTurns) << c.name;
    }
}

// With the desired heading 30 degrees off the hull the forward push is
// halved and the drag made up by 0.4 instead of 0.9.
TEST(GroundVehicleTest, WheeledForwardPush)
{
    struct Case
    {
        float desiredDegrees;
        float expected;
    };
    // Drive vector 20 ahead, body speed 10 forward.
    const Case cases[] = {
        {0.0f, 10.0f + 3.0f * 0.9f * 10.0f},
        {20.0f, 10.0f + 3.0f * 0.9f * 10.0f},
        {25.0f, 10.0f * 0.5f + 3.0f * 0.9f * 10.0f},
        {30.0f, 10.0f * 0.5f + 3.0f * 0.9f * 10.0f},
        {50.0f, 10.0f * 0.5f + 3.0f * 0.4f * 10.0f},
        {10.0f, 10.0f + 3.0f * 0.9f * 10.0f},
    };
    for (const Case& c : cases) {
        Wheeled vehicle;
        Face(vehicle, 0.0f);
        vehicle.mVelocity = Vector3(10.0f, 0.0f, 0.0f);
        vehicle.mDriveVector = Vector3(20.0f, 0.0f, 0.0f);
        vehicle.mDesiredHeading = c.desiredDegrees * kDegreesToRadians;
        vehicle.WheeledDrive();
        EXPECT_NEAR(vehicle.mAcceleration.x, c.expected, 1e-4f) << c.desiredDegrees;
        EXPECT_FLOAT_EQ(vehicle.mAcceleration.z, 0.0f);
    }
}

// No drive in the air or as a wreck.
TEST(GroundVehicleTest, NoDriveAirborneOrDestroyed)
{
    for (int airborne = 0; airborne < 2; ++airborne) {
        Tracked tracked;
        Wheeled wheeled;
        for (Actor* vehicle : {static_cast<Actor*>(&tracked), static_cast<Actor*>(&wheeled)}) {
            vehicle->mInertia = Matrix3();
            vehicle->mDriveVector = Vector3(10.0f, 10.0f, 0.0f);
            vehicle->mAirborne = airborne != 0;
            if (airborne == 0)
                vehicle->mDamageState = PhysicalObject::kDestroyed;
            vehicle->ApplyControls(Vector3(0, 0, -29.4f));
            EXPECT_EQ(vehicle->mAcceleration, Vector3(0, 0, 0));
            EXPECT_EQ(vehicle->mTorque, Vector3(0, 0, 0));
        }
    }
}

// Fortified with its delay run out a tracked vehicle digs in 9 pieces a
// second up to 8; driving off takes the ring away as fast. The camouflage
// net of a wheeled vehicle grows and shrinks the same way.
TEST(GroundVehicleTest, DigInAndCamouflageNet)
{
    PhysicalWorld world;
    Tracked& tank = world.Add<Tracked>(Vector3(100, 100, 0));
    tank.mFortified = true;
    tank.mConcealmentDelay = 0.0f;
    tank.Move(0.5f);
    EXPECT_FLOAT_EQ(tank.mDigIn, 4.5f);
    tank.Move(1.0f);
    EXPECT_FLOAT_EQ(tank.mDigIn, 8.0f);
    tank.mFortified = false;
    tank.Move(0.5f);
    EXPECT_FLOAT_EQ(tank.mDigIn, 3.5f);
    tank.Move(0.5f);
    EXPECT_FLOAT_EQ(tank.mDigIn, 0.0f);
    // A running delay holds the dig-in back.
    tank.mFortified = true;
    tank.mConcealmentDelay = 6.0f;
    tank.Move(0.5f);
    EXPECT_FLOAT_EQ(tank.mDigIn, 0.0f);

    Wheeled& scout = world.Add<Wheeled>(Vector3(200, 100, 0));
    scout.mCamouflaged = true;
    scout.Move(8.0f / 9.0f);
    EXPECT_NEAR(scout.mCamoNet, 8.0f, 1e-5f);
    scout.mCamouflaged = false;
    scout.Move(4.0f / 9.0f);
    EXPECT_NEAR(scout.mCamoNet, 4.0f, 1e-5f);
    // A destroyed vehicle's animation step does nothing.
    scout.mDamageState = PhysicalObject::kDestroyed;
    scout.Move(1.0f);
    EXPECT_NEAR(scout.mCamoNet, 4.0f, 1e-5f);
}

// The HMMWV runs on a track on winter maps only; other names never do.
TEST(GroundVehicleTest, WinterTrackOfTheHMMWV)
{
    PhysicalWorld world;
    struct Case
    {
        const char* name;
        int32_t season;
        bool track;
    };
    const Case cases[] = {
        {"HMMWV", Terrain::kSeasonWinter, true},   {"HMMWV-TOW", Terrain::kSeasonWinter, true},
        {"HMMWV", Terrain::kSeasonSummer, false},  {"HMMWV", Terrain::kSeasonDesert, false},
        {"Truck", Terrain::kSeasonWinter, false},  {"hmmwv", Terrain::kSeasonWinter, false},
    };
    for (const Case& c : cases) {
        world.mTerrain.mSeason = c.season;
        Wheeled vehicle;
        vehicle.mGameName = c.name;
        EXPECT_EQ(vehicle.UsesWinterTrack(), c.track) << c.name << " " << c.season;
    }
}

} // namespace
