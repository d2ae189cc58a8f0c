// The game information tab against its own layout: the local force's
// objectives, the time limits, the tabs and keys, Ready (106) and the
// set-up countdown read from the sessions' clock.
#include <gtest/gtest.h>

#include <string>

#include "common/renderer/BitmapFont.h"
#include "fixtures/MPGameInfoLayout.h"
#include "game/Force.h"
#include "game/Player.h"
#include "platform/winsock/MonotonicTime.h"
#include "screens/MPGameInfo.h"
// The world uses these without including them.
#include "game/Player.h"
#include "screens/SetupScreensWorld.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"

namespace mpgameinfotest {

// The fake clock in seconds. The countdown test sets it, and it lives outside the fixture because
// GameInfoSeconds is handed over as a plain function and has no object to read from.
int64_t gGameInfoNow = 0;

int64_t GameInfoSeconds()
{
    return gGameInfoNow;
}

class MPGameInfoTest : public setuptest::SetupScreensTest
{
  protected:
    // Force 1 is the local one. Force 2 exists so that an objective of another side has an owner,
    // which lets the objectives test check that it stays out of the tab. The extra names given to
    // Load are the screens the tests switch to.
    MPGameInfoTest()
    {
        RulesEngine& rules = *mApp.mRulesEngine;
        rules.ResetForces(2);
        rules.CreateForce(1, 1, "Own", false);
        rules.CreateForce(2, 2, "Enemy", false);
        rules.mLocalForce = 1;
        AddPlayer(0, "Ann");
        Load({fixtures::MPGameInfoScreen()}, {"MultiplayerSetup", "MPSetupForces", "MPForcePlacement"});
        mInfo = Find<MPGameInfo>("MPGameInfo");
    }
    // Clears the seconds source after each test, so that the fixed time of the countdown test is
    // not left set for the tests that run later.
    ~MPGameInfoTest() override { SetSecondsSource(nullptr); }

    // The layout has no fonts: the objective text gets one whose
    // characters are 0 wide, so a text is one line.
    void GiveObjectiveTextAFont()
    {
        if (auto* row = dynamic_cast<VButton*>(mInfo->mObjectiveText->GetChild(0));
            row != nullptr && row->mFont == nullptr)
            row->SetFont(new BitmapFont(nullptr), -1);
    }
    // An ASSERT that fails here leaves just this helper. The calling test runs on, with the
    // failure recorded.
    void ShowInfo()
    {
        ASSERT_NE(mInfo, nullptr);
        ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kMPGameInfo));
    }
    std::string Text(const char* name)
    {
        auto* label = dynamic_cast<VStaticText*>(mInfo->FindChild(name));
        return label != nullptr ? std::string(static_cast<const char*>(label->mText)) : "<none>";
    }
    VButton* Button(const char* name) { return dynamic_cast<VButton*>(mInfo->FindChild(name)); }

    MPGameInfo* mInfo = nullptr;
};

// The tab draws the strategic map of the whole display behind its controls.
TEST_F(MPGameInfoTest, LeavesTheFullDisplayMapFree)
{
    ASSERT_NE(mInfo, nullptr);
    menutest::ExpectTheFullDisplayMapFree(*mInfo);
}

