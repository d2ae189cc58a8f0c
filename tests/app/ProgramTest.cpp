// Runs the built program as the user would: in a copy of the bundled
// install folder, headless, with run-time and configuration folders of its
// own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace {

using namespace std::chrono_literals;

class ProgramTest : public ::testing::Test
{
protected:
    ProgramTest() : mData(apptest::CopyBundledData(mDir))
    {
        mDir.MakeDir("runtime");
        mDir.MakeDir("config");
    }

    std::string Program() const { return apptest::BinaryDir() + "/brannoch"; }
    std::string FailureProgram() const { return apptest::BinaryDir() + "/tests/StartUpFailure_main"; }
    std::string StuckProgram() const { return apptest::BinaryDir() + "/tests/StuckLoop_main"; }

    std::map<std::string, std::string> Environment() const { return apptest::HeadlessEnvironment(mDir); }
    std::unique_ptr<apptest::ChildProcess> Start(const std::string& program, const std::vector<std::string>& args,
                                                 const std::filesystem::path& folder, const std::string& errorFile)
    {
        EXPECT_TRUE(std::filesystem::exists(program)) << program << " is not built";
        return std::make_unique<apptest::ChildProcess>(program, args, folder, Environment(), mDir.Path() / errorFile);
    }
    // Starts the program in the data copy and waits until its start-up is
    // complete.
    std::unique_ptr<apptest::ChildProcess> StartRunning(const std::vector<std::string>& args = {"window"})
    {
        auto child = Start(Program(), args, mData, "stderr.txt");
        EXPECT_TRUE(apptest::WaitForText(mData / "Debug.txt", "GameApp: start-up complete", apptest::kHangWait))
            << apptest::ReadFile(mDir.Path() / "stderr.txt");
        return child;
    }
    // Text number index of the bundled error texts: the quoted lines in
    // their order.
    std::string ErrorText(int index) const
    {
        std::istringstream file(apptest::ReadFile(mData / "text" / "english" / "ErrorStrings.txt"));
        std::string line;
        int number = 0;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] != '"')
                continue;
            if (number++ == index)
                return line.substr(1, line.find('"', 1) - 1);
        }
        ADD_FAILURE() << "no error text " << index;
        return "<none>";
    }

    apptest::TempDir mDir;
    std::filesystem::path mData;
};

