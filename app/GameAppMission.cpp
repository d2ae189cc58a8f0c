// The mission's start by load messages, its load steps as the router runs
// them, the way back to the front end when a network game ends during the
// load, and the end of a battle.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <new>

#include "app/Display.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "app/ProgramEntry.h"
#include "app/TextPanel.h"
#include "common/renderer/Camera.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/Renderer.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "core/ResourceFileList.h"
#include "game/Arbiter.h"
#include "game/Campaign.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/LoadFault.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "game/Sides.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkManager.h"
#include "screens/ControlPanel.h"
#include "screens/OverlayRepaintTimer.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "sound/CDAudio.h"
#include "sound/MoviePlayer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "units/Gibs.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"

namespace {

// Layout files of the resource list.
constexpr int kLayoutChinaInterface = 1;
constexpr int kLayoutUSInterface = 2;
constexpr int kLayoutLoading = 3;
// Texts of the in-game message box.
constexpr int kDialogMissionFailed = 2;
constexpr int kDialogGameEnded = 5;
// What the message box asks (InputHandler::mFrontEndStatus).
constexpr int kStatusMissionFailed = 4;
constexpr int kStatusDisconnected = 5;
// The terrain's view as a battle starts: field of view in degrees, the
// two factors the terrain takes as they are, far distance; fog range.
constexpr float kTerrainFov = 60.0f;
constexpr float kTerrainAspect = 1.0f;
constexpr float kTerrainNear = 1.0f;
constexpr float kTerrainFar = 1000.0f;
constexpr float kTerrainFogNear = 475.0f;
constexpr float kTerrainFogFar = 525.0f;
// The victory or defeat picture is repainted this often while the front
// end is rebuilt, in milliseconds.
constexpr int kRepaintPeriod = 200;

// The local force's result: 1 won, 2 lost, 0 without a local force.
int LocalForceResult(const RulesEngine* rules)
{
    const Force* force = rules != nullptr ? rules->GetLocalForce() : nullptr;
    return force != nullptr ? force->mResult : 0;
}

bool HasLocalForce(const RulesEngine* rules)
{
    return rules != nullptr && rules->GetLocalForce() != nullptr;
}

// The battle seed that BRANNOCH_BATTLE_SEED fixes (a decimal number of 32
// bits), so that a test or a reported battle can be played again; nullopt
// when it is unset or holds anything else.
std::optional<uint32_t> FixedBattleSeed()
{
    const char* text = std::getenv("BRANNOCH_BATTLE_SEED");
    if (text == nullptr || *text < '0' || *text > '9')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// A seed for the next battle: the fixed one when there is one, else the
// wall clock's microseconds, folded, and never the last battle's, so two
// loads of one session, or two sessions started in the same second, do not
// play alike.
uint32_t FreshBattleSeed(uint32_t last)
{
    if (const std::optional<uint32_t> fixed = FixedBattleSeed())
        return *fixed;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const auto bits = static_cast<uint64_t>(now.count());
    const auto seed = static_cast<uint32_t>(bits ^ (bits >> 32));
    return seed != last ? seed : seed + 1;
}

// Services the network game's current manager once (its pending incoming
// messages), when the session is valid and not shutting down.
void ServiceSession(MultiplayerSession* session)
{
    if (session != nullptr && session->HasLiveManager())
        session->mCurrentManager->CheckLinks();
}

} // namespace

const char* const GameApp::kPreloadEffectMaterials[kPreloadEffectCount] = {
    "explosion.tga",      "scorchmark.tga",   "light_star.tga",
    "light_star_rot.tga", "smoke1-group.tga", "explodeflash1.tga",
    "scorchmark.tga",     "scorchmark2.tga",  "scorchmark3.tga",
    "scorchmark4.tga",    "scorchmark5.tga",  "explodering1.tga",
    "mgflash1.tga",       "mgflash2.tga",     "mgflash3.tga",
    "mgimpactgroup1.tga", "fire1.tga",        "tankmuzzleflash-group1.tga",
};

const char* const GameApp::kPreloadModelMaterials[kPreloadModelCount] = {
    "sandbag-F.CVB", "sandbag-T.CVB",       "fhcamo1.CVB",        "dscamo1.CVB",
    "blcamo1.CVB",   "selectioncorner.CVB", "targetacquired.CVB",
};

const char* GameApp::GetEndPictureName(int side, int result)
{
    if (result == Force::kWon)
        return side == kSideChina ? "Victory-CH.BMP" : "Victory-US.BMP";
    return side == kSideChina ? "Defeat-CH.BMP" : "Defeat-US.BMP";
}

const char* GameApp::GetEndMovieName(int side)
{
    return side == kSideUS ? "USEnd.mpg" : "CHEnd.mpg";
}

String GameApp::GetResultVoicePath(int side, int result) const
{
    if (result != Force::kWon && result != Force::kLost)
        return String("");
    const char* prefix = side == kSideUS ? "\\va_" : "\\ca_";
    return GetLanguageFolder() + prefix + (result == Force::kWon ? "s1.wav" : "f1.wav");
}

ScreenSwitcher* GameApp::MakeScreenSwitcher()
{
    return new (std::nothrow) ScreenSwitcher;
}

KitLibrary* GameApp::MakeKitLibrary()
{
    return new (std::nothrow) KitLibrary;
}

// ---- the start -------------------------------------------------------------------

bool GameApp::SendLoadMessage(int number, const char* missionFile)
{
    Router* router = mArbiter != nullptr ? mArbiter->GetRouter() : nullptr;
    if (router == nullptr || mRulesEngine == nullptr)
        return false;
    MessageArg target;
    MessageArg file;
    file.SetString(missionFile != nullptr ? missionFile : "");
    MessageArg none;
    router->Route(kRouteEverybody, &target, number, &file, &none);
    // A load that did not start (no handler) counts as failed too.
    return mRulesEngine->mLoading && !mRulesEngine->mLoadFailed;
}

bool GameApp::StartMission()
{
    if (mArbiter == nullptr || mArbiter->GetRouter() == nullptr || mRulesEngine == nullptr) {
        gLogStream << "GameApp: no mission can start without a game session\n";
        gLogStream.Flush();
        return false;
    }
    const String missionFile = mRulesEngine->mMission.mMissionFile;
    if (!SendLoadMessage(kMsgLoadStart, missionFile) || !SendLoadMessage(kMsgLoadObjects, missionFile) ||
        !SendLoadMessage(kMsgLoadTerrain, missionFile))
        return false;

    mArbiter->SendPostLoadMessages();
    MessageArg a1;
    MessageArg a2;
    mArbiter->SendToEverybody(kMsgGameStart, &a1, &a2);
    mPauseCount = 0;
    return mRulesEngine->mGameStarted;
}

bool GameApp::AbortMissionLoad()
{
    if (mState != kStateShell)
        return false;
    const bool ranGame = mRulesEngine != nullptr &&
                         (mRulesEngine->mSessionMode == kSessionSinglePlayer || mRulesEngine->mIsServer);
    UnloadMission();
    delete mKitLibrary;
    mKitLibrary = nullptr;
    if (mDisplay != nullptr && mDisplay->mTextPanel != nullptr)
        mDisplay->mTextPanel->Clear();
    ResetDisplayOrExit(false);
    gRenderer.ClearViewport();
    gRenderer.Flip();
    SetState(kStateShell);
    LoadFrontEndLayout();
    if (mScreenSwitcher != nullptr)
        mScreenSwitcher->FindScreens();
    else
        mScreenSwitcher = MakeScreenSwitcher();
    if (!RestoreFrontEndAfterMission())
        return false;
    if (mScreenSwitcher != nullptr)
        mScreenSwitcher->SwitchTo(ScreenSwitcher::kMultiplayerSetup);
    if (mDisplay != nullptr)
        mDisplay->Present();
    if (mInputHandler != nullptr)
        mInputHandler->mFrontEndStatus = kStatusDisconnected;
    if (UIManager* ui = mDisplay != nullptr ? mDisplay->mUIManager : nullptr) {
        if (ranGame)
            ui->ShowPopup(true, kDialogGameEnded, 1);
        else
            ui->ShowPopupText(true, mDisconnectTexts[1], 1);
    }
    if (mDisplay != nullptr) {
        mDisplay->UpdateCursorMode();
        mDisplay->mShowCursor = true;
    }
    return true;
}

void GameApp::PrepareMissionLoad()
{
    // Every battle starts from a seed of its own (a journal's battle then
    // takes the one its restored world gives).
    mBattleSeed = FreshBattleSeed(mBattleSeed);
    gLogStream << "GameApp: battle seed " << mBattleSeed << "\n";
    gLogStream.Flush();
    delete mKitLibrary;
    mKitLibrary = nullptr;
    ResetDisplayOrExit(true);
    gRenderer.ClearViewport();
    gRenderer.Flip();
    SetState(kStateShell);
    UIManager* ui = mDisplay != nullptr ? mDisplay->mUIManager : nullptr;
    if (mScreenSwitcher == nullptr) {
        LoadFrontEndLayout();
        mScreenSwitcher = MakeScreenSwitcher();
    }
    if (ui != nullptr && mResourceFiles != nullptr)
        ui->LoadLayout(mResourceFiles->GetPath(kLayoutLoading));
    gRenderer.ClearViewport();
    gRenderer.Flip();
    if (mScreenSwitcher != nullptr) {
        mScreenSwitcher->FindLoadScreen();
        mScreenSwitcher->SwitchTo(ScreenSwitcher::kLoadScreen);
    }
    if (mDisplay != nullptr)
        mDisplay->Present();
    if (mJournalManager == nullptr)
        mJournalManager = new (std::nothrow) JournalManager;
    mKitLibrary = MakeKitLibrary();
    PreloadBattleMaterials();
}

void GameApp::PreloadBattleMaterials()
{
    // The effects' and models' textures are read now rather than in the
    // battle's first explosions.
    for (const char* name : kPreloadEffectMaterials)
        gRenderer.GetMaterial(name, true);
    if (mKitLibrary != nullptr)
        Gibs::PreloadModels(*mKitLibrary);
    for (const char* name : kPreloadModelMaterials)
        gRenderer.GetMaterial(name, true);
    // The rest of the bursts' pictures (the list above has only the first
    // style's flash and ring): a bomb's burst read them in its frame.
    Gibs::PreloadTextures();
}

bool GameApp::CreateWorld(const char* missionFile)
{
    if (mObjectManager != nullptr)
        return true;
    mObjectManager = new (std::nothrow) ObjectManager;
    if (mObjectManager == nullptr)
        return false;
    // A failed read leaves the manager until the next unload.
    QVEFile reader;
    if (!reader.ReadObjects(missionFile, true, true))
        return false;
    if (mRulesEngine != nullptr)
        mRulesEngine->ClearObjectives();
    if (mArbiter != nullptr) {
        mArbiter->InitializeForces();
        mArbiter->mScriptVM.BindObjectHandlers();
        mArbiter->mScriptVM.QueueEvent10();
    }
    return true;
}

bool GameApp::LoadMissionData(const char* missionFile)
{
    if (mTerrain != nullptr)
        return true;
    // The reader stores the new terrain into mTerrain itself.
    QVEFile reader;
    if (!reader.ReadTerrain(missionFile) || mTerrain == nullptr)
        return false;
    mTerrain->SetProjection(kTerrainFov, kTerrainAspect, kTerrainNear, kTerrainFar);
    mTerrain->mFogNear = kTerrainFogNear;
    mTerrain->mFogFar = kTerrainFogFar;
    if (mArbiter == nullptr)
        return false;
    mObserver = mArbiter->CreateObserver();
    if (mObserver == nullptr)
        return false;
    if (mMainCamera != nullptr)
        mMainCamera->SetPosition(mObserver->mPosition);
    if (mSoundManager != nullptr)
        mSoundManager->SetListenerPosition(mObserver->mPosition);
    return true;
}

void GameApp::LoadMission(const char* missionFile)
{
    if (CreateWorld(missionFile))
        LoadMissionData(missionFile);
}

void GameApp::LoadBattleInterface()
{
    if (mDisplay == nullptr)
        return;
    mDisplay->Present();
    mDisplay->Present();
    mDisplay->ResetUI();
    const bool china = mRulesEngine != nullptr && mRulesEngine->GetLocalForceSide() == kSideChina;
    mDisplay->AddTextureFolder(china ? ".\\Bitmaps\\Interface\\China" : ".\\Bitmaps\\Interface\\US");
    if (mDisplay->mUIManager != nullptr && mResourceFiles != nullptr)
        mDisplay->mUIManager->LoadLayout(
            mResourceFiles->GetPath(china ? kLayoutChinaInterface : kLayoutUSInterface));
    gRenderer.Flip();
    if (mScreenSwitcher != nullptr) {
        mScreenSwitcher->FindLoadScreen();
        mScreenSwitcher->SwitchTo(ScreenSwitcher::kLoadScreen);
    }
    mDisplay->Present();
}

void GameApp::StartGame()
{
    if (mDisplay != nullptr && mDisplay->mUIManager != nullptr)
        mDisplay->mUIManager->EnterBattleInterface();
    UpdateViewport();
    mEndDelay = 0.0f;
    mLeftBattle = false;
    delete mScreenSwitcher;
    mScreenSwitcher = nullptr;
    SetState(kStateBattle);
    SetViewMode(0);
    if (mDisplay != nullptr)
        mDisplay->UpdateCursorMode();
    if (mArbiter != nullptr)
        mArbiter->QueueEvent0();
    // A saved battle shows the platoon that was selected when it was saved.
    if (mControlPanel != nullptr) {
        if (mJournalLoadPending)
            mControlPanel->RefreshSelection();
        else
            mControlPanel->SelectFirstPlatoon();
    }
    if (!mJournalLoadPending && mArbiter != nullptr)
        mArbiter->FillForceRoster();
    if (mRulesEngine != nullptr) {
        const int side = mRulesEngine->GetLocalForceSide();
        gLogStream << "GameApp: the battle starts; local force " << mRulesEngine->mLocalForce << ", side " << side
                   << (side == kSideChina ? " (China)" : side == kSideUS ? " (United States)" : "") << "\n";
        gLogStream.Flush();
    }

    // The console's debug switches start over with every battle.
    if (mRulesEngine != nullptr) {
        mRulesEngine->mVictoryCheckOff = false;
        mRulesEngine->mFogOfWar = true;
        mRulesEngine->mChessMatch = false;
    }
    mFlags = (mFlags | kAppShowAllObjects | kAppDamageEnabled) & ~kAppShowBoundingBoxes;
    mConsoleValues = ConsoleValues{};
    if (mArbiter != nullptr)
        mArbiter->mFireEnabled = true;

    if (mSoundManager != nullptr) {
        // The mission's ambient loop and the sounds it plays now and then.
        if (mTerrain != nullptr)
            mSoundManager->SetEnvironment(mTerrain->mEnvironmentSounds);
        mSoundManager->StartEnvironmentalSounds();
        if (mSoundManager->GetCDAudio() != nullptr)
            mSoundManager->GetCDAudio()->Stop();
    }
    // Game time starts at 0 with a first step of one frame, not the time
    // the load took.
    if (mClock != nullptr) {
        mClock->mPaused = true;
        mClock->Tick();
        mClock->mGameTime = 0.0f;
        mClock->mPaused = false;
    }
}

// ---- unloading -------------------------------------------------------------------

void GameApp::ReleaseWorld()
{
    // The camera object leaves the manager's tables before the manager goes.
    delete mObserver;
    mObserver = nullptr;
    delete mObjectManager;
    mObjectManager = nullptr;
    delete mTerrain;
    mTerrain = nullptr;
}

void GameApp::ReleaseTerrain()
{
    delete mTerrain;
    mTerrain = nullptr;
}

ObjectManager* GameApp::SwapObjectManager(ObjectManager* manager)
{
    ObjectManager* previous = mObjectManager;
    mObjectManager = manager;
    return previous;
}

void GameApp::UnloadMission()
{
    ReleaseWorld();
    ReleaseTerrain();
}

bool GameApp::RestoreFrontEndAfterMission()
{
    mKitLibrary = MakeKitLibrary();
    if (mKitLibrary == nullptr)
        return false;
    mControlPanel = nullptr;
    delete mJournalManager;
    mJournalManager = nullptr;
    return true;
}

// ---- the end of a battle -----------------------------------------------------------

bool GameApp::EndSinglePlayerGame()
{
    return EndGame(MissionEnd::kSinglePlayer);
}

bool GameApp::EndMultiplayerGame()
{
    return EndGame(MissionEnd::kMultiplayer);
}

bool GameApp::EndFailedStart()
{
    return EndGame(MissionEnd::kFailedStart);
}

bool GameApp::EndGame(MissionEnd end)
{
    if (mScreenSwitcher != nullptr)
        return false;
    SetViewMode(0);
    if (mDisplay != nullptr && mDisplay->mTextPanel != nullptr)
        mDisplay->mTextPanel->Clear();
    ResetDisplayOrExit(false);
    // The reset deleted the interface the control panel belonged to.
    mControlPanel = nullptr;

    // A start that failed has no result to picture: whatever result the
    // forces hold is the mission's file's or the saved battle's.
    Surface* picture = nullptr;
    if (end != MissionEnd::kFailedStart && HasLocalForce(mRulesEngine))
        picture = gRenderer.LoadBitmapSurface(
            GetEndPictureName(mRulesEngine->GetLocalForceSide(), LocalForceResult(mRulesEngine)), 0);
    bool rebuilt = false;
    {
        // Stopped and destroyed on every way out of this block.
        OverlayRepaintTimer timer;
        timer.Start(kRepaintPeriod, picture);
        if (end == MissionEnd::kMultiplayer)
            ServiceSession(mSession);
        rebuilt = RebuildFrontEnd(end);
        timer.Stop();
    }
    if (!rebuilt) {
        // Without a switcher or a kit library the front end cannot run.
        gLogStream << "GameApp: the front end could not be rebuilt after the "
                   << (end == MissionEnd::kFailedStart ? "failed start" : "battle") << "\n";
        gLogStream.Flush();
        FatalExit(mErrorTexts[0]);
        return false;
    }
    return true;
}

bool GameApp::RebuildFrontEnd(MissionEnd end)
{
    const bool fought = end != MissionEnd::kFailedStart;
    if (mSoundManager != nullptr && mSoundManager->GetCDAudio() != nullptr)
        mSoundManager->GetCDAudio()->Stop();
    if (fought && mArbiter != nullptr)
        mArbiter->UpdateRosterVehicleCounts();
    OverlayRepaintTimer::PresentChanges();
    UnloadMission();
    OverlayRepaintTimer::PresentChanges();
    delete mKitLibrary;
    mKitLibrary = nullptr;
    if (mSoundManager != nullptr)
        mSoundManager->DeleteAllSounds();
    LoadFrontEndLayout();
    OverlayRepaintTimer::PresentChanges();
    mScreenSwitcher = MakeScreenSwitcher();
    if (mScreenSwitcher == nullptr)
        return false;
    mKitLibrary = MakeKitLibrary();
    if (mKitLibrary == nullptr)
        return false;
    // With the campaign's end film the report is shown when the film ends:
    // until then the film is what shows and takes the input.
    const bool endFilm = end == MissionEnd::kSinglePlayer && WonCampaignEnd();
    if (!fought) {
        // Straight to the main menu: the report would show, and count, the
        // result the forces were loaded with.
        mScreenSwitcher->SwitchTo(ScreenSwitcher::kMainMenu);
        StartFrontEndMusic();
    } else if (!endFilm) {
        mScreenSwitcher->SwitchTo(end == MissionEnd::kMultiplayer ? ScreenSwitcher::kMPAAR
                                                                  : ScreenSwitcher::kAAR);
    }
    SetState(kStateShell);
    if (mDisplay != nullptr)
        mDisplay->UpdateCursorMode();
    delete mJournalManager;
    mJournalManager = nullptr;
    if (mDisplay != nullptr)
        mDisplay->mShowCursor = true;
    if (mRulesEngine != nullptr)
        mRulesEngine->mVictoryCheckOff = false;
    mFlags |= kAppDamageEnabled;
    if (endFilm && !PlayCampaignEndMovie())
        mScreenSwitcher->SwitchTo(ScreenSwitcher::kAAR);
    return true;
}

bool GameApp::WonCampaignEnd() const
{
    const RulesEngine* rules = mRulesEngine;
    const Campaign* campaign = rules != nullptr ? rules->mCampaign : nullptr;
    return campaign != nullptr && rules->mScenarioIndex == campaign->mScenarioCount - 1 && HasLocalForce(rules) &&
           LocalForceResult(rules) == Force::kWon;
}

bool GameApp::PlayCampaignEndMovie()
{
    if (!WonCampaignEnd())
        return false;
    if (mDisplay != nullptr)
        mDisplay->mShowCursor = false;
    const char* film = GetEndMovieName(mRulesEngine->GetLocalForceSide());
    if (mMoviePlayer != nullptr && mMoviePlayer->Open(film)) {
        SetState(kStateMovie);
        if (mMoviePlayer->Play()) {
            gLogStream << "GameApp: playing the campaign's end film " << film << "\n";
            gLogStream.Flush();
            return true;
        }
        mMoviePlayer->Close();
        SetState(kStateShell);
    }
    if (mDisplay != nullptr)
        mDisplay->mShowCursor = true;
    return false;
}

void GameApp::RecoverFromFailedStart(const std::string& reason)
{
    gLogStream << "GameApp: the mission did not start, no battle was fought: " << reason << "\n";
    gLogStream.Flush();
    delete mScreenSwitcher;
    mScreenSwitcher = nullptr;
    // EndFailedStart ends the program when it cannot make a switcher.
    EndFailedStart();
    if (mInputHandler != nullptr)
        mInputHandler->mFrontEndStatus = kStatusMissionFailed;
    // The stock text, then why, so that the player can mend the files.
    if (UIManager* ui = mDisplay != nullptr ? mDisplay->mUIManager : nullptr)
        ui->ShowPopupText(true, FailedStartText(ui->mDialogTexts[kDialogMissionFailed], reason).c_str(), 0);
}
