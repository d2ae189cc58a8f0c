/*
 * Checks how shells, bombs and missiles fly, strike and keep their state, by driving single
 * objects in a small test world with direct messages and fixed time steps. A test adds its targets
 * and launcher, sends the munition its orders, then steps it with Update or calls one guidance
 * function. Results are read back from the message numbers the fake actors heard, the debris and
 * explosions made, and the munition's own fields. Where a blast has to find its victims, FillBands
 * is called after those victims are added and before the munition goes off. A spent munition is
 * recognised by being pending deletion in the object manager.
 */
#include "units/Projectile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "units/Bomb.h"
#include "units/Missile.h"
#include "units/WeaponTestWorld.h"
#include "world/ObjectClassRegistry.h"

namespace {

using physicaltest::FakeActor;
using physicaltest::FakeGibs;
using weapontest::World;

// Hits (message 10) among the messages an object heard; the hit handler
// sends the victim more of its own.
size_t Hits(const std::vector<int>& numbers)
{
    // std::count gives a signed difference; the cast lets callers compare the result with unsigned
    // literals such as 1u.
    return static_cast<size_t>(std::count(numbers.begin(), numbers.end(), kMsgHit));
}

// A shell made by the class table, registered, launched by the weapon at
// the target as a weapon would.
Projectile& LaunchShell(World& world, uint32_t launcher, const Vector3& from, uint32_t target)
{
    // The world keeps the shell and the caller gets a reference, valid as long as that world
    // lives. The launcher is told before the target, and the aim error is zero, so the shell is
    // meant for the target's exact position. kNoObjectId may be passed as the target when a test
    // is about the burst alone and sets the flight time itself.
    auto& shell = world.Add<Projectile>(from);
    MessageArg id(launcher);
    shell.HandleMessage(kMsgSetLauncher, &id, nullptr);
    MessageArg victim(target);
    MessageArg error(Vector3(0, 0, 0));
    shell.HandleMessage(kMsgSetMunitionTarget, &victim, &error);
    return shell;
}

// Checks that the three class names give objects carrying their kind's flags. The comparison masks
// with the expected flags first, so further flags on the object do no harm. A missile has to carry
// the bomb flag as well as its own.
TEST(ProjectileTest, ClassTableMakesTheMunitions)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = {{"Projectile", kFlagProjectile}, {"Bomb", kFlagBomb}, {"Missile", kFlagBomb | kFlagMissile}};
    for (const Case& c : cases) {
        std::unique_ptr<GameObject> object(CreateObjectByClassName(c.name));
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->mFlags & c.flags, c.flags) << c.name;
    }
}

TEST(ProjectileTest, ImpactAfterTheFlightTimeAtThreeHundredFortyThree)
{
    // The target stands 343 units away and the shell covers 343 units a second, so the flight
    // lasts 343 / 343 = 1 second. The gun has to exist in the world: a shell with no weapon behind
    // it leaves no effect, and the explosion count below would be 0.
    World world;
    world.AddEffectTemplates();
    world.AddMunitionTemplate("Explosion");
    auto& target = world.Add<FakeActor>(Vector3(343, 0, 0));
    auto& gun = world.Add<Weapon>(Vector3(0, 0, 0));
    Projectile& shell = LaunchShell(world, gun.mId, Vector3(0, 0, 0), target.mId);
    EXPECT_NEAR(shell.mTimeToImpact, 1.0f, 1e-5f);
    world.FillBands();
    for (int i = 0; i < 10; ++i)
        shell.Update(0.1f);
    // 10 x 0.1 leaves a time of about 0: not yet below 0 in float steps that
    // add up to just under or over 1; one more step lands it for sure.
    const bool landed = world.Objects().FindPendingDeletion(shell.mId);
    if (!landed)
        shell.Update(0.1f);
    EXPECT_TRUE(world.Objects().FindPendingDeletion(shell.mId));
    EXPECT_EQ(Hits(target.mNumbers), 1u);
    ASSERT_EQ(world.SentTo("Explosion").size(), 1u);
    EXPECT_EQ(*world.SentTo("Explosion")[0]->mA1.GetVector3(), Vector3(343, 0, 0));
}