TEST_F(ProgramTest, RunLogsWritesTheOptionsAndEndsWithZeroOnTerminate)
{
    auto child = StartRunning();
    const double cpuBefore = child->RunningCpuSeconds();
    const auto idleStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    const double idleCpu = child->RunningCpuSeconds() - cpuBefore;
    const double idleWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
    child->Signal(SIGTERM);
    const auto code = child->Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << apptest::ReadFile(mDir.Path() / "stderr.txt");

    const std::string log = apptest::ReadFile(mData / "Debug.txt");
    // A first run creates the registry's language value.
    EXPECT_NE(log.find("Registry: no value \"Language\" stored yet, setting default value\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    // A start with nothing wrong says nothing on standard error; the log has it all.
    EXPECT_EQ(apptest::ReadFile(mDir.Path() / "stderr.txt"), "");
    EXPECT_NE(log.find("GameApp: start-up complete\r\n"), std::string::npos) << log;

    EXPECT_EQ(apptest::ReadFile(mData / "Brannoch.ini"),
              apptest::ReadSourceFile("tests/app/golden/DefaultBrannoch.ini"));
    struct stat info{};
    ASSERT_EQ(::stat((mData / "Brannoch.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The registry stand-in lives in the user's configuration folder.
    EXPECT_TRUE(std::filesystem::exists(mDir.Path() / "config" / "brannoch" / "registry"));

    // Waiting for a quit, the loop rests instead of spinning a core. Only the
    // idle second counts: start-up work under a loaded machine would blur it.
    ASSERT_GE(cpuBefore, 0.0);
    EXPECT_LT(idleCpu, 0.5 * idleWall) << idleCpu << " s of processor time in " << idleWall << " s";
}

// Under a small file-size limit a write past it fails (the sound library's
// among the first) instead of ending the program: it starts, runs and ends
// as usual.
TEST_F(ProgramTest, AFileSizeLimitMakesWritesFailWithoutEndingTheProgram)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << "brannoch is not built";
    apptest::ChildProcess child(Program(), {"window"}, mData, Environment(), mDir.Path() / "stderr.txt", {},
                                1024 * 1024);
    const bool started = apptest::WaitForText(mData / "Debug.txt", "GameApp: start-up complete", apptest::kHangWait);
    child.Signal(SIGTERM);
    const auto code = child.Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(child.EndingSignal(), 0) << "ended by signal " << child.EndingSignal();
    EXPECT_TRUE(started) << apptest::ReadFile(mDir.Path() / "stderr.txt");
    EXPECT_EQ(*code, 0) << apptest::ReadFile(mDir.Path() / "stderr.txt");
}

TEST_F(ProgramTest, SecondCopyEndsAtOnceWithOneAndWritesNothing)
{
    auto first = StartRunning();
    const std::string firstLog = apptest::ReadFile(mData / "Debug.txt");

    // The second copy starts in the same folder and in another one.
    mDir.MakeDir("other");
    for (const auto& folder : {mData, mDir.Path() / "other"}) {
        auto second = Start(Program(), {"window"}, folder, "second.txt");
        const auto code = second->Wait(apptest::kHangWait);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 1);
        EXPECT_EQ(apptest::ReadFile(mDir.Path() / "second.txt"), "Brannoch: another copy is running already.\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(mDir.Path() / "other"));
    EXPECT_EQ(apptest::ReadFile(mData / "Debug.txt"), firstLog);
    EXPECT_FALSE(std::filesystem::exists(mData / "Brannoch.ini"));

    first->Signal(SIGTERM);
    const auto code = first->Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

// A program whose main loop has stopped turning (a frame that never ends)
// never takes the quit that SIGTERM posts; the watchdog ends it by the
// signal's default action once the loop has not taken it for 3 seconds, and
// says so. (SIGINT goes the same way; a child started in the background may
// have it ignored, so it is not sent here.)
TEST_F(ProgramTest, TerminateEndsAProgramWhoseMainLoopIsStuck)
{
    auto child = Start(StuckProgram(), {"window"}, mData, "stderr.txt");
    ASSERT_TRUE(apptest::WaitForText(mData / "Debug.txt", "Stuck step entered", apptest::kHangWait))
        << apptest::ReadFile(mDir.Path() / "stderr.txt");
    child->Signal(SIGTERM);
    const auto code = child->Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value()) << "the program did not end on SIGTERM";
    EXPECT_EQ(child->EndingSignal(), SIGTERM);
    EXPECT_NE(apptest::ReadFile(mDir.Path() / "stderr.txt").find("did not take the termination signal"),
              std::string::npos);
}

TEST_F(ProgramTest, SecondCopyOnTheSameFolderWithItsOwnRunTimeFolderIsRefused)
{
    auto first = StartRunning();
    const std::string firstLog = apptest::ReadFile(mData / "Debug.txt");

    mDir.MakeDir("runtime2");
    auto environment = Environment();
    environment["XDG_RUNTIME_DIR"] = mDir.Posix("runtime2");
    apptest::ChildProcess second(Program(), {"window"}, mData, environment, mDir.Path() / "second.txt");
    ASSERT_EQ(second.Wait(apptest::kHangWait), std::optional<int>(1));
    EXPECT_EQ(apptest::ReadFile(mDir.Path() / "second.txt"),
              "Brannoch: another copy is running already in the folder " +
                  std::filesystem::canonical(mData).string() + ".\n");

    first->Signal(SIGTERM);
    ASSERT_EQ(first->Wait(apptest::kHangWait), std::optional<int>(0));
    // The first copy's log is its own: it went on where it was, without a
    // hole that a second writer would leave.
    const std::string log = apptest::ReadFile(mData / "Debug.txt");
    EXPECT_EQ(log.rfind(firstLog, 0), 0u);
    EXPECT_EQ(log.find('\0'), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(mData / "Brannoch.ini"));

    // The lock went with the first copy.
    std::filesystem::remove(mData / "Debug.txt");
    apptest::ChildProcess third(Program(), {"window"}, mData, environment, mDir.Path() / "third.txt");
    EXPECT_TRUE(apptest::WaitForText(mData / "Debug.txt", "GameApp: start-up complete", apptest::kHangWait))
        << apptest::ReadFile(mDir.Path() / "third.txt");
    third.Signal(SIGTERM);
    EXPECT_EQ(third.Wait(apptest::kHangWait), std::optional<int>(0));
}

TEST_F(ProgramTest, NoDisplayEndsWithOneAndNamesTheDisplayAndTheHeadlessSwitch)
{
    // The switch unset, and set to 0 (which does not ask for it).
    for (const char* headless : {"", "0"}) {
        SCOPED_TRACE(std::string("BRANNOCH_HEADLESS=") + headless);
        auto environment = Environment();
        environment["BRANNOCH_HEADLESS"] = headless;
        environment["DISPLAY"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        apptest::ChildProcess child(Program(), {"window"}, mData, environment, mDir.Path() / "nodisplay.txt");
        ASSERT_EQ(child.Wait(apptest::kHangWait), std::optional<int>(1));
        EXPECT_EQ(apptest::ReadFile(mDir.Path() / "nodisplay.txt"),
                  "Brannoch: no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it on a display, or set "
                  "BRANNOCH_HEADLESS=1 to run it without a window.\n");
        // Nothing started: no log.
        EXPECT_FALSE(std::filesystem::exists(mData / "Debug.txt"));
    }
}

TEST_F(ProgramTest, LogThatCannotBeOpenedIsNamedWithItsFolderAndTheReason)
{
    // A folder stands where the log would be written; the game goes on
    // without a log.
    std::filesystem::create_directories(mData / "Debug.txt");
    // Every log line goes to standard error too.
    auto environment = Environment();
    environment["BRANNOCH_LOG_ALL"] = "1";
    const auto errors = mDir.Path() / "stderr.txt";
    apptest::ChildProcess child(Program(), {"window"}, mData, environment, errors);
    ASSERT_TRUE(apptest::WaitForText(errors, "GameApp: start-up complete", apptest::kHangWait)) << apptest::ReadFile(errors);
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(apptest::kHangWait), std::optional<int>(0));
    const std::string line = "Unable to open the file [Debug.txt] in the folder " +
                             std::filesystem::canonical(mData).string() + ": Is a directory\n";
    EXPECT_NE(apptest::ReadFile(errors).find(line), std::string::npos) << apptest::ReadFile(errors);
}

TEST_F(ProgramTest, HelpListsTheStartWordsAndEndsWithZero)
{
    apptest::ChildProcess child(Program(), {"window", "--help"}, mData, Environment(), mDir.Path() / "help.txt",
                                mDir.Path() / "out.txt");
    ASSERT_EQ(child.Wait(apptest::kHangWait), std::optional<int>(0));
    const std::string out = apptest::ReadFile(mDir.Path() / "out.txt");
    for (const char* word : {"window", "software", "gogogo", "-server", "-client=host:port", "qvefile=file"})
        EXPECT_NE(out.find(word), std::string::npos) << word << " in " << out;
    EXPECT_EQ(apptest::ReadFile(mDir.Path() / "help.txt"), "");
    // Nothing started: no log.
    EXPECT_FALSE(std::filesystem::exists(mData / "Debug.txt"));
}

TEST_F(ProgramTest, UnknownWordIsNamedAndTheGameStarts)
{
    auto child = StartRunning({"window", "fullscreen"});
    child->Signal(SIGTERM);
    ASSERT_EQ(child->Wait(apptest::kHangWait), std::optional<int>(0));
    const std::string shown = apptest::ReadFile(mDir.Path() / "stderr.txt");
    EXPECT_EQ(shown.rfind("Brannoch: unknown start word \"fullscreen\" (--help lists the words)\n", 0), 0u) << shown;
}

TEST_F(ProgramTest, MissingDataEndsWithOneNamingTheFolderAndWhatIsMissing)
{
    // An empty folder, and the bundled folder before the sample-data tool
    // ran: the texts are there, the pictures and fonts are not.
    mDir.MakeDir("empty");
    const std::filesystem::path bundled = mDir.Path() / "bundled";
    std::filesystem::create_directories(bundled);
    std::filesystem::copy(std::filesystem::path(apptest::SourceDir()) / "data" / "text", bundled / "text",
                          std::filesystem::copy_options::recursive);
    for (const auto& folder : {mDir.Path() / "empty", bundled}) {
        SCOPED_TRACE(folder.string());
        std::filesystem::remove_all(folder / "text" / "font");
        auto child = Start(Program(), {"window"}, folder, "missing.txt");
        ASSERT_EQ(child->Wait(apptest::kHangWait), std::optional<int>(1));
        const std::string shown = apptest::ReadFile(mDir.Path() / "missing.txt");
        const std::string message = "The folder " + folder.string() +
                                    " lacks what the opening needs: zemvara.rsf (layout 0), "
                                    "Bitmaps/Shell/BRNLoading.Bmp (the loading picture), text/font (the fonts), "
                                    "Brannoch.CXP (the materials file).";
        EXPECT_NE(shown.find("Brannoch: "), std::string::npos) << shown;
        EXPECT_NE(shown.find(message), std::string::npos) << shown;
        EXPECT_NE(apptest::ReadFile(folder / "Debug.txt").find("GameApp: " + message), std::string::npos);
    }
}

TEST_F(ProgramTest, UnreachableDisplayEndsWithOneAndSaysSo)
{
    // A display number no X server serves here.
    int number = 250;
    while (number < 300 && (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                            std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")))
        ++number;
    const std::string display = ":" + std::to_string(number);
    auto environment = Environment();
    environment["BRANNOCH_HEADLESS"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    environment["SDL_VIDEODRIVER"] = "";
    environment["DISPLAY"] = display;
    apptest::ChildProcess child(Program(), {"window"}, mData, environment, mDir.Path() / "display.txt");
    ASSERT_EQ(child.Wait(apptest::kHangWait), std::optional<int>(1));

    const std::string shown = apptest::ReadFile(mDir.Path() / "display.txt");
    EXPECT_NE(shown.find("Brannoch: " + ErrorText(0)), std::string::npos) << shown;
    const std::string log = apptest::ReadFile(mData / "Debug.txt");
    EXPECT_NE(log.find("Display: cannot open the display \"" + display + "\""), std::string::npos) << log;
    EXPECT_NE(log.find("Display::Initialize() failed."), std::string::npos) << log;
}

TEST_F(ProgramTest, HandSetOptionsSurviveARun)
{
    std::ofstream(mData / "Brannoch.ini") << "[Brannoch]\nUseAlternateColors=1\nTreadMarks=0\nScreenWidth=800\n";
    auto child = StartRunning();
    child->Signal(SIGTERM);
    ASSERT_EQ(child->Wait(apptest::kHangWait), std::optional<int>(0));
    const std::string ini = apptest::ReadFile(mData / "Brannoch.ini");
    EXPECT_EQ(ini.rfind("[Brannoch]\nUseAlternateColors=1\nTreadMarks=0\nScreenWidth=800\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("\nInfoPort=2348\n"), std::string::npos);
}

TEST_F(ProgramTest, FailedStartUpStepShowsErrorTextZeroAndEndsWithOne)
{
    auto child = Start(FailureProgram(), {"Clock", "window"}, mData, "failure.txt");
    const auto code = child->Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    const std::string shown = apptest::ReadFile(mDir.Path() / "failure.txt");
    EXPECT_NE(shown.find("Brannoch: " + ErrorText(0)), std::string::npos) << shown;
    // What was built before the failure is taken down: the options are saved.
    EXPECT_TRUE(std::filesystem::exists(mData / "Brannoch.ini"));
}

TEST_F(ProgramTest, StartUpFailureBeforeTheTextsShowsAnEmptyBox)
{
    std::filesystem::remove(mData / "text" / "english" / "ErrorStrings.txt");
    auto child = Start(FailureProgram(), {"RandomGenerator"}, mData, "failure.txt");
    const auto code = child->Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    const std::string shown = apptest::ReadFile(mDir.Path() / "failure.txt");
    EXPECT_NE(shown.find("Brannoch: \n"), std::string::npos) << shown;
}

TEST_F(ProgramTest, RefusedServerAddressEndsWithErrorTextTwo)
{
    const std::vector<std::string> lines = {
        "-client=" + std::string(300, 'h'),
        "-client=10.0.0.1:70000",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 30));
        auto child = Start(Program(), {"window", line}, mData, "client.txt");
        const auto code = child->Wait(apptest::kHangWait);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 1);
        const std::string shown = apptest::ReadFile(mDir.Path() / "client.txt");
        EXPECT_NE(shown.find("Brannoch: " + ErrorText(2)), std::string::npos) << shown;
    }
}

// A quick battle has no front end to go back to: a mission that cannot be
// loaded ends the program with exit code 1 and the reason, naming the file,
// on standard error (once it stayed on the loading screen at full speed).
TEST_F(ProgramTest, QuickBattleWhoseMissionCannotLoadEndsWithOneAndSaysWhy)
{
    const std::string write = "'" + apptest::BinaryDir() + "/make_sample_data' '" + mData.string() + "' > /dev/null";
    ASSERT_EQ(std::system(write.c_str()), 0);
    ASSERT_TRUE(std::filesystem::remove(mData / "terrain" / "Sample.tgf"));
    auto child = Start(Program(), {"window", "gogogo", "qvefile=ridge1.qve"}, mData, "quick.txt");
    const auto code = child->Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 1);
    const std::string shown = apptest::ReadFile(mDir.Path() / "quick.txt");
    EXPECT_NE(shown.find("Brannoch: Mission ridge1.qve cannot be loaded: the terrain file"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Sample.tgf cannot be read."), std::string::npos) << shown;
}

} // namespace
