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
using apptest::Point;

// The centre of a row of a front-end screen.
Point Centre(const layouttable::Screen& screen, const std::string& name)
{
    return apptest::FindRow(screen, name).Centre();
}

// The centre of a widget below the given one, in window coordinates.
std::optional<Point> Centre(const fixtures::LayoutWidget& widget, const std::string& name, Point origin = {})
{
    const Point at{origin.x + widget.x, origin.y + widget.y};
    if (widget.name == name)
        return Point{at.x + widget.width / 2, at.y + widget.height / 2};
    for (const fixtures::LayoutWidget& child : widget.children)
        if (const auto found = Centre(child, name, at))
            return found;
    return std::nullopt;
}

// A platoon's letter on the battle's control panel.
Point Letter(char letter)
{
    const auto found = Centre(fixtures::BattleControlPanel(""), std::string(1, letter));
    EXPECT_TRUE(found.has_value()) << "no platoon letter " << letter;
    return found.value_or(Point{});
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

// The program's folders (the sample data written as tools/run.sh writes
// it) and one run of it with its input file.
class Player
{
public:
    Player() : mData(apptest::CopyBundledData(mDir))
    {
        mDir.MakeDir("runtime");
        mDir.MakeDir("config");
        const std::string command =
            "'" + apptest::BinaryDir() + "/make_sample_data' '" + mData.string() + "' > /dev/null";
        mDataWritten = std::system(command.c_str()) == 0;
    }

    bool DataWritten() const { return mDataWritten; }
    std::filesystem::path StatusFile(const std::string& campaign) const
    {
        return mData / "save" / campaign / "campaign.svc";
    }

    void Start(const std::string& run)
    {
        mScript = mDir.Path() / (run + "-input.txt");
        mErrors = mDir.Path() / (run + "-stderr.txt");
        // The log of an earlier run must not answer for this one.
        std::filesystem::remove(mData / "Debug.txt");
        mProgram = apptest::StartScriptedGame(mDir, mData, mScript, mErrors);
    }

    // Adds the lines to the input file and waits until the program has
    // performed them all.
    bool Play(const std::vector<std::string>& lines)
    {
        std::ofstream script(mScript, std::ios::binary | std::ios::app);
        for (const std::string& line : lines)
            script << line << "\n";
        // A wait of its own number marks the end of these lines.
        const std::string mark = "sleep " + std::to_string(++mMarks);
        script << mark << "\n";
        script.close();
        return apptest::WaitForText(mErrors, "Input script: " + mark + "\n", 20s);
    }

    // Plays the attempts, so many at a time, until the log has the text
    // after the offset; false when none brought it.
    bool TryUntilLogged(const std::vector<std::vector<std::string>>& attempts, size_t atATime,
                        const std::string& text, size_t from)
    {
        for (size_t i = 0; i < attempts.size(); i += atATime) {
            std::vector<std::string> lines;
            for (size_t j = i; j < i + atATime && j < attempts.size(); ++j)
                lines.insert(lines.end(), attempts[j].begin(), attempts[j].end());
            if (!Play(lines))
                return false;
            if (Log().find(text, from) != std::string::npos)
                return true;
        }
        return false;
    }

    // Starts the run and waits for the main menu; Escape skips the opening
    // film when it comes while the film plays.
    bool StartAtMainMenu(const std::string& run)
    {
        Start(run);
        if (!Logged("GameApp: start-up complete", 0))
            return false;
        std::ofstream(mScript, std::ios::binary | std::ios::app) << "key ESCAPE\n";
        return Logged("ScreenSwitcher: showing MainMenu", 0);
    }

    // Waits for a line of the log written after the offset.
    bool Logged(const std::string& text, size_t from, std::chrono::milliseconds timeout = 30s) const
    {
        return apptest::WaitForText(mData / "Debug.txt", text, timeout, from);
    }
    std::string Log() const { return apptest::ReadFile(mData / "Debug.txt"); }
    size_t LogSize() const { return Log().size(); }

    // The program's end after the lines; its exit code.
    std::optional<int> End(std::chrono::milliseconds timeout) { return mProgram->Wait(timeout); }
    void Stop() { mProgram->Signal(SIGTERM); }

private:
    apptest::TempDir mDir;
    std::filesystem::path mData;
    bool mDataWritten = false;
    std::filesystem::path mScript;
    std::filesystem::path mErrors;
    std::unique_ptr<apptest::ChildProcess> mProgram;
    int mMarks = 0;
};

// The enemy on the road ahead of platoon A, as the view shows it at the
// start, a sixth of the view's height from its top: candidates row by row
// from there, each row from the middle outwards, a few pixels apart.
std::vector<Point> EnemySearch()
{
    std::vector<Point> points;
    for (int dy : {3, 0, 6, -3, 9, -6})
        for (int step = 0; step <= 22; ++step) {
            const int dx = (step + 1) / 2 * 4 * (step % 2 == 0 ? -1 : 1);
            points.push_back({kViewWidth / 2 + dx, kViewHeight / 6 + dy});
        }
    return points;
}

TEST(CampaignPlay, MissionOneIsWonThroughTheWindowAndMissionTwoOpens)
{
    ASSERT_TRUE(std::filesystem::exists(apptest::BinaryDir() + "/brannoch")) << "brannoch is not built";
    Player player;
    ASSERT_TRUE(player.DataWritten()) << "make_sample_data is not built or failed";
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
    ASSERT_TRUE(player.Logged("JournalManager elapsed time", from)) << player.Log();

    // Platoon A, selected at the start, attacks the enemy platoon on the
    // road ahead: a left click on one of its vehicles. A click on the
    // ground orders nothing, so the clicks go eight at a time.
    from = player.LogSize();
    std::vector<std::vector<std::string>> attacks;
    for (const Point& p : EnemySearch())
        attacks.push_back({Click(p), "frames 1"});
    EXPECT_TRUE(player.TryUntilLogged(attacks, 8, OrderLine(kMsgOrderAttack), from))
        << "no click found an enemy vehicle";

    // Then moves: M and a click on the road ahead.
    ASSERT_TRUE(player.Play({"key M", "frames 1", Click({kViewWidth / 2, kViewHeight * 2 / 5})}));
    EXPECT_TRUE(player.Logged(OrderLine(kMsgOrderMove), from, 5s)) << player.Log().substr(from);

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

    // The script declares the victory; the report counts both sides.
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing AAR", from, 60s)) << player.Log().substr(from);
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
    const auto code = player.End(20s);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0);

    // A new start on the same folders lists both missions.
    ASSERT_TRUE(player.StartAtMainMenu("second")) << player.Log();
    ASSERT_TRUE(player.Play({Click(Centre(fixtures::MainMenuScreen(), "SinglePlayer"))}));
    EXPECT_TRUE(player.Logged(Offers(2), 0)) << player.Log();
    player.Stop();
    const auto second = player.End(20s);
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
    ASSERT_TRUE(player.Logged("JournalManager elapsed time", from)) << player.Log().substr(from);
    EXPECT_NE(player.Log().find("GameApp: the battle starts; local force 1, side 2 (China)", from),
              std::string::npos)
        << player.Log().substr(from);

    // The console's "GameOverMan" wins for the local force.
    from = player.LogSize();
    ASSERT_TRUE(player.Play({"key RETURN", "frames 2", "text GameOverMan", "frames 1", "key RETURN"}));
    ASSERT_TRUE(player.Logged("ScreenSwitcher: showing AAR", from, 60s)) << player.Log().substr(from);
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
    const auto code = player.End(20s);
    ASSERT_TRUE(code.has_value()) << "the program did not end on SIGTERM";
    EXPECT_EQ(*code, 0);
}

} // namespace campaignplaytest
