// The bundled ridge1 battle played headless and checked by its world
// checksum: two runs with the same seed agree every 100 ticks, whatever the
// sounds draw in between; a fight on it gives the checksums of a table
// recorded from an optimised build, whatever the optimiser of this one; the
// checksum sees each kind of state a journal keeps; and a journal saved
// half-way and loaded into a fresh world, in this process or a new one,
// gives the checksum of the save and plays on to the end the uninterrupted
// fight has, the same in both processes. On gorge1, a gun's shelling saved
// between two shots lands on after the load where it would have landed.
//
// The table: tests/units/golden/FoughtBattleChecksums.txt. Record it again
// from a Release build (-O2) after a change that alters the battle on
// purpose (the mission, the vehicles, the rules):
//   BRANNOCH_UPDATE_GOLDEN=1 build-release/tests/units_tests
//       --gtest_filter='BundledReplayTest.TheFightGivesTheRecordedChecksums'
// then check that a Debug build (-O0) agrees with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "game/ScriptValue.h"
#include "game/WorldChecksum.h"
#include "orders/EnemySpottedAnnouncer.h"
#include "orders/PlatoonOrderController.h"
#include "sound/SoundRandom.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "units/Actor.h"
#include "units/BundledBattle.h"
#include "units/Unit.h"
#include "units/Weapon.h"

namespace bundledreplaytest {

using bundledtest::BundledBattle;

constexpr int kCheckEvery = 100; // ticks of a tenth of a second
constexpr int kChecks = 3;
// The fight is decided well within this (it takes about 100 s).
constexpr int kFightWithin = 3000;
constexpr int kSaveAfter = 150;

// The fight's checksums (WorldChecksum::OfBattle) every kCheckEvery ticks
// and at the tick its script decides it, one row each: tick, checksum in
// hex, and force 1's result on the last row.
std::vector<std::string> FightRows(const std::string& path, const std::filesystem::path& folder)
{
    std::vector<std::string> rows;
    BundledBattle battle(path, new KitLibrary);
    EXPECT_TRUE(battle.mLoaded && battle.StartTheFight(folder));
    int tick = 1;
    const auto row = [&](const char* suffix) {
        std::ostringstream line;
        line << tick << ' ' << std::hex << std::setw(16) << std::setfill('0') << WorldChecksum::OfBattle()
             << std::dec << suffix;
        rows.push_back(line.str());
    };
    while (tick < kFightWithin && battle.Result() == 0) {
        battle.Play(1);
        ++tick;
        if (tick % kCheckEvery == 0)
            row("");
    }
    row((" result " + std::to_string(battle.Result())).c_str());
    return rows;
}

// The table's rows, without its comment lines.
std::vector<std::string> ReadTable(const std::filesystem::path& file)
{
    std::vector<std::string> rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            rows.push_back(line);
    return rows;
}

void WriteTable(const std::filesystem::path& file, const std::vector<std::string>& rows)
{
    std::ofstream out(file, std::ios::trunc);
    out << "# The fought ridge1 battle of BundledReplayTest (seed " << BundledBattle::kSeed
        << "): tick, world checksum\n"
        << "# every 100 ticks and at the tick the script decides it, with force 1's result.\n"
        << "# Recorded from a Release (-O2) build; see BundledReplayTest.cpp to record again.\n";
    for (const std::string& row : rows)
        out << row << '\n';
}

// The battle's checksums after each stretch of kCheckEvery ticks; between
// ticks the sounds draw what the environmental sounds and the music would.
std::vector<uint64_t> Checksums(const std::string& path, uint32_t seed, bool soundsDraw)
{
    std::vector<uint64_t> sums;
    BundledBattle battle(path, nullptr, seed);
    EXPECT_TRUE(battle.mLoaded);
    if (!battle.mLoaded)
        return sums;
    for (int check = 0; check < kChecks; ++check) {
        for (int tick = 0; tick < kCheckEvery; ++tick) {
            battle.Play(1);
            if (soundsDraw && tick % 7 == 0) {
                SoundRandom().RandomCoin();
                SoundRandom().RandomSpread(20.0f, 5.0f);
            }
        }
        sums.push_back(WorldChecksum::OfBattle());
    }
    return sums;
}

// Runs the journal program with the arguments; its output, and its exit
// code in `code`.
std::string RunJournalProgram(const std::string& arguments, int& code)
{
    const std::string command = std::string(BRANNOCH_BINARY_DIR) + "/tests/BattleJournal_main " + arguments;
    std::string output;
    code = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    code = pclose(pipe);
    return output;
}

// The rest of the output's first line that starts with the word.
std::string Field(const std::string& output, const std::string& word)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(word + " ", 0) == 0)
            return line.substr(word.size() + 1);
    return "(none)";
}

