// The application's states: the change of state with its input handler and
// render callbacks, the per-frame update and its per-state steps, the
// routing of window messages to the user interface and the input handler,
// activation, pause and the size of the 3D view.
#include <cstdio>
#include <new>

#include "app/Display.h"
#include "app/EnemyViewLog.h"
#include "app/LeadVehicleLog.h"
#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "app/InputHandler.h"
#include "app/MovieInputHandler.h"
#include "app/Options.h"
#include "app/ProgramEntry.h"
#include "app/RenderCallbacks.h"
#include "app/ShellInputHandler.h"
#include "app/TextPanel.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "common/renderer/Viewport.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "core/Matrix4.h"
#include "core/ResourceFileList.h"
#include "core/Transform.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/LoadFault.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkManager.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Process.h"
#include "platform/win32/Window.h"
#include "screens/ControlPanel.h"
#include "screens/MissionEndDialog.h"
#include "screens/PlatoonPanel.h"
#include "screens/ProcessContainer.h"
#include "screens/ScreenSwitcher.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "sound/CDAudio.h"
#include "sound/MoviePlayer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "ui/VComponent.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"

namespace {

// One log line marks a battle's first frame, so a run can be followed from
// its log at every level.
void LogFirstBattleFrame(const RulesEngine* rules)
{
    // The mission name may be missing, with no rules engine or a null file name, and line output
    // then shows an empty pair of quotes.
    const char* mission = rules != nullptr ? static_cast<const char*>(rules->mMission.mMissionFile) : nullptr;
    gLogStream << "Battle: first frame of \"" << (mission != nullptr ? mission : "") << "\"\n";
    // Flushed at once, so the marker is in the log before the second frame begins.
    gLogStream.Flush();
}

// The first CD track of the front end's music; tracks 2 and 5 may play.
constexpr int kCDTrackBase = 0;
constexpr int kFrontEndFirstTrack = 2;
constexpr int kFrontEndSecondTrack = 5;
// Seconds between a battle's result and the end of the game.
constexpr float kBattleEndDelay = 4.5f;
// The CD track of a battle's result, after the track base, played once.
constexpr int kResultTrack = 15;
constexpr int kResultTrackMode = 1;
// The text panel's colour of the result line: white.
constexpr uint32_t kResultTextColor = 0xFFFFFF;

// The layout's mission-end dialog, when it has one.
const MissionEndDialog* FindMissionEndDialog(const Display* display)
{
    // The dynamic_cast gives null when the layout has no such dialog or has a component of another
    // type in its place; the result line then stays without a caption.
    const UIManager* ui = display != nullptr ? display->mUIManager : nullptr;
    return ui != nullptr ? dynamic_cast<const MissionEndDialog*>(ui->mMissionEndDialog) : nullptr;
}

} // namespace

// Changes state in a fixed order: render callbacks, removal of the old input handler, creation of
// the new one, its Initialize, and mState last. Until that last step mState still holds the old
// state, which the shell case needs to tell where it came from. Without a main camera only
// kStateQuit takes effect; a request for another state is dropped and mState stays as it was.
void GameApp::SetState(AppState state)
{
    // The scene callback goes to the renderer and to the main camera, so both draw the same scene.
    // The lambda uses mMainCamera without a check; each call must come after one.
    auto install = [this](Renderer::SceneCallback scene, Renderer::OverlayCallback overlay) {
        gRenderer.SetSceneCallback(scene);
        gRenderer.SetOverlayCallback(overlay);
        mMainCamera->mSceneCallback = scene;
    };

    // Quitting must always take effect, or the main loop could not end
    // before the display has made its camera.
    if (state == kStateQuit) {
        // Quitting leaves the input handler in place and only swaps the callbacks, when there is a
        // camera to take them.
        if (mMainCamera != nullptr)
            install(RenderEmptyScene, DoNothing);
        mState = kStateQuit;
        return;
    }
    // Cleared only on entry from another state, so asking for the battle state during a battle
    // does not log its first frame twice.
    if (state == kStateBattle && mState != kStateBattle)
        mBattleFrameShown = false;
    // The states' render callbacks and input handlers need the renderer;
    // without its main camera nothing changes.
    if (mMainCamera == nullptr)
        return;

    InputHandler* handler = nullptr;
    switch (state) {
    case kStateMovie:
    case kStateSplashMovie:
        install(RenderEmptyScene, RenderMovieOverlay);
        // The pointer is cleared between the delete and the creation of the next handler. If the
        // allocation fails it stays null, the state still changes, and HandleWindowMessage passes
        // no input on.
        delete mInputHandler;
        mInputHandler = nullptr;
        handler = new (std::nothrow) MovieInputHandler;
        break;
    case kStateIntroMovie:
        // The splash movie's handler and callbacks stay.
        mState = state;
        return;
    case kStateShell:
        // The layout is loaded only on the way from the start-up movies. Coming back from a battle
        // or a movie shown during play skips it. The picture goes up first, to be on the screen
        // while the layout loads.
        if (mState == kStateSplashMovie || mState == kStateIntroMovie) {
            ShowLoadingPicture();
            LoadFrontEndLayout();
        }
        install(RenderEmptyScene, RenderShellOverlay);
        delete mInputHandler;
        mInputHandler = nullptr;
        handler = new (std::nothrow) ShellInputHandler;
        break;
    case kStateBattle:
        install(RenderTacticalScene, RenderBattleOverlay);
        delete mInputHandler;
        mInputHandler = nullptr;
        handler = new (std::nothrow) GameInputHandler;
        break;
    case kStateQuit: // taken above
        return;
    }

    // Initialize runs on the installed handler while mState still names the state being left.
    mInputHandler = handler;
    if (mInputHandler != nullptr)
        mInputHandler->Initialize();
    mState = state;
}