// The host's aim of a shot (message 8) replaces the shell's own and leaves
// its flight as it was; a vector that is not a usable offset changes
// nothing.
TEST(ProjectileTest, TheHostsAimReplacesTheShellsOwn)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        Vector3 sent;
        Vector3 expected;
    };
    // The first two rows are usable offsets and replace the shell's own aim of (12, 5, 0); a zero
    // vector is a valid aim too, not a missing one. The last two are refused, so the expected
    // value is the shell's own aim again.
    const Case cases[] = {
        {"a miss", Vector3(-31.0f, -18.0f, 0.0f), Vector3(-31.0f, -18.0f, 0.0f)},
        {"a true shot", Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)},
        {"not a number", Vector3(nan, 0.0f, 0.0f), Vector3(12.0f, 5.0f, 0.0f)},
        {"beyond every map", Vector3(1e30f, 0.0f, 0.0f), Vector3(12.0f, 5.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        World world;
        auto& target = world.Add<FakeActor>(Vector3(343, 0, 0));
        Missile& missile = world.Add<Missile>(Vector3(0, 0, 0));
        Projectile& shell = world.Add<Projectile>(Vector3(0, 0, 0));
        MessageArg victim(target.mId);
        MessageArg own(Vector3(12.0f, 5.0f, 0.0f));
        shell.HandleMessage(kMsgSetMunitionTarget, &victim, &own);
        missile.HandleMessage(kMsgSetMunitionTarget, &victim, &own);
        // Taken after the shell's own target is set and before the host's aim arrives, so the
        // exact comparison below shows that the new aim does not recompute the flight time.
        const float flight = shell.mTimeToImpact;
        MessageArg none;
        MessageArg aim(c.sent);
        // The message counts as handled (1) even when its vector is refused; a caller cannot tell
        // from the result whether the aim was taken.
        EXPECT_EQ(shell.HandleMessage(kMsgShotAim, &none, &aim), 1) << c.name;
        EXPECT_EQ(missile.HandleMessage(kMsgShotAim, &none, &aim), 1) << c.name;
        EXPECT_EQ(shell.mAimError, c.expected) << c.name;
        EXPECT_EQ(missile.mAimError, c.expected) << c.name;
        EXPECT_EQ(shell.mTimeToImpact, flight) << c.name;
        EXPECT_EQ(shell.mTarget.mObjectId, target.mId) << c.name;
    }
}

TEST(ProjectileTest, ExactlyZeroDoesNotLandTheNextUpdateDoes)
{
    World world;
    auto& shell = world.Add<Projectile>(Vector3(0, 0, 0));
    // 0.5 is exact in binary, so 0.5 - 0.5 gives a true 0 and the test really meets the boundary:
    // the shell lands when its time is below zero, not at zero. The next 0.01 takes it to about
    // -0.01.
    shell.mTimeToImpact = 0.5f;
    shell.Update(0.5f);
    EXPECT_FLOAT_EQ(shell.mTimeToImpact, 0.0f);
    EXPECT_FALSE(world.Objects().FindPendingDeletion(shell.mId));
    shell.Update(0.01f);
    EXPECT_TRUE(world.Objects().FindPendingDeletion(shell.mId));
    // A pending shell does nothing more.
    const float left = shell.mTimeToImpact;
    shell.Update(1.0f);
    EXPECT_FLOAT_EQ(shell.mTimeToImpact, left);
}

