// The bundled missions' forces, built as make_sample_data builds them into
// a temporary folder, loaded as a mission load reads them, and played
// headless with fixed seeds: what the file places, what the scripts do, and
// that two runs of the same mission end in the same world.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "orders/Order.h"
#include "terrain/TerrainAtlas.h"
#include "tools/sample_data/TerrainSample.h"
#include "tools/missions/BundledMissions.h"
#include "units/BundledBattle.h"
#include "units/CAS.h"
#include "units/Minefield.h"
#include "units/Snow.h"
#include "units/SupportTestWorld.h"
#include "units/Unit.h"
#include "world/KeyPath.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/ObjectManager.h"

namespace {

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

class BundledMissionRunTest : public ::testing::Test
{
protected:
    std::string Ridge1() { return WriteBundled(mFolder, missions::kBundledMissions[0]); }
    // The four-force map as make_sample_data writes it; empty on failure.
    std::string River4()
    {
        std::string source;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, missions::kFourForceMission, source) ||
            !missions::BuildFourForceMissionFile(missions::kFourForceMission, source, bytes, error)) {
            ADD_FAILURE() << error;
            return "";
        }
        mFolder.Write("river4.qve", std::string(bytes.begin(), bytes.end()));
        return mFolder.Posix("river4.qve");
    }
    TempFolder mFolder{"brannoch-bundled-"};
};

// Every bundled mission makes each effect the battle asks for by name; the
// ones whose makers give them no lifetime are gone soon after they have
// played out, while a missile trail and a tread mark last as long as their
// missile or vehicle keeps them. "Last Crossing", on both sides, snows.
TEST_F(BundledMissionRunTest, EveryMissionMakesTheEffectsAndTheLastBattleSnows)
{
    struct EffectCase
    {
        const char* name;
        bool endsByItself;
    };
    const EffectCase effects[] = {{"MuzzleFlash", true}, {"MachineGunMuzzleFlash", true}, {"Explosion", true},
                                  {"ImpactEffect", true}, {"Gibs", true},          {"SmokeStack", true},
                                  {"MissileTrail", false}, {"TreadMark", false}};
    std::vector<std::pair<std::string, bool>> maps; // path, snows
    for (const missions::BundledMission& mission : missions::kBundledMissions)
        maps.emplace_back(WriteBundled(mFolder, mission), mission.mSnow);
    for (const missions::BundledMission& mission : missions::kChinaCampaignMissions)
        maps.emplace_back(WriteBundled(mFolder, mission), mission.mSnow);
    maps.emplace_back(River4(), missions::kFourForceMission.mSnow);
    int snowing = 0;
    for (const auto& [path, snows] : maps) {
        SCOPED_TRACE(path);
        BundledBattle battle(path);
        ASSERT_TRUE(battle.mLoaded);
        int snowObjects = 0;
        for (const GameObject* object : battle.mWorld.Objects().GetAllObjects())
            snowObjects += dynamic_cast<const Snow*>(object) != nullptr && object->mGameName == "Snow" ? 1 : 0;
        EXPECT_EQ(snowObjects, snows ? 1 : 0);
        snowing += snows ? 1 : 0;
        std::vector<std::pair<uint32_t, const EffectCase*>> made;
        for (const EffectCase& effect : effects) {
            GameObject* object = battle.mWorld.Arb().CreateObjectFromTemplate(effect.name, 0, nullptr);
            ASSERT_NE(object, nullptr) << effect.name;
            EXPECT_EQ(std::string(static_cast<const char*>(object->mClassName)), effect.name);
            made.emplace_back(object->mId, &effect);
        }
        // Longer than any flash, burst or strike, the debris and the smoke
        // of a wreck.
        battle.Play(310);
        for (const auto& [id, effect] : made)
            EXPECT_EQ(battle.mWorld.Objects().FindObject(id) != nullptr, !effect->endsByItself) << effect->name;
    }
    EXPECT_EQ(snowing, 2);
}

