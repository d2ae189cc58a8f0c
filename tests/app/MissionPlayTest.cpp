// The campaign's first mission played by a plain strategy that uses only
// what the README teaches, through the window's mouse and keys, headless and
// time-compressed, once for each of five fixed battle seeds: select each
// platoon with its letter, send it east along the road with a right click
// on the small map, and left-click every enemy vehicle that the 3-D view
// shows within gun range (tests/app/PlainStrategy.h). In none of the five
// is a platoon of the player's lost before the first enemy vehicle shows in
// the view. A seed won goes on to mission 2, played the same way, until
// mission 2 is won once.
// No console word is typed.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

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

// A new campaign of the United States and its first mission's battle;
// false when a step does not come.
bool EnterFirstMission(ScriptedPlayer& player, const std::string& run, size_t& battleFrom)
{
    if (!player.StartAtMainMenu(run))
        return false;
    if (!player.Play({Click(Centre(fixtures::MainMenuScreen(), "SinglePlayer")), "frames 2", "text Alpha",
                      "frames 2", Click(Centre(fixtures::SinglePlayerSetupScreen(), "Ok"))}) ||
        !player.Logged("ScreenSwitcher: showing MissionBrief", 0))
        return false;
    battleFrom = player.LogSize();
    return player.Play({Click(Centre(fixtures::MissionBriefScreen(), "EnterMission"))}) &&
           player.Logged("Battle: first frame of", battleFrom);
}

TEST(MissionPlay, FirstMissionIsWonByAPlainStrategyWithFiveSeedsAndTheSecondAfterIt)
{
    ASSERT_TRUE(std::filesystem::exists(apptest::BinaryDir() + "/brannoch")) << "brannoch is not built";
    const unsigned seeds[] = {11, 23, 37, 41, 59};
    int won = 0;
    bool secondWon = false;
    std::ostringstream results;
    for (unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScriptedPlayer player;
        ASSERT_TRUE(player.DataWritten()) << "make_sample_data is not built or failed";
        player.SetEnvironment({{"BRANNOCH_BATTLE_SEED", std::to_string(seed)}});
        size_t from = 0;
        ASSERT_TRUE(EnterFirstMission(player, "seed" + std::to_string(seed), from)) << player.Log();
        const size_t seedLine = player.Log().find("GameApp: battle seed " + std::to_string(seed));
        ASSERT_NE(seedLine, std::string::npos);
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(player.Log()[seedLine + 21 + std::to_string(seed).size()])));
        const Outcome outcome = PlayBattle(player, from, RoadSends());
        ASSERT_TRUE(outcome.reported) << player.Log().substr(from);
        results << "seed " << seed << ": " << (outcome.won ? "won" : "lost") << ", lost " << outcome.lost
                << ", killed " << outcome.killed << "\n";
        won += outcome.won ? 1 : 0;
        // The enemy shows in the view before any platoon of the player's is
        // lost. (A platoon left unselected may win its fight before the
        // camera ever shows the enemy; on a slow machine the view is
        // sampled in fewer frames.)
        if (outcome.firstLoss != std::string::npos) {
            ASSERT_NE(outcome.firstInView, std::string::npos) << "a platoon was lost and no enemy was ever in view";
            EXPECT_LT(outcome.firstInView, outcome.firstLoss) << player.Log().substr(outcome.firstLoss, 200);
        }
        // The campaign goes on after a win: mission 2, the same way, until
        // it is won once.
        if (outcome.won && !secondWon) {
            size_t next = player.LogSize();
            ASSERT_TRUE(player.Play({Click(Centre(fixtures::AARScreen(), "NextBtn"))}));
            ASSERT_TRUE(player.Logged("ScreenSwitcher: showing MissionBrief", next)) << player.Log().substr(next);
            next = player.LogSize();
            ASSERT_TRUE(player.Play({Click(Centre(fixtures::MissionBriefScreen(), "EnterMission"))}));
            ASSERT_TRUE(player.Logged("Battle: first frame of", next, 60s)) << player.Log().substr(next);
            const Outcome second = PlayBattle(player, next, RoadSends());
            ASSERT_TRUE(second.reported) << player.Log().substr(next);
            results << "mission 2, seed " << seed << ": " << (second.won ? "won" : "lost") << ", lost " << second.lost
                    << ", killed " << second.killed << "\n";
            secondWon = second.won;
        }
        player.Stop();
        player.End(20s);
    }
    std::printf("%s", results.str().c_str());
    EXPECT_GE(won, 4) << results.str();
    EXPECT_TRUE(secondWon) << results.str();
}

} // namespace missionplaytest
