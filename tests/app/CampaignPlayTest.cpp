// The campaign played as a player plays it: the real program, headless on
// the sample data, driven only through its window's mouse and keys from the
// main menu through mission 1's briefing, force pages and battle (a move, an
// attack and a bridge laid) to the report, and started again to find
// mission 2 open.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "PlainStrategy.h"
#include "ScriptedPlayer.h"
#include "LayoutPoints.h"
#include "fixtures/AARLayout.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/BriefingLayout.h"
#include "fixtures/CampaignSetupLayout.h"
#include "fixtures/ForceConfigLayout.h"
#include "fixtures/MainMenuLayout.h"
#include "fixtures/PlacementLayout.h"
#include "game/GameMessages.h"
#include "tools/missions/BundledForces.h"
#include "tools/missions/BundledMissions.h"

namespace campaignplaytest {

using namespace std::chrono_literals;

using apptest::Click;
using apptest::Letter;
using apptest::Point;

// The centre of a row of a front-end screen.
Point Centre(const layouttable::Screen& screen, const std::string& name)
{
    return apptest::FindRow(screen, name).Centre();
}

// The 3-D view above the platoon panel. The camera follows the selected
// platoon from behind, so the view's middle column looks along the
// platoon's heading.
constexpr int kViewWidth = fixtures::kPlatoonPanelWidth;
constexpr int kViewHeight = 480 - fixtures::kPlatoonPanelHeight;

// The scenario list's line of the campaign set-up.
std::string Offers(int scenarios, const std::string& campaign = "Alpha")
{
    return "SinglePlayerSetup: campaign " + campaign + " offers " + std::to_string(scenarios) + " of " +
           std::to_string(missions::kCampaignMissions) + " scenarios";
}

std::string OrderLine(int message)
{
    return "GameInput: order " + std::to_string(message) + " to platoon ";
}

using Player = apptest::ScriptedPlayer;

TEST(CampaignPlay, MissionOneIsWonThroughTheWindowAndMissionTwoOpens)
{
    ASSERT_TRUE(std::filesystem::exists(apptest::BinaryDir() + "/brannoch")) << "brannoch is not built";
    Player player;
    ASSERT_TRUE(player.DataWritten()) << "make_sample_data is not built or failed";
    // A battle seed that the plain strategy wins (MissionPlayTest).
    player.SetEnvironment({{"BRANNOCH_BATTLE_SEED", "11"}});
    ASSERT_TRUE(player.StartAtMainMenu("first")) << player.Log();

    // A new campaign of the United States (the side chosen at first).
    ASSERT_TRUE(
        player.Play({Click(Centre(fixtures::MainMenuScreen(), "SinglePlayer")), "frames 2", "text Alpha",
                     "frames 2", Click(Centre(fixtures::SinglePlayerSetupScreen(), "Ok"))}));
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing MissionBrief", 0)) << player.Log();
    EXPECT_NE(player.Log().find(Offers(1)), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(player.StatusFile("Alpha")));

    // The briefing's pages, then into the battle.
    size_t from = player.LogSize();
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::MissionBriefScreen(), "ForceConfigBtn"))}));
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing ForceConfig", from)) << player.Log();
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::ForceConfigScreen(), "ForcePlacementBtn"))}));
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing ForcePlacement", from)) << player.Log();
    from = player.LogSize();
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::ForcePlacementScreen(), "EnterMission"))}));
    // The battle's first frame.
    ASSERT_TRUE(player.Logged("Battle: first frame of", from)) << player.Log();

    // Platoon A, selected at the start, moves: M and a click on the road
    // ahead.
    from = player.LogSize();
    ASSERT_TRUE(player.Play({"key M", "frames 1", Click({kViewWidth / 2, kViewHeight * 2 / 5})}));
    EXPECT_TRUE(player.Logged(OrderLine(kMsgOrderMove), from, apptest::kHangWait)) << player.Log().substr(from);

    // The bridgelayers (platoon C) span the river ahead of them: B and a
    // click on the near bank, tried from the middle of the view up and down
    // (a click where no bridge can go orders nothing and disarms B).
    ASSERT_TRUE(
        player.Play({Click(Letter(static_cast<char>('A' + missions::kBridgelayerSlot))), "frames 10"}));
    std::vector<std::vector<std::string>> bridges;
    for (int dy : {0, -8, 8, -16, 16, -24, 24})
        bridges.push_back({"key B", "frames 1", Click({kViewWidth / 2, kViewHeight / 4 + dy})});
    EXPECT_TRUE(player.TryUntilLogged(bridges, 1, OrderLine(kMsgOrderDeployBridge), from))
        << player.Log().substr(from);

    // Then the plain strategy: B and A sent along the road, and the enemy
    // vehicles clicked (attacked) as the view shows them. The script
    // declares the victory; the report counts both sides.
    apptest::PlayBattle(player, from, apptest::RoadSends());
    EXPECT_NE(player.Log().find(OrderLine(kMsgOrderAttack), from), std::string::npos) << "no enemy was attacked";
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing AAR", from, apptest::kHangWait)) << player.Log().substr(from);
    const int own = 2 * missions::kTanksPerPlatoon + missions::kBridgelayersPerPlatoon;
    const std::string report = "AAR: won; vehicles lost ";
    const size_t at = player.Log().find(report, from);
    ASSERT_NE(at, std::string::npos) << player.Log().substr(from);
    int lost = -1;
    int ownTotal = 0;
    int killed = 0;
    int enemyTotal = 0;
    const std::string counts = player.Log().substr(at + report.size());
    EXPECT_EQ(
        std::sscanf(counts.c_str(), "%d of %d, killed %d of %d", &lost, &ownTotal, &killed, &enemyTotal), 4)
        << counts;
    EXPECT_GE(lost, 0);
    EXPECT_LT(lost, own);
    EXPECT_EQ(ownTotal, own);
    EXPECT_EQ(killed, missions::kFirstMissionEnemyTanks);
    EXPECT_EQ(enemyTotal, missions::kFirstMissionEnemyTanks);

    // Side, current scenario (the second, numbered from 0) and the replay flag.
    std::istringstream status(apptest::ReadFile(player.StatusFile("Alpha")));
    int side = 0;
    int current = 0;
    int replay = -1;
    status >> side >> current >> replay;
    EXPECT_EQ(side, 1);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(replay, 0);

    // Escape leaves the report for the main menu; Exit ends the program.
    from = player.LogSize();
    ASSERT_TRUE(player.Play({"key ESCAPE"}));
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing MainMenu", from)) << player.Log().substr(from);
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::MainMenuScreen(), "Exit"))}));
    const auto code = player.End(apptest::kHangWait);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0);

    // A new start on the same folders lists both missions.
    ASSERT_TRUE(player.StartAtMainMenu("second")) << player.Log();
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::MainMenuScreen(), "SinglePlayer"))}));
    EXPECT_TRUE(player.Logged(Offers(2), 0)) << player.Log();
    player.Stop();
    const auto second = player.End(apptest::kHangWait);
    ASSERT_TRUE(second.has_value()) << "the program did not end on SIGTERM";
    EXPECT_EQ(*second, 0);
}

