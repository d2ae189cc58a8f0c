// The program on a real X server (Xvfb) that takes its window away: another
// client destroys the window, at any moment of the start-up or later, or
// the server goes. Either way the program shuts down the usual way: exit
// code 0 and the options written. Skipped without Xvfb and xdotool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "VirtualDisplay.h"
#include "fixtures/MovieWriter.h"

namespace {

using namespace std::chrono_literals;
using apptest::VirtualDisplay;

// Both tests run the real binary as a child process against a private Xvfb server and judge it
// from outside: by its exit code, the files it leaves and its stderr. Nothing of the program runs
// inside the test process.
class DisplayLossTest : public ::testing::Test
{
protected:
    // Looks for both tools before anything is copied. A skip raised here ends SetUp and also keeps
    // the test body from running, so the bodies can rely on both paths being non-empty.
    void SetUp() override
    {
        mXvfb = apptest::FindOnPath("Xvfb");
        mXdotool = apptest::FindOnPath("xdotool");
        if (mXvfb.empty() || mXdotool.empty())
            GTEST_SKIP() << "Xvfb and xdotool are needed";
        mData = apptest::CopyBundledData(mDir);
        mDir.MakeDir("runtime");
        mDir.MakeDir("config");
    }

    // DISPLAY names the test's own server, and the runtime and config folders lie in the scratch
    // folder, so a run does not depend on the desktop session that started the tests.
    std::map<std::string, std::string> Environment(const std::string& display) const
    {
        return {{"BRANNOCH_HEADLESS", ""},
                {"DISPLAY", display},
                {"WAYLAND_DISPLAY", ""},
                {"SDL_VIDEODRIVER", ""},
                {"XDG_RUNTIME_DIR", mDir.Posix("runtime")},
                {"XDG_CONFIG_HOME", mDir.Posix("config")},
                {"BRANNOCH_REGISTRY", ""},
                {"BRANNOCH_QUIET_DEBUG", ""}};
    }

