// The bundled missions' scripted moments, played headless as
// make_sample_data builds the missions: each case sets a battle up the way a
// player's battle comes to it (a platoon driven somewhere, a vehicle
// destroyed), plays on by the game's clock and checks what a player sees:
// the script's lines, the orders the computer's platoons follow, the
// minefields and shells that appear, the objectives ticked and unticked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/Objective.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Actor.h"
#include "units/BundledBattle.h"
#include "units/CAS.h"
#include "units/Minefield.h"
#include "units/Unit.h"

namespace scriptedmoments {

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

// The single player's router, keeping every line the script shows.
class ShownLines : public Router
{
public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgScriptText && a1 != nullptr && a1->GetString() != nullptr)
            mLines.emplace_back(static_cast<const char*>(*a1->GetString()));
        return Router::Route(kind, target, number, a1, a2);
    }
    // How many lines shown so far begin with the text.
    int Count(const std::string& text) const
    {
        return static_cast<int>(std::count_if(mLines.begin(), mLines.end(), [&text](const std::string& line) {
            return line.compare(0, text.size(), text) == 0;
        }));
    }
    std::vector<std::string> mLines;
};

// A bundled mission with the vehicles' kits (the guns aim with their
// turrets) on the sample map's own ground (the compound's walls between its
// yard and the road), its lines kept.
class MomentBattle
{
public:
    MomentBattle(const TempFolder& folder, const missions::BundledMission& mission)
        : mBattle(WriteBundled(folder, mission), new KitLibrary, BundledBattle::kSeed, [&folder](BundledBattle& b) {
              if (!b.UseMap(folder.Path(), sampledata::SampleQuadrantWriter()))
                  return false;
              b.mWorld.mTerrain.mMapGround = true;
              b.mWorld.mTerrain.PreparePathfinding();
              return true;
          })
    {
        mMap = mBattle.mLoaded;
        delete mBattle.mWorld.Arb().mRouter;
        mBattle.mWorld.Arb().mRouter = mLines = new ShownLines;
    }
    // A mission file already written (River Crossing's), on no map.
    explicit MomentBattle(const std::string& path) : mBattle(path, new KitLibrary)
    {
        mMap = mBattle.mLoaded;
        delete mBattle.mWorld.Arb().mRouter;
        mBattle.mWorld.Arb().mRouter = mLines = new ShownLines;
    }
    bool Ready() const { return mBattle.mLoaded && mMap; }

    Unit* Platoon(int force, int slot) { return mBattle.mWorld.Rules().GetForce(force)->GetPlatoon(slot); }

    // Puts the platoon, its vehicles and their station points at the point,
    // as if it had driven there.
    void MoveTo(Unit* platoon, float x, float y)
    {
        const Vector3 shift(x - platoon->mPosition.x, y - platoon->mPosition.y, 0.0f);
        platoon->mPosition += shift;
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
            if (Actor* vehicle = platoon->GetVehicle(slot)) {
                vehicle->mPosition += shift;
                vehicle->mLastPosition += shift;
                if (vehicle->mController != nullptr)
                    vehicle->mController->mStationPoint += Vector2(shift.x, shift.y);
            }
    }

    // Destroys the platoon's first `count` live vehicles.
    void Destroy(Unit* platoon, int count)
    {
        for (int slot = 0; slot < Unit::kVehicleSlots && count > 0; ++slot) {
            Actor* vehicle = platoon->GetVehicle(slot);
            if (vehicle == nullptr || vehicle->mDamageState == PhysicalObject::kDestroyed)
                continue;
            MessageArg amount(100000u);
            MessageArg none;
            mBattle.mWorld.Arb().SendToObject(vehicle, kMsgDamage, &amount, &none);
            --count;
        }
    }

    // Plays tenths of a second until the check holds, at most `limit`
    // seconds of game time; whether it came.
    bool PlayUntil(float limit, const std::function<bool()>& check)
    {
        for (int tick = 0; tick < static_cast<int>(limit * 10.0f); ++tick) {
            if (check())
                return true;
            Play(1);
        }
        return check();
    }