// Runs one frame: tick the clock, do the state's step, then update sound and present. A step that
// returns false ends the frame there, with neither sound nor picture, as when a mission has just
// been started or the battle has just been left.
void GameApp::Update()
{
    if (!mStarted || mClock == nullptr)
        return;
    mClock->Tick();
    // Game time for this frame, scaled by the speed: speed 2 with a step of 0.05 gives 0.1.
    const float dt = mClock->mSpeed * mClock->mGameStep;

    bool present = true;
    switch (mState) {
    case kStateMovie:
    case kStateSplashMovie:
    case kStateIntroMovie:
        present = UpdateMovie(dt);
        break;
    case kStateShell:
        present = UpdateShell(dt);
        break;
    case kStateBattle:
        present = UpdateBattle(dt);
        break;
    case kStateQuit:
        break;
    }
    if (!present)
        return;

    // Sound gets the real step instead of dt, so the game speed does not change its timing.
    if (mSoundManager != nullptr)
        mSoundManager->Update(mClock->mRealStep, true);
    // A minimized window still gets its state step and sound; only the presenting stops.
    if (!mMinimized && mDisplay != nullptr) {
        mDisplay->Present();
        // mState is read again here because the step above may have changed it. The flag is set
        // after Present, so the log line means a battle frame was really presented.
        if (mState == kStateBattle && !mBattleFrameShown) {
            mBattleFrameShown = true;
            LogFirstBattleFrame(mRulesEngine);
        }
    }
}

// Waits while the movie runs, then picks what follows from the state: the splash movie leads to
// the intro, or to the main menu when there is no intro file; the intro leads to the main menu; a
// movie shown during play leads to the report. It returns true on each path, so movie frames are
// presented.
bool GameApp::UpdateMovie(float)
{
    if (mMoviePlayer == nullptr)
        return true;
    if (mMoviePlayer->IsOpen() && mMoviePlayer->IsRunning())
        return true;

    switch (mState) {
    case kStateSplashMovie: {
        const PathName intro(mMoviePlayer->GetFolder() + "intro.mpg");
        if (FileExistsResolved(intro)) {
            // The state changes before the file is opened, so if Play fails the next frame enters
            // the intro case and finishes the move to the shell there.
            SetState(kStateIntroMovie);
            mMoviePlayer->Open("intro.mpg");
            // A player that could not open the file reports true here and
            // ends the intro in the next frame.
            if (mMoviePlayer->Play())
                return true;
            // The state stays 2: the next frame completes the change.
        } else {
            mMoviePlayer->Close();
            StartFrontEndMusic();
            // SetState comes before the switcher is replaced below: coming from the splash movie
            // it loads the front end's layout, and the new screens are made after that.
            SetState(kStateShell);
        }
        break;
    }
    case kStateIntroMovie:
        mMoviePlayer->Close();
        StartFrontEndMusic();
        SetState(kStateShell);
        break;
    case kStateMovie:
        // A movie shown during play ends on the after-action report.
        mMoviePlayer->Close();
        // mState is still kStateMovie here, so the SetState that follows does not reload the
        // layout.
        ReplaceScreenSwitcher(ScreenSwitcher::kAAR);
        SetState(kStateShell);
        if (mDisplay != nullptr)
            mDisplay->mShowCursor = true;
        // Returning here, not breaking, keeps the main menu below from replacing the report.
        return true;
    // Update calls this method only in the movie states; these cases just complete the switch.
    case kStateShell:
    case kStateBattle:
    case kStateQuit:
        break;
    }
    // Reached when the intro is over, missing or could not be played. In the last case the
    // switcher is made now and again in the next frame, when the intro state ends.
    ReplaceScreenSwitcher(ScreenSwitcher::kMainMenu);
    return true;
}

