// A saved battle comes back whole: the bundled ridge1 battle is played, one
// thing happens to it (its script adds, completes or clears objectives, a
// platoon is lost, vehicles are destroyed or damaged, a script timer runs),
// it is saved, and a fresh world loads the journal: the same world checksum,
// objectives, losses, selection, script timers, hit points, clock and
// reload times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/LogCapture.h"
#include "game/CommanderList.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "game/WorldChecksum.h"
#include "orders/ClearMinesOrder.h"
#include "orders/DeployBridgeOrder.h"
#include "orders/PlaceMinesOrder.h"
#include "orders/PlatoonOrderController.h"
#include "orders/RetrieveBridgeOrder.h"
#include "orders/RoamOrder.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "units/BundledBattle.h"
#include "units/Minefield.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/Observer.h"

namespace battlesavetest {

using bundledtest::BundledBattle;

constexpr int kPlayBefore = 100; // ticks of a tenth of a second
constexpr int kPlayAfter = 50;

struct ObjectiveState
{
    int32_t id;
    int force;
    std::string text;
    bool done;
    bool operator==(const ObjectiveState&) const = default;
};

std::vector<ObjectiveState> Objectives(const RulesEngine& rules)
{
    std::vector<ObjectiveState> states;
    for (int force = 0; force < RulesEngine::kForceSlots; ++force)
        for (const Objective* objective : rules.mForceObjectives[force])
            states.push_back({objective->mId, force, static_cast<const char*>(objective->mText), objective->mDone});
    return states;
}

// Each platoon's live vehicles, by force and slot.
std::vector<int> LiveVehicles(BundledBattle& battle)
{
    std::vector<int> live;
    for (int force : {1, 2})
        for (int slot = 0; slot < Force::kPlatoonSlots; ++slot)
            if (const Unit* platoon = battle.mWorld.Rules().GetForce(force)->GetPlatoon(slot))
                live.push_back(platoon->CountLiveVehicles());
    return live;
}

// Each force's losses and kills, as the report counts them.
std::vector<int> LossesAndKills(BundledBattle& battle)
{
    std::vector<int> counts;
    for (int force : {1, 2}) {
        const Force* f = battle.mWorld.Rules().GetForce(force);
        counts.push_back(f->mLosses.mCount);
        counts.push_back(f->mKills.mCount);
    }
    return counts;
}

// Each weapon's last firing time, in the object table's order.
std::vector<float> FireTimes(BundledBattle& battle)
{
    std::vector<float> times;
    for (const Weapon* weapon : battle.mWorld.All<Weapon>())
        times.push_back(weapon->mLastFireTime);
    return times;
}

// The fallen commanders of forces 1 and 2 (what the report marks "KIA"), as
// force * 100 + the commander's index.
std::vector<int> FallenCommanders(BundledBattle& battle)
{
    std::vector<int> fallen;
    for (int force : {1, 2})
        for (int i = 0; i < CommanderList::kMaxCommanders; ++i)
            if (battle.mWorld.Rules().GetCommanderList(force)->GetProfile(i).mLost)
                fallen.push_back(force * 100 + i);
    return fallen;
}

Unit* Platoon(BundledBattle& battle, int force, int slot)
{
    return battle.mWorld.Rules().GetForce(force)->GetPlatoon(slot);
}

// What the script's AddObjective action does.
void ScriptAddsObjective(BundledBattle& battle, const char* key, int force)
{
    ScriptVM& vm = battle.mWorld.Arb().mScriptVM;
    battle.mWorld.Arb().AddObjective(key, force, vm.mObjectiveCounter);
    ++vm.mObjectiveCounter;
}

// Damage beyond a vehicle's hit points destroys it.
void Damage(BundledBattle& battle, PhysicalObject* vehicle, uint32_t points)
{
    ASSERT_NE(vehicle, nullptr);
    MessageArg amount(points);
    MessageArg none;
    battle.mWorld.Arb().SendToObject(vehicle, kMsgDamage, &amount, &none);
}

class BattleSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
        mPath = bundledtest::WriteInstalled(mFolder, missions::kBundledMissions[0]);
    }

    TempFolder mFolder{"brannoch-save-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
    std::string mPath;
};

