// The multiplayer after-action report: what it shows of the battle and of
// each force (hostile names too), the objectives' buttons, and who may
// continue to the lobby.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NamePlateSupport.h"
#include "ReportScreensWorld.h"
#include "app/Display.h"
#include "app/ShellInputHandler.h"
#include "core/Clock.h"
#include "fixtures/MPAARLayout.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
#include "game/GameMessages.h"
#include "screens/MPAAR.h"
#include "screens/MPSetupSlots.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"

namespace {

class MPAARTest : public ::testing::Test
{
protected:
    MPAARTest() : mWorld(fixtures::MPAARScreen())
    {
        mScreen = mWorld.Find<MPAAR>("MPAAR");
        auto* browser = new ProcessContainer;
        browser->mName = String("MultiplayerSetup");
        mWorld.Root().AddChild(browser);
        mWorld.Switcher().FindScreens();
        mSession = &mWorld.mWorld.MakeSession();
        mSession->mPhase = MultiplayerSession::kPhaseGame;
        mWorld.App().mClock = new Clock;
        mWorld.App().mClock->mGameTime = 3725.4f;
    }

    // Two forces of a networked game: 1 (US, team 0) held by the host, 2
    // (China, team 1) by a player whose name is made of formats and control
    // bytes; force 2 lost 3 of 10 vehicles, its first platoon is J.
    void MakeGame(bool host)
    {
        RulesEngine& rules = mWorld.Rules();
        rules.SetSessionMode(kSessionNetworked, host);
        mWorld.MakeForces(1);
        rules.mLocalForce = host ? 1 : 2;
        rules.mLocalPlayerId = host ? 0 : 1;
        rules.AddPlayer(0, "Host");
        rules.AddPlayer(1, "%s%n\x01" "Ann");
        rules.AssignForceToPlayer(1, 0);
        rules.AssignForceToPlayer(2, 1);
        rules.GetForce(1)->mResult = Force::kWon;
        rules.mMission.mForceCount = 2;
        rules.mMission.mNameKey = String("Hill 402");
        rules.mMission.mForceNameKey[0] = String("Blue Force");
        rules.mMission.mForceNameKey[1] = String("Red\x02" "Force");
        ForceRoster& roster = *rules.mRoster;
        roster.mRows[1].mVehicleTotal = 8;
        roster.mRows[1].mVehiclesLive = 8;
        roster.mRows[2].mVehicleTotal = 10;
        roster.mRows[2].mVehiclesLive = 7;
        roster.mRows[2].mPlatoons[9].mCategory[0] = 1;
        roster.mRows[2].mPlatoons[9].mVehicleName[0] = String("Tank");
    }

    VComponent* Named(const char* name) { return mWorld.Find<VComponent>(name); }
    VButton* Button(const char* name) { return mWorld.Find<VButton>(name); }
    std::string Label(const char* name)
    {
        const auto* text = mWorld.Find<VStaticText>(name);
        const char* bytes = text != nullptr ? static_cast<const char*>(text->mText) : "<none>";
        return bytes != nullptr ? bytes : "";
    }
    bool Visible(const char* name)
    {
        VComponent* widget = Named(name);
        return widget != nullptr && widget->IsAttribute(kAttrVisible);
    }
    void Press(const char* name) { mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, Named(name))); }
    // The shown texts on the line of a label, from it rightwards, one
    // blank apart; texts that overlap one another are marked.
    std::string LineOf(const char* name)
    {
        const VComponent* first = Named(name);
        if (first == nullptr || mScreen == nullptr)
            return "<none>";
        std::vector<const VStaticText*> line;
        for (const VComponent* child : mScreen->mChildren) {
            const auto* text = dynamic_cast<const VStaticText*>(child);
            if (text != nullptr && text->mY == first->mY && text->mX >= first->mX && text->IsAttribute(kAttrVisible) &&
                text->mText.Length() > 0)
                line.push_back(text);
        }
        std::sort(line.begin(), line.end(), [](const VStaticText* a, const VStaticText* b) { return a->mX < b->mX; });
        std::string shown;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0)
                shown += line[i - 1]->mX + line[i - 1]->mWidth > line[i]->mX ? " <overlaps> " : " ";
            shown += static_cast<const char*>(line[i]->mText);
        }
        return shown;
    }

    reporttest::ScreensWorld mWorld;
    gametest::RecordingSession* mSession = nullptr;
    MPAAR* mScreen = nullptr;
};

