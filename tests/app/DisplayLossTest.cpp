// The program on a real X server (Xvfb) that takes its window away: another
// client destroys the window, or the server goes. Either way the program
// shuts down the usual way: exit code 0 and the options written. Skipped
// without Xvfb and xdotool.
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

namespace {

using namespace std::chrono_literals;
using apptest::VirtualDisplay;

class DisplayLossTest : public ::testing::Test
{
protected:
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

    std::map<std::string, std::string> Environment(const std::string& display) const
    {
        return {{"BRANNOCH_HEADLESS", ""},
                {"DISPLAY", display},
                {"WAYLAND_DISPLAY", ""},
                {"SDL_VIDEODRIVER", ""},
                {"XDG_RUNTIME_DIR", mDir.Posix("runtime")},
                {"XDG_CONFIG_HOME", mDir.Posix("config")},
                {"BRANNOCH_REGISTRY", ""}};
    }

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
        std::function<void(VirtualDisplay& display, const std::string& xdotool)> takeAway;
    };
    const std::vector<Case> cases = {
        {"window destroyed by another client",
         [](VirtualDisplay& display, const std::string& xdotool) {
             const std::string command =
                 "DISPLAY=" + display.Name() + " timeout 60 '" + xdotool + "' search --sync --name '^Brannoch$' windowclose";
             EXPECT_EQ(std::system(command.c_str()), 0);
         }},
        {"X server gone", [](VirtualDisplay& display, const std::string&) { display.Stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mData / "Brannoch.ini");
        std::filesystem::remove(mData / "Debug.txt");
        VirtualDisplay display(mXvfb);
        if (display.Name().empty())
            GTEST_SKIP() << "Xvfb did not start";
        const auto errors = mDir.Path() / "stderr.txt";
        apptest::ChildProcess child(apptest::BinaryDir() + "/brannoch", {"window"}, mData,
                                    Environment(display.Name()), errors);
        ASSERT_TRUE(apptest::WaitForText(mData / "Debug.txt", "GameApp: start-up complete", 60s))
            << apptest::ReadFile(errors);

        c.takeAway(display, mXdotool);
        const auto code = child.Wait(60s);
        ASSERT_TRUE(code.has_value()) << "still running";
        EXPECT_EQ(*code, 0) << "signal " << child.EndingSignal() << "\n" << apptest::ReadFile(errors);
        EXPECT_TRUE(std::filesystem::exists(mData / "Brannoch.ini"));
    }
}

} // namespace