TEST_F(MPGameInfoTest, ShowsTheFirstThreeObjectivesOfTheLocalForce)
{
    struct Case
    {
        const char* name;
        int objectives;
    };
    // With one objective the first button shows and the other two hide. With five, the three
    // buttons show and the rest have none.
    const Case cases[] = {{"none", 0}, {"one", 1}, {"five", 5}};
    GiveObjectiveTextAFont();
    for (const Case& c : cases) {
        // The rules live through the whole loop, so the goals of the previous round have to go
        // first.
        mApp.mRulesEngine->ClearObjectives();
        for (int i = 0; i < c.objectives; ++i)
            mApp.mRulesEngine->AddObjective(("Goal " + std::to_string(i + 1)).c_str(), 1, 10 + i);
        // Belongs to force 2. In the "none" round it is the sole objective, and the buttons must
        // still stay hidden and the text empty.
        mApp.mRulesEngine->AddObjective("Enemy goal", 2, 99);
        ShowInfo();
        for (int i = 0; i < MPGameInfo::kShownObjectives; ++i) {
            EXPECT_EQ(mInfo->mObjectiveButtons[i]->IsAttribute(kAttrVisible), i < c.objectives)
                << c.name << i;
            // Showing the tab selects the first objective by itself, provided there is one.
            EXPECT_EQ(mInfo->mObjectiveButtons[i]->IsOn(), i == 0 && c.objectives > 0) << c.name << i;
        }
        EXPECT_EQ(mInfo->mObjectiveText->LineCount() > 0, c.objectives > 0) << c.name;
        if (c.objectives > 0) {
            EXPECT_TRUE(mInfo->mObjectiveText->GetLine(0) == "Goal 1") << c.name;
        }
        if (c.objectives >= 3) {
            // The button names count from 1 and the array from 0, so Objective3Btn is index 2.
            // Selecting it must also release the first button.
            mInfo->HandleMessage(UIMessage(kUIPressed, 0, 0, Button("Objective3Btn")));
            EXPECT_TRUE(mInfo->mObjectiveText->GetLine(0) == "Goal 3") << c.name;
            EXPECT_TRUE(mInfo->mObjectiveButtons[2]->IsOn()) << c.name;
            EXPECT_FALSE(mInfo->mObjectiveButtons[0]->IsOn()) << c.name;
        }
        // Leaving the tab has to drop its pointers to the force and the objectives, because the
        // next round clears the objectives they referred to.
        Switcher().SwitchTo(ScreenSwitcher::kMultiplayerSetup);
        EXPECT_EQ(mInfo->mPlayerForce, nullptr) << c.name;
        EXPECT_EQ(mInfo->mObjectives[0], nullptr) << c.name;
    }
}

TEST_F(MPGameInfoTest, GameTimeLimitReadsHoursMinutesSeconds)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool on;
        int32_t seconds;
        const char* text;
    };
    // 5400 s is 1 h 30 min. 360061 s is 100 h, 1 min and 1 s, so the hours grow to three digits
    // and do not wrap. Outside a networked session the limit reads as dashes even when it is on.
    const Case cases[] = {
        {"limit off", kSessionNetworked, false, 5400, "--:--:--"},
        {"single player", kSessionSinglePlayer, true, 5400, "--:--:--"},
        {"an hour and a half", kSessionNetworked, true, 5400, "01:30:00"},
        {"over 99 hours", kSessionNetworked, true, 360000 + 61, "100:01:01"},
    };
    for (const Case& c : cases) {
        mApp.mRulesEngine->mSessionMode = c.mode;
        mApp.mRulesEngine->mTimeLimitOn = c.on;
        mApp.mRulesEngine->mTimeLimit = c.seconds;
        ShowInfo();
        EXPECT_EQ(Text("GameTimeLimitText"), c.text) << c.name;
        Switcher().SwitchTo(ScreenSwitcher::kMultiplayerSetup);
    }
}

TEST_F(MPGameInfoTest, TheHostsMissionNameIsCutAndCleaned)
{
    // Format directives and two control characters, then far more text than a label needs. The
    // result is 255 characters: the four of "%s%n" kept as plain text, the control characters
    // dropped, then 251 times "m".
    std::string hostile = "%s%n\x01\x1b";
    hostile += std::string(70000, 'm');
    mApp.mRulesEngine->mMission.mNameKey = hostile.c_str();
    ShowInfo();
    const std::string shown = Text("MapText");
    EXPECT_EQ(shown.size(), 255U);
    EXPECT_EQ(shown.substr(0, 5), "%s%nm");
}

