/*
 * Runs lines through the debug console and compares the result, the text on the panel and the
 * changed game state. RunOn() empties the panel and executes one line, and LinesOf() reads back
 * what it printed, so each check sees the output of a single command. Commands find their targets
 * through the global application, which the first fixture replaces with one built from its own
 * members and the second takes from a test world. Message commands are checked at a recording
 * router. Separate tests cover the command table, the number and token reader and the check on
 * file names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/DebugConsole.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/GameInputTestWorld.h"
#include "app/Options.h"
#include "app/TextPanel.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "game/Arbiter.h"
#include "game/ConsoleValues.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "platform/win32/Window.h"
#include "terrain/Terrain.h"
#include "world/WorldAccess.h"

namespace {

// Runs a line on an emptied panel that shows every category.
bool RunOn(TextPanel& panel, const std::string& line)
{
    // The panel must be the one the running application displays, since the command is given no
    // panel. The mode is set again for every line because SetMsgMode changes it and could hide the
    // next output. The line is copied into a writable, terminated buffer, as the console splits
    // its tokens in place.
    panel.Clear();
    panel.mMessageMode = 3;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    return ExecuteConsoleCommand(buffer.data());
}

// The lines the panel shows, oldest first.
std::vector<std::string> LinesOf(const TextPanel& panel)
{
    std::vector<std::string> lines;
    for (int i = 0; i < panel.mLineCount; ++i) {
        const char* text = panel.mLines.mData[i];
        lines.push_back(text != nullptr ? text : "");
    }
    return lines;
}

// What the console routed, one entry per message.
struct Routed
{
    int mKind;
    int mNumber;
    int32_t mTarget;
    int32_t mFirst;
};

class RecordingRouter : public Router
{
  public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg*) override
    {
        // The arguments are stored as plain integers, so a record does not depend on the
        // MessageArg objects after the call. A null argument becomes 0, which a real 0 cannot be
        // told from. Nothing is delivered: a routed message leaves the forces as they were.
        mRouted.push_back(
            {kind, number, target != nullptr ? target->GetInt() : 0, a1 != nullptr ? a1->GetInt() : 0});
        return true;
    }
    std::vector<Routed> mRouted;
};

// A battle's worth of the application for the console: the display's text
// panel, the options, a rules engine with a local force, an arbiter on a
// recording router and, where a test wants it, a terrain.
class DebugConsoleTest : public ::testing::Test
{
  protected:
    DebugConsoleTest()
        : mSavedApp(gGameApp),
          mDisplay(640, 480, 640, 480, false, false), mOptions(String(mOptionsDir.Path().string().c_str()))
    {
        gGameApp = &mApp;
        mApp.mArbiter = &mArbiter;
        mApp.mRulesEngine = &mRules;
        mApp.mDisplay = &mDisplay;
        mApp.mOptions = &mOptions;
        mArbiter.mRouter = &mRouter;
        // The forces are reset first, then force 1 is created and made the local one. No enemy
        // exists unless a test adds it, and the KillEnemy test below depends on that.
        mRules.ResetForces(1);
        mRules.CreateForce(1, 1, "Blue", false);
        mRules.mLocalForce = 1;
        mDisplay.mTextPanel->mMessageMode = 3; // every category shows
    }

    ~DebugConsoleTest() override
    {
        // The application holds addresses of objects it does not own. A test's terrain is already
        // gone here, and the other members declared after mApp are destroyed before it, so its
        // destructor must find null pointers. The router likewise goes before the arbiter that
        // points to it.
        mApp.mTerrain = nullptr;
        mApp.mDisplay = nullptr;
        mApp.mOptions = nullptr;
        mArbiter.mRouter = nullptr;
        // Lent, not the application's to delete.
        mApp.mArbiter = nullptr;
        mApp.mRulesEngine = nullptr;
        gGameApp = mSavedApp;
    }

    // Runs a line and returns its result; Printed() then holds what it
    // showed.
    bool Run(const std::string& line) { return RunOn(*mDisplay.mTextPanel, line); }
    std::vector<std::string> Printed() const { return LinesOf(*mDisplay.mTextPanel); }

    GameApp* mSavedApp;
    GameApp mApp;
    Display mDisplay;
    // The options write their file here when they go.
    apptest::TempDir mOptionsDir;
    // Has to stay declared after mOptionsDir: its constructor takes the folder's path, and the
    // reverse order of destruction keeps the folder alive while the options write their file.
    Options mOptions;
    RulesEngine mRules;
    Arbiter mArbiter;
    RecordingRouter mRouter;
};

using Lines = std::vector<std::string>;

TEST(ConsoleTableTest, SeventyNineNamedRowsThenTheEndRow)
{
    const ConsoleCommandRow* table = GetConsoleCommandTable();
    std::set<std::string> lowered;
    for (int i = 0; i < kConsoleCommandCount; ++i) {
        ASSERT_NE(table[i].mHandler, nullptr) << table[i].mName;
        std::string name = table[i].mName;
        // The lookup ignores case, so names that differ only in case would collide. They are
        // compared in lower case, through unsigned char because std::tolower is undefined for
        // negative values.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(lowered.insert(name).second) << "two rows named " << name;
    }
    EXPECT_EQ(table[kConsoleCommandCount].mHandler, nullptr);
    EXPECT_STREQ(table[kConsoleCommandCount].mName, "DontUseMeAsACommand");
    EXPECT_STREQ(table[0].mName, "London");
    EXPECT_STREQ(table[61].mName, "StratPerspective");
    EXPECT_STREQ(table[78].mName, "Talvinor");

    // Rows that share their handler.
    const auto handlerOf = [&](const char* name) {
        for (int i = 0; i < kConsoleCommandCount; ++i)
            if (std::strcmp(table[i].mName, name) == 0)
                return table[i].mHandler;
        // The cast gives both return statements the same type, which the deduced return type of
        // the lambda requires; a bare nullptr would not compile.
        return static_cast<ConsoleHandler>(nullptr);
    };
    const std::vector<std::pair<const char*, const char*>> shared = {{"Quit", "Exit"},
                                                                     {"RandomTextures", "RandomTerrain"},
                                                                     {"TerrainAmbient", "Amb"},
                                                                     {"TerrainDirectional", "Dir"}};
    for (const auto& [a, b] : shared)
        EXPECT_EQ(handlerOf(a), handlerOf(b)) << a << " and " << b;
    EXPECT_NE(handlerOf("Amb"), handlerOf("AmbR"));
}

TEST_F(DebugConsoleTest, FindsNamesInAnyCaseAndEchoesTheTableSpelling)
{
    struct Case
    {
        const char* line;
        bool result;
        Lines printed;
    };
    // A name has to match whole: "am" is too short for Amb and "ambrx" too long for AmbR. The echo
    // drops leading blanks, puts the table's spelling in place of the typed name and keeps the
    // rest as typed, tabs and surplus words included. Unknown names and the end row print nothing,
    // so a false result with an echo means that the command was found but its arguments were not
    // enough.
    const std::vector<Case> cases = {
        {"scalespeed 2.5", true, {"ScaleSpeed 2.5"}},
        {"SCALESPEED 2.5", true, {"ScaleSpeed 2.5"}},
        {"   scaleSpeed\t 2.5  x", true, {"ScaleSpeed\t 2.5  x"}},
        {"neon", true, {"Neon"}},
        {"Amb", true, {"Amb"}},
        {"ambr", true, {"AmbR"}},
        {"am", false, {}},
        {"ambrx", false, {}},
        {"nosuchcommand 1", false, {}},
        {"", false, {}},
        {" \t  ", false, {}},
        {"DontUseMeAsACommand", false, {}},
        {"dontusemeasacommand", false, {}},
        // A known command whose argument is missing still echoes.
        {"SetMsgMode 3", false, {"SetMsgMode 3"}},
        {"Spawn Tank", false, {"Spawn Tank"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), c.result) << '"' << c.line << '"';
        EXPECT_EQ(Printed(), c.printed) << '"' << c.line << '"';
    }
    EXPECT_FLOAT_EQ(mApp.mConsoleValues.mSpeedScale, 2.5f);
}

TEST_F(DebugConsoleTest, FovLinesRunTheSameCommandWithOneEcho)
{
    const float saved = gRenderer.mFieldOfView;
    for (const char* line : {"fov 60", "FOV 60", "fOv 60"}) {
        Run(line);
        EXPECT_EQ(Printed(), Lines{"FOV 60"}) << line;
        // The command takes degrees and the renderer keeps radians: 60 * pi / 180 is about 1.047.
        // The renderer is global, so the old value is put back after the loop.
        EXPECT_FLOAT_EQ(gRenderer.mFieldOfView, 60.0f * 3.14159265f / 180.0f) << line;
    }
    gRenderer.SetFieldOfView(saved);
}

TEST_F(DebugConsoleTest, QuitAfterBlanksEndsTheProgram)
{
    EXPECT_TRUE(Run("   quit"));
    EXPECT_EQ(Printed(), Lines{"Quit"});
    // The command ends the program by changing the application's state; it does not leave the
    // process itself, so the test can go on.
    EXPECT_EQ(mApp.mState, kStateQuit);
}

TEST_F(DebugConsoleTest, SwitchesAndValuesChangeWhatTheyName)
{
    struct Case
    {
        const char* line;
        std::function<bool()> changed;
    };
    // The cases run in order on shared state: CommenceFire undoes CeaseFire, and the second FPS
    // switches off what the first switched on. The lambdas capture by reference and look at the
    // state after the line has run.
    const std::vector<Case> cases = {
        {"Interface", [&] { return (mApp.mFlags & kAppShowInterface) == 0; }},
        {"Avatar", [&] { return (mApp.mFlags & kAppShowBoundingBoxes) != 0; }},
        {"Amazon", [&] { return (mApp.mFlags & kAppShowAllObjects) == 0; }},
        {"Polytheism", [&] { return (mApp.mFlags & kAppDamageEnabled) == 0; }},
        {"Neon", [&] { return mApp.mConsoleValues.mNeon; }},
        {"OneIfByLand", [&] { return mApp.mConsoleValues.mLandAreaOverlay; }},
        {"TwoIfBySea", [&] { return mApp.mConsoleValues.mAirAreaOverlay; }},
        {"Talvinor", [&] { return mApp.mConsoleValues.mFollowRelease; }},
        {"ScaleAcceleration 3", [&] { return mApp.mConsoleValues.mAccelerationScale == 3.0f; }},
        {"ScaleModel 0.5", [&] { return mApp.mConsoleValues.mModelScale == 0.5f; }},
        {"CeaseFire", [&] { return !mArbiter.mFireEnabled; }},
        {"CommenceFire", [&] { return mArbiter.mFireEnabled; }},
        {"CenterMass", [&] { return mRules.mCenterMass; }},
        {"London", [&] { return !mOptions.mFogOn && mOptions.mDetailLevel == -1; }},
        {"SetMsgMode 2 5",
         [&] { return mDisplay.mTextPanel->mMessageMode == 2 && mDisplay.mTextPanel->mMessageLevel == 5; }},
        {"FPS", [&] { return gRenderer.mShowFrameRate; }},
        {"FPS", [&] { return !gRenderer.mShowFrameRate; }},
    };
    mApp.mFlags = kAppInitialFlags;
    // These start on the opposite side of what the first command on each has to produce; a command
    // that did nothing would otherwise pass.
    mOptions.mFogOn = true;
    mArbiter.mFireEnabled = true;
    mRules.mCenterMass = false;
    gRenderer.mShowFrameRate = false;
    for (const Case& c : cases) {
        EXPECT_TRUE(Run(c.line)) << c.line;
        EXPECT_TRUE(c.changed()) << c.line;
    }
}

TEST_F(DebugConsoleTest, RulesTogglesPrintTheirNewState)
{
    mRules.mChessMatch = false;
    mRules.mVictoryCheckOff = false;
    mRules.mFogOfWar = true;
    // Each switch runs twice, to show both texts and return to its start. The flags do not all
    // point the same way: NoVictory sets a flag that turns the check off, while ISpy clears one
    // that begins as true.
    const std::vector<std::pair<const char*, Lines>> steps = {
        {"ChessMatch", {"ChessMatch", "Chessmatch is now On"}},
        {"ChessMatch", {"ChessMatch", "Chessmatch is now Off"}},
        {"NoVictory", {"NoVictory", "Disabling Victory Check"}},
        {"NoVictory", {"NoVictory", "Enabling Victory Check"}},
        {"ISpy", {"ISpy", "Fog of War disabled"}},
        {"ISpy", {"ISpy", "Fog of War enabled"}},
    };
    for (const auto& [line, printed] : steps) {
        EXPECT_TRUE(Run(line));
        EXPECT_EQ(Printed(), printed) << line;
    }
}

TEST_F(DebugConsoleTest, ResultsAndCheatsReachTheLocalForceThroughTheRouter)
{
    mRules.CreateForce(2, 2, "Red", true);
    // Drops whatever creating the second force may have routed, so that the count of two below
    // covers the commands alone.
    mRouter.mRouted.clear();
    EXPECT_TRUE(Run("GameOverMan"));
    EXPECT_TRUE(Run("Dunmarrow"));
    ASSERT_EQ(mRouter.mRouted.size(), 2u);
    EXPECT_EQ(mRouter.mRouted[0].mNumber, kMsgForceResult);
    EXPECT_EQ(mRouter.mRouted[0].mTarget, 1);
    EXPECT_EQ(mRouter.mRouted[1].mTarget, 1);
    EXPECT_NE(mRouter.mRouted[0].mFirst, mRouter.mRouted[1].mFirst);

    // The effects flag of the local force decides the value sent to all.
    mRouter.mRouted.clear();
    mRules.GetForce(1)->mCommanderEffects = true;
    EXPECT_TRUE(Run("Commanders"));
    // The router only records, so the first command cannot have changed the flag and the test
    // flips it by hand. With the effects on the message carries 0, with them off it carries 1.
    mRules.GetForce(1)->mCommanderEffects = false;
    EXPECT_TRUE(Run("Commanders"));
    ASSERT_EQ(mRouter.mRouted.size(), 2u);
    for (const Routed& routed : mRouter.mRouted) {
        EXPECT_EQ(routed.mKind, kRouteForce);
        EXPECT_EQ(routed.mNumber, kMsgCommanderEffectsOff);
        EXPECT_EQ(routed.mTarget, kEveryForce);
    }
    EXPECT_EQ(mRouter.mRouted[0].mFirst, 0);
    EXPECT_EQ(mRouter.mRouted[1].mFirst, 1);
}

TEST_F(DebugConsoleTest, KillEnemyWithoutEnemiesSendsNothing)
{
    mRouter.mRouted.clear();
    EXPECT_TRUE(Run("KillEnemy"));
    EXPECT_TRUE(mRouter.mRouted.empty());
}

TEST_F(DebugConsoleTest, TerrainCommandsSetFogLightAndSwitches)
{
    Terrain terrain;
    mApp.mTerrain = &terrain;
    terrain.mAmbient = {10.0f, 20.0f, 30.0f};

    // Without a number only the colour is printed.
    EXPECT_TRUE(Run("TerrainAmbient"));
    EXPECT_EQ(Printed(), (Lines{"TerrainAmbient", "Ambient light RGB: (10.000000,20.000000,30.000000)"}));
    // A command for one channel leaves the other two alone, whereas "dir 5" puts its single number
    // into all three.
    EXPECT_TRUE(Run("AmbG 99"));
    EXPECT_EQ(Printed(), (Lines{"AmbG 99", "Ambient light RGB: (10.000000,99.000000,30.000000)"}));
    EXPECT_TRUE(Run("dir 5"));
    EXPECT_EQ(Printed(), (Lines{"Dir 5", "Directional light RGB: (5.000000,5.000000,5.000000)"}));

    // A number that is not one reads as 0.
    EXPECT_TRUE(Run("NearFog abc"));
    EXPECT_EQ(terrain.mFogNear, 0.0f);
    EXPECT_TRUE(Run("FarFog 1234.5"));
    EXPECT_EQ(terrain.mFogFar, 1234.5f);
    // A missing number fails and keeps the old distance. That differs from text that is no number,
    // which succeeds and stores 0 as in the NearFog line.
    EXPECT_FALSE(Run("FarFog"));
    EXPECT_EQ(terrain.mFogFar, 1234.5f);

    struct Toggle
    {
        const char* line;
        bool* flag;
    };
    const std::vector<Toggle> toggles = {
        {"Grid", &terrain.mWireframe},
        {"Erie", &terrain.mDrawWater},
        {"RandomTextures", &terrain.mRandomVariation},
        {"RandomTerrain", &terrain.mRandomVariation},
        {"PickRay", &terrain.mShowPickRay},
        {"Freeze", &terrain.mFrozen},
    };
    for (const Toggle& t : toggles) {
        // Compared with the value just before and not with a fixed one, because two of the rows
        // flip the same flag in turn.
        const bool before = *t.flag;
        EXPECT_TRUE(Run(t.line)) << t.line;
        EXPECT_NE(*t.flag, before) << t.line;
    }

    EXPECT_TRUE(Run("SunAzimuth 90"));
    ASSERT_EQ(Printed().size(), 2u);
    // A full turn is a day: 90 / 360 * 86400 = 21600. Only the start of the line is compared, up
    // to the decimal point, so that rounding in the fraction does not matter.
    EXPECT_EQ(Printed()[1].rfind("Time of day (based on 86400 seconds): 21600.", 0), 0u) << Printed()[1];
}

TEST_F(DebugConsoleTest, FileCommandsRefuseNamesOutsideTheInstallFolder)
{
    // The install folder sits inside a private folder, so "../x" would land
    // where nothing else writes.
    apptest::TempDir dir;
    const std::filesystem::path install = dir.Path() / "install";
    std::filesystem::create_directory(install);
    apptest::CurrentFolderGuard guard(install);
    for (const char* line :
         {"Save ../x", "Save /etc/x", "Save C:\\x", "DumpRoads ..\\x", "Save", "DumpRoads"}) {
        EXPECT_FALSE(Run(line)) << line;
        // The one line is the echo. A refused or missing name adds no message of its own.
        EXPECT_EQ(Printed().size(), 1u) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x"));
}

TEST(ConsoleLineTest, NumbersTakeTheLeadingNumericTextOnly)
{
    struct Case
    {
        const char* token;
        bool finite;
        double value;
    };
    // Reading stops at the first character that cannot continue a decimal number: "0x10" gives 0,
    // "1,5" gives 1, and an exponent without digits is dropped, so "2e+" is 2. Words such as inf
    // and nan have no digits and count as 0. False means too large for a float, whose limit is
    // about 3.4e38, so 4e38 is refused although a double could hold it. Values too small become 0,
    // and a zero stays 0 whatever its exponent.
    const std::vector<Case> cases = {
        {"60", true, 60.0},         {"-1.5e2x", true, -150.0},  {"+3", true, 3.0},
        {".5", true, 0.5},          {"5.", true, 5.0},          {"1e", true, 1.0},
        {"2e+", true, 2.0},         {"abc", true, 0.0},         {"inf", true, 0.0},
        {"-infinity", true, 0.0},   {"nan", true, 0.0},         {"0x10", true, 0.0},
        {"-", true, 0.0},           {".", true, 0.0},           {"1e-999", true, 0.0},
        {"1e999", false, 0.0},      {"4e38", false, 0.0},       {"1,5", true, 1.0},
        {"0.0001e-400", true, 0.0}, {"100000e-330", true, 0.0}, {"-2e400", false, 0.0},
        {"0e99999", true, 0.0},
    };
    for (const Case& c : cases) {
        double value = -1.0;
        EXPECT_EQ(ConsoleLine::ParseNumber(c.token, value), c.finite) << c.token;
        if (c.finite) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.token;
        }
    }

    // The fraction is cut off, not rounded, and values outside 32 bits stop at the nearest limit
    // instead of wrapping round.
    const std::vector<std::pair<const char*, int32_t>> whole = {
        {"12.7", 12},
        {"-3", -3},
        {"+4x", 4},
        {"abc", 0},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
        {"", 0},
    };
    for (const auto& [token, value] : whole)
        EXPECT_EQ(ConsoleLine::ParseWholeNumber(token), value) << token;
}

TEST(ConsoleLineTest, TokensSplitInPlaceAtBlanksAndTabs)
{
    char line[] = "  one\ttwo   three ";
    ConsoleLine reader(line);
    EXPECT_STREQ(reader.NextToken(), "one");
    const char* word = nullptr;
    EXPECT_TRUE(reader.ReadWord(word));
    EXPECT_STREQ(word, "two");
    float number = 1.0f;
    // The token is "three": text without digits still counts as a number and overwrites 1 with 0.
    // The next read finds no token left and fails.
    EXPECT_TRUE(reader.ReadNumber(number));
    EXPECT_EQ(number, 0.0f);
    EXPECT_FALSE(reader.ReadNumber(number));
    EXPECT_EQ(reader.NextToken(), nullptr);

    // A value beyond the float range is refused, not stored as infinity.
    char huge[] = "1e39";
    ConsoleLine hugeReader(huge);
    number = 7.0f;
    EXPECT_FALSE(hugeReader.ReadNumber(number));
    EXPECT_EQ(number, 7.0f);
}

TEST(ConsolePathTest, OnlyRelativeNamesInsideTheFolder)
{
    apptest::TempDir dir;
    const std::filesystem::path root = dir.Path() / "install";
    std::filesystem::create_directories(root / "save");
    std::filesystem::create_directories(dir.Path() / "outside");
    // One link leads out of the folder and one stays within it. Together they show that the target
    // decides, not the mere presence of a link.
    std::filesystem::create_symlink(dir.Path() / "outside", root / "away");
    std::filesystem::create_symlink(root / "save", root / "here");
    struct Case
    {
        const char* name;
        bool allowed;
    };
    // A ".." is refused even where the path would end inside, as in "save/../x". Backslashes
    // separate folders just like slashes, and a drive letter is refused with or without a slash
    // after it. Folders that do not exist yet are accepted, as in "new/deeper/x", but a name has
    // to end in a file, so "." and "save/" fail.
    const std::vector<Case> cases = {
        {"game.jnl", true},
        {"save/game.jnl", true},
        {"save\\game.jnl", true},
        {"new/deeper/x", true},
        {"here/x", true},
        {"./x", true},
        {"../x", false},
        {"..\\x", false},
        {"save/../../x", false},
        {"save/../x", false},
        {"/etc/x", false},
        {"\\etc\\x", false},
        {"C:\\x", false},
        {"c:x", false},
        {"away/x", false},
        {"away", false},
        // Files are opened without regard to case: a link reached under
        // another spelling counts as well.
        {"AWAY/x", false},
        {"Away\\x", false},
        {"SAVE/x", true},
        {"", false},
        {".", false},
        {"save/", false},
        {"a\nb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathInsideFolder(c.name, root), c.allowed) << '"' << c.name << '"';
    EXPECT_FALSE(IsPathInsideFolder(nullptr, root));
}

} // namespace

namespace {

// The console's commands on the object under the mouse: the system pointer
// sits in the middle of a 640 x 480 view whose centre line runs from the
// camera to an enemy vehicle.
class ConsoleObjectTest : public ::testing::Test
{
  protected:
    // mWorld has to be declared before the two references, because they are bound to objects it
    // creates. The viewport and view matrix are global to the renderer and are saved here for the
    // destructor to restore.
    ConsoleObjectTest()
        : mEnemy(mWorld.AddPickablePlatoon(Vector2(400.0f, 300.0f), inputtest::World::kEnemy, 1)),
          mVehicle(mWorld.VehicleOf(mEnemy, 0)), mViewport(gRenderer),
          mSavedViewport(gRenderer.mCurrentViewport), mSavedView(gRenderer.mViewMatrix)
    {
        mVehicle.mGameName = "T-80";
        mViewport.mData.dwX = 0;
        mViewport.mData.dwY = 0;
        mViewport.mData.dwWidth = 640;
        mViewport.mData.dwHeight = 480;
        gRenderer.mCurrentViewport = &mViewport;
        mWorld.mApp.mDisplay->mTextPanel->mMessageMode = 3;
        Aim(mVehicle.mPosition);
        SetCursorPos(319, 239);
    }
    ~ConsoleObjectTest() override
    {
        gRenderer.mCurrentViewport = mSavedViewport;
        gRenderer.mViewMatrix = mSavedView;
    }

    // The view's forward axis (camera z) points at the point.
    void Aim(const Vector3& point)
    {
        Vector3 d = point - mWorld.mCamera.mPosition;
        d = d * (1.0f / d.Length());
        // Camera z is the dot product of a point with the third column, so the unit direction goes
        // there. The other axes are not turned to match and there is no translation; that is
        // enough here because the mouse sits in the middle of the view. The point must differ from
        // the camera's position, or the length is zero.
        D3DMATRIX& v = gRenderer.mViewMatrix;
        v = D3DMATRIX{};
        v._11 = 1.0f;
        v._22 = 1.0f;
        v._13 = d.x;
        v._23 = d.y;
        v._33 = d.z;
        v._44 = 1.0f;
    }

    bool Run(const std::string& line) { return RunOn(*mWorld.mApp.mDisplay->mTextPanel, line); }
    std::vector<std::string> Printed() const { return LinesOf(*mWorld.mApp.mDisplay->mTextPanel); }

    inputtest::World mWorld;
    orderstest::OrdersPlatoon& mEnemy;
    orderstest::OrdersVehicle& mVehicle;
    Viewport mViewport;
    Viewport* mSavedViewport;
    D3DMATRIX mSavedView;
};

TEST_F(ConsoleObjectTest, IdAndDamageGoToTheObjectUnderTheMouse)
{
    EXPECT_TRUE(Run("id"));
    const std::string expected =
        "T-80, ID #" + std::to_string(mVehicle.mId) + ", Unit ID #" + std::to_string(mEnemy.mId) + " ";
    EXPECT_EQ(Printed(), (std::vector<std::string>{"ID", expected}));

    mWorld.mRouter->mSent.clear();
    EXPECT_TRUE(Run("Hurt"));
    EXPECT_TRUE(Run("kill"));
    // The vehicle's own answers to the damage go out too; the damage is
    // what the console sent.
    std::vector<uint32_t> amounts;
    for (const orderstest::Sent& sent : mWorld.mRouter->mSent)
        if (sent.mNumber == kMsgDamage && sent.mTo == mVehicle.mId)
            amounts.push_back(sent.mA1.GetUnsigned());
    // Hurt sends 100 and kill sends 1000, in the order the lines were run.
    EXPECT_EQ(amounts, (std::vector<uint32_t>{100u, 1000u}));

    // Nothing under the mouse: the echo and nothing else.
    Aim(mWorld.mCamera.mPosition + Vector3(0.0f, 0.0f, 10.0f));
    mWorld.mRouter->mSent.clear();
    EXPECT_FALSE(Run("Hurt"));
    EXPECT_EQ(Printed(), (std::vector<std::string>{"Hurt"}));
    EXPECT_TRUE(mWorld.mRouter->mSent.empty());
}

TEST_F(ConsoleObjectTest, KillEnemyHitsEveryVehicleOfTheOtherForcesOnly)
{
    orderstest::OrdersPlatoon& own =
        mWorld.AddPickablePlatoon(Vector2(100.0f, 100.0f), inputtest::World::kLocal, 2);
    orderstest::OrdersPlatoon& second =
        mWorld.AddPickablePlatoon(Vector2(700.0f, 300.0f), inputtest::World::kEnemy, 2);
    // The lists are built once the last platoon has been added and before the command runs, so
    // that they cover the new platoons.
    mWorld.Rules().GetForce(inputtest::World::kLocal)->BuildPlatoonList();
    mWorld.Rules().GetForce(inputtest::World::kEnemy)->BuildPlatoonList();
    mWorld.mRouter->mSent.clear();
    EXPECT_TRUE(Run("KillEnemy"));
    std::set<uint32_t> hit;
    for (const orderstest::Sent& sent : mWorld.mRouter->mSent)
        if (sent.mNumber == kMsgDamage && sent.mA1.GetUnsigned() == 1000u)
            hit.insert(sent.mTo);
    // One vehicle from the fixture's enemy platoon and two from the second make three. Being a
    // set, it shows who was hit but not how often.
    const std::set<uint32_t> expected = {mVehicle.mId, mWorld.VehicleOf(second, 0).mId,
                                         mWorld.VehicleOf(second, 1).mId};
    EXPECT_EQ(hit, expected);
    EXPECT_EQ(hit.count(mWorld.VehicleOf(own, 0).mId), 0u);
}

TEST_F(ConsoleObjectTest, HeadingAndPositionOfTheObjectUnderTheMouse)
{
    struct Case
    {
        const char* line;
        bool result;
        float heading;
    };
    const float pi = 3.14159265f;
    // Degrees become radians within one turn: 450 - 360 = 90 gives pi / 2, and -90 + 360 = 270
    // gives 1.5 pi. A negative expected heading means that no exact value is checked: if the
    // command succeeds the result must lie between 0 and 2 pi, and if it fails the heading must
    // still be the 1.0 set before the line. At 1e30 a float is far coarser than a turn, so no
    // exact angle is asked for.
    const std::vector<Case> cases = {
        {"SetHeading 90", true, pi / 2.0f},
        {"SetHeading 450", true, pi / 2.0f},
        {"SetHeading -90", true, 1.5f * pi},
        // Not a number: 0 degrees; a huge angle is wrapped, not looped.
        {"SetHeading inf", true, 0.0f},
        {"SetHeading 1e30", true, -1.0f},
        {"SetHeading 1e999", false, -1.0f},
        {"SetHeading", false, -1.0f},
    };
    for (const Case& c : cases) {
        mVehicle.mHeading = 1.0f;
        EXPECT_EQ(Run(c.line), c.result) << c.line;
        if (c.heading >= 0.0f)
            EXPECT_NEAR(mVehicle.mHeading, c.heading, 1e-4f) << c.line;
        else if (c.result)
            EXPECT_TRUE(mVehicle.mHeading >= 0.0f && mVehicle.mHeading <= 2.0f * pi) << c.line;
        else
            EXPECT_EQ(mVehicle.mHeading, 1.0f) << c.line;
    }

    const Vector3 at = mVehicle.mPosition;
    EXPECT_TRUE(Run("SetZ 55"));
    EXPECT_EQ(mVehicle.mPosition.z, 55.0f);
    // SetZ has moved the vehicle, so the view is aimed again; otherwise its centre line would
    // still run to the old place and SetX might find nothing under the mouse.
    Aim(mVehicle.mPosition);
    EXPECT_TRUE(Run("SetX 12.5"));
    EXPECT_EQ(mVehicle.mPosition.x, 12.5f);
    EXPECT_EQ(mVehicle.mPosition.y, at.y);
}

} // namespace