    void Play(int ticks)
    {
        mBattle.Play(ticks);
        mTicks += ticks;
    }

    // Plays on until the battle's clock stands at the second.
    void PlayTo(float seconds) { Play(std::max(0, static_cast<int>(seconds * 10.0f + 0.5f) - mTicks)); }

    // The minefield of the force within 50 of the point, if any.
    Minefield* FieldAt(int force, const std::array<float, 2>& at)
    {
        for (Minefield* field : mBattle.mWorld.All<Minefield>())
            if (field->mForce == force && (Vector2(field->mPosition.x, field->mPosition.y) - Vector2(at[0], at[1])).Length() < 50.0f)
                return field;
        return nullptr;
    }

    BundledBattle mBattle;
    ShownLines* mLines = nullptr;

private:
    bool mMap = false;
    int mTicks = 0;
};

class ScriptedMomentsRunTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path())); }

    static const missions::BundledMission& Gorge() { return missions::kBundledMissions[3]; }

    // The four-force mission's file, assembled from its bundled source.
    ::testing::AssertionResult WriteRiverCrossing()
    {
        std::string source;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, missions::kFourForceMission, source))
            return ::testing::AssertionFailure() << "no source for the four-force mission";
        if (!missions::BuildFourForceMissionFile(missions::kFourForceMission, source, bytes, error))
            return ::testing::AssertionFailure() << error;
        mFolder.Write("river4.qve", std::string(bytes.begin(), bytes.end()));
        return ::testing::AssertionSuccess();
    }

    TempFolder mFolder{"brannoch-moments-"};
    CurrentFolderGuard mInFolder{mFolder.Path()};
};

constexpr int kRoadBlock = 0;
constexpr int kPatrol = 1;
constexpr int kBridgelayers = 2;
constexpr int kMineLayer = 3;
constexpr int kGun = 4;

bool Near(const Unit* platoon, float x, float y, float within)
{
    return (Vector2(platoon->mPosition.x, platoon->mPosition.y) - Vector2(x, y)).Length() < within;
}

// Gorge Road played alone, the computer's force 2 at its start: its road
// block stands in line abreast holding its fire, its mine layer is on its
// way to mine the road, its gun digs in; once the ford is mined its
// bridgelayer falls in behind its patrol. Force 1's own platoons are left
// as they are.
TEST_F(ScriptedMomentsRunTest, GorgeRoadsEnemySetsUpAtTheStart)
{
    MomentBattle battle(mFolder, Gorge());
    ASSERT_TRUE(battle.Ready());
    battle.Play(30);
    const Unit* block = battle.Platoon(2, kRoadBlock);
    EXPECT_EQ(block->mFormation, 1) << "line abreast";
    EXPECT_EQ(block->mRulesOfEngagement, Unit::kRoeHoldFire);
    EXPECT_EQ(battle.Platoon(2, kMineLayer)->GetCurrentOrderType(), kOrderPlaceMines);
    const Actor* gun = battle.Platoon(2, kGun)->GetVehicle(0);
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->mFortified);
    EXPECT_EQ(battle.Platoon(1, kRoadBlock)->mRulesOfEngagement, Unit::kRoeFreeFire);
    EXPECT_FALSE(battle.Platoon(1, kGun)->GetVehicle(0)->mFortified);
    // The bridgelayer, far up the river, closes on the patrol as it goes.
    const Unit* patrol = battle.Platoon(2, kPatrol);
    const Unit* layers = battle.Platoon(2, kBridgelayers);
    const auto apart = [&] {
        return (Vector2(layers->mPosition.x, layers->mPosition.y) - Vector2(patrol->mPosition.x, patrol->mPosition.y))
            .Length();
    };
    EXPECT_NE(layers->GetCurrentOrderType(), kOrderFollow);
    battle.PlayTo(missions::kFordMinesSeconds + 1.0f);
    EXPECT_EQ(layers->GetCurrentOrderType(), kOrderFollow);
    const float before = apart();
    battle.Play(600);
    EXPECT_EQ(layers->GetCurrentOrderType(), kOrderFollow);
    EXPECT_LT(apart(), before - 500.0f) << "bridgelayer at " << layers->mPosition.x << "," << layers->mPosition.y
                                        << ", patrol at " << patrol->mPosition.x << "," << patrol->mPosition.y;
}

