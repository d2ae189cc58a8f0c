// The bundled campaign's three missions, built as make_sample_data builds
// them and played headless: each is larger than the one before, the first
// gives force 1 its bridgelayer, and the last brings force 1's
// reinforcements in on the script's timer.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/TempFolder.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/Force.h"
#include "game/Sides.h"
#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "game/Router.h"
#include "orders/Order.h"
#include "terrain/ContainmentInfo.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Actor.h"
#include "units/Bridgelayer.h"
#include "units/BundledBattle.h"
#include "units/CAS.h"
#include "units/Unit.h"
#include "world/Swamp.h"

namespace bundledcampaignrun {

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

class BundledCampaignRunTest : public ::testing::Test
{
protected:
    TempFolder mFolder{"brannoch-campaign-"};
};

struct Size
{
    int ownVehicles = 0;
    int enemyVehicles = 0;
    int enemyPlatoons = 0;
};

// Each campaign mission sets more vehicles against force 1 than the one
// before, and more in all.
TEST_F(BundledCampaignRunTest, EachMissionIsLargerThanTheOneBefore)
{
    std::vector<Size> sizes;
    for (int i = 0; i < missions::kCampaignMissions; ++i) {
        const missions::BundledMission& mission = missions::kBundledMissions[i];
        SCOPED_TRACE(mission.mName);
        BundledBattle battle(WriteBundled(mFolder, mission));
        ASSERT_TRUE(battle.mLoaded);
        Size size;
        size.ownVehicles = battle.mWorld.Rules().GetForce(1)->CountLiveVehicles();
        size.enemyVehicles = battle.mWorld.Rules().GetForce(2)->CountLiveVehicles();
        size.enemyPlatoons = static_cast<int>(battle.PlacedPlatoons(2).size());
        if (!sizes.empty()) {
            EXPECT_GT(size.enemyVehicles, sizes.back().enemyVehicles);
            EXPECT_GT(size.enemyPlatoons, sizes.back().enemyPlatoons);
            EXPECT_GT(size.ownVehicles + size.enemyVehicles, sizes.back().ownVehicles + sizes.back().enemyVehicles);
        }
        sizes.push_back(size);
    }
    // The first: one enemy platoon, the one on the road.
    EXPECT_EQ(sizes[0].enemyPlatoons, 1);
}

// The vehicles of the force's placed platoons by side, and how many.
struct ForceVehicles
{
    int count = 0;
    int ofSide[3] = {0, 0, 0};
};

ForceVehicles VehiclesBySide(BundledBattle& battle, int force)
{
    ForceVehicles vehicles;
    for (Unit* platoon : battle.PlacedPlatoons(force))
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
            if (const Actor* vehicle = platoon->GetVehicle(slot)) {
                ++vehicles.count;
                if (vehicle->mSide >= 0 && vehicle->mSide <= 2)
                    ++vehicles.ofSide[vehicle->mSide];
            }
    return vehicles;
}

// China's campaign is the same three battles seen from China's side: its
// force 1, the force a single player commands, is China's with China's
// vehicles where the United States campaign has its own, and force 2 is the
// United States with the United States' vehicles, platoon for platoon.
TEST_F(BundledCampaignRunTest, ChinasCampaignFightsTheSameBattlesAsChina)
{
    ASSERT_EQ(std::size(missions::kChinaCampaignMissions), static_cast<size_t>(missions::kCampaignMissions));
    for (int i = 0; i < missions::kCampaignMissions; ++i) {
        const missions::BundledMission& us = missions::kBundledMissions[i];
        const missions::BundledMission& china = missions::kChinaCampaignMissions[i];
        SCOPED_TRACE(china.mName);
        BundledBattle usBattle(WriteBundled(mFolder, us));
        BundledBattle chinaBattle(WriteBundled(mFolder, china));
        ASSERT_TRUE(usBattle.mLoaded);
        ASSERT_TRUE(chinaBattle.mLoaded);
        EXPECT_NE(china.mTimeStamp, us.mTimeStamp);
        ASSERT_NE(chinaBattle.mWorld.Rules().GetForce(2), nullptr);
        EXPECT_EQ(chinaBattle.mWorld.Rules().GetForce(1)->mSide, kSideChina);
        EXPECT_EQ(chinaBattle.mWorld.Rules().GetForce(2)->mSide, kSideUS);
        for (int force : {1, 2}) {
            SCOPED_TRACE(force);
            const ForceVehicles mirrored = VehiclesBySide(chinaBattle, force);
            EXPECT_EQ(mirrored.count, VehiclesBySide(usBattle, force).count);
            EXPECT_EQ(chinaBattle.PlacedPlatoons(force).size(), usBattle.PlacedPlatoons(force).size());
            EXPECT_GT(mirrored.count, 0);
            EXPECT_EQ(mirrored.ofSide[force == 1 ? kSideChina : kSideUS], mirrored.count);
        }
    }
}

// Mission 1: force 1's bridgelayer stands at the bridge site, west of the
// river's narrow stretch, and force 2's only platoon holds the road.
TEST_F(BundledCampaignRunTest, TheFirstMissionGivesForceOneItsBridgelayer)
{
    BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[0]));
    ASSERT_TRUE(battle.mLoaded);
    const Unit* layers = battle.mWorld.Rules().GetForce(1)->GetPlatoon(missions::kBridgelayerSlot);
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->CountLiveVehicles(), missions::kBridgelayersPerPlatoon);
    EXPECT_NE(dynamic_cast<const Bridgelayer*>(layers->GetVehicle(0)), nullptr);
    EXPECT_NEAR(layers->mPosition.x, missions::kBridgelayersAt[0], 0.01f);
    EXPECT_NEAR(layers->mPosition.y, missions::kBridgelayersAt[1], 0.01f);
    EXPECT_LT(missions::kBridgeSiteAt[0] - layers->mPosition.x, 250.0f);
    const Unit* enemy = battle.mWorld.Rules().GetForce(2)->GetPlatoon(0);
    ASSERT_NE(enemy, nullptr);
    EXPECT_NEAR(enemy->mPosition.y, missions::kRoadY, 0.01f);
    EXPECT_EQ(enemy->CountLiveVehicles(), missions::kFirstMissionEnemyTanks);
}