TEST_F(BundledMissionRunTest, TwoPlatoonsASideFaceEachOtherAlongTheRoad)
{
    // Ridge2's forces, which the networked maps share.
    BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[1]));
    ASSERT_TRUE(battle.mLoaded);
    ObjectManager& objects = battle.mWorld.Objects();
    ASSERT_NE(objects.FindTemplate(String(missions::kTankTemplate)), nullptr);
    ASSERT_NE(objects.FindTemplate(String(missions::kPlatoonTemplate)), nullptr);

    for (int force : {1, 2}) {
        SCOPED_TRACE(force);
        const std::vector<Unit*> placed = battle.PlacedPlatoons(force);
        ASSERT_EQ(placed.size(), 2u);
        for (Unit* platoon : placed) {
            // Force 1's slot 1 starts beside the road, its slot 0 on it.
            if (force == 2 || platoon == battle.mWorld.Rules().GetForce(1)->GetPlatoon(0)) {
                EXPECT_NEAR(platoon->mPosition.y, missions::kRoadY, 0.01f);
            }
            EXPECT_EQ(platoon->GetVehicleCount(), static_cast<uint32_t>(missions::kTanksPerPlatoon));
            EXPECT_EQ(platoon->CountLiveVehicles(), missions::kTanksPerPlatoon);
            EXPECT_TRUE(platoon->mVehicleNames.empty());
            for (int slot = 0; slot < missions::kTanksPerPlatoon; ++slot) {
                ASSERT_NE(platoon->GetVehicle(slot), nullptr);
                EXPECT_EQ(platoon->GetVehicle(slot)->mForce, force);
            }
            // Both sides are run on this machine: single player, force 2 by
            // the computer.
            EXPECT_NE(platoon->mOrderController, nullptr);
        }
        // Topped up to sixteen from the template; those have no vehicles.
        const Force* side = battle.mWorld.Rules().GetForce(force);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->GetPlatoonCount(), Force::kPlatoonSlots);
    }
    // Slot 0 of each side holds the road nearest the other, out of each
    // other's sight (further apart than a tank sees along its gun with the
    // keenest commander); force 1's slot 1 stands beside its slot 0, force
    // 2's behind its.
    Unit* west = battle.mWorld.Rules().GetForce(1)->GetPlatoon(0);
    Unit* east = battle.mWorld.Rules().GetForce(2)->GetPlatoon(0);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_GE(east->mPosition.x - west->mPosition.x, missions::kStartGap);
    EXPECT_GT(missions::kStartGap, 880.0f * std::sqrt((4.6f + 2.0f) * 0.2f * 1.3f));
    EXPECT_LT(battle.mWorld.Rules().GetForce(1)->GetPlatoon(1)->mPosition.y, west->mPosition.y);
    EXPECT_GT(battle.mWorld.Rules().GetForce(2)->GetPlatoon(1)->mPosition.x, east->mPosition.x);
}

TEST_F(BundledMissionRunTest, MinefieldSupportAndScriptMarkers)
{
    BundledBattle battle(Ridge1());
    ASSERT_TRUE(battle.mLoaded);
    // Every object the file placed, and every one made from it, has an id
    // of its own.
    std::set<uint32_t> ids;
    for (GameObject* object : battle.mWorld.Objects().GetAllObjects()) {
        EXPECT_NE(object->mId, kNoObjectId) << object->mClassName;
        EXPECT_TRUE(ids.insert(object->mId).second) << object->mId;
    }
    const std::vector<Minefield*> fields = battle.mWorld.All<Minefield>();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->mForce, 2);
    // Across the road that force 1 takes east.
    EXPECT_TRUE(fields[0]->Contains(Vector3(missions::kMinefieldAt[0], missions::kRoadY, 0.0f)));
    EXPECT_TRUE(fields[0]->Contains(Vector3(missions::kMinefieldAt[0], missions::kRoadY + 100.0f, 0.0f)));
    EXPECT_EQ(fields[0]->mDamage, missions::kMineDamage);

    const std::vector<CAS*> support = battle.mWorld.All<CAS>();
    ASSERT_EQ(support.size(), 1u);
    EXPECT_EQ(support[0]->mForce, 1);
    EXPECT_EQ(support[0]->mUsesLeft, missions::kSupportUses);

    ObjectManager& objects = battle.mWorld.Objects();
    auto* path = dynamic_cast<KeyPath*>(objects.FindObject(missions::kPatrolPathId));
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(path->mPoints[4].y, missions::kPatrolPath[4][1], 0.01f);
    GameObject* target = objects.FindObject(missions::kMoveTargetId);
    ASSERT_NE(target, nullptr);
    EXPECT_NEAR(target->mPosition.x, missions::kMoveTarget[0], 0.01f);
    EXPECT_NEAR(target->mPosition.y, missions::kMoveTarget[1], 0.01f);
}

