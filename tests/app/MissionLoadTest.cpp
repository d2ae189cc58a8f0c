// A mission loaded and started by the load messages through the real router,
// on a headless display, from the bundled ridge1 file; and the battle's end
// back to the front end, with the picture, the screen, the campaign's end
// movie and a front end that cannot be rebuilt; damaged missions, terrain,
// kits and saved games started from the front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "app/GameInputHandler.h"
#include "app/MovieInputHandler.h"
#include "app/TextPanel.h"
#include "common/renderer/Camera.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Texture.h"
#include "core/Clock.h"
#include "core/PathManager.h"
#include "core/ResourceFileList.h"
#include "fixtures/HuffmanWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MissionIndexWriter.h"
#include "fixtures/MovieWriter.h"
#include "game/Arbiter.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "game/WorldChecksum.h"
#include "screens/MissionBriefObjectives.h"
#include "screens/MissionEndDialog.h"
#include "screens/ProcessContainer.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "sound/MoviePlayer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "ui/VComponent.h"
#include "units/Gibs.h"
#include "units/ProjectileBlast.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// The application with the front end's parts made on request, or not.
class BattleApp : public GameApp
{
public:
    ScreenSwitcher* MakeScreenSwitcher() override
    {
        return mFailSwitcher ? nullptr : GameApp::MakeScreenSwitcher();
    }
    KitLibrary* MakeKitLibrary() override { return mFailKits ? nullptr : GameApp::MakeKitLibrary(); }

    bool mFailSwitcher = false;
    bool mFailKits = false;
};

// How a start from a damaged data file may end: a fault the readers see
// ends in the main menu; one they cannot tell from real data may start.
enum class DamagedStart
{
    kFails,
    kEither,
};

// One data file damaged in one place: cut short, or one byte inverted.
struct DamagedFile
{
    const char* name;
    const char* file;  // below the data folder
    bool cut;          // cut at the offset, else the byte there inverted
    double at;         // the offset, as a part of the file's size
    DamagedStart start;
};

// The message boxes shown while one lives, each answered with OK.
class ShownBoxes
{
public:
    ShownBoxes()
    {
        Texts().clear();
        SetMessageBoxSink([](const char* text, const char*, UINT) {
            Texts().push_back(text);
            return IDOK;
        });
    }
    ~ShownBoxes() { SetMessageBoxSink(nullptr); }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
};

// Overwrites the first pair of consecutive little-endian floats a, b with
// newA, newB; false when the bytes hold no such pair.
bool ReplaceFloatPair(std::string& bytes, float a, float b, float newA, float newB)
{
    char pattern[8];
    std::memcpy(pattern, &a, 4);
    std::memcpy(pattern + 4, &b, 4);
    const size_t at = bytes.find(std::string(pattern, 8));
    if (at == std::string::npos)
        return false;
    std::memcpy(&bytes[at], &newA, 4);
    std::memcpy(&bytes[at + 4], &newB, 4);
    return true;
}

std::string DamagedBytes(const std::string& bytes, const DamagedFile& damage)
{
    const size_t at = std::min(bytes.size() - 1, static_cast<size_t>(damage.at * static_cast<double>(bytes.size())));
    if (damage.cut)
        return bytes.substr(0, at);
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(~flipped[at]);
    return flipped;
}

class MissionLoadTest : public screentest::ScreenTest
{
protected:
    MissionLoadTest()
    {
        WriteLayouts();
        mDir.Write("text/DialogText.txt", "\"Abort?\" \"Saved.\" \"The mission could not be started.\"\n");
        mBattle.mPathManager = new PathManager;
        mBattle.mPathManager->SetInstallFolder(String(mDir.Win().c_str()));
        mBattle.mResourceFiles = new ResourceFileList;
        mBattle.mResourceFiles->SetFolder(String(mDir.Win().c_str()));
        mBattle.mResourceFiles->Load(String(mDir.Win("resourcefiles.txt").c_str()));
        mBattle.mClock = new Clock;
        mBattle.mRulesEngine = new RulesEngine;
        mBattle.mArbiter = new Arbiter;
        mBattle.mArbiter->SetSessionMode(kSessionSinglePlayer, false);
        mBattle.mMoviePlayer = new MoviePlayer;
        mBattle.mMoviePlayer->SetFolder((mDir.Win("Videos") + "\\").c_str());
        mBattle.mKitLibrary = new KitLibrary;
        mBattle.mDisplay = new Display(640, 480, 640, 480, false, false);
        mDisplayStarted = mBattle.mDisplay->Initialize(nullptr, SW_SHOWNORMAL);
        mBattle.mStarted = true;
        mBattle.LoadFrontEndLayout();
        mBattle.mScreenSwitcher = new ScreenSwitcher;
        mBattle.SetState(kStateShell);
    }
    ~MissionLoadTest() override
    {
        mBattle.Shutdown();
    }

    void WriteLayouts() { screentest::WriteBareBattleLayouts(mDir); }