// Mission 1 played with the vehicles' kits on the sample map's own ground
// (platoon B drives into the walled compound as the mission sends it, the
// walls between it and the enemy): force 1's platoon on the road ordered to
// attack force 2's only platoon wins the mission by the script's check
// within two minutes of game time.
TEST_F(BundledCampaignRunTest, OneAttackWinsTheFirstMissionWithinTwoMinutes)
{
    ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
    CurrentFolderGuard inFolder(mFolder.Path());
    BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[0]), new KitLibrary, BundledBattle::kSeed,
                         [this](BundledBattle& b) {
                             if (!b.UseMap(mFolder.Path(), sampledata::SampleQuadrantWriter()))
                                 return false;
                             b.mWorld.mTerrain.mMapGround = true;
                             b.mWorld.mTerrain.PreparePathfinding();
                             return true;
                         });
    ASSERT_TRUE(battle.mLoaded);
    battle.PlaceFacing();
    Force& own = *battle.mWorld.Rules().GetForce(1);
    Unit* attacker = own.GetPlatoon(0);
    Unit* enemy = battle.mWorld.Rules().GetForce(2)->GetPlatoon(0);
    battle.Play(1);
    for (int slot = 0; slot < missions::kFirstMissionEnemyTanks; ++slot) {
        MessageArg ordered(attacker->mId);
        MessageArg target(enemy->GetVehicle(slot)->mId);
        battle.mWorld.Arb().SendToObject(attacker, kMsgOrderAttack, &ordered, &target);
    }
    int seconds = 0;
    for (; seconds < 120 && own.mResult != Force::kWon; ++seconds)
        battle.Play(10);
    EXPECT_EQ(own.mResult, Force::kWon) << "undecided after " << seconds << " s";
    EXPECT_EQ(enemy->CountLiveVehicles(), 0);
    EXPECT_GT(attacker->CountLiveVehicles(), 0);
    EXPECT_TRUE(battle.mWorld.Rules().mForceObjectives[1][0]->mDone);
}

// The scenery's ford lies where the sample map's land area crosses the
// river: one swamp named "Ford" over the river's middle there, on ground
// vehicles may stand on, while the river south of it is no land.
TEST_F(BundledCampaignRunTest, TheFordIsWhereTheLandCrossesTheRiver)
{
    BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[0]));
    ASSERT_TRUE(battle.mLoaded);
    ASSERT_TRUE(battle.UseMap(mFolder.Path(), sampledata::SampleQuadrantWriter()));
    std::vector<Swamp*> fords;
    for (Swamp* swamp : battle.mWorld.All<Swamp>())
        if (swamp->mGameName == String(missions::kFordName))
            fords.push_back(swamp);
    ASSERT_EQ(fords.size(), 1u);
    const ContainmentInfo* land = battle.mWorld.mTerrain.mPathFinder.GetRecord(false);
    ASSERT_NE(land, nullptr);
    // The river's middle halfway across the ford.
    const float across = 0.5f * (sampledata::kSampleFordSouth + sampledata::kSampleFordNorth);
    const Vector2 river(sampledata::SampleRiverX(across), across);
    EXPECT_TRUE(fords[0]->mArea.Contains(river));
    int32_t area = -1;
    EXPECT_TRUE(land->FindAreaContaining(river, area));
    const float south = sampledata::kSampleFordSouth - 200.0f;
    EXPECT_FALSE(land->FindAreaContaining(Vector2(sampledata::SampleRiverX(south), south), area));
}