TEST_F(BundledMissionRunTest, EachScriptSendsOnePlatoonOfEachSideOnItsWay)
{
    struct Case
    {
        const char* name;
        int force;
        int orderType;
        Vector2 goal;
    };
    const Case cases[] = {
        {"force 1 to the compound", 1, kOrderMoveToLocation, Vector2(missions::kMoveTarget[0], missions::kMoveTarget[1])},
        {"force 2 along the river", 2, kOrderPatrolRoute,
         Vector2(missions::kPatrolPath[0][0], missions::kPatrolPath[0][1])},
    };
    for (const missions::BundledMission& mission : missions::kBundledMissions) {
        SCOPED_TRACE(mission.mName);
        BundledBattle battle(WriteBundled(mFolder, mission));
        ASSERT_TRUE(battle.mLoaded);
        std::vector<float> before;
        for (const Case& c : cases) {
            const Unit* platoon = battle.mWorld.Rules().GetForce(c.force)->GetPlatoon(1);
            before.push_back((Vector2(platoon->mPosition.x, platoon->mPosition.y) - c.goal).Length());
        }
        battle.Play(100); // 10 s
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            // The first mission's force 2 is its one platoon on the road.
            if (c.force == 2 && mission.mForces == missions::MissionForces::kFirst)
                continue;
            const Unit* platoon = battle.mWorld.Rules().GetForce(c.force)->GetPlatoon(1);
            EXPECT_EQ(platoon->GetCurrentOrderType(), c.orderType) << c.name;
            const float after = (Vector2(platoon->mPosition.x, platoon->mPosition.y) - c.goal).Length();
            EXPECT_LT(after, before[i] - 10.0f) << c.name;
        }
        // The minefield has made its first checks.
        EXPECT_GT(battle.mWorld.All<Minefield>()[0]->mNextCheckTime, 0.0f);
    }
}

// Ridge2's script calls force 1's close air support in on force 2's
// platoon on the road when its timer runs out.
TEST_F(BundledMissionRunTest, Ridge2CallsInTheAirStrikeOnItsTimer)
{
    BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[1]));
    ASSERT_TRUE(battle.mLoaded);
    // The strike needs the map's size: the sample map's quadrants.
    fixtures::QuadrantWriter(sampledata::kSampleQuadrants, sampledata::kSampleQuadrants)
        .Write(mFolder.Path() / "map.tgf");
    battle.mWorld.mTerrain.mAtlas = std::make_unique<TerrainAtlas>();
    ASSERT_EQ(battle.mWorld.mTerrain.mAtlas->Open(mFolder.Win("map.tgf").c_str(), nullptr, 0), 0);
    const std::vector<CAS*> support = battle.mWorld.All<CAS>();
    ASSERT_EQ(support.size(), 1u);
    ASSERT_EQ(support[0]->mId, missions::kSupportId);
    const auto ticks = static_cast<int>(missions::kScriptedStrikeSeconds * 10.0f);
    battle.Play(ticks - 5);
    EXPECT_FALSE(support[0]->mBusy);
    const Unit* target = battle.mWorld.Rules().GetForce(2)->GetPlatoon(0);
    ASSERT_NE(target, nullptr);
    const Vector2 aim(target->mPosition.x, target->mPosition.y);
    battle.Play(10);
    EXPECT_TRUE(support[0]->mBusy);
    ASSERT_NE(support[0]->mAircraft, nullptr);
    EXPECT_EQ(support[0]->mAircraft->mForce, 1);
    EXPECT_LT((Vector2(support[0]->mStrikePoint.x, support[0]->mStrikePoint.y) - aim).Length(), 50.0f);
    battle.mWorld.mTerrain.mAtlas.reset();
}