    // ridge1 in the scenarios folder, its map in the terrain folder, and
    // the rules engine expecting it with its own stamp (or another one).
    void WriteMission(bool matchingStamp = true, size_t keepBytes = 0)
    {
        ASSERT_TRUE(sampledata::WriteTerrain(mDir.Path()));
        const missions::BundledMission& mission = missions::kBundledMissions[0];
        std::string source;
        ASSERT_TRUE(missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, mission, source));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(missions::BuildBundledMissionFile(mission, source, bytes, error)) << error;
        if (keepBytes != 0)
            bytes.resize(keepBytes);
        mDir.MakeDir("scenarios");
        mDir.Write("scenarios/ridge1.qve", std::string(bytes.begin(), bytes.end()));
        RulesEngine& rules = *mBattle.mRulesEngine;
        rules.mMission.mMissionFile = "ridge1.qve";
        rules.mMission.mDateStamp = matchingStamp ? mission.mTimeStamp : mission.mTimeStamp + 1;
    }

    std::string MissionPath() { return std::string(mBattle.mPathManager->mScenarioFolder) + "ridge1.qve"; }

    std::string RootName() const
    {
        const VComponent* root = mBattle.mDisplay->mUIManager->mRoot;
        const char* name = root != nullptr ? static_cast<const char*>(root->mName) : nullptr;
        return name != nullptr ? name : "";
    }

    RulesEngine& Rules() { return *mBattle.mRulesEngine; }

    // One frame of the program with 50 ms of fake time.
    void Frame()
    {
        screentest::FakeMilliseconds() += 50;
        mBattle.Update();
    }

    // A start that ended back in the front end: the main menu with the
    // question of a mission that failed to start, and no world left. The
    // box shows the stock text, then the reason (kept in reason when given).
    void ExpectTheMainMenuWithTheFailedStartQuestion(std::string* reason = nullptr)
    {
        EXPECT_EQ(mBattle.mState, kStateShell);
        EXPECT_EQ(mBattle.mObjectManager, nullptr);
        EXPECT_EQ(mBattle.mTerrain, nullptr);
        ASSERT_NE(mBattle.mScreenSwitcher, nullptr);
        EXPECT_EQ(mBattle.mScreenSwitcher->mCurrentIndex, ScreenSwitcher::kMainMenu);
        ASSERT_NE(mBattle.mInputHandler, nullptr);
        EXPECT_EQ(mBattle.mInputHandler->mFrontEndStatus, 4);
        const UIManager& ui = *mBattle.mDisplay->mUIManager;
        // No box at all has no text (a null one).
        const char* popup = ui.GetPopupText();
        ASSERT_NE(popup, nullptr) << "no box shown";
        const std::string shown = popup;
        const std::string stock = "The mission could not be started. ";
        EXPECT_STREQ(ui.mDialogTexts[2], "The mission could not be started.");
        ASSERT_EQ(shown.rfind(stock, 0), 0u) << shown;
        EXPECT_GT(shown.size(), stock.size()) << "no reason after the stock text";
        EXPECT_EQ(ui.GetPopupMode(), 0);
        if (reason != nullptr)
            *reason = shown.substr(stock.size());
    }

    // Damages the file, lets start() ask for the start, and runs frames:
    // either a battle that plays some frames and ends back in the front
    // end, or the main menu with the question. The file is put back.
    void StartDamaged(const DamagedFile& damage, const std::function<void()>& start)
    {
        SCOPED_TRACE(damage.name);
        const std::string pristine = mDir.Read(damage.file);
        ASSERT_FALSE(pristine.empty()) << damage.file;
        mDir.Write(damage.file, DamagedBytes(pristine, damage));
        CapturedLog log;
        start();
        Frame();
        if (mBattle.mState == kStateBattle) {
            EXPECT_EQ(damage.start, DamagedStart::kEither) << log.Joined();
            for (int frame = 0; frame < 4; ++frame)
                Frame();
            mBattle.EndSinglePlayerGame();
        } else if (log.Contains("GameApp: the mission did not start")) {
            ExpectTheMainMenuWithTheFailedStartQuestion();
        } else {
            // Neither a battle nor a failed start: say so, rather than read
            // a box that was never shown.
            ADD_FAILURE() << "state " << mBattle.mState << " after the start, and no failed start\n" << log.Joined();
        }
        mDir.Write(damage.file, pristine);
    }

    // The mission started with its index file in place, through which a
    // journal selects its mission.
    void StartTheIndexedMission()
    {
        fixtures::MissionIndexRecord index;
        index.missionFile = "ridge1.qve";
        index.dateStamp = Rules().mMission.mDateStamp;
        index.terrainFile = sampledata::kSampleTerrainName;
        const std::vector<uint8_t> indexBytes = fixtures::BuildMissionIndex(index);
        mDir.Write("scenarios/ridge1.IDX", std::string(indexBytes.begin(), indexBytes.end()));
        mBattle.mArbiter->SelectMission("ridge1.qve");
        SetMillisecondSource(screentest::FakeMillisecondSource);
        ASSERT_TRUE(mBattle.StartMission());
    }

    // The front end with the after-action report a battle's end shows, in
    // place of the bare screen of that name.
    void WriteFrontEndWithTheReport()
    {
        const auto screen = [](const char* type, const char* name) {
            return fixtures::LayoutWidget{type, name, 0, 0, 640, 480, {}, {}};
        };
        fixtures::LayoutFile layout;
        layout.root = fixtures::LayoutWidget{
            "ProcessContainer", "FrontEnd", 0, 0, 640, 480, {},
            {screen("VContainer", "MainMenu"), screen("VContainer", "MultiplayerSetup"), screen("AAR", "AAR"),
             screen("VContainer", "MPAAR"), screen("VContainer", "RootDialog")}};
        mDir.Write("FrontEnd.rsf", fixtures::BuildLayout(layout));
    }

    // The battle decided for the local force of the side.
    void Decide(int localForce, int result)
    {
        Rules().mLocalForce = localForce;
        Rules().GetForce(localForce)->mResult = result;
    }

    BattleApp mBattle;
    screentest::CurrentApp mCurrentBattle{mBattle};
    bool mDisplayStarted = false;

private:
};