TEST_F(MPAARTest, TheReportShowsTheBattleAndTheLocalForce)
{
    ASSERT_TRUE(mWorld.mLoaded);
    ASSERT_NE(mScreen, nullptr);
    MakeGame(true);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
    EXPECT_EQ(Label("MapName"), "Hill 402");
    EXPECT_EQ(Label("TimeText"), "01:02:05");
    EXPECT_TRUE(Visible("WonBanner"));
    EXPECT_TRUE(Visible("SuccessText"));
    EXPECT_FALSE(Visible("LostBanner"));
    EXPECT_FALSE(Visible("FailureText"));
    EXPECT_TRUE(Visible("ContinueBtn"));
    EXPECT_EQ(Label("PlayerNameText"), "Host");
    EXPECT_TRUE(Visible("FlagUs"));
    EXPECT_FALSE(Visible("FlagCh"));

    // A two-force mission: two buttons in their teams' colours, with the
    // force names cleaned of control bytes.
    struct Case
    {
        const char* button;
        bool shown;
        const char* text;
        int team;
        int slot;
    };
    const Case cases[] = {
        {"SelectPlayer1Btn", true, "Blue Force", 0, 1},
        {"SelectPlayer2Btn", true, "RedForce", 1, 2},
        {"SelectPlayer3Btn", false, nullptr, 0, 0},
        {"SelectPlayer4Btn", false, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        VButton* button = Button(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->IsAttribute(kAttrVisible), c.shown);
        EXPECT_EQ(button->IsAttribute(kAttrEnabled), c.shown);
        if (!c.shown)
            continue;
        EXPECT_STREQ(button->mText, c.text);
        EXPECT_EQ(button->mTextColor, mpsetup::ForceLabelColor(c.team, c.slot));
    }
    EXPECT_TRUE(Button("SelectPlayer1Btn")->IsOn());
    EXPECT_FALSE(Button("SelectPlayer2Btn")->IsOn());

    // A 70,000-byte force name from the host's set-up is cut to one line.
    mWorld.Rules().mMission.mForceNameKey[1] = String(std::string(70000, 'y').c_str());
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR);
    EXPECT_EQ(Button("SelectPlayer2Btn")->mText.Length(), 255);
}

TEST_F(MPAARTest, AForceButtonShowsThatForcesPlayerFlagTalliesAndPlatoons)
{
    ASSERT_NE(mScreen, nullptr);
    MakeGame(true);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
    Press("SelectPlayer2Btn");
    EXPECT_TRUE(Button("SelectPlayer2Btn")->IsOn());
    EXPECT_FALSE(Button("SelectPlayer1Btn")->IsOn());
    // The name is shown as sent, without its control byte; never formatted.
    EXPECT_EQ(Label("PlayerNameText"), "%s%nAnn");
    EXPECT_FALSE(Visible("FlagUs"));
    EXPECT_TRUE(Visible("FlagCh"));
    EXPECT_EQ(Label("NumberLostText"), "3");
    EXPECT_EQ(Label("LostTotalText"), "10");
    EXPECT_EQ(Label("NumberKilledText"), "0");
    EXPECT_EQ(Label("KilledTotalText"), "8");
    // Read along their lines, as on the single-player report ("Vehicles
    // lost 3 of 10"; the layout's text keys here, without a text table).
    EXPECT_EQ(LineOf("LostLabel"), "AARLost 3 AAROf 10");
    EXPECT_EQ(LineOf("KilledLabel"), "AARKilled 0 AAROf 8");
    // Platoon J is the first with a vehicle: its group is shown.
    EXPECT_TRUE(Button("PlatoonToggleJ")->IsOn());
    EXPECT_TRUE(Visible("ItoP"));
    EXPECT_FALSE(Visible("AtoH"));
    Press("SwitchPlatoons");
    EXPECT_TRUE(Visible("AtoH"));
    Press("PlatoonToggleC");
    EXPECT_TRUE(Button("PlatoonToggleC")->IsOn());
    EXPECT_FALSE(Button("PlatoonToggleJ")->IsOn());

    // The force shown already: nothing changes, its button stays down.
    mWorld.Find<VStaticText>("PlayerNameText")->SetText(String("kept"));
    Button("SelectPlayer2Btn")->OnButtonDown(UIMessage(kUIDown, 0, 0));
    EXPECT_EQ(Label("PlayerNameText"), "kept");
    EXPECT_TRUE(Button("SelectPlayer2Btn")->IsOn());
    // Nobody holds the force.
    mWorld.Rules().AssignForceToPlayer(1, -6);
    Press("SelectPlayer1Btn");
    EXPECT_EQ(Label("PlayerNameText"), std::string(14, ' ') + "--");
}