// Mission 3: the reinforcements are hidden from the start and come out on
// the script's timer, driving to the road, which completes the holding
// objective; the air strike on the ridge goes in on its own timer before.
TEST_F(BundledCampaignRunTest, TheLastMissionsReinforcementsArriveOnTheirTimer)
{
    BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[2]));
    ASSERT_TRUE(battle.mLoaded);
    // The strike needs the map's size: the sample map's quadrants.
    ASSERT_TRUE(battle.UseMap(mFolder.Path(), BundledBattle::FlatMap()));

    Unit* reinforcements = battle.mWorld.Rules().GetForce(1)->GetPlatoon(missions::kReinforcementSlot);
    ASSERT_NE(reinforcements, nullptr);
    ASSERT_EQ(reinforcements->CountLiveVehicles(), missions::kReinforcementVehicles);
    const std::vector<Objective*>& objectives = battle.mWorld.Rules().mForceObjectives[1];
    battle.Play(1);
    ASSERT_EQ(objectives.size(), 2u);
    EXPECT_FALSE(reinforcements->mActive);
    for (int slot = 0; slot < missions::kReinforcementVehicles; ++slot)
        EXPECT_FALSE(reinforcements->GetVehicle(slot)->mActive) << slot;

    const std::vector<CAS*> support = battle.mWorld.All<CAS>();
    ASSERT_EQ(support.size(), 1u);
    const auto strike = static_cast<int>(missions::kLastStrikeSeconds * 10.0f);
    battle.Play(strike + 5);
    EXPECT_TRUE(support[0]->mBusy);

    const auto arrival = static_cast<int>(missions::kReinforcementSeconds * 10.0f);
    battle.Play(arrival - strike - 10);
    EXPECT_FALSE(reinforcements->mActive);
    EXPECT_FALSE(objectives[1]->mDone);
    const Vector2 goal(missions::kReinforcementTarget[0], missions::kReinforcementTarget[1]);
    const float before = (Vector2(reinforcements->mPosition.x, reinforcements->mPosition.y) - goal).Length();
    battle.Play(200); // the platoon forms up before it drives
    EXPECT_TRUE(reinforcements->mActive);
    for (int slot = 0; slot < missions::kReinforcementVehicles; ++slot)
        EXPECT_TRUE(reinforcements->GetVehicle(slot)->mActive) << slot;
    EXPECT_EQ(reinforcements->GetCurrentOrderType(), kOrderMoveToLocation);
    EXPECT_LT((Vector2(reinforcements->mPosition.x, reinforcements->mPosition.y) - goal).Length(), before - 10.0f);
    EXPECT_TRUE(objectives[1]->mDone);
    EXPECT_FALSE(objectives[0]->mDone);
}

// Every enemy platoon of the campaigns' missions starts inside the area the
// small and strategic maps show (MapPanel::kBorder from every edge), where
// the player can see and send platoons, and out of sight of every platoon
// of force 1 (the keenest commander sees about 1,155 along the gun; see
// tools/missions/BundledForces.h).
TEST_F(BundledCampaignRunTest, EveryEnemyStartsInsideTheMapsAndOutOfSight)
{
    constexpr float kBorder = 1024.0f;
    constexpr float kKeenestSight = 1155.0f;
    std::vector<missions::BundledMission> all;
    for (int i = 0; i < missions::kCampaignMissions; ++i) {
        all.push_back(missions::kBundledMissions[i]);
        all.push_back(missions::kChinaCampaignMissions[i]);
    }
    for (const missions::BundledMission& mission : all) {
        SCOPED_TRACE(mission.mName);
        BundledBattle battle(WriteBundled(mFolder, mission));
        ASSERT_TRUE(battle.mLoaded);
        const std::vector<Unit*> enemies = battle.PlacedPlatoons(2);
        ASSERT_FALSE(enemies.empty());
        for (const Unit* enemy : enemies) {
            const Vector2 at(enemy->mPosition.x, enemy->mPosition.y);
            EXPECT_GE(at.x, kBorder);
            EXPECT_LE(at.x, sampledata::kSampleExtent - kBorder);
            EXPECT_GE(at.y, kBorder);
            EXPECT_LE(at.y, sampledata::kSampleExtent - kBorder);
            for (const Unit* own : battle.PlacedPlatoons(1))
                EXPECT_GT((Vector2(own->mPosition.x, own->mPosition.y) - at).Length(), kKeenestSight)
                    << "enemy at " << at.x << "," << at.y << ", own at " << own->mPosition.x << ","
                    << own->mPosition.y;
        }
    }
}

