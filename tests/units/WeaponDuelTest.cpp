// Two tanks of the bundled mission in a headless duel: the test fires the
// first tank's gun (message 41) whenever it is on target and reloaded, and
// follows the shells to their impacts and the target to its end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/GameMessages.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "units/Actor.h"
#include "units/BundledBattle.h"
#include "units/Projectile.h"
#include "units/Weapon.h"
#include "tools/sample_data/SampleData.h"

namespace {

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

// How long a fight goes on after the target's end.
constexpr float kAfterTheEnd = 5.0f;

// Per-tick samples of the duel.
struct DuelLog
{
    std::vector<float> fireTimes;
    std::vector<float> impactTimes; // hit points first lower after a fire
    std::vector<float> impactFireTimes; // the fire before each impact
    float deathTime = -1.0f;
};

class WeaponDuelTest : public ::testing::Test
{
protected:
    // The west platoon's first tank and the east platoon's first tank.
    bool FindDuellists(BundledBattle& battle, Actor*& shooter, Actor*& target)
    {
        RulesEngine& rules = battle.mWorld.Rules();
        Unit* west = rules.GetForce(1) != nullptr ? rules.GetForce(1)->GetPlatoon(0) : nullptr;
        Unit* east = rules.GetForce(2) != nullptr ? rules.GetForce(2)->GetPlatoon(0) : nullptr;
        shooter = west != nullptr ? west->GetVehicle(0) : nullptr;
        target = east != nullptr ? east->GetVehicle(0) : nullptr;
        return shooter != nullptr && target != nullptr;
    }

    // Ticks of 0.1 s; before each the test fires the gun when it may (the
    // tank's own controller fires too). A fire is a new reload start.
    DuelLog Fight(BundledBattle& battle, Actor& shooter, Actor& target, float seconds)
    {
        DuelLog log;
        Weapon* gun = shooter.mWeapons[0];
        // The vehicle's target, as the platoon would give it.
        MessageArg targetId(target.mId);
        MessageArg designated(0);
        battle.mWorld.Arb().SendToObject(&shooter, kMsgSetTarget, &targetId, &designated);
        int32_t hitPoints = target.mHitPoints;
        float lastFire = gun->mLastFireTime;
        bool awaitingImpact = false;
        for (int tick = 0; tick < static_cast<int>(seconds * 10.0f); ++tick) {
            if (gun->mRotatorOnTarget && gun->mElevatorOnTarget && gun->IsReloaded() &&
                target.mDamageState != PhysicalObject::kDestroyed) {
                MessageArg id(target.mId);
                battle.mWorld.Arb().SendToObject(gun, kMsgFireAtObject, &id, nullptr);
            }
            const float before = battle.mWorld.mApp.mClock->mGameTime;
            battle.Play(1);
            const float now = battle.mWorld.mApp.mClock->mGameTime;
            if (gun->mLastFireTime != lastFire) {
                lastFire = gun->mLastFireTime;
                log.fireTimes.push_back(before);
                awaitingImpact = true;
            }
            if (awaitingImpact && target.mHitPoints < hitPoints) {
                log.impactTimes.push_back(now);
                log.impactFireTimes.push_back(log.fireTimes.back());
                awaitingImpact = false;
            }
            hitPoints = target.mHitPoints;
            if (log.deathTime < 0.0f && target.mDamageState == PhysicalObject::kDestroyed)
                log.deathTime = now;
            // Long enough after the end to show that no more shots come,
            // while the wreck still smokes.
            if (log.deathTime >= 0.0f && now - log.deathTime > kAfterTheEnd)
                break;
        }
        return log;
    }

    // The mission and, in the folder the battle runs in, the vehicles' kits.
    void SetUp() override
    {
        ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
        mRidge1 = WriteBundled(mFolder, missions::kBundledMissions[0]);
    }

