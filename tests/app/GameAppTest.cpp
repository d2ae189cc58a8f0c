/*
 * Drives GameApp through start-up, shutdown, text loading, path set-up and state changes, working
 * in a temporary copy of the bundled data. The fixture builds the surroundings first: a registry
 * inside the temporary folder, the copied data as current folder and a registered window class. A
 * test then edits files or the registry, trims or breaks the list of start-up steps, and calls
 * StartUp, which takes its paths from the current folder. These preparations must come before
 * StartUp to have an effect. Tests that reach the display also point gGameApp at their own object,
 * while smaller ones skip StartUp and create just the managers they need.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/GameApp.h"
#include "app/LanguageManager.h"
#include "app/Options.h"
#include "app/ProgramEntry.h"
#include "core/Clock.h"
#include "core/PathManager.h"
#include "core/ResourceFileList.h"
#include "game/RulesEngine.h"
#include "platform/win32/Registry.h"
#include "platform/win32/TimeFunctions.h"
#include "platform/win32/Window.h"

namespace {

// Points the process-wide application pointer, through which the display
// and the user interface reach the application, at a test's own object.
class CurrentAppGuard
{
public:
    // Declare the guard after the application it points to. Locals are destroyed in reverse order,
    // so gGameApp gets its old value back before that application is gone.
    explicit CurrentAppGuard(GameApp& app) : mSaved(gGameApp) { gGameApp = &app; }
    ~CurrentAppGuard() { gGameApp = mSaved; }
    // A copy would write the saved pointer back a second time, at a moment of its own, so copying
    // is ruled out.
    CurrentAppGuard(const CurrentAppGuard&) = delete;
    CurrentAppGuard& operator=(const CurrentAppGuard&) = delete;

private:
    GameApp* mSaved;
};

// Runs in a copy of the bundled install folder, with a registry of its own.
class GameAppTest : public ::testing::Test
{
protected:
    GameAppTest()
        : mRegistry("BRANNOCH_REGISTRY", mDir.Posix("registry")), mData(apptest::CopyBundledData(mDir)),
          mFolder(mData)
    {
        // The display's window is of the program's class, which WinMain
        // registers.
        ResetWindowing();
        // Must be registered before StartUp runs, since the display step creates its window from
        // the class called kProductName.
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(WNDCLASSEXA);
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kProductName;
        RegisterClassExA(&windowClass);
    }
    ~GameAppTest() override { ResetWindowing(); }

    // Keeps only the steps up to and including the named one.
    static void StopAfter(GameApp& app, const char* name)
    {
        // The steps run in list order, so cutting the list behind the named step lets StartUp
        // return true without building anything that comes later. Call it before StartUp.
        auto& steps = app.mStartUpSteps;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (std::strcmp(steps[i].mName, name) == 0) {
                steps.resize(i + 1);
                return;
            }
        }
        // FAIL returns from this helper, not from the test that called it, and needs a function
        // returning void.
        FAIL() << "no start-up step " << name;
    }
    static void MakeFail(GameApp& app, const char* name)
    {
        for (auto& step : app.mStartUpSteps) {
            if (std::strcmp(step.mName, name) == 0) {
                // The name stays and only the action is replaced, so the steps before it still run
                // and the log can name the one that failed. The parameters have to match those
                // StartUp hands to a step.
                step.mRun = [](GameApp&, HINSTANCE, int) { return false; };
                return;
            }
        }
        FAIL() << "no start-up step " << name;
    }
    // Call it before StartUp, which reads the value. The key lies in the registry folder that the
    // fixture set through the environment.
    void SetRegistryLanguage(uint32_t language)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane Entertainment\\Brannoch", 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  static_cast<LSTATUS>(ERROR_SUCCESS));
        // A REG_DWORD is stored low byte first, so 9 becomes 9, 0, 0, 0. Just the low byte is
        // filled in, which limits the argument to 0 through 255.
        const BYTE data[4] = {static_cast<BYTE>(language), 0, 0, 0};
        RegSetValueExA(key, "Language", 0, REG_DWORD, data, 4);
        RegCloseKey(key);
    }
    std::string TextFile(const std::string& relative) const { return (mData / "text" / relative).string(); }
    void WriteText(const std::string& relative, const std::string& bytes) const
    {
        // Binary mode keeps CR LF and control bytes exactly as the test gives them. The stream
        // closes when the function ends, so the bytes are on disk before the application reads
        // them.
        std::ofstream out(TextFile(relative), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // The order of these members matters: the registry path and the data copy need mDir, and
    // mFolder needs mData. Destruction runs backwards, so the old current folder is restored
    // before the temporary one is given up.
    apptest::TempDir mDir;
    apptest::EnvGuard mRegistry;
    std::filesystem::path mData;
    apptest::CurrentFolderGuard mFolder;
};

TEST_F(GameAppTest, ConstructionGivesTheInitialState)
{
    GameApp app;
    EXPECT_EQ(app.mFlags, 0x6Au);
    EXPECT_EQ(app.mState, kStateShell);
    EXPECT_EQ(app.mStartMode, kStartNormal);
    EXPECT_FALSE(app.mStarted);
    EXPECT_EQ(app.mTerrainScale, 1.0f);
    // The two tables start out differently: error slots hold an empty string, disconnect slots
    // have no buffer at all. Later tests rely on this to tell untouched slots from filled ones.
    for (const String& text : app.mErrorTexts)
        EXPECT_STREQ(text, "");
    for (const String& text : app.mDisconnectTexts)
        EXPECT_EQ(static_cast<const char*>(text), nullptr);
    EXPECT_FALSE(app.mServerAddress.IsValid());
}

TEST_F(GameAppTest, StartUpBuildsTheManagersFromTheInstallFolder)
{
    GameApp app;
    CurrentAppGuard current(app);
    ASSERT_TRUE(app.StartUp(nullptr, SW_SHOWNORMAL));

    ASSERT_NE(app.mPathManager, nullptr);
    const std::string install = ToWindowsPath(std::filesystem::current_path().string());
    EXPECT_EQ(std::string(app.mPathManager->mInstallFolder), install);
    // The scenario and save folders end in a backslash, the text folders do not. Code that appends
    // a file name has to know which kind it has.
    EXPECT_EQ(std::string(app.mPathManager->mTextFolder), install + "\\text");
    EXPECT_EQ(std::string(app.mPathManager->mScenarioFolder), install + "\\scenarios\\");
    EXPECT_EQ(std::string(app.mPathManager->mSaveFolder), install + "\\save\\");
    EXPECT_EQ(std::string(app.mPathManager->mFontFolder), install + "\\text\\font");
    EXPECT_EQ(std::string(app.mPathManager->mInterfaceTextFolder), install + "\\text\\interface");

    ASSERT_NE(app.mLanguageManager, nullptr);
    EXPECT_STREQ(app.GetLanguageFolder(), "english");
    ASSERT_NE(app.mOptions, nullptr);
    EXPECT_EQ(std::string(app.mOptions->mFileName), install + "\\Brannoch.ini");
    EXPECT_NE(app.mClock, nullptr);
    EXPECT_NE(app.mRandom, nullptr);
    EXPECT_NE(app.mLoadProgress, nullptr);
    EXPECT_NE(app.mRegistry, nullptr);
    ASSERT_NE(app.mResourceFiles, nullptr);
    EXPECT_EQ(app.mResourceFiles->mCount, 4);
    EXPECT_EQ(std::string(app.mResourceFiles->GetPath(0)), install + "\\zemvara.rsf");

    // Every slot of the bundled tables is filled.
    for (const String& text : app.mErrorTexts)
        EXPECT_GT(text.Length(), 0);
    for (const String& text : app.mDisconnectTexts)
        EXPECT_GT(text.Length(), 0);
    for (const String& text : app.mMiscTexts)
        EXPECT_GT(text.Length(), 0);
    // The display, the sound and movie players and the kit library follow
    // the tables; without a splash movie the front end opens at once.
    EXPECT_NE(app.mDisplay, nullptr);
    EXPECT_NE(app.mSoundManager, nullptr);
    EXPECT_NE(app.mMoviePlayer, nullptr);
    EXPECT_NE(app.mFontManager, nullptr);
    EXPECT_NE(app.mKitLibrary, nullptr);
    EXPECT_NE(app.mMainCamera, nullptr);
    EXPECT_EQ(app.mState, kStateShell);

    EXPECT_TRUE(app.Shutdown());
    EXPECT_EQ(app.mPathManager, nullptr);
    EXPECT_EQ(app.mLanguageManager, nullptr);
    EXPECT_EQ(app.mOptions, nullptr);
    EXPECT_EQ(app.mClock, nullptr);
    EXPECT_EQ(app.mRandom, nullptr);
    EXPECT_EQ(app.mLoadProgress, nullptr);
    EXPECT_EQ(app.mRegistry, nullptr);
    EXPECT_EQ(app.mResourceFiles, nullptr);
    EXPECT_TRUE(std::filesystem::exists("Brannoch.ini"));
    // A second shutdown, as from the destructor, finds nothing to do.
    EXPECT_TRUE(app.Shutdown());
}

TEST_F(GameAppTest, FailedStepEndsStartUpAndKeepsWhatWasBuilt)
{
    // Clock stands in the middle of the list: paths, options and text tables come before it, the
    // random generator, registry and resource files after it. The checks below therefore see both
    // sides of the failure.
    apptest::LogCapture log;
    GameApp app;
    CurrentAppGuard current(app);
    MakeFail(app, "Clock");
    EXPECT_FALSE(app.StartUp(nullptr, SW_SHOWNORMAL));
    // A step without a line of its own is named by the start-up.
    EXPECT_TRUE(log.Contains("GameApp: start-up step Clock failed\n")) << log.Joined();
    EXPECT_NE(app.mPathManager, nullptr);
    EXPECT_NE(app.mOptions, nullptr);
    EXPECT_GT(app.mErrorTexts[0].Length(), 0);
    EXPECT_EQ(app.mClock, nullptr);
    EXPECT_EQ(app.mRandom, nullptr);
    EXPECT_EQ(app.mRegistry, nullptr);
    EXPECT_EQ(app.mResourceFiles, nullptr);

    app.Shutdown();
    EXPECT_EQ(app.mOptions, nullptr);
    // The options built before the failure are written back.
    EXPECT_TRUE(std::filesystem::exists("Brannoch.ini"));
}

TEST_F(GameAppTest, MissingOpeningFilesEndStartUpBeforeTheDisplay)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> removed; // below the install folder
        std::vector<std::string> named;   // in the message, in this order
    };
    const std::string fonts = "text/font (the fonts ";
    const std::vector<Case> cases = {
        {"layout 0", {"zemvara.rsf"}, {"zemvara.rsf (layout 0)"}},
        {"loading picture", {"Bitmaps/Shell/BRNLoading.Bmp"}, {"Bitmaps/Shell/BRNLoading.Bmp (the loading picture)"}},
        {"two fonts", {"text/font/ocrb12.bmp", "text/font/impact24.bmp"}, {fonts + "ocrb12.bmp, impact24.bmp)"}},
        {"font folder", {"text/font"}, {"text/font (the fonts)"}},
        {"materials", {"Brannoch.CXP"}, {"Brannoch.CXP (the materials file)"}},
        {"everything",
         {"zemvara.rsf", "Bitmaps", "text/font", "Brannoch.CXP"},
         {"zemvara.rsf (layout 0)", "Bitmaps/Shell/BRNLoading.Bmp", "text/font (the fonts)", "Brannoch.CXP"}},
    };
    // Each case removes files, so it gets a data copy and a current folder of its own, and the
    // next case starts complete again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::TempDir dir;
        const auto data = apptest::CopyBundledData(dir);
        for (const std::string& file : c.removed)
            std::filesystem::remove_all(data / file);
        apptest::CurrentFolderGuard folder(data);
        apptest::LogCapture log;
        GameApp app;
        CurrentAppGuard current(app);

        EXPECT_FALSE(app.StartUp(nullptr, SW_SHOWNORMAL));
        EXPECT_EQ(app.mDisplay, nullptr);
        const std::string& problem = app.mStartUpProblem;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the folder.
        EXPECT_EQ(problem.rfind("The folder " + std::filesystem::current_path().string() + " lacks", 0), 0u)
            << problem;
        size_t at = 0;
        // Each search starts where the previous name was found, which enforces the order. Once a
        // name is missing, the position is npos and the names after it fail too.
        for (const std::string& name : c.named) {
            at = problem.find(name, at);
            EXPECT_NE(at, std::string::npos) << name << " in " << problem;
        }
        // Fonts count as one entry however many are gone: two removed font files give a single
        // name, while the last case gives four.
        EXPECT_EQ(app.FindMissingOpeningFiles().size(), c.named.size());
        EXPECT_TRUE(log.Contains("GameApp: " + problem + "\n"));
        EXPECT_TRUE(log.Contains("GameApp: start-up step OpeningFiles failed\n"));
    }
}

TEST_F(GameAppTest, InitializeFailsWithTheStartUp)
{
    GameApp app;
    CurrentAppGuard current(app);
    MakeFail(app, "RandomGenerator");
    // An array, not a pointer to a literal, because Initialize turns the command line to lower
    // case in place. That happens even though the start-up fails.
    char line[] = "Window";
    EXPECT_FALSE(app.Initialize(nullptr, line, SW_SHOWNORMAL));
    EXPECT_FALSE(app.mStarted);
    EXPECT_STREQ(line, "window");
    EXPECT_EQ(app.mFlags & kAppFullScreen, 0u);
}

TEST_F(GameAppTest, HardwareOptionOffSelectsTheSoftwareRenderer)
{
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // Options step reads it.
    std::ofstream(mData / "Brannoch.ini") << "[Brannoch]\nUseHardware=0\n";
    GameApp app;
    StopAfter(app, "Options");
    EXPECT_EQ(app.mFlags & kAppSoftwareRenderer, 0u);
    ASSERT_TRUE(app.StartUp(nullptr, SW_SHOWNORMAL));
    EXPECT_NE(app.mFlags & kAppSoftwareRenderer, 0u);
}

TEST_F(GameAppTest, LanguageOutsideTheListIsClampedAndLogged)
{
    SetRegistryLanguage(9);
    apptest::LogCapture log;
    GameApp app;
    StopAfter(app, "TextTables");
    ASSERT_TRUE(app.StartUp(nullptr, SW_SHOWNORMAL));
    EXPECT_EQ(app.mOptions->mLanguage, 0);
    EXPECT_TRUE(log.Contains("Language 9"));
    EXPECT_GT(app.mErrorTexts[0].Length(), 0);
    app.Shutdown();
    // The clamped 0 is what Shutdown saves, not the 9 from the registry. The line breaks around
    // the text make it match a whole line.
    EXPECT_NE(apptest::ReadFile("Brannoch.ini").find("\nLanguage=0\n"), std::string::npos);
}

TEST_F(GameAppTest, WithoutLanguageListTheLanguageFolderIsFound)
{
    std::filesystem::remove(mData / "text" / "languages.dir");
    apptest::LogCapture log;
    GameApp app;
    StopAfter(app, "TextTables");
    ASSERT_TRUE(app.StartUp(nullptr, SW_SHOWNORMAL));
    EXPECT_STREQ(app.GetLanguageFolder(), "english");
    EXPECT_GT(app.mMiscTexts[13].Length(), 0);
    EXPECT_TRUE(log.Contains("english"));
}

TEST_F(GameAppTest, ObjectiveTextsComeFromTheLanguageFolder)
{
    GameApp app;
    StopAfter(app, "ObjectiveTexts");
    ASSERT_TRUE(app.StartUp(nullptr, SW_SHOWNORMAL));
    EXPECT_STREQ(app.mRulesEngine->LookupString("FORCE_CHINA"), "China");
    // A key that is not in the table comes back as its own text.
    EXPECT_STREQ(app.mRulesEngine->LookupString("NO_SUCH_KEY"), "NO_SUCH_KEY");
}

TEST_F(GameAppTest, TextTablesFillTheirSlotsInOrder)
{
    struct Case
    {
        const char* name;
        std::string file;
        bool result;
        std::vector<std::string> slots; // "<none>" for a slot without buffer
    };
    auto quoted = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "\"text " + std::to_string(i) + "\"\n";
        return text;
    };
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("text " + std::to_string(i));
    // A table succeeds once ten slots are filled; an eleventh text is ignored, and a shorter file
    // fails but keeps what it read. Unquoted words split at blanks, so the CR LF case yields
    // "one", "two" and "three 3" and returns false. The binary string is built with its length, 6,
    // because it contains a zero byte.
    const std::vector<Case> cases = {
        {"ten", quoted(10), true, ten},
        {"eleven", quoted(11), true, ten},
        {"three", quoted(3), false,
         {"text 0", "text 1", "text 2", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>"}},
        {"CR LF and comments", "// reasons\r\none two\r\n/* x */ \"three 3\"\r\n", false,
         {"one", "two", "three 3", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>"}},
        {"binary", std::string("\x01\x02\xff \x00\x80", 6) + quoted(10), true, {}},
        {"over-long token", std::string(3000, 'w') + "\n" + quoted(10), true, {}},
        {"empty", "", false, std::vector<std::string>(10, "<none>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("english/NetworkDisconnectText.txt", c.file);
        GameApp app;
        // Options runs before TextTables, so start-up ends before the table step and the direct
        // call below does the loading that is checked.
        StopAfter(app, "Options");
        ASSERT_TRUE(app.StartUp(nullptr, SW_SHOWNORMAL));
        EXPECT_EQ(app.LoadDisconnectTexts(), c.result);
        // An empty list means the exact texts are not compared, just that all slots received a
        // buffer. Otherwise the list must have ten entries, one for each slot.
        if (c.slots.empty()) {
            for (const String& text : app.mDisconnectTexts)
                EXPECT_NE(static_cast<const char*>(text), nullptr);
            continue;
        }
        for (int i = 0; i < GameApp::kDisconnectTextCount; ++i) {
            const char* text = app.mDisconnectTexts[i];
            EXPECT_EQ(std::string(text ? text : "<none>"), c.slots[i]) << i;
        }
    }
}

TEST_F(GameAppTest, MissingTablesLeaveTheirSlotsAndStartUpGoesOn)
{
    std::filesystem::remove(TextFile("english/ErrorStrings.txt"));
    std::filesystem::remove(TextFile("english/MiscStrings.txt"));
    GameApp app;
    CurrentAppGuard current(app);
    ASSERT_TRUE(app.StartUp(nullptr, SW_SHOWNORMAL));
    // Loading reports the missing file, yet StartUp above returned true, and the disconnect table
    // was still read. Error slots keep their empty strings and the misc slots stay without a
    // buffer.
    EXPECT_FALSE(app.LoadErrorTexts());
    for (const String& text : app.mErrorTexts)
        EXPECT_STREQ(text, "");
    for (const String& text : app.mMiscTexts)
        EXPECT_EQ(static_cast<const char*>(text), nullptr);
    EXPECT_GT(app.mDisconnectTexts[9].Length(), 0);
}

TEST_F(GameAppTest, UnreadableCurrentFolderFallsBackToTheRelativeFolder)
{
    GameApp app;
    // StartUp is not called here, so the two managers that SetUpPaths fills in are created by
    // hand.
    app.mPathManager = new PathManager;
    app.mLanguageManager = new LanguageManager;
    const auto gone = mDir.Path() / "gone";
    std::filesystem::create_directories(gone);
    apptest::LogCapture log;
    {
        // The folder has to be entered first and removed afterwards; from then on the process has
        // a current folder whose path cannot be read.
        apptest::CurrentFolderGuard inside(gone);
        std::filesystem::remove(gone);
        app.SetUpPaths();
    }
    EXPECT_STREQ(app.mPathManager->mInstallFolder, ".");
    EXPECT_STREQ(app.mPathManager->mTextFolder, ".\\text");
    EXPECT_STREQ(app.mPathManager->mSaveFolder, ".\\save\\");
    ASSERT_GE(log.Get().size(), 2u);
    EXPECT_EQ(log.Get()[0].rfind("OPTIONS: Error getting current directory: ", 0), 0u);
    // System messages end in CR LF; the carriage return must not reach the log line.
    EXPECT_EQ(log.Get()[0].find('\r'), std::string::npos);
    EXPECT_EQ(log.Get()[1], "OPTIONS: Using default of .\n");
    // Back in the install folder, the relative folders reach its files.
    EXPECT_STREQ(app.mLanguageManager->GetFolder(0), "");
    app.mLanguageManager->Load(app.mPathManager->mTextFolder);
    EXPECT_STREQ(app.mLanguageManager->GetFolder(0), "english");
}

DWORD gFakeMilliseconds = 0;
DWORD FakeSource()
{
    return gFakeMilliseconds;
}

TEST_F(GameAppTest, UpdateTicksTheClockOnlyOnceStarted)
{
    // The source is set before the Clock is created, so the clock starts at 1000 rather than at
    // the real time.
    gFakeMilliseconds = 1000;
    SetMillisecondSource(&FakeSource);
    GameApp app;
    app.mClock = new Clock;
    gFakeMilliseconds += 40;
    app.Update();
    // Had this first Update ticked the clock, the 40 ms would be used up here. Since it did not,
    // the second one measures 1040 - 1000 = 40 ms, or 0.04 seconds.
    EXPECT_EQ(app.mClock->mRealStep, 0.0f);
    app.mStarted = true;
    app.Update();
    EXPECT_FLOAT_EQ(app.mClock->mRealStep, 0.04f);
    // The source is shared by the whole process, so the fake must not stay behind for later tests.
    SetMillisecondSource(nullptr);
}

TEST_F(GameAppTest, QuitAlwaysTakesEffectOtherStatesNeedTheRenderer)
{
    GameApp app;
    // No start-up has run, so there is no renderer and the request for battle leaves the state at
    // the shell.
    app.SetState(kStateBattle);
    EXPECT_EQ(app.mState, kStateShell);
    app.SetState(kStateQuit);
    EXPECT_EQ(app.mState, kStateQuit);
}

} // namespace
