/*
 * Opens the OK/Cancel pop-up over a front-end screen or a battle, answers it by key or button, and
 * checks the effects: which buttons show, which answer the current screen receives, who holds the
 * key and wheel roles, and whether the game is paused. The pop-up comes with the loaded layout, so
 * the screens are loaded before it is fetched; only the last test builds one by hand. Answers pile
 * up in the recording screen, so tests that inspect them clear them first.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"
#include "fixtures/LogCapture.h"
#include "fixtures/ManagerScope.h"
#include "screens/ScreenBaseSupport.h"
#include "ui/VStaticText.h"

namespace {

using screentest::RecordingScreen;
using screentest::ScreenBaseTest;

class PopupTest : public ScreenBaseTest
{
protected:
    // A front end on the main menu with the pop-up asking in the mode.
    void OpenOnMenu(int mode)
    {
        // Only the first call loads the layout. Later calls in a loop just show the pop-up again
        // over the same menu.
        if (mApp.mScreenSwitcher == nullptr) {
            LoadScreens({"MainMenu", "AAR"});
            MakeSwitcher().SwitchTo(ScreenSwitcher::kMainMenu);
        }
        mUI->ShowPopupText(true, "Really?", mode);
    }
    // A missing component counts as hidden, so a test that expects a button to be hidden needs its
    // own null check.
    bool Shown(const VComponent* c) const { return c != nullptr && c->IsAttribute(kAttrVisible); }
    RecordingScreen* Menu() { return Screen("MainMenu"); }
    // Enter answers on the character message, Escape on the release of the key.
    static bool Enter(DialogOkPopup& popup) { return popup.OnChar(UIMessage(kUIChar, 13, 0)); }
    static bool Escape(DialogOkPopup& popup) { return popup.OnKeyUp(UIMessage(kUIUp, 27, 0)); }
};

TEST_F(PopupTest, ModesArrangeTheButtonsAndTheirLabels)
{
    LoadScreens({"MainMenu"});
    DialogOkPopup* popup = Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->mOkBtn, nullptr);
    ASSERT_NE(popup->mOkBtn2, nullptr);
    ASSERT_NE(popup->mCancelBtn, nullptr);
    ASSERT_NE(popup->mDialogText, nullptr);
    EXPECT_STREQ(popup->mOkText, "PopupOk");
    EXPECT_STREQ(popup->mOkText2, "PopupYes");
    EXPECT_STREQ(popup->mCancelText, "PopupCancel");
    EXPECT_STREQ(popup->mCancelText2, "PopupNo");

    struct Case
    {
        int mode;
        bool ok;
        bool ok2;
        bool cancel;
        const char* okLabel;
        const char* cancelLabel;
    };
    // Modes 0 and 2 share the same two buttons and differ in their labels; mode 1 shows the second
    // OK button alone, so its row has no labels to compare.
    const Case cases[] = {
        {0, true, false, true, "PopupOk", "PopupCancel"},
        {1, false, true, false, nullptr, nullptr},
        {2, true, false, true, "PopupYes", "PopupNo"},
    };
    for (const Case& c : cases) {
        mUI->ShowPopupText(true, "Question", c.mode);
        EXPECT_TRUE(Shown(popup)) << c.mode;
        EXPECT_EQ(Shown(popup->mOkBtn), c.ok) << c.mode;
        EXPECT_EQ(Shown(popup->mOkBtn2), c.ok2) << c.mode;
        EXPECT_EQ(Shown(popup->mCancelBtn), c.cancel) << c.mode;
        if (c.okLabel != nullptr) {
            EXPECT_STREQ(popup->mOkBtn->mText, c.okLabel) << c.mode;
            EXPECT_STREQ(popup->mCancelBtn->mText, c.cancelLabel) << c.mode;
        }
    }
    // Any other mode leaves the buttons as they were.
    mUI->ShowPopupText(true, "Text only", 7);
    // Mode 2 was the last one arranged, so its buttons and its "PopupYes" label must still stand.
    EXPECT_TRUE(Shown(popup->mOkBtn));
    EXPECT_FALSE(Shown(popup->mOkBtn2));
    EXPECT_STREQ(popup->mOkBtn->mText, "PopupYes");
}

TEST_F(PopupTest, FrontEndAnswersGoToTheCurrentScreen)
{
    struct Case
    {
        const char* name;
        int mode;
        int key; // 13 Enter, 27 Escape, 0: a button
        const char* button;
        int answer;
    };
    // Enter accepts a notice but declines both kinds of question; accepting a question takes the
    // OK button. Escape cancels even a notice.
    const Case cases[] = {
        {"notice, Enter", 1, 13, nullptr, DialogOkPopup::kAnswerOk},
        {"question, Enter", 0, 13, nullptr, DialogOkPopup::kAnswerCancel},
        {"alternative question, Enter", 2, 13, nullptr, DialogOkPopup::kAnswerCancel},
        {"question, Escape", 0, 27, nullptr, DialogOkPopup::kAnswerCancel},
        {"notice, Escape", 1, 27, nullptr, DialogOkPopup::kAnswerCancel},
        {"OkBtn", 0, 0, "OkBtn", DialogOkPopup::kAnswerOk},
        {"OkBtn2", 1, 0, "OkBtn2", DialogOkPopup::kAnswerOk},
        {"CancelBtn", 2, 0, "CancelBtn", DialogOkPopup::kAnswerCancel},
    };
    for (const Case& c : cases) {
        OpenOnMenu(c.mode);
        DialogOkPopup& popup = *Popup();
        // Without this the second case would find two answers and fail the size check below.
        Menu()->mAnswers.clear();
        Menu()->mAnswerSenders.clear();
        bool handled = false;
        if (c.key == 13)
            handled = Enter(popup);
        else if (c.key == 27)
            handled = Escape(popup);
        else
            handled = popup.HandleMessage(UIMessage(kUIActivated, 0, 0, popup.FindChild(c.button)));
        EXPECT_TRUE(handled) << c.name;
        EXPECT_FALSE(Shown(&popup)) << c.name;
        ASSERT_EQ(Menu()->mAnswers.size(), 1u) << c.name;
        EXPECT_EQ(Menu()->mAnswers[0], c.answer) << c.name;
        EXPECT_EQ(Menu()->mAnswerSenders[0], &popup) << c.name;
    }
    // Other messages and keys are the container's.
    OpenOnMenu(0);
    Menu()->mAnswers.clear();
    // The release of Enter does nothing, so one stroke of the key cannot answer twice.
    EXPECT_FALSE(Popup()->OnKeyUp(UIMessage(kUIUp, 13, 0)));
    // The sender is the menu and not one of the pop-up's buttons, so no answer may be sent and the
    // pop-up stays open.
    Popup()->HandleMessage(UIMessage(kUIActivated, 0, 0, Menu()));
    EXPECT_TRUE(Menu()->mAnswers.empty());
    EXPECT_TRUE(Shown(Popup()));
}

TEST_F(PopupTest, FrontEndCentresOnTheScreenAndRolesGoBackToTheScreen)
{
    OpenOnMenu(0);
    DialogOkPopup& popup = *Popup();
    EXPECT_EQ(popup.mX, (640 - fixtures::kPopupWidth) / 2);
    EXPECT_EQ(popup.mY, (480 - fixtures::kPopupHeight) / 2);
    // Outside a battle the pop-up leaves the pause count alone.
    EXPECT_EQ(mApp.mPauseCount, 0);
    EXPECT_FALSE(mApp.mPaused);
    // The pop-up is a key target: showing it gave it the key focus.
    EXPECT_EQ(mUI->GetRoleComponent(VUIManager::kRoleKeyFocus), &popup);
    // The wheel role is given by hand, so that closing has a second role to hand back besides the
    // key focus.
    mUI->SetRoleComponent(&popup, VUIManager::kRoleWheel);
    ASSERT_TRUE(Enter(popup));
    EXPECT_EQ(mUI->GetRoleComponent(VUIManager::kRoleKeyFocus), Menu());
    EXPECT_EQ(mUI->GetRoleComponent(VUIManager::kRoleWheel), Menu());
}

TEST_F(PopupTest, AnAnswerThatReplacesTheLayoutEndsTheAnswer)
{
    OpenOnMenu(1);
    // The screen's answer throws the whole layout away (a screen that loads
    // another layout): the pop-up must not touch itself afterwards.
    static UIManager* ui = nullptr;
    // The static lets the lambda below reach the manager without a capture.
    ui = mUI;
    Menu()->mOnAnswer = [] { ui->DeleteRoot(); };
    EXPECT_TRUE(Enter(*Popup()));
    // From here only the manager may be asked: the menu and the pop-up went with the root.
    EXPECT_EQ(mUI->mRoot, nullptr);
    EXPECT_EQ(mUI->GetRoleComponent(VUIManager::kRoleKeyFocus), nullptr);
}

TEST_F(PopupTest, BattlePausesOnlyOutsideNetworkedGamesAndOnlyOnce)
{
    LoadScreens({});
    mApp.mState = kStateBattle;
    mApp.mClock = new Clock;
    // Declared before the manager scope, so it is destroyed after the scope that was given its
    // address.
    RulesEngine rules;
    fixtures::ManagerScope managers;
    managers.Rules(&rules);
    DialogOkPopup& popup = *Popup();

    mUI->ShowPopup(true, 0, 0);
    EXPECT_EQ(mApp.mPauseCount, 1);
    EXPECT_TRUE(mApp.mPaused);
    EXPECT_TRUE(mApp.mClock->mPaused);
    // Showing the open pop-up again (a second question) counts nothing more,
    // so one close resumes the game.
    mUI->ShowPopup(true, 1, 1);
    // With a count of 2 the single Enter below would leave 1, and the game would stay paused.
    EXPECT_EQ(mApp.mPauseCount, 1);
    EXPECT_TRUE(Enter(popup));
    EXPECT_EQ(mApp.mPauseCount, 0);
    EXPECT_FALSE(mApp.mPaused);
    EXPECT_FALSE(mApp.mClock->mPaused);
    // Hiding a hidden pop-up changes nothing.
    mUI->ShowPopup(false, -1, 0);
    // A hide that always counted down would give -1 here.
    EXPECT_EQ(mApp.mPauseCount, 0);

    // Escape is the battle's own key.
    mUI->ShowPopup(true, 0, 0);
    // Unlike in the front end, the key is left unhandled and the pop-up stays open.
    EXPECT_FALSE(Escape(popup));
    EXPECT_TRUE(Shown(&popup));
    // Closed by hand, so that the networked part starts from a hidden pop-up and a count of 0.
    mUI->ShowPopup(false, -1, 0);

    rules.mSessionMode = kSessionNetworked;
    mUI->ShowPopup(true, 0, 0);
    EXPECT_EQ(mApp.mPauseCount, 0);
    EXPECT_FALSE(mApp.mPaused);
    EXPECT_TRUE(Enter(popup));
    // Closing must skip the countdown just as opening skipped the count, or this would be -1.
    EXPECT_EQ(mApp.mPauseCount, 0);
    EXPECT_FALSE(mApp.mPaused);
}

TEST_F(PopupTest, ALayoutWithAWrongOrMissingControlBindsTheRestAndSaysWhich)
{
    CapturedLog log;
    DialogOkPopup popup;
    popup.mName = "RootDialog";
    auto* notAButton = new VStaticText();
    notAButton->mName = "OkBtn";
    popup.AddChild(notAButton);
    auto* cancel = new VButton();
    cancel->mName = "CancelBtn";
    popup.AddChild(cancel);
    // Binding looks the controls up by name and type, so it has to come after the children are
    // added.
    popup.FinishLoad();

    // A child with the right name but the wrong type is left unbound, and the log names both
    // types.
    EXPECT_EQ(popup.mOkBtn, nullptr);
    EXPECT_EQ(popup.mCancelBtn, cancel);
    EXPECT_EQ(log.Count("DialogOkPopup \"RootDialog\": widget \"OkBtn\" is a VStaticText, not a VButton"), 1)
        << log.Joined();
    EXPECT_EQ(log.Count("missing widget \"OkBtn2\" (wanted VButton)"), 1) << log.Joined();
    EXPECT_EQ(log.Count("missing widget \"DialogText\" (wanted VTextBtnBox)"), 1) << log.Joined();
    // Every mode still arranges the buttons it has.
    for (int mode : {0, 1, 2}) {
        // Both OK buttons and the text box are null here, so arranging has to pass over them.
        // Cancel goes shown, hidden, shown through modes 0, 1 and 2.
        popup.SetMessage("Question", mode);
        EXPECT_EQ(cancel->IsAttribute(kAttrVisible), mode != 1) << mode;
    }
}

} // namespace