TEST(ProjectileTest, HeavyGunsLeaveDebrisOthersAnExplosion)
{
    struct Case
    {
        const char* gameName;
        bool debris;
    };
    // The weapon's game name decides the effect: the three heavy guns throw debris, while a 120 mm
    // gun and a gun with no name give the ordinary explosion. Both kinds of template are present
    // in the world, so a missing one cannot be the cause of the difference.
    const Case cases[] = {{"155mm_Gun", true}, {"203mm_Gun", true}, {"152mm_Gun", true}, {"120mm_Gun", false},
                          {"", false}};
    for (const Case& c : cases) {
        World world;
        world.AddEffectTemplates();
        world.AddMunitionTemplate("Explosion");
        auto& gun = world.Add<Weapon>(Vector3(0, 0, 0));
        gun.mGameName = c.gameName;
        Projectile& shell = LaunchShell(world, gun.mId, Vector3(0, 0, 0), kNoObjectId);
        // Skips the flight: one update of 0.1 brings the time to -0.1 and the shell bursts where
        // it is.
        shell.mTimeToImpact = 0.0f;
        shell.Update(0.1f);
        const std::vector<FakeGibs*> gibs = world.All<FakeGibs>();
        EXPECT_EQ(gibs.size(), c.debris ? 1u : 0u) << c.gameName;
        EXPECT_EQ(world.SentTo("Explosion").size(), c.debris ? 0u : 1u) << c.gameName;
        if (c.debris && gibs.size() == 1) {
            EXPECT_FLOAT_EQ(gibs[0]->mLifetime, 10.0f);
            ASSERT_EQ(gibs[0]->mLaunches.size(), 1u);
            EXPECT_EQ(gibs[0]->mLaunches[0].mStyle, 2);
        }
    }
}

// A mission that lacks the burst's template says so once, naming itself,
// although two shells land; the shells still hit. Another mission (a new
// object manager) says it again for itself.
TEST(ProjectileTest, AMissingExplosionTemplateIsLoggedOncePerMission)
{
    // One capture spans both missions, so the final count of 2 is one line for each mission. The
    // worlds deliberately get no 'Explosion' template.
    CapturedLog log;
    for (const char* mission : {"ridge1.qve", "gorge1.qve"}) {
        World world;
        world.Rules().mMission.mMissionFile = mission;
        auto& target = world.Add<FakeActor>(Vector3(50, 0, 0));
        auto& gun = world.Add<Weapon>(Vector3(0, 0, 0));
        world.FillBands();
        for (int shot = 0; shot < 2; ++shot) {
            Projectile& shell = LaunchShell(world, gun.mId, Vector3(0, 0, 0), target.mId);
            shell.mTimeToImpact = 0.0f;
            shell.Update(0.1f);
            EXPECT_TRUE(world.Objects().FindPendingDeletion(shell.mId));
        }
        EXPECT_EQ(Hits(target.mNumbers), 2u) << mission;
        EXPECT_EQ(log.Count(std::string(mission) + " has no template 'Explosion': no object is made"), 1) << mission;
    }
    EXPECT_EQ(log.Count("has no template 'Explosion'"), 2);
}

TEST(ProjectileTest, BlastHitsOnlyWithinOneHundred)
{
    World world;
    // One unit either side of the blast's reach of 100: the actor at 99 is hit, the one at 101
    // hears no message at all.
    auto& near = world.Add<FakeActor>(Vector3(99, 0, 0));
    auto& far = world.Add<FakeActor>(Vector3(101, 0, 0));
    auto& shell = world.Add<Projectile>(Vector3(0, 0, 0));
    MessageArg point(Vector3(0, 0, 0));
    // The target point is the shell's own position, so there is no distance to fly and the first
    // update lands it.
    shell.HandleMessage(kMsgSetMunitionTargetPoint, &point, nullptr);
    world.FillBands();
    shell.Update(0.1f);
    EXPECT_EQ(Hits(near.mNumbers), 1u);
    EXPECT_TRUE(far.mNumbers.empty());
    // No weapon behind it: no effect at all, and still removed.
    EXPECT_TRUE(world.Objects().FindPendingDeletion(shell.mId));
}