// The moments of Gorge Road played alone: how the battle is set up for
// each, what comes within how many seconds of game time, and what the
// player sees then.
struct GorgeMoment
{
    const char* moment;
    std::function<void(MomentBattle&)> setUp;
    float within;
    const char* line; // the line force 1 is shown, from its start
    std::function<bool(MomentBattle&)> seen;
};

TEST_F(ScriptedMomentsRunTest, GorgeRoadsMomentsComeAsTheBattleGoes)
{
    const GorgeMoment moments[] = {
        {"force 1 drives into the road's approach: the ambush springs and the road block charges", [](MomentBattle& b) {
             b.MoveTo(b.Platoon(1, kRoadBlock), 1700.0f, 2250.0f);
         }, 4.0f, "Ambush! Enemy tanks open fire from the road.", [](MomentBattle& b) {
             const Unit* block = b.Platoon(2, kRoadBlock);
             return block->mRulesOfEngagement == Unit::kRoeFreeFire && block->mFormation == 2 &&
                    block->GetBehavior() == 3 && block->GetCurrentOrderType() == kOrderMoveToLocation;
         }},
        {"a hit on the road block springs the ambush", [](MomentBattle& b) { b.Destroy(b.Platoon(2, kRoadBlock), 1); },
         4.0f, "Ambush!", [](MomentBattle& b) {
             return b.Platoon(2, kRoadBlock)->mRulesOfEngagement == Unit::kRoeFreeFire;
         }},
        {"the road block down to one tank falls back to its guns, away from force 1", [](MomentBattle& b) {
             b.Destroy(b.Platoon(2, kRoadBlock), 2);
         }, 7.0f, "The enemy tanks on the road are falling back.", [](MomentBattle& b) {
             const Unit* block = b.Platoon(2, kRoadBlock);
             return block->GetBehavior() == 2 && block->GetCurrentOrderType() == kOrderMoveToLocation;
         }},
        {"back by its guns it turns to fight", [](MomentBattle& b) { b.Destroy(b.Platoon(2, kRoadBlock), 2); }, 200.0f,
         "The enemy tanks have turned to fight by their guns.", [](MomentBattle& b) {
             const Unit* block = b.Platoon(2, kRoadBlock);
             return block->GetBehavior() == 0 && Near(block, missions::kSideSupport[1].gun[0],
                                                      missions::kSideSupport[1].gun[1], 250.0f);
         }},
        {"the road block gone: the patrol roams round the guns, the bridgelayer holds", [](MomentBattle& b) {
             b.Destroy(b.Platoon(2, kRoadBlock), 3);
         }, 4.0f, "The enemy patrol is pulling back to guard its guns.", [](MomentBattle& b) {
             return b.Platoon(2, kPatrol)->GetCurrentOrderType() == kOrderRoam &&
                    b.Platoon(2, kBridgelayers)->GetBehavior() == 4;
         }},
        {"force 1 in the east junction holds it", [](MomentBattle& b) {
             b.MoveTo(b.Platoon(1, kPatrol), 2900.0f, 2150.0f);
         }, 4.0f, "We hold the east junction.", [](MomentBattle& b) {
             const std::vector<Objective*>& objectives = b.mBattle.mWorld.Rules().mForceObjectives[1];
             return objectives.size() == 2u && objectives[1]->mDone;
         }},
        {"force 1 among the enemy guns stops their shelling", [](MomentBattle& b) {
             b.MoveTo(b.Platoon(1, kPatrol), 3100.0f, 2700.0f);
         }, 4.0f, "Our tanks are among the enemy guns: the shelling stops.", [](MomentBattle& b) {
             return b.Platoon(2, kGun)->GetCurrentOrderType() != kOrderArtilleryRequest;
         }},
        {"the enemy gun destroyed: its barrages end", [](MomentBattle& b) { b.Destroy(b.Platoon(2, kGun), 1); }, 4.0f,
         "The enemy guns are silent.", [](MomentBattle&) { return true; }},
        {"enemy armour near force 1's gun", [](MomentBattle& b) {
             const Unit* gun = b.Platoon(1, kGun);
             b.MoveTo(b.Platoon(2, kPatrol), gun->mPosition.x + 400.0f, gun->mPosition.y);
         }, 4.0f, "Enemy armour is closing on our guns!", [](MomentBattle&) { return true; }},
        {"the first contact: what, where and how far", [](MomentBattle& b) {
             b.MoveTo(b.Platoon(1, kRoadBlock), missions::kForce2PlatoonX[1] - 500.0f, missions::kRoadY);
         }, 10.0f, "Contact: Lead tanks at 2500, 2200, ", [](MomentBattle& b) {
             return b.mLines->Count("Contact: ") == 1;
         }},
    };
    for (const GorgeMoment& m : moments) {
        SCOPED_TRACE(m.moment);
        MomentBattle battle(mFolder, Gorge());
        ASSERT_TRUE(battle.Ready());
        battle.Play(10);
        EXPECT_EQ(battle.mLines->Count(m.line), 0) << "before";
        m.setUp(battle);
        EXPECT_TRUE(battle.PlayUntil(m.within, [&] { return battle.mLines->Count(m.line) == 1 && m.seen(battle); }))
            << "lines: " << ::testing::PrintToString(battle.mLines->mLines);
    }
}