// Destroys the old screens before making new ones, so pointers to the old switcher must not be
// kept across a call. A failure to make them ends the program with the first error text.
void GameApp::ReplaceScreenSwitcher(int screen)
{
    delete mScreenSwitcher;
    mScreenSwitcher = MakeScreenSwitcher();
    if (mScreenSwitcher == nullptr) {
        LogLine("GameApp: the front end's screens could not be made");
        FatalExit(mErrorTexts[0]);
        return;
    }
    mScreenSwitcher->SwitchTo(screen);
}

// Handles one request per frame before the ordinary work: first a mission start, then the load of
// a saved game. Either returns false, because the state may have changed under the frame.
bool GameApp::UpdateShell(float dt)
{
    if (mStartMissionRequested) {
        if (mDisplay != nullptr)
            mDisplay->mShowCursor = false;
        // Cleared before the start is tried, so a failed start is not repeated in each following
        // frame. The description is an argument, so it is built before RecoverFromFailedStart
        // begins to change anything.
        mStartMissionRequested = false;
        if (!StartMission())
            RecoverFromFailedStart(DescribeFailedStart(*this));
        return false;
    }
    if (mJournalLoadPending) {
        // A saved game: the journal's load starts the battle while the
        // request is still set. A journal that cannot be read or replayed
        // ends as a mission that did not start: back to the main menu.
        if (mJournalManager == nullptr)
            mJournalManager = new (std::nothrow) JournalManager;
        // A reason kept from an earlier start is not this load's.
        ClearLoadFault();
        // A journal manager that could not be allocated counts as a failed load. The pending flag
        // is cleared only after Load returns, since the load relies on it being set.
        const bool loaded = mJournalManager != nullptr && mJournalManager->Load(mReplayFile);
        mJournalLoadPending = false;
        if (!loaded)
            RecoverFromFailedStart(DescribeFailedJournalLoad(mReplayFile));
        return false;
    }
    if (mArbiter != nullptr)
        mArbiter->Update(dt);
    if (mSession != nullptr && !mSession->IsFinished())
        mSession->Update();
    // Tested again after Update, which may itself have finished the session. If the load screen is
    // showing, the mission being loaded has lost its session, so the load is aborted and the frame
    // dropped.
    if (mSession != nullptr && mSession->IsFinished()) {
        delete mSession;
        mSession = nullptr;
        if (mScreenSwitcher != nullptr && mScreenSwitcher->mCurrentIndex == ScreenSwitcher::kLoadScreen) {
            AbortMissionLoad();
            return false;
        }
    }
    const UIManager* ui = mDisplay != nullptr ? mDisplay->mUIManager : nullptr;
    // The screens get their time only when the layout's root is a process container; otherwise the
    // frame is presented without it.
    if (ProcessContainer* root = ui != nullptr ? ProcessContainer::AsProcessContainer(ui->mRoot) : nullptr)
        root->Process(dt);
    return true;
}

