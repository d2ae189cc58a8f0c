// The bundled weapons at work: every weapon a bundled vehicle carries finds
// its firing, turning and elevating parts in every damage variant of that
// vehicle's kit, as the sample-data writer draws the kits; and in a bundled
// battle (with those kits, on flat ground) a radar scout's machine gun hits
// its target and a helicopter's missiles fly with their trails, burst by
// theirs and wreck them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "common/renderer/ModelKit.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "units/Actor.h"
#include "units/Bomb.h"
#include "units/BundledBattle.h"
#include "units/MachineGunMuzzleFlash.h"
#include "units/Missile.h"
#include "units/MissileTrail.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/ObjectManager.h"

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

namespace bundledweapons {

// The log line of a weapon that misses a part of its vehicle's kit.
constexpr const char* kMissingPartLine = "finds no part";

class BundledWeaponsRunTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path())); }

    static void Send(GameObject& object, int number, MessageArg a1 = MessageArg(), MessageArg a2 = MessageArg())
    {
        object.HandleMessage(number, &a1, &a2);
    }

    // A vehicle of the bundled template, bound to its kit, with its weapons
    // and order controller (message 16), in the force's platoon of the slot.
    static Actor* Join(BundledBattle& battle, const char* templateName, int force, int slot, const Vector3& at)
    {
        GameObject* made = battle.mWorld.Arb().CreateObjectFromTemplate(templateName, force, &at);
        auto* vehicle = dynamic_cast<Actor*>(made);
        EXPECT_NE(vehicle, nullptr) << templateName;
        Unit* platoon = battle.mWorld.Rules().GetForce(force)->GetPlatoon(slot);
        EXPECT_NE(platoon, nullptr) << slot;
        if (vehicle == nullptr || platoon == nullptr)
            return nullptr;
        vehicle->BindResources(nullptr);
        EXPECT_NE(vehicle->mModelKit, nullptr) << templateName;
        EXPECT_EQ(platoon->CountLiveVehicles(), 0) << "force " << force << " slot " << slot << " is taken";
        Send(*platoon, kMsgAddVehicle, MessageArg(vehicle->mId));
        Send(*vehicle, kMsgCreateWeapons);
        EXPECT_NE(vehicle->mWeapons[0], nullptr) << templateName;
        return vehicle;
    }

    static void Attack(BundledBattle& battle, const Actor& attacker, const Actor& target)
    {
        Unit* platoon = battle.mWorld.Objects().FindUnit(attacker.mOwnerUnitId);
        ASSERT_NE(platoon, nullptr);
        MessageArg ordered(platoon->mId);
        MessageArg aimed(target.mId);
        battle.mWorld.Arb().SendToObject(platoon, kMsgOrderAttack, &ordered, &aimed);
    }

    TempFolder mFolder{"brannoch-weapons-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
};

// Far from every placed platoon of ridge1 and out of their sight, on the
// flat ground: the two sides' empty platoon slots take the fighters.
const Vector3 kOwnAt(3600.0f, 1200.0f, 0.0f);
constexpr int kOwnSlot = missions::kBridgelayerSlot + 1;
constexpr int kEnemySlot = 1;

} // namespace bundledweapons

using bundledweapons::BundledWeaponsRunTest;

