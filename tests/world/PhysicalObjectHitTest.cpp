// PhysicalObject's damage side: messages 9, 10 and 24, armour, sectors, the
// debris, smoke, sounds and voices, and the script events of damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MathConstants.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "world/PhysicalTestWorld.h"

using namespace physicaltest;

namespace {


// A world with the fixed-damage switch on, so damage is exact.
class HitTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so switches changed in one test don't reach
    // the next. Within a test, a changed switch stays changed until it is set back.
    HitTest() { world.Rules().mChessMatch = true; }

    // A victim of force 2 with no armour and the hit points given.
    PhysicalObject& Victim(int32_t hitPoints = 300, const Vector3& position = Vector3(100, 100, 0.5f))
    {
        PhysicalObject& victim = world.Add<PhysicalObject>(position);
        Prepare(victim, hitPoints);
        return victim;
    }
    // Separate from Victim so that tests can prepare a FakeActor they added themselves. Current
    // and maximum hit points start equal, which makes the loss simply the starting value minus
    // mHitPoints.
    static void Prepare(PhysicalObject& victim, int32_t hitPoints)
    {
        victim.mForce = 2;
        victim.mMaxHitPoints = hitPoints;
        victim.mHitPoints = hitPoints;
        victim.ChooseSupportFace();
    }

    // Sends a hit with the shooter's id as the first argument. A negative round count leaves the
    // second argument empty instead of sending a number. The result is the handler's own: 1 for a
    // handled hit, 0 for one left to the base handler.
    static int Hit(PhysicalObject& victim, uint32_t shooter, int rounds = -1)
    {
        MessageArg a1(shooter);
        MessageArg a2;
        if (rounds >= 0)
            a2 = MessageArg(static_cast<uint32_t>(rounds));
        return victim.HandleMessage(kMsgHit, &a1, &a2);
    }
    // Sends damage directly, with no shooter and a null second argument. The amount has to travel
    // as an integer, because the handler refuses other argument types.
    static int Damage(PhysicalObject& victim, uint32_t amount)
    {
        MessageArg a1(amount);
        return victim.HandleMessage(kMsgDamage, &a1, nullptr);
    }

    // The weapon belongs to force 1, against the victims' force 2. Its mKind stays as constructed,
    // so a test that needs a machine gun must set that itself.
    FakeWeapon& Weapon(const Vector3& position, int32_t kind, int32_t damage)
    {
        FakeWeapon& weapon = world.Add<FakeWeapon>(position);
        weapon.mDamageKind = kind;
        weapon.mDamage = damage;
        weapon.mForce = 1;
        return weapon;
    }

    PhysicalWorld world;
};

} // namespace

TEST_F(HitTest, DamageLowersHitPointsAndQueuesTheScriptEvents)
{
    PhysicalObject& victim = Victim(300);
    FakePlatoon& platoon = world.Add<FakePlatoon>(Vector3(0, 0, 0));
    // The platoon is entered among the units under its own id, the id the victim then carries as
    // its owner. The entries numbered 21 below come from this platoon.
    world.Objects().mUnits.Insert(platoon.mId, &platoon);
    victim.mOwnerUnitId = platoon.mId;
    victim.InitScriptVariables();
    // Script variable 5 holds the entry for a change of damage state and variable 6 the one for
    // destruction. Distinct numbers, 11 and 12 here and 21 and 22 for the platoon, show whose
    // event was queued.
    victim.SetScriptVariable(5, 11);
    victim.SetScriptVariable(6, 12);
    platoon.InitScriptVariables();
    platoon.SetScriptVariable(5, 21);
    platoon.SetScriptVariable(6, 22); // only the object's event 6 is raised
    const auto& pending = world.Arb().mScriptVM.mPending;

    // Nothing happens for no damage at all.
    EXPECT_EQ(Damage(victim, 0), 1);
    EXPECT_EQ(victim.mDamageState, PhysicalObject::kIntact);
    EXPECT_TRUE(pending.empty());

    EXPECT_EQ(Damage(victim, 100), 1);
    EXPECT_EQ(victim.mHitPoints, 200);
    EXPECT_EQ(victim.mDamageState, PhysicalObject::kDamaged);
    // 300 - 100 leaves 200 and moves the state from intact to damaged. That one change queues two
    // events, the object's before its platoon's.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].mEntry, 11);
    EXPECT_EQ(pending[1].mEntry, 21);
    for (const ScriptInvocation& invocation : pending) {
        EXPECT_EQ(invocation.mArgumentCount, 3);
        // Both invocations carry the same arguments, so the object's own event also starts with
        // the platoon's id and ends with the victim's.
        EXPECT_EQ(static_cast<uint32_t>(invocation.mArguments[0]), platoon.mId);
        EXPECT_EQ(invocation.mArguments[1], 2);
        EXPECT_EQ(static_cast<uint32_t>(invocation.mArguments[2]), victim.mId);
    }
    // The state does not change again for more damage short of destruction.
    Damage(victim, 50);
    EXPECT_EQ(pending.size(), 2u);

    // Set by hand so that the last check can see destruction clear it.
    victim.mAtRest = true;
    EXPECT_EQ(Damage(victim, 500), 1);
    // The earlier hits left 300 - 100 - 50 = 150, so 500 is more than enough; hit points stop at
    // zero instead of going negative.
    EXPECT_EQ(victim.mHitPoints, 0);
    EXPECT_EQ(victim.mDamageState, PhysicalObject::kDestroyed);
    // Destruction adds three events to the two already waiting: the state change for object and
    // platoon again, then the object's event 6. The platoon's entry 22 is absent.
    ASSERT_EQ(pending.size(), 5u);
    EXPECT_EQ(pending[2].mEntry, 11);
    EXPECT_EQ(pending[3].mEntry, 21);
    EXPECT_EQ(pending[4].mEntry, 12);
    EXPECT_FALSE(victim.mAtRest);
}

