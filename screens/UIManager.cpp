#include "screens/UIManager.h"

#include <fstream>

#include "app/GameApp.h"
#include "app/Options.h"
#include "core/Parser.h"
#include "core/PathName.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "screens/ComponentNames.h"
#include "sound/ZemvaraSoundManager.h"
#include "ui/VComponent.h"
#include "ui/VContainer.h"

namespace {

// One row of the game's factory: a type name and the class it builds. The
// classes come with the screens and panels that define them; a row whose
// class is not there yet builds nothing.
struct GameComponentType
{
    const String* mName;
    VComponent* (*mCreate)();
};

const GameComponentType kGameComponentTypes[] = {
    {&kTypeMainMenu, nullptr},
    {&kTypeAAR, nullptr},
    {&kTypeMPAAR, nullptr},
    {&kTypeControlPanel, nullptr},
    {&kTypeLoadScreen, nullptr},
    {&kTypeEnterBriefing, nullptr},
    {&kTypeMapPanel, nullptr},
    {&kTypeMissionBrief, nullptr},
    {&kTypeForceConfig, nullptr},
    {&kTypeForcePlacement, nullptr},
    {&kTypeSinglePlayerSetup, nullptr},
    {&kTypeMultiplayerSetup, nullptr},
    {&kTypeMultiplayerClient, nullptr},
    {&kTypeMPSetupOptions, nullptr},
    {&kTypeMPSetupForces, nullptr},
    {&kTypeCredits, nullptr},
    {&kTypeCredits1, nullptr},
    {&kTypeCredits2, nullptr},
    {&kTypeGameOptions, nullptr},
    {&kTypeMPChatComponent, nullptr},
    {&kTypeDialogOkPopup, nullptr},
    {&kTypeActionDialog, nullptr},
    {&kTypeOptionsDialog, nullptr},
    {&kTypeMissionEndDialog, nullptr},
    {&kTypeMPServerDialog, nullptr},
    {&kTypeObjectivesDialog, nullptr},
    {&kTypePlatoonSelectors, nullptr},
    {&kTypePlatoonPanel, nullptr},
    {&kTypePlatoonActions, nullptr},
    {&kTypeVehicleBtn, nullptr},
    {&kTypeCommanderFace, nullptr},
    {&kTypeSpecialActionBtn, nullptr},
    {&kTypeStratTacBtn, nullptr},
    {&kTypeActionDropDown, nullptr},
    {&kTypeActionComponent, nullptr},
    {&kTypeHealthBtn, nullptr},
    {&kTypePlatoonSelectorBtn, nullptr},
    {&kTypeProcessContainer, nullptr},
    {&kTypeJoiningMPGame, nullptr},
    {&kTypeEnterMPBriefing, nullptr},
    {&kTypeMPGameInfo, nullptr},
    {&kTypeMPForcePlacement, nullptr},
};

bool IsShown(const VComponent* component)
{
    return component != nullptr && component->IsShownInHierarchy();
}

VComponent* FindRootChild(VComponent* root, const char* name)
{
    auto* container = dynamic_cast<VContainer*>(root);
    return container != nullptr ? container->FindChild(name) : nullptr;
}

} // namespace

UIManager::UIManager()
    : mMouseBypass(false), mRootDialog(nullptr), mActionDialog(nullptr), mObjectivesDialog(nullptr),
      mOptionsDialog(nullptr), mServerDialog(nullptr), mMissionEndDialog(nullptr), mPopupMode(0)
{
}

UIManager::~UIManager()
{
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
        if (mMouseBypass)
            return false;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (mMouseBypass)
            return false;
        // In battle a press also closes the control panel's drop-down lists
        // outside it and, outside the 3D view, drops the armed command; the
        // panel and the battle's input handler do that once they exist.
        break;
    default:
        break;
    }

    // While the pop-up is open the widgets see only what falls inside it.
    if (IsShown(mRootDialog)) {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        if (!mRootDialog->Contains(x, y))
            return false;
    }
    return VUIManager::HandleWindowMessage(message, wParam, lParam);
}

VComponent* UIManager::CreateComponent(const String& typeName)
{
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

void UIManager::ShowPopup(bool show, int textIndex, int mode)
{
    if (mRootDialog == nullptr)
        return;
    mRootDialog->Show(show);
    if (textIndex >= 0 && textIndex < kDialogTextCount)
        SetPopupMessage(mDialogTexts[textIndex], mode);
}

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
    // The pop-up's own widget lays the text and its buttons out once the
    // pop-up class exists; the manager keeps what it was asked to show.
    mPopupText = text;
    mPopupMode = mode;
}

bool UIManager::IsDialogOpen() const
{
    return IsShown(mRootDialog) || IsShown(mActionDialog) || IsShown(mObjectivesDialog) ||
           IsShown(mOptionsDialog) || IsShown(mServerDialog) || IsShown(mMissionEndDialog);
}
