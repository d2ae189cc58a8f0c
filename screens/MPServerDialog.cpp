/*
 * Keeps the dialog's controls in a known starting state and swallows their presses. FinishLoad
 * looks the controls up by name once; Show(true) then centres the dialog and calls Refresh, which
 * writes the starting state into them again. The buttons and keys that dismiss the dialog all go
 * through Close. Each control pointer is tested before use, so a layout that lacks one still
 * works.
 */
#include "screens/MPServerDialog.h"

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "game/RulesEngine.h"
#include "screens/ComponentNames.h"
#include "screens/ScreenSwitcher.h"
#include "ui/UIMessage.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"
#include "ui/VUIManager.h"
#include "world/WorldAccess.h"

namespace {

// The current screen of the front end takes the wheel and key roles.
void RolesToCurrentScreen()
{
    ScreenSwitcher* switcher = AppScreenSwitcher();
    VUIManager* manager = VUIManager::Current();
    // With either object absent the roles stay where they are.
    if (switcher == nullptr || manager == nullptr)
        return;
    VComponent* screen = switcher->GetCurrentScreen();
    manager->SetRoleComponent(screen, VUIManager::kRoleWheel);
    manager->SetRoleComponent(screen, VUIManager::kRoleKeyFocus);
}

} // namespace

MPServerDialog::MPServerDialog()
    : mLockServerBtn(nullptr), mMaxPlayerBtn{}, mRemoveBtn(nullptr), mInactiveBtn(nullptr), mOkBtn(nullptr),
      mCancelBtn(nullptr), mRemovePlayerBox(nullptr), mPasswordEntry(nullptr)
{
}

MPServerDialog::~MPServerDialog() = default;

const String& MPServerDialog::GetClassName() const
{
    return kTypeMPServerDialog;
}

void MPServerDialog::FinishLoad()
{
    InGameDialog::FinishLoad();
    mLockServerBtn = Find<VButton>("LockServerBtn");
    mMaxPlayerBtn[0] = Find<VButton>("MaxPlayerBtn2");
    mMaxPlayerBtn[1] = Find<VButton>("MaxPlayerBtn3");
    mMaxPlayerBtn[2] = Find<VButton>("MaxPlayerBtn4");
    mRemoveBtn = Find<VButton>("RemoveBtn");
    mInactiveBtn = Find<VButton>("InactiveBtn");
    mOkBtn = Find<VButton>("OkBtn");
    mCancelBtn = Find<VButton>("CancelBtn");
    mRemovePlayerBox = Find<VTextBtnBox>("RemovePlayerBox");
    mPasswordEntry = Find<VTextComponent>("PasswordEntry");
    // A password: drawn masked, never copied or cut to the clipboard.
    if (mPasswordEntry != nullptr)
        mPasswordEntry->SetMasked(true);
}

void MPServerDialog::Show(bool on)
{
    InGameDialog::Show(on);
    if (on) {
        // Centred on the view's size alone: no viewport offset.
        if (gGameApp != nullptr)
            MoveTo((gGameApp->GetViewWidth() - mWidth) / 2, (gGameApp->GetViewHeight() - mHeight) / 2, true);
        // The widgets outlive a hide, so without this a reopened dialog would still hold the
        // password typed last time.
        Refresh();
        return;
    }
    // Without an app the state cannot be read, and that case is handled like the front end.
    if (gGameApp != nullptr && gGameApp->mState == kStateBattle)
        RolesBack();
    else
        RolesToCurrentScreen();
}

void MPServerDialog::Refresh()
{
    if (mRemovePlayerBox != nullptr) {
        // Emptied first: the list would otherwise grow on every showing.
        mRemovePlayerBox->Clear();
        // No rules means a count of 0 and an empty list; a count of 3 gives three blank lines.
        const int players = WorldRules() != nullptr ? WorldRules()->mPlayerCount : 0;
        for (int i = 0; i < players; ++i)
            mRemovePlayerBox->AddLine(String(""));
    }
    if (mLockServerBtn != nullptr)
        mLockServerBtn->SetOn(true);
    for (VButton* button : mMaxPlayerBtn) {
        if (button != nullptr)
            button->SetOn(false);
    }
    if (mInactiveBtn != nullptr)
        mInactiveBtn->SetOn(WorldRules() != nullptr && WorldRules()->mPasswordRequired);
    if (mPasswordEntry != nullptr)
        mPasswordEntry->SetText(String(""));
}

// Returns true so that the handlers can pass the result straight on as "message consumed".
bool MPServerDialog::Close()
{
    Show(false);
    RolesToCurrentScreen();
    return true;
}

bool MPServerDialog::HandleMessage(const UIMessage& msg)
{
    // A message without a sender has no name to compare, so it goes straight to the base class.
    const String* name = msg.sender != nullptr ? &msg.sender->mName : nullptr;
    if (name == nullptr)
        return InGameDialog::HandleMessage(msg);
    // These four are matched on kUIPressed, the other buttons on kUIActivated. Returning true ends
    // the handling here; any other message type from the same buttons still reaches the base
    // class.
    if (msg.type == kUIPressed &&
        (*name == "MaxPlayerBtn2" || *name == "MaxPlayerBtn3" || *name == "MaxPlayerBtn4" || *name == "InactiveBtn"))
        return true;
    if (msg.type == kUIActivated && (*name == "LockServerBtn" || *name == "RemoveBtn"))
        return true;
    if (msg.type == kUIActivated && (*name == "OkBtn" || *name == "CancelBtn"))
        return Close();
    return InGameDialog::HandleMessage(msg);
}

bool MPServerDialog::OnKeyDown(const UIMessage& msg)
{
    // Only the low byte of param1 is compared, so higher bits do not matter. Other keys are
    // reported as not handled, without asking the base class.
    if ((msg.param1 & 0xFF) == kKeyF12)
        return Close();
    return false;
}

bool MPServerDialog::OnChar(const UIMessage& msg)
{
    // Unlike in OnKeyDown, the whole of param1 has to match.
    if (msg.type == kUIChar && msg.param1 == kKeyEscape)
        return Close();
    return false;
}
