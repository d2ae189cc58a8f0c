// The campaign's first mission played by a plain strategy that uses only
// what the README teaches, through the window's mouse and keys, headless and
// time-compressed, once for each of five fixed battle seeds: select each
// platoon with its letter, send it east along the road with a right click
// on the small map, and left-click every enemy vehicle that the 3-D view
// shows within gun range, again while it stays there half a minute later
// (tests/app/PlainStrategy.h). Four of the five are won. Then the campaign
// played on the same way from a seed's won first mission: mission 2, and
// after a won mission 2 mission 3 (its third tank platoon sent along the
// road too), seed after seed until mission 3 is won once. In every battle
// played no platoon of the player's is lost before an enemy vehicle shows
// in the view. No console word is typed. The two are separate tests, so a
// sharded run plays them side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "LayoutPoints.h"
#include "PlainStrategy.h"
#include "ScriptedPlayer.h"
#include "fixtures/AARLayout.h"
#include "fixtures/BriefingLayout.h"
#include "fixtures/CampaignSetupLayout.h"
#include "fixtures/MainMenuLayout.h"

namespace missionplaytest {

using namespace std::chrono_literals;

using apptest::Click;
using apptest::RoadSends;
using apptest::Point;
using apptest::Outcome;
using apptest::PlayBattle;
using apptest::ScriptedPlayer;

Point Centre(const layouttable::Screen& screen, const std::string& name)
{
    return apptest::FindRow(screen, name).Centre();
}

// A new campaign of the United States (or of China) and its first
// mission's battle; false when a step does not come.
bool EnterFirstMission(ScriptedPlayer& player, const std::string& run, size_t& battleFrom, bool china = false)
{
    if (!player.StartAtMainMenu(run))
        return false;
    const layouttable::Screen setup = fixtures::SinglePlayerSetupScreen();
    std::vector<std::string> steps = {Click(Centre(fixtures::MainMenuScreen(), "SinglePlayer")), "frames 2",
                                      "text Alpha", "frames 2"};
    if (china)
        steps.insert(steps.end(), {Click(Centre(setup, "ChinaAll")), "frames 2"});
    steps.push_back(Click(Centre(setup, "Ok")));
    if (!player.Play(steps) || !player.Logged("ScreenSwitcher: showing MissionBrief", 0))
        return false;
    battleFrom = player.LogSize();
    return player.Play({Click(Centre(fixtures::MissionBriefScreen(), "EnterMission"))}) &&
           player.Logged("Battle: first frame of", battleFrom);
}

// "Next Mission" on the report and "Enter Mission" on the briefing: the
// next battle's first frame, logged after the returned offset; npos when a
// step does not come.
size_t EnterNextMission(ScriptedPlayer& player)
{
    size_t next = player.LogSize();
    if (!player.Play({Click(Centre(fixtures::AARScreen(), "NextBtn"))}) ||
        !player.Logged("ScreenSwitcher: showing MissionBrief", next))
        return std::string::npos;
    next = player.LogSize();
    if (!player.Play({Click(Centre(fixtures::MissionBriefScreen(), "EnterMission"))}) ||
        !player.Logged("Battle: first frame of", next, apptest::kHangWait))
        return std::string::npos;
    return next;
}

// The battle's line for the results, and the check that the enemy showed
// in the view before any platoon of the player's was lost. (A platoon left
// unselected may win its fight before the camera ever shows the enemy; on a
// slow machine the view is sampled in fewer frames.)
void Record(std::ostringstream& results, const std::string& what, const Outcome& outcome, ScriptedPlayer& player)
{
    if (!outcome.reported) {
        const std::string log = player.Log();
        results << what << ": not ended; the log's end:\n" << log.substr(log.size() - std::min<size_t>(log.size(), 800))
                << "\n";
        return;
    }
    results << what << ": " << (outcome.won ? "won" : "lost") << ", lost " << outcome.lost << ", killed "
            << outcome.killed << "\n";
    if (outcome.firstLoss != std::string::npos) {
        EXPECT_NE(outcome.firstInView, std::string::npos) << what << ": a platoon was lost and no enemy was ever in view";
        EXPECT_LT(outcome.firstInView, outcome.firstLoss) << what << ": " << player.Log().substr(outcome.firstLoss, 200);
    }
}

constexpr unsigned kSeeds[] = {11, 23, 37, 41, 59};

// A new run with the battle seed, in the first mission's battle (its first
// frame logged after from), its log naming that seed; false (with a
// failure) when a step does not come.
bool StartFirstMission(ScriptedPlayer& player, unsigned seed, size_t& from, bool china = false)
{
    EXPECT_TRUE(player.DataWritten()) << "make_sample_data is not built or failed";
    if (!player.DataWritten())
        return false;
    player.SetEnvironment({{"BRANNOCH_BATTLE_SEED", std::to_string(seed)}});
    const bool entered = EnterFirstMission(player, "seed" + std::to_string(seed), from, china);
    EXPECT_TRUE(entered) << player.Log();
    if (!entered)
        return false;
    const std::string seedLine = "GameApp: battle seed " + std::to_string(seed);
    const size_t at = player.Log().find(seedLine);
    EXPECT_NE(at, std::string::npos) << player.Log();
    if (at == std::string::npos)
        return false;
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(player.Log()[at + seedLine.size()])));
    return true;
}

