// A guest who leaves a network battle, and the host it leaves, as their
// players see the reports afterwards: two copies of the real program on
// Gorge Road, headless, driven through their windows and read through their
// logs and screenshots. Both reports count the leaver's force as the host
// settles it, every vehicle lost and the force lost, and mark each of its
// vehicles destroyed; the guest stays on its report until it leaves it for
// the browser.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "LanGame.h"
#include "LayoutPoints.h"
#include "fixtures/MPAARLayout.h"
#include "tools/missions/BundledForces.h"

namespace lanreporttest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using apptest::Click;
using langame::At;
using langame::Copy;

// One force's part of a report's log line.
struct ForceResult
{
    std::string result; // "won", "lost" or "none"
    int lost = -1;
    int total = -1;
    int killed = -1;
    int enemies = -1;
};

// Every force's part of the results the copy's report logged after the
// offset, by force.
std::map<int, ForceResult> ReadResults(const Copy& copy, size_t from)
{
    static const std::regex entry(R"( (\d+):(\w+) lost (\d+) of (\d+) killed (\d+) of (\d+))");
    const std::string results = langame::Results(copy.Log(), from);
    std::map<int, ForceResult> forces;
    for (auto it = std::sregex_iterator(results.begin(), results.end(), entry); it != std::sregex_iterator(); ++it)
        forces[std::stoi((*it)[1])] = {(*it)[2], std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5]),
                                       std::stoi((*it)[6])};
    return forces;
}

// A screenshot of a copy: 640 x 480, three bytes a pixel, rows bottom up.
class Screenshot
{
public:
    explicit Screenshot(const fs::path& file) : mBytes(apptest::ReadFile(file)) {}
    bool Complete() const { return mBytes.size() >= kHeader + 640u * 480u * 3u; }
    // The share of the box's pixels that pass the test of their red, green
    // and blue.
    template <class Test> double Share(const apptest::Box& box, Test test) const
    {
        if (!Complete() || box.width <= 0 || box.height <= 0)
            return 0.0;
        int passed = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x) {
                const size_t at = kHeader + (static_cast<size_t>(479 - y) * 640u + static_cast<size_t>(x)) * 3u;
                passed += test(static_cast<uint8_t>(mBytes[at + 2]), static_cast<uint8_t>(mBytes[at + 1]),
                               static_cast<uint8_t>(mBytes[at]))
                              ? 1
                              : 0;
            }
        return static_cast<double>(passed) / (box.width * box.height);
    }

private:
    static constexpr size_t kHeader = 54;
    std::string mBytes;
};

bool MarkRed(uint8_t red, uint8_t green, uint8_t blue)
{
    return red >= 120 && green <= 60 && blue <= 60;
}

bool Blue(uint8_t red, uint8_t green, uint8_t blue)
{
    return blue >= 100 && blue > red + 40 && blue > green + 40;
}

// A button's face, blue, or green when it is pressed.
bool ButtonFace(uint8_t red, uint8_t green, uint8_t blue)
{
    return Blue(red, green, blue) || (green >= 100 && green > red + 40 && green > blue + 40);
}

// Which of the platoon bar's five vehicle pictures the report shows marked
// destroyed: "x" for a mark, "." for none. A mark is a strip of the marks'
// red across the foot of its picture (its word covers part of it).
std::string MarksShown(const Screenshot& shot, const layouttable::Screen& report)
{
    std::string marks;
    for (int i = 1; i <= 5; ++i)
        marks += shot.Share(apptest::FindRow(report, "DestroyedMark" + std::to_string(i)), MarkRed) >= 0.5 ? 'x' : '.';
    return marks;
}

// Screenshots of the copy (Print Screen on the front end), one after
// another, until one shows the report with the flag of the side given
// (China's red without the blue of the United States'); each frame draws
// the whole change of a press, so the rest of that picture is the report's
// too. Screenshot numbers go on from next.
Screenshot ReportShowingFlag(Copy& copy, int& next, bool china, const layouttable::Screen& report)
{
    const apptest::Box flag = apptest::FindRow(report, china ? "FlagCh" : "FlagUs");
    const auto hang = std::chrono::steady_clock::now() + langame::kHangWait;
    while (next < 30 && std::chrono::steady_clock::now() < hang) {
        const fs::path file = copy.Data() / ("ZemvaraScreenShot" + std::to_string(next++) + ".BMP");
        copy.Send({"frames 1", "key 44"});
        std::error_code error;
        while (!(fs::file_size(file, error) >= 54u + 640u * 480u * 3u && !error) &&
               std::chrono::steady_clock::now() < hang)
            std::this_thread::sleep_for(50ms);
        const Screenshot shot(file);
        const double blue = shot.Share(flag, Blue);
        if (shot.Complete() && (china ? blue < 0.02 && shot.Share(flag, MarkRed) >= 0.5 : blue >= 0.1))
            return shot;
    }
    ADD_FAILURE() << copy.Name() << " shows no report with " << (china ? "China's" : "the United States'")
                  << " flag";
    return Screenshot(fs::path());
}