// Once a mission's world is made, before the game starts: every force a
// player may lead has its objectives (the briefing and the network game's
// planning tab show them then), and in the campaign's missions each of
// force 1's platoons has a commander of its own (not the nameless 0, whose
// loss the report cannot mark), one the campaign offers at that mission.
TEST_F(BundledMissionRunTest, ObjectivesAndCommandersStandOnceTheWorldIsMade)
{
    struct Case
    {
        const char* name;
        std::string path;
        int forces;
        int scenario; // in the campaign; -1 for the networked maps
    };
    std::vector<Case> cases;
    for (int i = 0; i < static_cast<int>(std::size(missions::kBundledMissions)); ++i) {
        const missions::BundledMission& mission = missions::kBundledMissions[i];
        cases.push_back({mission.mName, WriteBundled(mFolder, mission), 2, i < missions::kCampaignMissions ? i : -1});
    }
    cases.push_back({"river4", River4(), missions::kFourForces, -1});
    const std::string data = ToWindowsPath(std::string(BRANNOCH_SOURCE_DIR) + "/data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BundledBattle battle(c.path, BundledBattle::WorldOnly{}, data);
        ASSERT_TRUE(battle.mLoaded);
        // The campaign's player is force 1; on a networked map any force
        // with platoons may be a player's.
        const int players = c.scenario >= 0 ? 1 : c.forces;
        for (int force = 1; force <= players; ++force) {
            if (!battle.PlacedPlatoons(force).empty()) {
                EXPECT_FALSE(battle.mWorld.Rules().mForceObjectives[static_cast<size_t>(force)].empty()) << force;
            }
        }
        if (c.scenario < 0)
            continue;
        const CommanderList* list = battle.mWorld.Rules().GetCommanderList(1);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->mCount, 1);
        std::set<int32_t> seen;
        for (const Unit* platoon : battle.PlacedPlatoons(1)) {
            EXPECT_NE(platoon->mCommander, 0);
            EXPECT_TRUE(seen.insert(platoon->mCommander).second) << "commander " << platoon->mCommander << " twice";
            EXPECT_TRUE(list->IsCommanderAvailable(platoon->mCommander, c.scenario, true)) << platoon->mCommander;
        }
    }
}

// The map for two to four players loads with four forces, sides in turn,
// each with its two platoons of tanks.
TEST_F(BundledMissionRunTest, TheFourForceMapPlacesTwoPlatoonsForEveryForce)
{
    BundledBattle battle(River4());
    ASSERT_TRUE(battle.mLoaded);
    for (int force = 1; force <= missions::kFourForces; ++force) {
        SCOPED_TRACE(force);
        const Force* side = battle.mWorld.Rules().GetForce(force);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->mSide, force % 2 == 1 ? 1 : 2);
        const std::vector<Unit*> placed = battle.PlacedPlatoons(force);
        ASSERT_EQ(placed.size(), 2u);
        for (const Unit* platoon : placed)
            EXPECT_EQ(platoon->CountLiveVehicles(), missions::kTanksPerPlatoon);
    }
    // Force 3 in the west, force 4 east of the river.
    for (const Unit* platoon : battle.PlacedPlatoons(3))
        EXPECT_LT(platoon->mPosition.x, missions::kBridgeX);
    for (const Unit* platoon : battle.PlacedPlatoons(4))
        EXPECT_GT(platoon->mPosition.x, missions::kBridgeX);
    battle.Play(40);
    EXPECT_FALSE(battle.mWorld.Rules().mMissionDecided);
}