Unit* Platoon(BundledBattle& battle, int force, int slot)
{
    return battle.mWorld.Rules().GetForce(force)->GetPlatoon(slot);
}

class BundledReplayTest : public ::testing::Test
{
  protected:
    // The vehicles' kits in the folder the battle runs in, for the fights.
    void SetUp() override { ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path())); }

    const missions::BundledMission& Ridge1() const { return missions::kBundledMissions[0]; }
    TempFolder mFolder{"brannoch-replay-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
};

TEST_F(BundledReplayTest, TheFightGivesTheRecordedChecksums)
{
    const std::string path = bundledtest::WriteBundled(mFolder, Ridge1());
    const std::vector<std::string> rows = FightRows(path, mFolder.Path());
    ASSERT_GE(rows.size(), 2u);
    ASSERT_NE(rows.back().find("result 1"), std::string::npos) << "force 1 did not win: " << rows.back();
    const std::filesystem::path table =
        std::filesystem::path(BRANNOCH_SOURCE_DIR) / "tests/units/golden/FoughtBattleChecksums.txt";
    const char* update = std::getenv("BRANNOCH_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        WriteTable(table, rows);
        return;
    }
    const std::vector<std::string> recorded = ReadTable(table);
    ASSERT_FALSE(recorded.empty()) << "missing table " << table;
    for (size_t i = 0; i < rows.size() || i < recorded.size(); ++i) {
        const std::string got = i < rows.size() ? rows[i] : "(none)";
        const std::string want = i < recorded.size() ? recorded[i] : "(none)";
        ASSERT_EQ(got, want) << "row " << i << " of " << table << "; the first row that differs shows "
                             << "where this build's battle left the recorded one";
    }
}