// Every vehicle template of every bundled mission, with its kit as the
// sample data draws it: each weapon it names exists, and its emittor is a
// part of the kit in each of the nine detail and damage variants (the
// weapon fires from the variant the vehicle shows), its rotator and
// elevator parts of the kit. No weapon of the pair checked leaves a line
// for a missing part.
TEST_F(BundledWeaponsRunTest, EveryWeaponFindsItsPartsInEveryKitThatCarriesIt)
{
    std::vector<missions::BundledMission> bundled(std::begin(missions::kBundledMissions),
                                                  std::end(missions::kBundledMissions));
    bundled.insert(bundled.end(), std::begin(missions::kChinaCampaignMissions),
                   std::end(missions::kChinaCampaignMissions));
    std::set<std::string> weaponsChecked;
    std::set<std::string> vehiclesChecked;
    for (const missions::BundledMission& mission : bundled) {
        SCOPED_TRACE(mission.mName);
        BundledBattle battle(WriteBundled(mFolder, mission), new KitLibrary);
        ASSERT_TRUE(battle.mLoaded);
        ObjectManager& objects = battle.mWorld.Objects();
        std::vector<std::string> vehicleTemplates;
        for (int i = 0; i < objects.GetTemplateCount(); ++i)
            if (const auto* vehicle = dynamic_cast<const Actor*>(objects.GetTemplate(i)))
                vehicleTemplates.emplace_back(static_cast<const char*>(vehicle->mTemplateName));
        ASSERT_FALSE(vehicleTemplates.empty());
        for (const std::string& name : vehicleTemplates) {
            SCOPED_TRACE(name);
            const Vector3 at(500.0f, 4500.0f, 0.0f);
            auto* vehicle = dynamic_cast<Actor*>(battle.mWorld.Arb().CreateObjectFromTemplate(name.c_str(), 1, &at));
            ASSERT_NE(vehicle, nullptr);
            vehicle->BindResources(nullptr);
            ModelKit* kit = vehicle->mModelKit;
            ASSERT_NE(kit, nullptr);
            for (const String& weaponName : vehicle->mWeaponTemplates) {
                const char* text = weaponName;
                const std::string named = text != nullptr ? text : "";
                if (named.empty() || named == "''")
                    continue;
                SCOPED_TRACE(named);
                const auto* weapon = dynamic_cast<const Weapon*>(objects.FindTemplate(weaponName));
                ASSERT_NE(weapon, nullptr) << "no weapon template";
                ASSERT_GT(weapon->mEmittorName.Length(), 0);
                for (uint16_t detail = 0; detail < 3; ++detail)
                    for (uint16_t damage = 0; damage < 3; ++damage)
                        EXPECT_NE(kit->FindPartRecord(weapon->mEmittorName, detail, damage), nullptr)
                            << "no emittor \"" << static_cast<const char*>(weapon->mEmittorName) << "\" in variant "
                            << detail << " " << damage;
                for (const String* part : {&weapon->mRotatorName, &weapon->mElevatorName})
                    if (part->Length() > 0) {
                        EXPECT_NE(kit->FindPart(*part), nullptr)
                            << "no part \"" << static_cast<const char*>(*part) << "\"";
                    }
                weaponsChecked.insert(named);
            }
            vehiclesChecked.insert(name);
            objects.DeleteObject(vehicle);
            battle.Play(1);
        }
    }
    // Every kind that carries a weapon, on both sides, was among them.
    for (const char* vehicle : {"Tank", "CNTank", "RadarScout", "CNRadarScout", "Helicopter", "CNHelicopter",
                                "Sapper", "CNSapper", "SPGun", "CNSPGun"})
        EXPECT_EQ(vehiclesChecked.count(vehicle), 1u) << vehicle;
    EXPECT_EQ(weaponsChecked,
              (std::set<std::string>{"TankGun", "MachineGun", "ScoutMachineGun", "MissileLauncher", "155mm_Gun"}));
}

// A United States radar scout ordered to attack China's: its machine gun's
// flashes show at its gun and the rounds take the target's hit points down
// to a wreck; no weapon misses a part of its kit.
TEST_F(BundledWeaponsRunTest, AScoutsMachineGunHitsItsTarget)
{
    CapturedLog log;
    BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[0]), new KitLibrary);
    ASSERT_TRUE(battle.mLoaded);
    ASSERT_TRUE(battle.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
    Actor* scout = Join(battle, "RadarScout", 1, bundledweapons::kOwnSlot, bundledweapons::kOwnAt);
    Actor* target = Join(battle, "CNRadarScout", 2, bundledweapons::kEnemySlot,
                         bundledweapons::kOwnAt + Vector3(300.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scout != nullptr && target != nullptr);
    const Weapon* gun = scout->mWeapons[0];
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->mKind, kWeaponMachineGun);
    battle.Play(1);
    Attack(battle, *scout, *target);

    std::set<uint32_t> flashes;
    int seconds = 0;
    for (; seconds < 60 && target->mDamageState != PhysicalObject::kDestroyed; ++seconds) {
        for (int tick = 0; tick < 10; ++tick) {
            battle.Play(1);
            for (const MachineGunMuzzleFlash* flash : battle.mWorld.All<MachineGunMuzzleFlash>())
                if (flash->mLauncherId == gun->mId)
                    flashes.insert(flash->mId);
        }
    }
    EXPECT_EQ(target->mDamageState, PhysicalObject::kDestroyed) << "after " << seconds << " s, "
                                                                << target->mHitPoints << " hit points left";
    EXPECT_GT(gun->mLastFireTime, 0.0f);
    EXPECT_FALSE(flashes.empty()) << "no flash at the scout's gun";
    EXPECT_EQ(log.Count(bundledweapons::kMissingPartLine), 0) << log.Joined();
}

