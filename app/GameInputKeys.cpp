// The battle's key bindings and the commands they run: dialogs, screenshots,
// the view switch, platoon cycling, the twelve action buttons, the camera
// keys of the tactical view and the map keys of the strategic view. The
// journal records every command number that arrives here and replays it.
#include "app/GameInputHandler.h"

#include <iterator>

#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "screens/ControlPanel.h"
#include "screens/PlatoonActions.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "ui/VButton.h"
#include "units/Unit.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// Windows virtual-key codes of the default bindings.
constexpr int32_t kVkBackspace = 0x08;
constexpr int32_t kVkTab = 0x09;
constexpr int32_t kVkEnter = 0x0D;
constexpr int32_t kVkControl = 0x11;
constexpr int32_t kVkPause = 0x13;
constexpr int32_t kVkEscape = 0x1B;
constexpr int32_t kVkSpace = 0x20;
constexpr int32_t kVkLeft = 0x25;
constexpr int32_t kVkUp = 0x26;
constexpr int32_t kVkRight = 0x27;
constexpr int32_t kVkDown = 0x28;
constexpr int32_t kVkPrintScreen = 0x2C;
constexpr int32_t kVkPad0 = 0x60;
constexpr int32_t kVkPad1 = 0x61;
constexpr int32_t kVkPad2 = 0x62;
constexpr int32_t kVkPad3 = 0x63;
constexpr int32_t kVkPad4 = 0x64;
constexpr int32_t kVkPad5 = 0x65;
constexpr int32_t kVkPad6 = 0x66;
constexpr int32_t kVkPad7 = 0x67;
constexpr int32_t kVkPad8 = 0x68;
constexpr int32_t kVkPad9 = 0x69;
constexpr int32_t kVkPadPoint = 0x6E;
constexpr int32_t kVkF10 = 0x79;
constexpr int32_t kVkBackquote = 0xC0;

struct DefaultBinding
{
    int mCommand;
    int32_t mKey;
    bool mShift;
    bool mControl;
    bool mReleased;
};

constexpr bool kPress = false;
constexpr bool kRelease = true;

constexpr DefaultBinding kSystemKeys[] = {
    {0, kVkPause, false, false, kPress},         {1, kVkEscape, false, false, kPress},
    {3, kVkBackquote, false, false, kPress},     {4, kVkEnter, false, false, kPress},
    {2, kVkPrintScreen, false, false, kRelease},
};

constexpr DefaultBinding kCommandKeys[] = {
    {10, kVkTab, false, false, kPress},    {12, kVkF10, false, false, kPress},
    {11, kVkTab, true, false, kPress},     {13, 'O', false, false, kPress},
    {14, 'M', false, false, kPress},       {15, 'P', false, false, kPress},
    {16, 'R', false, false, kPress},       {17, 'F', false, false, kPress},
    {18, 'C', false, false, kPress},       {19, 'B', false, false, kPress},
    {20, 'N', false, false, kPress},       {21, 'H', false, false, kPress},
    {22, 'E', false, false, kPress},       {23, 'A', false, false, kPress},
    {24, 'X', false, false, kPress},       {25, kVkBackspace, false, false, kPress},
    {7, kVkSpace, false, false, kRelease},
};

