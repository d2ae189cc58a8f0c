// The program's 640x480 window made larger by another client (no window
// manager asks first on a bare Xvfb): the window keeps its picture's size
// for the game and shows the picture scaled over the whole window, keeping
// its shape. Skipped without Xvfb, xdotool and ImageMagick.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "VirtualDisplay.h"

namespace {

using namespace std::chrono_literals;

// Standard output of a shell command, "" when it fails.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        if (::pclose(pipe) != 0)
            return "";
    }
    return text;
}

class WindowScaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mXvfb = apptest::FindOnPath("Xvfb");
        mXdotool = apptest::FindOnPath("xdotool");
        if (mXvfb.empty() || mXdotool.empty() || apptest::FindOnPath("import").empty() ||
            apptest::FindOnPath("convert").empty())
            GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed";
        mData = apptest::CopyBundledData(mDir);
        mDir.MakeDir("runtime");
        mDir.MakeDir("config");
        // The sample data's pictures, as tools/run.sh writes them.
        const std::string command =
            "'" + apptest::BinaryDir() + "/make_sample_data' '" + mData.string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "make_sample_data is not built or failed";
    }

    // Mean brightness (0 to 1) of a part of the screen, -1 when unknown.
    double Brightness(const std::string& display, int x, int y, int width, int height) const
    {
        const std::string shot = (mDir.Path() / "screen.png").string();
        const std::string take = "import -display " + display + " -window root '" + shot + "' 2>/dev/null";
        if (std::system(take.c_str()) != 0)
            return -1.0;
        const std::string text = Output("convert '" + shot + "' -crop " + std::to_string(width) + "x" +
                                        std::to_string(height) + "+" + std::to_string(x) + "+" +
                                        std::to_string(y) + " -colorspace Gray -format '%[fx:mean]' info:");
        return text.empty() ? -1.0 : std::atof(text.c_str());
    }

    apptest::TempDir mDir;
    std::filesystem::path mData;
    std::string mXvfb;
    std::string mXdotool;
};

TEST_F(WindowScaleTest, LargerWindowShowsTheWholePictureScaled)
{
    apptest::VirtualDisplay display(mXvfb);
    if (display.Name().empty())
        GTEST_SKIP() << "Xvfb did not start";
    const std::map<std::string, std::string> environment = {{"BRANNOCH_HEADLESS", ""},
                                                            {"DISPLAY", display.Name()},
                                                            {"WAYLAND_DISPLAY", ""},
                                                            {"SDL_VIDEODRIVER", ""},
                                                            {"XDG_RUNTIME_DIR", mDir.Posix("runtime")},
                                                            {"XDG_CONFIG_HOME", mDir.Posix("config")},
                                                            {"BRANNOCH_REGISTRY", ""}};
    // Straight to the main menu, without the splash movie.
    std::ofstream(mData / "Brannoch.ini") << "[Brannoch]\nShowIntroMovies=0\n";
    const auto errors = mDir.Path() / "stderr.txt";
    apptest::ChildProcess child(apptest::BinaryDir() + "/brannoch", {"window"}, mData, environment, errors);
    ASSERT_TRUE(apptest::WaitForText(mData / "Debug.txt", "ScreenSwitcher: showing MainMenu", apptest::kHangWait))
        << apptest::ReadFile(errors);

    // The window at the screen's corner, then one and a half times as large.
    const std::string xdotool =
        "DISPLAY=" + display.Name() + " timeout 60 '" + mXdotool + "' search --sync --name '^Brannoch$' ";
    ASSERT_EQ(std::system((xdotool + "windowmove --sync 0 0").c_str()), 0);
    // Before: the picture fills the window's 640x480 and nothing lies beyond it.
    // The menu is drawn within a few frames; only a stuck program never
    // shows it.
    double picture = 0.0;
    for (const auto end = std::chrono::steady_clock::now() + apptest::kHangWait;
         picture <= 0.02 && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(250ms);
        picture = Brightness(display.Name(), 0, 0, 640, 480);
    }
    ASSERT_GT(picture, 0.02) << "the main menu is not shown";
    ASSERT_EQ(std::system((xdotool + "windowsize --sync 960 720").c_str()), 0);

    // The part beyond the old size shows the picture too, as bright on the
    // whole as the picture was.
    double whole = -1.0;
    double added = -1.0;
    for (const auto end = std::chrono::steady_clock::now() + apptest::kHangWait; std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(250ms);
        whole = Brightness(display.Name(), 0, 0, 960, 720);
        added = Brightness(display.Name(), 640, 0, 320, 720);
        if (whole > 0.8 * picture && added > 0.02)
            break;
    }
    EXPECT_GT(added, 0.02) << "the new part of the window is black";
    EXPECT_NEAR(whole, picture, 0.2 * picture);

    child.Signal(SIGTERM);
    const auto code = child.Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0) << apptest::ReadFile(errors);
}

} // namespace