TEST_F(BundledReplayTest, TwoRunsWithTheSameSeedAgreeEveryHundredTicks)
{
    const std::string path = bundledtest::WriteBundled(mFolder, Ridge1());
    const std::vector<uint64_t> first = Checksums(path, BundledBattle::kSeed, false);
    ASSERT_EQ(first.size(), static_cast<size_t>(kChecks));
    for (int check = 1; check < kChecks; ++check)
        EXPECT_NE(first[check], first[check - 1]) << "the battle stood still before check " << check;

    struct Case
    {
        const char* name;
        uint32_t seed;
        bool soundsDraw;
        bool same;
    };
    const Case cases[] = {
        {"the same seed", BundledBattle::kSeed, false, true},
        {"sounds drawing between ticks", BundledBattle::kSeed, true, true},
        {"another seed", BundledBattle::kSeed + 1, false, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint64_t> again = Checksums(path, c.seed, c.soundsDraw);
        ASSERT_EQ(again.size(), first.size()) << c.name;
        for (int check = 0; check < kChecks; ++check) {
            if (c.same)
                EXPECT_EQ(again[check], first[check]) << c.name << ", tick " << (check + 1) * kCheckEvery;
            else
                EXPECT_NE(again[check], first[check]) << c.name << ", tick " << (check + 1) * kCheckEvery;
        }
    }
}

TEST_F(BundledReplayTest, TheChecksumSeesEveryKindOfStateTheJournalKeeps)
{
    BundledBattle battle(bundledtest::WriteBundled(mFolder, Ridge1()));
    ASSERT_TRUE(battle.mLoaded);
    battle.Play(50);
    Unit* platoon = Platoon(battle, 1, 1);
    ASSERT_NE(platoon, nullptr);
    PhysicalObject* vehicle = platoon->GetVehicle(0);
    ASSERT_NE(vehicle, nullptr);
    ScriptVM& vm = battle.mWorld.Arb().mScriptVM;

    // Each row changes one thing, on top of the rows before it.
    struct Case
    {
        const char* name;
        std::function<bool()> change; // false: nothing there to change
    };
    const Case cases[] = {
        {"a vehicle's position by one step of its float",
         [&] {
             vehicle->mPosition.x = std::nextafter(vehicle->mPosition.x, 1e9f);
             return true;
         }},
        {"a vehicle's heading",
         [&] {
             vehicle->mHeading += 0.01f;
             return true;
         }},
        {"a vehicle's velocity",
         [&] {
             vehicle->mVelocity.y += 0.5f;
             return true;
         }},
        {"a vehicle's damage state",
         [&] {
             vehicle->mDamageState =
                 vehicle->mDamageState == PhysicalObject::kDamaged ? 0 : PhysicalObject::kDamaged;
             return true;
         }},
        {"a platoon's order queue",
         [&] {
             if (platoon->mOrderController == nullptr || platoon->mOrderController->GetOrderCount() == 0)
                 return false;
             platoon->mOrderController->DeleteFront();
             return true;
         }},
        {"a script global",
         [&] {
             if (vm.mGlobals.empty())
                 return false;
             vm.mGlobals[0] =
                 ScriptValue::Int(vm.mGlobals[0].mKind == kScriptInt ? vm.mGlobals[0].mInt + 1 : 1);
             return true;
         }},
        {"a script timer",
         [&] {
             vm.mTimers.push_back(ScriptTimer{99, 1000, vm.mScriptClock + 1.0f});
             return true;
         }},
    };
    uint64_t before = WorldChecksum::OfJournal();
    ASSERT_NE(before, 0u);
    for (const Case& c : cases) {
        ASSERT_TRUE(c.change()) << c.name;
        const uint64_t after = WorldChecksum::OfJournal();
        EXPECT_NE(after, before) << c.name;
        before = after;
    }

    // What the journal leaves out still counts for the battle's checksum.
    const uint64_t battleBefore = WorldChecksum::OfBattle();
    battle.mWorld.mApp.mRandom->Next();
    EXPECT_NE(WorldChecksum::OfBattle(), battleBefore) << "the game's generator";
    EXPECT_EQ(WorldChecksum::OfJournal(), before) << "the game's generator";
}

TEST_F(BundledReplayTest, AJournalSavedHalfWayLoadsIntoAFreshWorldThatPlaysOnToTheEnd)
{
    const std::string path = bundledtest::WriteInstalled(mFolder, Ridge1());
    const std::string install = mFolder.Win();
    const std::string journal = mFolder.Win("halfway.jnl");
    int32_t result = 0;
    int endTick = 0;
    {
        BundledBattle battle(path, new KitLibrary);
        ASSERT_TRUE(battle.mLoaded && battle.StartTheFight(mFolder.Path()));
        endTick = 1 + battle.PlayToTheEnd(kFightWithin);
        result = battle.Result();
        ASSERT_EQ(result, Force::kWon) << "the uninterrupted fight after " << endTick << " ticks";
    }
    uint64_t saved = 0;
    {
        BundledBattle battle(path, new KitLibrary);
        ASSERT_TRUE(battle.mLoaded);
        battle.UseInstallFolder(install);
        ASSERT_TRUE(battle.mWorld.Rules().SelectMission((std::string(Ridge1().mName) + ".qve").c_str()));
        ASSERT_TRUE(battle.StartTheFight(mFolder.Path()));
        battle.Play(kSaveAfter - 1);
        saved = WorldChecksum::OfJournal();
        ASSERT_NE(saved, 0u);
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }

    CapturedLog log;
    BundledBattle resumed(path, install, journal, new KitLibrary);
    ASSERT_TRUE(resumed.mLoaded) << log.Joined();
    ASSERT_TRUE(resumed.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
    EXPECT_EQ(WorldChecksum::OfJournal(), saved);
    // Ridge1 places three platoons of force 1 (two of tanks, one of
    // bridgelayers) and one of force 2.
    for (const auto& [force, placed] : {std::pair<int, size_t>{1, 3}, {2, 1}}) {
        ASSERT_NE(resumed.mWorld.Rules().GetForce(force), nullptr);
        EXPECT_EQ(resumed.PlacedPlatoons(force).size(), placed) << "force " << force;
    }

    // Plays on until the script decides it as it decided the uninterrupted
    // fight: the clock, the reloads and the generators go on from the
    // saved ones, so the resumed fight is the saved one and ends on the
    // same tick.
    const int ticks = resumed.PlayToTheEnd(kFightWithin);
    EXPECT_EQ(resumed.Result(), result) << "after " << ticks << " ticks";
    EXPECT_EQ(kSaveAfter + ticks, endTick) << "the tick the resumed fight was decided on";
    EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
}

// Ridge1 saved in the thick of the fight, with the machine guns firing:
// each force's announced sightings (the enemies it knows, the platoons that
// report them, its last purge) load back as they were saved. Lost, every
// enemy fired on or seen next would be announced again, drawing its voice
// from the game's generators, and shared with the force's other platoons
// only once reported again, so the resumed fight would not be the saved one.
TEST_F(BundledReplayTest, AJournalSavedInTheFightKeepsWhatEachForceHasAnnounced)
{
    constexpr int kInTheFight = 1050;
    const std::string path = bundledtest::WriteInstalled(mFolder, Ridge1());
    const std::string journal = mFolder.Win("fight.jnl");
    using Sightings = std::map<uint32_t, uint32_t>;
    std::vector<std::pair<Sightings, float>> saved;
    uint32_t machineGunFire = 0;
    {
        BundledBattle battle(path, new KitLibrary);
        ASSERT_TRUE(battle.mLoaded);
        battle.UseInstallFolder(mFolder.Win());
        ASSERT_TRUE(battle.mWorld.Rules().SelectMission((std::string(Ridge1().mName) + ".qve").c_str()));
        ASSERT_TRUE(battle.StartTheFight(mFolder.Path()));
        battle.Play(kInTheFight - 1);
        for (int force : {1, 2}) {
            const Force* side = battle.mWorld.Rules().GetForce(force);
            ASSERT_NE(side, nullptr);
            ASSERT_NE(side->mAnnouncer, nullptr);
            saved.emplace_back(side->mAnnouncer->mSpotted, side->mAnnouncer->mLastPurge);
            for (Unit* platoon : battle.PlacedPlatoons(force))
                for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
                    if (const Actor* vehicle = platoon->GetVehicle(slot))
                        for (const Weapon* weapon : vehicle->mWeapons)
                            if (weapon != nullptr && weapon->mKind == kWeaponMachineGun)
                                machineGunFire += weapon->mFireCount;
        }
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }
    ASSERT_GT(machineGunFire, 0u) << "no machine gun had fired by the save";
    for (const auto& [sightings, purge] : saved)
        ASSERT_FALSE(sightings.empty()) << "a force had announced nobody by the save";

    CapturedLog log;
    BundledBattle resumed(path, mFolder.Win(), journal, new KitLibrary);
    ASSERT_TRUE(resumed.mLoaded) << log.Joined();
    EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
    for (size_t i = 0; i < saved.size(); ++i) {
        const int force = static_cast<int>(i) + 1;
        const Force* side = resumed.mWorld.Rules().GetForce(force);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->mAnnouncer->mSpotted, saved[i].first) << "force " << force;
        EXPECT_EQ(side->mAnnouncer->mLastPurge, saved[i].second) << "force " << force;
    }
}

// The journal program saves the fight half-way and resumes it in a second
// process, which plays it to its end; the same journal resumed here, from
// another battle seed, ends on the same tick with the same world: a resumed
// battle is a function of its journal.
TEST_F(BundledReplayTest, AJournalSavedInOneProcessResumesInAnotherToTheSameEnd)
{
    const std::string path = bundledtest::WriteInstalled(mFolder, Ridge1());
    const std::string journal = mFolder.Win("halfway.jnl");
    const std::string arguments = "'" + path + "' '" + mFolder.Win() + "' '" + journal + "'";
    int code = -1;
    const std::string saved = RunJournalProgram("save " + arguments, code);
    ASSERT_EQ(code, 0) << saved;
    const std::string resumed = RunJournalProgram("resume " + arguments, code);
    ASSERT_EQ(code, 0) << resumed;
    EXPECT_NE(Field(saved, "journal"), "(none)") << saved;
    EXPECT_EQ(Field(resumed, "journal"), Field(saved, "journal")) << resumed;
    const std::string ended = Field(resumed, "ended");
    EXPECT_NE(ended.find(" " + std::to_string(Force::kWon) + " "), std::string::npos) << resumed;

    BundledBattle here(path, mFolder.Win(), journal, new KitLibrary, BundledBattle::kSeed + 1);
    ASSERT_TRUE(here.mLoaded);
    ASSERT_TRUE(here.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
    const int ticks = here.PlayToTheEnd(kFightWithin);
    std::ostringstream end;
    end << ticks << ' ' << here.Result() << ' ' << std::hex << std::setw(16) << std::setfill('0')
        << WorldChecksum::OfJournal();
    EXPECT_EQ(end.str(), ended);
}

// Gorge1, the two players' map: force 1's self-propelled gun is ordered at
// the first tick to shell a point ahead of it for its 20 to 30 s, a shell
// every reload. The journal is saved between two of its shots.
constexpr int kShellingSaveAfter = 100;
constexpr int kShellingPlayOn = 300;
constexpr float kShellingReach = 450.0f;

const missions::BundledMission& Gorge1()
{
    return missions::kBundledMissions[3];
}

// The mission selected from the folder's installation, as a saved battle
// has it, a flat map under the battle, one tick, then the gun's order to
// shell the point kShellingReach east of it.
bool StartTheShelling(BundledBattle& battle, const TempFolder& folder)
{
    battle.UseInstallFolder(folder.Win());
    if (!battle.mWorld.Rules().SelectMission((std::string(Gorge1().mName) + ".qve").c_str()) ||
        !battle.UseMap(folder.Path(), BundledBattle::FlatMap()))
        return false;
    battle.Play(1);
    Unit* guns = battle.GunPlatoon(1);
    if (guns == nullptr)
        return false;
    MessageArg point(Vector3(guns->mPosition.x + kShellingReach, guns->mPosition.y, 0.0f));
    MessageArg none;
    battle.mWorld.Arb().SendToObject(guns, kMsgRequestArtillery, &point, &none);
    return true;
}

// The guns' shells that landed, as the log has them: where and when.
std::vector<std::string> ShellLandings(const CapturedLog& log)
{
    std::vector<std::string> landings;
    for (const std::string& line : log.Get())
        if (line.find(" shell lands at ") != std::string::npos)
            landings.push_back(line);
    return landings;
}

// Saves the shelling at kShellingSaveAfter into the journal file; the
// world's checksum at the save, or 0 when the battle does not start or the
// save fails.
uint64_t SaveTheShelling(const std::string& path, const TempFolder& folder, const std::string& journal)
{
    BundledBattle battle(path, new KitLibrary);
    if (!battle.mLoaded || !StartTheShelling(battle, folder))
        return 0;
    battle.Play(kShellingSaveAfter - 1);
    const uint64_t saved = WorldChecksum::OfJournal();
    JournalManager manager;
    return manager.Save(journal.c_str()) ? saved : 0;
}

// The resumed shelling lands where the unsaved one lands: the same shells at
// the same places and times; and the platoons on the move, force 1's on the
// road and force 2's tanks, drive on as they would have, so that the world
// at the end is the unsaved one's.
TEST_F(BundledReplayTest, AShellingSavedBetweenTwoShotsResumesWithTheSameLandings)
{
    const std::string path = bundledtest::WriteInstalled(mFolder, Gorge1());
    const std::string journal = mFolder.Win("shelling.jnl");
    std::vector<std::string> afterTheSave;
    uint64_t unsavedEnd = 0;
    {
        BundledBattle battle(path, new KitLibrary);
        ASSERT_TRUE(battle.mLoaded);
        ASSERT_TRUE(StartTheShelling(battle, mFolder));
        CapturedLog log;
        battle.Play(kShellingSaveAfter - 1);
        ASSERT_FALSE(ShellLandings(log).empty()) << "no shell landed before the save";
        log.Clear();
        battle.Play(kShellingPlayOn);
        afterTheSave = ShellLandings(log);
        unsavedEnd = WorldChecksum::OfJournal();
    }
    ASSERT_GE(afterTheSave.size(), 2u) << "the gun had stopped before the save";
    const uint64_t saved = SaveTheShelling(path, mFolder, journal);
    ASSERT_NE(saved, 0u);

    CapturedLog log;
    BundledBattle resumed(path, mFolder.Win(), journal, new KitLibrary);
    ASSERT_TRUE(resumed.mLoaded) << log.Joined();
    ASSERT_TRUE(resumed.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
    EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
    EXPECT_EQ(WorldChecksum::OfJournal(), saved);
    log.Clear();
    resumed.Play(kShellingPlayOn);
    EXPECT_EQ(ShellLandings(log), afterTheSave);
    EXPECT_EQ(WorldChecksum::OfJournal(), unsavedEnd) << "the resumed world drifted from the unsaved one";
}

// A journal of the form written before the guns' fire counts were kept
// (nothing after the generators), before the moves' draws toward the
// column were kept, or before the sighting times were kept, still loads as
// the saved battle and its gun goes on shelling; a damaged count, draw or
// sighting section is refused and named.
TEST_F(BundledReplayTest, AShellingJournalOfTheOlderFormLoadsAndADamagedOneIsRefused)
{
    const std::string path = bundledtest::WriteInstalled(mFolder, Gorge1());
    const uint64_t savedWorld = SaveTheShelling(path, mFolder, mFolder.Win("shelling.jnl"));
    ASSERT_NE(savedWorld, 0u);
    const std::string saved = mFolder.Read("shelling.jnl");
    const std::string section = std::string(JournalManager::kWeaponFireSection) + '\0';
    const size_t counts = saved.find(section);
    ASSERT_NE(counts, std::string::npos) << "the journal keeps no fire count";
    const size_t draws = saved.find(std::string(JournalManager::kMoveBlendSection) + '\0', counts);
    ASSERT_NE(draws, std::string::npos) << "the journal keeps no move's draw";
    const std::string sightingsName = std::string(JournalManager::kSightingsSection) + '\0';
    const size_t sightings = saved.find(sightingsName, draws);
    ASSERT_NE(sightings, std::string::npos) << "the journal keeps no sighting times";
    // Up to the sighting times, as journals were written before them.
    const std::string older = saved.substr(0, sightings);
    const std::string quietNaN("\x00\x00\xc0\x7f", 4);
    std::string notANumber = older;
    notANumber.replace(older.size() - 4, 4, quietNaN);
    // The first vehicle's check time, after the section's count and its id.
    std::string checkNotATime = saved;
    checkNotATime.replace(sightings + sightingsName.size() + 8, 4, quietNaN);
    std::string tooMany = saved;
    for (size_t i = 0; i < 4; ++i)
        tooMany.at(counts + section.size() + i) = i == 3 ? '\x10' : '\0';

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logged; // null: it loads
    };
    const Case cases[] = {
        {"the older form", saved.substr(0, counts), nullptr},
        {"the form without the draws", saved.substr(0, draws), nullptr},
        {"the draws without the fire counts", saved.substr(0, counts) + older.substr(draws), nullptr},
        {"the form without the sighting times", older, nullptr},
        {"the sighting times without the draws", saved.substr(0, draws) + saved.substr(sightings), nullptr},
        {"the last count cut short", saved.substr(0, draws - 2),
         "Journal section [WeaponFire] is damaged: the weapons' count is missing or too large"},
        {"the last draw cut short", older.substr(0, older.size() - 2),
         "Journal section [MoveBlend] is damaged: the moves' count is missing or too large"},
        {"a check time that is not a time", checkNotATime,
         "Journal section [Sightings] is damaged: a time is cut short or not a time"},
        {"the last announcer cut short", saved.substr(0, saved.size() - 2),
         "Journal section [Sightings] is damaged: an announcer is cut short or bad"},
        {"a draw that is not a number", notANumber,
         "Journal section [MoveBlend] is damaged: a move's draws are cut short or not numbers"},
        {"more counts than the file holds", tooMany,
         "Journal section [WeaponFire] is damaged: the weapons' count is missing or too large"},
        {"other bytes after the generators", saved.substr(0, counts) + "[Weapons]",
         "Journal section [WeaponFire] expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFolder.Write("case.jnl", c.bytes);
        CapturedLog log;
        BundledBattle resumed(path, mFolder.Win(), mFolder.Win("case.jnl"), new KitLibrary);
        if (c.logged != nullptr) {
            EXPECT_FALSE(resumed.mLoaded);
            EXPECT_EQ(log.Count(c.logged), 1) << log.Joined();
            continue;
        }
        ASSERT_TRUE(resumed.mLoaded) << log.Joined();
        EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
        EXPECT_EQ(WorldChecksum::OfJournal(), savedWorld);
        ASSERT_TRUE(resumed.UseMap(mFolder.Path(), BundledBattle::FlatMap()));
        log.Clear();
        resumed.Play(kShellingPlayOn);
        EXPECT_FALSE(ShellLandings(log).empty()) << "the gun stopped shelling";
    }
}

} // namespace bundledreplaytest
