/*
 * Exercises the server dialog in a set-up world by showing it, passing messages straight to its
 * handlers and reading the controls, the router's sent list and the interface's role holders. Each
 * showing has to start from the same control state whatever was touched before. Most controls
 * accept their message and do nothing further, while OK, Cancel, Escape and F12 hide the dialog.
 * On closing, key focus and wheel go to the current screen, or to the control panel when there is
 * no screen switcher.
 */
#include <gtest/gtest.h>

#include <string>

#include "SetupScreensWorld.h"
#include "fixtures/MPServerDialogLayout.h"
#include "screens/ControlPanel.h"
#include "screens/MPServerDialog.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"
#include "ui/VUIManager.h"

namespace mpserverdialogtest {

class MPServerDialogTest : public setuptest::SetupScreensTest
{
protected:
    // Loads on the first call, so that a test can add players and set rules beforehand. It also
    // makes the multiplayer set-up screen current, which is the screen the roles return to when
    // the dialog closes.
    MPServerDialog& Dialog()
    {
        if (mDialog == nullptr) {
            Load({fixtures::MPServerDialogScreen()}, {"MultiplayerSetup"});
            mDialog = Find<MPServerDialog>("MPServerDialog");
            Switcher().SwitchTo(ScreenSwitcher::kMultiplayerSetup);
        }
        return *mDialog;
    }
    MPServerDialog* mDialog = nullptr;
};

TEST_F(MPServerDialogTest, EveryShowingStartsFromTheSameControls)
{
    RulesEngine& rules = *mApp.mRulesEngine;
    AddPlayer(0, "Host");
    AddPlayer(1, "Guest");
    rules.mPasswordRequired = true;
    MPServerDialog& dialog = Dialog();
    ASSERT_NE(dialog.mRemovePlayerBox, nullptr);
    ASSERT_NE(dialog.mPasswordEntry, nullptr);
    // Repeated because leftovers show up only from the second showing on: the box must list the
    // two players again and not grow to four lines.
    for (int showing = 1; showing <= 3; ++showing) {
        // Disturbs a button and the password so that Show has something to undo.
        dialog.mMaxPlayerBtn[1]->SetOn(true);
        dialog.mPasswordEntry->SetText(String("secret"));
        dialog.Show(true);
        EXPECT_EQ(dialog.mRemovePlayerBox->LineCount(), 2) << "showing " << showing;
        EXPECT_TRUE(dialog.mLockServerBtn->IsOn());
        for (VButton* button : dialog.mMaxPlayerBtn)
            EXPECT_FALSE(button->IsOn());
        EXPECT_TRUE(dialog.mInactiveBtn->IsOn());
        EXPECT_EQ(dialog.mPasswordEntry->mText.Length(), 0);
        dialog.Show(false);
    }
    // The inactive button follows the password rule as it stands at the moment of showing.
    rules.mPasswordRequired = false;
    dialog.Show(true);
    EXPECT_FALSE(dialog.mInactiveBtn->IsOn());
    EXPECT_TRUE(dialog.mPasswordEntry->IsMasked());
}

TEST_F(MPServerDialogTest, ShowingCentresItOnTheView)
{
    MPServerDialog& dialog = Dialog();
    dialog.Show(true);
    EXPECT_EQ(dialog.mX, (mApp.GetViewWidth() - dialog.mWidth) / 2);
    EXPECT_EQ(dialog.mY, (mApp.GetViewHeight() - dialog.mHeight) / 2);
}

TEST_F(MPServerDialogTest, ControlsAreInertAndFourWaysClose)
{
    MPServerDialog& dialog = Dialog();
    VUIManager* ui = mApp.mDisplay->mUIManager;
    struct Case
    {
        const char* name;
        bool closes;
        // Returns the handler's own answer. It is true for the inert controls too: they consume
        // the message without acting on it.
        bool (*act)(MPServerDialog&);
    };
    // In 0x1007B the low 16 bits, 0x7B, are the F12 key and the bit above them belongs to the
    // repeat count. The dialog must compare the key without that upper part.
    const Case cases[] = {
        {"maximum 3", false, [](MPServerDialog& d) { return d.HandleMessage(UIMessage(kUIPressed, 0, 0, d.mMaxPlayerBtn[1])); }},
        {"inactive", false, [](MPServerDialog& d) { return d.HandleMessage(UIMessage(kUIPressed, 0, 0, d.mInactiveBtn)); }},
        {"lock", false, [](MPServerDialog& d) { return d.HandleMessage(UIMessage(kUIActivated, 0, 0, d.mLockServerBtn)); }},
        {"remove", false, [](MPServerDialog& d) { return d.HandleMessage(UIMessage(kUIActivated, 0, 0, d.mRemoveBtn)); }},
        {"OK", true, [](MPServerDialog& d) { return d.HandleMessage(UIMessage(kUIActivated, 0, 0, d.mOkBtn)); }},
        {"Cancel", true, [](MPServerDialog& d) { return d.HandleMessage(UIMessage(kUIActivated, 0, 0, d.mCancelBtn)); }},
        {"Escape", true, [](MPServerDialog& d) { return d.OnChar(UIMessage(kUIChar, 27, 0, nullptr)); }},
        {"F12 with a repeat count", true, [](MPServerDialog& d) { return d.OnKeyDown(UIMessage(kUIDown, 0x1007B, 0, nullptr)); }},
    };
    for (const Case& c : cases) {
        dialog.Show(true);
        // Puts the focus on the dialog by hand, so that the check after closing proves it was
        // handed over.
        ui->SetRoleComponent(&dialog, VUIManager::kRoleKeyFocus);
        // Emptied just before the action, so the check below covers this action alone: neither the
        // inert controls nor the closing ones may send anything.
        mRouter->mSent.clear();
        EXPECT_TRUE(c.act(dialog)) << c.name;
        EXPECT_TRUE(mRouter->mSent.empty()) << c.name;
        EXPECT_EQ(dialog.IsAttribute(kAttrVisible), !c.closes) << c.name;
        if (c.closes) {
            EXPECT_EQ(ui->GetRoleComponent(VUIManager::kRoleKeyFocus), Switcher().GetCurrentScreen()) << c.name;
            EXPECT_EQ(ui->GetRoleComponent(VUIManager::kRoleWheel), Switcher().GetCurrentScreen()) << c.name;
        }
    }
    dialog.Show(true);
    // An ordinary letter is left to others. So is 27 as a key press, since Escape closes the
    // dialog as a character.
    EXPECT_FALSE(dialog.OnChar(UIMessage(kUIChar, 'a', 0, nullptr)));
    EXPECT_FALSE(dialog.OnKeyDown(UIMessage(kUIDown, 27, 0, nullptr)));
    EXPECT_TRUE(dialog.IsAttribute(kAttrVisible));
}

// In battle there is no screen switcher: the control panel takes the wheel
// and the keys back.
TEST_F(MPServerDialogTest, InBattleTheControlPanelTakesTheRolesBack)
{
    // Has to come before the switcher is deleted, because the first call loads the layout and
    // switches screens.
    MPServerDialog& dialog = Dialog();
    VUIManager* ui = mApp.mDisplay->mUIManager;
    ControlPanel panel;
    delete mApp.mScreenSwitcher;
    // Set to null after the delete, because the dialog tells by it that there is no current screen
    // to return to.
    mApp.mScreenSwitcher = nullptr;
    mApp.mControlPanel = &panel;
    mApp.mState = kStateBattle;
    dialog.Show(true);
    ui->SetRoleComponent(&dialog, VUIManager::kRoleKeyFocus);
    EXPECT_TRUE(dialog.OnChar(UIMessage(kUIChar, 27, 0, nullptr)));
    EXPECT_FALSE(dialog.IsAttribute(kAttrVisible));
    EXPECT_EQ(ui->GetRoleComponent(VUIManager::kRoleKeyFocus), &panel);
    EXPECT_EQ(ui->GetRoleComponent(VUIManager::kRoleWheel), &panel);
    // The panel is a local object and dies at the end of this body, while the interface lives on
    // in the fixture. Its roles and the application's pointer must be released first.
    ui->SetRoleComponent(nullptr, VUIManager::kRoleKeyFocus);
    ui->SetRoleComponent(nullptr, VUIManager::kRoleWheel);
    mApp.mControlPanel = nullptr;
    mApp.mState = kStateShell;
}

} // namespace mpserverdialogtest