constexpr DefaultBinding kCameraKeys[] = {
    {33, kVkPad8, false, false, kPress},   {34, kVkPad2, false, false, kPress},
    {35, kVkPad4, false, false, kPress},   {35, kVkLeft, false, false, kPress},
    {36, kVkPad6, false, false, kPress},   {36, kVkRight, false, false, kPress},
    {39, kVkPad7, false, false, kPress},   {39, kVkUp, false, false, kPress},
    {40, kVkPad1, false, false, kPress},   {40, kVkDown, false, false, kPress},
    {37, kVkPad9, false, false, kPress},   {38, kVkPad3, false, false, kPress},
    {41, kVkPad0, false, false, kPress},   {42, kVkPadPoint, false, false, kPress},
    {53, kVkPad5, false, false, kPress},   {57, kVkControl, false, true, kPress},
    {43, kVkPad8, false, false, kRelease}, {44, kVkPad2, false, false, kRelease},
    {45, kVkPad4, false, false, kRelease}, {45, kVkLeft, false, false, kRelease},
    {46, kVkPad6, false, false, kRelease}, {46, kVkRight, false, false, kRelease},
    {49, kVkPad7, false, false, kRelease}, {49, kVkUp, false, false, kRelease},
    {50, kVkPad1, false, false, kRelease}, {50, kVkDown, false, false, kRelease},
    {47, kVkPad9, false, false, kRelease}, {48, kVkPad3, false, false, kRelease},
    {51, kVkPad0, false, false, kRelease}, {52, kVkPadPoint, false, false, kRelease},
};

constexpr DefaultBinding kMapKeys[] = {
    {26, kVkUp, false, false, kPress},      {27, kVkDown, false, false, kPress},
    {30, kVkLeft, false, false, kPress},    {31, kVkRight, false, false, kPress},
    {28, kVkUp, false, false, kRelease},    {29, kVkDown, false, false, kRelease},
    {32, kVkRight, false, false, kRelease}, {32, kVkLeft, false, false, kRelease},
};

// Adds key -> command unless the key is bound already (or replaces its
// command when asked to).
bool AddTo(std::map<KeyEvent, int32_t>& table, int command, const KeyEvent& key, bool replace)
{
    const auto found = table.find(key);
    if (found != table.end()) {
        if (!replace)
            return false;
        found->second = command;
        return true;
    }
    table.emplace(key, command);
    return true;
}

// Adds a list in its order; false at the first key already bound, whose
// followers are left out.
template <size_t N> bool AddAll(const DefaultBinding (&list)[N], std::map<KeyEvent, int32_t>& table)
{
    for (const DefaultBinding& b : list)
        if (!AddTo(table, b.mCommand, MakeKeyEvent(b.mKey, b.mShift, b.mControl, false, b.mReleased), false))
            return false;
    return true;
}

// The action code and the kind (arm or issue) of commands 14 to 25.
struct ActionKey
{
    int mCode;
    bool mArm;
};

constexpr int kFirstActionCommand = 14;
constexpr ActionKey kActionKeys[] = {
    {GameInputHandler::kActionMove, true},      {GameInputHandler::kActionPatrol, true},
    {GameInputHandler::kActionRally, true},     {GameInputHandler::kActionFortify, false},
    {GameInputHandler::kActionCamo, false},     {GameInputHandler::kActionBridge, true},
    {GameInputHandler::kActionMinefield, true}, {GameInputHandler::kActionHeliHeight, false},
    {GameInputHandler::kActionEWMode, false},   {GameInputHandler::kActionArtillery, true},
    {GameInputHandler::kActionAirStrike, true}, {GameInputHandler::kActionHold, false},
};
constexpr int kLastActionCommand = kFirstActionCommand + static_cast<int>(std::size(kActionKeys)) - 1;

// Map turning rates of the strategic view's keys, radians per second.
constexpr float kMapTiltRate = 1.0f;
constexpr float kMapSpinRate = 2.5f;

// The leave question's stock texts: one for whoever may end the game, one
// for a client.
constexpr int kLeaveText = 0;
constexpr int kClientLeaveText = 4;
constexpr int kPopupOkCancelAlternative = 2;

bool IsShown(const VComponent* component)
{
    return component != nullptr && component->IsAttribute(kAttrVisible);
}

bool IsMessageBoxShown()
{
    const UIManager* ui = AppUIManager();
    return ui != nullptr && ui->mRootDialog != nullptr && ui->mRootDialog->IsShownInHierarchy();
}

void ToggleShown(VComponent* component)
{
    if (component != nullptr)
        component->Show(!IsShown(component));
}