TEST(ProjectileTest, StateRoundTripsAndShortStateFails)
{
    World world;
    auto& shell = world.Add<Projectile>(Vector3(1, 2, 3));
    MessageArg point(Vector3(100, 0, 0));
    MessageArg error(Vector3(3, 4, 0));
    shell.HandleMessage(kMsgSetMunitionTargetPoint, &point, &error);
    MessageArg launcher(42u);
    shell.HandleMessage(kMsgSetLauncher, &launcher, nullptr);
    // Runs once for the binary pair (SaveState, LoadState) and once for the text pair (DumpState,
    // ReadState). The flight time is compared with a tolerance, the other fields exactly.
    for (bool asText : {false, true}) {
        std::stringstream out;
        ASSERT_TRUE(asText ? shell.DumpState(out) : shell.SaveState(out));
        Projectile copy;
        std::istringstream in(out.str());
        ASSERT_TRUE(asText ? copy.ReadState(in) : copy.LoadState(in)) << asText;
        EXPECT_NEAR(copy.mTimeToImpact, shell.mTimeToImpact, 1e-4f) << asText;
        EXPECT_EQ(copy.mLauncherId, 42u) << asText;
        EXPECT_EQ(copy.mAimError, Vector3(3, 4, 0)) << asText;
        EXPECT_TRUE(copy.mTarget.mIsPosition) << asText;
        // Drops the last six characters of the state. The load has to report failure, and the
        // launcher must still be kNoObjectId rather than the 42 that was saved.
        std::istringstream cut(out.str().substr(0, out.str().size() - 6));
        Projectile shortCopy;
        EXPECT_FALSE(asText ? shortCopy.ReadState(cut) : shortCopy.LoadState(cut)) << asText;
        EXPECT_EQ(shortCopy.mLauncherId, kNoObjectId) << asText;
    }
}

// A fresh bomb starts with the safe collision mask and changes to a wider one with age. In the
// numbers below, 60 holds all the bits of 20 and adds 8 and 32. Entries 5 and 6 are left
// unchecked, because summed float steps of 0.1 do not settle exactly which update passes the half
// second.
TEST(BombTest, ArmsAfterHalfASecond)
{
    World world;
    auto& bomb = world.Add<Bomb>(Vector3(0, 0, 500));
    MessageArg kind(1u);
    MessageArg damage(1000u);
    EXPECT_EQ(bomb.HandleMessage(kMsgSetDamage, &kind, &damage) >= 1, true);
    EXPECT_EQ(bomb.mDamage, 1000);
    EXPECT_EQ(bomb.mMotionFlags, Bomb::kSafeCollisionMask);
    std::vector<uint32_t> masks;
    for (int i = 0; i < 8; ++i) {
        bomb.Update(0.1f);
        masks.push_back(bomb.mMotionFlags);
    }
    // Five updates of 0.1 bring the age to 0.5; from the one after the age
    // passes it, the bomb is armed.
    EXPECT_EQ(std::vector<uint32_t>(masks.begin(), masks.begin() + 5), std::vector<uint32_t>(5, 20));
    EXPECT_EQ(masks[7], 60u);
}

TEST(BombTest, BlastSparesMunitionsAndTheLauncher)
{
    World world;
    world.AddEffectTemplates();
    // Launcher, bystander and the other bomb all stand 10 units from the blast, so distance cannot
    // explain why just the bystander is hit.
    auto& launcher = world.Add<FakeActor>(Vector3(10, 0, 0));
    auto& bystander = world.Add<FakeActor>(Vector3(-10, 0, 0));
    auto& other = world.Add<physicaltest::FakeBomb>(Vector3(0, 10, 0), true);
    auto& bomb = world.Add<Bomb>(Vector3(0, 0, 0));
    MessageArg id(launcher.mId);
    bomb.HandleMessage(kMsgSetLauncher, &id, nullptr);
    world.FillBands();
    // A hit that names no shooter sets off the full blast; compare the next test, where the hit
    // carries an id.
    MessageArg nobody(kNoObjectId);
    bomb.HandleMessage(kMsgHit, &nobody, nullptr);
    EXPECT_TRUE(launcher.mNumbers.empty());
    EXPECT_EQ(Hits(bystander.mNumbers), 1u);
    EXPECT_TRUE(other.mActive);
    EXPECT_EQ(world.All<FakeGibs>().size(), 1u);
    EXPECT_TRUE(world.Objects().FindPendingDeletion(bomb.mId));
}

