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

namespace {

using namespace std::chrono_literals;

// An Xvfb server on a display number it picks itself.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(const std::string& program)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {program, "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        mPid = ::fork();
        if (mPid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its number once it listens.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (::poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty())
            mName = ":" + number;
    }
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return mName; }
    void Stop()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    std::string mName;
};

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