    // Holds everything a run writes: the copied data folder, the runtime and config folders and
    // the captured stderr.
    apptest::TempDir mDir;
    std::filesystem::path mData;
    std::string mXvfb;
    std::string mXdotool;
};

TEST_F(DisplayLossTest, LostWindowEndsTheProgramWithZeroAndWritesTheOptions)
{
    struct Case
    {
        const char* name;
        // Takes the window or the server away while the child runs. The xdotool path is passed in
        // because the cases are plain lambdas without captures.
        std::function<void(VirtualDisplay& display, const std::string& xdotool)> takeAway;
    };
    const std::vector<Case> cases = {
        {"window destroyed by another client",
         [](VirtualDisplay& display, const std::string& xdotool) {
             // search --sync waits for a matching window and windowclose then acts on it; timeout
             // ends the wait after 60 seconds. The anchors in the pattern keep longer titles that
             // merely contain the name from matching.
             const std::string command =
                 "DISPLAY=" + display.Name() + " timeout 60 '" + xdotool + "' search --sync --name '^Brannoch$' windowclose";
             EXPECT_EQ(std::system(command.c_str()), 0);
         }},
        {"X server gone", [](VirtualDisplay& display, const std::string&) { display.Stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the options file gone, finding it at the end proves that this run wrote it. The old
        // log must go too, or the wait below would find the previous run's start-up line at once.
        std::filesystem::remove(mData / "Brannoch.ini");
        std::filesystem::remove(mData / "Debug.txt");
        // Each case needs a server of its own, since the second one stops it. It is declared
        // before the child, so the child object is destroyed first.
        VirtualDisplay display(mXvfb);
        if (display.Name().empty())
            GTEST_SKIP() << "Xvfb did not start";
        const auto errors = mDir.Path() / "stderr.txt";
        apptest::ChildProcess child(apptest::BinaryDir() + "/brannoch", {"window"}, mData,
                                    Environment(display.Name()), errors);
        ASSERT_TRUE(apptest::WaitForText(mData / "Debug.txt", "GameApp: start-up complete", apptest::kHangWait))
            << apptest::ReadFile(errors);

        c.takeAway(display, mXdotool);
        // The result is empty if the child has not ended within the wait, so it is checked before
        // it is read.
        const auto code = child.Wait(apptest::kHangWait);
        ASSERT_TRUE(code.has_value()) << "still running";
        EXPECT_EQ(*code, 0) << "signal " << child.EndingSignal() << "\n" << apptest::ReadFile(errors);
        EXPECT_TRUE(std::filesystem::exists(mData / "Brannoch.ini"));
    }
}

TEST_F(DisplayLossTest, WindowDestroyedDuringStartUpEndsWithZeroAndWritesTheOptions)
{
    // A splash movie long enough to be still playing at every moment below.
    mDir.MakeDir("data/Videos");
    fixtures::MovieLayout layout;
    layout.width = 160;
    layout.height = 120;
    layout.frames = 250;
    // The callback leaves the planes alone: only the length of the movie matters here, not its
    // pictures.
    ASSERT_TRUE(fixtures::WriteMovie((mData / "Videos" / "splash.mpg").string(), layout,
                                     [](int, const fixtures::MoviePlanes&) {}));
    // One server serves all the cases, because they take away a window or a single client's
    // connection and leave the server running.
    VirtualDisplay display(mXvfb);
    if (display.Name().empty())
        GTEST_SKIP() << "Xvfb did not start";

    // How long after the window appears another client destroys it (or
    // kills its connection); the last cases wait for the end of the
    // start-up (the splash movie plays).
    const std::string destroyed = "Windowing: WARNING: the window was destroyed by another program";
    const std::string lost = "Windowing: WARNING: the connection to the X server was lost";
    struct Case
    {
        const char* delay;
        bool afterStartUp;
        const char* action;
        // A reference to one of the two strings above, which must therefore outlive the list of
        // cases.
        const std::string& said;
    };
    const std::vector<Case> cases = {
        {"0", false, "windowclose", destroyed}, {"0.1", false, "windowclose", destroyed},
        {"0.3", false, "windowclose", destroyed}, {"1", false, "windowclose", destroyed},
        {"0", true, "windowclose", destroyed},  {"0", false, "windowkill", lost},
        {"0.3", false, "windowkill", lost},      {"0", true, "windowkill", lost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.delay + " s after " +
                     (c.afterStartUp ? "the start-up" : "the window appeared"));
        std::filesystem::remove(mData / "Brannoch.ini");
        std::filesystem::remove(mData / "Debug.txt");
        const auto errors = mDir.Path() / "stderr.txt";
        // Looks for the window every 10 ms until it is there.
        const std::string closer = "for i in $(seq 3000); do '" + mXdotool + "' search --name '^Brannoch$' sleep " +
                                   c.delay + " " + c.action + " && exit 0; sleep 0.01; done; exit 1";
        std::unique_ptr<apptest::ChildProcess> destroyer;
        // The search starts before the program does, so it is already polling when the window
        // appears. Started afterwards, it could miss the earliest moments that the short delays
        // aim at.
        if (!c.afterStartUp)
            destroyer = std::make_unique<apptest::ChildProcess>("/bin/sh", std::vector<std::string>{"-c", closer},
                                                                mDir.Path(), Environment(display.Name()),
                                                                mDir.Path() / "closer.txt");
        apptest::ChildProcess child(apptest::BinaryDir() + "/brannoch", {"window"}, mData,
                                    Environment(display.Name()), errors);
        // Here the search starts only once the log reports the end of the start-up, so the delay
        // of 0 counts from that point and not from the window's first appearance.
        if (c.afterStartUp) {
            ASSERT_TRUE(apptest::WaitForText(mData / "Debug.txt", "GameApp: start-up complete", apptest::kHangWait))
                << apptest::ReadFile(errors);
            destroyer = std::make_unique<apptest::ChildProcess>("/bin/sh", std::vector<std::string>{"-c", closer},
                                                                mDir.Path(), Environment(display.Name()),
                                                                mDir.Path() / "closer.txt");
        }
        // The shell ends with 0 only when xdotool found the window and its action succeeded. After
        // 3000 failed tries with 10 ms pauses, so 30 seconds at the least, it ends with 1.
        EXPECT_EQ(destroyer->Wait(apptest::kHangWait), std::optional<int>(0)) << "the window was not found";

        const auto code = child.Wait(apptest::kHangWait);
        ASSERT_TRUE(code.has_value()) << "still running";
        EXPECT_EQ(*code, 0) << "signal " << child.EndingSignal() << "\n" << apptest::ReadFile(errors);
        EXPECT_TRUE(std::filesystem::exists(mData / "Brannoch.ini"));
        // Exit code and options file are the same for both kinds of loss; the message on stderr
        // shows which one the program noticed.
        EXPECT_NE(apptest::ReadFile(errors).find(c.said), std::string::npos) << apptest::ReadFile(errors);
    }
}

} // namespace