// A hit that carries a shooter's id destroys the bomb with debris but no blast: the actor 10 units
// away, well inside the reach shown above, hears nothing. The debris differs from a heavy shell's,
// with a lifetime of 5 instead of 10 and style 3 instead of 2.
TEST(BombTest, ShooterHitBurstsWithoutBlast)
{
    World world;
    world.AddEffectTemplates();
    auto& bystander = world.Add<FakeActor>(Vector3(-10, 0, 0));
    auto& bomb = world.Add<Bomb>(Vector3(0, 0, 0));
    world.FillBands();
    MessageArg shooter(bystander.mId);
    bomb.HandleMessage(kMsgHit, &shooter, nullptr);
    EXPECT_TRUE(bystander.mNumbers.empty());
    ASSERT_EQ(world.All<FakeGibs>().size(), 1u);
    EXPECT_FLOAT_EQ(world.All<FakeGibs>()[0]->mLifetime, 5.0f);
    EXPECT_EQ(world.All<FakeGibs>()[0]->mLaunches.at(0).mStyle, 3);
    EXPECT_TRUE(world.Objects().FindPendingDeletion(bomb.mId));
}

// The velocity is held in the bomb's own axes. Flying at 10 along y, the bomb is turned until its
// x axis, the nose, points along y, and the velocity is rewritten as 10 along x, so the flight
// through the world stays the same. At a standstill there is no direction to turn to, and the
// orientation must stay finite.
TEST(BombTest, NoseFollowsTheFlightAndSurvivesAStandstill)
{
    Bomb bomb;
    bomb.mVelocity = Vector3(0, 10, 0);
    bomb.NoseAlongFlight();
    const Vector3 nose = bomb.mOrientation.Rotate(Vector3::kXAxis);
    EXPECT_NEAR(nose.y, 1.0f, 1e-5f);
    EXPECT_NEAR(bomb.mVelocity.x, 10.0f, 1e-4f);
    bomb.mVelocity = Vector3(0, 0, 0);
    bomb.NoseAlongFlight();
    EXPECT_TRUE(std::isfinite(bomb.mOrientation.x) && std::isfinite(bomb.mOrientation.w));
}

