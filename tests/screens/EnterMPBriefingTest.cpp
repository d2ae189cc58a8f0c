// The multiplayer briefing wait screen: the mission's name, the keys and the
// pop-up answers it swallows and the game messages it lets through.
#include <gtest/gtest.h>

#include "ReportScreensWorld.h"
#include "app/LoadProgress.h"
#include "app/ShellInputHandler.h"
#include "fixtures/EnterMPBriefingLayout.h"
#include "screens/EnterMPBriefing.h"
#include "ui/VStaticText.h"

namespace {

class MPWaitTestPanel : public ProcessContainer
{
public:
    void HandleGameMessage(int, MessageArg*, int number, MessageArg*, MessageArg*) override { mLast = number; }
    int mLast = 0;
};

class EnterMPBriefingTest : public ::testing::Test
{
protected:
    EnterMPBriefingTest() : mWorld(fixtures::EnterMPBriefingScreen())
    {
        mScreen = mWorld.Find<EnterMPBriefing>("EnterMPBriefing");
        // The game browser the failure answer leads to.
        auto* browser = new ProcessContainer;
        browser->mName = String("MultiplayerSetup");
        mWorld.Root().AddChild(browser);
        mWorld.Switcher().FindScreens();
        mWorld.Rules().mSessionMode = kSessionNetworked;
        mWorld.Rules().mMission.mNameKey = String("Hill 402");
    }

    reporttest::ScreensWorld mWorld;
    EnterMPBriefing* mScreen = nullptr;
};

TEST_F(EnterMPBriefingTest, ShowingNamesTheNetworkGamesMissionAndHidingEmptiesTheBar)
{
    ASSERT_TRUE(mWorld.mLoaded);
    ASSERT_NE(mScreen, nullptr);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kEnterMPBriefing));
    const auto* name = dynamic_cast<const VStaticText*>(mScreen->mScreenNameText);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->mText, "Hill 402");
    ASSERT_NE(mScreen->mStatusBar, nullptr);
    EXPECT_EQ(mScreen->mStatusBar->mY, 270);
    mWorld.App().mLoadProgress->mStepCount = 2.0f;
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
    EXPECT_EQ(mWorld.Steps(), 0.0f);
}

TEST_F(EnterMPBriefingTest, EscapeStaysAndOnlyTheFailureAnswerLeadsToTheBrowser)
{
    ASSERT_NE(mScreen, nullptr);
    auto* input = new ShellInputHandler;
    mWorld.App().mInputHandler = input;
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kEnterMPBriefing));
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 27, 0)));
    EXPECT_FALSE(mScreen->OnChar(UIMessage(kUIChar, 13, 0)));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kEnterMPBriefing);

    struct Case
    {
        int question;
        bool fromPopup;
        int screen;
    };
    const Case cases[] = {
        {3, true, ScreenSwitcher::kEnterMPBriefing},
        {5, false, ScreenSwitcher::kEnterMPBriefing},
        {5, true, ScreenSwitcher::kMultiplayerSetup},
    };
    for (const Case& c : cases) {
        input->mFrontEndStatus = c.question;
        VComponent* sender = c.fromPopup ? mWorld.mUi->mRootDialog : mScreen->mStatusBar;
        const bool handled = mScreen->HandleMessage(UIMessage(kUIActivated, 1, 0, sender));
        if (c.fromPopup) {
            EXPECT_TRUE(handled) << c.question;
        }
        EXPECT_EQ(mWorld.Switcher().mCurrentIndex, c.screen) << c.question << " " << c.fromPopup;
    }
}

TEST_F(EnterMPBriefingTest, GameMessagesReachTheChildrenOnlyWhileItIsCurrent)
{
    ASSERT_NE(mScreen, nullptr);
    auto* panel = new MPWaitTestPanel;
    mScreen->AddChild(panel);
    mScreen->HandleGameMessage(kRouteEverybody, nullptr, 111, nullptr, nullptr);
    EXPECT_EQ(panel->mLast, 0);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kEnterMPBriefing));
    mScreen->HandleGameMessage(kRouteEverybody, nullptr, 111, nullptr, nullptr);
    EXPECT_EQ(panel->mLast, 111);
}

} // namespace