// The platoon bar marks the pictures of the vehicles the battle destroyed,
// as the single-player report does, for whichever force and platoon it
// shows; slots without a vehicle stay unmarked.
TEST_F(MPAARTest, ThePlatoonBarMarksTheDestroyedVehicles)
{
    ASSERT_NE(mScreen, nullptr);
    MakeGame(false);
    ForceRoster& roster = *mWorld.Rules().mRoster;
    // Force 1's platoons A and B, three vehicles each, A's second destroyed;
    // force 2's platoon J (its first) of three, every one destroyed.
    for (int platoon : {0, 1})
        for (int v = 0; v < 3; ++v)
            roster.mRows[1].mPlatoons[platoon].mCategory[v] = 1;
    roster.mRows[1].mPlatoons[0].mVehicleLost[1] = true;
    for (int v = 0; v < 3; ++v) {
        roster.mRows[2].mPlatoons[9].mCategory[v] = 1;
        roster.mRows[2].mPlatoons[9].mVehicleLost[v] = true;
    }
    const auto marks = [&] {
        std::string shown;
        for (int i = 1; i <= 5; ++i)
            shown += Visible(("DestroyedMark" + std::to_string(i)).c_str()) ? 'x' : '.';
        return shown;
    };
    // The joining player's own force first, then the host's.
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
    EXPECT_EQ(marks(), "xxx..");
    Press("SelectPlayer1Btn");
    EXPECT_EQ(marks(), ".x...");
    Press("PlatoonToggleB");
    EXPECT_EQ(marks(), ".....");
    Press("SelectPlayer2Btn");
    EXPECT_EQ(marks(), "xxx..");
    // Each mark lies across the foot of its vehicle's picture.
    for (int i = 1; i <= 5; ++i) {
        const VComponent* mark = Named(("DestroyedMark" + std::to_string(i)).c_str());
        const VComponent* picture = Named(("Tank" + std::to_string(i)).c_str());
        ASSERT_TRUE(mark != nullptr && picture != nullptr) << i;
        EXPECT_EQ(mark->mParent, picture->mParent) << i;
        EXPECT_EQ(mark->mX, picture->mX) << i;
        EXPECT_EQ(mark->mWidth, picture->mWidth) << i;
        EXPECT_EQ(mark->mY + mark->mHeight, picture->mY + picture->mHeight) << i;
    }
}

// Chat lines from peers reach the report's chat panel as safe lines.
TEST_F(MPAARTest, ChatLinesOnTheReportAreCutAndCleaned)
{
    ASSERT_NE(mScreen, nullptr);
    MakeGame(true);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
    const auto* display = mWorld.Find<VTextBtnBox>("MPChatDisplay");
    ASSERT_NE(display, nullptr);
    const std::string huge = "%s%n\x1b" + std::string(70000, 'z');
    MessageArg target;
    MessageArg from = gametest::NetId(1);
    MessageArg line = gametest::Text(huge.c_str());
    mScreen->HandleGameMessage(kRouteEverybody, &target, kMsgChat, &from, &line);
    ASSERT_GT(display->LineCount(), 0);
    const char* last = display->GetLine(display->LineCount() - 1);
    const std::string shown = last != nullptr ? last : "";
    EXPECT_EQ(shown.size(), 255u);
    EXPECT_EQ(shown.rfind("%s%nAnn: %s%nz", 0), 0u) << shown.substr(0, 20);
}

TEST_F(MPAARTest, OnlyTheObjectivesTheForceHasGetAButton)
{
    ASSERT_NE(mScreen, nullptr);
    MakeGame(true);
    mWorld.Rules().AddObjective("1. Take the bridge", 1, 7);
    mWorld.Rules().AddObjective("2. Hold the ridge", 1, 8);
    mWorld.Rules().ObjectiveChanged(7, true);
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
    const struct
    {
        const char* name;
        bool shown;
    } buttons[] = {{"Obj1Complete", true}, {"Obj1Inc", false}, {"Obj2Complete", false},
                   {"Obj2Inc", true},      {"Obj3Complete", false}, {"Obj3Inc", false}};
    for (const auto& b : buttons)
        EXPECT_EQ(Visible(b.name), b.shown) << b.name;
    const VTextBtnBox* text = mWorld.Find<VTextBtnBox>("ObjectiveText");
    ASSERT_NE(text, nullptr);
    ASSERT_GT(text->LineCount(), 0);
    EXPECT_STREQ(text->GetLine(0), "1. Take the bridge");
    EXPECT_TRUE(Button("Obj1Complete")->IsOn());

    Press("Obj2Inc");
    EXPECT_STREQ(text->GetLine(0), "2. Hold the ridge");
    EXPECT_TRUE(Button("Obj2Inc")->IsOn());
    EXPECT_FALSE(Button("Obj1Complete")->IsOn());
}