TEST_F(HitTest, AClientQueuesNoScriptEventsAndDamageNeedsAnInteger)
{
    world.Rules().mSessionMode = kSessionNetworked;
    // Networked and not the server makes this machine a client. Its copy of the victim still loses
    // hit points and changes state, but the script queue stays empty.
    world.Rules().mIsServer = false;
    PhysicalObject& victim = Victim(300);
    victim.InitScriptVariables();
    victim.SetScriptVariable(5, 11);
    Damage(victim, 100);
    EXPECT_EQ(victim.mDamageState, PhysicalObject::kDamaged);
    EXPECT_TRUE(world.Arb().mScriptVM.mPending.empty());

    // A float, a vector and an empty argument are each refused with 0, and the 200 hit points left
    // by the first hit stay untouched.
    for (MessageArg arg : {FloatArg(50.0f), MessageArg(Vector3(1, 2, 3)), MessageArg()}) {
        EXPECT_EQ(victim.HandleMessage(kMsgDamage, &arg, nullptr), 0);
        EXPECT_EQ(victim.mHitPoints, 200);
    }
}

TEST_F(HitTest, ArmourTakesItsShareOfEachAttack)
{
    // Armour is subtracted from the attack and the result kept within 0 to 65535: 100 - 60 costs
    // 40, 60 - 60 costs nothing. Negative armour adds to the damage, 10 - (-1) = 11. A sector past
    // the last one, 5, costs nothing.
    struct Case
    {
        const char* name;
        uint32_t attack;
        int32_t armour;
        int32_t sector;
        bool damageOn;
        int32_t lost;
    } cases[] = {
        {"below the armour", 50, 60, 0, true, 0},
        {"equal to the armour", 60, 60, 0, true, 0},
        {"above the armour", 100, 60, 0, true, 40},
        {"capped", 100000, 0, 3, true, 65535},
        {"negative armour", 10, -1, 5, true, 11},
        {"damage switched off", 100, 0, 0, false, 0},
        {"no such sector", 100, 0, 6, true, 0},
    };
    for (const Case& c : cases) {
        // 100000 hit points outlast the capped loss of 65535, so reaching zero can't hide part of
        // the damage.
        PhysicalObject& victim = Victim(100000);
        // Sector 6 lies outside the six armour values, so that case writes its armour to slot 0
        // and passes the bad sector to ApplyArmourDamage alone.
        victim.mArmour[c.sector < 6 ? c.sector : 0] = c.armour;
        if (!c.damageOn)
            world.mApp.mFlags &= ~kAppDamageEnabled;
        victim.ApplyArmourDamage(0, c.sector, c.attack);
        EXPECT_EQ(100000 - victim.mHitPoints, c.lost) << c.name;
        // The flag belongs to the shared world, so it is put back before the next case.
        world.mApp.mFlags |= kAppDamageEnabled;
    }

    // Without the fixed-damage switch the game's generator picks 75 to 125
    // percent of the attack.
    world.Rules().mChessMatch = false;
    // Seeded like the world's generator, so it yields the same draws in the same order. This works
    // as long as nothing earlier in the test has drawn from the game's generator; the cases above
    // ran with fixed damage.
    RandomGenerator oracle(PhysicalWorld::kRandomSeed);
    PhysicalObject& victim = Victim(100000);
    int32_t expected = 0;
    for (int i = 0; i < 20; ++i) {
        victim.ApplyArmourDamage(0, 0, 1000);
        // One draw per attack, with integer division: a draw of 0 gives 750, 25 gives 1000 and 50
        // gives 1250. Twenty attacks take at most 25000, well within the victim's hit points.
        expected += 1000 * (75 + oracle.UniformInt(0, 50)) / 100;
    }
    EXPECT_EQ(100000 - victim.mHitPoints, expected);
}

