/*
 * Adds the game's own behaviour to VUIManager: extra component types, pop-up texts, access to the
 * sound and font managers, and a filter on mouse input. Initialize loads the texts, and
 * ActivateRoot later looks up six dialogs by name in the activated tree. The pop-up calls, the
 * message filter and IsDialogOpen then work through those borrowed pointers, each of which may be
 * null. Mouse messages pass the bypass flag, the battle press filter and the pop-up's bounds
 * before the base class sees them, while key messages go straight to it.
 */
#include "screens/UIManager.h"

#include <fstream>

#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "app/Options.h"
#include "app/RenderCallbacks.h"
#include "core/Parser.h"
#include "core/PathName.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "screens/AAR.h"
#include "screens/ActionDialog.h"
#include "screens/ActionWidgets.h"
#include "screens/CommanderFace.h"
#include "screens/Credits.h"
#include "screens/ComponentNames.h"
#include "screens/ControlPanel.h"
#include "screens/DialogOkPopup.h"
#include "screens/EnterBriefing.h"
#include "screens/EnterMPBriefing.h"
#include "screens/ForceConfig.h"
#include "screens/GameOptions.h"
#include "screens/ForcePlacement.h"
#include "screens/HealthBtn.h"
#include "screens/JoiningMPGame.h"
#include "screens/MPGameInfo.h"
#include "screens/MultiplayerSetup.h"
#include "screens/LoadScreen.h"
#include "screens/MainMenu.h"
#include "screens/MapPanel.h"
#include "screens/MissionBrief.h"
#include "screens/MissionEndDialog.h"
#include "screens/MPServerDialog.h"
#include "screens/MPSetupOptions.h"
#include "screens/MultiplayerClient.h"
#include "screens/MPAAR.h"
#include "screens/MPChatComponent.h"
#include "screens/MPForcePlacement.h"
#include "screens/MPSetupForces.h"
#include "screens/ObjectivesDialog.h"
#include "screens/OptionsDialog.h"
#include "screens/PlatoonActions.h"
#include "screens/PlatoonPanel.h"
#include "screens/PlatoonSelectorBtn.h"
#include "screens/PlatoonSelectors.h"
#include "screens/ProcessContainer.h"
#include "screens/SinglePlayerSetup.h"
#include "screens/ActionBtn.h"
#include "screens/VehicleBtn.h"
#include "sound/ZemvaraSoundManager.h"
#include "ui/VComponent.h"
#include "ui/VContainer.h"

