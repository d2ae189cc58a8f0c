// The briefing loading screen: where it puts its texts, what the keyboard
// and the pop-up can do on it, the steps it resets and the game messages it
// lets through.
#include <gtest/gtest.h>

#include <string>

#include "BriefingTestWorld.h"
#include "app/LoadProgress.h"
#include "screens/EnterBriefing.h"
#include "ui/VStaticText.h"

namespace {

// Adds up the message numbers that reach it as a child of the screen: 0 means nothing passed, and
// 121 means one message 121 passed exactly once.
class CountingPanel : public ProcessContainer
{
public:
    void HandleGameMessage(int, MessageArg*, int number, MessageArg*, MessageArg*) override { mNumbers += number; }
    int mNumbers = 0;
};

class EnterBriefingTest : public ::testing::Test
{
protected:
    EnterBriefingTest()
    {
        mScreen = mFront.Screen<EnterBriefing>("EnterBriefing");
        mFront.mWorld.mApp.mLoadProgress = new LoadProgress;
    }

    briefingtest::Front mFront;
    EnterBriefing* mScreen = nullptr;
};

TEST_F(EnterBriefingTest, ShowingPlacesTheTextsAndNamesTheScenario)
{
    ASSERT_NE(mScreen, nullptr);
    // The campaign is set before the switch, because the name is checked right after showing with
    // no further call in between.
    mFront.SetCampaign();
    ASSERT_TRUE(mFront.Switcher().SwitchTo(ScreenSwitcher::kEnterBriefing));
    ASSERT_NE(mScreen->mLoadingText, nullptr);
    ASSERT_NE(mScreen->mStatusBar, nullptr);
    // 480 x 0.703125 and 480 x 0.5625; the frame centred on 640 pixels.
    EXPECT_EQ(mScreen->mLoadingText->mY, 337);
    // 480 x 0.703125 is 337.5, so the 337 expected above shows that the fraction is dropped, not
    // rounded up.
    EXPECT_EQ(mScreen->mLoadingText->mWidth, 640);
    EXPECT_EQ(mScreen->mStatusBar->mY, 270);
    EXPECT_EQ(mScreen->mStatusBar->mX, (640 - mScreen->mStatusBar->mWidth) / 2);
    const auto* name = dynamic_cast<const VStaticText*>(mScreen->mScreenNameText);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->mText, "Ridge");
}

TEST_F(EnterBriefingTest, ThePlayerCannotLeaveAndHidingEmptiesTheBar)
{
    ASSERT_NE(mScreen, nullptr);
    ASSERT_TRUE(mFront.Switcher().SwitchTo(ScreenSwitcher::kEnterBriefing));
    // Escape (27) is reported as handled although the screen stays, while Tab (9) is refused;
    // neither may change the current screen.
    EXPECT_TRUE(briefingtest::Front::Key(*mScreen, 27));
    EXPECT_FALSE(briefingtest::Front::Key(*mScreen, 9));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kEnterBriefing);
    // A pop-up answer ends here.
    EXPECT_TRUE(briefingtest::Front::Activate(*mScreen, mFront.Root().FindChild("MainMenu")));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kEnterBriefing);

    // Set after the screen is shown and to a value other than 0, so the 0 below can only come from
    // leaving it.
    mFront.mWorld.mApp.mLoadProgress->mStepCount = 2.0f;
    mFront.Switcher().SwitchTo(ScreenSwitcher::kMissionBrief);
    EXPECT_EQ(mFront.mWorld.mApp.mLoadProgress->mStepCount, 0.0f);
}

TEST_F(EnterBriefingTest, GameMessagesPassOnlyWhileItIsTheCurrentScreen)
{
    ASSERT_NE(mScreen, nullptr);
    auto* panel = new CountingPanel;
    mScreen->AddChild(panel);
    // Another screen is made current first. The message is then handed straight to the briefing
    // screen, so it is the screen itself that must hold it back from its children.
    mFront.Switcher().SwitchTo(ScreenSwitcher::kMissionBrief);
    mScreen->HandleGameMessage(0, nullptr, 121, nullptr, nullptr);
    EXPECT_EQ(panel->mNumbers, 0);
    ASSERT_TRUE(mFront.Switcher().SwitchTo(ScreenSwitcher::kEnterBriefing));
    mScreen->HandleGameMessage(0, nullptr, 121, nullptr, nullptr);
    EXPECT_EQ(panel->mNumbers, 121);
}

} // namespace