TEST_F(HitTest, TheSectorIsFoundFromTheShootersOffset)
{
    // Offsets run from the victim to the shooter, with +x ahead at heading 0 and +y to the left.
    // The front sector ends between 20 and 30 degrees: 3.64 / 10 is still ahead, 5.77 / 10 already
    // left. The 0.5 of y in the level cases outweighs their z of 0, so the vertical test doesn't
    // claim them.
    struct Case
    {
        const char* name;
        Vector3 offset;
        float heading;
        int32_t sector;
    } cases[] = {
        {"ahead", {10, 0.5f, 0}, 0, 0},
        {"right", {0, -10, 0}, 0, 1},
        {"left", {0, 10, 0}, 0, 2},
        {"behind", {-10, 0.5f, 0}, 0, 3},
        {"above", {0, 0, 10}, 0, 4},
        {"below", {0, 0, -10}, 0, 5},
        {"ahead at 20 degrees", {10, 3.64f, 0}, 0, 0},
        {"ahead at 30 degrees", {10, 5.77f, 0}, 0, 2},
        // The vertical test weighs y against z only.
        {"ahead and a little higher", {100, 1, 5}, 0, 4},
        // The orientation turns the offset before the heading is taken off
        // again, so a turned object keeps its sectors in world directions.
        {"ahead of a turned object", {10, 0.5f, 0}, kHalfPi, 0},
    };
    for (const Case& c : cases) {
        PhysicalObject victim;
        victim.mPosition = Vector3(100, 100, 0);
        victim.mHeading = c.heading;
        // Heading and orientation must describe the same turn, because GetHitSector applies one
        // and takes off the other. If just one were set, the turned case would land in another
        // sector.
        victim.mOrientation = Quat(Vector3::kZAxis, c.heading);
        EXPECT_EQ(victim.GetHitSector(victim.mPosition + c.offset), c.sector) << c.name;
    }
}

TEST_F(HitTest, MunitionsWeakenWithDistanceBeyondTheVictim)
{
    // Strength is divided by the square of the distance beyond the bounding radius. At 10 from a
    // radius of 2 that is 6400 / 64 = 100; at 2.5 it is 100 / 0.25 = 400. At 2.2 the gap of 0.2 is
    // too small and the strength stays 100. Halves round to even: 360 / 144 = 2.5 becomes 2, and
    // 350 / 100 = 3.5 becomes 4.
    struct Case
    {
        const char* name;
        float distance;
        int32_t strength;
        int32_t lost;
    } cases[] = {
        {"10 from a victim of radius 2", 10, 6400, 100},
        {"half a unit beyond the radius", 2.5f, 100, 400}, // kept: closer than a unit strengthens
        {"too close to scale", 2.2f, 100, 100},
        {"rounded half to even", 14, 360, 2},
        {"rounded half to even, up", 12, 350, 4},
    };
    for (const Case& c : cases) {
        PhysicalObject& victim = Victim(10000);
        victim.mBoundingRadius = 2.0f;
        // The shell sits straight above the victim, so the case's distance is exactly the distance
        // between the two centres.
        FakeProjectile& shell = world.Add<FakeProjectile>(victim.mPosition + Vector3(0, 0, c.distance));
        shell.mDamage = c.strength;
        EXPECT_EQ(Hit(victim, shell.mId), 1) << c.name;
        EXPECT_EQ(10000 - victim.mHitPoints, c.lost) << c.name;
    }
}

TEST_F(HitTest, ShootersCarryTheirOwnStrength)
{
    // A loss of 300 is all the victim has, and hit points stop at zero, so these cases show that
    // the bomb kills, not how strong it is. A plain bomb on an aeroplane is not handled at all,
    // while a missile is.
    struct Case
    {
        const char* name;
        uint32_t victimClass;
        bool missile;
        bool handled;
        int32_t lost;
    } cases[] = {
        {"bomb on a tank", kFlagTracked, false, true, 300},
        {"bomb on an aeroplane", kFlagFixedWing, false, false, 0},
        {"missile on an aeroplane", kFlagFixedWing, true, true, 300},
    };
    for (const Case& c : cases) {
        PhysicalObject& victim = Victim(300);
        victim.mFlags |= c.victimClass;
        victim.mAirborne = true; // no smoke in the air
        FakeBomb& bomb = world.Add<FakeBomb>(victim.mPosition + Vector3(0, 0, 0.5f), c.missile);
        EXPECT_EQ(Hit(victim, bomb.mId), c.handled ? 1 : 0) << c.name;
        EXPECT_EQ(300 - victim.mHitPoints, c.lost) << c.name;
    }

    // Anything else hits with strength 1, once per round.
    PhysicalObject& victim = Victim(300);
    PhysicalObject& rock = world.Add<PhysicalObject>(Vector3(0, 0, 0));
    // Three rounds at strength 1 take 300 down to 297. A rock is neither weapon, projectile nor
    // bomb, so it has no strength of its own to bring.
    Hit(victim, rock.mId, 3);
    EXPECT_EQ(victim.mHitPoints, 297);
    // A shooter that names no object leaves the hit to the base handler, as
    // does a shooter argument that is no integer.
    EXPECT_EQ(Hit(victim, 0x7654321), 0);
    // The float carries the rock's real id, so its type and not its value is what gets it refused.
    for (MessageArg arg : {FloatArg(static_cast<float>(rock.mId)), MessageArg(Vector3(1, 2, 3)), MessageArg()}) {
        EXPECT_EQ(victim.HandleMessage(kMsgHit, &arg, nullptr), 0);
    }
    EXPECT_EQ(victim.mHitPoints, 297);
}