// The order matters: the end countdown and the session come first because they can leave the
// battle, then journal time, the world, the rules, the network, the view, and input last. What the
// input handler does here is therefore met by the world in the next frame.
bool GameApp::UpdateBattle(float dt)
{
    // False only in the frame that sends out the end of the game; the rest of that frame is
    // skipped.
    if (!CountDownBattleEnd(dt))
        return false;
    if (mSession != nullptr && !mSession->IsFinished())
        mSession->Update();
    if (mSession != nullptr && mSession->IsFinished()) {
        delete mSession;
        // Cleared before EndMultiplayerGame, so code that asks for the session from there finds
        // none.
        mSession = nullptr;
        EndMultiplayerGame();
        // A player who left reads its report, whose button leads on to the
        // browser; a session lost otherwise goes there at once.
        if (mScreenSwitcher != nullptr && !mLeftBattle)
            mScreenSwitcher->SwitchTo(ScreenSwitcher::kMultiplayerSetup);
    }
    // The session's end may have moved the application to the front end; the world must then not
    // be stepped as a battle.
    if (mState == kStateShell)
        return false;
    if (mJournalManager != nullptr) {
        // A journal run cannot stay paused.
        if (mJournalManager->mRecording || mJournalManager->mReplaying)
            Resume();
        // dt was worked out before the Resume above, so lifting a pause here does not alter this
        // frame's step.
        mJournalManager->AdvanceTime(dt);
    }
    // The world moves before the rules and scripts look at it.
    if (mObjectManager != nullptr)
        mObjectManager->Update(dt);
    if (mArbiter != nullptr)
        mArbiter->Update(dt);
    if (mSession != nullptr && mSession->HasLiveManager())
        mSession->mCurrentManager->Poll();
    UpdateBattleView(dt);
    if (mInputHandler != nullptr)
        mInputHandler->Poll();
    return true;
}

namespace {

// The 3-D view's rectangle in window pixels: the current viewport, left of
// the control panel and above the platoon panel when they are shown.
bool BattleViewRectangle(const ControlPanel* panel, int& left, int& top, int& right, int& bottom)
{
    const Viewport* viewport = gRenderer.mCurrentViewport;
    if (viewport == nullptr)
        return false;
    const D3DVIEWPORT2& data = viewport->mData;
    left = static_cast<int>(data.dwX);
    top = static_cast<int>(data.dwY);
    // Right and bottom are the first pixels outside. For a viewport at 0 with width 640 and a
    // panel at x 480, right drops from 640 to 480.
    right = left + static_cast<int>(data.dwWidth);
    bottom = top + static_cast<int>(data.dwHeight);
    if (panel != nullptr && panel->IsShownInHierarchy()) {
        // Only a panel edge strictly inside the view cuts it. The platoon panel is looked at only
        // while the control panel itself is shown.
        if (panel->mX > left && panel->mX < right)
            right = panel->mX;
        const PlatoonPanel* platoons = panel->mPlatoonPanel;
        if (platoons != nullptr && platoons->IsShownInHierarchy() && platoons->mY > top && platoons->mY < bottom)
            bottom = platoons->mY;
    }
    // An empty rectangle gives false, and the caller then leaves out the enemy log for this frame.
    return left < right && top < bottom;
}

} // namespace

// Brings whatever depends on the point of view up to date after the world has moved: logs, sound
// listener, control panel, then the terrain or the strategic view.
void GameApp::UpdateBattleView(float dt)
{
    // Both logs are function statics: they live until the program ends and carry over from one
    // battle to the next.
    static EnemyViewLog enemiesInView;
    static LeadVehicleLog leadVehicle;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (mClock != nullptr && BattleViewRectangle(mControlPanel, left, top, right, bottom))
        enemiesInView.Update(mClock->mGameTime, left, top, right, bottom);
    if (mClock != nullptr)
        leadVehicle.Update(mClock->mGameTime);
    if (mSoundManager != nullptr && mObserver != nullptr) {
        mSoundManager->SetListenerPosition(mObserver->mPosition);
        mSoundManager->SetListenerOrientation(Transform(mObserver->mOrientation));
    }
    // Processed in either view mode, since the panel does not depend on which view is shown.
    if (mControlPanel != nullptr)
        mControlPanel->Process(dt);
    // Mode 0 is the terrain seen by the observer, mode 1 the strategic view; another value updates
    // neither. The terrain gets this frame's view before its own update.
    if (mViewMode == 0) {
        if (mTerrain != nullptr && mObserver != nullptr) {
            Transform view;
            mObserver->BuildViewMatrix(view);
            mTerrain->SetView(mObserver->mPosition, Matrix4(view));
            mTerrain->Update(dt);
        }
    } else if (mViewMode == 1 && mStrategicView != nullptr) {
        mStrategicView->Update(dt, 0);
    }
}