    TempFolder mFolder{"brannoch-duel-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
    std::string mRidge1;
};

TEST_F(WeaponDuelTest, GunAimsFiresHitsAndReloads)
{
    BundledBattle battle(mRidge1, new KitLibrary);
    battle.PlaceFacing();
    ASSERT_TRUE(battle.mLoaded);
    Actor* shooter = nullptr;
    Actor* target = nullptr;
    ASSERT_TRUE(FindDuellists(battle, shooter, target));
    ASSERT_NE(shooter->mWeapons[0], nullptr);
    EXPECT_EQ(std::string(shooter->mWeapons[0]->mTemplateName), "TankGun");
    ASSERT_TRUE(shooter->mWeapons[0]->mAttached) << "the vehicle adopts its weapons";
    if (shooter->mModelKit == nullptr)
        GTEST_SKIP() << "the bundled tank did not bind its kit: the gun has no turret to aim";
    const float distance = (target->mPosition - shooter->mPosition).Length();

    // Long enough for the hits that destroy it: at this range a still tank
    // of this commander hits with about one shot in seven.
    const DuelLog log = Fight(battle, *shooter, *target, 180.0f);
    ASSERT_GE(log.fireTimes.size(), 2u);
    ASSERT_FALSE(log.impactTimes.empty());
    // The shell lands in the first tick after distance / 343 seconds. (A
    // shell that misses does not scratch the hull's armour: the first drop
    // in hit points is the first shell that hit.)
    const float flight = log.impactTimes[0] - log.impactFireTimes[0];
    EXPECT_GE(flight, distance / 343.0f - 0.11f);
    EXPECT_LE(flight, distance / 343.0f + 0.21f);
    // Reloads take 3 +- 0.2 s, to the tick.
    for (size_t i = 1; i < log.fireTimes.size(); ++i) {
        const float gap = log.fireTimes[i] - log.fireTimes[i - 1];
        EXPECT_GE(gap, 2.8f - 0.11f) << i;
        EXPECT_LE(gap, 3.2f + 0.21f) << i;
    }
    // It fires until the target is destroyed, and no more.
    ASSERT_GE(log.deathTime, 0.0f);
    EXPECT_LE(log.fireTimes.back(), log.deathTime);
    if (battle.mWorld.Objects().FindTemplate(String("SmokeStack")) != nullptr) {
        bool smoke = false;
        for (GameObject* object : battle.mWorld.Objects().GetAllObjects())
            smoke = smoke || (object->mTemplateName == String("SmokeStack") &&
                              (object->mPosition - target->mPosition).Length() < 5.0f);
        EXPECT_TRUE(smoke);
    }
}

TEST_F(WeaponDuelTest, TwoDuelsEndAlike)
{
    std::string digests[2];
    for (std::string& digest : digests) {
        BundledBattle battle(mRidge1, new KitLibrary);
        battle.PlaceFacing();
        ASSERT_TRUE(battle.mLoaded);
        Actor* shooter = nullptr;
        Actor* target = nullptr;
        ASSERT_TRUE(FindDuellists(battle, shooter, target));
        Fight(battle, *shooter, *target, 12.0f);
        digest = battle.Digest();
    }
    EXPECT_EQ(digests[0].size(), digests[1].size());
    EXPECT_TRUE(digests[0] == digests[1]);
}

TEST_F(WeaponDuelTest, ReloadedDuelStillFires)
{
    std::stringstream journal;
    {
        BundledBattle battle(mRidge1, new KitLibrary);
        battle.PlaceFacing();
        ASSERT_TRUE(battle.mLoaded);
        Actor* shooter = nullptr;
        Actor* target = nullptr;
        ASSERT_TRUE(FindDuellists(battle, shooter, target));
        if (shooter->mModelKit == nullptr)
            GTEST_SKIP() << "the bundled tank did not bind its kit";
        Fight(battle, *shooter, *target, 5.0f);
        battle.mWorld.Objects().WriteJournal(journal);
    }
    BundledBattle battle(mRidge1, new KitLibrary);
    battle.PlaceFacing();
    ASSERT_TRUE(battle.mLoaded);
    battle.mWorld.Objects().ReadJournal(journal);
    ASSERT_FALSE(journal.fail());
    Actor* shooter = nullptr;
    Actor* target = nullptr;
    ASSERT_TRUE(FindDuellists(battle, shooter, target));
    ASSERT_NE(shooter->mWeapons[0], nullptr);
    EXPECT_EQ(shooter->mWeapons[0]->mOwnerId, shooter->mId);
    const DuelLog log = Fight(battle, *shooter, *target, 8.0f);
    EXPECT_FALSE(log.fireTimes.empty());
}

} // namespace
