// The bundled ridge1 battle played headless and checked by its world
// checksum: two runs with the same seed agree every 100 ticks, whatever the
// sounds draw in between; the checksum sees each kind of state a journal
// keeps; and a journal saved half-way and loaded into a fresh world, in
// this process or a new one, gives the checksum of the save and plays on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "game/ScriptValue.h"
#include "game/WorldChecksum.h"
#include "orders/PlatoonOrderController.h"
#include "sound/SoundRandom.h"
#include "tools/missions/BundledMissions.h"
#include "units/BundledBattle.h"
#include "units/Unit.h"

namespace bundledreplaytest {

using bundledtest::BundledBattle;

constexpr int kCheckEvery = 100; // ticks of a tenth of a second
constexpr int kChecks = 3;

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
    const missions::BundledMission& Ridge1() const { return missions::kBundledMissions[0]; }
    TempFolder mFolder{"brannoch-replay-"};
};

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

TEST_F(BundledReplayTest, AJournalSavedHalfWayLoadsIntoAFreshWorldThatPlaysOn)
{
    const std::string path = bundledtest::WriteInstalled(mFolder, Ridge1());
    const std::string install = mFolder.Win();
    const std::string journal = mFolder.Win("halfway.jnl");
    uint64_t saved = 0;
    {
        BundledBattle battle(path);
        ASSERT_TRUE(battle.mLoaded);
        battle.UseInstallFolder(install);
        ASSERT_TRUE(battle.mWorld.Rules().SelectMission((std::string(Ridge1().mName) + ".qve").c_str()));
        battle.Play(150);
        saved = WorldChecksum::OfJournal();
        ASSERT_NE(saved, 0u);
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }

    CapturedLog log;
    BundledBattle resumed(path, install, journal);
    ASSERT_TRUE(resumed.mLoaded) << log.Joined();
    EXPECT_EQ(WorldChecksum::OfJournal(), saved);

    // Plays on: both sides keep their platoons and the world moves.
    uint64_t last = saved;
    for (int check = 0; check < 2; ++check) {
        resumed.Play(kCheckEvery);
        const uint64_t now = WorldChecksum::OfJournal();
        EXPECT_NE(now, last) << "check " << check;
        last = now;
    }
    for (int force : {1, 2}) {
        ASSERT_NE(resumed.mWorld.Rules().GetForce(force), nullptr);
        EXPECT_EQ(resumed.PlacedPlatoons(force).size(), 2u) << "force " << force;
    }
    EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
}

TEST_F(BundledReplayTest, AJournalSavedInOneProcessResumesInAnother)
{
    const std::string path = bundledtest::WriteInstalled(mFolder, Ridge1());
    const std::string arguments =
        "'" + path + "' '" + mFolder.Win() + "' '" + mFolder.Win("halfway.jnl") + "'";
    int code = -1;
    const std::string saved = RunJournalProgram("save " + arguments, code);
    ASSERT_EQ(code, 0) << saved;
    const std::string resumed = RunJournalProgram("resume " + arguments, code);
    ASSERT_EQ(code, 0) << resumed;
    EXPECT_NE(Field(saved, "journal"), "(none)") << saved;
    EXPECT_EQ(Field(resumed, "journal"), Field(saved, "journal")) << resumed;
    // It played on to a world of its own.
    const std::string played = Field(resumed, "played");
    EXPECT_NE(played, "(none)") << resumed;
    EXPECT_EQ(played.find(Field(saved, "journal")), std::string::npos) << resumed;
}

} // namespace bundledreplaytest
