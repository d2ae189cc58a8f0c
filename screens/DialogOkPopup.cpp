#include "screens/DialogOkPopup.h"

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "screens/ComponentNames.h"
#include "screens/ScreenSwitcher.h"
#include "ui/UIMessage.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"
#include "ui/VUIManager.h"

namespace {

// The front end's screen, on which the pop-up is centred.
constexpr int kFrontEndWidth = 640;
constexpr int kFrontEndHeight = 480;

// Showing goes by the application state; hiding and answering go by the
// screen switcher, which the battle does not have.
bool InBattleState()
{
    return gGameApp != nullptr && gGameApp->mState == kStateBattle;
}

bool IsShown(const VComponent* component)
{
    return component != nullptr && component->IsShownInHierarchy();
}

void ShowButton(VButton* button, bool on, const String* label)
{
    if (button == nullptr)
        return;
    if (label != nullptr)
        button->SetText(*label);
    button->Show(on);
}

} // namespace

DialogOkPopup::DialogOkPopup() : mOkBtn(nullptr), mOkBtn2(nullptr), mCancelBtn(nullptr), mDialogText(nullptr) {}

DialogOkPopup::~DialogOkPopup() = default;

const String& DialogOkPopup::GetClassName() const
{
    return kTypeDialogOkPopup;
}

void DialogOkPopup::FinishLoad()
{
    InGameDialog::FinishLoad();
    mOkBtn = Find<VButton>("OkBtn");
    mOkBtn2 = Find<VButton>("OkBtn2");
    mCancelBtn = Find<VButton>("CancelBtn");
    mDialogText = Find<VTextBtnBox>("DialogText");
    if (mOkBtn != nullptr) {
        mOkText = mOkBtn->mText;
        mOkText2 = mOkBtn->mText2;
    }
    if (mCancelBtn != nullptr) {
        mCancelText = mCancelBtn->mText;
        mCancelText2 = mCancelBtn->mText2;
    }
}

void DialogOkPopup::SetMessage(const String& text, int mode)
{
    if (mDialogText != nullptr)
        mDialogText->SetWrappedText(text);
    switch (mode) {
    case kModeOkCancel:
        ShowButton(mCancelBtn, true, &mCancelText);
        ShowButton(mOkBtn, true, &mOkText);
        ShowButton(mOkBtn2, false, nullptr);
        break;
    case kModeNotice:
        ShowButton(mCancelBtn, false, nullptr);
        ShowButton(mOkBtn, false, nullptr);
        ShowButton(mOkBtn2, true, nullptr);
        break;
    case kModeOkCancelAlternative:
        ShowButton(mCancelBtn, true, &mCancelText2);
        ShowButton(mOkBtn, true, &mOkText2);
        ShowButton(mOkBtn2, false, nullptr);
        break;
    default:
        break;
    }
}

void DialogOkPopup::Show(bool on)
{
    // The pause count moves only when the pop-up really appears or goes:
    // a second ShowPopup on an open pop-up must not leave the game paused
    // after it closes.
    const bool wasShown = IsAttribute(kAttrVisible);
    InGameDialog::Show(on);
    if (on) {
        if (InBattleState()) {
            CentreAndPause(!wasShown);
        } else {
            MoveTo((kFrontEndWidth - mWidth) / 2, (kFrontEndHeight - mHeight) / 2);
            if (auto* parent = dynamic_cast<VContainer*>(mParent))
                parent->BringToFront(this);
        }
    } else if (wasShown) {
        HandBackAndResume();
    }
}

void DialogOkPopup::CentreAndPause(bool appeared)
{
    Centre();
    if (auto* parent = dynamic_cast<VContainer*>(mParent))
        parent->BringToFront(this);
    if (appeared)
        PauseOnShow();
}

void DialogOkPopup::HandBackAndResume()
{
    if (AppScreenSwitcher() == nullptr)
        RolesBack();
    ResumeOnHide();
}

bool DialogOkPopup::HandleMessage(const UIMessage& msg)
{
    if (msg.type == kUIActivated && msg.sender != nullptr) {
        const String& name = msg.sender->mName;
        if (name == "OkBtn" || name == "OkBtn2") {
            Answer(true);
            return true;
        }
        if (name == "CancelBtn") {
            Answer(false);
            return true;
        }
    }
    return InGameDialog::HandleMessage(msg);
}

bool DialogOkPopup::OnChar(const UIMessage& msg)
{
    if (msg.param1 != kKeyEnter)
        return InGameDialog::OnChar(msg);
    // A one-button notice is acknowledged; a question is declined.
    Answer(IsShown(mOkBtn2));
    return true;
}

bool DialogOkPopup::OnKeyUp(const UIMessage& msg)
{
    // In battle Escape belongs to the game's own keys.
    if ((msg.param1 & 0xFF) != kKeyEscape || AppScreenSwitcher() == nullptr)
        return false;
    Answer(false);
    return true;
}

void DialogOkPopup::Answer(bool ok)
{
    VUIManager* manager = VUIManager::Current();
    const uint32_t destroyedBefore = manager != nullptr ? manager->DestroyedCount() : 0;
    Show(false);
    Deliver(ok);
    // The answer may have rebuilt the layout (leaving a battle, a new
    // screen set): then this pop-up may be gone and nothing more is done.
    if (manager == nullptr || manager != VUIManager::Current() || manager->DestroyedCount() != destroyedBefore)
        return;
    ScreenSwitcher* switcher = AppScreenSwitcher();
    if (switcher == nullptr)
        return;
    for (int role : {VUIManager::kRoleWheel, VUIManager::kRoleKeyFocus}) {
        if (manager->GetRoleComponent(role) == this)
            manager->SetRoleComponent(switcher->GetCurrentScreen(), role);
    }
}

void DialogOkPopup::Deliver(bool ok)
{
    if (gGameApp == nullptr)
        return;
    if (ScreenSwitcher* switcher = AppScreenSwitcher()) {
        if (VComponent* screen = switcher->GetCurrentScreen())
            screen->HandleMessage(UIMessage(kUIActivated, ok ? kAnswerOk : kAnswerCancel, 0, this));
        return;
    }
    if (gGameApp->mInputHandler != nullptr)
        gGameApp->mInputHandler->AnswerDialog(ok);
}