TEST_F(BattleSaveTest, ASavedBattleLoadsBackWhole)
{
    struct Case
    {
        const char* name;
        std::function<void(BundledBattle&)> happen;
        int destroyed = 0;           // vehicles the change destroys
        std::vector<int> fallen = {}; // commanders it kills (FallenCommanders)
    };
    const std::vector<Case> cases = {
        {"nothing more happened", [](BundledBattle&) {}},
        {"the script added objectives",
         [](BundledBattle& battle) {
             ScriptAddsObjective(battle, "OBJ_HOLD_BRIDGE", 1);
             ScriptAddsObjective(battle, "OBJ_RETREAT", 2);
         }},
        {"the script completed objectives",
         [](BundledBattle& battle) {
             ScriptAddsObjective(battle, "OBJ_HOLD_BRIDGE", 1);
             battle.mWorld.Arb().SetObjectiveState(1, 1);
             battle.mWorld.Arb().SetObjectiveState(0, 1);
         }},
        {"the script failed an objective it had completed",
         [](BundledBattle& battle) {
             ScriptAddsObjective(battle, "OBJ_HOLD_BRIDGE", 1);
             battle.mWorld.Arb().SetObjectiveState(1, 1);
             battle.mWorld.Arb().SetObjectiveState(1, 0);
         }},
        {"a platoon was lost with its commander and another selected",
         [](BundledBattle& battle) {
             Unit* lost = Platoon(battle, 1, 0);
             ASSERT_NE(lost, nullptr);
             lost->mCommander = 4;
             for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
                 if (lost->GetVehicle(slot) != nullptr)
                     Damage(battle, lost->GetVehicle(slot), 100000);
             battle.mWorld.Rules().GetForce(1)->SelectPlatoon(Platoon(battle, 1, 2));
         },
         3, {104}},
        {"vehicles were destroyed and damaged",
         [](BundledBattle& battle) {
             Damage(battle, Platoon(battle, 1, 1)->GetVehicle(0), 100000);
             Damage(battle, Platoon(battle, 1, 1)->GetVehicle(1), 7);
             Damage(battle, Platoon(battle, 2, 0)->GetVehicle(0), 100000);
         },
         2},
        {"a script timer was half-way",
         [](BundledBattle& battle) { battle.mWorld.Arb().mScriptVM.StartTimer(2 * kPlayAfter * 100); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string journal = mFolder.Win("battle.jnl");
        uint64_t saved = 0;
        std::vector<ObjectiveState> objectives;
        std::vector<int> live;
        std::vector<int> losses;
        uint32_t selected = kNoObjectId;
        std::vector<ScriptTimer> timers;
        float savedTime = 0.0f;
        std::vector<float> fireTimes;
        {
            BundledBattle battle(mPath, new KitLibrary);
            ASSERT_TRUE(battle.mLoaded);
            battle.UseInstallFolder(mFolder.Win());
            ASSERT_TRUE(battle.mWorld.Rules().SelectMission("ridge1.qve"));
            ASSERT_TRUE(battle.StartTheFight(mFolder.Path()));
            battle.Play(kPlayBefore);
            const std::vector<int> before = LiveVehicles(battle);
            c.happen(battle);
            battle.Play(kPlayAfter);
            saved = WorldChecksum::OfJournal();
            objectives = Objectives(battle.mWorld.Rules());
            live = LiveVehicles(battle);
            int lost = 0;
            for (size_t i = 0; i < live.size(); ++i)
                lost += before[i] - live[i];
            ASSERT_EQ(lost, c.destroyed);
            losses = LossesAndKills(battle);
            EXPECT_EQ(FallenCommanders(battle), c.fallen);
            selected = battle.mWorld.Rules().GetForce(1)->mSelectedPlatoon;
            timers = battle.mWorld.Arb().mScriptVM.mTimers;
            savedTime = battle.mWorld.mApp.mClock->mGameTime;
            fireTimes = FireTimes(battle);
            JournalManager manager;
            ASSERT_TRUE(manager.Save(journal.c_str()));
        }

        CapturedLog log;
        BundledBattle loaded(mPath, mFolder.Win(), journal, new KitLibrary, BundledBattle::kSeed + 7);
        ASSERT_TRUE(loaded.mLoaded) << log.Joined();
        ASSERT_TRUE(loaded.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
        EXPECT_EQ(WorldChecksum::OfJournal(), saved);
        EXPECT_EQ(Objectives(loaded.mWorld.Rules()), objectives);
        EXPECT_EQ(LiveVehicles(loaded), live);
        EXPECT_EQ(LossesAndKills(loaded), losses);
        EXPECT_EQ(FallenCommanders(loaded), c.fallen);
        EXPECT_EQ(loaded.mWorld.Rules().GetForce(1)->mSelectedPlatoon, selected);
        const std::vector<ScriptTimer>& loadedTimers = loaded.mWorld.Arb().mScriptVM.mTimers;
        ASSERT_EQ(loadedTimers.size(), timers.size());
        for (size_t i = 0; i < timers.size(); ++i) {
            EXPECT_EQ(loadedTimers[i].mId, timers[i].mId) << i;
            EXPECT_EQ(loadedTimers[i].mDue, timers[i].mDue) << i;
        }

        // The clock, which the report shows, and the reloads go on from the
        // saved ones.
        EXPECT_EQ(loaded.mWorld.mApp.mClock->mGameTime, savedTime);
        EXPECT_EQ(FireTimes(loaded), fireTimes);

        // The world-created handler does not run again: the objectives stay
        // those of the journal, and the next one the script adds is new.
        loaded.Play(1);
        EXPECT_EQ(Objectives(loaded.mWorld.Rules()), objectives);
        EXPECT_EQ(loaded.mWorld.Arb().mScriptVM.mObjectiveCounter, static_cast<int32_t>(objectives.size()));
        loaded.Play(kPlayAfter - 1);
        EXPECT_NEAR(loaded.mWorld.mApp.mClock->mGameTime, savedTime + 0.1f * kPlayAfter, 1e-3f);
    }
}

} // namespace battlesavetest

namespace battlesavetest {

// Every bundled mission, saved a little way into its battle as a single
// player's game, loads back with the same world, objectives and losses.
// The scripts make their objectives when the world is created: river4
// makes one for each of its four forces.
TEST(BattleSaveMissionsTest, EveryBundledMissionLoadsBack)
{
    std::vector<missions::BundledMission> all(std::begin(missions::kBundledMissions),
                                              std::end(missions::kBundledMissions));
    all.insert(all.end(), std::begin(missions::kChinaCampaignMissions), std::end(missions::kChinaCampaignMissions));
    all.push_back(missions::kFourForceMission);
    for (const missions::BundledMission& mission : all) {
        SCOPED_TRACE(mission.mName);
        TempFolder folder("brannoch-save-");
        CurrentFolderGuard current(folder.Path());
        const std::string path = bundledtest::WriteInstalled(folder, mission);
        const std::string journal = folder.Win("battle.jnl");
        uint64_t saved = 0;
        std::vector<ObjectiveState> objectives;
        {
            BundledBattle battle(path);
            ASSERT_TRUE(battle.mLoaded);
            battle.UseInstallFolder(folder.Win());
            ASSERT_TRUE(battle.mWorld.Rules().SelectMission((std::string(mission.mName) + ".qve").c_str()));
            battle.Play(kPlayAfter);
            saved = WorldChecksum::OfJournal();
            objectives = Objectives(battle.mWorld.Rules());
            EXPECT_FALSE(objectives.empty());
            JournalManager manager;
            ASSERT_TRUE(manager.Save(journal.c_str()));
        }
        CapturedLog log;
        BundledBattle loaded(path, folder.Win(), journal);
        ASSERT_TRUE(loaded.mLoaded) << log.Joined();
        EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
        EXPECT_EQ(WorldChecksum::OfJournal(), saved);
        EXPECT_EQ(Objectives(loaded.mWorld.Rules()), objectives);
    }
}

} // namespace battlesavetest

namespace battlesavetest {

constexpr float kSaveNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSaveInf = std::numeric_limits<float>::infinity();

// A point on the ground beside the platoon.
Vector2 BesidePlatoon(const Unit& platoon)
{
    return Vector2(platoon.mPosition.x + 60.0f, platoon.mPosition.y + 40.0f);
}

// Save and load agree on a world: what a save calls saved loads back, and
// what the load would refuse is not saved; the older save then stays. Each
// value below is one the readers refuse; the first battle holds one of them
// in its first platoon (in an order it was given, or in its first vehicle).
TEST_F(BattleSaveTest, SaveRefusesExactlyWhatLoadRefuses)
{
    using Damage = std::function<void(Unit&)>;
    struct Case
    {
        const char* name;
        Damage damage; // none: the world as it plays
    };
    const auto give = [](Unit& platoon, std::unique_ptr<Order> given) {
        platoon.mOrderController->PushBack(std::move(given));
    };
    const std::vector<Case> cases = {
        {"nothing damaged", nullptr},
        {"a vehicle's velocity",
         [](Unit& platoon) { platoon.GetVehicle(0)->mVelocity = Vector3(0.0f, kSaveNaN, 0.0f); }},
        {"a roam centre",
         [give](Unit& platoon) {
             auto roam = std::make_unique<RoamOrder>(platoon.mId, BesidePlatoon(platoon), 50.0f);
             roam->mCentre.x = kSaveNaN;
             give(platoon, std::move(roam));
         }},
        {"a roam radius",
         [give](Unit& platoon) {
             auto roam = std::make_unique<RoamOrder>(platoon.mId, BesidePlatoon(platoon), 50.0f);
             roam->mRadius = kSaveInf;
             give(platoon, std::move(roam));
         }},
        {"a mine site",
         [give](Unit& platoon) {
             auto mines = std::make_unique<PlaceMinesOrder>(platoon.mId, BesidePlatoon(platoon), 0.5f);
             mines->mSite.y = kSaveNaN;
             give(platoon, std::move(mines));
         }},
        {"a mine heading",
         [give](Unit& platoon) {
             auto mines = std::make_unique<PlaceMinesOrder>(platoon.mId, BesidePlatoon(platoon), 0.5f);
             mines->mMinefieldHeading = kSaveNaN;
             give(platoon, std::move(mines));
         }},
        {"a wander point",
         [give](Unit& platoon) {
             auto clearing = std::make_unique<ClearMinesOrder>(platoon.mId, BesidePlatoon(platoon), kNoObjectId);
             clearing->mWanderPoint.x = -kSaveInf;
             give(platoon, std::move(clearing));
         }},
        {"a bridge's far end",
         [give](Unit& platoon) {
             auto bridge = std::make_unique<DeployBridgeOrder>(platoon.mId, BesidePlatoon(platoon));
             bridge->mBridgeEnd.x = kSaveNaN;
             give(platoon, std::move(bridge));
         }},
        {"a bridge layer's return point",
         [give](Unit& platoon) {
             auto bridge = std::make_unique<DeployBridgeOrder>(platoon.mId, BesidePlatoon(platoon));
             bridge->mReturnPoint.y = kSaveInf;
             give(platoon, std::move(bridge));
         }},
        {"a bridge's work point",
         [give](Unit& platoon) {
             auto retrieve = std::make_unique<RetrieveBridgeOrder>(platoon.mId, BesidePlatoon(platoon), kNoObjectId);
             retrieve->mWorkPoint.y = kSaveNaN;
             give(platoon, std::move(retrieve));
         }},
    };

    const std::string journal = mFolder.Win("battle.jnl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFolder.Write("battle.jnl", "older save");
        std::string written;
        bool saved = false;
        std::string failure;
        {
            BundledBattle battle(mPath);
            ASSERT_TRUE(battle.mLoaded);
            battle.UseInstallFolder(mFolder.Win());
            ASSERT_TRUE(battle.mWorld.Rules().SelectMission("ridge1.qve"));
            battle.Play(1);
            Unit* platoon = Platoon(battle, 1, 0);
            ASSERT_NE(platoon, nullptr);
            ASSERT_NE(platoon->GetVehicle(0), nullptr);
            if (c.damage)
                c.damage(*platoon);
            // The bytes the world makes, as the save writes them.
            std::ostringstream out(std::ios::binary);
            JournalManager writer;
            ASSERT_TRUE(writer.Write(out));
            written = out.str();
            JournalManager manager;
            CapturedLog log;
            saved = manager.Save(journal.c_str(), &failure);
            // Reading its bytes back, a save that works adds nothing to the
            // log.
            if (saved) {
                EXPECT_EQ(log.Joined(), "");
            }
            // A refused save is one line that says why.
            if (!saved) {
                EXPECT_EQ(log.Get().size(), 1u) << log.Joined();
                EXPECT_EQ(log.Count("Journal not saved to"), 1) << log.Joined();
                EXPECT_FALSE(failure.empty());
            }
        }
        EXPECT_EQ(mFolder.Read("battle.jnl"), saved ? written : std::string("older save"));

        mFolder.Write("written.jnl", written);
        CapturedLog log;
        BundledBattle loaded(mPath, mFolder.Win(), mFolder.Win("written.jnl"));
        EXPECT_EQ(loaded.mLoaded, saved) << failure << "\n" << log.Joined();
        EXPECT_EQ(saved, !c.damage) << failure;
    }
}

} // namespace battlesavetest

namespace battlesavetest {

// Where the times of a journal's sighting section lie: each vehicle's next
// check, each platoon's last acquisition and each announcer's last sweep.
struct SightingTimes
{
    std::vector<size_t> mChecks;
    std::vector<size_t> mAcquisitions;
    std::vector<size_t> mSweeps;
};

uint32_t UInt32At(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))) << (8 * i);
    return value;
}