// A campaign on China's side commands China's force (force 1 of China's
// missions): the battle's local force is China's, the report puts China's
// flag on top, and the won first mission opens China's second briefing.
TEST(CampaignPlay, ChinaCampaignPlaysChinaThroughTheWindowToTheSecondBriefing)
{
    ASSERT_TRUE(std::filesystem::exists(apptest::BinaryDir() + "/brannoch")) << "brannoch is not built";
    Player player;
    ASSERT_TRUE(player.DataWritten()) << "make_sample_data is not built or failed";
    ASSERT_TRUE(player.StartAtMainMenu("china")) << player.Log();

    const layouttable::Screen setup = fixtures::SinglePlayerSetupScreen();
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::MainMenuScreen(), "SinglePlayer")), "frames 2", "text Delta",
                             "frames 2", Click(Centre(setup, "ChinaAll")), "frames 2", Click(Centre(setup, "Ok"))}));
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing MissionBrief", 0)) << player.Log();
    EXPECT_NE(player.Log().find(Offers(1, "Delta")), std::string::npos);
    const std::string first = missions::kChinaCampaignMissions[0].mName;
    EXPECT_NE(player.Log().find("MissionBrief: Ridge Line (mission " + first + ")"), std::string::npos)
        << player.Log();

    size_t from = player.LogSize();
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::MissionBriefScreen(), "EnterMission"))}));
    ASSERT_TRUE(player.Logged("Battle: first frame of", from)) << player.Log().substr(from);
    EXPECT_NE(player.Log().find("GameApp: the battle starts; local force 1, side 2 (China)", from),
              std::string::npos)
        << player.Log().substr(from);
    // At the default level the battle's frames leave one line, naming the
    // mission file, and nothing every frame.
    {
        const std::string battle = player.Log().substr(from);
        const size_t first = battle.find("Battle: first frame of \"");
        ASSERT_NE(first, std::string::npos) << battle;
        const std::string line = battle.substr(first, battle.find("\r\n", first) - first);
        EXPECT_TRUE(line.size() > 5 && line.compare(line.size() - 5, 5, ".qve\"") == 0) << line;
        EXPECT_EQ(battle.find("Battle: first frame of", first + 1), std::string::npos) << battle;
        EXPECT_EQ(battle.find("JournalManager elapsed time"), std::string::npos) << battle;
    }

    // The console's "GameOverMan" wins for the local force.
    from = player.LogSize();
    ASSERT_TRUE(player.Play({"key RETURN", "frames 2", "text GameOverMan", "frames 1", "key RETURN"}));
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing AAR", from, apptest::kHangWait)) << player.Log().substr(from);
    const std::string report = player.Log().substr(from);
    EXPECT_NE(report.find("AAR: own flag China"), std::string::npos) << report;
    EXPECT_NE(report.find("AAR: won;"), std::string::npos) << report;

    std::istringstream status(apptest::ReadFile(player.StatusFile("Delta")));
    int side = 0;
    int current = 0;
    status >> side >> current;
    EXPECT_EQ(side, 2);
    EXPECT_EQ(current, 1);

    // "Next Mission": China's second briefing.
    from = player.LogSize();
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::AARScreen(), "NextBtn"))}));
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing MissionBrief", from)) << player.Log().substr(from);
    const std::string second = missions::kChinaCampaignMissions[1].mName;
    EXPECT_NE(player.Log().find("MissionBrief: Far Slope (mission " + second + ")", from), std::string::npos)
        << player.Log().substr(from);
    player.Stop();
    const auto code = player.End(apptest::kHangWait);
    ASSERT_TRUE(code.has_value()) << "the program did not end on SIGTERM";
    EXPECT_EQ(*code, 0);
}

} // namespace campaignplaytest