TEST_F(MissionLoadTest, TheLoadSeriesStartsTheBattleOfTheMissionFile)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    // Debug switches the console left on in the last battle.
    Rules().mVictoryCheckOff = true;
    Rules().mFogOfWar = false;
    Rules().mChessMatch = true;
    mBattle.mArbiter->mFireEnabled = false;
    mBattle.mConsoleValues.mNeon = true;
    mBattle.mConsoleValues.mSpeedScale = 3.0f;
    mBattle.mFlags = (mBattle.mFlags | kAppShowBoundingBoxes) & ~(kAppShowAllObjects | kAppDamageEnabled);
    mBattle.mPauseCount = 2;
    mBattle.mEndDelay = -1.0f;
    SetMillisecondSource(screentest::FakeMillisecondSource);
    screentest::FakeMilliseconds() = 1000;
    mBattle.mClock->Tick();
    mBattle.mClock->mGameTime = 500.0f;
    // The load takes three seconds of real time.
    screentest::FakeMilliseconds() += 3000;

    CapturedLog log;
    ASSERT_TRUE(mBattle.StartMission()) << log.Joined();

    EXPECT_EQ(mBattle.mState, kStateBattle);
    EXPECT_NE(mBattle.mObjectManager, nullptr);
    EXPECT_NE(mBattle.mTerrain, nullptr);
    ASSERT_NE(mBattle.mObserver, nullptr);
    EXPECT_EQ(mBattle.mMainCamera->mPosition, mBattle.mObserver->mPosition);
    EXPECT_NE(mBattle.mJournalManager, nullptr);
    EXPECT_NE(mBattle.mKitLibrary, nullptr);
    EXPECT_EQ(mBattle.mScreenSwitcher, nullptr);
    EXPECT_NE(dynamic_cast<GameInputHandler*>(mBattle.mInputHandler), nullptr);
    // The forces were topped up from the "Platoon" template.
    ASSERT_NE(Rules().GetForce(1), nullptr);
    EXPECT_EQ(Rules().GetForce(1)->GetPlatoonCount(), Force::kPlatoonSlots);

    EXPECT_FALSE(Rules().mVictoryCheckOff);
    EXPECT_TRUE(Rules().mFogOfWar);
    EXPECT_FALSE(Rules().mChessMatch);
    EXPECT_TRUE(mBattle.mArbiter->mFireEnabled);
    EXPECT_FALSE(mBattle.mConsoleValues.mNeon);
    EXPECT_EQ(mBattle.mConsoleValues.mSpeedScale, 1.0f);
    EXPECT_EQ(mBattle.mFlags & (kAppShowAllObjects | kAppDamageEnabled | kAppShowBoundingBoxes),
              kAppShowAllObjects | kAppDamageEnabled);
    EXPECT_EQ(mBattle.mPauseCount, 0);
    EXPECT_EQ(mBattle.mEndDelay, 0.0f);

    // The load took real time; the battle's clock starts at 0 and its first
    // step is one frame.
    EXPECT_EQ(mBattle.mClock->mGameTime, 0.0f);
    screentest::FakeMilliseconds() += 20;
    mBattle.mClock->Tick();
    EXPECT_NEAR(mBattle.mClock->mGameStep, 0.02f, 1e-4f);
    EXPECT_NEAR(mBattle.mClock->mGameTime, 0.02f, 1e-4f);

    // A battle frame: the terrain looks from the camera object.
    EXPECT_TRUE(mBattle.UpdateBattle(0.02f));
    EXPECT_EQ(mBattle.mTerrain->mPosition, mBattle.mObserver->mPosition);
}

// A burst's pictures and kits are read while the battle loads: no bomb's or
// shell's burst of any style makes a material (a picture read from disk in
// that frame) or a kit in the battle.
TEST_F(MissionLoadTest, TheBattlesBurstsReadNothingFromDisk)
{
    ASSERT_TRUE(mDisplayStarted);
    ASSERT_TRUE(sampledata::WriteEffects(mDir.Path()));
    WriteMission();
    CapturedLog log;
    ASSERT_TRUE(mBattle.StartMission()) << log.Joined();
    ASSERT_EQ(mBattle.mState, kStateBattle);
    const MaterialLibrary* library = gRenderer.mMaterialLibrary;
    ASSERT_NE(library, nullptr);
    ASSERT_NE(mBattle.mKitLibrary, nullptr);
    const int32_t materials = library->mMaterials.mCount;
    const size_t kits = mBattle.mKitLibrary->mKits.size();

    // Every style (bombs burst in the last, shells in the third); the
    // scorch mark is a pick of five.
    for (int style = 0; style < 4; ++style)
        for (int burst = 0; burst < 10; ++burst)
            SpawnMunitionDebris(Vector3(1000.0f + 10.0f * burst, 1000.0f, 0.0f), Quat(), 5.0f, style);
    int bursts = 0;
    for (GameObject* object : mBattle.mObjectManager->GetAllObjects())
        bursts += dynamic_cast<Gibs*>(object) != nullptr ? 1 : 0;
    EXPECT_EQ(bursts, 40);
    mBattle.UpdateBattle(0.02f);

    EXPECT_EQ(library->mMaterials.mCount, materials);
    EXPECT_EQ(mBattle.mKitLibrary->mKits.size(), kits);
    // The pictures were found, not stood in for.
    for (const char* name : {"explodeflash4.tga", "explodering4.tga", "scorchmark5.tga"}) {
        const Material* material = gRenderer.GetMaterial(name, true);
        ASSERT_NE(material, nullptr) << name;
        ASSERT_NE(material->mTexture, nullptr) << name;
        EXPECT_NE(std::string(material->mTexture->mFileName), "Color_255_0_0") << name;
    }
}

// The battle hears its mission's surroundings: the sound manager takes the
// ambient loop and the sounds heard now and then that the mission file names.
TEST_F(MissionLoadTest, TheBattleTakesItsMissionsEnvironmentalSounds)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    mBattle.mSoundManager = new ZemvaraSoundManager;
    CapturedLog log;
    ASSERT_TRUE(mBattle.StartMission()) << log.Joined();
    const EnvironmentSoundSettings& sounds = mBattle.mSoundManager->GetEnvironment();
    const fixtures::EnvironmentRecord written;
    EXPECT_EQ(std::string(static_cast<const char*>(sounds.ambientName)), written.ambientSound);
    EXPECT_EQ(std::string(static_cast<const char*>(sounds.soundName[0])), written.sounds[0]);
    EXPECT_EQ(std::string(static_cast<const char*>(sounds.soundName[1])), written.sounds[1]);
    EXPECT_EQ(sounds.interval, written.soundInterval);
    EXPECT_EQ(sounds.ambientVolume, written.ambientVolume);
}

// A root that counts the front end's steps.
class CountingRoot : public ProcessContainer
{
public:
    void Process(float dt) override
    {
        mSteps.push_back(dt);
        ProcessContainer::Process(dt);
    }
    std::vector<float> mSteps;
};