// Gorge Road's timed moments: force 2's gun shells one of force 1's road
// platoons from the 30th second, every 45 s, the shells landing by it; the
// ford is mined at the 50th; force 2's mine layer mines the road and goes
// back to its guns keeping clear of force 1.
TEST_F(ScriptedMomentsRunTest, GorgeRoadsBarragesAndMinesComeOnTheirTimers)
{
    MomentBattle battle(mFolder, Gorge());
    ASSERT_TRUE(battle.Ready());
    const std::string incoming = "Incoming! The enemy guns are shelling platoon ";
    CapturedLog log;
    battle.PlayTo(missions::kFirstBarrageSeconds - 0.5f);
    EXPECT_EQ(battle.mLines->Count(incoming), 0);
    EXPECT_EQ(log.Count(" shell lands at "), 0);
    battle.PlayTo(missions::kFirstBarrageSeconds + 0.5f);
    ASSERT_EQ(battle.mLines->Count(incoming), 1);
    const std::string letter = battle.mLines->mLines.back().substr(incoming.size());
    ASSERT_TRUE(letter == "A." || letter == "B.") << letter;
    const Unit* shelled = battle.Platoon(1, letter == "A." ? 0 : 1);
    const Vector2 aim(shelled->mPosition.x, shelled->mPosition.y);
    // The gun takes its time to aim: the first shell lands before the
    // ford's mines.
    EXPECT_EQ(battle.FieldAt(2, missions::kFordMines), nullptr);
    EXPECT_TRUE(battle.PlayUntil(missions::kFordMinesSeconds - missions::kFirstBarrageSeconds - 1.0f,
                                 [&] { return log.Count(" shell lands at ") > 0; }));
    for (const std::string& line : log.Get())
        if (line.find(" shell lands at (") != std::string::npos) {
            int x = 0;
            int y = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + line.find(" shell lands at (") + 17, "%d, %d", &x, &y), 2) << line;
            EXPECT_LT((Vector2(static_cast<float>(x), static_cast<float>(y)) - aim).Length(), 350.0f) << line;
        }
    battle.PlayTo(missions::kFordMinesSeconds - 1.0f);
    EXPECT_EQ(battle.FieldAt(2, missions::kFordMines), nullptr);
    battle.PlayTo(missions::kFordMinesSeconds + 1.0f);
    ASSERT_NE(battle.FieldAt(2, missions::kFordMines), nullptr);
    EXPECT_EQ(battle.mLines->Count("Mines have been laid at the ford in the north."), 1);
    // The next barrage 45 s after the first.
    const float second = missions::kFirstBarrageSeconds + missions::kBarrageInterval;
    battle.PlayTo(second - 1.0f);
    EXPECT_EQ(battle.mLines->Count(incoming), 1);
    battle.PlayTo(second + 1.0f);
    EXPECT_EQ(battle.mLines->Count(incoming), 2);
    // The mine layer's field on the road, and the mine layer on its way
    // back to the guns, keeping clear of force 1.
    const Unit* layer = battle.Platoon(2, kMineLayer);
    EXPECT_TRUE(battle.PlayUntil(300.0f, [&] {
        return battle.FieldAt(2, missions::kMineSite) != nullptr && layer->GetCurrentOrderType() == kOrderMoveToLocation;
    }));
    EXPECT_EQ(layer->GetBehavior(), 1);
}

