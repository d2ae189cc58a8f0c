/*
 * Runs the in-game menu: showing it centres it and pauses the battle, hiding it gives the roles
 * back and resumes. A press on one of its buttons hides the menu first and then starts the save,
 * the abort question or another dialog. Before a pop-up opens, its reason is stored in the input
 * handler, by which the answer is later understood. SaveGame and SavePath are static and need no
 * open menu, just the rules engine's current battle.
 */
#include "screens/ActionDialog.h"

#include <string>

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "core/LogStream.h"
#include "game/Campaign.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "platform/win32/FileSystem.h"
#include "screens/ComponentNames.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "world/WorldAccess.h"

namespace {

// Reasons the pop-up's answer is read by (the input handler's pending
// pop-up reason).
constexpr int kPopupSaved = 2;
// Stored as the pending reason, which is separate from the text numbers below: an abort has one
// reason but two texts.
constexpr int kPopupAbort = 3;
// Pop-up texts and their button modes.
constexpr int kTextAbortHost = 0;
constexpr int kTextSaved = 1;
constexpr int kTextAbortClient = 4;
constexpr int kModeOneButton = 1;
// The pop-up texts hold none for a save that failed: the reason follows the
// first, and the second only when an older save is there.
constexpr const char* kNotSavedText = "The battle could not be saved: ";
constexpr const char* kKeptSaveText = " The last saved game is kept.";
constexpr const char* kNotSinglePlayerText = "Only a single-player battle can be saved.";
constexpr const char* kNoSaveFolderText = "The battle has no campaign folder to be saved in.";
constexpr int kModeAlternative = 2;

// Null when there is no current manager or it is of another type, so callers test the result.
UIManager* GameUI()
{
    return dynamic_cast<UIManager*>(VUIManager::Current());
}

void SetPopupReason(int reason)
{
    if (gGameApp != nullptr && gGameApp->mInputHandler != nullptr)
        gGameApp->mInputHandler->mFrontEndStatus = reason;
}

bool SinglePlayer()
{
    return WorldRules() != nullptr && WorldRules()->mSessionMode == kSessionSinglePlayer;
}

// The file name's base: after the last '\' or '/', before the last '.'.
String BaseName(const String& path)
{
    // The name is cut in two steps, folders first and extension second, so a dot in a folder name
    // cannot shorten the result. "maps\v1.2\alpha.b.mis" becomes "alpha.b".
    const char* text = path;
    if (text == nullptr)
        return String("");
    const char* start = text;
    for (const char* p = text; *p != '\0'; ++p) {
        // A colon also starts the base, which drops a drive prefix without a slash after it.
        if (*p == '\\' || *p == '/' || *p == ':')
            start = p + 1;
    }
    std::string base(start);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    return String(base.c_str());
}

} // namespace

ActionDialog::ActionDialog()
    : mResumeBtn(nullptr), mSaveBtn(nullptr), mAbortBtn(nullptr), mOptionsBtn(nullptr), mObjectivesBtn(nullptr)
{
}

ActionDialog::~ActionDialog() = default;

const String& ActionDialog::GetClassName() const
{
    return kTypeActionDialog;
}

void ActionDialog::FinishLoad()
{
    VComponent::FinishLoad();
    mResumeBtn = Find<VButton>("ResumeBtn");
    mSaveBtn = Find<VButton>("SaveBtn");
    mAbortBtn = Find<VButton>("AbortBtn");
    mOptionsBtn = Find<VButton>("OptionsBtn");
    mObjectivesBtn = Find<VButton>("ObjectivesBtn");
}

void ActionDialog::Show(bool on)
{
    // A second hide (Escape's key and its character) must not resume twice.
    const bool wasShown = IsAttribute(kAttrVisible);
    // The visible attribute is read before this call, since afterwards it would no longer tell
    // whether the dialog had been open.
    ProcessContainer::Show(on);
    if (on) {
        // Outside a battle there is nothing to pause, and the dialog is merely shown.
        if (!InBattle())
            return;
        Centre();
        PauseOnShow();
        if (!SinglePlayer() && mSaveBtn != nullptr)
            mSaveBtn->Enable(false);
        return;
    }
    // The roles go back on every hide during a battle, while resuming needs a dialog that was
    // really open.
    if (InBattle())
        RolesBack();
    if (wasShown)
        ResumeOnHide();
}