TEST_F(MissionLoadTest, TheFrontEndStepsItsScreensEveryFrame)
{
    ASSERT_TRUE(mDisplayStarted);
    UIManager& ui = *mBattle.mDisplay->mUIManager;
    ui.DeleteRoot();
    auto* root = new CountingRoot;
    ui.mRoot = root;
    EXPECT_TRUE(mBattle.UpdateShell(0.25f));
    EXPECT_EQ(root->mSteps, std::vector<float>{0.25f});
}

TEST_F(MissionLoadTest, AStartThatFailsReturnsToTheMainMenuWithTheStockTextAndAReason)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission(false);
    mBattle.mStartMissionRequested = true;
    EXPECT_FALSE(mBattle.UpdateShell(0.25f));
    EXPECT_FALSE(mBattle.mStartMissionRequested);
    ExpectTheMainMenuWithTheFailedStartQuestion();
}

TEST_F(MissionLoadTest, TheLocalSideChoosesTheBattleInterface)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_TRUE(mBattle.StartMission());
    struct Case
    {
        const char* name;
        int localForce;
        const char* root;
    };
    // ridge1: force 1 the United States, force 2 China.
    const std::vector<Case> cases = {
        {"side 2", 2, "ChinaInterface"},
        {"side 1", 1, "USInterface"},
        {"no local force", 4, "USInterface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules().mLocalForce = c.localForce;
        mBattle.LoadBattleInterface();
        EXPECT_EQ(RootName(), c.root);
    }
}

TEST_F(MissionLoadTest, ADateStampMismatchStopsBeforeTheWorldIsBuilt)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission(false);
    CapturedLog log;
    EXPECT_FALSE(mBattle.StartMission());
    EXPECT_EQ(log.Count("[MISSION LOAD]: Mission datestamp ("), 1);
    EXPECT_EQ(mBattle.mObjectManager, nullptr);
    EXPECT_EQ(mBattle.mTerrain, nullptr);
    EXPECT_NE(mBattle.mState, kStateBattle);
    EXPECT_FALSE(Rules().mGameStarted);
    // The loading layout is up.
    EXPECT_EQ(RootName(), "InGame");
}

TEST_F(MissionLoadTest, AFileThatEndsInItsObjectsFailsTheLoadAndKeepsTheManagerUntilUnloaded)
{
    ASSERT_TRUE(mDisplayStarted);
    // The stamp is there; the file ends inside the environment.
    WriteMission(true, 200);
    CapturedLog log;
    EXPECT_FALSE(mBattle.StartMission());
    EXPECT_EQ(log.Count("[MISSION LOAD]: Unable to load game objects and templates"), 1);
    EXPECT_NE(mBattle.mObjectManager, nullptr);
    EXPECT_EQ(mBattle.mTerrain, nullptr);
    EXPECT_EQ(mBattle.mObserver, nullptr);
    mBattle.UnloadMission();
    EXPECT_EQ(mBattle.mObjectManager, nullptr);
    // Nothing left to unload.
    mBattle.UnloadMission();
    EXPECT_EQ(mBattle.mObjectManager, nullptr);
}

TEST_F(MissionLoadTest, AWorldLoadedForTheBriefingStaysThroughTheStart)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    mBattle.LoadMission(MissionPath().c_str());
    ObjectManager* objects = mBattle.mObjectManager;
    Terrain* terrain = mBattle.mTerrain;
    Observer* observer = mBattle.mObserver;
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(observer, nullptr);
    // The fog range of a new terrain, until the mission's materials and
    // environment are read at the start.
    EXPECT_EQ(terrain->mFogNear, 475.0f);
    EXPECT_EQ(terrain->mFogFar, 525.0f);
    EXPECT_EQ(mBattle.mMainCamera->mPosition, observer->mPosition);

    ASSERT_TRUE(mBattle.StartMission());
    EXPECT_EQ(mBattle.mObjectManager, objects);
    EXPECT_EQ(mBattle.mTerrain, terrain);
    EXPECT_EQ(mBattle.mObserver, observer);
    EXPECT_EQ(mBattle.mState, kStateBattle);
}

TEST_F(MissionLoadTest, TheBriefingShowsTheObjectiveOfTheWorldsCreationAndTheStartAddsNoOther)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    mDir.Write("objectives.txt", "\"OBJ_DESTROY_ALL\" \"1. Destroy all enemy forces.\"\n");
    ASSERT_TRUE(Rules().mStrings.Load(String(mDir.Win("objectives.txt").c_str())));
    mBattle.LoadMission(MissionPath().c_str());

    // What the briefing reads when it is shown after the load.
    String texts[MissionBriefObjectives::kShown];
    bool done[MissionBriefObjectives::kShown];
    MissionBriefObjectives::ReadLocalObjectives(texts, done);
    EXPECT_STREQ(texts[0], "1. Destroy all enemy forces.");
    EXPECT_FALSE(done[0]);
    EXPECT_EQ(texts[1].Length(), 0);

    // The start keeps the briefing's world: its creation's handlers do not
    // run a second time.
    ASSERT_TRUE(mBattle.StartMission());
    EXPECT_EQ(Rules().mForceObjectives[1].size(), 1u);
    EXPECT_EQ(mBattle.mArbiter->mScriptVM.mObjectiveCounter, 1);
}