namespace {

// One row of the game's factory: a type name and the class it builds. The
// classes come with the screens and panels that define them; a row whose
// class is not there yet builds nothing.
struct GameComponentType
{
    // Holds the address of the name rather than a copy, so building the table does not read a
    // String that another source file may not have constructed yet. The text is read only at
    // lookup.
    const String* mName;
    VComponent* (*mCreate)();
};

// A component type that the base class does not build needs a row here to be created by name. Each
// lambda captures nothing, which is what lets it convert to the plain function pointer in mCreate.
const GameComponentType kGameComponentTypes[] = {
    {&kTypeMainMenu, []() -> VComponent* { return new MainMenu; }},
    {&kTypeAAR, []() -> VComponent* { return new AAR; }},
    {&kTypeMPAAR, []() -> VComponent* { return new MPAAR; }},
    {&kTypeControlPanel, []() -> VComponent* { return new ControlPanel; }},
    {&kTypeLoadScreen, []() -> VComponent* { return new LoadScreen; }},
    {&kTypeEnterBriefing, []() -> VComponent* { return new EnterBriefing; }},
    {&kTypeMapPanel, []() -> VComponent* { return new MapPanel; }},
    {&kTypeMissionBrief, []() -> VComponent* { return new MissionBrief; }},
    {&kTypeForceConfig, []() -> VComponent* { return new ForceConfig; }},
    {&kTypeForcePlacement, []() -> VComponent* { return new ForcePlacement; }},
    {&kTypeSinglePlayerSetup, []() -> VComponent* { return new SinglePlayerSetup; }},
    {&kTypeMultiplayerSetup, []() -> VComponent* { return new MultiplayerSetup; }},
    {&kTypeMultiplayerClient, []() -> VComponent* { return new MultiplayerClient; }},
    {&kTypeMPSetupOptions, []() -> VComponent* { return new MPSetupOptions; }},
    {&kTypeMPSetupForces, []() -> VComponent* { return new MPSetupForces; }},
    {&kTypeCredits, []() -> VComponent* { return new Credits; }},
    {&kTypeCredits1, []() -> VComponent* { return new Credits1; }},
    {&kTypeCredits2, []() -> VComponent* { return new Credits2; }},
    {&kTypeGameOptions, []() -> VComponent* { return new GameOptions; }},
    {&kTypeMPChatComponent, []() -> VComponent* { return new MPChatComponent; }},
    {&kTypeDialogOkPopup, []() -> VComponent* { return new DialogOkPopup; }},
    {&kTypeActionDialog, []() -> VComponent* { return new ActionDialog; }},
    {&kTypeOptionsDialog, []() -> VComponent* { return new OptionsDialog; }},
    {&kTypeMissionEndDialog, []() -> VComponent* { return new MissionEndDialog; }},
    {&kTypeMPServerDialog, []() -> VComponent* { return new MPServerDialog; }},
    {&kTypeObjectivesDialog, []() -> VComponent* { return new ObjectivesDialog; }},
    {&kTypePlatoonSelectors, []() -> VComponent* { return new PlatoonSelectors; }},
    {&kTypePlatoonPanel, []() -> VComponent* { return new PlatoonPanel; }},
    {&kTypePlatoonActions, []() -> VComponent* { return new PlatoonActions; }},
    {&kTypeVehicleBtn, []() -> VComponent* { return new VehicleBtn; }},
    {&kTypeCommanderFace, []() -> VComponent* { return new CommanderFace; }},
    {&kTypeSpecialActionBtn, []() -> VComponent* { return new SpecialActionBtn; }},
    {&kTypeStratTacBtn, []() -> VComponent* { return new StratTacBtn; }},
    {&kTypeActionDropDown, []() -> VComponent* { return new ActionDropDown; }},
    {&kTypeActionComponent, []() -> VComponent* { return new ActionComponent; }},
    {&kTypeHealthBtn, []() -> VComponent* { return new HealthBtn; }},
    {&kTypePlatoonSelectorBtn, []() -> VComponent* { return new PlatoonSelectorBtn; }},
    {&kTypeProcessContainer, []() -> VComponent* { return new ProcessContainer; }},
    {&kTypeJoiningMPGame, []() -> VComponent* { return new JoiningMPGame; }},
    {&kTypeEnterMPBriefing, []() -> VComponent* { return new EnterMPBriefing; }},
    {&kTypeMPGameInfo, []() -> VComponent* { return new MPGameInfo; }},
    {&kTypeMPForcePlacement, []() -> VComponent* { return new MPForcePlacement; }},
};

// Counts a null component as not shown, so callers can pass a dialog that the current tree lacks.
bool IsShown(const VComponent* component)
{
    return component != nullptr && component->IsShownInHierarchy();
}

// Returns null both when root is null and when it is not a container, since dynamic_cast gives
// null in either case.
VComponent* FindRootChild(VComponent* root, const char* name)
{
    auto* container = dynamic_cast<VContainer*>(root);
    return container != nullptr ? container->FindChild(name) : nullptr;
}

} // namespace

// With the dialog pointers null, the pop-up calls do nothing and IsDialogOpen reports false until
// ActivateRoot has found the dialogs.
UIManager::UIManager()
    : mMouseBypass(false), mRootDialog(nullptr), mActionDialog(nullptr), mObjectivesDialog(nullptr),
      mOptionsDialog(nullptr), mServerDialog(nullptr), mMissionEndDialog(nullptr), mPopupMode(0)
{
}

UIManager::~UIManager()
{
    // The dialogs belong to the root's tree, so these pointers are dropped, not deleted. Clearing
    // them before DeleteRoot means that IsDialogOpen or a pop-up call made during the teardown
    // finds null instead of a half-destroyed dialog.
    mRootDialog = nullptr;
    mActionDialog = nullptr;
    mObjectivesDialog = nullptr;
    mOptionsDialog = nullptr;
    mServerDialog = nullptr;
    mMissionEndDialog = nullptr;
    DeleteRoot();
}

bool UIManager::Initialize()
{
    if (gGameApp != nullptr && gGameApp->mOptions != nullptr)
        mSoundVolume = static_cast<float>(gGameApp->mOptions->mUISoundVolume);
    // The result is ignored on purpose of startup: without the text file the interface still
    // initializes, and only the base class decides success.
    ReadDialogTexts();
    return VUIManager::Initialize();
}

bool UIManager::ReadDialogTexts()
{
    if (gGameApp == nullptr)
        return false;
    const PathName path(gGameApp->GetLanguageFilePath("\\DialogText.txt"));
    if (!path.Exists() || !FileExistsResolved(path))
        return false;
    std::ifstream file(ResolvePath(static_cast<const char*>(path)), std::ios::in | std::ios::binary);
    if (!file.is_open() || file.fail())
        return false;
    Parser parser(file);
    // A token's position in the file is its index for ShowPopup: the first token becomes text 0,
    // the fourth text 3. Reordering the file therefore changes which message each caller shows. A
    // short file ends the loop early, and entries read before a failed token are kept.
    for (int i = 0; i < kDialogTextCount && !parser.mAtEnd; ++i) {
        if (!parser.GetToken())
            return false;
        mDialogTexts[i] = parser.GetTokenString();
    }
    return true;
}

