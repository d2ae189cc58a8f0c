/*
 * Checks the guest's view of a multiplayer set-up, where the host decides the settings and the
 * guest may only choose players for the forces. The fixture makes this machine player 1 and
 * selects a mission of three forces; Shown() builds the screen on its first call. The tests then
 * deliver game messages or UI messages and read back labels, drop-downs and the router's record of
 * what was sent. The rules engine is the shared state: a value written straight into it after the
 * screen is up needs a message before the labels are checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SetupScreensWorld.h"
#include "app/ShellInputHandler.h"
#include "fixtures/MPSetupOptionsLayout.h"
#include "screens/MultiplayerClient.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"

namespace multiplayerclienttest {

class MultiplayerClientTest : public setuptest::SetupScreensTest
{
protected:
    // The mission file has to be written before SelectMission can find it. Its forces have 120,
    // 200 and 80 points: the first is a plain one, the second optional, the third optional and
    // played by the computer.
    MultiplayerClientTest()
    {
        RulesEngine& rules = *mApp.mRulesEngine;
        rules.mIsServer = false;
        rules.mLocalPlayerId = 1;
        WriteMission("ridge", {{120, false, false}, {200, true, false}, {80, true, true}});
        EXPECT_TRUE(rules.SelectMission("ridge.qve"));
        AddPlayer(0, "Host");
        AddPlayer(1, "Guest");
    }

    // Built on the first call and not in the constructor, so that a test can change the rules
    // engine before the screen first draws from it. Later calls return the same screen without
    // showing it again.
    MultiplayerClient& Shown()
    {
        if (mScreen == nullptr) {
            Load({fixtures::MultiplayerClientScreen()}, {"MultiplayerSetup"});
            mScreen = Find<MultiplayerClient>("MultiplayerClient");
            // Messages sent to everybody must reach the screen here, as they would when coming
            // from the host.
            mRouter->mDeliver = true;
            Switcher().SwitchTo(ScreenSwitcher::kMultiplayerClient);
        }
        return *mScreen;
    }
    std::string Text(VComponent* label) const
    {
        // A null label, a widget of another type and a null text all read as an empty string;
        // std::string must not be built from a null pointer.
        auto* text = dynamic_cast<VStaticText*>(label);
        return text != nullptr && static_cast<const char*>(text->mText) != nullptr ? std::string(text->mText) : "";
    }

    MultiplayerClient* mScreen = nullptr;
};

TEST_F(MultiplayerClientTest, TimeTextsFollowTheLimitsAtOnce)
{
    struct Case
    {
        const char* name;
        bool forceSetup;
        bool setupOn;
        int setupSeconds;
        bool gameOn;
        int gameSeconds;
        const char* setupText;
        const char* gameText;
    };
    // The set-up limit is written as minutes and seconds, the game limit with hours: 300 seconds
    // give 05:00, 5400 give 01:30:00. The third case sends a set-up limit that is on, yet dashes
    // are expected because force set-up itself is off.
    const Case cases[] = {
        {"five minutes, half an hour", true, true, 300, true, 1800, "05:00", "00:30:00"},
        {"an hour and a half", true, true, 600, true, 5400, "10:00", "01:30:00"},
        {"force set-up off hides the set-up limit", false, true, 300, false, 1800, "--:--", "--:--:--"},
        {"no set-up limit", true, false, 300, true, 900, "--:--", "00:15:00"},
    };
    MultiplayerClient& screen = Shown();
    for (const Case& c : cases) {
        // Written directly, without a message of its own; the two limit messages below make the
        // screen draw it.
        mApp.mRulesEngine->mForceSetupOn = c.forceSetup;
        // The host's messages arriving: the view redraws on each.
        mpsetup::SendToEverybody(kMsgSetSetupTimeLimit, c.setupOn ? 1 : 0, c.setupSeconds);
        mpsetup::SendToEverybody(kMsgSetBattleTimeLimit, c.gameOn ? 1 : 0, c.gameSeconds);
        EXPECT_EQ(Text(screen.mClientBriefTimeText), c.setupText) << c.name;
        EXPECT_EQ(Text(screen.mClientGameTimeText), c.gameText) << c.name;
        EXPECT_EQ(screen.mClientChooseCommandersBtn->IsOn(), !c.forceSetup) << c.name;
    }
}

TEST_F(MultiplayerClientTest, ShowsTheMissionAndThePoints)
{
    RulesEngine& rules = *mApp.mRulesEngine;
    rules.mForceSetupOn = true;
    // Force 1 gets 75 percent of its 120 points, which gives the 90 expected below.
    rules.mForcePoints[1] = 75;
    rules.AssignForceToPlayer(2, 1);
    MultiplayerClient& screen = Shown();
    EXPECT_EQ(Text(screen.mMapText), "ridge");
    EXPECT_EQ(Text(screen.mClientMapSizeText), "4096 x 2048");
    EXPECT_EQ(Text(screen.mClientPlayersText), "2");
    EXPECT_EQ(Text(screen.mPtsText[0]), "90");
    EXPECT_EQ(Text(screen.mPtsText[1]), "200") << "optional force held";
    EXPECT_EQ(Text(screen.mPtsText[2]), "--") << "computer force";
    EXPECT_EQ(Text(screen.mPtsText[3]), "--") << "beyond the forces";
    // Entry 0 stands for no player, so player 1 is entry 2.
    EXPECT_EQ(screen.mPlayers.mDropDowns[1]->GetSelectedIndex(), 2);
    EXPECT_FALSE(screen.mPlayers.mDropDowns[3]->IsAttribute(kAttrEnabled));
    mpsetup::SendToEverybody(kMsgSetForceSetup, 0, 0);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(Text(screen.mPtsText[slot]), "--") << "force set-up off, slot " << slot + 1;
}

// Before the host's mission arrives every slot shows "--" with its list
// disabled, and the view sends nothing; the mission's message then fills it
// from the rules engine.
TEST_F(MultiplayerClientTest, TheMissionArrivingFillsTheEmptySlots)
{
    RulesEngine& rules = *mApp.mRulesEngine;
    rules.mForceSetupOn = true;
    // Must come before Shown(), or the first drawing would already have the mission.
    rules.mMission.Clear();
    MultiplayerClient& screen = Shown();
    EXPECT_TRUE(mRouter->mSent.empty());
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(Text(screen.mPtsText[slot]), "--") << "slot " << slot + 1;
        EXPECT_EQ(Text(screen.mForceSlotText[slot]), "") << "slot " << slot + 1;
        EXPECT_FALSE(screen.mPlayers.mDropDowns[slot]->IsAttribute(kAttrEnabled)) << "slot " << slot + 1;
    }
    ASSERT_TRUE(rules.SelectMission("ridge.qve"));
    MessageArg machine;
    machine.SetNetworkID(rules.mLocalPlayerId);
    MessageArg none;
    // The arguments are empty, so the texts checked next cannot have come from the message.
    screen.HandleGameMessage(kRouteMachine, &machine, kMsgSelectMission, &none, &none);
    EXPECT_EQ(Text(screen.mMapText), "ridge");
    EXPECT_EQ(Text(screen.mForceSlotText[0]), "ridgeForce1");
    EXPECT_EQ(Text(screen.mPtsText[0]), "120");
    EXPECT_TRUE(screen.mPlayers.mDropDowns[0]->IsAttribute(kAttrEnabled));
    EXPECT_EQ(Text(screen.mPtsText[3]), "--") << "beyond the forces";
    // Filling and enabling the lists must not count as a choice by the player.
    EXPECT_TRUE(mRouter->mSent.empty());
}

TEST_F(MultiplayerClientTest, OnlyThePlayerDropDownsSend)
{
    MultiplayerClient& screen = Shown();
    mRouter->mSent.clear();
    // The choices below are only recorded, not carried out.
    mRouter->mDeliver = false;
    // Pressing the read-only labels and the toggle sends nothing.
    for (VComponent* control : {screen.mMapText, screen.mClientBriefTimeText,
                                static_cast<VComponent*>(screen.mClientChooseCommandersBtn)}) {
        screen.HandleMessage(UIMessage(kUIPressed, 0, 0, control));
        screen.HandleMessage(UIMessage(kUIActivated, 0, 0, control));
    }
    EXPECT_TRUE(mRouter->mSent.empty());
    Choose(*screen.mPlayers.mDropDowns[0], 0);
    Choose(*screen.mPlayers.mDropDowns[1], 2);
    ASSERT_EQ(mRouter->mSent.size(), 2u);
    // The first argument is the player and the second the force, counted from 1: entry 0 of the
    // first list sends no player for force 1, entry 2 of the second sends player 1 for force 2.
    EXPECT_EQ(mRouter->mSent[0].number, kMsgSetForceSlot);
    EXPECT_EQ(mRouter->mSent[0].kind, 4);
    EXPECT_EQ(mRouter->mSent[0].first, mpsetup::kNoPlayer);
    EXPECT_EQ(mRouter->mSent[0].second, 1);
    EXPECT_EQ(mRouter->mSent[1].first, 1);
    EXPECT_EQ(mRouter->mSent[1].second, 2);
}

TEST_F(MultiplayerClientTest, NetworkFailureAnswerReturnsToTheBrowser)
{
    MultiplayerClient& screen = Shown();
    UIManager* ui = mApp.mDisplay->mUIManager;
    ASSERT_NE(ui->mRootDialog, nullptr);
    struct Case
    {
        const char* name;
        int question;
        int screen;
    };
    // The network failure comes last because its answer leaves the screen; the other question must
    // leave the current screen in place.
    const Case cases[] = {
        {"another question", 3, ScreenSwitcher::kMultiplayerClient},
        {"network failure", 5, ScreenSwitcher::kMultiplayerSetup},
    };
    ShellInputHandler input;
    mApp.mInputHandler = &input;
    for (const Case& c : cases) {
        input.mFrontEndStatus = c.question;
        screen.HandleMessage(UIMessage(kUIActivated, 0, 0, ui->mRootDialog));
        EXPECT_EQ(Switcher().mCurrentIndex, c.screen) << c.name;
    }
    // The handler lives on this test's stack while the application outlasts the test body, so the
    // pointer is taken back here. The loop uses EXPECT, which lets a failed case still reach this
    // line.
    mApp.mInputHandler = nullptr;
}

} // namespace multiplayerclienttest