TEST(MissileTest, GuidanceByTheSituation)
{
    const Vector3 g(0, 0, -29.4f);
    struct Case
    {
        const char* name;
        Vector3 d;
        Vector3 v;
        int air;
        Vector3 expected;
        bool dropsTarget;
    };
    // Each row gives the offset to the target, the velocity and the expected acceleration. In the
    // first, x is 1000 - 150 = 850 and z is 4 x 29.4 = 117.6 upwards; against an air target the
    // lift is 1.25 x 29.4 = 36.75. In "close" the distance across is 5 (from 3 and 4), and the
    // height of 50 does not count. In "steer hard" the 160 is eight times the 20 across, with
    // gravity just cancelled.
    const Case cases[] = {
        // D = (1000, 0, 0), v = (150, 0, 0): lofted ground path, a = D - v - 4G.
        {"far ground", {1000, 0, 0}, {150, 0, 0}, 0, {850, 0, 4 * 29.4f}, false},
        {"far air", {1000, 0, 0}, {150, 0, 0}, 1, {850, 0, 1.25f * 29.4f}, false},
        // Behind the missile: no help against gravity, no braking.
        {"behind", {-500, 300, 0}, {150, 0, 0}, 0, {0, 300, 0}, false},
        // Within 10 units across: coast, target dropped.
        {"close", {3, 4, 50}, {150, 0, 0}, 0, {0, 0, 0}, true},
        // Mid range over 50: steer hard across.
        {"steer hard", {120, 20, 0}, {150, 0, 0}, 0, {0, 160, 29.4f}, false},
    };
    for (const Case& c : cases) {
        Missile missile;
        missile.mAirTarget = c.air;
        missile.mVelocity = c.v;
        // Gives the missile a valid target, so that the check on mValid can tell a dropped target
        // from one it never had.
        missile.mTarget = OrderTarget(Vector3(0, 0, 0));
        const Vector3 a = missile.SteerTowards(c.d, g);
        EXPECT_NEAR(a.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(a.y, c.expected.y, 1e-3f) << c.name;
        EXPECT_NEAR(a.z, c.expected.z, 1e-3f) << c.name;
        EXPECT_EQ(!missile.mTarget.mValid, c.dropsTarget) << c.name;
    }
}

TEST(MissileTest, FinalRunFliesStraightAtThreeHundred)
{
    Missile missile;
    missile.mVelocity = Vector3(300, 0, 0);
    missile.mTarget = OrderTarget(Vector3(0, 0, 0));
    // The offset is 100 long, with direction (0.6, 0.8, 0); at speed 300 that gives (180, 240, 0).
    // The final run sets the velocity itself, so the returned acceleration is not looked at.
    missile.SteerTowards(Vector3(60, 80, 0), Vector3(0, 0, -29.4f));
    EXPECT_NEAR(missile.mVelocity.x, 180.0f, 1e-3f);
    EXPECT_NEAR(missile.mVelocity.y, 240.0f, 1e-3f);
}

TEST(MissileTest, ProximityFuseAndLostTarget)
{
    World world;
    auto& target = world.Add<FakeActor>(Vector3(100, 0, 0));
    // The box reaches 2 units each way and the scale of 2 makes it 4, so it spans x from 96 to
    // 104. The missile at 96 is exactly on the edge, which counts as a hit, while 95.9 does not.
    // The launch range of 4 is the distance 100 - 96 at the moment the target is set.
    target.mBoxMin = Vector3(-2, -2, -2);
    target.mBoxMax = Vector3(2, 2, 2);
    target.mScale = Vector3(2, 2, 2);
    auto& missile = world.Add<Missile>(Vector3(96, 0, 0));
    MessageArg id(target.mId);
    MessageArg error(Vector3(0, 0, 0));
    missile.HandleMessage(kMsgSetMunitionTarget, &id, &error);
    EXPECT_EQ(missile.mAirTarget, 0);
    EXPECT_NEAR(missile.mLaunchRange, 4.0f, 1e-4f);
    missile.ApplyControls(Vector3(0, 0, -29.4f));
    EXPECT_EQ(Hits(target.mNumbers), 1u);
    // Outside the scaled box (4 units) no hit; a gone target: coast.
    missile.mPosition = Vector3(95.9f, 0, 0);
    missile.ApplyControls(Vector3(0, 0, -29.4f));
    EXPECT_EQ(Hits(target.mNumbers), 1u);
    target.mActive = false;
    // A non-zero value first, so that the zero afterwards shows that losing the target clears the
    // acceleration instead of leaving the last one in force.
    missile.mAcceleration = Vector3(1, 1, 1);
    missile.ApplyControls(Vector3(0, 0, -29.4f));
    EXPECT_EQ(missile.mAcceleration, Vector3(0, 0, 0));
}

TEST(MissileTest, StateRoundTrips)
{
    World world;
    auto& missile = world.Add<Missile>(Vector3(0, 0, 10));
    missile.mAirTarget = 1;
    missile.mLaunchRange = 2500.0f;
    missile.mAimError = Vector3(1, 2, 3);
    missile.mDamage = 700;
    for (bool asText : {false, true}) {
        std::stringstream out;
        ASSERT_TRUE(asText ? missile.DumpState(out) : missile.SaveState(out));
        Missile copy;
        std::istringstream in(out.str());
        ASSERT_TRUE(asText ? copy.ReadState(in) : copy.LoadState(in)) << asText;
        EXPECT_EQ(copy.mAirTarget, 1) << asText;
        EXPECT_FLOAT_EQ(copy.mLaunchRange, 2500.0f) << asText;
        EXPECT_EQ(copy.mAimError, Vector3(1, 2, 3)) << asText;
        EXPECT_EQ(copy.mDamage, 700) << asText;
        // Loading restores the guidance values and the damage but gives the copy no trail.
        EXPECT_EQ(copy.mTrail, nullptr) << asText;
    }
}

} // namespace