// A component's click: its sound at the interface volume.
void PlayClick(const VComponent* component)
{
    if (component == nullptr || component->mSound.Length() == 0 || gGameApp == nullptr ||
        gGameApp->mSoundManager == nullptr)
        return;
    const float volume =
        gGameApp->mOptions != nullptr ? static_cast<float>(gGameApp->mOptions->mUISoundVolume) : 0.0f;
    gGameApp->mSoundManager->PlayNamed(component->mSound, volume, false);
}

} // namespace

// ---- bindings -------------------------------------------------------------------------------

bool GameInputHandler::AddDefaultBindings()
{
    // Every list runs even when one before it failed.
    const bool system = AddSystemKeys();
    const bool commands = AddCommandKeys();
    const bool camera = AddCameraKeys();
    const bool map = AddMapKeys();
    mInitialized = true;
    return system && commands && camera && map;
}

bool GameInputHandler::AddSystemKeys()
{
    return AddAll(kSystemKeys, mBindings);
}

bool GameInputHandler::AddCommandKeys()
{
    return AddAll(kCommandKeys, mBindings);
}

bool GameInputHandler::AddCameraKeys()
{
    return AddAll(kCameraKeys, mCameraKeys);
}

bool GameInputHandler::AddMapKeys()
{
    return AddAll(kMapKeys, mMapKeys);
}

bool GameInputHandler::AddCameraBinding(int command, const KeyEvent& key, bool replace)
{
    return AddTo(mCameraKeys, command, key, replace);
}

bool GameInputHandler::AddMapBinding(int command, const KeyEvent& key, bool replace)
{
    return AddTo(mMapKeys, command, key, replace);
}

// The shared table first; then the camera keys in the tactical view or the
// map keys on the strategic map, so the arrows turn whichever is shown.
bool GameInputHandler::HandleKey(const KeyEvent& key)
{
    const bool tactical = gGameApp == nullptr || gGameApp->mViewMode == 0;
    for (const std::map<KeyEvent, int32_t>* table : {&mBindings, tactical ? &mCameraKeys : &mMapKeys}) {
        const auto found = table->find(key);
        if (found != table->end()) {
            // Behind an open box the key is the box's; it is not recorded
            // either, so a replay runs only what the battle ran.
            if (BoxIsOpen() && !RunsOverBox(found->second))
                return true;
            HandleCommand(found->second);
            return true;
        }
    }
    return false;
}

// ---- commands -------------------------------------------------------------------------------

// The system keys and the dialog keys work over a box, and so do the
// releases that stop the camera or the map, so that nothing keeps turning
// after a key let go while the box was open.
bool GameInputHandler::RunsOverBox(int command)
{
    switch (command) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 12:
    case 13:
    case 28:
    case 29:
    case 32:
        return true;
    default:
        return command >= 43 && command <= 52;
    }
}

void GameInputHandler::HandleCommand(int command)
{
    // The journal keeps every number (it leaves out 8 and 9 itself).
    if (gGameApp != nullptr && gGameApp->mJournalManager != nullptr && gGameApp->mJournalManager->mRecording)
        gGameApp->mJournalManager->RecordMessage(command);

    if (command >= kFirstActionCommand && command <= kLastActionCommand) {
        const ActionKey& action = kActionKeys[command - kFirstActionCommand];
        PressActionButton(action.mCode, action.mArm);
        return;
    }
    if (command >= 26 && command <= 32) {
        RunMapCommand(command);
        return;
    }
    if (command >= 33 && command <= 52) {
        RunCameraCommand(command);
        return;
    }
    switch (command) {
    case 1:
        AskToLeave();
        return;
    case 2:
        if (gGameApp != nullptr && gGameApp->mDisplay != nullptr)
            gGameApp->mDisplay->SaveScreenshot();
        return;
    case 4:
        if (!IsMessageBoxShown() && AppControlPanel() != nullptr)
            AppControlPanel()->OpenCommandLine(true);
        return;
    case 7:
        SwitchView();
        return;
    case 10:
    case 11:
        CycleSelection(command == 10);
        return;
    case 12:
        ToggleActionDialog();
        return;
    case 13:
        ToggleObjectivesDialog();
        return;
    case 53:
        ToggleFollow();
        return;
    case 56:
        ToggleMapPanel();
        return;
    case 57:
        ToggleMagnifier();
        return;
    case 58:
        IssueCommand(kActionHold);
        return;
    default:
        // 0 (Pause), 3 and the numbers without a row do nothing.
        return;
    }
}