// Once force 1 holds the east junction, the objective is ticked; driven out
// of it, unticked again.
TEST_F(ScriptedMomentsRunTest, GorgeRoadsJunctionObjectiveFollowsWhoHoldsIt)
{
    MomentBattle battle(mFolder, Gorge());
    ASSERT_TRUE(battle.Ready());
    battle.Play(10);
    const std::vector<Objective*>& objectives = battle.mBattle.mWorld.Rules().mForceObjectives[1];
    ASSERT_EQ(objectives.size(), 2u);
    Unit* platoon = battle.Platoon(1, kPatrol);
    battle.MoveTo(platoon, 2900.0f, 2150.0f);
    ASSERT_TRUE(battle.PlayUntil(4.0f, [&] { return objectives[1]->mDone; }));
    battle.MoveTo(platoon, 2500.0f, 1800.0f);
    EXPECT_TRUE(battle.PlayUntil(4.0f, [&] { return !objectives[1]->mDone; }));
    EXPECT_EQ(battle.mLines->Count("We have lost the east junction."), 1);
    EXPECT_EQ(battle.mLines->Count("We hold the east junction."), 1);
}

// Force 1 among the enemy guns: the barrage's timer is gone, so no shelling
// comes at the 30th second (the gun still fires at the tanks beside it).
TEST_F(ScriptedMomentsRunTest, GorgeRoadsGunsOverrunShellNoMore)
{
    MomentBattle battle(mFolder, Gorge());
    ASSERT_TRUE(battle.Ready());
    battle.Play(10);
    battle.MoveTo(battle.Platoon(1, kPatrol), 3100.0f, 2700.0f);
    CapturedLog log;
    battle.PlayTo(missions::kFirstBarrageSeconds + missions::kBarrageInterval + 20.0f);
    EXPECT_EQ(battle.mLines->Count("Our tanks are among the enemy guns"), 1);
    EXPECT_EQ(battle.mLines->Count("Incoming!"), 0);
    // No shell comes down on force 1's start, west of the compound.
    for (const std::string& line : log.Get())
        if (line.find(" shell lands at (") != std::string::npos) {
            int x = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + line.find(" shell lands at (") + 17, "%d", &x), 1) << line;
            EXPECT_GT(x, 2000) << line;
        }
}