TEST_F(MPAARTest, OnlyTheHostContinuesAJoiningPlayerLeaves)
{
    ASSERT_NE(mScreen, nullptr);
    struct Case
    {
        bool host;
        int phaseAfterContinue;
        const char* disconnectText; // the layout's keys: no string table here
    };
    const Case cases[] = {
        {false, MultiplayerSession::kPhaseGame, "MPAARLeave"},
        {true, MultiplayerSession::kPhaseLobby, "MPAARDisconnect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host ? "host" : "joining player");
        MakeGame(c.host);
        mSession->mPhase = MultiplayerSession::kPhaseGame;
        ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
        EXPECT_EQ(Visible("ContinueBtn"), c.host);
        EXPECT_STREQ(Button("DisconnectBtn")->mText, c.disconnectText);
        EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 13, 0)));
        EXPECT_TRUE(mScreen->OnKeyDown(UIMessage(kUIDown, 27, 0)));
        Press("ContinueBtn");
        EXPECT_EQ(mSession->mPhase, c.phaseAfterContinue);
        mWorld.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
        EXPECT_STREQ(Button("DisconnectBtn")->mText, "MPAARDisconnect");
    }
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
    Press("DisconnectBtn");
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);

    // The network-failure pop-up answered here leads to the browser too.
    auto* input = new ShellInputHandler;
    mWorld.App().mInputHandler = input;
    input->mFrontEndStatus = 5;
    ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
    mScreen->HandleMessage(UIMessage(kUIActivated, 1, 0, mWorld.mUi->mRootDialog));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
}

// The force buttons' names against what lies under them, on plates of the
// data's kind (a light one and a dark one): every force colour, shown and
// not shown, must stand out from its button.
class MPAARPlateTest : public MPAARTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mPlates.mStarted);
        mPlates.WritePlate("ForceTabLight.bmp", fixtures::kForceTabWidth, fixtures::kForceTabHeight,
                           nameplatetest::kLightFace);
        mPlates.WritePlate("ForceTabDark.bmp", fixtures::kForceTabWidth, fixtures::kForceTabHeight,
                           nameplatetest::kDarkFace);
    }

    nameplatetest::PlateFolder mPlates;
};

TEST_F(MPAARPlateTest, EveryForceNameStandsOutFromItsButton)
{
    ASSERT_NE(mScreen, nullptr);
    MakeGame(true);
    RulesEngine& rules = mWorld.Rules();
    rules.ResetForces(4);
    for (int force = 1; force <= 4; ++force)
        rules.CreateForce(force, force % 2 == 1 ? 1 : 2, "Force", force != 1);
    rules.mMission.mForceCount = 4;
    for (int force = 0; force < 4; ++force)
        rules.mMission.mForceNameKey[force] = String("Name");
    // Every team colour at every force slot, in both colour tables (the
    // tables are put back afterwards).
    const nameplatetest::SavedSideColors saved;
    for (const bool alternate : {false, true}) {
        mWorld.App().mDisplay->BuildSideColors(alternate);
        for (int team = 0; team < 4; ++team) {
            for (int force = 1; force <= 4; ++force)
                rules.SetForceTeam(force, team);
            for (int shown = 1; shown <= 4; ++shown) {
                mWorld.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
                ASSERT_TRUE(mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPAAR));
                mScreen->ShowForce(shown);
                for (int slot = 1; slot <= 4; ++slot) {
                    SCOPED_TRACE("alternate " + std::to_string(alternate) + ", team " + std::to_string(team) +
                                 ", slot " + std::to_string(slot) + ", shown " + std::to_string(shown));
                    VButton* button = Button(("SelectPlayer" + std::to_string(slot) + "Btn").c_str());
                    ASSERT_NE(button, nullptr);
                    ASSERT_EQ(button->IsOn(), slot == shown);
                    const uint32_t name = slot == shown ? button->mPressedColor : button->mTextColor;
                    // The force keeps its colour on its name.
                    EXPECT_EQ(name, mpsetup::ForceLabelColor(team, slot));
                    EXPECT_GE(nameplatetest::Contrast(name, nameplatetest::UnderTheLabel(*button)), 4.0)
                        << std::hex << "name 0x" << name << " on 0x" << nameplatetest::UnderTheLabel(*button);
                }
            }
        }
    }
}

} // namespace