TEST_F(MissionLoadTest, EndPicturesFollowTheSideAndTheResult)
{
    struct Case
    {
        int side;
        int result;
        const char* picture;
    };
    const std::vector<Case> cases = {
        {2, Force::kWon, "Victory-CH.BMP"}, {1, Force::kWon, "Victory-US.BMP"},
        {3, Force::kWon, "Victory-US.BMP"}, {2, Force::kLost, "Defeat-CH.BMP"},
        {1, Force::kLost, "Defeat-US.BMP"}, {1, 0, "Defeat-US.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.result));
        EXPECT_STREQ(GameApp::GetEndPictureName(c.side, c.result), c.picture);
    }
    EXPECT_STREQ(GameApp::GetEndMovieName(1), "USEnd.mpg");
    EXPECT_STREQ(GameApp::GetEndMovieName(2), "CHEnd.mpg");
    EXPECT_STREQ(mBattle.GetResultVoicePath(1, Force::kWon), "\\va_s1.wav");
    EXPECT_STREQ(mBattle.GetResultVoicePath(2, Force::kLost), "\\ca_f1.wav");
    EXPECT_STREQ(mBattle.GetResultVoicePath(1, 0), "");
}

TEST_F(MissionLoadTest, TheEndOfABattleRebuildsTheFrontEndOnTheReport)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_TRUE(mBattle.StartMission());
    Decide(2, Force::kWon);
    KitLibrary* battleKits = mBattle.mKitLibrary;

    EXPECT_TRUE(mBattle.EndSinglePlayerGame());
    EXPECT_EQ(mBattle.mState, kStateShell);
    EXPECT_EQ(mBattle.mObjectManager, nullptr);
    EXPECT_EQ(mBattle.mTerrain, nullptr);
    EXPECT_EQ(mBattle.mObserver, nullptr);
    EXPECT_EQ(mBattle.mJournalManager, nullptr);
    EXPECT_EQ(mBattle.mControlPanel, nullptr);
    ASSERT_NE(mBattle.mKitLibrary, nullptr);
    EXPECT_NE(mBattle.mKitLibrary, battleKits);
    ASSERT_NE(mBattle.mScreenSwitcher, nullptr);
    EXPECT_EQ(mBattle.mScreenSwitcher->mCurrentIndex, ScreenSwitcher::kAAR);
    EXPECT_EQ(RootName(), "FrontEnd");
    EXPECT_TRUE(mBattle.mDisplay->mShowCursor);
    EXPECT_TRUE(mBattle.mFlags & kAppDamageEnabled);

    // The front end runs: nothing more to end.
    ScreenSwitcher* switcher = mBattle.mScreenSwitcher;
    EXPECT_FALSE(mBattle.EndSinglePlayerGame());
    EXPECT_FALSE(mBattle.EndMultiplayerGame());
    EXPECT_EQ(mBattle.mScreenSwitcher, switcher);
}

TEST_F(MissionLoadTest, AVictoryDeclaredBeforeAnyFightCountsNoKillsOrLosses)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_TRUE(mBattle.StartMission());
    ASSERT_NE(Rules().mRoster, nullptr);
    // As the console's "GameOverMan" declares it.
    mBattle.mArbiter->DeclareVictory(Rules().mLocalForce);
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    const Force* local = Rules().GetLocalForce();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->mResult, Force::kWon);

    EXPECT_TRUE(mBattle.EndSinglePlayerGame());
    const ForceRoster& roster = *Rules().mRoster;
    EXPECT_GT(roster.GetForceVehicleTotal(local), 0);
    EXPECT_EQ(roster.GetForceVehiclesLost(local), 0);
    EXPECT_GT(roster.GetEnemyVehicleTotal(local->mTeam), 0);
    EXPECT_EQ(roster.GetEnemyVehiclesLost(local->mTeam), 0);
}

TEST_F(MissionLoadTest, OnlyTheLastScenarioOfACampaignWonPlaysTheEndMovie)
{
    ASSERT_TRUE(mDisplayStarted);
    // A one-frame movie for the United States; none for China.
    fixtures::MovieLayout layout;
    layout.frames = 25;
    mDir.MakeDir("Videos");
    ASSERT_TRUE(fixtures::WriteMovie(mDir.Posix("Videos/USEnd.mpg"), layout,
                                     [](int, const fixtures::MoviePlanes&) {}));
    struct Case
    {
        const char* name;
        int localForce;
        int scenario;
        int result;
        bool multiplayer;
        AppState state;
        bool cursor;
    };
    // ridge1: force 1 the United States, force 2 China; the campaign has
    // three scenarios.
    const std::vector<Case> cases = {
        {"last won, US", 1, 2, Force::kWon, false, kStateMovie, false},
        {"earlier won", 1, 1, Force::kWon, false, kStateShell, true},
        {"last lost", 1, 2, Force::kLost, false, kStateShell, true},
        {"last won, China: no movie file", 2, 2, Force::kWon, false, kStateShell, true},
        {"last won in a network game", 1, 2, Force::kWon, true, kStateShell, true},
    };
    WriteMission();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete mBattle.mScreenSwitcher;
        mBattle.mScreenSwitcher = nullptr;
        mBattle.SetState(kStateShell);
        ASSERT_TRUE(mBattle.StartMission());
        auto* campaign = new Campaign(String("Test"));
        campaign->mScenarioCount = 3;
        Rules().mCampaign = campaign;
        Rules().mScenarioIndex = c.scenario;
        Decide(c.localForce, c.result);

        EXPECT_TRUE(c.multiplayer ? mBattle.EndMultiplayerGame() : mBattle.EndSinglePlayerGame());
        EXPECT_EQ(mBattle.mState, c.state);
        EXPECT_EQ(mBattle.mDisplay->mShowCursor, c.cursor);
        EXPECT_EQ(mBattle.mMoviePlayer->IsOpen(), c.state == kStateMovie);
        ASSERT_NE(mBattle.mScreenSwitcher, nullptr);
        if (c.state == kStateMovie) {
            // The film is what shows: the report comes up when it ends (a
            // click stops it), and only then takes the input.
            EXPECT_EQ(mBattle.mScreenSwitcher->GetCurrentScreen(), nullptr);
            EXPECT_NE(dynamic_cast<MovieInputHandler*>(mBattle.mInputHandler), nullptr);
            mBattle.mInputHandler->MouseUp(320, 240, 1, false, false, false);
            mBattle.UpdateMovie(0.0f);
            EXPECT_EQ(mBattle.mState, kStateShell);
            EXPECT_TRUE(mBattle.mDisplay->mShowCursor);
            ASSERT_NE(mBattle.mScreenSwitcher, nullptr);
        }
        EXPECT_EQ(mBattle.mScreenSwitcher->mCurrentIndex,
                  c.multiplayer ? ScreenSwitcher::kMPAAR : ScreenSwitcher::kAAR);
        EXPECT_NE(mBattle.mScreenSwitcher->GetCurrentScreen(), nullptr);
        mBattle.mMoviePlayer->Close();
        Rules().mCampaign = nullptr;
        delete campaign;
    }
}