// Commands 26 to 32: tilt and spin of the strategic map.
void GameInputHandler::RunMapCommand(int command)
{
    StrategicView* view = AppStrategicView();
    if (view == nullptr)
        return;
    switch (command) {
    case 26:
    case 27:
        mTiltKeyHeld = true;
        view->SetTiltRate(command == 26 ? -kMapTiltRate : kMapTiltRate);
        return;
    case 28:
    case 29:
        mTiltKeyHeld = false;
        view->StopTilt();
        return;
    case 30:
    case 31:
        mTurnKeyHeld = true;
        view->SetSpinRate(command == 30 ? -kMapSpinRate : kMapSpinRate);
        return;
    default:
        mTurnKeyHeld = false;
        view->StopSpin();
        return;
    }
}

// Commands 33 to 52: the camera keys. Driving and climbing are the free
// camera's; while it follows a platoon, turning orbits it.
void GameInputHandler::RunCameraCommand(int command)
{
    Observer* observer = WorldCamera();
    if (observer == nullptr)
        return;
    const bool following = observer->mFollowing;
    switch (command) {
    case 33:
        if (!following)
            observer->MoveForward();
        return;
    case 34:
        if (!following)
            observer->MoveBackward();
        return;
    case 35:
        mTurnKeyHeld = true;
        observer->TurnLeft();
        return;
    case 36:
        mTurnKeyHeld = true;
        observer->TurnRight();
        return;
    case 37:
        if (!following)
            observer->MoveUp();
        return;
    case 38:
        if (!following)
            observer->MoveDown();
        return;
    case 39:
        // Up tilts the view up, following or not, as the names say.
        mTiltKeyHeld = true;
        observer->PitchUp();
        return;
    case 40:
        mTiltKeyHeld = true;
        observer->PitchDown();
        return;
    case 41:
        observer->MoveLeft();
        return;
    case 42:
        observer->MoveRight();
        return;
    case 43:
    case 44:
        if (!following)
            observer->StopForward();
        return;
    case 45:
    case 46:
        mTurnKeyHeld = false;
        observer->StopTurning();
        return;
    case 47:
    case 48:
        observer->StopVertical();
        return;
    case 49:
    case 50:
        mTiltKeyHeld = false;
        observer->StopPitching();
        return;
    default:
        observer->StopSideways();
        return;
    }
}

// Escape: hides the message box that is open, else the topmost open dialog
// (objectives, options, the menu), else asks whether to leave the battle;
// the answer comes back through AnswerDialog.
void GameInputHandler::AskToLeave()
{
    UIManager* ui = AppUIManager();
    if (IsMessageBoxShown()) {
        ui->ShowPopupText(false, nullptr, 0);
        return;
    }
    if (ui != nullptr) {
        for (VComponent* dialog : {ui->mObjectivesDialog, ui->mOptionsDialog, ui->mActionDialog}) {
            if (IsShown(dialog)) {
                dialog->Show(false);
                return;
            }
        }
    }
    mFrontEndStatus = 3;
    if (ui == nullptr)
        return;
    const RulesEngine* rules = WorldRules();
    const bool client = rules != nullptr && rules->mSessionMode == kSessionNetworked && !rules->mIsServer;
    ui->ShowPopup(true, client ? kClientLeaveText : kLeaveText, kPopupOkCancelAlternative);
}