TEST_F(MPGameInfoTest, TabsAndKeysLeadToTheOtherTabs)
{
    ShowInfo();
    EXPECT_TRUE(Button("GameInfoBtn")->IsOn());
    // Character 9 is Tab, and 27 further down is Escape.
    EXPECT_TRUE(mInfo->OnChar(UIMessage(kUIChar, 9)));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMPSetupForces);

    ShowInfo();
    VButton* placement = Button("ForcePlacementBtn");
    // Set on by hand, as a real click would leave it. The tab must switch it off again, or it
    // would still look chosen at the next showing.
    placement->SetOn(true);
    mInfo->HandleMessage(UIMessage(kUIPressed, 0, 0, placement));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMPForcePlacement);
    EXPECT_FALSE(placement->IsOn());

    // A joining player's way back leads to the browser, and its button
    // reads "leave" while the tab is shown.
    mApp.mRulesEngine->mIsServer = false;
    ShowInfo();
    const String leaving = Button("QuitBtn")->mText;
    EXPECT_TRUE(mInfo->OnChar(UIMessage(kUIChar, 27)));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
    EXPECT_FALSE(Button("QuitBtn")->mText == leaving);
    // The letter counts as a key press and not as a character, so OnChar leaves it alone while
    // OnKeyDown takes it.
    EXPECT_FALSE(mInfo->OnChar(UIMessage(kUIChar, 'q')));
    EXPECT_TRUE(mInfo->OnKeyDown(UIMessage(kUIDown, 'Q')));
}

TEST_F(MPGameInfoTest, ReadySendsTheOppositeAndFollowsTheAnswer)
{
    ShowInfo();
    VButton* ready = Button("ReadyBtn");
    EXPECT_FALSE(ready->IsOn());
    mInfo->HandleMessage(UIMessage(kUIPressed, 0, 0, ready));
    const std::vector<setuptest::SentMessage> sent = Sent(kMsgPlayerReady);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].kind, kRouteEverybody);
    EXPECT_EQ(sent[0].first, 0);
    // The player is not ready yet, so the message asks for 1. The first value is the local
    // player's id, 0.
    EXPECT_EQ(sent[0].second, 1);

    // The answer about the local player sets the button; one about another
    // player does not.
    mApp.mRulesEngine->GetPlayer(0)->mReady = true;
    MessageArg other;
    // Nobody here has id 3. The local flag is already true, so a handler that ignored the id would
    // switch the button on.
    other.SetNetworkID(3);
    mInfo->HandleGameMessage(kRouteEverybody, nullptr, kMsgPlayerReady, &other, nullptr);
    EXPECT_FALSE(ready->IsOn());
    MessageArg local;
    // The message carries an id and no second argument, so the button's state has to come from the
    // player's mReady set above.
    local.SetNetworkID(0);
    mInfo->HandleGameMessage(kRouteEverybody, nullptr, kMsgPlayerReady, &local, nullptr);
    EXPECT_TRUE(ready->IsOn());
}

TEST_F(MPGameInfoTest, CountdownReadsTheSessionsClock)
{
    SetSecondsSource(&GameInfoSeconds);
    RulesEngine& rules = *mApp.mRulesEngine;
    rules.mForceSetupOn = true;
    rules.mSetupTimeLimitOn = true;
    rules.mSetupTimeLimit = 300;
    rules.mSetupStartTime = 1000;
    // The deadline is 1000 + 300 = 1300, so at 1050 there are 250 s left, which is 04:10.
    gGameInfoNow = 1050;
    ShowInfo();
    // Showing the tab does not write the countdown. The text appears with the first Process.
    EXPECT_EQ(Text("TimeLeftTimeText"), "");
    mInfo->Process(0.0f);
    EXPECT_EQ(Text("TimeLeftTimeText"), "04:10");
    // 700 s past the deadline: the text stops at zero and does not turn negative.
    gGameInfoNow = 2000;
    mInfo->Process(0.0f);
    EXPECT_EQ(Text("TimeLeftTimeText"), "00:00");
}

} // namespace mpgameinfotest