// A United States helicopter ordered to attack China's tank, and one
// ordered to attack China's helicopter: its missiles fly from its rails,
// each with its trail, and burst by the target, inside their blast's
// reach; and their damage lands: the target is wrecked. The world steps in
// frames of a 60 Hz display, as the battle's frame runs it.
TEST_F(BundledWeaponsRunTest, AHelicoptersMissilesFlyWithTheirTrailsAndBurstByTheTarget)
{
    for (const char* targetTemplate : {"CNTank", "CNHelicopter"}) {
        SCOPED_TRACE(targetTemplate);
        CapturedLog log;
        BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[0]), new KitLibrary);
        ASSERT_TRUE(battle.mLoaded);
        ASSERT_TRUE(battle.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        Actor* helicopter = Join(battle, "Helicopter", 1, bundledweapons::kOwnSlot, bundledweapons::kOwnAt);
        Actor* target = Join(battle, targetTemplate, 2, bundledweapons::kEnemySlot,
                             bundledweapons::kOwnAt + Vector3(500.0f, 0.0f, 0.0f));
        ASSERT_TRUE(helicopter != nullptr && target != nullptr);
        const Weapon* launcher = helicopter->mWeapons[0];
        ASSERT_NE(launcher, nullptr);
        ASSERT_EQ(launcher->mKind, kWeaponMissile);
        battle.Play(1);
        Attack(battle, *helicopter, *target);

        // Each missile's last place in flight, and whether its trail
        // followed; 30 s of frames, or until the target is a wreck.
        std::map<uint32_t, Vector3> lastSeen;
        std::set<uint32_t> trailed;
        constexpr float kFrame = 1.0f / 60.0f;
        // A second's frames more once the target is a wreck: the missile
        // that wrecked it is taken away after the frame it burst in.
        int after = 60;
        for (int frame = 0; frame < 30 * 60 && after > 0; ++frame) {
            if (target->mDamageState == PhysicalObject::kDestroyed)
                --after;
            battle.mWorld.AdvanceClock(kFrame);
            battle.mWorld.Objects().Update(kFrame);
            battle.mWorld.Arb().Update(kFrame);
            for (const Missile* missile : battle.mWorld.All<Missile>()) {
                if (missile->mLauncherId != launcher->mId)
                    continue;
                lastSeen[missile->mId] = missile->mPosition;
                if (dynamic_cast<const MissileTrail*>(battle.mWorld.Objects().FindObject(missile->mTrailId)))
                    trailed.insert(missile->mId);
            }
        }
        ASSERT_GE(lastSeen.size(), 2u) << "a salvo is two missiles";
        EXPECT_EQ(trailed.size(), lastSeen.size()) << "a missile without its trail";
        // By a tank every missile bursts (on the ground short of it, or at
        // its hull); one that misses a helicopter flies on and falls far
        // beyond it.
        const bool groundTarget = (target->mFlags & kFlagRotaryWing) == 0;
        int burst = 0;
        for (const auto& [id, at] : lastSeen) {
            if (battle.mWorld.Objects().FindObject(id) != nullptr)
                continue;
            ++burst;
            const Vector3 d = at - target->mPosition;
            if (groundTarget) {
                EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y), Bomb::kBlastRadius) << "missile " << id;
            }
        }
        EXPECT_GE(burst, 1);
        EXPECT_EQ(target->mDamageState, PhysicalObject::kDestroyed)
            << target->mHitPoints << " hit points left after " << lastSeen.size() << " missiles";
        EXPECT_EQ(log.Count(bundledweapons::kMissingPartLine), 0) << log.Joined();
    }
}