void GameInputHandler::SwitchView()
{
    if (gGameApp == nullptr)
        return;
    PlayComponentClick("Strat");
    if (gGameApp->mViewMode != 0) {
        if (StrategicView* view = AppStrategicView()) {
            view->StopTilt();
            view->StopSpin();
        }
        gGameApp->SetViewMode(0, 1);
        return;
    }
    if (Observer* observer = WorldCamera())
        observer->StopTurning();
    gGameApp->SetViewMode(1, 1);
}

// Tab and Shift+Tab: the next or previous platoon with live vehicles, of
// the local force or else of its allies. An allied platoon is only shown.
void GameInputHandler::CycleSelection(bool next)
{
    Force* force = WorldLocalForce();
    if (force == nullptr)
        return;
    Unit* platoon = next ? force->FindNextPlatoon() : force->FindPreviousPlatoon();
    if (platoon == nullptr)
        return;
    if (IsOfLocalForce(platoon)) {
        // As a click selects it: message 89, the panel, and the camera
        // looks at it and follows it.
        SelectPlatoon(platoon);
    } else {
        if (WorldArbiter() != nullptr)
            WorldArbiter()->mSelectedPlatoon = platoon;
        if (Observer* observer = WorldCamera()) {
            observer->FocusOnObject(platoon);
            observer->StartFollowing(platoon->mId);
        }
    }
    if (ControlPanel* panel = AppControlPanel())
        panel->RefreshSelection();
    SetPendingCommand(kActionNone, true);
    // Both directions click with the "NextPlatoon" button's sound.
    PlayComponentClick("NextPlatoon");
}

// Commands 14 to 25: the action button of the code, unless it is missing or
// disabled, arms its action for the next click or issues it at once.
void GameInputHandler::PressActionButton(int actionCode, bool arm)
{
    ControlPanel* panel = AppControlPanel();
    const PlatoonActions* actions = panel != nullptr ? panel->mPlatoonActions : nullptr;
    const VButton* button = actions != nullptr ? actions->GetActionButton(actionCode) : nullptr;
    if (button == nullptr || button->mState == VButton::kLookDisabled)
        return;
    if (arm) {
        SetPendingCommand(actionCode, true);
        panel->UpdateActionButtons();
    } else {
        IssueCommand(actionCode);
        panel->RefreshSelection();
    }
    PlayClick(button);
}

void GameInputHandler::PlayComponentClick(const char* componentName)
{
    ControlPanel* panel = AppControlPanel();
    if (panel != nullptr)
        PlayClick(panel->FindNamed(componentName));
}

// Keypad 5: follow the selected platoon; with the console's follow release
// set, a following camera lets go instead.
void GameInputHandler::ToggleFollow()
{
    Observer* observer = WorldCamera();
    if (observer == nullptr)
        return;
    if (observer->mFollowing && gGameApp->mConsoleValues.mFollowRelease) {
        observer->StopFollowing();
        return;
    }
    if (const Unit* platoon = GetSelectedPlatoon())
        observer->StartFollowing(platoon->mId);
}

// Control: each key-down (auto-repeat too) switches the narrow view.
void GameInputHandler::ToggleMagnifier()
{
    Observer* observer = WorldCamera();
    if (observer == nullptr)
        return;
    observer->SetZoomed(!observer->mZoomed);
    if (gGameApp->mTerrain != nullptr)
        gGameApp->mTerrain->UpdateViewVolume();
}

// F10: the action dialog closes when open; it opens only while no other
// dialog is.
void GameInputHandler::ToggleActionDialog()
{
    UIManager* ui = AppUIManager();
    if (ui == nullptr || ui->mActionDialog == nullptr)
        return;
    if (IsShown(ui->mActionDialog))
        ui->mActionDialog->Show(false);
    else if (!ui->IsDialogOpen())
        ui->mActionDialog->Show(true);
}

void GameInputHandler::ToggleObjectivesDialog()
{
    if (UIManager* ui = AppUIManager())
        ToggleShown(ui->mObjectivesDialog);
}

void GameInputHandler::ToggleMapPanel()
{
    if (ControlPanel* panel = AppControlPanel())
        ToggleShown(panel->FindNamed("MapPanel"));
}