SightingTimes FindSightingTimes(const std::string& journal)
{
    SightingTimes times;
    const std::string name = std::string(JournalManager::kSightingsSection) + '\0';
    const size_t section = journal.find(name);
    if (section == std::string::npos)
        return times;
    size_t at = section + name.size();
    for (std::vector<size_t>* list : {&times.mChecks, &times.mAcquisitions}) {
        const uint32_t count = UInt32At(journal, at);
        at += 4;
        for (uint32_t i = 0; i < count; ++i, at += 8)
            list->push_back(at + 4);
    }
    const uint32_t announcers = UInt32At(journal, at);
    at += 4;
    for (uint32_t i = 0; i < announcers; ++i) {
        times.mSweeps.push_back(at + 4);
        at += 12 + 8 * static_cast<size_t>(UInt32At(journal, at + 8));
    }
    return times;
}

void PutFloatAt(std::string& bytes, size_t at, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Ridge Line's fight saved at tick 300 plays on to force 1's win once
// loaded. The same journal with sighting times that no battle holds (its
// vehicles' next checks, its platoons' last acquisitions or its forces'
// last sweeps set 1e30 s away, before or after) would leave the loaded
// battle blind: such a load is refused with the reason, and the file stays
// as it was.
TEST_F(BattleSaveTest, SightingTimesNoBattleHoldsAreRefused)
{
    constexpr int kSaveAt = 300;
    constexpr int kPlayOn = 1500;
    const std::string journal = mFolder.Win("fight.jnl");
    {
        BundledBattle battle(mPath, new KitLibrary);
        ASSERT_TRUE(battle.mLoaded);
        battle.UseInstallFolder(mFolder.Win());
        ASSERT_TRUE(battle.mWorld.Rules().SelectMission("ridge1.qve"));
        ASSERT_TRUE(battle.StartTheFight(mFolder.Path()));
        battle.Play(kSaveAt - 1);
        ASSERT_EQ(battle.Result(), 0) << "decided before the save";
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }
    const std::string saved = mFolder.Read("fight.jnl");
    const SightingTimes times = FindSightingTimes(saved);
    ASSERT_FALSE(times.mChecks.empty());
    ASSERT_FALSE(times.mAcquisitions.empty());
    ASSERT_FALSE(times.mSweeps.empty());

    struct Case
    {
        const char* name;
        const std::vector<size_t>* times; // null: the journal as saved
        float value;
        const char* logged;
    };
    const Case cases[] = {
        {"as saved", nullptr, 0.0f, nullptr},
        {"every check 1e30 s on", &times.mChecks, 1e30f, "a vehicle's check time lies outside the battle's time"},
        {"every check 1e30 s before", &times.mChecks, -1e30f,
         "a vehicle's check time lies outside the battle's time"},
        {"every acquisition 1e30 s on", &times.mAcquisitions, 1e30f,
         "a platoon's acquisition time lies outside the battle's time"},
        {"every sweep 1e30 s on", &times.mSweeps, 1e30f, "an announcer's sweep time lies outside the battle's time"},
        {"every sweep 1e30 s before", &times.mSweeps, -1e30f,
         "an announcer's sweep time lies outside the battle's time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = saved;
        if (c.times != nullptr)
            for (size_t at : *c.times)
                PutFloatAt(bytes, at, c.value);
        mFolder.Write("case.jnl", bytes);
        CapturedLog log;
        BundledBattle loaded(mPath, mFolder.Win(), mFolder.Win("case.jnl"), new KitLibrary);
        EXPECT_EQ(mFolder.Read("case.jnl"), bytes) << "the journal file changed";
        if (c.logged != nullptr) {
            EXPECT_FALSE(loaded.mLoaded);
            EXPECT_EQ(log.Count(std::string("Journal section [Sightings] is damaged: ") + c.logged), 1)
                << log.Joined();
            continue;
        }
        ASSERT_TRUE(loaded.mLoaded) << log.Joined();
        ASSERT_TRUE(loaded.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
        loaded.PlayToTheEnd(kPlayOn);
        EXPECT_EQ(loaded.Result(), Force::kWon);
    }
}

} // namespace battlesavetest

namespace battlesavetest {

// Where a field of an object's state lies in the journal: the object's
// record holds its id and force, then its state from the state's marker;
// at counts from the marker.
size_t StateFieldAt(const std::string& journal, uint32_t id, int32_t force, size_t at)
{
    std::string record(12, '\0');
    for (size_t i = 0; i < 4; ++i) {
        record[i] = static_cast<char>(id >> (8 * i));
        record[4 + i] = static_cast<char>(static_cast<uint32_t>(force) >> (8 * i));
        record[8 + i] = static_cast<char>(GameObject::kStateMarker >> (8 * i));
    }
    const size_t found = journal.find(record);
    return found == std::string::npos ? found : found + 8 + at;
}

// Ridge Line with force 2's minefield moved onto the road ahead of force
// 1's first platoon, which is sent east across it; saved as the platoon
// nears the field. Loaded, the field blasts the platoon's tanks as they
// cross. The same journal with the field's next check time where no battle
// holds one (1e30 s on, not a number, an hour past the battle's time,
// before its start) would leave the field harmless for the rest of the
// battle: the load is refused with the reason, and the file stays as it
// was.
TEST_F(BattleSaveTest, MinefieldCheckTimesNoBattleHoldsAreRefused)
{
    constexpr int kPlayOn = 600;
    const std::string journal = mFolder.Win("mines.jnl");
    uint32_t fieldId = kNoObjectId;
    float savedTime = 0.0f;
    {
        BundledBattle battle(mPath);
        ASSERT_TRUE(battle.mLoaded);
        battle.UseInstallFolder(mFolder.Win());
        ASSERT_TRUE(battle.mWorld.Rules().SelectMission("ridge1.qve"));
        ASSERT_TRUE(battle.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        battle.Play(1);
        Unit* platoon = Platoon(battle, 1, 0);
        const std::vector<Minefield*> fields = battle.mWorld.All<Minefield>();
        ASSERT_NE(platoon, nullptr);
        ASSERT_EQ(fields.size(), 1u);
        Minefield& field = *fields[0];
        fieldId = field.mId;
        const Vector3 start = platoon->mPosition;
        MessageArg at(Vector3(start.x + 500.0f, start.y, 0.0f));
        field.HandleMessage(kMsgSetPosition, &at, nullptr);
        // The first move clears the script's order, the second is queued.
        for (int twice = 0; twice < 2; ++twice) {
            MessageArg goal(Vector3(start.x + 900.0f, start.y, 0.0f));
            MessageArg none;
            battle.mWorld.Arb().SendToObject(platoon, kMsgOrderMove, &goal, &none);
        }
        const auto nearest = [platoon] {
            float x = -1e9f;
            for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
                if (const Actor* vehicle = platoon->GetVehicle(slot))
                    x = std::max(x, vehicle->mPosition.x);
            return x;
        };
        const float nearing = field.mPosition.x - Minefield::kHalfSize - 100.0f;
        for (int tick = 0; tick < 1000 && nearest() < nearing; ++tick)
            battle.Play(1);
        ASSERT_GE(nearest(), nearing) << "the platoon never neared the field";
        ASSERT_LT(nearest(), field.mPosition.x - Minefield::kHalfSize);
        savedTime = battle.mWorld.mApp.mClock->mGameTime;
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }
    const std::string saved = mFolder.Read("mines.jnl");
    // The field's state: the visible object's, then the armed and attached
    // bytes, then the next check time.
    const size_t checkAt =
        StateFieldAt(saved, fieldId, 2, GameObject::kStateSize + VisibleObject::kStateSize + 2);
    ASSERT_NE(checkAt, std::string::npos);

    const char* const tooFar =
        "Journal section [Objects] is damaged: minefield %'s next check time lies further "
        "ahead of the battle's time than a check is ever set";
    struct Case
    {
        const char* name;
        bool damaged;
        float value; // the next check time written
        const char* logged;
    };
    const Case cases[] = {
        {"as saved", false, 0.0f, nullptr},
        {"1e30 s on", true, 1e30f, tooFar},
        {"an hour past the battle's time", true, savedTime + 3600.0f, tooFar},
        {"not a number", true, kSaveNaN, "Saved state: object %'s next check time is not a finite number"},
        {"before the battle's start", true, -5.0f,
         "Saved state: object %'s next check time lies before the battle's start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = saved;
        if (c.damaged)
            PutFloatAt(bytes, checkAt, c.value);
        mFolder.Write("case.jnl", bytes);
        CapturedLog log;
        BundledBattle loaded(mPath, mFolder.Win(), mFolder.Win("case.jnl"));
        EXPECT_EQ(mFolder.Read("case.jnl"), bytes) << "the journal file changed";
        if (c.logged != nullptr) {
            EXPECT_FALSE(loaded.mLoaded);
            std::string line = c.logged;
            line.replace(line.find('%'), 1, std::to_string(fieldId));
            EXPECT_EQ(log.Count(line), 1) << log.Joined();
            continue;
        }
        ASSERT_TRUE(loaded.mLoaded) << log.Joined();
        ASSERT_TRUE(loaded.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
        const int lossesBefore = loaded.mWorld.Rules().GetForce(1)->mLosses.mCount;
        std::set<uint32_t> blasts;
        for (int tick = 0; tick < kPlayOn; ++tick) {
            loaded.Play(1);
            for (const Projectile* shell : loaded.mWorld.All<Projectile>())
                if (shell->mLauncherId == fieldId)
                    blasts.insert(shell->mId);
        }
        EXPECT_GT(blasts.size(), 0u);
        EXPECT_GT(loaded.mWorld.Rules().GetForce(1)->mLosses.mCount, lossesBefore);
        RecordProperty("blasts", static_cast<int>(blasts.size()));
        RecordProperty("losses", loaded.mWorld.Rules().GetForce(1)->mLosses.mCount - lossesBefore);
    }
}

} // namespace battlesavetest

namespace battlesavetest {

// Ridge Line saved a little way in, its camera kept within the map's own
// limits (1024 in from each edge) and the band of 5 to 200 above the
// ground, as the arbiter gives them. The same journal with limits or a band
// no battle gives the camera (not a number, 1e30 either way, 1e9, or the
// wrong way round) would put it far off the map or leave it above it for
// ever, and every later save would be refused: the load is refused with the
// reason, and the file stays as it was. Undamaged, or with a band the
// console may set, the battle loads with the camera's limits and band as
// saved and saves again.
TEST_F(BattleSaveTest, CameraLimitsNoBattleGivesAreRefused)
{
    const std::string journal = mFolder.Win("camera.jnl");
    uint32_t cameraId = kNoObjectId;
    Vector2 low;
    Vector2 high;
    {
        BundledBattle battle(mPath);
        ASSERT_TRUE(battle.mLoaded);
        battle.UseInstallFolder(mFolder.Win());
        ASSERT_TRUE(battle.mWorld.Rules().SelectMission("ridge1.qve"));
        ASSERT_TRUE(battle.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        Observer* camera = battle.mWorld.mApp.mObserver;
        ASSERT_NE(camera, nullptr);
        battle.mWorld.mTerrain.mAtlas->GetFocusBounds(low.x, low.y, high.x, high.y);
        camera->SetMapLimits(low, high);
        camera->SetMinHeight(5.0f);
        camera->SetMaxHeight(200.0f);
        cameraId = camera->mId;
        battle.Play(kPlayAfter);
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }
    const std::string saved = mFolder.Read("camera.jnl");
    const std::string section = std::string(JournalManager::kObserverSection) + '\0';
    ASSERT_NE(saved.find(section), std::string::npos);
    // The camera's part follows the physical object's; in it the follow
    // lift, then the least and greatest limits, then the band.
    const size_t part = saved.find(section) + section.size() + GameObject::kStateSize +
                        VisibleObject::kStateSize + PhysicalObject::kStateSize;
    constexpr size_t kLift = 24;
    constexpr size_t kLeastX = 28;
    constexpr size_t kLeastY = 32;
    constexpr size_t kGreatestX = 36;
    constexpr size_t kGreatestY = 40;
    constexpr size_t kLeastHeight = 44;
    constexpr size_t kGreatestHeight = 48;

    struct Case
    {
        const char* name;
        std::vector<std::pair<size_t, float>> written;
        const char* logged; // the field and its fault; null: loads
    };
    const std::vector<Case> cases = {
        {"as saved", {}, nullptr},
        {"a console's band", {{kLeastHeight, 0.0f}, {kGreatestHeight, 1000.0f}}, nullptr},
        {"a least limit not a number", {{kLeastX, kSaveNaN}}, "least map limit is not a finite number"},
        {"a least limit 1e30 on", {{kLeastY, 1e30f}}, "least map limit lies beyond any map"},
        {"a greatest limit 1e30 back", {{kGreatestY, -1e30f}}, "greatest map limit lies beyond any map"},
        {"greatest limits of 1e9",
         {{kGreatestX, 1e9f}, {kGreatestY, 1e9f}},
         "greatest map limit lies beyond any map"},
        {"limits the wrong way round",
         {{kLeastX, 3072.0f}, {kLeastY, 3072.0f}, {kGreatestX, 1024.0f}, {kGreatestY, 1024.0f}},
         "map limits are the wrong way round"},
        {"a least height not a number", {{kLeastHeight, kSaveNaN}}, "least height is not a finite number"},
        {"a least height 1e30 below", {{kLeastHeight, -1e30f}}, "least height is negative"},
        {"a lift and greatest height of 1e30",
         {{kLift, 1e30f}, {kGreatestHeight, 1e30f}},
         "greatest height is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = saved;
        for (const auto& [at, value] : c.written)
            PutFloatAt(bytes, part + at, value);
        mFolder.Write("case.jnl", bytes);
        CapturedLog log;
        BundledBattle loaded(mPath, mFolder.Win(), mFolder.Win("case.jnl"));
        EXPECT_EQ(mFolder.Read("case.jnl"), bytes) << "the journal file changed";
        if (c.logged != nullptr) {
            EXPECT_FALSE(loaded.mLoaded);
            EXPECT_EQ(log.Count("Saved state: object " + std::to_string(cameraId) + "'s " + c.logged), 1)
                << log.Joined();
            EXPECT_EQ(log.Count("Journal section [Observer] is damaged"), 1) << log.Joined();
            continue;
        }
        ASSERT_TRUE(loaded.mLoaded) << log.Joined();
        EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
        const Observer* camera = loaded.mWorld.mApp.mObserver;
        EXPECT_EQ(camera->mMapMin, low);
        EXPECT_EQ(camera->mMapMax, high);
        loaded.Play(kPlayAfter);
        JournalManager manager;
        std::string failure;
        EXPECT_TRUE(manager.Save(mFolder.Win("again.jnl").c_str(), &failure)) << failure;
    }
}

} // namespace battlesavetest