bool ActionDialog::HandleMessage(const UIMessage& msg)
{
    // A message without a sender has no name to compare, so it goes to the base like other message
    // types.
    if (msg.type != kUIActivated || msg.sender == nullptr)
        return ProcessContainer::HandleMessage(msg);
    const String& name = msg.sender->mName;
    UIManager* ui = GameUI();
    if (name == "ResumeBtn") {
        Show(false);
    } else if (name == "SaveBtn") {
        // Hiding comes first so that the roles and the resume are settled before the save or the
        // next dialog begins; the other buttons keep the same order.
        Show(false);
        OnSave();
    } else if (name == "AbortBtn") {
        Show(false);
        OnAbort();
    } else if (name == "ObjectivesBtn") {
        Show(false);
        OpenDialog(ui != nullptr ? ui->mObjectivesDialog : nullptr);
    } else if (name == "OptionsBtn") {
        Show(false);
        OpenDialog(ui != nullptr ? ui->mOptionsDialog : nullptr);
    } else {
        return ProcessContainer::HandleMessage(msg);
    }
    return true;
}

void ActionDialog::OpenDialog(VComponent* dialog)
{
    // A dialog already on screen is left alone, so its Show does not run a second time.
    if (dialog != nullptr && !dialog->IsShownInHierarchy())
        dialog->Show(true);
}

void ActionDialog::OnSave()
{
    // Said to be saved only when the file was written; a failed save has
    // left the older one, if any, in place.
    std::string failure;
    const bool saved = SaveGame(&failure);
    // The reason is set after the save and before either pop-up, so success and failure are
    // answered the same way.
    SetPopupReason(kPopupSaved);
    UIManager* ui = GameUI();
    if (ui == nullptr)
        return;
    if (saved) {
        ui->ShowPopup(true, kTextSaved, kModeOneButton);
        return;
    }
    // The path is worked out again to look for an older file; an empty path means there was
    // nowhere to save, and nothing is said about a kept game.
    const String path = SavePath();
    const bool kept = path.Length() > 0 && FileExistsResolved(path);
    const std::string text = kNotSavedText + failure + (kept ? kKeptSaveText : "");
    ui->ShowPopupText(true, text.c_str(), kModeOneButton);
}

void ActionDialog::OnAbort()
{
    SetPopupReason(kPopupAbort);
    UIManager* ui = GameUI();
    if (ui == nullptr)
        return;
    // A single-player battle counts as hosted, so it gets the host's wording; only a player who is
    // not the server sees the client's.
    const bool host = SinglePlayer() || (WorldRules() != nullptr && WorldRules()->mIsServer);
    ui->ShowPopup(true, host ? kTextAbortHost : kTextAbortClient, kModeAlternative);
}

bool ActionDialog::OnChar(const UIMessage& msg)
{
    // False leaves the character to others when it did not close the menu.
    if (!HideOnEscape(msg))
        return false;
    ScreenSwitcher* switcher = AppScreenSwitcher();
    VComponent* screen = switcher != nullptr ? switcher->GetCurrentScreen() : nullptr;
    // The screen below is told with this dialog as the sender and then receives the wheel and the
    // key focus, so input goes on there after the menu closes.
    if (screen != nullptr) {
        screen->HandleMessage(UIMessage(kUIActivated, 1, 0, this));
        if (VUIManager* manager = VUIManager::Current()) {
            manager->SetRoleComponent(screen, VUIManager::kRoleWheel);
            manager->SetRoleComponent(screen, VUIManager::kRoleKeyFocus);
        }
    }
    return true;
}

String ActionDialog::SavePath()
{
    if (WorldRules() == nullptr || WorldRules()->mCampaign == nullptr)
        return String("");
    const String& folder = WorldRules()->mCampaign->mSaveFolder;
    // Only the mission file's base name: the descriptor's name may carry
    // folders of its own.
    const String base = BaseName(WorldRules()->mMission.mMissionFile);
    // Both parts are required, otherwise the result would name a file outside the campaign or one
    // without a name. Folder "Save\Alpha" and mission "maps\m01.mis" give "Save\Alpha\m01.Sav".
    if (folder.Length() == 0 || base.Length() == 0)
        return String("");
    return folder + "\\" + base + ".Sav";
}

bool ActionDialog::SaveGame(std::string* failure)
{
    // A local string stands in when the caller wants no reason, so the code below can write to it
    // without testing.
    std::string unused;
    std::string& reason = failure != nullptr ? *failure : unused;
    if (!SinglePlayer() || gGameApp == nullptr || gGameApp->mJournalManager == nullptr) {
        LogLine("Battle not saved: not a single-player battle");
        reason = kNotSinglePlayerText;
        return false;
    }
    const String path = SavePath();
    if (path.Length() == 0) {
        LogLine("Battle not saved: no campaign save folder or no mission");
        reason = kNoSaveFolderText;
        return false;
    }
    // The journal manager logs its own failure.
    return gGameApp->mJournalManager->Save(path, &reason);
}
