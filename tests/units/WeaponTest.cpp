#include "units/Weapon.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Angles.h"
#include "core/MathConstants.h"
#include "core/RandomGenerator.h"
#include "fixtures/FloatBits.h"
#include "fixtures/LogCapture.h"
#include "fixtures/WeaponRecords.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "units/WeaponTestWorld.h"
#include "world/ObjectClassRegistry.h"
#include "world/WorldAccess.h"

namespace {

using fixtures::FloatBits;
using supporttest::Log;
using weapontest::GunKit;
using weapontest::TestVehicle;

std::vector<uint8_t> WeaponBytes(const fixtures::WeaponRecord& record)
{
    fixtures::MissionWriter writer;
    fixtures::WriteWeaponData(writer, fixtures::GameObjectRecord{}, record);
    return writer.Data();
}

bool ReadWeapon(std::vector<uint8_t> bytes, size_t keep, Weapon& weapon)
{
    FILE* file = fmemopen(bytes.data(), keep, "rb");
    const bool ok = weapon.ReadTemplate(file);
    std::fclose(file);
    return ok;
}

TEST(WeaponTest, TemplateReadsTwentyFiveFields)
{
    fixtures::WeaponRecord record = fixtures::MissileLauncherRecord();
    record.emittor = "Left_Tube";
    record.rotator = "''";
    record.elevator = "Barrel";
    record.fixedRotator = 0;
    record.firingSound = "wf_ml_1.wav";
    record.muzzleFlash = "''";
    const std::vector<uint8_t> bytes = WeaponBytes(record);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(GameObject::kTemplateSize + Weapon::kTemplateSize));

    std::unique_ptr<GameObject> object(CreateObjectByClassName("Weapon"));
    auto* weapon = dynamic_cast<Weapon*>(object.get());
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->mFlags & kFlagWeapon, kFlagWeapon);
    EXPECT_FALSE(weapon->mAttached);
    ASSERT_TRUE(ReadWeapon(bytes, bytes.size(), *weapon));
    EXPECT_EQ(std::string(weapon->mEmittorName), "Left Tube");
    EXPECT_EQ(weapon->mRotatorName.Length(), 0);
    EXPECT_EQ(std::string(weapon->mElevatorName), "Barrel");
    EXPECT_NEAR(weapon->mRotatorMin, -kPi, 1e-5f);
    EXPECT_NEAR(weapon->mRotatorRate, 45.0f * kPi / 180.0f, 1e-6f);
    EXPECT_NEAR(weapon->mElevatorMax, 45.0f * kPi / 180.0f, 1e-6f);
    EXPECT_EQ(weapon->mMinRange, 50);
    EXPECT_EQ(weapon->mMaxRange, 880);
    EXPECT_EQ(weapon->mSalvoSize, 2);
    EXPECT_FLOAT_EQ(weapon->mReloadTime, 8.0f);
    EXPECT_FALSE(weapon->mFixedRotator);
    EXPECT_EQ(weapon->mDamage, record.damage);
    // The sound keeps its underscores; the flash keeps "''".
    EXPECT_EQ(std::string(weapon->mFiringSound), "wf_ml_1.wav");
    EXPECT_EQ(std::string(weapon->mMuzzleFlashTemplate), "''");
    EXPECT_EQ(weapon->mKind, kWeaponMissile);
    EXPECT_TRUE(weapon->mNumberedEmittors);
    EXPECT_FLOAT_EQ(weapon->mMotionReference, 300.0f);
}

TEST(WeaponTest, ShortTemplateFailsWithTheNameOfTheMissingField)
{
    const std::vector<uint8_t> bytes = WeaponBytes(fixtures::TankGunRecord());
    const size_t base = GameObject::kTemplateSize;
    struct Case
    {
        const char* name;
        size_t keep;
        const char* line; // empty: no line
    };
    const Case cases[] = {
        {"emittor", base + 10, "Error reading Emittor"},
        {"rotator", base + 40, "Error reading Rotator"},
        {"rotator rate", base + 72, ""},
        {"elevator", base + 80, "Error reading Elevator"},
        {"firing sound", base + 96 + 15 * 4 + 4, "Error reading FiringSound"},
        {"flash", base + 96 + 16 * 4 + 32 + 10, "Error reading Muzzle Flash Template name"},
        {"motion reference", bytes.size() - 1, ""},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        Weapon weapon;
        EXPECT_FALSE(ReadWeapon(bytes, c.keep, weapon)) << c.name;
        if (c.line[0] != 0)
            EXPECT_NE(log.Joined().find(c.line), std::string::npos) << c.name << ": " << log.Joined();
        else
            EXPECT_EQ(log.Joined().find("Error reading"), std::string::npos) << c.name;
    }
}

TEST(WeaponTest, StatesRoundTripTheTemplateFieldsOnly)
{
    Weapon original;
    std::vector<uint8_t> bytes = WeaponBytes(fixtures::MachineGunRecord());
    ASSERT_TRUE(ReadWeapon(bytes, bytes.size(), original));
    original.mEmittorName = "Gun Tip";
    original.mLastFireTime = 12.0f;

    std::stringstream binary;
    ASSERT_TRUE(original.SaveState(binary));
    std::stringstream base;
    ASSERT_TRUE(original.GameObject::SaveState(base));
    // The aim follows the stored fields; a weapon that has found no part of
    // a kit keeps no turret pose.
    EXPECT_EQ(binary.str().size(), base.str().size() + Weapon::kStateSize + Weapon::kAimStateSize);
    std::stringstream text;
    ASSERT_TRUE(original.DumpState(text));

    for (bool asText : {false, true}) {
        Weapon copy;
        std::istringstream in(asText ? text.str() : binary.str());
        ASSERT_TRUE(asText ? copy.ReadState(in) : copy.LoadState(in)) << asText;
        EXPECT_EQ(std::string(copy.mEmittorName), "Gun Tip") << asText;
        EXPECT_EQ(copy.mRotatorName.Length(), 0) << asText;
        EXPECT_EQ(copy.mElevatorName.Length(), 0) << asText;
        EXPECT_EQ(copy.mSalvoSize, 5) << asText;
        EXPECT_FLOAT_EQ(copy.mReloadTime, 0.5f) << asText;
        EXPECT_TRUE(copy.mFixedRotator && copy.mMountedOnMainWeapon && copy.mSlavedToMainWeapon) << asText;
        EXPECT_EQ(std::string(copy.mFiringSound), "wf_mg1.wav") << asText;
        EXPECT_EQ(copy.mKind, kWeaponMachineGun) << asText;
        EXPECT_EQ(std::string(copy.mMuzzleFlashTemplate), "''") << asText;
        EXPECT_FLOAT_EQ(copy.mMuzzleFlashScale, 0.5f) << asText;
        EXPECT_FLOAT_EQ(copy.mLastFireTime, 0.0f) << asText;
    }

    // Cut states fail and change nothing.
    const std::string full = binary.str();
    for (size_t keep : {size_t{GameObject::kStateSize + 20}, full.size() - 1}) {
        Weapon cut;
        std::istringstream in(full.substr(0, keep));
        EXPECT_FALSE(cut.LoadState(in)) << keep;
        EXPECT_EQ(std::string(cut.mEmittorName), "Muzzle Tip") << keep;
        EXPECT_EQ(cut.mSalvoSize, 1) << keep;
    }
    const std::string fullText = text.str();
    Weapon cutText;
    std::istringstream shortText(fullText.substr(0, fullText.size() - 4));
    EXPECT_FALSE(cutText.ReadState(shortText));
    EXPECT_EQ(cutText.mSalvoSize, 1);
}

