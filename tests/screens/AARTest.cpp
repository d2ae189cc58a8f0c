/*
 * Drives the AAR screen, loaded from its real layout, and checks what a player would see after a
 * battle. Tests first put a battle's outcome into the world's rules, roster and campaign, then
 * switch to the screen, because the report is filled during that switch. After it they read
 * widgets by name, or hand the screen messages that name a button as their source. The campaign is
 * shared between the screen and the rules, so progress and the replay mark carry over from one
 * showing of the report to the next. Saving of progress is tested with real files in a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "ReportScreensWorld.h"
#include "core/Clock.h"
#include "fixtures/AARLayout.h"
#include "fixtures/FileSizeLimit.h"
#include "fixtures/TempFolder.h"
#include "game/ForceRoster.h"
#include "game/Objective.h"
#include "screens/AAR.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"

namespace {

// The label a layout row gives the named widget.
layouttable::Label LayoutLabel(const layouttable::Screen& screen, const std::string& name)
{
    for (const layouttable::Row& row : screen.rows)
        if (row.name == name)
            return row.label;
    // A name found in no row gives an empty-initialised label instead of stopping the test; the
    // caller's comparison with "of" is what reports it.
    return {};
}

// FormatBattleTime has to give a readable text for any float, including values that are no
// sensible time.
TEST(AARTime, BattleTimeReadsAsHoursMinutesSeconds)
{
    struct Case
    {
        float seconds;
        const char* text;
    };
    // Fractions are dropped, not rounded: 59.9 stays at 59 seconds. 3909 is 1 * 3600 + 5 * 60 + 9,
    // so it reads 01:05:09. Hours widen past two digits instead of wrapping, as 360000 / 3600 =
    // 100 shows. Negative, not-a-number and infinite input reads as zero.
    const Case cases[] = {
        {0.0f, "00:00:00"},      {59.0f, "00:00:59"},       {59.9f, "00:00:59"},
        {3909.0f, "01:05:09"},   {36000.0f, "10:00:00"},    {359999.0f, "99:59:59"},
        {360000.0f, "100:00:00"}, {-5.0f, "00:00:00"},      {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
        {std::numeric_limits<float>::infinity(), "00:00:00"},
    };
    // The number of seconds is added to the message because a failed comparison prints only the
    // two texts.
    for (const Case& c : cases)
        EXPECT_EQ(AAR::FormatBattleTime(c.seconds), c.text) << c.seconds;
}

// GoogleTest builds a new fixture object for each test, so no campaign, roster or widget state
// passes between tests.
class AARTest : public ::testing::Test
{
protected:
    // Fatal assertions can't be used in a constructor, so mScreen may stay null here and the tests
    // check it before they use it. The forces are made now because SetResult writes to force 1.
    AARTest() : mWorld(fixtures::AARScreen())
    {
        mScreen = mWorld.Find<AAR>("AAR");
        mWorld.MakeForces(1);
    }
    VButton* Button(const char* name) { return mWorld.Find<VButton>(name); }
    // A missing widget and a widget without text both read as "", so a wrong name fails the
    // comparison instead of crashing the test.
    std::string Text(const char* name)
    {
        const auto* text = mWorld.Find<VStaticText>(name);
        const char* bytes = text != nullptr ? static_cast<const char*>(text->mText) : nullptr;
        return bytes != nullptr ? bytes : "";
    }
    // The name must be one that the layout has, since the widget found is used without a null
    // check. The same holds for Shown.
    bool Enabled(const char* name) { return Button(name)->IsAttribute(kAttrEnabled); }
    bool Shown(const char* name) { return mWorld.Find<VComponent>(name)->IsAttribute(kAttrVisible); }
    // In these tests 1 is a victory and 2 a defeat. Call it before ShowReport, which is when the
    // report takes the result in.
    void SetResult(int result) { mWorld.Rules().GetForce(1)->mResult = result; }
    // Hands the message straight to the screen, without a mouse position or hit test. The ways on
    // (Next, Replay) answer kUIActivated, while the toggles in the later tests answer kUIPressed.
    void Activate(const char* name) { mScreen->HandleMessage(UIMessage(kUIActivated, 0, 0, Button(name))); }
    void ShowReport() { mWorld.Switcher().SwitchTo(ScreenSwitcher::kAAR); }

    reporttest::ScreensWorld mWorld;
    AAR* mScreen = nullptr;
};

// The result table: which ways on the report offers, and whether the
// campaign advanced.
TEST_F(AARTest, TheResultDecidesTheWaysOnAndTheAdvance)
{
    // This covers the layout once; each case below loads the same layout into a world of its own.
    ASSERT_TRUE(mWorld.mLoaded);
    ASSERT_NE(mScreen, nullptr);
    struct Case
    {
        const char* name;
        int result;
        int scenarios; // 0: no campaign
        // The campaign's progress; selected is the scenario that was just fought, which can be an
        // earlier one.
        int current;
        int selected;
        // Nonzero when the battle was a replay started from an earlier report.
        int replayMark;
        bool next;
        bool replay;
        int currentAfter;
        bool won;
    };
    // Progress moves only when the scenario won is the current one and another follows: current 0
    // of 3 becomes 1, but current 2 of 3 stays 2 and offers no Next. With the replay mark set, a
    // win leaves current at 1, and Next is offered even after a defeat. Replay is offered in every
    // campaign case and in neither case without one.
    const Case cases[] = {
        {"won without campaign", 1, 0, 0, 0, 0, false, false, 0, true},
        {"lost without campaign", 2, 0, 0, 0, 0, false, false, 0, false},
        {"won the current scenario", 1, 3, 0, 0, 0, true, true, 1, true},
        {"won the last scenario", 1, 3, 2, 2, 0, false, true, 2, true},
        {"won again on a replay", 1, 3, 1, 0, 1, true, true, 1, true},
        {"won an earlier scenario", 1, 3, 2, 0, 0, false, true, 2, true},
        {"lost the current scenario", 2, 3, 1, 1, 0, false, true, 1, false},
        {"lost on a replay", 2, 3, 1, 0, 1, true, true, 1, false},
    };
    for (const Case& c : cases) {
        // A new world for each case, because showing the report can advance the campaign and would
        // change the starting point of the next case.
        reporttest::ScreensWorld world(fixtures::AARScreen());
        world.MakeForces(1);
        world.Rules().GetForce(1)->mResult = c.result;
        // The campaign and its mark must be in place before the switch, which decides both the
        // advance and the buttons.
        if (c.scenarios > 0)
            world.MakeCampaign(c.scenarios, c.current, c.selected).mReplayFlag = c.replayMark;
        world.Switcher().SwitchTo(ScreenSwitcher::kAAR);
        auto* report = world.Find<AAR>("AAR");
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(world.Find<VButton>("NextBtn")->IsAttribute(kAttrEnabled), c.next) << c.name;
        EXPECT_EQ(world.Find<VButton>("ReplayBtn")->IsAttribute(kAttrEnabled), c.replay) << c.name;
        EXPECT_EQ(report->mWon, c.won) << c.name;
        // The two banners exclude each other, and the failure text goes with the lost one.
        EXPECT_EQ(world.Find<VComponent>("WonBanner")->IsAttribute(kAttrVisible), c.won) << c.name;
        EXPECT_EQ(world.Find<VComponent>("LostBanner")->IsAttribute(kAttrVisible), !c.won) << c.name;
        EXPECT_EQ(world.Find<VComponent>("FailureText")->IsAttribute(kAttrVisible), !c.won) << c.name;
        // Only a case that made a campaign has progress to compare.
        if (c.scenarios > 0) {
            EXPECT_EQ(world.Rules().mCampaign->mCurrent, c.currentAfter) << c.name;
        }
    }
}

// Win, replay the same scenario, win again: the campaign moves on once;
// "Next" then goes on to the next scenario.
TEST_F(AARTest, ACampaignAdvancesOnceAcrossAReplay)
{
    ASSERT_NE(mScreen, nullptr);
    // The reference stays in use through both showings of the report, so the checks follow one and
    // the same campaign.
    Campaign& campaign = mWorld.MakeCampaign(3, 0, 0);
    SetResult(1);
    // The first victory moves the campaign from scenario 0 to 1 and leaves the replay mark alone.
    ShowReport();
    EXPECT_EQ(campaign.mCurrent, 1);
    EXPECT_EQ(campaign.mReplayFlag, 0);

    // Drops the calls recorded so far, so that the count of two below belongs to the replay alone.
    mWorld.mWorld.mApp.mCalls.clear();
    Activate("ReplayBtn");
    EXPECT_EQ(campaign.mReplayFlag, 1);
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
    // Fatal, because the next two lines index the list. They use rfind from position 0 as a prefix
    // test, so the order of the calls is fixed but not their arguments.
    ASSERT_EQ(mWorld.mWorld.mApp.mCalls.size(), 2u);
    EXPECT_EQ(mWorld.mWorld.mApp.mCalls[0].rfind("CreateWorld", 0), 0u);
    EXPECT_EQ(mWorld.mWorld.mApp.mCalls[1].rfind("LoadMissionData", 0), 0u);

    // The result is still a victory. Without the replay mark this second showing could count it
    // again and move the campaign past scenario 1.
    ShowReport();
    EXPECT_EQ(campaign.mCurrent, 1);
    EXPECT_TRUE(Enabled("NextBtn"));

    // Next ends the replay: the mark is cleared, and the rules take scenario 1, the campaign's
    // current one, without a further advance.
    Activate("NextBtn");
    EXPECT_EQ(campaign.mReplayFlag, 0);
    EXPECT_EQ(campaign.mCurrent, 1);
    EXPECT_EQ(mWorld.Rules().mScenarioIndex, 1);
    EXPECT_FALSE(mWorld.Rules().mReplayingScenario);
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
}

// A won scenario whose progress cannot be written says so on the report,
// with the reason; the status file keeps the old progress whole, no
// temporary file is left, and this session still goes on to the next one.
TEST(AARProgress, ProgressThatCannotBeSavedIsSaidOnTheReport)
{
    TempFolder folder;
    // A plain file where a folder is wanted: no folder can be made below it, which gives the third
    // case its path error.
    folder.Write("plain", "a file");
    const std::string notSaved = "The campaign's progress could not be saved: ";
    struct Case
    {
        const char* name;
        const char* saveFolder;
        rlim_t limit; // RLIM_INFINITY: none
        std::string popup;
    };
    // The limit is in bytes. At 16 the write is cut off partway, which stands in for a full disk.
    const Case cases[] = {
        {"written", "Alpha", RLIM_INFINITY, ""},
        {"a full disk", "Alpha", 16, notSaved + "The file size exceeds the limit allowed and cannot be saved."},
        {"a folder below a file", "plain/Alpha", RLIM_INFINITY,
         notSaved + "The system cannot find the path specified."},
    };
    // Six characters, a number on each line. After a save that works, only the second line
    // differs, going from 0 to 1.
    const std::string old = "1\n0\n0\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the first one changes it.
        folder.Write("Alpha/campaign.svc", old);
        // Returns popup text, current scenario and Next state joined by "|", so one string carries
        // the whole outcome whichever way the lambda is run. A victory that was saved gives
        // "|1|next".
        const auto report = [&] {
            reporttest::ScreensWorld world(fixtures::AARScreen());
            world.MakeForces(1);
            world.Rules().GetForce(1)->mResult = 1;
            Campaign& campaign = world.MakeCampaign(3, 0, 0);
            // Must be set before the switch, because showing the report is what saves the
            // progress.
            campaign.mSaveFolder = folder.Win(c.saveFolder).c_str();
            world.Switcher().SwitchTo(ScreenSwitcher::kAAR);
            // A dialog that was never made counts as not shown, and then the popup text isn't
            // read.
            const VComponent* popup = world.Find<VComponent>("RootDialog");
            const bool shown = popup != nullptr && popup->IsAttribute(kAttrVisible);
            return (shown ? std::string(world.mUi->GetPopupText()) : std::string()) + "|" +
                   std::to_string(campaign.mCurrent) + "|" +
                   (world.Find<VButton>("NextBtn")->IsAttribute(kAttrEnabled) ? "next" : "no next");
        };
        // Only the case with a limit goes through the helper, whose empty result means that the
        // process did not survive the write.
        const std::optional<std::string> said =
            c.limit == RLIM_INFINITY ? report() : fixtures::RunWithFileSizeLimit(c.limit, report);
        ASSERT_TRUE(said.has_value()) << "the write past the limit ended the process";
        // The same "|1|next" is expected in all three cases: a failed save doesn't hold the
        // session back.
        EXPECT_EQ(*said, c.popup + "|1|next");
        const std::string status = folder.Read("Alpha/campaign.svc");
        // An empty popup marks the case that should have saved. Only the first six characters are
        // compared, which leaves the rest of the status open.
        if (c.popup.empty())
            EXPECT_EQ(status.substr(0, 6), "1\n1\n0\n");
        else
            EXPECT_EQ(status, old);
        // The distance to a default-constructed end iterator counts the folder's entries; the
        // status file should be the only one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path() / "Alpha"),
                                std::filesystem::directory_iterator()),
                  1)
            << "a temporary file was left";
    }
}

// The largest current scenario a status file can hold still has a next
// index: "Next" from it numbers on without overflowing and comes back to
// the campaign's scenario.
TEST_F(AARTest, NextFromTheLargestScenarioAStatusHoldsDoesNotOverflow)
{
    ASSERT_NE(mScreen, nullptr);
    // Both the current and the selected scenario sit at the limit, so adding one for the next
    // index would go past it.
    mWorld.MakeCampaign(3, Campaign::kLastScenarioIndex, Campaign::kLastScenarioIndex);
    SetResult(1);
    ShowReport();
    Activate("NextBtn");
    EXPECT_EQ(mWorld.Rules().mScenarioIndex, Campaign::kLastScenarioIndex);
}

// mCommanderLost records, for each commander, the scenario in which he was lost. Replaying
// scenario 3 undoes the entries equal to 3 and keeps earlier ones.
TEST_F(AARTest, ReplayBringsBackCommandersLostInThisScenario)
{
    ASSERT_NE(mScreen, nullptr);
    Campaign& campaign = mWorld.MakeCampaign(5, 3, 3);
    campaign.mCommanderLost[1] = 1; // lost before: stays lost
    campaign.mCommanderLost[2] = 3; // lost in this scenario: comes back
    SetResult(2);
    ShowReport();
    Activate("ReplayBtn");
    // The test wrote only the campaign's record, not the profiles, so commander 1 showing as lost
    // proves that the record is carried into the list. Commander 3 is the control, with no loss
    // entered.
    const CommanderList& list = *mWorld.Rules().GetCommanderList(1);
    EXPECT_TRUE(list.GetProfile(1).mLost);
    EXPECT_FALSE(list.GetProfile(2).mLost);
    EXPECT_EQ(campaign.mCommanderLost[2], Campaign::kNeverLost);
    EXPECT_EQ(campaign.mCommanderLost[1], 1);
    EXPECT_FALSE(list.GetProfile(3).mLost);
}

// Fills the roster, the clock and the campaign by hand, then checks that each text on the report
// comes from the right one of them.
TEST_F(AARTest, CountsTimeAndNameComeFromTheBattle)
{
    ASSERT_NE(mScreen, nullptr);
    mWorld.MakeCampaign(3, 1, 1);
    // A third force of the local team: its losses are not kills.
    mWorld.Rules().CreateForce(3, 1, "Ally", true);
    mWorld.Rules().SetForceTeam(3, 0);
    ForceRoster& roster = *mWorld.Rules().mRoster;
    // Losses are total minus live: 10 - 7 = 3 for the own force and 8 - 2 = 6 for the enemy. The
    // ally's 5 lost vehicles must appear in neither pair; counted as kills they would give 11 of
    // 13.
    roster.mRows[1].mVehicleTotal = 10;
    roster.mRows[1].mVehiclesLive = 7;
    roster.mRows[2].mVehicleTotal = 8;
    roster.mRows[2].mVehiclesLive = 2;
    roster.mRows[3].mVehicleTotal = 5;
    roster.mRows[3].mVehiclesLive = 0;
    // One vehicle category is enough to make slot 2 occupied. Its commander is 4, whose profile is
    // marked lost below.
    roster.mRows[1].mPlatoons[2].mCategory[0] = 1;
    roster.mRows[1].mPlatoons[2].mCommander = 4;
    mWorld.Rules().GetCommanderList(1)->mProfiles[4].mIndex = 4;
    mWorld.Rules().GetCommanderList(1)->mProfiles[4].mLost = true;
    mWorld.App().mClock = new Clock;
    // The half second is dropped, so the report shows 01:05:09.
    mWorld.App().mClock->mGameTime = 3909.5f;
    SetResult(2);
    ShowReport();
    EXPECT_EQ(Text("TimeText"), "01:05:09");
    EXPECT_EQ(Text("MapName"), "Scenario 1");
    EXPECT_EQ(Text("NumberLostText"), "3");
    EXPECT_EQ(Text("LostTotalText"), "10");
    EXPECT_EQ(Text("NumberKilledText"), "6");
    EXPECT_EQ(Text("KilledTotalText"), "8");
    // Each pair reads "3 of 10": the word stands between the two numbers.
    for (const auto& [count, word, total] : {std::array<const char*, 3>{"NumberLostText", "LostOfText", "LostTotalText"},
                                             std::array<const char*, 3>{"NumberKilledText", "KilledOfText",
                                                                        "KilledTotalText"}}) {
        const VComponent* left = mWorld.Find<VComponent>(count);
        const VComponent* middle = mWorld.Find<VComponent>(word);
        const VComponent* right = mWorld.Find<VComponent>(total);
        ASSERT_NE(middle, nullptr) << word;
        // The test's front end has no string table: the label shows its key,
        // whose English text is "of".
        const layouttable::Label label = LayoutLabel(fixtures::AARScreen(), word);
        EXPECT_EQ(label.text, "of");
        EXPECT_EQ(Text(word), label.key);
        EXPECT_TRUE(Shown(word));
        // All three share one line, and each starts at or after the right edge of the one before,
        // so the texts can't overlap.
        EXPECT_EQ(middle->mY, left->mY) << word;
        EXPECT_EQ(right->mY, left->mY) << word;
        EXPECT_GE(middle->mX, left->mX + left->mWidth) << word;
        EXPECT_GE(right->mX, middle->mX + middle->mWidth) << word;
    }
    EXPECT_EQ(mScreen->mOwnRow, 1);
    EXPECT_EQ(mScreen->mEnemyRow, 2);
    // The first occupied platoon (slot 2) is shown: its commander was lost.
    EXPECT_TRUE(Shown("CommanderKIAText"));
    // Commander 0 never shows the mark.
    mWorld.Rules().GetCommanderList(1)->mProfiles[0].mIndex = 0;
    mWorld.Rules().GetCommanderList(1)->mProfiles[0].mLost = true;
    // The mark was on for slot 2 just before, so this also checks that ShowLostPlatoon takes it
    // away again.
    mScreen->ShowLostPlatoon(0);
    EXPECT_FALSE(Shown("CommanderKIAText"));
}

TEST_F(AARTest, ObjectivesShowCompletionAndDisableEmptyButtons)
{
    ASSERT_NE(mScreen, nullptr);
    // The last argument is the number by which ObjectiveChanged finds the objective: 7 is
    // completed below, 8 stays open.
    mWorld.Rules().AddObjective("1. Take the bridge", 1, 7);
    mWorld.Rules().AddObjective("2. Hold the ridge", 1, 8);
    mWorld.Rules().ObjectiveChanged(7, true);
    // The report takes its two endings from this button's texts, so they must be set before it is
    // shown. "1. " plus " - complete" gives the two spaces expected below.
    Button("ComIncTextBtn")->SetText(String(" - complete"));
    Button("ComIncTextBtn")->SetText2(String(" - incomplete"));
    SetResult(1);
    ShowReport();
    EXPECT_STREQ(Button("ObjBtn1")->mText, "1.  - complete");
    EXPECT_STREQ(Button("ObjBtn2")->mText, "2.  - incomplete");
    // The first objective is selected on entry and its full text fills the box. The third button
    // has no objective and is disabled.
    EXPECT_TRUE(Button("ObjBtn1")->IsOn());
    EXPECT_TRUE(Enabled("ObjBtn2"));
    EXPECT_FALSE(Button("ObjBtn2")->IsOn());
    EXPECT_FALSE(Enabled("ObjBtn3"));
    auto* box = mWorld.Find<VTextBtnBox>("ObjectiveText");
    EXPECT_STREQ(box->GetRowText(0), "1. Take the bridge");

    // Choosing another objective replaces the text and releases the button that was on.
    mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, Button("ObjBtn2")));
    EXPECT_STREQ(box->GetRowText(0), "2. Hold the ridge");
    EXPECT_FALSE(Button("ObjBtn1")->IsOn());
}

TEST_F(AARTest, EscapeAndTheMenuButtonClearTheReplayMark)
{
    ASSERT_NE(mScreen, nullptr);
    Campaign& campaign = mWorld.MakeCampaign(3, 1, 0);
    campaign.mReplayFlag = 1;
    SetResult(2);
    ShowReport();
    // Escape (27) acts on the key press, not on the character: OnChar takes 13 but leaves 27, and
    // OnKeyDown then clears the mark and goes to the main menu.
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 13)));
    EXPECT_FALSE(mScreen->OnChar(UIMessage(kUIChar, 27)));
    EXPECT_TRUE(mScreen->OnKeyDown(UIMessage(kUIDown, 27)));
    EXPECT_EQ(campaign.mReplayFlag, 0);
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
}

// Each browser marks the pictures of the vehicles the battle destroyed, for
// the platoon it shows.
TEST_F(AARTest, DestroyedVehiclesAreMarkedInBothBrowsers)
{
    ASSERT_NE(mScreen, nullptr);
    ForceRoster& roster = *mWorld.Rules().mRoster;
    // Row 1 feeds the Lost browser and row 2 the Killed one; platoons 0 and 1 are those behind
    // toggles A and B.
    for (int row : {1, 2})
        for (int platoon : {0, 1})
            for (int v = 0; v < 3; ++v)
                roster.mRows[row].mPlatoons[platoon].mCategory[v] = 1;
    roster.mRows[1].mPlatoons[0].mVehicleLost[1] = true;
    for (bool& lost : roster.mRows[1].mPlatoons[1].mVehicleLost)
        lost = true;
    roster.mRows[2].mPlatoons[0].mVehicleLost[0] = true;
    roster.mRows[2].mPlatoons[0].mVehicleLost[2] = true;
    SetResult(1);
    ShowReport();

    // One character for each mark, "x" when it is visible. Marks are numbered from 1 and vehicles
    // from 0, so a loss at index 1 gives ".x...".
    const auto marks = [&](const char* kind) {
        std::string shown;
        for (int i = 1; i <= 5; ++i)
            shown += Shown((std::string(kind) + "Mark" + std::to_string(i)).c_str()) ? 'x' : '.';
        return shown;
    };
    EXPECT_EQ(marks("Lost"), ".x...");
    EXPECT_EQ(marks("Killed"), "x.x..");
    mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, Button("PlatoonToggleLostB")));
    // All five marks show although only three vehicles have a category: the marks follow the lost
    // flags.
    EXPECT_EQ(marks("Lost"), "xxxxx");
    mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, Button("PlatoonToggleKilledB")));
    // Platoon 1 of the enemy lost nothing, so the marks of platoon 0 have to disappear.
    EXPECT_EQ(marks("Killed"), ".....");
}

// The two browsers keep separate state: a press in one must leave the toggle and the group of the
// other as they were.
TEST_F(AARTest, TheBrowsersSwitchPlatoonsAndGroups)
{
    ASSERT_NE(mScreen, nullptr);
    SetResult(1);
    ShowReport();
    EXPECT_TRUE(Button("PlatoonToggleLostA")->IsOn());
    mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, Button("PlatoonToggleLostC")));
    EXPECT_EQ(mScreen->mLostToggle, Button("PlatoonToggleLostC"));
    EXPECT_FALSE(Button("PlatoonToggleLostA")->IsOn());
    EXPECT_EQ(mScreen->mKilledToggle, Button("PlatoonToggleKilledA"));
    // Moves only the Killed browser from group A-H to I-P.
    mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, Button("NextPlatoonKills")));
    EXPECT_FALSE(Shown("AtoHKilled"));
    EXPECT_TRUE(Shown("ItoPKilled"));
    EXPECT_TRUE(Shown("AtoHLost"));
}

} // namespace