bool UIManager::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Key messages carry repeat and scan data in lParam, not a position, so they must leave before
    // the pop-up's bounds test below.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return VUIManager::HandleWindowMessage(message, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
        // Returning false here keeps the message from the widgets, and for button presses it also
        // skips the battle filter.
        if (mMouseBypass)
            return false;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (mMouseBypass)
            return false;
        // Runs before the widgets get the press, so a command that a widget arms in response is
        // not wiped by the disarming here.
        FilterBattlePress(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    default:
        break;
    }

    // While the pop-up is open the widgets see only what falls inside it.
    if (IsShown(mRootDialog)) {
        // The macros take signed 16-bit halves: an lParam of 0x00320064 gives x = 100 and y = 50,
        // and a half of 0xFFFF gives -1, not 65535.
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        if (!mRootDialog->Contains(x, y))
            return false;
    }
    return VUIManager::HandleWindowMessage(message, wParam, lParam);
}

// Acts only in the battle state. It consumes nothing: the caller goes on to process the same
// press.
void UIManager::FilterBattlePress(int x, int y)
{
    if (gGameApp == nullptr || gGameApp->mState != kStateBattle)
        return;
    if (gGameApp->mControlPanel != nullptr)
        gGameApp->mControlPanel->CloseDropDownsOutside(x, y);
    // A press on the interface disarms the armed command; one on a reduced
    // view's border leaves it to the battle input, like the sky.
    if (IsOverBattleInterface(x, y)) {
        if (auto* input = dynamic_cast<GameInputHandler*>(gGameApp->mInputHandler))
            input->SetPendingCommand(GameInputHandler::kActionNone, true);
    }
}

VComponent* UIManager::CreateComponent(const String& typeName)
{
    // The base class is asked first, so its own types win over a row with the same name. Either
    // way the caller gets null for an unknown name.
    if (VComponent* component = VUIManager::CreateComponent(typeName))
        return component;
    for (const GameComponentType& type : kGameComponentTypes) {
        if (typeName == *type.mName)
            return type.mCreate != nullptr ? type.mCreate() : nullptr;
    }
    return nullptr;
}

SoundManager* UIManager::GetSoundManager()
{
    return gGameApp != nullptr ? gGameApp->mSoundManager : nullptr;
}

FontManager* UIManager::GetFontManager()
{
    return gGameApp != nullptr ? gGameApp->mFontManager : nullptr;
}

void UIManager::ActivateRoot()
{
    // The base call comes first because the lookups below search mRoot. A dialog absent from this
    // tree becomes null, which replaces any pointer from an earlier one.
    VUIManager::ActivateRoot();
    if (mRoot == nullptr)
        return;
    mRootDialog = FindRootChild(mRoot, kRootDialogName);
    mActionDialog = FindRootChild(mRoot, kActionDialogName);
    mObjectivesDialog = FindRootChild(mRoot, kObjectivesDialogName);
    mOptionsDialog = FindRootChild(mRoot, kOptionsDialogName);
    mServerDialog = FindRootChild(mRoot, kServerDialogName);
    mMissionEndDialog = FindRootChild(mRoot, kMissionEndDialogName);
}

// Visibility and text are independent: ShowPopup(false, -1, 0) hides the pop-up and keeps the last
// message and mode, because -1 fails the range test.
void UIManager::ShowPopup(bool show, int textIndex, int mode)
{
    if (mRootDialog == nullptr)
        return;
    mRootDialog->Show(show);
    if (textIndex >= 0 && textIndex < kDialogTextCount)
        SetPopupMessage(mDialogTexts[textIndex], mode);
}

// Takes literal text instead of an index. A null text changes only the visibility.
void UIManager::ShowPopupText(bool show, const char* text, int mode)
{
    if (mRootDialog == nullptr)
        return;
    mRootDialog->Show(show);
    if (text != nullptr)
        SetPopupMessage(String(text), mode);
}

void UIManager::SetPopupMessage(const String& text, int mode)
{
    // The text and mode are recorded even when the root dialog is not a DialogOkPopup, in which
    // case nothing is passed to the widget.
    mPopupText = text;
    mPopupMode = mode;
    if (auto* popup = dynamic_cast<DialogOkPopup*>(mRootDialog))
        popup->SetMessage(text, mode);
}

// Worked out afresh on each call from the dialogs' visibility through their parents, so there is
// no separate open flag to keep in step.
bool UIManager::IsDialogOpen() const
{
    return IsShown(mRootDialog) || IsShown(mActionDialog) || IsShown(mObjectivesDialog) ||
           IsShown(mOptionsDialog) || IsShown(mServerDialog) || IsShown(mMissionEndDialog);
}