TEST(MissionPlay, FirstMissionIsWonByAPlainStrategyWithFourOfFiveSeeds)
{
    ASSERT_TRUE(std::filesystem::exists(apptest::BinaryDir() + "/brannoch")) << "brannoch is not built";
    int won = 0;
    std::ostringstream results;
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScriptedPlayer player;
        size_t from = 0;
        ASSERT_TRUE(StartFirstMission(player, seed, from));
        const Outcome outcome = PlayBattle(player, from, RoadSends());
        ASSERT_TRUE(outcome.reported) << player.Log().substr(from);
        Record(results, "seed " + std::to_string(seed), outcome, player);
        won += outcome.won ? 1 : 0;
        player.Stop();
        player.End(apptest::kHangWait);
    }
    std::printf("%s", results.str().c_str());
    EXPECT_GE(won, 4) << results.str();
}

// The whole campaign of a side, mission after mission, seed after seed
// until its last mission is won once.
void PlayTheCampaign(bool china)
{
    ASSERT_TRUE(std::filesystem::exists(apptest::BinaryDir() + "/brannoch")) << "brannoch is not built";
    bool secondWon = false;
    bool thirdWon = false;
    std::ostringstream results;
    // Seed 23 first: its mission 2 is lost far less often than seed 11's,
    // and a lost one costs a whole campaign more.
    for (unsigned seed : {23u, 11u, 37u, 41u, 59u}) {
        if (thirdWon)
            break;
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string label = "seed " + std::to_string(seed);
        ScriptedPlayer player;
        size_t from = 0;
        ASSERT_TRUE(StartFirstMission(player, seed, from, china));
        const std::string side = china ? "side 2 (China)" : "side 1 (United States)";
        EXPECT_NE(player.Log().find("GameApp: the battle starts; local force 1, " + side, from), std::string::npos)
            << player.Log().substr(from);
        const Outcome first = PlayBattle(player, from, RoadSends());
        Record(results, label, first, player);
        // A later battle that does not end (the last enemy out of the plain
        // strategy's reach) counts as not won; the seeds after go on.
        if (first.won) {
            const size_t next = EnterNextMission(player);
            ASSERT_NE(next, std::string::npos) << player.Log().substr(from);
            const Outcome second = PlayBattle(player, next, RoadSends());
            Record(results, "mission 2, " + label, second, player);
            secondWon = secondWon || second.won;
            if (second.won) {
                const size_t last = EnterNextMission(player);
                ASSERT_NE(last, std::string::npos) << player.Log().substr(next);
                const Outcome third = PlayBattle(player, last, apptest::LastMissionSends());
                Record(results, "mission 3, " + label, third, player);
                thirdWon = third.won;
            }
        }
        player.Stop();
        player.End(apptest::kHangWait);
    }
    std::printf("%s", results.str().c_str());
    EXPECT_TRUE(secondWon) << results.str();
    EXPECT_TRUE(thirdWon) << results.str();
}

TEST(MissionPlay, SecondAndThirdMissionsAreWonByAPlainStrategyAfterAWonFirst)
{
    PlayTheCampaign(false);
}

// China's campaign fights the same battles from the other bank of the
// story: the same plain strategy wins all three.
TEST(MissionPlay, ChinasCampaignIsWonByThePlainStrategyToo)
{
    PlayTheCampaign(true);
}

} // namespace missionplaytest