// A force may only place inside its own placement radius: every platoon
// the four-force map gives a force stands on dry ground inside that force's
// circle, and its vehicles are of the force's side, so that the force can keep and
// change them.
TEST_F(BundledMissionRunTest, TheFourForceMapsPlatoonsStandInsideTheirForcesRadii)
{
    BundledBattle battle(River4());
    ASSERT_TRUE(battle.mLoaded);
    std::vector<const MultiplayerPlacementRadius*> radii(missions::kFourForces + 1, nullptr);
    for (GameObject* object : battle.mWorld.Objects().GetAllObjects()) {
        const auto* radius = dynamic_cast<const MultiplayerPlacementRadius*>(object);
        if (radius != nullptr && radius->mForce >= 1 && radius->mForce <= missions::kFourForces)
            radii[static_cast<size_t>(radius->mForce)] = radius;
    }
    for (int force = 1; force <= missions::kFourForces; ++force) {
        SCOPED_TRACE(force);
        const MultiplayerPlacementRadius* radius = radii[static_cast<size_t>(force)];
        ASSERT_NE(radius, nullptr);
        const Vector2 centre(radius->mPosition.x, radius->mPosition.y);
        const int32_t side = battle.mWorld.Rules().GetForce(force)->mSide;
        for (const Unit* platoon : battle.PlacedPlatoons(force)) {
            const float off = (Vector2(platoon->mPosition.x, platoon->mPosition.y) - centre).Length();
            EXPECT_LT(off, radius->mRadius) << "platoon " << platoon->mId;
            EXPECT_GT(missions::SampleGround(platoon->mPosition.x, platoon->mPosition.y), sampledata::kSampleWaterLevel)
                << "platoon " << platoon->mId << " stands in water";
            ASSERT_GT(platoon->CountLiveVehicles(), 0);
            for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
                const Actor* vehicle = platoon->GetVehicle(slot);
                if (vehicle != nullptr) {
                    EXPECT_EQ(vehicle->mSide, side) << "platoon " << platoon->mId << " slot " << slot;
                }
            }
        }
    }
}

// Both sides can buy: the bundled templates hold, for each side, a vehicle
// with a price in every category the other side has one in (the force
// screen offers a side only its own vehicles with a price).
TEST_F(BundledMissionRunTest, BothSidesCanBuyTheSameKindsOfVehicle)
{
    BundledBattle battle(River4());
    ASSERT_TRUE(battle.mLoaded);
    std::multiset<int32_t> categories[2];
    const ObjectManager& objects = battle.mWorld.Objects();
    for (int i = 0; i < objects.GetTemplateCount(); ++i) {
        const auto* vehicle = dynamic_cast<const Actor*>(objects.GetTemplate(i));
        if (vehicle != nullptr && vehicle->mPointCost > 0 && (vehicle->mSide == 1 || vehicle->mSide == 2))
            categories[vehicle->mSide - 1].insert(vehicle->GetCategory());
    }
    EXPECT_FALSE(categories[0].empty());
    EXPECT_EQ(categories[1], categories[0]);
    EXPECT_EQ(categories[0].count(0), 1u) << "one battle tank a side";
}

// The host's set-up shows a force's points as the index file's value of the
// force (kForcePoints) x the slot's percentage / 100; the networked maps'
// forces get that budget to buy with.
TEST_F(BundledMissionRunTest, TheNetworkedMapsForcesGetThePointsTheSetUpShows)
{
    const std::string maps[] = {River4(), WriteBundled(mFolder, missions::kBundledMissions[3])};
    for (const std::string& map : maps) {
        SCOPED_TRACE(map);
        BundledBattle battle(map);
        ASSERT_TRUE(battle.mLoaded);
        RulesEngine& rules = battle.mWorld.Rules();
        for (int32_t force = 1; force < RulesEngine::kForceSlots && rules.GetForce(force) != nullptr; ++force) {
            for (int32_t percent : {50, 100, 150}) {
                rules.mForcePoints[force] = percent;
                EXPECT_EQ(rules.GetForce(force)->GetBudget(), missions::kForcePoints * percent / 100)
                    << "force " << force << " at " << percent << "%";
            }
        }
    }
}

TEST_F(BundledMissionRunTest, TwoRunsEndInTheSameWorld)
{
    const std::string path = Ridge1();
    std::string digests[2];
    for (std::string& digest : digests) {
        BundledBattle battle(path);
        ASSERT_TRUE(battle.mLoaded);
        battle.Play(100);
        digest = battle.Digest();
    }
    ASSERT_FALSE(digests[0].empty());
    // Where they part, with the bytes around it (the whole world is too
    // long to print).
    size_t at = 0;
    while (at < digests[0].size() && at < digests[1].size() && digests[0][at] == digests[1][at])
        ++at;
    const size_t from = at > 40 ? at - 40 : 0;
    EXPECT_EQ(digests[0].size(), digests[1].size());
    EXPECT_EQ(at, digests[0].size()) << "first run:  " << ::testing::PrintToString(digests[0].substr(from, 80))
                                     << "\nsecond run: " << ::testing::PrintToString(digests[1].substr(from, 80));
}

} // namespace