TEST(LanReport, TheLeaversReportAndTheHostsCountTheLeaverAlike)
{
    langame::TwoCopies game;
    ASSERT_TRUE(game.Ready()) << "no sample data or no free port";
    ASSERT_TRUE(game.EnterBattle(0));
    Copy& host = game.Host();
    Copy& guest = game.Client();

    // The guest (force 2) leaves as soon as its battle runs.
    const size_t hostFrom = host.LogSize();
    const size_t guestFrom = guest.LogSize();
    guest.Send(langame::LeaveTheBattle());
    ASSERT_TRUE(guest.Logged("MPAAR: ", guestFrom)) << game.Logs();
    ASSERT_TRUE(host.Logged("disconnected: " + guest.Name(), hostFrom)) << game.Logs();
    // The host's script finds force 2 without a platoon and the battle ends.
    ASSERT_TRUE(host.Logged("MPAAR: ", hostFrom)) << game.Logs();

    const std::map<int, ForceResult> onHost = ReadResults(host, hostFrom);
    const std::map<int, ForceResult> onGuest = ReadResults(guest, guestFrom);
    const std::string lines = "host" + langame::Results(host.Log(), hostFrom) + "\nguest" +
                              langame::Results(guest.Log(), guestFrom);
    ASSERT_EQ(onHost.size(), 2u) << lines;
    ASSERT_EQ(onGuest.size(), 2u) << lines;
    EXPECT_NE(host.Log().find("MPAAR: won", hostFrom), std::string::npos) << lines;
    EXPECT_NE(guest.Log().find("MPAAR: lost", guestFrom), std::string::npos) << lines;
    // The leaving force as the host settles it, on both: lost, with every
    // vehicle it had.
    for (const auto* forces : {&onHost, &onGuest}) {
        const ForceResult& leaver = forces->at(2);
        EXPECT_EQ(leaver.result, "lost") << lines;
        EXPECT_GT(leaver.total, 0) << lines;
        EXPECT_EQ(leaver.lost, leaver.total) << lines;
        EXPECT_EQ(forces->at(1).killed, leaver.total) << lines;
    }
    // Nobody fought: the rest is the same on both. The host decides force
    // 1's victory only after the guest has gone, so the guest's report
    // leaves it undecided.
    for (int force : {1, 2}) {
        EXPECT_EQ(onGuest.at(force).lost, onHost.at(force).lost) << lines;
        EXPECT_EQ(onGuest.at(force).total, onHost.at(force).total) << lines;
        EXPECT_EQ(onGuest.at(force).killed, onHost.at(force).killed) << lines;
        EXPECT_EQ(onGuest.at(force).enemies, onHost.at(force).enemies) << lines;
    }
    EXPECT_EQ(onHost.at(1).result, "won") << lines;
    EXPECT_EQ(onGuest.at(1).result, "none") << lines;

    // What the players see: the guest's own force first, its platoon A of
    // three tanks all marked; the host's own force unmarked, then, on its
    // button, force 2's platoon A marked as on the guest's report.
    const layouttable::Screen report = fixtures::MPAARScreen();
    std::string expected(5, '.');
    for (int i = 0; i < missions::kTanksPerPlatoon; ++i)
        expected[static_cast<size_t>(i)] = 'x';
    int guestShots = 0;
    const Screenshot guestOwn = ReportShowingFlag(guest, guestShots, true, report);
    EXPECT_EQ(MarksShown(guestOwn, report), expected);
    // Every copy knows both sides' objectives: the guest's report has one of
    // China's, and the two of the United States' (the second the road
    // junction).
    const apptest::Box secondObjective = apptest::FindRow(report, "Obj2Inc");
    EXPECT_LT(guestOwn.Share(secondObjective, ButtonFace), 0.1);
    guest.Send({Click(At(report, "SelectPlayer1Btn"))});
    EXPECT_GE(ReportShowingFlag(guest, guestShots, false, report).Share(secondObjective, ButtonFace), 0.5);
    // The guest is still on its report.
    const std::string guestLog = guest.Log();
    EXPECT_EQ(guestLog.rfind("ScreenSwitcher: showing "), guestLog.rfind("ScreenSwitcher: showing MPAAR"))
        << langame::LastLines(guestLog, 10);
    int hostShots = 0;
    EXPECT_EQ(MarksShown(ReportShowingFlag(host, hostShots, false, report), report), ".....");
    host.Send({Click(At(report, "SelectPlayer2Btn"))});
    EXPECT_EQ(MarksShown(ReportShowingFlag(host, hostShots, true, report), report), expected);

    // The guest's button leads on to the browser.
    const size_t leaving = guest.LogSize();
    guest.Send({Click(At(report, "DisconnectBtn"))});
    EXPECT_TRUE(guest.Logged("ScreenSwitcher: showing MultiplayerSetup", leaving)) << game.Logs();
}

} // namespace lanreporttest