// mEndDelay carries the stage: 0 before the announcement, positive while counting, -1 once the end
// was sent. With steps of 0.5 the first call announces and sets 4.5, eight more bring it to 0.5,
// and the ninth reaches 0, sends kMsgGameEnd and returns false.
bool GameApp::CountDownBattleEnd(float dt)
{
    if (mRulesEngine == nullptr || !mRulesEngine->mMissionDecided)
        return true;
    if (mEndDelay > 0.0f) {
        // dt includes the game speed, so at double speed the delay passes in half the real time.
        mEndDelay -= dt;
        if (mEndDelay > 0.0f)
            return true;
        Router* router = mArbiter != nullptr ? mArbiter->GetRouter() : nullptr;
        if (router != nullptr) {
            MessageArg target;
            MessageArg a1;
            MessageArg a2;
            router->Route(kRouteEverybody, &target, kMsgGameEnd, &a1, &a2);
        }
        // A negative value fails both tests, so the message goes out once.
        mEndDelay = -1.0f;
        return false;
    }
    // The exact comparison is reliable: a countdown that lands on 0 is set to -1 in the same call,
    // so 0 here can only mean not yet announced.
    if (mEndDelay == 0.0f) {
        mFlags &= ~kAppDamageEnabled;
        mEndDelay = kBattleEndDelay;
        AnnounceBattleResult();
    }
    return true;
}

// Needs a rules engine, which CountDownBattleEnd has checked. A result that is neither won nor
// lost skips caption, music and voice, and adds an empty line to the text panel.
void GameApp::AnnounceBattleResult()
{
    const Force* force = mRulesEngine->GetLocalForce();
    const int result = force != nullptr ? force->mResult : 0;
    String text("");
    if (result == Force::kWon || result == Force::kLost) {
        if (const MissionEndDialog* dialog = FindMissionEndDialog(mDisplay))
            text = result == Force::kWon ? dialog->mWonCaption : dialog->mLostCaption;
        CDAudio* player = mSoundManager != nullptr ? mSoundManager->GetCDAudio() : nullptr;
        if (player != nullptr) {
            // The CD stops even with music switched off. With music on, the list of allowed tracks
            // is emptied and track 0 + 15 = 15 is played.
            player->Stop();
            if (mOptions != nullptr && mOptions->mMusicOn != 0) {
                player->AllowedTracks().mCount = 0;
                player->PlayTrack(kCDTrackBase + kResultTrack, kResultTrackMode);
            }
        }
        if (mSoundManager != nullptr) {
            const String voice = GetResultVoicePath(mRulesEngine->GetLocalForceSide(), result);
            // Without options the voice plays at 100.
            const float volume = mOptions != nullptr ? static_cast<float>(mOptions->m2DSoundVolume) : 100.0f;
            mSoundManager->PlayNamed(voice, volume, false);
        }
    }
    if (mDisplay != nullptr && mDisplay->mTextPanel != nullptr)
        mDisplay->mTextPanel->AddLine(text, 0, kResultTextColor);
}

// The user interface sees a message first, and one it takes goes no further. During movies it is
// passed over, so input reaches the movie's handler directly. Without an input handler nothing
// after that runs, activation included.
bool GameApp::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((mState == kStateShell || mState == kStateBattle || mState == kStateQuit) && mDisplay != nullptr &&
        mDisplay->mUIManager != nullptr) {
        if (mDisplay->mUIManager->HandleWindowMessage(message, wParam, lParam))
            return true;
    }
    if (mInputHandler == nullptr)
        return false;

    const int x = LOWORD(static_cast<uintptr_t>(lParam));
    const int y = HIWORD(static_cast<uintptr_t>(lParam));
    // These flags are valid for mouse messages only. Key messages carry the key code in wParam, so
    // their case asks InputHandler for the modifiers; Alt has no flag in wParam and is asked for
    // in both.
    const bool shift = (wParam & MK_SHIFT) != 0;
    const bool control = (wParam & MK_CONTROL) != 0;
    switch (message) {
    case WM_ACTIVATEAPP:
        OnActivateApp(window, wParam != 0);
        return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool released = message == WM_KEYUP || message == WM_SYSKEYUP;
        const KeyEvent key = MakeKeyEvent(static_cast<int32_t>(wParam), InputHandler::IsShiftDown(),
                                          InputHandler::IsControlDown(), InputHandler::IsAltDown(), released);
        return mInputHandler->HandleKey(key);
    }
    case WM_MOUSEMOVE:
        return mInputHandler->MouseMove(x, y, shift, control, InputHandler::IsAltDown());
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // Buttons are passed as 1 for left, 2 for right and 4 for middle; the release below must
        // use the same codes.
        const int button = message == WM_LBUTTONDOWN ? 1 : (message == WM_RBUTTONDOWN ? 2 : 4);
        SetFocus(window);
        return mInputHandler->MouseDown(x, y, button, shift, control, InputHandler::IsAltDown());
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const int button = message == WM_LBUTTONUP ? 1 : (message == WM_RBUTTONUP ? 2 : 4);
        SetFocus(window);
        return mInputHandler->MouseUp(x, y, button, shift, control, InputHandler::IsAltDown());
    }
    case WM_LBUTTONDBLCLK:
        return mInputHandler->DoubleClick(x, y, WM_LBUTTONDBLCLK, shift, control, InputHandler::IsAltDown());
    default:
        return false;
    }
}