TEST(WeaponTest, CloneCopiesTemplateFieldsAndResetsTheRest)
{
    Weapon original;
    original.mSalvoSize = 4;
    original.mMotionReference = 90.0f;
    original.mNumberedEmittors = true;
    original.mEmittorCounter = 3;
    original.mRotatorOnTarget = true;
    original.mOwnerId = 7;
    std::unique_ptr<GameObject> clone(original.Clone());
    auto* copy = dynamic_cast<Weapon*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mSalvoSize, 4);
    EXPECT_FLOAT_EQ(copy->mMotionReference, 90.0f);
    EXPECT_TRUE(copy->mNumberedEmittors);
    EXPECT_EQ(copy->mEmittorCounter, 0);
    EXPECT_FALSE(copy->mRotatorOnTarget);
    EXPECT_EQ(copy->mOwnerId, kNoObjectId);
    EXPECT_FALSE(copy->mAttached);
    EXPECT_EQ(copy->mFlags & kFlagWeapon, kFlagWeapon);
}

TEST(WeaponTest, IdleOffsetsAndSoundVariants)
{
    struct Offset
    {
        int formation;
        int slot;
        float expected;
    };
    const Offset offsets[] = {{1, 3, 0.3f}, {2, 4, -1.2f}, {3, 2, -0.9f}, {4, 3, 0.0f},
                              {2, -1, 0.0f}, {5, 1, 0.0f}, {-1, 1, 0.0f}};
    for (const Offset& o : offsets)
        EXPECT_FLOAT_EQ(Weapon::IdleOffset(o.formation, o.slot), o.expected) << o.formation << "/" << o.slot;

    struct Variant
    {
        const char* name;
        int variant;
        const char* expected;
    };
    const Variant variants[] = {
        {"wf_mg1.wav", 2, "wf_mg2.wav"}, {"wf_mg1.wav", 3, "wf_mg3.wav"}, {"a.wav", 2, "2.wav"}, {"mg.w", 2, "mg.w"}};
    for (const Variant& v : variants)
        EXPECT_EQ(std::string(Weapon::SoundVariantName(String(v.name), v.variant)), v.expected) << v.name;
}

TEST(WeaponTest, NormalDeviatesHaveTheirSpreadAndNeverFail)
{
    RandomGenerator random(77);
    double sum = 0.0;
    double squares = 0.0;
    const int pairs = 20000;
    for (int i = 0; i < pairs; ++i) {
        float g1 = 0.0f;
        float g2 = 0.0f;
        Weapon::NormalPair(random, 20.0f, g1, g2);
        ASSERT_TRUE(std::isfinite(g1) && std::isfinite(g2));
        sum += g1 + g2;
        squares += g1 * g1 + g2 * g2;
    }
    const double mean = sum / (2 * pairs);
    const double sigma = std::sqrt(squares / (2 * pairs) - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.5);
    EXPECT_NEAR(sigma, 20.0, 0.5);
}

TEST(WeaponTest, ReloadIsStrictlyAfterTheReloadTime)
{
    weapontest::World world;
    Weapon weapon;
    weapon.mLastFireTime = 10.0f;
    weapon.mReloadTime = 3.0f;
    world.AdvanceClock(13.0f);
    EXPECT_FALSE(weapon.IsReloaded());
    world.AdvanceClock(0.01f);
    EXPECT_TRUE(weapon.IsReloaded());
}

// The artillery's angle search meets the shell's drop within 5 units over
// a table of ranges and heights.
TEST(WeaponTest, HighAngleSolveLandsOnTheTarget)
{
    weapontest::World world;
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::HowitzerRecord());
    struct Case
    {
        float range;
        float height;
    };
    const Case cases[] = {{300, 0}, {500, 0}, {800, 0}, {880, 20}, {600, -15}, {400, 40}};
    for (const Case& c : cases) {
        float pitch = 0.0f;
        float yaw = 0.0f;
        // The turret already points at the target: no turning time.
        const bool hits = weapon.SolveBallistic(Vector3(c.range, 0.0f, c.height), Vector3(0, 0, 0), false, pitch, yaw);
        EXPECT_TRUE(hits) << c.range << "/" << c.height;
        // (a + pi/4) / 2 for a search angle a in [0, pi/2).
        EXPECT_GT(pitch, kPi / 8.0f) << c.range;
        EXPECT_LT(pitch, kPi / 2.0f) << c.range;
        EXPECT_NEAR(yaw, 0.0f, 1e-4f) << c.range;
    }
}

TEST(WeaponTest, DirectSolveAimsLowAlongTheBearing)
{
    weapontest::World world;
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    vehicle.mHeading = 0.5f;
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
    for (float range : {100.0f, 500.0f, 850.0f}) {
        float pitch = 1.0f;
        float yaw = 0.0f;
        weapon.SolveBallistic(Vector3(-range, 0.0f, 0.0f), Vector3(0, 0, 0), true, pitch, yaw);
        EXPECT_GE(pitch, 0.0f) << range;
        EXPECT_LT(pitch, kPi / 16.0f) << range;
        // Yaw relative to the hull: pi - 0.5, wrapped.
        EXPECT_NEAR(yaw, kPi - 0.5f, 1e-4f) << range;
    }
}

TEST(WeaponTest, TurretTurnsAtItsRateAndReportsOnTarget)
{
    weapontest::World world;
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& enemy = world.AddVehicle(Vector3(0, 500, 0), 2, nullptr);
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
    vehicle.SetTargetObject(enemy.mId);
    ASSERT_TRUE(vehicle.mTarget.IsEngageable());

    weapon.Update(0.1f);
    const float step = weapon.GetPartHeading();
    // One step of at most 0.6..1.0 x 45 degrees a second.
    EXPECT_GT(step, 0.6f * (kPi / 4.0f) * 0.1f - 1e-5f);
    EXPECT_LT(step, (kPi / 4.0f) * 0.1f + 1e-5f);
    EXPECT_FALSE(weapon.mRotatorOnTarget);
    for (int i = 0; i < 100; ++i)
        weapon.Update(0.1f);
    EXPECT_NEAR(weapon.GetPartHeading(), kHalfPi, 0.1f);
    EXPECT_TRUE(weapon.mRotatorOnTarget);
    EXPECT_TRUE(weapon.mElevatorOnTarget);
}

