// The host's server dialog: a lock button, three maximum-player buttons, a
// list of players to remove, an inactive toggle and a password field,
// centred on the view. The controls are shown only; pressing them changes
// nothing. OK, Cancel, Escape and F12 close it and hand the wheel and key
// roles back (to the current screen in the front end, to the control panel
// in battle).
#pragma once

#include "screens/InGameDialog.h"

class VButton;
class VTextBtnBox;
class VTextComponent;

class MPServerDialog : public InGameDialog
{
public:
    MPServerDialog();
    ~MPServerDialog() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;

    // Sets the controls on every showing: one empty line per player in a
    // fresh remove list, the lock pressed, no maximum chosen, the inactive
    // toggle as the password requirement and an empty password.
    void Refresh();

    VButton* mLockServerBtn;
    VButton* mMaxPlayerBtn[3];
    VButton* mRemoveBtn;
    VButton* mInactiveBtn;
    VButton* mOkBtn;
    VButton* mCancelBtn;
    VTextBtnBox* mRemovePlayerBox;
    VTextComponent* mPasswordEntry;

private:
    // Hides the dialog and gives the roles to the current screen.
    bool Close();
};