void GameApp::OnActivateApp(HWND window, bool active)
{
    // A networked game runs on while the window is in the background.
    const bool networked = mRulesEngine != nullptr && mRulesEngine->mSessionMode == kSessionNetworked;
    if (active) {
        LogLine("Reactivating!");
        if (mInputHandler != nullptr)
            SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
        if (mFlags & kAppFullScreen) {
            // The window comes back first, then the surfaces, which DirectDraw can lose while
            // another program has the screen. Clearing mMinimized last lets Update present again.
            ShowWindow(window, SW_RESTORE);
            gRenderer.RestoreLostSurfaces();
            mMinimized = false;
        }
        // While the in-game message box is open the game stays paused.
        const UIManager* ui = mDisplay != nullptr ? mDisplay->mUIManager : nullptr;
        if (!networked && ui != nullptr && ui->mRootDialog != nullptr && !ui->mRootDialog->IsShownInHierarchy())
            Resume();
    } else {
        LogLine("Deactivating!");
        if (!networked)
            Pause();
        if (mInputHandler != nullptr)
            SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
        if (mFlags & kAppFullScreen) {
            ShowWindow(window, SW_MINIMIZE);
            // From here on Update skips Present until the window is activated again.
            mMinimized = true;
        }
    }
}

// Sets flags and counts nothing, so one Resume undoes several calls. The observer is stopped too,
// and Resume does not set it moving again.
void GameApp::Pause()
{
    mPaused = true;
    if (mClock != nullptr)
        mClock->mPaused = true;
    if (mObserver != nullptr)
        mObserver->StopMoving();
}

void GameApp::Resume()
{
    mPauseCount = 0;
    mPaused = false;
    if (mClock != nullptr)
        mClock->mPaused = false;
}

// The full viewport width, not reduced by the control panel as BattleViewRectangle does. Falls
// back to the display's width, then to 0, so check before dividing by it.
int GameApp::GetViewWidth() const
{
    if (gRenderer.mCurrentViewport != nullptr)
        return static_cast<int>(gRenderer.mCurrentViewport->mData.dwWidth);
    return mDisplay != nullptr ? mDisplay->mWidth : 0;
}

int GameApp::GetViewHeight() const
{
    if (gRenderer.mCurrentViewport != nullptr)
        return static_cast<int>(gRenderer.mCurrentViewport->mData.dwHeight);
    return mDisplay != nullptr ? mDisplay->mHeight : 0;
}

void GameApp::StartFrontEndMusic()
{
    if (mOptions == nullptr || mOptions->mMusicOn == 0 || mSoundManager == nullptr)
        return;
    CDAudio* player = mSoundManager->GetCDAudio();
    if (player == nullptr)
        return;
    // The old list is emptied and filled with 2 and 5 before playback starts. The list takes plain
    // track numbers while PlayTrack adds the base; they agree because the base is 0.
    player->AllowedTracks().mCount = 0;
    player->AddAllowedTrack(kFrontEndFirstTrack);
    player->AddAllowedTrack(kFrontEndSecondTrack);
    player->PlayTrack(kCDTrackBase + kFrontEndFirstTrack, CDAudio::kModeNext);
}

void GameApp::ShowLoadingPicture()
{
    Surface* picture = gRenderer.LoadBitmapSurface(kLoadingPicture, 0);
    if (picture == nullptr)
        return;
    // Drawn to the front buffer to appear at once without a Present, and to the back buffer so
    // that a later present shows the same picture.
    picture->BlitFastClip(&gRenderer.mFrontBuffer, 0, 0, nullptr);
    picture->BlitFastClip(&gRenderer.mBackBuffer, 0, 0, nullptr);
}

// Loads the layout from the first resource file. False means a missing manager or a failed load;
// SetState ignores it and enters the shell anyway.
bool GameApp::LoadFrontEndLayout()
{
    if (mDisplay == nullptr || mDisplay->mUIManager == nullptr || mResourceFiles == nullptr)
        return false;
    return mDisplay->mUIManager->LoadLayout(mResourceFiles->GetPath(0));
}