// The single player's router, counting the script's lines that contain a
// text.
class LineCounter : public Router
{
public:
    explicit LineCounter(std::string text) : mText(std::move(text)) {}
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgScriptText && a1 != nullptr && a1->GetString() != nullptr &&
            std::string(static_cast<const char*>(*a1->GetString())).find(mText) != std::string::npos)
            ++mCount;
        return Router::Route(kind, target, number, a1, a2);
    }
    int mCount = 0;

private:
    std::string mText;
};

// Mission 3: force 2's patrol, then its reserves and scouts set out down
// the road to the counter-attack point one after the other, each on its
// own turn of the script's timer and none before it; the line that tells
// the player comes only for a platoon that still has a vehicle (the air
// strike destroys the first reserve before its turn); a minute after the
// last, force 2 pushes on west, so no battle stands still.
TEST_F(BundledCampaignRunTest, TheLastMissionsEnemyComesDownTheRoadOnePlatoonAfterAnother)
{
    BundledBattle battle(WriteBundled(mFolder, missions::kBundledMissions[2]));
    ASSERT_TRUE(battle.mLoaded);
    ASSERT_TRUE(battle.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
    auto* lines = new LineCounter("coming down the road");
    delete battle.mWorld.Arb().mRouter;
    battle.mWorld.Arb().mRouter = lines;
    int deadTurns = 0;
    Force& enemy = *battle.mWorld.Rules().GetForce(2);
    std::vector<Unit*> sent;
    for (int i = 0; i < missions::kCounterAttacks; ++i) {
        Unit* platoon = enemy.GetPlatoon(missions::kFirstCounterAttackSlot + i);
        ASSERT_NE(platoon, nullptr) << i;
        sent.push_back(platoon);
    }
    const Vector2 goal(missions::kCounterAttackTarget[0], missions::kCounterAttackTarget[1]);
    int tick = 0;
    for (int i = 0; i < missions::kCounterAttacks; ++i) {
        SCOPED_TRACE("platoon " + std::to_string(i));
        const float setOut = missions::kFirstCounterAttackSeconds + missions::kCounterAttackInterval * i;
        const int before = static_cast<int>(setOut * 10.0f) - 10;
        battle.Play(before - tick);
        tick = before;
        // A platoon struck down before its turn has nothing to send.
        const bool live = sent[i]->CountLiveVehicles() > 0;
        deadTurns += live ? 0 : 1;
        const int told = lines->mCount;
        EXPECT_NE(sent[i]->GetCurrentOrderType(), kOrderMoveToLocation);
        const float distance =
            (Vector2(sent[i]->mPosition.x, sent[i]->mPosition.y) - goal).Length();
        battle.Play(200); // the platoon forms up before it drives
        tick += 200;
        if (live || i == 0) {
            EXPECT_GT(sent[i]->CountLiveVehicles(), 0);
            EXPECT_EQ(sent[i]->GetCurrentOrderType(), kOrderMoveToLocation);
        }
        // The patrol, nearest the road, is on its way by then.
        if (i == 0) {
            EXPECT_LT((Vector2(sent[i]->mPosition.x, sent[i]->mPosition.y) - goal).Length(), distance - 10.0f);
        }
        EXPECT_EQ(lines->mCount, told + (live ? 1 : 0));
        for (size_t later = i + 1; later < sent.size(); ++later)
            EXPECT_NE(sent[later]->GetCurrentOrderType(), kOrderMoveToLocation) << later;
    }
    EXPECT_GT(deadTurns, 0) << "no platoon was destroyed before its turn";

    // A minute after the last set out, force 2 pushes on west: its platoon
    // that held the road, out of sight of force 1 until then, drives toward
    // force 1's start.
    Unit* road = enemy.GetPlatoon(0);
    ASSERT_NE(road, nullptr);
    const Vector2 west(missions::kPushTarget[0], missions::kPushTarget[1]);
    const float lastOut = missions::kFirstCounterAttackSeconds +
                          missions::kCounterAttackInterval * static_cast<float>(missions::kCounterAttacks - 1);
    const int push = static_cast<int>((lastOut + missions::kPushDelaySeconds) * 10.0f);
    battle.Play(push - 10 - tick);
    ASSERT_GT(road->CountLiveVehicles(), 0);
    EXPECT_NE(road->GetCurrentOrderType(), kOrderMoveToLocation);
    const float before = (Vector2(road->mPosition.x, road->mPosition.y) - west).Length();
    battle.Play(20);
    EXPECT_EQ(road->GetCurrentOrderType(), kOrderMoveToLocation);
    battle.Play(400); // the platoon forms up before it drives
    EXPECT_LT((Vector2(road->mPosition.x, road->mPosition.y) - west).Length(), before - 10.0f);
}

} // namespace bundledcampaignrun