// A turret whose limits meet behind it (-180 and 180 degrees), standing
// at one limit with its target across the back, turns the long way round
// inside its limits until it is on target, as does a turret with a narrower
// arc whose short way is blocked by a limit; the coaxial machine gun on it
// is on target with it, also just across the back.
TEST(WeaponTest, TurretWithItsTargetAcrossALimitTurnsTheLongWayRound)
{
    struct Case
    {
        const char* name;
        float minDegrees;
        float maxDegrees;
        float startYaw;  // radians, relative to the hull
        Vector3 enemyAt; // the vehicle stands at the origin facing +x
    };
    const Case cases[] = {
        {"at the 180 limit, target at -50 degrees", -180.0f, 180.0f, kPi - 0.001f, Vector3(300.0f, -360.0f, 0.0f)},
        {"at the -180 limit, target at 120 degrees", -180.0f, 180.0f, -kPi + 0.001f, Vector3(-250.0f, 430.0f, 0.0f)},
        {"at the 170 limit of a narrower arc, target at -100 degrees", -170.0f, 170.0f, 170.0f * kPi / 180.0f,
         Vector3(-80.0f, -460.0f, 0.0f)},
        {"near the back, target just across it", -180.0f, 180.0f, 3.0f, Vector3(-470.0f, -5.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        weapontest::World world;
        GunKit kit({"Muzzle Tip", "Gun Tip"});
        TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
        TestVehicle& enemy = world.AddVehicle(c.enemyAt, 2, nullptr);
        fixtures::WeaponRecord record = fixtures::TankGunRecord();
        record.rotatorMinDegrees = c.minDegrees;
        record.rotatorMaxDegrees = c.maxDegrees;
        Weapon& main = world.AddWeapon(vehicle, record, 0);
        Weapon& coaxial = world.AddWeapon(vehicle, fixtures::MachineGunRecord(), 1);
        kit.mTurret->mOrientation = Quat(Vector3::kZAxis, c.startYaw);
        vehicle.SetTargetObject(enemy.mId);
        const float bearing = std::atan2(c.enemyAt.y, c.enemyAt.x);
        // A whole turn at the slowest rate (0.6 x 45 degrees a second)
        // takes under 14 s.
        for (int i = 0; i < 140 && !main.mRotatorOnTarget; ++i) {
            main.Update(0.1f);
            coaxial.Update(0.1f);
            const float yaw = main.GetPartHeading();
            EXPECT_GE(yaw, c.minDegrees * kPi / 180.0f - 1e-4f) << c.name;
            EXPECT_LE(yaw, c.maxDegrees * kPi / 180.0f + 1e-4f) << c.name;
        }
        EXPECT_TRUE(main.mRotatorOnTarget) << c.name << ": the turret stays at " << main.GetPartHeading();
        EXPECT_NEAR(std::remainder(main.GetPartHeading() - bearing, 2.0f * kPi), 0.0f, 0.1f) << c.name;
        coaxial.Update(0.1f);
        EXPECT_TRUE(coaxial.mRotatorOnTarget) << c.name;
    }
}

// The update reads the rotator's and the elevator's angles once; its aim
// must be exactly the solve that reads them itself, for separate parts and
// for one part serving as both, with parts not kept at unit length.
TEST(WeaponTest, UpdateAimsExactlyAsTheSolveReadingThePartsItself)
{
    struct Case
    {
        const char* elevator;
        Vector3 target;
        Vector3 targetVelocity;
    };
    const Case cases[] = {
        {"Barrel", Vector3(120.0f, 340.0f, 6.0f), Vector3(4.0f, -2.0f, 0.0f)},
        {"Barrel", Vector3(-300.0f, -80.0f, -12.0f), Vector3(0.0f, 7.0f, 0.5f)},
        {"Turret", Vector3(250.0f, 60.0f, 3.0f), Vector3(-5.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        weapontest::World world;
        GunKit kit({"Muzzle Tip"});
        TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
        vehicle.mHeading = 0.4f;
        vehicle.mOrientation = Quat(Vector3::kZAxis, 0.4f);
        vehicle.mVelocity = Vector3(3.0f, 0.0f, 0.0f);
        TestVehicle& enemy = world.AddVehicle(c.target, 2, nullptr);
        enemy.mVelocity = c.targetVelocity;
        fixtures::WeaponRecord record = fixtures::TankGunRecord();
        record.elevator = c.elevator;
        Weapon& weapon = world.AddWeapon(vehicle, record);
        vehicle.SetTargetObject(enemy.mId);
        // The first update finds the parts.
        weapon.Update(0.1f);
        for (int tick = 0; tick < 5; ++tick) {
            // Turned a little off unit length, as normalising leaves them.
            kit.mTurret->mOrientation = QuatMultiply(kit.mTurret->mOrientation, Quat(1e-4f, 0.0f, 0.0f, 1.0f));
            const Vector3 r = enemy.mPosition - vehicle.mPosition;
            const Vector3 v = enemy.GetWorldVelocity() - vehicle.GetWorldVelocity();
            float pitch = 0.0f;
            float yaw = 0.0f;
            weapon.SolveBallistic(r, v, true, pitch, yaw);
            yaw = WrapTurn(yaw);
            weapon.Update(0.1f);
            EXPECT_EQ(weapon.mDesiredPitch, pitch) << c.elevator << " tick " << tick;
            EXPECT_EQ(weapon.mDesiredYaw, yaw) << c.elevator << " tick " << tick;
        }
    }
}

bool SameBits(const Quat& a, const Quat& b)
{
    return FloatBits(a.x) == FloatBits(b.x) && FloatBits(a.y) == FloatBits(b.y) && FloatBits(a.z) == FloatBits(b.z) && FloatBits(a.w) == FloatBits(b.w);
}

// The parts' angles are remembered by orientation: asked about each of a
// row of orientations (repeated, alternating, and two that differ only in
// the sign of zeros, whose yaws are pi and -pi), the weapon answers
// exactly what the angle computed afresh is.
TEST(WeaponTest, RememberedPartAnglesAreExactlyTheComputedOnes)
{
    weapontest::World world;
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
    weapon.Update(0.1f);
    ASSERT_EQ(weapon.mRotatorPart, kit.mTurret);
    ASSERT_EQ(weapon.mElevatorPart, kit.mBarrel);

    // The X axis turned to (-1, +-0, ...): the zero's sign follows x's.
    const Quat halfTurn(0.0f, 0.6f, -0.8f, 0.0f);
    const Quat halfTurnNegativeZeros(-0.0f, 0.6f, -0.8f, 0.0f);
    ASSERT_EQ(Weapon::YawOf(halfTurn), kPi);
    ASSERT_EQ(Weapon::YawOf(halfTurnNegativeZeros), -kPi);
    const Quat raised = Quat(Vector3::kYAxis, -0.2f);
    const Quat row[] = {halfTurn, halfTurn, halfTurnNegativeZeros, halfTurn, raised, raised, Quat(0.1f, 0.2f, 0.3f, 0.9f),
                        raised, Quat(0.1f, 0.2f, 0.3f, 0.9f)};
    for (size_t i = 0; i < std::size(row); ++i) {
        kit.mTurret->mOrientation = row[i];
        kit.mBarrel->mOrientation = row[std::size(row) - 1 - i];
        EXPECT_EQ(FloatBits(weapon.GetPartHeading()), FloatBits(Weapon::YawOf(row[i]))) << i;
        EXPECT_EQ(FloatBits(weapon.GetPartPitch()), FloatBits(Weapon::PitchOf(row[std::size(row) - 1 - i]))) << i;
    }
}

// The rotator's turns are remembered by orientation and angle: a row of
// turns (repeated, alternating between two orientations, by +0 and -0,
// after a real turn) ends each one exactly where turning afresh does.
TEST(WeaponTest, RememberedTurnsEndExactlyWhereTurningAfreshDoes)
{
    const auto turn = [](Quat& q, float angle) {
        q *= Quat(Vector3::kZAxis, angle);
        q.Normalize();
    };
    const Quat a(0.0f, 0.0f, 0.6f, 0.8f);
    const Quat b(-0.0f, 0.0f, 0.6f, 0.8f);
    const Quat c(0.01f, -0.02f, 0.7f, 0.71f);
    struct Step
    {
        Quat from;
        float angle;
    };
    const Step steps[] = {{a, 0.0f}, {a, 0.0f},  {a, -0.0f}, {b, 0.0f},   {a, 0.0f}, {b, 0.0f},
                          {c, 0.0f}, {c, 0.1f},  {c, 0.0f},  {c, 0.1f},   {a, 0.3f}, {c, -0.0f}};
    PartTurnMemo memo;
    for (size_t i = 0; i < std::size(steps); ++i) {
        Quat remembered = steps[i].from;
        memo.Apply(remembered, steps[i].angle, turn);
        Quat fresh = steps[i].from;
        turn(fresh, steps[i].angle);
        EXPECT_TRUE(SameBits(remembered, fresh)) << "step " << i;
    }
}

TEST(WeaponTest, FixedRotatorWithoutPartFollowsTheHull)
{
    weapontest::World world;
    GunKit kit({"Gun Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& enemy = world.AddVehicle(Vector3(300, 0, 0), 2, nullptr);
    fixtures::WeaponRecord record = fixtures::MachineGunRecord();
    record.slavedToMainWeapon = 0;
    Weapon& weapon = world.AddWeapon(vehicle, record, 1);
    vehicle.SetTargetObject(enemy.mId);
    weapon.Update(0.1f);
    EXPECT_TRUE(weapon.mRotatorOnTarget);
    enemy.mPosition = Vector3(0, 300, 0);
    weapon.Update(0.1f);
    EXPECT_FALSE(weapon.mRotatorOnTarget);
}

TEST(WeaponTest, SlavedWeaponAddsTheMainTurretsYaw)
{
    weapontest::World world;
    GunKit kit({"Muzzle Tip", "Gun Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    Weapon& main = world.AddWeapon(vehicle, fixtures::TankGunRecord(), 0);
    Weapon& coaxial = world.AddWeapon(vehicle, fixtures::MachineGunRecord(), 1);
    kit.mTurret->mOrientation = Quat(Vector3::kZAxis, 0.7f);
    coaxial.mDesiredYaw = 0.7f;
    coaxial.Update(0.1f);
    EXPECT_TRUE(coaxial.mRotatorOnTarget);
    EXPECT_EQ(coaxial.mSlavedRotatorPart, kit.mTurret);
    // The first weapon finds that it is the first and stops slaving.
    main.mSlavedToMainWeapon = true;
    main.mMountedOnMainWeapon = true;
    main.Update(0.1f);
    EXPECT_FALSE(main.mSlavedToMainWeapon);
    EXPECT_FALSE(main.mMountedOnMainWeapon);
}

TEST(WeaponTest, IdleBearingFollowsThePlatoonFormation)
{
    weapontest::World world;
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    auto& platoon = world.Add<physicaltest::FakePlatoon>(Vector3(0, 0, 0));
    platoon.mHeading = 1.0f;
    platoon.mFormation = 2;
    platoon.mVehicles[0] = &vehicle;
    platoon.mVehicles[1] = &vehicle;
    vehicle.mOwnerUnitId = platoon.mId;
    vehicle.mHeading = 0.25f;
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
    weapon.Update(0.0f);
    // Slot 0 of formation 2 has no offset.
    EXPECT_NEAR(weapon.mDesiredYaw, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(weapon.mDesiredPitch, 0.0f);
}

// A platoon's or vehicle's heading that is not finite or absurdly large (a
// damaged mission or save) once kept the update wrapping the bearing for
// ever; now every update ends with a bearing inside one half turn, idle or
// aiming at a target.
TEST(WeaponTest, UpdateWithExtremeHeadingsEndsWithABearingWithinHalfATurn)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float extremes[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, std::numeric_limits<float>::max(), 7.0f * kPi};
    struct Case
    {
        const char* name;
        bool platoonExtreme;
        bool vehicleExtreme;
        bool target;
    };
    const Case cases[] = {
        {"idle, platoon heading", true, false, false},
        {"idle, vehicle heading", false, true, false},
        {"idle, both headings", true, true, false},
        {"aiming, vehicle heading", false, true, true},
    };
    for (const Case& c : cases) {
        for (float extreme : extremes) {
            weapontest::World world;
            GunKit kit({"Muzzle Tip"});
            TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
            auto& platoon = world.Add<physicaltest::FakePlatoon>(Vector3(0, 0, 0));
            platoon.mHeading = c.platoonExtreme ? extreme : 1.0f;
            platoon.mVehicles[0] = &vehicle;
            vehicle.mOwnerUnitId = platoon.mId;
            vehicle.mHeading = c.vehicleExtreme ? extreme : 0.25f;
            if (c.target) {
                TestVehicle& enemy = world.AddVehicle(Vector3(300, 40, 0), 2, nullptr);
                vehicle.SetTargetObject(enemy.mId);
            }
            Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
            for (int tick = 0; tick < 3; ++tick) {
                weapon.Update(0.1f);
                EXPECT_TRUE(weapon.mDesiredYaw >= -kPi && weapon.mDesiredYaw <= kPi)
                    << c.name << " " << extreme << " tick " << tick << ": " << weapon.mDesiredYaw;
            }
        }
    }
}

TEST(WeaponTest, GunFireSendsTheMunitionItsSetUpInOrder)
{
    weapontest::World world;
    world.AddFireTemplates();
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& enemy = world.AddVehicle(Vector3(500, 0, 0), 2, nullptr);
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
    world.AdvanceClock(20.0f);

    MessageArg target(enemy.mId);
    EXPECT_EQ(weapon.HandleMessage(kMsgFireAtObject, &target, nullptr), 1);

    std::vector<int> flash;
    for (const supporttest::Received* r : world.SentTo("MuzzleFlash"))
        flash.push_back(r->mNumber);
    EXPECT_EQ(flash, (std::vector<int>{kMsgSetScale, kMsgSetPosition, kMsgSetOrientation, kMsgSetLauncher}));
    std::vector<int> shell;
    std::vector<supporttest::Received*> shellMessages = world.SentTo("Projectile");
    for (const supporttest::Received* r : shellMessages)
        shell.push_back(r->mNumber);
    EXPECT_EQ(shell, (std::vector<int>{kMsgSetLauncher, kMsgSetPosition, kMsgSetOrientation, kMsgSetMunitionTarget,
                                       kMsgSetDamage}));
    ASSERT_EQ(shellMessages.size(), 5u);
    EXPECT_EQ(shellMessages[0]->mA1.GetUnsigned(), weapon.mId);
    EXPECT_EQ(shellMessages[3]->mA1.GetUnsigned(), enemy.mId);
    ASSERT_NE(shellMessages[3]->mA2.GetVector3(), nullptr);
    EXPECT_EQ(shellMessages[4]->mA2.GetUnsigned(), 400u);
    // A single-member salvo sits 0.8 to the left of the emittor (scale 1).
    const Vector3* spawn = shellMessages[1]->mA1.GetVector3();
    ASSERT_NE(spawn, nullptr);
    EXPECT_NEAR(spawn->x, 5.0f, 1e-4f);
    EXPECT_NEAR(spawn->y, 0.8f, 1e-4f);
    // The vehicle and platoon hear 88 with the target id; sound and reload.
    EXPECT_EQ(vehicle.GetTargetId(), enemy.mId);
    ASSERT_EQ(world.mSounds->Names(), (std::vector<std::string>{"wf_tg1.wav"}));
    EXPECT_GE(weapon.mLastFireTime, 19.8f);
    EXPECT_LE(weapon.mLastFireTime, 20.2f);
    EXPECT_FALSE(weapon.IsReloaded());
}

TEST(WeaponTest, NumberedEmittorsCycleThroughTheParts)
{
    weapontest::World world;
    world.AddFireTemplates();
    GunKit kit({"Launcher", "Launcher1", "Launcher2"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& enemy = world.AddVehicle(Vector3(500, 0, 0), 2, nullptr);
    fixtures::WeaponRecord record = fixtures::MissileLauncherRecord();
    record.salvoSize = 1;
    Weapon& weapon = world.AddWeapon(vehicle, record);
    MessageArg target(enemy.mId);
    std::vector<float> lateral;
    for (int shot = 0; shot < 6; ++shot) {
        Log().clear();
        weapon.HandleMessage(kMsgFireAtObject, &target, nullptr);
            for (const supporttest::Received* r : world.SentTo("MuzzleFlash")) {
            if (r->mNumber == kMsgSetPosition)
                lateral.push_back(r->mA1.GetVector3()->y);
        }
    }
    EXPECT_EQ(lateral, (std::vector<float>{0, 1, 2, 0, 1, 2}));
}

TEST(WeaponTest, MissileFireLaunchesWithWorldVelocityAndGuidedMiss)
{
    weapontest::World world;
    world.AddFireTemplates();
    GunKit kit({"Launcher", "Launcher1"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& enemy = world.AddVehicle(Vector3(500, 0, 0), 2, nullptr);
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::MissileLauncherRecord());
    MessageArg target(enemy.mId);
    weapon.HandleMessage(kMsgFireAtObject, &target, nullptr);
    std::vector<int> numbers;
    for (const supporttest::Received* r : world.SentTo("Missile")) {
        numbers.push_back(r->mNumber);
        if (r->mNumber == kMsgSetWorldVelocity) {
            EXPECT_EQ(*r->mA1.GetVector3(), Vector3(300, 0, 0));
        }
        if (r->mNumber == kMsgSetMunitionTarget) {
            // A guided miss falls to the side: no error along the line of fire.
            EXPECT_FLOAT_EQ(r->mA2.GetVector3()->x, 0.0f);
            EXPECT_FLOAT_EQ(r->mA2.GetVector3()->z, 0.0f);
        }
    }
    const std::vector<int> one = {kMsgSetLauncher, kMsgSetPosition, kMsgSetOrientation, kMsgSetWorldVelocity,
                                  kMsgSetMunitionTarget, kMsgSetDamage};
    std::vector<int> two = one;
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(numbers, two);
}

TEST(WeaponTest, MachineGunSalvoZeroStillHitsSoundsAndReloads)
{
    weapontest::World world;
    world.AddFireTemplates();
    GunKit kit({"Gun Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    auto& enemy = world.Add<physicaltest::FakeActor>(Vector3(200, 0, 0));
    fixtures::WeaponRecord record = fixtures::MachineGunRecord();
    record.salvoSize = 0;
    Weapon& weapon = world.AddWeapon(vehicle, record);
    world.AdvanceClock(5.0f);
    MessageArg target(enemy.mId);
    weapon.HandleMessage(kMsgFireAtObject, &target, nullptr);
    EXPECT_TRUE(world.SentTo("MachineGunMuzzleFlash").empty());
    ASSERT_FALSE(enemy.mNumbers.empty());
    EXPECT_EQ(enemy.mNumbers.front(), kMsgHit);
    const std::string sound = world.mSounds->Names().at(0);
    const char digit = sound[sound.size() - 5];
    EXPECT_TRUE(digit >= '1' && digit <= '3') << sound;
    EXPECT_GE(weapon.mLastFireTime, 4.8f);
}

// A weapon whose emittor the kit lacks fires nothing; the log names the
// vehicle and the part once, however often it tries, and once more for
// another vehicle.
TEST(WeaponTest, AMissingEmittorIsLoggedOncePerVehicleAndPart)
{
    weapontest::World world;
    world.AddFireTemplates();
    GunKit kit({"Muzzle Tip"});
    TestVehicle& first = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& second = world.AddVehicle(Vector3(0, 40, 0), 1, &kit.mKit);
    auto& enemy = world.Add<physicaltest::FakeActor>(Vector3(200, 0, 0));
    Weapon& firstGun = world.AddWeapon(first, fixtures::MachineGunRecord());
    Weapon& secondGun = world.AddWeapon(second, fixtures::MachineGunRecord());
    CapturedLog log;
    MessageArg target(enemy.mId);
    for (int shot = 0; shot < 3; ++shot) {
        firstGun.HandleMessage(kMsgFireAtObject, &target, nullptr);
        secondGun.HandleMessage(kMsgFireAtObject, &target, nullptr);
    }
    EXPECT_TRUE(world.SentTo("MachineGunMuzzleFlash").empty());
    EXPECT_TRUE(enemy.mNumbers.empty());
    EXPECT_EQ(log.Count("finds no part \"Gun Tip\""), 2) << log.Joined();
    for (const TestVehicle* vehicle : {&first, &second})
        EXPECT_EQ(log.Count("of vehicle " + std::to_string(vehicle->mId) + " "), 1) << log.Joined();
}

TEST(WeaponTest, NoShotAtAGoneTargetOrWithoutKit)
{
    weapontest::World world;
    world.AddFireTemplates();
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& enemy = world.AddVehicle(Vector3(400, 0, 0), 2, nullptr);
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
    enemy.mActive = false;
    MessageArg target(enemy.mId);
    weapon.HandleMessage(kMsgFireAtObject, &target, nullptr);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(world.mSounds->Names().empty());

    enemy.mActive = true;
    vehicle.mModelKit = nullptr;
    CapturedLog log;
    weapon.HandleMessage(kMsgFireAtObject, &target, nullptr);
    EXPECT_TRUE(Log().empty());
    EXPECT_NE(log.Joined().find("Bad ModelKit Pointer in weapon, "), std::string::npos);

    // Not yet adopted: ignored.
    vehicle.mModelKit = &kit.mKit;
    weapon.mAttached = false;
    EXPECT_EQ(weapon.HandleMessage(kMsgFireAtObject, &target, nullptr), 0);
    EXPECT_TRUE(Log().empty());
}

TEST(WeaponTest, AccuracyByCommanderBranchAndAircraft)
{
    weapontest::World world;
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& helicopter = world.AddVehicle(Vector3(300, 0, 50), 2, nullptr, kFlagRotaryWing);
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
    OrderTarget air(helicopter.mId);
    EXPECT_FLOAT_EQ(weapon.AccuracyFactor(vehicle, air), 0.5f);
    vehicle.mCategory = 7;
    EXPECT_FLOAT_EQ(weapon.AccuracyFactor(vehicle, air), 1.0f);
    weapon.mKind = kWeaponMissile;
    vehicle.mCategory = 0;
    EXPECT_FLOAT_EQ(weapon.AccuracyFactor(vehicle, air), 1.0f);
    OrderTarget point(Vector3(10, 10, 0));
    EXPECT_FLOAT_EQ(weapon.AccuracyFactor(vehicle, point), 1.0f);
}

TEST(WeaponTest, StillShotsAtCloseRangeAreTrueAndMissesAreNear)
{
    weapontest::World world;
    GunKit kit({"Muzzle Tip"});
    TestVehicle& vehicle = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    TestVehicle& enemy = world.AddVehicle(Vector3(0, 0, 0), 2, nullptr);
    Weapon& weapon = world.AddWeapon(vehicle, fixtures::TankGunRecord());
    gStaticRandom.Seed(5);
    OrderTarget target(enemy.mId);
    // At the minimum range and standing still every shot is true.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(weapon.AimError(vehicle, target, 1.0f, false), Vector3(0, 0, 0));
    // With no accuracy at all every shot misses, by the radius and more.
    enemy.mBoundingRadius = 4.0f;
    for (int i = 0; i < 50; ++i) {
        const Vector3 e = weapon.AimError(vehicle, target, 0.0f, false);
        EXPECT_GT(std::sqrt(e.x * e.x + e.y * e.y), 4.0f);
        EXPECT_FLOAT_EQ(e.z, 0.0f);
    }
}

} // namespace

namespace {

TEST(WeaponTest, RestoredWeaponsReturnToTheirVehiclesInSlotOrder)
{
    weapontest::World world;
    TestVehicle& tank = world.AddVehicle(Vector3(100, 100, 0), 1, nullptr);
    tank.mWeaponTemplates[0] = "TankGun";
    tank.mWeaponTemplates[1] = "''";
    tank.mWeaponTemplates[2] = "MachineGun";
    TestVehicle& scout = world.AddVehicle(Vector3(500, 100, 0), 1, nullptr);
    scout.mWeaponTemplates[0] = "MachineGun";
    auto make = [&world](const char* templateName, const Vector3& at) -> Weapon& {
        Weapon& weapon = world.Add<Weapon>(at);
        weapon.mTemplateName = templateName;
        return weapon;
    };
    // Listed newest first as a journal restores them; positions a little off.
    Weapon& scoutGun = make("MachineGun", Vector3(501, 100, 0));
    Weapon& tankMg = make("MachineGun", Vector3(100, 101, 0));
    Weapon& tankGun = make("TankGun", Vector3(100, 100, 0));
    Weapon& stray = make("TankGun", Vector3(900, 900, 0));
    const std::vector<GameObject*> restored = {&scoutGun, &tankMg, &tankGun, &stray, &tank, &scout};
    Weapon::RelinkAfterLoad(restored);
    EXPECT_EQ(tank.mWeapons[0], &tankGun);
    EXPECT_EQ(tank.mWeapons[1], &tankMg);
    EXPECT_EQ(tank.mWeaponCount, 2u);
    EXPECT_EQ(tankGun.mOwnerId, tank.mId);
    EXPECT_EQ(scout.mWeapons[0], &scoutGun);
    EXPECT_EQ(stray.mOwnerId, kNoObjectId);
}

// A gun saved with its turret half turned comes back bound to the turret and
// the barrel of its vehicle's kit as they stood, and turns on step for step
// as the unsaved gun; on a vehicle without a kit nothing is bound.
TEST(WeaponTest, AGunSavedHalfTurnedTurnsOnAsTheUnsavedOne)
{
    struct Pose
    {
        uint32_t heading;
        uint32_t pitch;
        bool onTarget;
    };
    struct Armed
    {
        weapontest::World world;
        GunKit kit{{"Muzzle Tip"}};
        TestVehicle* vehicle = nullptr;
        Weapon* weapon = nullptr;
        explicit Armed(bool withKit)
        {
            vehicle = &world.AddVehicle(Vector3(0, 0, 0), 1, withKit ? &kit.mKit : nullptr);
            TestVehicle& enemy = world.AddVehicle(Vector3(0, 500, 20), 2, nullptr);
            weapon = &world.AddWeapon(*vehicle, fixtures::TankGunRecord());
            vehicle->SetTargetObject(enemy.mId);
        }
        Pose Step()
        {
            weapon->Update(0.1f);
            return {FloatBits(weapon->GetPartHeading()), FloatBits(weapon->GetPartPitch()),
                    weapon->mRotatorOnTarget && weapon->mElevatorOnTarget};
        }
    };
    std::string saved;
    Quat turret;
    Quat barrel;
    RandomGenerator::State draws;
    std::vector<Pose> unsaved;
    {
        Armed battle(true);
        for (int tick = 0; tick < 3; ++tick)
            battle.Step();
        ASSERT_FALSE(battle.weapon->mRotatorOnTarget) << "the turret is not half turned";
        std::ostringstream out;
        ASSERT_TRUE(battle.weapon->SaveState(out));
        saved = out.str();
        turret = battle.kit.mTurret->mOrientation;
        barrel = battle.kit.mBarrel->mOrientation;
        // The turn rate draws on from where the saved battle's journal
        // leaves the game's sequence.
        ASSERT_NE(WorldRandom(), nullptr);
        draws = WorldRandom()->GetState();
        for (int tick = 0; tick < 30; ++tick)
            unsaved.push_back(battle.Step());
        ASSERT_TRUE(unsaved.back().onTarget);
    }
    {
        Armed resumed(true);
        std::istringstream in(saved);
        ASSERT_TRUE(resumed.weapon->LoadState(in));
        resumed.weapon->LinkAfterLoad();
        ASSERT_TRUE(WorldRandom()->SetState(draws));
        EXPECT_EQ(resumed.weapon->mRotatorPart, resumed.kit.mTurret);
        EXPECT_EQ(resumed.weapon->mElevatorPart, resumed.kit.mBarrel);
        EXPECT_TRUE(SameBits(resumed.kit.mTurret->mOrientation, turret));
        EXPECT_TRUE(SameBits(resumed.kit.mBarrel->mOrientation, barrel));
        for (size_t tick = 0; tick < unsaved.size(); ++tick) {
            const Pose pose = resumed.Step();
            EXPECT_EQ(pose.heading, unsaved[tick].heading) << tick;
            EXPECT_EQ(pose.pitch, unsaved[tick].pitch) << tick;
            EXPECT_EQ(pose.onTarget, unsaved[tick].onTarget) << tick;
        }
    }
    {
        Armed bare(false);
        std::istringstream in(saved);
        ASSERT_TRUE(bare.weapon->LoadState(in));
        bare.weapon->LinkAfterLoad();
        EXPECT_EQ(bare.weapon->mRotatorPart, nullptr);
        EXPECT_EQ(bare.weapon->mElevatorPart, nullptr);
    }
}

} // namespace

namespace weapontest {

// One copy of a network game: its own battle seed and its own player's
// force. The guns of force 1 fire on both copies alike, because the host
// sends every copy the same fire messages.
struct CopyOfTheGame
{
    const char* name;
    uint32_t seed;
    int localForce;
    // The ordered point as this copy has it: the network carries it packed,
    // so a copy other than the giver's has it a fraction of a unit off.
    Vector3 point;
};

// A shell as the copy's gun launched it: the point (or the vehicle) aimed
// at and the aim error.
struct Shell
{
    Vector3 point;
    Vector3 error;
    uint32_t vehicle = kNoObjectId;
};

// A shell that keeps the target point and aim error it is given; not a
// physical object, so that it hides nothing from anyone's sight.
class ShellRecorder : public GameObject
{
public:
    GameObject* Clone() const override { return new ShellRecorder(*this); }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgSetMunitionTargetPoint && a1 != nullptr && a2 != nullptr &&
            a1->GetVector3() != nullptr && a2->GetVector3() != nullptr) {
            mShell = Launched().size();
            Launched().push_back({*a1->GetVector3(), *a2->GetVector3()});
        }
        if (number == kMsgSetMunitionTarget && a1 != nullptr && a2 != nullptr &&
            a2->GetVector3() != nullptr) {
            mShell = Launched().size();
            Launched().push_back({Vector3(0.0f, 0.0f, 0.0f), *a2->GetVector3(), a1->GetUnsigned()});
        }
        // The host's aim of the shot.
        if (number == kMsgShotAim && a2 != nullptr && a2->GetVector3() != nullptr &&
            mShell < Launched().size())
            Launched()[mShell].error = *a2->GetVector3();
        return GameObject::HandleMessage(number, a1, a2);
    }
    static std::vector<Shell>& Launched()
    {
        static std::vector<Shell> shells;
        return shells;
    }

  private:
    size_t mShell = SIZE_MAX;
};

// Force 1's self-propelled gun at the origin, in a platoon of its own,
// fires a two-shell salvo at the point the given number of times; whether
// force 1 sees the point comes back with the gun's id.
std::vector<Shell> ShellsOnTheCopy(const CopyOfTheGame& copy, const Vector3& point, int fires, uint32_t& weaponId,
                                   bool& firingForceSees)
{
    World world;
    auto* shellTemplate = new ShellRecorder;
    shellTemplate->mTemplateName = "Projectile";
    world.Objects().AddTemplate(shellTemplate);
    ShellRecorder::Launched().clear();
    world.Rules().mLocalForce = copy.localForce;
    world.mApp.mRandom->Seed(copy.seed);
    gStaticRandom.Seed(copy.seed);
    GunKit kit({"Muzzle Tip"});
    TestVehicle& gun = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    gun.mCategory = 3;
    Unit& platoon = world.Add<Unit>(gun.mPosition);
    platoon.mForce = 1;
    EXPECT_TRUE(platoon.AddVehicle(gun.mId));
    MessageArg platoonId(platoon.mId);
    world.Rules().GetForce(1)->HandleMessage(kMsgAddPlatoon, &platoonId, nullptr);
    firingForceSees = world.Rules().GetForce(1)->CanSeePoint(&point, true);
    // Force 2 has no one to see with.
    EXPECT_FALSE(world.Rules().GetForce(2)->CanSeePoint(&point, true));
    Weapon& weapon = world.AddWeapon(gun, fixtures::HowitzerRecord(), 0, "155mm_Gun");
    weapon.mSalvoSize = 2;
    weaponId = weapon.mId;
    gun.mTarget = OrderTarget(point);
    for (int i = 0; i < fires; ++i) {
        world.AdvanceClock(7.0f);
        EXPECT_EQ(weapon.HandleMessage(kMsgFireAtTarget, nullptr, nullptr), 1);
    }
    // Its own shells hide nothing from its sight.
    EXPECT_EQ(world.Rules().GetForce(1)->CanSeePoint(&point, true), firingForceSees);
    return ShellRecorder::Launched();
}

// The host's copy and the client's, each with its own seed and its own
// player's force, see the same gun fire the same salvoes at the point:
// every shell lands at the same place on both.
TEST(WeaponTest, ShellsAtAPointLandAlikeOnEveryCopyOfANetworkGame)
{
    constexpr int kFires = 6;
    const CopyOfTheGame copies[] = {{"host", 1234u, 1, Vector3(400.0f, 150.0f, 0.0f)},
                                    {"client", 987654u, 2, Vector3(400.0625f, 149.9375f, 0.0f)}};
    std::vector<std::vector<Shell>> seen;
    std::vector<uint32_t> weaponIds;
    for (const CopyOfTheGame& copy : copies) {
        uint32_t weaponId = 0;
        bool sees = false;
        seen.push_back(ShellsOnTheCopy(copy, copy.point, kFires, weaponId, sees));
        EXPECT_TRUE(sees) << copy.name;
        weaponIds.push_back(weaponId);
        ASSERT_EQ(seen.back().size(), static_cast<size_t>(2 * kFires)) << copy.name;
    }
    ASSERT_EQ(weaponIds[0], weaponIds[1]);
    for (size_t i = 0; i < seen[0].size(); ++i) {
        const Shell& host = seen[0][i];
        const Shell& client = seen[1][i];
        const Vector3 hostLands = host.point + host.error;
        const Vector3 clientLands = client.point + client.error;
        // As near as the two copies' points are.
        EXPECT_LT((hostLands - clientLands).Length(), 0.1f) << "shell " << i << ": host (" << hostLands.x << ", " << hostLands.y
                                          << "), client (" << clientLands.x << ", " << clientLands.y << ")";
    }
}

// The aim of a shot as the host sends it with message 8.
struct ShotAim
{
    uint32_t key = 0;
    Vector3 error;
};

// A router of the host's machine: keeps the aims it would send the other
// copies and delivers every message here.
class HostAimRouter : public Router
{
  public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgShotAim && a1 != nullptr && a2 != nullptr && a2->GetVector3() != nullptr)
            mAims.push_back({a1->GetUnsigned(), *a2->GetVector3()});
        return Router::Route(kind, target, number, a1, a2);
    }
    std::vector<ShotAim> mAims;
};

// How a copy of the game takes part in a network game.
enum class Role {
    kAlone,
    // Sends the aims of its shots.
    kHost,
    // Takes the host's aims of each fire right after that fire, as the
    // host's messages arrive; with a lag of one fire they come after the
    // next one.
    kClient,
    kLateClient,
};

// Force 1's self-propelled gun fires two-shell salvoes at force 2's tank
// standing the distance away, on one copy of the game with its seed. The
// host's aims go to, or come from, aims.
std::vector<Shell> ShellsAtATankOnTheCopy(uint32_t seed, float distance, int fires, Role role = Role::kAlone,
                                          std::vector<ShotAim>* aims = nullptr)
{
    World world;
    HostAimRouter* router = nullptr;
    if (role != Role::kAlone) {
        world.Rules().mSessionMode = kSessionNetworked;
        world.Rules().mIsServer = role == Role::kHost;
    }
    if (role == Role::kHost) {
        delete world.Arb().mRouter;
        world.Arb().mRouter = router = new HostAimRouter;
    }
    auto* shellTemplate = new ShellRecorder;
    shellTemplate->mTemplateName = "Projectile";
    world.Objects().AddTemplate(shellTemplate);
    ShellRecorder::Launched().clear();
    world.mApp.mRandom->Seed(seed);
    gStaticRandom.Seed(seed);
    GunKit kit({"Muzzle Tip"});
    TestVehicle& gun = world.AddVehicle(Vector3(0, 0, 0), 1, &kit.mKit);
    gun.mCategory = 3;
    TestVehicle& tank = world.AddVehicle(Vector3(distance, 0, 0), 2, nullptr);
    tank.mBoundingRadius = 6.0f;
    Weapon& weapon = world.AddWeapon(gun, fixtures::HowitzerRecord(), 0, "155mm_Gun", role != Role::kAlone);
    weapon.mSalvoSize = 2;
    // The host's aims of one fire, given to this copy's weapon.
    const auto takeAims = [&](uint32_t fire) {
        for (const ShotAim& aim : *aims) {
            if (aim.key >> 8 != fire)
                continue;
            MessageArg key(aim.key);
            MessageArg error(aim.error);
            weapon.HandleMessage(kMsgShotAim, &key, &error);
        }
    };
    for (int i = 0; i < fires; ++i) {
        world.AdvanceClock(7.0f);
        MessageArg target(tank.mId);
        EXPECT_EQ(weapon.HandleMessage(kMsgFireAtObject, &target, nullptr), 1);
        if (role == Role::kClient)
            takeAims(weapon.mFireCount);
        if (role == Role::kLateClient && weapon.mFireCount > 1)
            takeAims(weapon.mFireCount - 1);
    }
    if (router != nullptr)
        *aims = router->mAims;
    return ShellRecorder::Launched();
}

// The host's copy and the client's, each with its own seed, see the gun
// fire the same salvoes at a tank: every shell misses it by the same
// offset on both (or hits it on both), and some miss, some hit.
TEST(WeaponTest, ShellsAtAVehicleMissAlikeOnEveryCopyOfANetworkGame)
{
    constexpr int kFires = 20;
    const std::vector<Shell> host = ShellsAtATankOnTheCopy(1234u, 600.0f, kFires);
    const std::vector<Shell> client = ShellsAtATankOnTheCopy(987654u, 600.0f, kFires);
    ASSERT_EQ(host.size(), static_cast<size_t>(2 * kFires));
    ASSERT_EQ(client.size(), host.size());
    size_t misses = 0;
    for (size_t i = 0; i < host.size(); ++i) {
        EXPECT_NE(host[i].vehicle, kNoObjectId) << "shell " << i;
        EXPECT_EQ(host[i].error, client[i].error) << "shell " << i;
        if (host[i].error != Vector3(0.0f, 0.0f, 0.0f)) {
            ++misses;
            // Beside the tank, never inside it.
            EXPECT_GT(std::hypot(host[i].error.x, host[i].error.y), 6.0f) << "shell " << i;
        }
    }
    // At 600 units about half the shells of a still gun hit.
    EXPECT_GT(misses, host.size() / 5);
    EXPECT_LT(misses, host.size() * 4 / 5);
}

// In a network game the client's copy of the tank stands a little nearer
// the gun than the host's (within the network's tolerance), so a shot near
// the edge of a hit hits on one copy and misses on the other. The host
// sends the aim of every shot it fires, and the client's shells take it:
// every shell lands alike on both. An aim that comes after the next fire
// changes nothing.
TEST(WeaponTest, TheHostsAimOfEveryShotHoldsOnTheClient)
{
    constexpr int kFires = 40;
    constexpr size_t kShells = 2 * kFires;
    std::vector<ShotAim> aims;
    const std::vector<Shell> host = ShellsAtATankOnTheCopy(1234u, 600.0f, kFires, Role::kHost, &aims);
    ASSERT_EQ(host.size(), kShells);
    ASSERT_EQ(aims.size(), kShells);
    // The client's copy before any of the host's aims arrive.
    std::vector<ShotAim> none;
    const std::vector<Shell> alone = ShellsAtATankOnTheCopy(987654u, 555.0f, kFires, Role::kClient, &none);
    const std::vector<Shell> client = ShellsAtATankOnTheCopy(987654u, 555.0f, kFires, Role::kClient, &aims);
    const std::vector<Shell> late = ShellsAtATankOnTheCopy(987654u, 555.0f, kFires, Role::kLateClient, &aims);
    ASSERT_EQ(alone.size(), kShells);
    ASSERT_EQ(client.size(), kShells);
    ASSERT_EQ(late.size(), kShells);
    size_t differ = 0;
    for (size_t i = 0; i < kShells; ++i) {
        EXPECT_EQ(aims[i].key, ((i / 2 + 1) << 8) | (i % 2)) << "shell " << i;
        EXPECT_EQ(aims[i].error, host[i].error) << "shell " << i;
        EXPECT_EQ(client[i].error, host[i].error) << "shell " << i;
        EXPECT_EQ(late[i].error, alone[i].error) << "shell " << i;
        differ += alone[i].error != host[i].error ? 1 : 0;
    }
    // Without the host's aims some shots go the other way.
    EXPECT_GT(differ, 0u);
}

// The seen point's shells fall about it with a spread of 50 on each axis,
// the unseen one's with 100, whoever plays the copy; no two shells alike.
TEST(WeaponTest, ShellsAtAPointSpreadByWhatTheFiringForceSees)
{
    struct Case
    {
        const char* name;
        Vector3 point;
        bool seen;
        float sigma;
    };
    const Case cases[] = {
        {"seen", Vector3(400.0f, 150.0f, 0.0f), true, 50.0f},
        // Beyond every sensor of the platoon.
        {"unseen", Vector3(1400.0f, 150.0f, 0.0f), false, 100.0f},
    };
    constexpr int kFires = 200;
    for (const Case& c : cases) {
        uint32_t weaponId = 0;
        bool sees = false;
        const std::vector<Shell> shells = ShellsOnTheCopy({"client", 5u, 2, c.point}, c.point, kFires, weaponId, sees);
        EXPECT_EQ(sees, c.seen) << c.name;
        ASSERT_EQ(shells.size(), static_cast<size_t>(2 * kFires)) << c.name;
        double sumX = 0.0;
        double sumY = 0.0;
        for (size_t i = 0; i < shells.size(); ++i) {
            sumX += shells[i].error.x * shells[i].error.x;
            sumY += shells[i].error.y * shells[i].error.y;
            EXPECT_FLOAT_EQ(shells[i].error.z, 0.0f);
            if (i > 0) {
                EXPECT_NE(shells[i].error, shells[i - 1].error) << c.name << " shell " << i;
            }
        }
        const double n = static_cast<double>(shells.size());
        EXPECT_NEAR(std::sqrt(sumX / n), c.sigma, 0.15 * c.sigma) << c.name;
        EXPECT_NEAR(std::sqrt(sumY / n), c.sigma, 0.15 * c.sigma) << c.name;
    }
}

} // namespace weapontest
