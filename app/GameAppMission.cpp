// The mission's start by load messages, its load steps as the router runs
// them, the way back to the front end when a network game ends during the
// load, and the end of a battle.
#include <new>

#include "app/Clock.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "app/TextPanel.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "core/ResourceFileList.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "sound/CDAudio.h"
#include "sound/ZemvaraSoundManager.h"
#include "world/ObjectManager.h"

namespace {

// Layout files of the resource list.
constexpr int kLayoutChinaInterface = 1;
constexpr int kLayoutUSInterface = 2;
// The side whose battle interface is the Chinese one.
constexpr int kSideChina = 2;
// Texts of the in-game message box.
constexpr int kDialogMissionFailed = 2;
constexpr int kDialogGameEnded = 5;
// What the message box asks (InputHandler::mFrontEndStatus).
constexpr int kStatusMissionFailed = 4;
constexpr int kStatusDisconnected = 5;

void LogMissionFileLine(const char* what, const char* missionFile)
{
    gLogStream << "[MISSION LOAD]: " << what << " \"" << (missionFile != nullptr ? missionFile : "") << "\"\n";
    gLogStream.Flush();
}

} // namespace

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
    const bool ranGame =
        mRulesEngine != nullptr && (mRulesEngine->mSessionMode == kSessionSinglePlayer || mRulesEngine->mIsServer);
    UnloadMission();
    delete mKitLibrary;
    mKitLibrary = nullptr;
    if (mDisplay != nullptr && mDisplay->mTextPanel != nullptr)
        mDisplay->mTextPanel->Clear();
    if (mDisplay != nullptr)
        ResetDisplayOrExit(false);
    gRenderer.ClearViewport();
    gRenderer.Flip();
    SetState(kStateShell);
    // The screen switcher finds its screens in the new layout here once the
    // screens exist.
    if (!RestoreFrontEndAfterMission())
        return false;
    // The switcher shows the multiplayer set-up screen here once the screens
    // exist.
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
    // The battle's display mode, the loading screen with its layout and the
    // preloaded effects come with the battle; the front end's state, a
    // fresh model-kit cache and the journal manager are made here.
    delete mKitLibrary;
    mKitLibrary = new (std::nothrow) KitLibrary;
    SetState(kStateShell);
    if (mJournalManager == nullptr)
        mJournalManager = new (std::nothrow) JournalManager;
}

bool GameApp::CreateWorld(const char* missionFile)
{
    if (mObjectManager != nullptr)
        return true;
    LogMissionFileLine("No world can be built yet from", missionFile);
    return false;
}

bool GameApp::LoadMissionData(const char* missionFile)
{
    if (mTerrain != nullptr)
        return true;
    LogMissionFileLine("No terrain can be read yet from", missionFile);
    return false;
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
        mDisplay->mUIManager->LoadLayout(mResourceFiles->GetPath(china ? kLayoutChinaInterface : kLayoutUSInterface));
    gRenderer.Flip();
    // The switcher shows the loading screen of the new layout here once the
    // screens exist.
    mDisplay->Present();
}

void GameApp::StartGame()
{
    // The battle interface, the viewport, the view mode, the game-start
    // script event, the first platoon's selection, the roster and the
    // environmental sounds come with the battle.
    mEndDelay = 0.0f;
    SetState(kStateBattle);
    if (mDisplay != nullptr)
        mDisplay->UpdateCursorMode();
    if (mRulesEngine != nullptr) {
        mRulesEngine->mVictoryCheckOff = false;
        mRulesEngine->mFogOfWar = true;
        mRulesEngine->mChessMatch = false;
    }
    mFlags = (mFlags | kAppShowAllObjects | kAppDamageEnabled) & ~kAppShowBoundingBoxes;
    if (mArbiter != nullptr)
        mArbiter->mFireEnabled = true;
    if (mSoundManager != nullptr && mSoundManager->GetCDAudio() != nullptr)
        mSoundManager->GetCDAudio()->Stop();
    // Game time starts at 0 with a first step of one frame, not the time
    // the load took.
    if (mClock != nullptr) {
        mClock->mPaused = true;
        mClock->Tick();
        mClock->mGameTime = 0.0f;
        mClock->mPaused = false;
    }
}

void GameApp::UnloadMission()
{
    // The camera object and the terrain go first once missions have them.
    delete mObjectManager;
    mObjectManager = nullptr;
}

bool GameApp::RestoreFrontEndAfterMission()
{
    LoadFrontEndLayout();
    mKitLibrary = new (std::nothrow) KitLibrary;
    if (mKitLibrary == nullptr)
        return false;
    mControlPanel = nullptr;
    delete mJournalManager;
    mJournalManager = nullptr;
    return true;
}

bool GameApp::EndGame()
{
    if (mScreenSwitcher != nullptr)
        return false;
    mViewMode = 0;
    if (mDisplay != nullptr && mDisplay->mTextPanel != nullptr)
        mDisplay->mTextPanel->Clear();
    if (mDisplay != nullptr)
        ResetDisplayOrExit(false);
    // The victory or defeat picture stays up from here on while the mission
    // unloads, once battles have one.
    if (mSoundManager != nullptr && mSoundManager->GetCDAudio() != nullptr)
        mSoundManager->GetCDAudio()->Stop();
    UnloadMission();
    delete mKitLibrary;
    mKitLibrary = nullptr;
    if (mSoundManager != nullptr)
        mSoundManager->DeleteAllSounds();
    if (!RestoreFrontEndAfterMission())
        return false;
    SetState(kStateShell);
    if (mDisplay != nullptr) {
        mDisplay->UpdateCursorMode();
        mDisplay->mShowCursor = true;
    }
    if (mRulesEngine != nullptr)
        mRulesEngine->mVictoryCheckOff = false;
    mFlags |= kAppDamageEnabled;
    return true;
}

bool GameApp::EndSinglePlayerGame()
{
    // The after-action report and, after a campaign's last battle won, the
    // side's end movie follow here once the screens exist.
    return EndGame();
}

bool GameApp::EndMultiplayerGame()
{
    return EndGame();
}

void GameApp::RecoverFromFailedStart()
{
    delete mScreenSwitcher;
    mScreenSwitcher = nullptr;
    EndSinglePlayerGame();
    if (mInputHandler != nullptr)
        mInputHandler->mFrontEndStatus = kStatusMissionFailed;
    if (UIManager* ui = mDisplay != nullptr ? mDisplay->mUIManager : nullptr)
        ui->ShowPopup(true, kDialogMissionFailed, 0);
}