TEST_F(HitTest, AFortifiedVehicleTakesLessDamage)
{
    // Of an attack of 100, 20 gets through from the front and 66 from above. While a concealment
    // delay is still running, mFortified has no effect yet and the full 100 is lost.
    struct Case
    {
        const char* name;
        Vector3 from;
        float delay;
        int32_t lost;
    } cases[] = {
        {"from the front", {10, 0.5f, 0}, 0.0f, 20},
        {"from above", {0, 0, 10}, 0.0f, 66},
        {"still digging in", {10, 0.5f, 0}, 2.0f, 100},
    };
    for (const Case& c : cases) {
        FakeActor& tank = world.Add<FakeActor>(Vector3(100, 100, 0.5f));
        // The tank is a FakeActor, which has the fortification fields, so it is added directly and
        // then given the same force and hit points as a Victim.
        Prepare(tank, 1000);
        tank.mFortified = true;
        tank.mConcealmentDelay = c.delay;
        FakeWeapon& gun = Weapon(tank.mPosition + c.from, 1, 100);
        Hit(tank, gun.mId);
        EXPECT_EQ(1000 - tank.mHitPoints, c.lost) << c.name;
    }
}

TEST_F(HitTest, AMachineGunHitOfKindZeroLeavesAnImpactEffect)
{
    world.AddEffectTemplates();
    // The box is 8 long, and the effect appears a quarter of that, 2 units, from the centre
    // towards the shooter's side, even sideways where the box reaches out just 1. A helicopter
    // uses a third, 8 / 3. A shot from above puts the effect at the centre.
    struct Case
    {
        const char* name;
        uint32_t victimClass;
        Vector3 from;
        Vector3 offset;
    } cases[] = {
        {"from behind", 0, {-10, 0.5f, 0}, {-2, 0, 0}},
        {"from ahead", 0, {10, 0.5f, 0}, {2, 0, 0}},
        {"from the left", 0, {0, 10, 0}, {0, 2, 0}},
        {"from above", 0, {0, 0, 10}, {0, 0, 0}},
        {"a helicopter from behind", kFlagRotaryWing, {-10, 0.5f, 0}, {-8.0f / 3.0f, 0, 0}},
    };
    for (const Case& c : cases) {
        PhysicalObject& victim = Victim(1000);
        victim.mFlags |= c.victimClass;
        victim.mBoxMin = Vector3(-4, -1, -1);
        victim.mBoxMax = Vector3(4, 1, 1);
        // The effect must take over this velocity, so that it moves along with the victim it
        // marks.
        victim.mVelocity = Vector3(3, 0, 0);
        FakeWeapon& gun = Weapon(victim.mPosition + c.from, 0, 10);
        gun.mKind = kWeaponMachineGun;
        Hit(victim, gun.mId);
        const std::vector<FakeImpactEffect*> effects = world.All<FakeImpactEffect>();
        ASSERT_FALSE(effects.empty()) << c.name;
        // Effects of earlier cases stay in the world, so the newest one, at the back, belongs to
        // this hit.
        const FakeImpactEffect& effect = *effects.back();
        const Vector3 expected = victim.mPosition + c.offset;
        EXPECT_NEAR(effect.mPosition.x, expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(effect.mPosition.y, expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(effect.mPosition.z, expected.z, 1e-4f) << c.name;
        ASSERT_EQ(effect.mSetups.size(), 1u) << c.name;
        EXPECT_EQ(effect.mSetups[0].mVelocity, Vector3(3, 0, 0)) << c.name;
        EXPECT_EQ(1000 - victim.mHitPoints, 10) << c.name;
    }
    // The count is taken before a shot of damage kind 1 from a weapon not set up as a machine gun.
    // That shot must leave it unchanged.
    const size_t made = world.All<FakeImpactEffect>().size();
    PhysicalObject& victim = Victim(1000);
    Hit(victim, Weapon(victim.mPosition + Vector3(10, 0.5f, 0), 1, 10).mId);
    EXPECT_EQ(world.All<FakeImpactEffect>().size(), made);
}

TEST_F(HitTest, AKillIsReportedAndTheShootersPlatoonLooksForANewTarget)
{
    world.AddEffectTemplates();
    FakePlatoon& platoon = world.Add<FakePlatoon>(Vector3(0, 0, 0));
    FakeActor& shooter = world.Add<FakeActor>(Vector3(90, 100, 0.5f));
    shooter.mForce = 1;
    shooter.mOwnerUnitId = platoon.mId;
    shooter.mTargetId = 77;
    // One hit point is enough here: a vehicle as shooter hits with strength 1, so this single ram
    // destroys the victim.
    PhysicalObject& victim = Victim(1);
    Hit(victim, shooter.mId);
    EXPECT_EQ(victim.mDamageState, PhysicalObject::kDestroyed);

    const Force* losing = world.Rules().GetForce(2);
    const Force* winning = world.Rules().GetForce(1);
    // One kill is booked twice: as a loss of the victim's force 2, with victim and killer, and as
    // a kill of the shooter's force 1.
    ASSERT_EQ(losing->mLosses.mCount, 1);
    EXPECT_EQ(losing->mLosses.mData[0]->mVictim, victim.mId);
    EXPECT_EQ(losing->mLosses.mData[0]->mKiller, shooter.mId);
    ASSERT_EQ(winning->mKills.mCount, 1);
    EXPECT_EQ(winning->mKills.mData[0]->mVictim, victim.mId);

    // The platoon gets exactly one message, naming the shooter and the target it had, 77. The
    // shooter itself is told last that its target is lost.
    ASSERT_EQ(platoon.mReceived.size(), 1u);
    EXPECT_EQ(platoon.mReceived[0].mNumber, kMsgTargetChanged);
    EXPECT_EQ(platoon.mReceived[0].mA1, shooter.mId);
    EXPECT_EQ(platoon.mReceived[0].mA2, 77u);
    ASSERT_FALSE(shooter.mNumbers.empty());
    EXPECT_EQ(shooter.mNumbers.back(), kMsgTargetLost);
    // A vehicle's ram is no munition: it leaves no smoke.
    EXPECT_TRUE(world.All<FakeSmokeStack>().empty());
}

TEST_F(HitTest, AWreckOnTheGroundSmokes)
{
    world.AddEffectTemplates();
    world.mTerrain.mGroundHeight = 4.0f;
    // The game name picks the smoke: Tolbrek1 gets kind 2 for 60 seconds, the truck kind 0 for 30.
    // The same truck destroyed in the air leaves no smoke.
    struct Case
    {
        const char* name;
        const char* gameName;
        bool airborne;
        bool smokes;
        int kind;
        float lifetime;
    } cases[] = {
        {"a truck", "Truck", false, true, 0, 30.0f},
        {"the big one", "Tolbrek1", false, true, 2, 60.0f},
        {"in the air", "Truck", true, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // Smoke from earlier cases stays in the world, so each case compares against the count
        // before its own hit.
        const size_t before = world.All<FakeSmokeStack>().size();
        PhysicalObject& victim = Victim(5, Vector3(40, 50, 4.5f));
        victim.mGameName = c.gameName;
        victim.mAirborne = c.airborne;
        // Damage of 100 against 5 hit points destroys the victim in one hit, which the smoke
        // depends on.
        Hit(victim, Weapon(victim.mPosition + Vector3(10, 0.5f, 0), 1, 100).mId);
        ASSERT_EQ(victim.mDamageState, PhysicalObject::kDestroyed) << c.name;
        const std::vector<FakeSmokeStack*> smoke = world.All<FakeSmokeStack>();
        ASSERT_EQ(smoke.size(), before + (c.smokes ? 1u : 0u)) << c.name;
        if (!c.smokes)
            continue;
        const FakeSmokeStack& stack = *smoke.back();
        ASSERT_EQ(stack.mSetups.size(), 1u) << c.name;
        EXPECT_EQ(stack.mSetups[0].mKind, c.kind) << c.name;
        EXPECT_EQ(stack.mSetups[0].mB, c.kind == 2 ? 20 : 10) << c.name;
        EXPECT_EQ(stack.mLifetime, c.lifetime) << c.name;
        // The victim stands at z = 4.5 over ground at 4, and the smoke starts on the ground below
        // it, not at its centre.
        EXPECT_EQ(stack.mPosition, Vector3(40, 50, 4.0f)) << c.name;
        EXPECT_EQ(stack.mOrientation.w, victim.mOrientation.w) << c.name;
    }
}

TEST_F(HitTest, AHitWithoutAShooterFinishesOnlyAWreck)
{
    world.AddEffectTemplates();
    PhysicalObject& intact = Victim(300);
    // With no shooter there is nothing to take a strength from, so an intact object ignores the
    // hit: it stays active, makes no sound and returns 0.
    EXPECT_EQ(Hit(intact, kNoObjectId), 0);
    EXPECT_TRUE(intact.mActive);
    EXPECT_TRUE(world.mSounds->mPlayed.empty());

    PhysicalObject& wreck = Victim(300, Vector3(60, 70, 0.5f));
    // Written straight to the field, which makes a wreck without running the effects of
    // SetDamageState. The sound and smoke checked below therefore come from the hit alone.
    wreck.mDamageState = PhysicalObject::kDestroyed;
    EXPECT_EQ(Hit(wreck, kNoObjectId), 1);
    EXPECT_FALSE(wreck.mActive);
    ASSERT_EQ(world.mSounds->mPlayed.size(), 1u);
    const RecordingSounds::Played& sound = world.mSounds->mPlayed[0];
    // The victim has no class flags, so it gets the general destruction sound, played in 3D at the
    // wreck.
    EXPECT_EQ(sound.mName, "we_mvd.wav");
    EXPECT_TRUE(sound.mThreeD);
    EXPECT_EQ(sound.mPosition, wreck.mPosition);
    EXPECT_EQ(sound.mMinDistance, 300.0f);
    EXPECT_EQ(sound.mMaxDistance, 1000.0f);
    EXPECT_FLOAT_EQ(sound.mVolume, 95.0f);
    ASSERT_EQ(world.All<FakeSmokeStack>().size(), 1u);
    EXPECT_EQ(world.All<FakeSmokeStack>()[0]->mSetups[0].mKind, 0);

    // Only the machine that runs the battle plays it.
    world.mSounds->mPlayed.clear();
    world.Rules().mSessionMode = kSessionNetworked;
    // On a client the same hit on a wreck plays nothing.
    world.Rules().mIsServer = false;
    PhysicalObject& remote = Victim(300);
    remote.mDamageState = PhysicalObject::kDestroyed;
    Hit(remote, kNoObjectId);
    EXPECT_TRUE(world.mSounds->mPlayed.empty());
}

TEST_F(HitTest, HitsOnAWreckDestroyItAgain)
{
    world.AddEffectTemplates();
    // A hit on a wreck runs its destruction again and removes it, but helicopters and bridges stay
    // active. Buildings of either size throw gibs here, unlike at their first destruction, where a
    // big one throws none.
    struct Case
    {
        const char* name;
        uint32_t victimClass;
        float size;
        bool destroyedAgain;
        size_t gibs;
    } cases[] = {
        {"a big building", kFlagStructure, 100, true, 1},
        {"a small building", kFlagStructure, 10, true, 1},
        {"a helicopter", kFlagRotaryWing, 10, false, 0},
        {"a bridge", kFlagBridge, 10, false, 0},
        {"a plain wreck", 0, 10, true, 0},
    };
    for (const Case& c : cases) {
        const size_t before = world.All<FakeGibs>().size();
        PhysicalObject& wreck = Victim(300);
        wreck.mFlags |= c.victimClass;
        wreck.mBoxMin = Vector3(-c.size / 2, -c.size / 2, -c.size / 2);
        wreck.mBoxMax = Vector3(c.size / 2, c.size / 2, c.size / 2);
        wreck.mDamageState = PhysicalObject::kDestroyed;
        // The gun is 500 above, far outside even the biggest box, whose top is 50 above its
        // centre.
        Hit(wreck, Weapon(wreck.mPosition + Vector3(0, 0, 500), 1, 100).mId);
        EXPECT_EQ(wreck.mActive, !c.destroyedAgain) << c.name;
        // The hit would normally cost 100, but a wreck loses no hit points; the hit goes to its
        // destruction instead.
        EXPECT_EQ(wreck.mHitPoints, 300) << c.name;
        const std::vector<FakeGibs*> gibs = world.All<FakeGibs>();
        ASSERT_EQ(gibs.size(), before + c.gibs) << c.name;
        if (c.gibs == 0)
            continue;
        EXPECT_EQ(gibs.back()->mLifetime, 10.0f) << c.name;
        ASSERT_EQ(gibs.back()->mLaunches.size(), 1u) << c.name;
        EXPECT_EQ(gibs.back()->mLaunches[0].mPieces, 0) << c.name;
        EXPECT_EQ(gibs.back()->mLaunches[0].mFlags, 3) << c.name;
    }
}

TEST_F(HitTest, DestructionLeavesDebrisByKind)
{
    world.AddEffectTemplates();
    // Size decides for buildings: 10 throws gibs, 100 doesn't. For vehicles the name counts: the
    // fuel truck is tracked like the tank, yet its name gives it the truck's five pieces, while
    // the tank's gibs are made but not launched. A crate leaves none.
    struct Case
    {
        const char* name;
        uint32_t victimClass;
        const char* gameName;
        float size;
        bool airborne;
        bool gibs;
        int pieces; // -1: not launched
        float lifetime;
    } cases[] = {
        {"a small building", kFlagStructure, "Hut", 10, false, true, 0, 10.0f},
        {"a big building", kFlagStructure, "Tower", 100, false, false, -1, 0},
        {"a truck", kFlagWheeled, "Truck", 4, false, true, 5, -1.0f},
        {"a fuel truck", kFlagTracked, "Truck$Fuel", 4, false, true, 5, -1.0f},
        {"a tank", kFlagTracked, "Tank", 4, false, true, -1, -1.0f},
        {"a flying helicopter", kFlagRotaryWing, "Hind", 4, true, true, 0, -1.0f},
        {"a crate", 0, "Crate", 4, false, false, -1, 0},
    };
    for (const Case& c : cases) {
        const size_t before = world.All<FakeGibs>().size();
        PhysicalObject& victim = Victim(300);
        victim.mFlags |= c.victimClass;
        victim.mGameName = c.gameName;
        victim.mAirborne = c.airborne;
        // This velocity should reach the debris just when the victim is airborne; on the ground
        // the debris is given no velocity.
        victim.mVelocity = Vector3(0, 7, 0);
        victim.mBoxMin = Vector3(-c.size / 2, -c.size / 2, -c.size / 2);
        victim.mBoxMax = Vector3(c.size / 2, c.size / 2, c.size / 2);
        // The message needs no arguments. It is handled at once and takes the object out of play,
        // whether or not debris follows.
        EXPECT_EQ(victim.HandleMessage(kMsgDestroyed, nullptr, nullptr), 1) << c.name;
        EXPECT_FALSE(victim.mActive) << c.name;
        const std::vector<FakeGibs*> gibs = world.All<FakeGibs>();
        ASSERT_EQ(gibs.size(), before + (c.gibs ? 1u : 0u)) << c.name;
        if (!c.gibs)
            continue;
        const FakeGibs& debris = *gibs.back();
        EXPECT_EQ(debris.mPosition, victim.mPosition) << c.name;
        EXPECT_EQ(debris.mLifetime, c.lifetime) << c.name;
        EXPECT_EQ(debris.mVelocities.size(), c.airborne ? 1u : 0u) << c.name;
        if (c.pieces < 0) {
            EXPECT_TRUE(debris.mLaunches.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(debris.mLaunches.size(), 1u) << c.name;
        EXPECT_EQ(debris.mLaunches[0].mPieces, c.pieces) << c.name;
        // Five-piece launches are thrown at three times the scale of the others.
        EXPECT_EQ(debris.mLaunches[0].mScale, c.pieces == 5 ? 3.0f : 1.0f) << c.name;
    }
}

TEST_F(HitTest, SoundsAreChosenByVictimAndShooter)
{
    struct DestructionCase
    {
        uint32_t victimClass;
        const char* sound;
    } destructions[] = {
        {kFlagStructure, "Explosion.wav"}, {kFlagRotaryWing, "we_hc.wav"}, {kFlagFixedWing, "we_ac.wav"},
        {kFlagBridge, "we_bc.wav"},        {kFlagTracked, "we_hvd.wav"},   {kFlagWheeled, "we_lvd.wav"},
        {0, "we_mvd.wav"},
    };
    for (const DestructionCase& c : destructions) {
        // This victim is never added to the world; its class flags alone choose the sound.
        PhysicalObject victim;
        victim.mFlags |= c.victimClass;
        world.mSounds->mPlayed.clear();
        victim.PlayDestructionSound();
        ASSERT_EQ(world.mSounds->mPlayed.size(), 1u) << c.sound;
        EXPECT_EQ(world.mSounds->mPlayed[0].mName, c.sound);
    }

    // The muzzle flash scale picks the size of the sound: 1.5, 1.0 and 0.3 fall into different
    // steps, and shells have one more at 0.7. For machine guns the name has c against a building
    // and a otherwise, then the variant's digit; variants 0 and 4 both end in b.
    struct ImpactCase
    {
        const char* name;
        int shooterKind; // 0 missile, 1 shell, 2 machine gun
        float scale;
        int variant;
        bool againstStructure;
        const char* sound; // null: none
    } impacts[] = {
        {"big missile", 0, 1.5f, 0, false, "we_hme.wav"},
        {"missile", 0, 1.0f, 0, false, "we_mme.wav"},
        {"small missile", 0, 0.3f, 0, false, "we_lme.wav"},
        {"big shell", 1, 1.5f, 0, false, "we_hse.wav"},
        {"shell", 1, 1.0f, 0, false, "we_emse.wav"},
        {"medium shell", 1, 0.7f, 0, false, "we_mse.wav"},
        {"small shell", 1, 0.3f, 2, false, "we_ls2.wav"},
        {"heavy gun", 2, 1.5f, 0, false, "we_hmgab.wav"},
        {"gun on a building", 2, 1.0f, 3, true, "we_mmgc3.wav"},
        {"light gun", 2, 0.3f, 1, false, "we_lmga1.wav"},
        {"variant out of range", 2, 0.3f, 4, false, "we_lmgab.wav"},
    };
    for (const ImpactCase& c : impacts) {
        PhysicalObject& victim = Victim(300);
        if (c.againstStructure)
            victim.mFlags |= kFlagStructure;
        FakeWeapon& weapon = Weapon(Vector3(0, 0, 0), 1, 10);
        weapon.mMuzzleFlashScale = c.scale;
        weapon.mKind = c.shooterKind == 2 ? kWeaponMachineGun : kWeaponGun;
        FakeBomb missile(true);
        // Missile and shell have no flash scale set here; they name their launcher, and the
        // weapon's scale reaches them through that id. The weapon is in the world, so its id can
        // be found.
        missile.mLauncherId = weapon.mId;
        FakeProjectile shell;
        shell.mLauncherId = weapon.mId;
        // The order must match shooterKind: 0 missile, 1 shell, 2 the weapon itself.
        GameObject* shooters[] = {&missile, &shell, &weapon};
        world.mSounds->mPlayed.clear();
        victim.PlayImpactSound(shooters[c.shooterKind], c.variant);
        ASSERT_EQ(world.mSounds->mPlayed.size(), 1u) << c.name;
        const RecordingSounds::Played& played = world.mSounds->mPlayed[0];
        EXPECT_EQ(played.mName, c.sound) << c.name;
        // Impacts carry less far at full strength than destruction: the minimum distance is 150
        // here against 300 for a destroyed wreck.
        EXPECT_EQ(played.mMinDistance, 150.0f) << c.name;
        EXPECT_EQ(played.mPosition, victim.mPosition) << c.name;
    }

    // A bomb that is not a missile, and a gun that is not a machine gun, make
    // no impact sound; on the strategic map effects play at half volume.
    PhysicalObject& victim = Victim(300);
    FakeBomb bomb(false);
    FakeWeapon& cannon = Weapon(Vector3(0, 0, 0), 1, 10);
    world.mSounds->mPlayed.clear();
    victim.PlayImpactSound(&bomb, 0);
    victim.PlayImpactSound(&cannon, 0);
    EXPECT_TRUE(world.mSounds->mPlayed.empty());
    // View mode 1 is the strategic map. Half of the usual 95 is 47.5.
    world.mApp.mViewMode = 1;
    victim.PlayDestructionSound();
    ASSERT_EQ(world.mSounds->mPlayed.size(), 1u);
    EXPECT_FLOAT_EQ(world.mSounds->mPlayed[0].mVolume, 47.5f);
}

TEST_F(HitTest, KillAnnouncementsNameTheVictim)
{
    // Force 1 is the listener's own, so a victim of force 2 is announced as an enemy kill, one of
    // force 1 as a loss, and one of force 0 not at all. The side of force 1 chooses the voice.
    struct Case
    {
        const char* name;
        int32_t victimForce;
        uint32_t victimClass;
        int32_t localSide;
    } cases[] = {
        {"enemy crate", 2, 0, 1},
        {"enemy helicopter", 2, kFlagRotaryWing, 1},
        {"enemy aeroplane, seen by China", 2, kFlagFixedWing, 2},
        {"enemy tank", 2, kFlagActor | kFlagTracked, 1},
        {"own crate", 1, 0, 1},
        {"neutral crate", 0, 0, 1},
    };
    for (const Case& c : cases) {
        world.Rules().GetForce(1)->mSide = c.localSide;
        RandomGenerator oracle(PhysicalWorld::kRandomSeed);
        // Both generators start again from the same seed in each case, so draws made for one
        // victim don't shift the names expected for the next.
        world.mApp.mRandom->Seed(PhysicalWorld::kRandomSeed);
        world.mSounds->mPlayed.clear();

        std::unique_ptr<PhysicalObject> victim;
        // An actor has to be a real FakeActor, not just a PhysicalObject with the actor flag set.
        if (c.victimClass & kFlagActor)
            victim = std::make_unique<FakeActor>(kFlagTracked);
        else
            victim = std::make_unique<PhysicalObject>();
        victim->mFlags |= c.victimClass;
        victim->mForce = c.victimForce;
        victim->SetDamageState(PhysicalObject::kDestroyed);

        // The names the announcement's draws give.
        std::string expected;
        const char side = c.localSide == 2 ? 'c' : 'v';
        if (c.victimForce == 2) {
            // The two marks at positions 5 and 6 are placeholders for the letter and the digit, as
            // in va_ek##.wav.
            expected = std::string(1, side) + "a_ek##.wav";
            // The draws must come in the announcement's own order: the number first, then one coin
            // toss for each class the victim has. A crate makes no toss, because the class check
            // stops the expression before the draw.
            const int n = oracle.UniformInt(0, 3);
            char letter = 0;
            if ((c.victimClass & kFlagFixedWing) && oracle.UniformInt(1, 2) == 1)
                letter = 'p';
            if ((c.victimClass & kFlagRotaryWing) && oracle.UniformInt(1, 2) == 1)
                letter = 'h';
            if ((c.victimClass & kFlagActor) && oracle.UniformInt(1, 2) == 1)
                letter = 't';
            expected[5] = letter != 0 ? letter : 'g';
            // A class letter takes all four numbers, 1 to 4. The general letter g has two, so the
            // draw is halved: 0 and 1 give 1, 2 and 3 give 2.
            expected[6] = static_cast<char>(letter != 0 ? '1' + n : '1' + n / 2);
        } else if (c.victimForce == 1) {
            // A loss of one's own draws once, from six recordings: a draw of 2 gives va_fg3.wav.
            expected = std::string(1, side) + "a_fg" + static_cast<char>('1' + oracle.UniformInt(0, 5)) + ".wav";
        }
        if (expected.empty()) {
            EXPECT_TRUE(world.mSounds->mPlayed.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(world.mSounds->mPlayed.size(), 1u) << c.name;
        const RecordingSounds::Played& voice = world.mSounds->mPlayed[0];
        EXPECT_EQ(voice.mName, "\\" + expected) << c.name;
        // Voices are not placed in the world: they play without a position and at volume 100, not
        // the 95 of the effects.
        EXPECT_FALSE(voice.mThreeD) << c.name;
        EXPECT_EQ(voice.mVolume, 100.0f) << c.name;
    }
}

TEST_F(HitTest, ADestroyedVehicleDropsCamouflageFortificationAndJamming)
{
    FakeActor& tank = world.Add<FakeActor>(Vector3(10, 10, 0.5f));
    tank.mForce = 2;
    tank.mAbilities = kAbilityElectronicWarfare;
    ObjectManager& objects = world.Objects();
    objects.mJammers.At(objects.mJammers.mCount) = &tank;
    // Read after the tank was appended, so jammers - 1 is the tank's own slot.
    const int32_t jammers = objects.mJammers.mCount;
    tank.SetDamageState(PhysicalObject::kDestroyed);
    // The orders to the vehicle must come in this sequence, camouflage before fortification, and
    // no other message may be among them.
    EXPECT_EQ(tank.mNumbers, (std::vector<int>{kMsgOrderCamo, kMsgOrderFortify}));
    EXPECT_EQ(objects.mJammers.mCount, jammers);
    // The slot is emptied but not removed, so the count stays and other jammers would keep their
    // indices. Code walking this list has to expect null entries.
    EXPECT_EQ(objects.mJammers.mData[jammers - 1], nullptr);
}
