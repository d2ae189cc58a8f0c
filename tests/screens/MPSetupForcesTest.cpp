/*
 * Drives the force purchase screen inside a planning world and checks both ends of its message
 * path. A press sends a message to the force, the force applies it, and the screen redraws from
 * the force's new state. With delivery switched off the messages are just recorded, which shows
 * what a control sends without its effect. Other tests cover the name file, the choice of free
 * commanders, the set-up countdown, the ways out of the screen and its silence while hidden. Some
 * of these call static functions directly and need no screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlanningTestWorld.h"
#include "app/AppTestSupport.h"
#include "app/GameApp.h"
#include "app/LanguageManager.h"
#include "app/ShellInputHandler.h"
#include "core/Parser.h"
#include "core/PathManager.h"
#include "fixtures/MPSetupForcesLayout.h"
#include "screens/MPSetupForces.h"
#include "screens/PlanningTabs.h"
#include "ui/VTextBtnBox.h"

namespace {

using planningtest::PlanningWorld;

class MPSetupForcesTest : public ::testing::Test
{
protected:
    // The flag makes the world a host's or a joining player's. The screen is looked up once the
    // world is built and points into it.
    explicit MPSetupForcesTest(bool host = true) : mWorld(fixtures::MPSetupForcesScreen(), host)
    {
        mScreen = mWorld.Find<MPSetupForces>("MPSetupForces");
    }
    // Discards what the showing itself sent, so that a later TakeRouted holds just the messages of
    // the test's own actions.
    void ShowScreen()
    {
        ASSERT_TRUE(mWorld.mLoaded);
        ASSERT_NE(mScreen, nullptr);
        mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPSetupForces);
        mWorld.TakeRouted();
    }
    void Press(const char* name) { mWorld.Press(*mScreen, name); }
    // "(none)" stands for a missing box. An empty string means the box exists and has nothing in
    // that row, which several tests rely on.
    std::string Row(const char* box, int row)
    {
        const VTextBtnBox* list = mWorld.Find<VTextBtnBox>(box);
        return list != nullptr ? static_cast<const char*>(list->GetRowText(row)) : "(none)";
    }
    bool Enabled(const char* name) { return mWorld.Find<VComponent>(name)->IsAttribute(kAttrEnabled); }
    bool Shown(const char* name) { return mWorld.Find<VComponent>(name)->IsAttribute(kAttrVisible); }

    PlanningWorld mWorld;
    MPSetupForces* mScreen = nullptr;
};

// TEST_F builds its fixture without arguments, so the joining player's world needs a class of its
// own.
class MPSetupForcesJoiningTest : public MPSetupForcesTest
{
protected:
    MPSetupForcesJoiningTest() : MPSetupForcesTest(false) {}
};

TEST_F(MPSetupForcesTest, TheCatalogueListsTheSidesPricedVehiclesAndSkipsEmptyCategories)
{
    const char* const names[] = {"Tanks", "Mech", "Wheels", "Guns", "Helos", "Sappers", "Supply", "Flak"};
    StringTable table; // empty: every name is its key
    mScreen->SetCategoryNames(table);
    EXPECT_STREQ(mScreen->mCategoryNames[7], "Air Defense");
    // Short names replace the real ones before the showing, because the showing is what writes the
    // category label.
    for (int i = 0; i < 8; ++i)
        mScreen->mCategoryNames[i] = String(names[i]);
    ShowScreen();

    // Category 0 holds APC and Tank in byte order; "Free" (no price) and
    // the other side's tank are left out.
    EXPECT_EQ(mWorld.Label("UnitText"), "Tanks");
    EXPECT_EQ(Row("UnitTextContainer", 0), "APC");
    EXPECT_EQ(Row("UnitTextContainer", 1), "Tank");
    EXPECT_EQ(Row("UnitTextContainer", 2), "");
    // The prices stand in numbered labels beside the rows: label 1 belongs to row 0. A label
    // without a vehicle is empty.
    EXPECT_EQ(mWorld.Label("NumUnitText1"), "10");
    EXPECT_EQ(mWorld.Label("NumUnitText2"), "20");
    EXPECT_EQ(mWorld.Label("NumUnitText3"), "");

    // Only categories 0, 4 and 6 have vehicles.
    struct Step
    {
        const char* button;
        const char* shown;
    };
    // By index the steps go 0, 4, 6 and round to 0, then back over 6 to 4. Both directions wrap
    // and pass over the empty categories between.
    const Step steps[] = {{"RightUnit", "Helos"}, {"RightUnit", "Supply"}, {"RightUnit", "Tanks"},
                          {"LeftUnit", "Supply"}, {"LeftUnit", "Helos"}};
    for (const Step& step : steps) {
        Press(step.button);
        EXPECT_EQ(mWorld.Label("UnitText"), step.shown) << step.button;
    }
    EXPECT_EQ(Row("UnitTextContainer", 0), "Gunship");
    EXPECT_EQ(mWorld.Label("NumUnitText1"), "30");
}

TEST_F(MPSetupForcesTest, WithEveryCategoryEmptyStepsStayPut)
{
    ShowScreen();
    // With no category left to stop at, the search has to end after one round, on the category
    // where it began.
    mScreen->mCatalogue.Clear();
    mScreen->mCurrentCategory = 3;
    mScreen->StepCategory(true);
    EXPECT_EQ(mScreen->mCurrentCategory, 3);
    mScreen->StepCategory(false);
    EXPECT_EQ(mScreen->mCurrentCategory, 3);
}

TEST_F(MPSetupForcesTest, ControlsSendTheirMessagesToTheForce)
{
    ShowScreen();
    // Messages are recorded but not applied. Otherwise the presses would affect each other:
    // DefaultunitsBtn would lock the force and RightPlatoon would move the selection the next row
    // starts from.
    mWorld.Spy().mDeliver = false;
    struct Case
    {
        const char* button;
        int number;
        int kind;
        uint32_t a1; // 0: not checked
    };
    // Platoons are addressed as 100 plus their index. From the first, 100, right leads to 101 and
    // left wraps round to the sixteenth, 115. Toggle K is index 10, hence 110.
    const Case cases[] = {
        {"AddUnit", kMsgSetupAddVehicle, kRouteForce, 100},     {"CasUp", kMsgSetupBuySupport, kRouteForce, 0},
        {"CasDown", kMsgSetupSellSupport, kRouteForce, 0},      {"ResetUnits", kMsgSetupReset, kRouteForce, 0},
        {"DefaultunitsBtn", kMsgSetupLock, kRouteForce, 1},     {"RightPlatoon", kMsgSetupSelectPlatoon, kRouteForce, 101},
        {"LeftPlatoon", kMsgSetupSelectPlatoon, kRouteForce, 115}, {"PlatoonToggleK", kMsgSetupSelectPlatoon, kRouteForce, 110},
        {"ReadyBtn", kMsgPlayerReady, kRouteEverybody, 0},
    };
    for (const Case& c : cases) {
        Press(c.button);
        const auto routed = mWorld.TakeRouted();
        ASSERT_EQ(routed.size(), 1u) << c.button;
        EXPECT_EQ(routed[0].mNumber, c.number) << c.button;
        EXPECT_EQ(routed[0].mKind, c.kind) << c.button;
        if (c.kind == kRouteForce) {
            EXPECT_EQ(routed[0].mTarget.GetInt(), 1) << c.button;
        }
        if (c.a1 != 0) {
            EXPECT_EQ(routed[0].mA1.GetUnsigned(), c.a1) << c.button;
        }
    }
    // Ready: the local player's id and the opposite of its flag.
    Press("ReadyBtn");
    const auto ready = mWorld.TakeRouted();
    ASSERT_EQ(ready.size(), 1u);
    // The argument's type matters as well as its value: the player travels as a network id, not as
    // a plain number.
    EXPECT_EQ(ready[0].mA1.GetType(), kArgNetworkID);
    EXPECT_EQ(ready[0].mA1.GetNetworkID(), 0);
    EXPECT_EQ(ready[0].mA2.GetInt(), 1);
    // Nothing was selected: the platoon still is the first.
    EXPECT_EQ(mWorld.Label("PlatoonText"), "Alpha Platoon");
}

TEST_F(MPSetupForcesTest, TheScreenRedrawsWhenTheForceAppliesAMessage)
{
    ShowScreen();
    // The points run 100 - 20 - 10 = 70, and giving the tank back makes 90.
    EXPECT_EQ(mWorld.Label("PointsRemText"), "100");
    mWorld.Find<VTextBtnBox>("UnitTextContainer")->SelectRow(1); // Tank, 20
    Press("AddUnit");
    mWorld.Find<VTextBtnBox>("UnitTextContainer")->SelectRow(0); // APC, 10
    // A double click on a catalogue row buys the vehicle just as AddUnit does.
    mScreen->HandleMessage(UIMessage(kUIDoubleClicked, 0, 0, mWorld.Find<VComponent>("UnitTextContainer")));
    EXPECT_EQ(Row("PlatoonTextContainer", 0), "Tank");
    EXPECT_EQ(Row("PlatoonTextContainer", 1), "APC");
    EXPECT_EQ(mWorld.Label("PointsRemText"), "70");
    EXPECT_TRUE(Enabled("RemoveUnit"));

    mWorld.Find<VTextBtnBox>("PlatoonTextContainer")->SelectRow(0);
    Press("RemoveUnit");
    EXPECT_EQ(Row("PlatoonTextContainer", 0), "APC");
    EXPECT_EQ(mWorld.Label("PointsRemText"), "90");

    // A row past the platoon's vehicles removes nothing.
    mWorld.Find<VTextBtnBox>("PlatoonTextContainer")->SelectRow(3);
    // Throws away the messages of the purchases and the removal above, so that an empty list
    // speaks for the last press alone.
    mWorld.TakeRouted();
    Press("RemoveUnit");
    EXPECT_TRUE(mWorld.TakeRouted().empty());
}

TEST_F(MPSetupForcesTest, ALockedForceShowsDashesAndChangesNothing)
{
    ShowScreen();
    // The button is on while the force can still be changed and goes off once it locks.
    EXPECT_TRUE(mWorld.Find<VButton>("DefaultunitsBtn")->IsOn());
    Press("DefaultunitsBtn"); // 102 with 1 comes back: the force locks
    EXPECT_TRUE(mWorld.Own().IsSetupLocked());
    EXPECT_EQ(mWorld.Label("PointsRemText"), "--");
    EXPECT_EQ(mWorld.Label("CASamount"), "--");
    EXPECT_EQ(mWorld.Label("CAScost"), "--");
    EXPECT_FALSE(Enabled("ForceStructureControl"));
    EXPECT_FALSE(Enabled("CasBox"));
    EXPECT_FALSE(mWorld.Find<VButton>("DefaultunitsBtn")->IsOn());

    mWorld.Find<VTextBtnBox>("UnitTextContainer")->SelectRow(0);
    // What counts is the outcome: no vehicle joins the platoon and no points are spent.
    Press("AddUnit");
    Press("ResetUnits");
    EXPECT_EQ(Row("PlatoonTextContainer", 0), "");
    EXPECT_EQ(mWorld.Own().mPointsSpent, 0);
}

TEST_F(MPSetupForcesTest, ThePlatoonTitleAndTogglesFollowTheForcesSelection)
{
    ShowScreen();
    EXPECT_EQ(mWorld.Label("PlatoonText"), "Alpha Platoon");
    Press("PlatoonToggleJ");
    EXPECT_EQ(mWorld.Label("PlatoonText"), "Juliet Platoon");
    EXPECT_TRUE(mWorld.Find<VButton>("PlatoonToggleJ")->IsOn());
    EXPECT_FALSE(mWorld.Find<VButton>("PlatoonToggleA")->IsOn());
    EXPECT_TRUE(Shown("ItoP"));
    EXPECT_FALSE(Shown("AtoH"));
    // Here the selection changes on the force and not through a button of the screen, and title
    // and toggle group must follow all the same.
    mWorld.SelectOnForce(2);
    EXPECT_EQ(mWorld.Label("PlatoonText"), "Charlie Platoon");
    EXPECT_TRUE(Shown("AtoH"));
    EXPECT_STREQ(MPSetupForces::PlatoonTitle(15, String("Zug")), "Pappa Zug");
    // Index 15 is the last platoon. Anything past it gives an empty title and no read beyond the
    // table.
    EXPECT_STREQ(MPSetupForces::PlatoonTitle(16, String("Zug")), "");
}

// The names come from the language's "UnitCategories.txt" (quoted key and
// name pairs); a missing key shows as itself, an overlong name arrives cut.
TEST(MPSetupForcesCategoryNames, AreReadFromTheLanguagesUnitCategoriesFile)
{
    apptest::TempDir dir;
    apptest::EnvGuard registry("BRANNOCH_REGISTRY", dir.Posix("registry"));
    // Declared after the temporary folder, both guards are destroyed before it, so the current
    // folder is restored while the temporary one still exists.
    apptest::CurrentFolderGuard folder(dir.Path());
    dir.Write("text/languages.dir", "1\nenglish\n");
    // Names three of the eight categories. The others, such as "Mechanized", have to fall back to
    // their keys.
    dir.Write("text/english/UnitCategories.txt", "// key, then name\n\"Battle Tanks\" \"Heavy armour\"\n"
                                                 "\"Helicopters\" \"Rotary wing\"\n\"Air Defense\" \"" +
                                                     std::string(5000, 'x') + "\"\n");
    GameApp* saved = gGameApp;
    GameApp app;
    // The screen finds the language through this global, so it must point to the local application
    // before the screen is built.
    gGameApp = &app;
    app.mPathManager = new PathManager;
    // Comes before the language manager's Load, which is given the text folder that follows from
    // the install folder.
    app.mPathManager->SetInstallFolder(String(dir.Win().c_str()));
    app.mLanguageManager = new LanguageManager;
    app.mLanguageManager->Load(app.mPathManager->mTextFolder);
    {
        // The constructor alone reads the names. The inner block ends the screen's life before the
        // application shuts down.
        MPSetupForces screen;
        EXPECT_STREQ(screen.mCategoryNames[0], "Heavy armour");
        EXPECT_STREQ(screen.mCategoryNames[4], "Rotary wing");
        EXPECT_STREQ(screen.mCategoryNames[1], "Mechanized");
        const std::string cut(static_cast<const char*>(screen.mCategoryNames[7]));
        EXPECT_FALSE(cut.empty());
        EXPECT_EQ(cut.find_first_not_of('x'), std::string::npos);
        // The 5000 characters may be cut anywhere up to the parser's line limit, but what is left
        // must be part of the name and nothing else.
        EXPECT_LE(cut.size(), static_cast<size_t>(Parser::kMaxLine));
    }
    // Shut down while the global still points to this application. The former one is put back
    // after that.
    app.Shutdown();
    gGameApp = saved;
}

TEST(MPSetupForcesCommanders, CommandersAreUniqueWithinTheForceExceptZero)
{
    // Indexed by commander number, of which there are 21, from 0 to 20.
    bool taken[MPSetupForces::kCommanders] = {};
    taken[0] = true; // another platoon also has 0: never skipped
    taken[3] = taken[4] = taken[20] = true;
    struct Case
    {
        int from;
        bool next;
        int expected;
    };
    // Going up from 2 passes the taken 3 and 4 and gives 5. From 19 it passes 20 and wraps to 0,
    // which counts as free even though it is marked taken. Of the outside values, 1000 is 47
    // rounds of 21 plus 13, so one step down gives 12, and -1000001 lands on 19, so one step down
    // gives 18.
    const Case cases[] = {{2, true, 5}, {5, false, 2}, {19, true, 0}, {0, false, 19}, {1, false, 0}, {0, true, 1},
                          // Values from outside the table (a platoon may hold 21, a stored state any number)
                          // step from their place in the circle of 21 and never index past it.
                          {21, true, 1}, {21, false, 19}, {-1, true, 0}, {-1, false, 19}, {1000, false, 12},
                          {-1000001, false, 18}};
    for (const Case& c : cases)
        EXPECT_EQ(MPSetupForces::NextFreeCommander(c.from, c.next, taken), c.expected) << c.from << " " << c.next;
    bool all[MPSetupForces::kCommanders];
    std::fill(std::begin(all), std::end(all), true);
    // With each number marked taken, the search from 7 still ends, at 0, because 0 may be shared.
    EXPECT_EQ(MPSetupForces::NextFreeCommander(7, true, all), 0);
}

TEST_F(MPSetupForcesTest, TabUpGivesTheSelectedPlatoonTheNextFreeCommander)
{
    // The first platoon starts at 0. With 1 and 2 held by its neighbours, one step up gives 3, and
    // the step down from there passes both again and returns to 0.
    mWorld.Platoon(1).mCommander = 1;
    mWorld.Platoon(2).mCommander = 2;
    ShowScreen();
    Press("TabUp");
    EXPECT_EQ(mWorld.Platoon(0).mCommander, 3);
    const auto routed = mWorld.TakeRouted();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].mNumber, kMsgSetupCommander);
    // Addressed to one object and not to the force, unlike the purchase messages.
    EXPECT_EQ(routed[0].mKind, kRouteObject);
    Press("TabDown");
    EXPECT_EQ(mWorld.Platoon(0).mCommander, 0);
}

TEST_F(MPSetupForcesTest, WithoutPlacementThePlanningControlsGiveWayToThePicture)
{
    // Has to be set before the showing, which decides between the planning controls and the
    // picture. The catalogue then stays empty as well.
    mWorld.Rules().mForceSetupOn = false;
    ShowScreen();
    EXPECT_TRUE(Shown("PlanningInvalidControl"));
    for (const char* name : {"ForceStructureControl", "CasBox", "DefaultunitsBtn", "Defaulttext"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_EQ(mScreen->mCatalogue.GetCount(0), 0);
}

TEST(PlanningTabsCountdown, CountsDownTheSetUpTimeInMinutesAndSeconds)
{
    gametest::World world;
    RulesEngine& rules = world.Rules();
    struct Case
    {
        const char* name;
        int mode;
        bool setup;
        bool limitOn;
        int32_t limit;
        int64_t start;
        int64_t now;
        const char* expected; // null: no countdown
    };
    // The time left is start + limit - now: 1000 + 300 - 1299 = 1 s. At the deadline and after it
    // the text stays at zero while the countdown still counts as present. 6000 s reads as 100
    // minutes, since there is no hours field.
    const Case cases[] = {
        {"start", kSessionNetworked, true, true, 300, 1000, 1000, "05:00"},
        {"last second", kSessionNetworked, true, true, 300, 1000, 1299, "00:01"},
        {"deadline", kSessionNetworked, true, true, 300, 1000, 1300, "00:00"},
        {"long past", kSessionNetworked, true, true, 300, 1000, 99999, "00:00"},
        {"minutes not wrapped", kSessionNetworked, true, true, 6000, 0, 0, "100:00"},
        {"set-up off", kSessionNetworked, false, true, 300, 0, 0, nullptr},
        {"no limit", kSessionNetworked, true, false, 300, 0, 0, nullptr},
        {"single player", kSessionSinglePlayer, true, true, 300, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        rules.mSessionMode = c.mode;
        rules.mForceSetupOn = c.setup;
        rules.mSetupTimeLimitOn = c.limitOn;
        rules.mSetupTimeLimit = c.limit;
        rules.mSetupStartTime = c.start;
        // A marker text: when there is no countdown the function returns false and must leave the
        // caller's string as it was.
        String text("untouched");
        EXPECT_EQ(PlanningTabs::SetupTimeLeft(c.now, text), c.expected != nullptr) << c.name;
        EXPECT_STREQ(text, c.expected != nullptr ? c.expected : "untouched") << c.name;
    }
}

TEST_F(MPSetupForcesTest, TheCountdownReadsTheSessionsClock)
{
    mWorld.Rules().mSetupTimeLimitOn = true;
    mWorld.Rules().mSetupTimeLimit = 180;
    mWorld.Rules().mSetupStartTime = 5000;
    // 61 of the 180 s have passed, leaving 119 s, which reads 01:59.
    planningtest::FakeNow() = 5000 + 61;
    ShowScreen();
    // The showing leaves the label empty. Process is what fills it.
    EXPECT_EQ(mWorld.Label("TimeLeftTimeText"), "");
    mScreen->Process(0.1f);
    EXPECT_EQ(mWorld.Label("TimeLeftTimeText"), "01:59");
}

TEST_F(MPSetupForcesTest, TheHostsQuitReturnsEverybodyToTheLobbyAndKeysSwitchTabs)
{
    ShowScreen();
    EXPECT_EQ(mWorld.Label("QuitBtn"), "PlanQuit");
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 9, 0)));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMPForcePlacement);
    // Tab has just moved on to the placement screen, so the forces screen is brought back before
    // Escape is tried.
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPSetupForces);
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 27, 0)));
    EXPECT_EQ(mWorld.mSession->mPhase, 1);
    EXPECT_FALSE(mScreen->OnChar(UIMessage(kUIChar, 'a', 0)));
}

TEST_F(MPSetupForcesJoiningTest, AJoiningPlayersQuitLeavesForTheBrowser)
{
    ShowScreen();
    EXPECT_EQ(mWorld.Label("QuitBtn"), "PlanLeave");
    // For a joining player the same button leaves alone: the session's phase is not touched,
    // whereas the host's quit changes it.
    mScreen->HandleMessage(UIMessage(kUIActivated, 0, 0, mWorld.Find<VComponent>("QuitBtn")));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
    // The label is put back on leaving, so the "leave" wording does not stay on the button.
    EXPECT_EQ(mWorld.Label("QuitBtn"), "PlanQuit");
    EXPECT_EQ(mWorld.mSession->mPhase, MultiplayerSession::kPhaseNone);
}

TEST_F(MPSetupForcesTest, ANetworkFailureAnswerLeadsToTheBrowser)
{
    ShowScreen();
    auto* input = new ShellInputHandler;
    mWorld.App().mInputHandler = input; // the application's
    VComponent* popup = mWorld.mUi->mRootDialog;
    ASSERT_NE(popup, nullptr);
    // Some other question is pending. Its answer is consumed, but the player stays on this screen.
    input->mFrontEndStatus = 7;
    EXPECT_TRUE(mScreen->HandleMessage(UIMessage(kUIActivated, 0, 0, popup)));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMPSetupForces);
    // The same popup and message as before: the input handler's status alone decides whether the
    // answer leads out.
    input->mFrontEndStatus = InputHandler::kNetworkFailureQuestion;
    EXPECT_TRUE(mScreen->HandleMessage(UIMessage(kUIActivated, 0, 0, popup)));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
}

TEST_F(MPSetupForcesTest, GameMessagesChangeNothingWhileTheScreenIsHidden)
{
    ShowScreen();
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPGameInfo);
    mWorld.Rules().GetPlayer(0)->mReady = true;
    MessageArg id = gametest::NetId(0);
    // The flag is already true in the rules, yet a hidden screen must not touch its button.
    mScreen->HandleGameMessage(kRouteEverybody, nullptr, kMsgPlayerReady, &id, nullptr);
    EXPECT_FALSE(mWorld.Find<VButton>("ReadyBtn")->IsOn());
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPSetupForces);
    // The missed message does no harm, because showing the screen reads the flag afresh.
    EXPECT_TRUE(mWorld.Find<VButton>("ReadyBtn")->IsOn());
    mWorld.Rules().GetPlayer(0)->mReady = false;
    // The same kind of message does change the button once the screen is visible.
    mScreen->HandleGameMessage(kRouteEverybody, nullptr, kMsgPlayerReady, &id, nullptr);
    EXPECT_FALSE(mWorld.Find<VButton>("ReadyBtn")->IsOn());
}

} // namespace
