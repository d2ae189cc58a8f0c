// The joining screen against its own layout: the password dialog opens on
// 93 only, OK sends 94 to the host by machine route and waits for
// admission, the field is masked, emptied and never logged.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/ShellInputHandler.h"
#include "fixtures/JoiningLayout.h"
#include "fixtures/LogCapture.h"
#include "screens/JoiningMPGame.h"
// The world uses these without including them.
#include "game/Player.h"
#include "screens/SetupScreensWorld.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace joiningmpgametest {

class JoiningSession : public setuptest::SetupSession
{
  public:
    // The call is recorded and goes no further, so a test can check both the values and how often
    // the state was set.
    void SetUserState(int userId, int state, MessageArg*) override { mStates.emplace_back(userId, state); }
    std::vector<std::pair<int, int>> mStates;
};

// Also keeps the targets' network ids.
class JoiningRouter : public setuptest::SetupRouter
{
  public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        // A missing target, or one of another type, is noted as 99, so it cannot pass for the -1
        // the password test expects. The null check has to come before GetType.
        mTargets.push_back(target != nullptr && target->GetType() == kArgNetworkID ? target->GetNetworkID()
                                                                                   : 99);
        return SetupRouter::Route(kind, target, number, a1, a2);
    }
    std::vector<int> mTargets;
};

class JoiningMPGameTest : public setuptest::SetupScreensTest
{
  protected:
    JoiningMPGameTest()
    {
        // The arbiter's router is replaced by the recording one. The arbiter, mRouter and
        // mJoiningRouter must all point to the same object, or the messages and the targets would
        // be read from different routers.
        delete mApp.mArbiter->mRouter;
        mJoiningRouter = new JoiningRouter;
        mRouter = mJoiningRouter;
        mApp.mArbiter->mRouter = mRouter;
        // The screen is tested from the side of a joining client, not of the host.
        mApp.mRulesEngine->mIsServer = false;
        mSession = new JoiningSession;
        mApp.mSession = mSession;
        // The router and session are in place before the screen is loaded. MultiplayerSetup is
        // named as well because the tests switch to it.
        Load({fixtures::JoiningMPGameScreen()}, {"MultiplayerSetup"});
        mJoining = Find<JoiningMPGame>("JoiningMPGame");
    }
    ~JoiningMPGameTest() override
    {
        // The base class is torn down after this body, so the app must no longer point to the
        // session when it is deleted.
        mApp.mSession = nullptr;
        delete mSession;
    }

    void ShowJoining()
    {
        ASSERT_NE(mJoining, nullptr);
        ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kJoiningMPGame));
    }
    bool DialogShown() { return mJoining->PasswordDialog()->IsAttribute(kAttrVisible); }
    void PasswordRequested()
    {
        mJoining->HandleGameMessage(kRouteMachine, nullptr, kMsgPasswordRequest, nullptr, nullptr);
    }
    // Sends the press to the password dialog itself, with the named button as sender, so no mouse
    // position is involved.
    void Press(const char* name)
    {
        mJoining->PasswordDialog()->HandleMessage(
            UIMessage(kUIPressed, 0, 0, mJoining->PasswordDialog()->FindChild(name)));
    }

    JoiningRouter* mJoiningRouter = nullptr;
    JoiningSession* mSession = nullptr;
    JoiningMPGame* mJoining = nullptr;
};

TEST_F(JoiningMPGameTest, DialogOpensOnlyWhenTheHostAsks)
{
    ShowJoining();
    EXPECT_FALSE(DialogShown());
    // Another message on the same route comes first, to show that the kind of message opens the
    // dialog and not just any news from the host.
    mJoining->HandleGameMessage(kRouteMachine, nullptr, kMsgPlayerReady, nullptr, nullptr);
    EXPECT_FALSE(DialogShown());
    PasswordRequested();
    EXPECT_TRUE(DialogShown());
    ASSERT_NE(mJoining->PasswordEntry(), nullptr);
    EXPECT_TRUE(mJoining->PasswordEntry()->IsMasked());

    // Showing the screen again starts with the dialog hidden.
    Switcher().SwitchTo(ScreenSwitcher::kMultiplayerSetup);
    ShowJoining();
    EXPECT_FALSE(DialogShown());
    // Escape does nothing here.
    EXPECT_TRUE(mJoining->OnChar(UIMessage(kUIChar, 27)));
    // The key is reported as handled, yet the joining screen stays current.
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kJoiningMPGame);
}

TEST_F(JoiningMPGameTest, OkSendsThePasswordToTheHostAndWaitsForAdmission)
{
    struct Case
    {
        const char* name;
        const char* password;
    };
    // The typed password holds format specifiers, so it would arrive changed if it were ever used
    // as a format string. An empty password is sent like any other.
    const Case cases[] = {{"typed", "s3cret%s%n"}, {"empty", ""}};
    for (const Case& c : cases) {
        // The records are emptied in each round, because the checks below expect exactly one entry
        // in each.
        mRouter->mSent.clear();
        mJoiningRouter->mTargets.clear();
        mSession->mStates.clear();
        ShowJoining();
        PasswordRequested();
        mJoining->PasswordEntry()->SetText(String(c.password));
        CapturedLog log;
        Press("OkBtn");
        const std::vector<setuptest::SentMessage> sent = Sent(kMsgPasswordReply);
        ASSERT_EQ(sent.size(), 1U) << c.name;
        EXPECT_EQ(sent[0].kind, kRouteMachine) << c.name;
        // The router notes a target for every call, so a size of one also shows that OK sent
        // nothing besides the reply.
        ASSERT_EQ(mJoiningRouter->mTargets.size(), 1U) << c.name;
        EXPECT_EQ(mJoiningRouter->mTargets[0], -1) << c.name;
        EXPECT_EQ(sent[0].text, c.password) << c.name;
        EXPECT_TRUE(mJoining->PasswordEntry()->mText == "") << c.name;
        EXPECT_FALSE(DialogShown()) << c.name;
        ASSERT_EQ(mSession->mStates.size(), 1U) << c.name;
        EXPECT_EQ(mSession->mStates[0], std::make_pair(-1, static_cast<int>(kUserPendingEntry))) << c.name;
        // Every text contains the empty string, so searching the log makes sense just for a typed
        // password.
        if (c.password[0] != '\0') {
            EXPECT_FALSE(log.Contains(c.password)) << c.name;
        }
        // Leaving the screen makes the next ShowJoining a real switch, which starts with the
        // dialog hidden.
        Switcher().SwitchTo(ScreenSwitcher::kMultiplayerSetup);
    }
}

TEST_F(JoiningMPGameTest, CancelAndTheFailurePopupLeadToTheBrowser)
{
    ShowJoining();
    PasswordRequested();
    Press("CancelBtn");
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
    // Cancel must leave without sending any reply to the host.
    EXPECT_TRUE(Sent(kMsgPasswordReply).empty());

    ShowJoining();
    mApp.mInputHandler = new ShellInputHandler;
    // The activation says just that the popup was answered. The status on the input handler tells
    // the screen which question it was, so it is set before the message is sent.
    mApp.mInputHandler->mFrontEndStatus = InputHandler::kNetworkFailureQuestion;
    mJoining->HandleMessage(UIMessage(kUIActivated, 0, 0, mUI->mRootDialog));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
}

} // namespace joiningmpgametest