// Gorge Road between two players: the script does not command a player's
// force 2, so it tells force 1 of no ambush or barrage; the ford's mines and
// the junction still come.
TEST_F(ScriptedMomentsRunTest, GorgeRoadAgainstAPlayerCommandsNoneOfItsPlatoons)
{
    const std::string path = WriteBundled(mFolder, Gorge());
    BundledBattle battle(path, BundledBattle::WorldOnly{},
                         ToWindowsPath(std::string(BRANNOCH_SOURCE_DIR) + "/data"));
    ASSERT_TRUE(battle.mLoaded);
    ASSERT_TRUE(battle.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
    RulesEngine& rules = battle.mWorld.Rules();
    rules.mSessionMode = kSessionNetworked;
    rules.mIsServer = true;
    rules.GetForce(2)->mComputer = false;
    auto* lines = new ShownLines;
    delete battle.mWorld.Arb().mRouter;
    battle.mWorld.Arb().mRouter = lines;
    battle.mWorld.Arb().SendPostLoadMessages();
    battle.mWorld.Arb().QueueEvent0();
    battle.Play(static_cast<int>(missions::kFordMinesSeconds * 10.0f) + 10);
    const Unit* block = rules.GetForce(2)->GetPlatoon(kRoadBlock);
    EXPECT_EQ(block->mRulesOfEngagement, Unit::kRoeFreeFire);
    EXPECT_NE(rules.GetForce(2)->GetPlatoon(kBridgelayers)->GetCurrentOrderType(), kOrderFollow);
    EXPECT_EQ(lines->Count("Incoming!"), 0);
    EXPECT_EQ(lines->Count("Mines have been laid at the ford in the north."), 1);
}

// Far Slope: once force 2's platoon on the road is destroyed, its patrol
// breaks off its patrol within 5 to 15 s (the script's checks come every
// 3 s), attacks force 1's first road platoon and drives at it.
TEST_F(ScriptedMomentsRunTest, FarSlopesPatrolTurnsToAttack)
{
    for (const missions::BundledMission& mission : {missions::kBundledMissions[1], missions::kChinaCampaignMissions[1]}) {
        SCOPED_TRACE(mission.mName);
        MomentBattle battle(mFolder, mission);
        ASSERT_TRUE(battle.Ready());
        battle.Play(10);
        Unit* patrol = battle.Platoon(2, 1);
        ASSERT_EQ(patrol->GetCurrentOrderType(), kOrderPatrolRoute);
        battle.Destroy(battle.Platoon(2, 0), missions::kTanksPerPlatoon);
        const std::string line = "The enemy patrol has turned to attack. Enemy vehicles left: 3";
        battle.Play(40);
        EXPECT_EQ(battle.mLines->Count(line), 0);
        ASSERT_TRUE(battle.PlayUntil(15.0f, [&] { return battle.mLines->Count(line) == 1; }))
            << ::testing::PrintToString(battle.mLines->mLines);
        EXPECT_EQ(patrol->GetCurrentOrderType(), kOrderMoveToLocation);
        const Unit* attacked = battle.Platoon(1, 0);
        const auto apart = [&] {
            return (Vector2(patrol->mPosition.x, patrol->mPosition.y) -
                    Vector2(attacked->mPosition.x, attacked->mPosition.y))
                .Length();
        };
        const float before = apart();
        ASSERT_NE(patrol->mOrderController, nullptr);
        int designated = 0;
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
            if (const Actor* vehicle = attacked->GetVehicle(slot)) {
                const auto found = patrol->mOrderController->mTargets.mTargets.find(vehicle->mId);
                designated += found != patrol->mOrderController->mTargets.mTargets.end() && found->second->mDesignated;
            }
        EXPECT_EQ(designated, missions::kTanksPerPlatoon);
        battle.Play(300); // the platoon forms up before it drives
        EXPECT_LT(apart(), before - 100.0f);
    }
}

// Last Crossing: force 2's radar scouts wait under camouflage nets,
// jamming; when their turn to set out comes they switch to their radar, and
// force 1 hears the jamming stop.
TEST_F(ScriptedMomentsRunTest, LastCrossingsScoutsJamThenUseTheirRadar)
{
    for (const missions::BundledMission& mission : {missions::kBundledMissions[2], missions::kChinaCampaignMissions[2]}) {
        SCOPED_TRACE(mission.mName);
        MomentBattle battle(mFolder, mission);
        ASSERT_TRUE(battle.Ready());
        battle.Play(10);
        Unit* scouts = battle.Platoon(2, 4);
        ASSERT_EQ(scouts->CountLiveVehicles(), missions::kScoutsPerPlatoon);
        EXPECT_TRUE(scouts->mCamouflaged);
        for (int slot = 0; slot < missions::kScoutsPerPlatoon; ++slot)
            EXPECT_TRUE(scouts->GetVehicle(slot)->mJamming) << slot;
        // Each puts its net up once it stands (they form up first).
        EXPECT_TRUE(battle.PlayUntil(60.0f, [&] {
            for (int slot = 0; slot < missions::kScoutsPerPlatoon; ++slot)
                if (!scouts->GetVehicle(slot)->IsCamouflageInEffect())
                    return false;
            return true;
        }));
        const std::string line = "The enemy jamming has stopped";
        const float turn = missions::kFirstCounterAttackSeconds +
                           missions::kCounterAttackInterval * static_cast<float>(missions::kCounterAttacks - 1);
        battle.PlayTo(turn - 2.0f);
        EXPECT_EQ(battle.mLines->Count(line), 0);
        EXPECT_TRUE(scouts->GetVehicle(0)->mJamming);
        ASSERT_TRUE(battle.PlayUntil(5.0f, [&] { return battle.mLines->Count(line) == 1; }));
        for (int slot = 0; slot < missions::kScoutsPerPlatoon; ++slot)
            EXPECT_FALSE(scouts->GetVehicle(slot)->mJamming) << slot;
    }
}

// River Crossing in a networked game with the battle's time limit on:
// everybody hears how long the battle lasts, and at its half how many
// vehicles each bank has.
TEST_F(ScriptedMomentsRunTest, RiverCrossingTellsTheTimeLimitAndTheHalfwayCount)
{
    ASSERT_TRUE(WriteRiverCrossing());
    BundledBattle battle(mFolder.Posix("river4.qve"));
    ASSERT_TRUE(battle.mLoaded);
    RulesEngine& rules = battle.mWorld.Rules();
    rules.mSessionMode = kSessionNetworked;
    rules.mIsServer = true;
    rules.mTimeLimitOn = true;
    rules.mTimeLimit = 600;
    auto* lines = new ShownLines;
    delete battle.mWorld.Arb().mRouter;
    battle.mWorld.Arb().mRouter = lines;
    battle.Play(35);
    EXPECT_EQ(lines->Count("The battle ends in 10 minutes."), 1) << ::testing::PrintToString(lines->mLines);
    battle.Play(2950);
    EXPECT_EQ(lines->Count("Half the battle's time is gone."), 0);
    battle.Play(30);
    EXPECT_EQ(lines->Count("Half the battle's time is gone. West bank: 12 vehicles, east bank: 12."), 1)
        << ::testing::PrintToString(lines->mLines);
}

// Far Slope and Last Crossing call force 1's air strike by script: the
// player hears, in the tick the panel's count drops, that one of the
// force's own strikes was called.
TEST_F(ScriptedMomentsRunTest, AScriptedStrikeTellsThePlayerItSpentOneOfTheirs)
{
    for (const missions::BundledMission& mission : {missions::kBundledMissions[1], missions::kChinaCampaignMissions[1],
                                                    missions::kBundledMissions[2], missions::kChinaCampaignMissions[2]}) {
        SCOPED_TRACE(mission.mName);
        MomentBattle battle(mFolder, mission);
        ASSERT_TRUE(battle.Ready());
        CAS* support = nullptr;
        for (CAS* candidate : battle.mBattle.mWorld.All<CAS>())
            if (candidate->mForce == 1)
                support = candidate;
        ASSERT_NE(support, nullptr);
        const int32_t before = support->mUsesLeft;
        const std::string line = "We have called in one of our air strikes";
        ASSERT_TRUE(battle.PlayUntil(60.0f, [&] { return support->mUsesLeft < before; }));
        EXPECT_EQ(support->mUsesLeft, before - 1);
        EXPECT_EQ(battle.mLines->Count(line), 1) << ::testing::PrintToString(battle.mLines->mLines);
    }
}

// A platoon's loss is told as whose it was, never as "A platoon ...", which
// reads as platoon A where platoons are lettered: the campaigns' player
// (force 1) hears of its own and of the enemy's; on the networked maps
// played alone, force 1 hears of its own, its ally's and the enemy's.
TEST_F(ScriptedMomentsRunTest, APlatoonsLossSaysWhoseItWas)
{
    struct Loss
    {
        int force;
        const char* line;
    };
    struct Case
    {
        const missions::BundledMission* mission; // null: River Crossing
        std::vector<Loss> losses;
    };
    const std::vector<Case> cases = {
        {&missions::kBundledMissions[0],
         {{2, "An enemy platoon is out of the fight."}, {1, "One of our platoons is out of the fight."}}},
        {&missions::kChinaCampaignMissions[0],
         {{2, "An enemy platoon is out of the fight."}, {1, "One of our platoons is out of the fight."}}},
        {&missions::kBundledMissions[1],
         {{2, "An enemy platoon has been knocked out."}, {1, "One of our platoons has been knocked out."}}},
        {&missions::kChinaCampaignMissions[1],
         {{2, "An enemy platoon has been knocked out."}, {1, "One of our platoons has been knocked out."}}},
        {&missions::kBundledMissions[2],
         {{2, "An enemy platoon has been destroyed."}, {1, "One of our platoons has been lost."}}},
        {&missions::kChinaCampaignMissions[2],
         {{2, "An enemy platoon has been destroyed."}, {1, "One of our platoons has been lost."}}},
        {&Gorge(), {{2, "An enemy platoon is lost in the gorge."}, {1, "One of our platoons is lost in the gorge."}}},
        {nullptr,
         {{2, "An enemy platoon is lost at the river."},
          {4, "An enemy platoon is lost at the river."},
          {3, "One of our ally's platoons is lost at the river."},
          {1, "One of our platoons is lost at the river."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission != nullptr ? c.mission->mName : "river4");
        std::unique_ptr<MomentBattle> battle;
        if (c.mission != nullptr) {
            battle = std::make_unique<MomentBattle>(mFolder, *c.mission);
        } else {
            ASSERT_TRUE(WriteRiverCrossing());
            battle = std::make_unique<MomentBattle>(mFolder.Posix("river4.qve"));
        }
        ASSERT_TRUE(battle->Ready());
        battle->Play(10);
        for (const Loss& loss : c.losses) {
            SCOPED_TRACE("force " + std::to_string(loss.force) + " loses a platoon");
            const size_t shown = battle->mLines->mLines.size();
            battle->Destroy(battle->Platoon(loss.force, 0), Unit::kVehicleSlots);
            ASSERT_TRUE(battle->PlayUntil(5.0f, [&] { return battle->mLines->Count(loss.line) == 1; }))
                << ::testing::PrintToString(battle->mLines->mLines);
            // Force 1 hears of each loss once, and of no other.
            battle->Play(10);
            const std::vector<std::string> since(battle->mLines->mLines.begin() + static_cast<std::ptrdiff_t>(shown),
                                                 battle->mLines->mLines.end());
            EXPECT_EQ(std::count_if(since.begin(), since.end(),
                                    [&c](const std::string& line) {
                                        return std::any_of(c.losses.begin(), c.losses.end(),
                                                           [&line](const Loss& any) { return line == any.line; });
                                    }),
                      1)
                << ::testing::PrintToString(since);
        }
        for (const std::string& line : battle->mLines->mLines)
            EXPECT_EQ(line.find("A platoon"), std::string::npos) << line;
        // Later cases write their own river4.qve.
        battle.reset();
    }
}

// Alone, River Crossing has no time limit and says none.
TEST_F(ScriptedMomentsRunTest, RiverCrossingAloneHasNoTimeLimit)
{
    ASSERT_TRUE(WriteRiverCrossing());
    BundledBattle battle(mFolder.Posix("river4.qve"));
    ASSERT_TRUE(battle.mLoaded);
    battle.mWorld.Rules().mTimeLimit = 600;
    auto* lines = new ShownLines;
    delete battle.mWorld.Arb().mRouter;
    battle.mWorld.Arb().mRouter = lines;
    battle.Play(40);
    EXPECT_EQ(lines->Count("Both banks are held."), 1);
    EXPECT_EQ(lines->Count("The battle ends in"), 0);
}

} // namespace scriptedmoments