TEST_F(MissionLoadTest, AFrontEndThatCannotBeRebuiltEndsTheProgram)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_TRUE(mBattle.StartMission());
    Decide(1, Force::kLost);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the fixture again and ends without removing its scratch
    // folder: it makes it inside this test's folder.
    apptest::EnvGuard tmp("TMPDIR", mDir.Posix());
    struct Case
    {
        const char* name;
        bool failSwitcher;
        bool failKits;
    };
    for (const Case c : {Case{"no switcher", true, false}, Case{"no kit library", false, true}}) {
        SCOPED_TRACE(c.name);
        mBattle.mFailSwitcher = c.failSwitcher;
        mBattle.mFailKits = c.failKits;
        EXPECT_EXIT(mBattle.EndSinglePlayerGame(), testing::ExitedWithCode(1), "");
    }
}

TEST_F(MissionLoadTest, ANewResultIsAnnouncedWithTheMissionEndText)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_TRUE(mBattle.StartMission());
    MissionEndDialog dialog;
    dialog.mWonCaption = "The ridge is ours.";
    dialog.mLostCaption = "The ridge is lost.";
    struct Case
    {
        const char* name;
        int result;
        bool withDialog;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"won", Force::kWon, true, "The ridge is ours."},
        {"lost", Force::kLost, true, "The ridge is lost."},
        {"undecided result", 0, true, ""},
        {"lost, no dialog", Force::kLost, false, ""},
    };
    TextPanel& panel = *mBattle.mDisplay->mTextPanel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mBattle.mDisplay->mUIManager->mMissionEndDialog = c.withDialog ? &dialog : nullptr;
        Decide(1, c.result);
        Rules().mMissionDecided = true;
        mBattle.mEndDelay = 0.0f;
        mBattle.mFlags |= kAppDamageEnabled;
        panel.Clear();

        EXPECT_TRUE(mBattle.UpdateBattle(0.1f));
        EXPECT_EQ(mBattle.mEndDelay, 4.5f);
        EXPECT_EQ(mBattle.mFlags & kAppDamageEnabled, 0u);
        ASSERT_EQ(panel.mLineCount, 1);
        EXPECT_STREQ(panel.mLines.At(0), c.line);
        // Announced once: the next frame only counts down.
        EXPECT_TRUE(mBattle.UpdateBattle(0.1f));
        EXPECT_EQ(panel.mLineCount, 1);
    }
    mBattle.mDisplay->mUIManager->mMissionEndDialog = nullptr;
}

TEST_F(MissionLoadTest, ANetworkGameThatEndsDuringTheLoadReturnsToTheSetUpScreen)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    mBattle.mDisconnectTexts[1] = "The host has left.";
    struct Case
    {
        const char* name;
        int mode;
        bool server;
        bool stockText; // else disconnect text 1
    };
    const std::vector<Case> cases = {
        {"single player", kSessionSinglePlayer, false, true},
        {"host", kSessionNetworked, true, true},
        {"client", kSessionNetworked, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mBattle.PrepareMissionLoad();
        mBattle.LoadMission(MissionPath().c_str());
        ASSERT_NE(mBattle.mObjectManager, nullptr);
        Rules().SetSessionMode(c.mode, c.server);

        mBattle.SetState(kStateBattle);
        EXPECT_FALSE(mBattle.AbortMissionLoad());
        ASSERT_NE(mBattle.mObjectManager, nullptr);
        mBattle.SetState(kStateShell);
        EXPECT_TRUE(mBattle.AbortMissionLoad());

        EXPECT_EQ(mBattle.mObjectManager, nullptr);
        EXPECT_EQ(mBattle.mTerrain, nullptr);
        EXPECT_EQ(mBattle.mJournalManager, nullptr);
        EXPECT_NE(mBattle.mKitLibrary, nullptr);
        EXPECT_EQ(RootName(), "FrontEnd");
        ASSERT_NE(mBattle.mScreenSwitcher, nullptr);
        EXPECT_EQ(mBattle.mScreenSwitcher->mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
        ASSERT_NE(mBattle.mInputHandler, nullptr);
        EXPECT_EQ(mBattle.mInputHandler->mFrontEndStatus, 5);
        const UIManager& ui = *mBattle.mDisplay->mUIManager;
        EXPECT_EQ(ui.GetPopupText(), c.stockText ? ui.mDialogTexts[5] : String("The host has left."));
        EXPECT_EQ(mBattle.mDisplay->mUIManager->GetPopupMode(), 1);
        EXPECT_TRUE(mBattle.mDisplay->mShowCursor);
    }
}

TEST_F(MissionLoadTest, PauseStopsTheCameraObject)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_TRUE(mBattle.StartMission());
    Observer& observer = *mBattle.mObserver;
    observer.MoveForward();
    observer.MoveUp();
    observer.TurnLeft();
    observer.PitchUp();
    ASSERT_NE(observer.mThrust, Vector3(0.0f, 0.0f, 0.0f));
    mBattle.Pause();
    EXPECT_TRUE(mBattle.mClock->mPaused);
    EXPECT_EQ(observer.mThrust, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(observer.mRates, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(MissionLoadTest, ADamagedMissionTerrainOrKitEndsInTheMainMenuOrPlays)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_TRUE(sampledata::WriteVehicles(mDir.Path()));
    SetMillisecondSource(screentest::FakeMillisecondSource);
    using enum DamagedStart;
    const DamagedFile cases[] = {
        {"mission cut in its header", "scenarios/ridge1.qve", true, 0.0, kFails},
        {"mission cut in its objects", "scenarios/ridge1.qve", true, 0.3, kFails},
        {"mission cut before its end", "scenarios/ridge1.qve", true, 0.99, kFails},
        {"mission byte flipped in its header", "scenarios/ridge1.qve", false, 0.0, kFails},
        {"mission byte flipped early", "scenarios/ridge1.qve", false, 0.05, kEither},
        {"mission byte flipped in the middle", "scenarios/ridge1.qve", false, 0.5, kEither},
        {"mission byte flipped late", "scenarios/ridge1.qve", false, 0.9, kEither},
        {"terrain cut in its header", "terrain/Sample.tgf", true, 0.0, kFails},
        {"terrain cut in its middle", "terrain/Sample.tgf", true, 0.5, kFails},
        {"terrain byte flipped in its middle", "terrain/Sample.tgf", false, 0.5, kEither},
        {"kit list cut", "tank.rsc", true, 0.5, kEither},
        {"kit cut in its header", "Models/Vehicles/tank_fw1.kit", true, 0.01, kEither},
        {"kit byte flipped in its middle", "Models/Vehicles/tank_fw1.kit", false, 0.5, kEither},
    };
    const auto start = [this] { mBattle.mStartMissionRequested = true; };
    for (const DamagedFile& c : cases)
        StartDamaged(c, start);

    // The map packed, in place of the plain one.
    const std::string plain = mDir.Read("terrain/Sample.tgf");
    const std::vector<uint8_t> packed = HuffmanWriter::Encode(std::vector<uint8_t>(plain.begin(), plain.end()));
    std::filesystem::remove(mDir.Path() / "terrain/Sample.tgf");
    mDir.Write("terrain/Sample.tgz", std::string(packed.begin(), packed.end()));
    const DamagedFile packedCases[] = {
        {"packed terrain cut in its codes", "terrain/Sample.tgz", true, 0.001, kFails},
        {"packed terrain cut in its middle", "terrain/Sample.tgz", true, 0.5, kFails},
        {"packed terrain byte flipped in its middle", "terrain/Sample.tgz", false, 0.5, kEither},
    };
    for (const DamagedFile& c : packedCases)
        StartDamaged(c, start);
}

// A mission that cannot be loaded says which file and why in the game's box
// and ends in the main menu: a missing terrain file, an elevation layer
// claiming a map of 102400 x 1 cells (whose material map has the bytes of
// the real 320 x 320) and a missing mission file. A forest whose outline
// reaches +-1e30 (once a load of some four billion tree rows) is kept to
// the map, and the mission plays.
TEST_F(MissionLoadTest, AMissionThatCannotLoadSaysWhyAndEndsInTheMainMenu)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    struct Case
    {
        const char* name;
        std::function<bool(const TempFolder&)> damage;
        std::vector<std::string> shown;  // empty: the mission plays
    };
    const auto patchMission = [](const TempFolder& dir, const std::function<bool(std::string&)>& patch) {
        std::string bytes = dir.Read("scenarios/ridge1.qve");
        if (!patch(bytes))
            return false;
        dir.Write("scenarios/ridge1.qve", bytes);
        return true;
    };
    const Case cases[] = {
        {"terrain file missing",
         [](const TempFolder& dir) { return std::filesystem::remove(dir.Path() / "terrain/Sample.tgf"); },
         {"Mission ridge1.qve cannot be loaded", "Sample.tgf cannot be read"}},
        {"forest outline at +-1e30",
         [&](const TempFolder& dir) {
             return patchMission(dir, [](std::string& bytes) {
                 return ReplaceFloatPair(bytes, 900.0f, missions::FileY(4230.0f), 1e30f, -1e30f);
             });
         },
         {}},
        {"map of 102400 x 1 cells",
         [&](const TempFolder& dir) {
             return patchMission(dir, [](std::string& bytes) {
                 const size_t name = bytes.find(sampledata::kSampleTerrainName);
                 if (name == std::string::npos)
                     return false;
                 const int32_t sizes[2] = {102400, 1};
                 std::memcpy(&bytes[name + 256], sizes, sizeof sizes);
                 return true;
             });
         },
         {"Mission ridge1.qve cannot be loaded", "map size 102400 x 1"}},
        {"mission file missing",
         [](const TempFolder& dir) { return std::filesystem::remove(dir.Path() / "scenarios/ridge1.qve"); },
         {"Mission ridge1.qve cannot be loaded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteMission();
        ASSERT_TRUE(c.damage(mDir));
        ShownBoxes boxes;
        CapturedLog log;
        mBattle.mStartMissionRequested = true;
        Frame();
        if (c.shown.empty()) {
            EXPECT_EQ(mBattle.mState, kStateBattle) << log.Joined();
            EXPECT_TRUE(ShownBoxes::Texts().empty());
            Frame();
            mBattle.EndSinglePlayerGame();
            continue;
        }
        // The game's own box says why; no window of the system's.
        std::string reason;
        ExpectTheMainMenuWithTheFailedStartQuestion(&reason);
        EXPECT_TRUE(ShownBoxes::Texts().empty());
        for (const std::string& part : c.shown)
            EXPECT_NE(reason.find(part), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\\'), std::string::npos) << reason;
        EXPECT_EQ(log.Count("[LOAD FAULT] " + reason), 1) << log.Joined();
    }
}

TEST_F(MissionLoadTest, ADamagedSavedGameEndsInTheMainMenuOrPlays)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_NO_FATAL_FAILURE(StartTheIndexedMission());
    ASSERT_NE(mBattle.mJournalManager, nullptr);
    ASSERT_TRUE(mBattle.mJournalManager->Save(mDir.Win("saved.jnl").c_str()));
    mBattle.EndSinglePlayerGame();
    const auto load = [this] {
        mBattle.mReplayFile = PathName(mDir.Win("saved.jnl").c_str());
        mBattle.mJournalLoadPending = true;
    };
    using enum DamagedStart;
    const DamagedFile cases[] = {
        {"journal empty", "saved.jnl", true, 0.0, kFails},
        {"journal cut in its mission", "saved.jnl", true, 0.01, kFails},
        {"journal cut in the middle", "saved.jnl", true, 0.5, kFails},
        {"journal cut before its end", "saved.jnl", true, 0.999, kFails},
        {"journal byte flipped in its first section", "saved.jnl", false, 0.0, kFails},
        {"journal byte flipped early", "saved.jnl", false, 0.1, kEither},
        {"journal byte flipped in the middle", "saved.jnl", false, 0.5, kEither},
        {"journal byte flipped late", "saved.jnl", false, 0.95, kEither},
    };
    for (const DamagedFile& c : cases)
        StartDamaged(c, load);

    // The box names the saved battle, or why its mission does not load;
    // never the reason of an earlier failed start.
    struct Case
    {
        const char* name;
        std::function<void()> damage;
        const char* reason;
    };
    const std::string pristine = mDir.Read("saved.jnl");
    const std::string terrain = mDir.Read("terrain/Sample.tgf");
    const Case reasons[] = {
        {"journal empty", [this] { mDir.Write("saved.jnl", ""); }, "The saved battle saved.jnl cannot be loaded."},
        {"journal cut after its mission", [&] { mDir.Write("saved.jnl", pristine.substr(0, pristine.find("[Arbiter]"))); },
         "The saved battle saved.jnl cannot be loaded."},
        {"its mission's terrain missing",
         [this] { ASSERT_TRUE(std::filesystem::remove(mDir.Path() / "terrain/Sample.tgf")); },
         "Mission ridge1.qve cannot be loaded: the terrain file"},
    };
    for (const Case& c : reasons) {
        SCOPED_TRACE(c.name);
        // An earlier start failed for a reason of its own.
        Rules().mMission.mDateStamp += 1;
        mBattle.mStartMissionRequested = true;
        Frame();
        Rules().mMission.mDateStamp -= 1;
        c.damage();
        load();
        Frame();
        std::string reason;
        ExpectTheMainMenuWithTheFailedStartQuestion(&reason);
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        mDir.Write("saved.jnl", pristine);
        mDir.Write("terrain/Sample.tgf", terrain);
    }
}

// A start that fails fought no battle: from the menus or from a saved
// battle, the log says that it did not start and shows no report, and
// nothing is counted, neither a loss nor a win, neither in the campaign's
// file nor in the game. The saved battle here had been won and had lost a
// commander of the campaign; its file is refused after its rules.
TEST_F(MissionLoadTest, AStartThatFailsCountsNoBattle)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_NO_FATAL_FAILURE(StartTheIndexedMission());
    Force* local = Rules().GetLocalForce();
    CommanderList* commanders = Rules().GetCommanderList(Rules().mLocalForce);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(commanders, nullptr);
    local->mResult = Force::kWon;
    commanders->mProfiles[3].mLost = true;
    ASSERT_NE(mBattle.mJournalManager, nullptr);
    ASSERT_TRUE(mBattle.mJournalManager->Save(mDir.Win("won.jnl").c_str()));
    local->mResult = Force::kUndecided;
    commanders->mProfiles[3].mLost = false;
    mBattle.EndSinglePlayerGame();
    const std::string saved = mDir.Read("won.jnl");
    const size_t observer = saved.find("[Observer]");
    ASSERT_NE(observer, std::string::npos);
    mDir.Write("won.jnl", saved.substr(0, observer));

    WriteFrontEndWithTheReport();
    auto* campaign = new Campaign(String("Ridge"));
    // The first of three scenarios being played, not a replay.
    campaign->mSide = 1;
    campaign->mScenarioCount = 3;
    campaign->mReplayFlag = 0;
    ASSERT_TRUE(campaign->SaveCampaignStatus());
    const std::string status = mDir.Read("save/Ridge/campaign.svc");
    Rules().mCampaign = campaign;
    Rules().mScenarioIndex = 0;
    const std::string terrain = mDir.Read("terrain/Sample.tgf");

    struct Case
    {
        const char* name;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"the mission's terrain missing, from the menus",
         [this] {
             ASSERT_TRUE(std::filesystem::remove(mDir.Path() / "terrain/Sample.tgf"));
             mBattle.mStartMissionRequested = true;
         }},
        {"a saved battle refused",
         [this] {
             mBattle.mReplayFile = PathName(mDir.Win("won.jnl").c_str());
             mBattle.mJournalLoadPending = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        c.start();
        Frame();
        std::string reason;
        ExpectTheMainMenuWithTheFailedStartQuestion(&reason);
        EXPECT_EQ(log.Count("AAR: "), 0) << log.Joined();
        EXPECT_EQ(log.Count("GameApp: the mission did not start, no battle was fought: " + reason + "\n"), 1)
            << log.Joined();
        EXPECT_EQ(mBattle.mJournalManager, nullptr);
        EXPECT_EQ(mDir.Read("save/Ridge/campaign.svc"), status);
        EXPECT_EQ(campaign->mCurrent, 0);
        EXPECT_EQ(campaign->mReplayFlag, 0);
        for (int i = 0; i < Campaign::kCommanderCount; ++i)
            EXPECT_EQ(campaign->mCommanderLost[i], Campaign::kNeverLost) << "commander " << i;
        mDir.Write("terrain/Sample.tgf", terrain);
    }
}

// Each battle of a session starts from a seed of its own; a saved game's
// battle from the seed its restored world gives, whatever the session's, so
// that it plays on alike wherever it is loaded.
TEST_F(MissionLoadTest, EachBattleTakesAFreshSeedAndASavedGameTheSeedOfItsWorld)
{
    ASSERT_TRUE(mDisplayStarted);
    WriteMission();
    ASSERT_NO_FATAL_FAILURE(StartTheIndexedMission());
    const uint32_t first = mBattle.mBattleSeed;
    ASSERT_NE(mBattle.mJournalManager, nullptr);
    ASSERT_TRUE(mBattle.mJournalManager->Save(mDir.Win("saved.jnl").c_str()));
    mBattle.EndSinglePlayerGame();
    ASSERT_TRUE(mBattle.StartMission());
    EXPECT_NE(mBattle.mBattleSeed, first);
    mBattle.EndSinglePlayerGame();

    uint32_t seeds[2] = {};
    uint64_t sums[2] = {};
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        mBattle.mReplayFile = PathName(mDir.Win("saved.jnl").c_str());
        mBattle.mJournalLoadPending = true;
        Frame();
        ASSERT_EQ(mBattle.mState, kStateBattle);
        seeds[load] = mBattle.mBattleSeed;
        sums[load] = WorldChecksum::OfBattle();
        mBattle.EndSinglePlayerGame();
    }
    EXPECT_EQ(seeds[0], seeds[1]);
    EXPECT_EQ(sums[0], sums[1]);
}

} // namespace
