/*
 * Drives the campaign set-up screen against a temporary install folder on disk. The fixture writes
 * scenario lists, briefings and mission index files; a test adds campaign folders with a status
 * file, opens the screen through the switcher and then sends it the messages its buttons, lists
 * and pop-up would send. Results are read back from the status files, the rules engine, the
 * pop-up, the switcher's current index and the application's list of mission calls. Campaigns and
 * saved games have to be on disk before the screen is opened, as opening it is what fills the
 * lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ReportScreensWorld.h"
#include "app/LanguageManager.h"
#include "app/Options.h"
#include "app/ShellInputHandler.h"
#include "common/renderer/BitmapFont.h"
#include "core/PathManager.h"
#include "fixtures/CampaignSetupLayout.h"
#include "fixtures/FileSizeLimit.h"
#include "fixtures/MissionIndexWriter.h"
#include "fixtures/TempFolder.h"
#include "screens/CampaignName.h"
#include "screens/DialogOkPopup.h"
#include "screens/SinglePlayerSetup.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace {

// A String may hand out a null pointer, and a std::string must not be built from one.
std::string Str(const String& s)
{
    const char* text = s;
    return text != nullptr ? text : "";
}

// The status file as it should stand on disk: side, current scenario and replay flag, then 22
// commander lines, 25 lines in all. A commander line holds the scenario index at which he was
// lost; commanders not given get 22, which is beyond any scenario used here and so means not lost.
std::string StatusText(int side, int current, int replay, const std::vector<int>& lost = {})
{
    std::string text = std::to_string(side) + "\n" + std::to_string(current) + "\n" + std::to_string(replay) + "\n";
    for (int i = 0; i < 22; ++i)
        text += std::to_string(i < static_cast<int>(lost.size()) ? lost[i] : 22) + "\n";
    return text;
}

// A scenario list entry: briefing "b<n>.txt" and mission "mission<n>.qve".
std::string Entry(int n)
{
    // Entry(2) names b2.txt and mission2.qve, the files WriteScenarios makes for the same number.
    // The blank line at the end closes the entry.
    const std::string k = std::to_string(n);
    return "\"E" + k + "\" x b" + k + ".txt L1 one L2 two L3 three L4 four\nValues 1 2 M mission" + k +
           ".qve N1 1 N2 2\n\n";
}

// Most tests assert mScreen first: it is null when the layout did not produce the screen, and the
// helpers use it unchecked.
class SinglePlayerSetupTest : public ::testing::Test
{
protected:
    SinglePlayerSetupTest() : mWorld(fixtures::SinglePlayerSetupScreen())
    {
        GameApp& app = mWorld.App();
        // The path manager gets the Windows form of the folder, so the expected mission paths are
        // built with Win() and a backslash as well.
        app.mPathManager->SetInstallFolder(String(mFolder.Win().c_str()));
        // Written before the language manager loads the text folder; the language name matches the
        // text/english folder that receives the briefings.
        mFolder.Write("text/languages.dir", "1\nenglish\n");
        mFolder.MakeDir("save");
        app.mLanguageManager = new LanguageManager;
        app.mLanguageManager->Load(app.mPathManager->mTextFolder);
        app.mInputHandler = new ShellInputHandler;
        // Numbered texts show by themselves which entry a question used: "dialog 7" can only have
        // come from index 7.
        for (int i = 0; i < UIManager::kDialogTextCount; ++i)
            mWorld.mUi->mDialogTexts[i] = String(("dialog " + std::to_string(i)).c_str());
        mScreen = mWorld.Find<SinglePlayerSetup>("SinglePlayerSetup");
        // The two lists differ in length so that a test can tell from the scenario count which
        // side was loaded. The second call writes the files of scenarios 1 and 2 again with the
        // same content.
        WriteScenarios("us.mis", 4);
        WriteScenarios("china.mis", 2);
    }

    // Writes a list and, for each entry, the briefing and the mission index it refers to. The
    // first quoted text of the briefing is the title the screen lists, such as "Scenario 3".
    void WriteScenarios(const std::string& list, int count)
    {
        std::string text = "NumberScenarios " + std::to_string(count) + "\n";
        for (int n = 1; n <= count; ++n) {
            text += Entry(n);
            mFolder.Write("text/english/MissionBrief/b" + std::to_string(n) + ".txt",
                          "\"Scenario " + std::to_string(n) + "\" B C D\n");
            fixtures::MissionIndexRecord index;
            index.missionFile = "mission" + std::to_string(n) + ".qve";
            const std::vector<uint8_t> bytes = fixtures::BuildMissionIndex(index);
            mFolder.Write("scenarios/mission" + std::to_string(n) + ".IDX", std::string(bytes.begin(), bytes.end()));
        }
        mFolder.Write("scenarios/" + list, text);
    }
    // The folder's name is the campaign's name; the status file inside is what makes it a
    // campaign.
    void WriteCampaign(const std::string& name, const std::string& status)
    {
        mFolder.Write("save/" + name + "/campaign.svc", status);
    }
    void Open() { mWorld.Switcher().SwitchTo(ScreenSwitcher::kSinglePlayerSetup); }

    // Hands the message straight to the screen. A null sender fails the test, but the assertion
    // leaves only this helper, so the caller carries on.
    void Activate(VComponent* sender, intptr_t first = 0, intptr_t second = 0)
    {
        ASSERT_NE(sender, nullptr);
        mScreen->HandleMessage(UIMessage(kUIActivated, first, second, sender));
    }
    void Press(VComponent* sender) { mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, sender)); }
    // Sends the screen the answer in the pop-up's name. The pop-up's own button handling is
    // skipped, so a test that cares about its closing has to press the button itself.
    void Answer(bool first)
    {
        Activate(mWorld.mUi->mRootDialog, first ? DialogOkPopup::kAnswerOk : DialogOkPopup::kAnswerCancel);
    }
    // Replaces the whole text at once without key messages, which lets a test place names in the
    // field that could not be typed.
    void TypeName(const std::string& name)
    {
        mScreen->mCampNameEntry->SetText(String(name.c_str()));
    }
    std::vector<std::string> Lines(const VTextBtnBox* box) const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < box->LineCount(); ++i)
            lines.push_back(Str(box->GetLine(i)));
        return lines;
    }
    bool Enabled(const VComponent* c) const { return c->IsAttribute(kAttrEnabled); }
    bool Shown(const VComponent* c) const { return c->IsAttribute(kAttrVisible); }
    std::vector<std::string>& Calls() { return mWorld.mWorld.mApp.mCalls; }
    RulesEngine& Rules() { return mWorld.Rules(); }
    // The number of the question waiting for an answer is kept in the input handler, not in the
    // screen.
    int PendingQuestion() { return mWorld.App().mInputHandler->mFrontEndStatus; }

    // Declared ahead of mWorld so that the folder exists before the world is built and is removed
    // after it is gone.
    TempFolder mFolder;
    reporttest::ScreensWorld mWorld;
    SinglePlayerSetup* mScreen = nullptr;
};

// With nothing to list, the screen goes straight to the name box and disables what needs a
// campaign, including the button that would open the box.
TEST_F(SinglePlayerSetupTest, AnEmptySaveFolderOpensTheNewCampaignPanelWithTheRestDisabled)
{
    ASSERT_TRUE(mWorld.mLoaded);
    ASSERT_NE(mScreen, nullptr);
    for (const VComponent* child : std::vector<const VComponent*>{
             mScreen->mCampaignInfo, mScreen->mAllUSChina, mScreen->mCampDiff, mScreen->mNewCampaign,
             mScreen->mCampNameEntry, mScreen->mUSAll, mScreen->mChinaAll, mScreen->mOk, mScreen->mCancel})
        EXPECT_NE(child, nullptr);
    Open();
    EXPECT_TRUE(mScreen->IsNewCampaignPanelShown());
    EXPECT_TRUE(Shown(mScreen->mDisabledSurface));
    for (VComponent* c : std::vector<VComponent*>{mScreen->mNewCampaignBtn, mScreen->mResumeCampaignBtn,
                                                  mScreen->mDeleteCampaignBtn, mScreen->mMissionBriefingBtn,
                                                  mScreen->mCurrMission, mScreen->mAvailCamps})
        EXPECT_FALSE(Enabled(c)) << Str(c->mName);
    EXPECT_TRUE(Shown(mScreen->mFlagUs));
    EXPECT_FALSE(Shown(mScreen->mFlagCh));
    // The keys are in the name field already, so the player can type without clicking it first.
    EXPECT_EQ(mWorld.mUi->GetRoleComponent(VUIManager::kRoleKeyFocus), mScreen->mCampNameEntry);
}

// With no campaign yet, Cancel closes the name box and leaves "New
// campaign" as the one way on; pressing it opens the box again.
TEST_F(SinglePlayerSetupTest, NewCampaignAfterCancelWithNoCampaignOpensTheNameBoxAgain)
{
    ASSERT_NE(mScreen, nullptr);
    Open();
    ASSERT_TRUE(mScreen->IsNewCampaignPanelShown());
    Activate(mScreen->mCancel);
    EXPECT_FALSE(mScreen->IsNewCampaignPanelShown());
    EXPECT_TRUE(Enabled(mScreen->mNewCampaignBtn));
    // The surface stays up after Cancel because there is still no campaign; only the "New
    // campaign" button comes back.
    EXPECT_TRUE(Shown(mScreen->mDisabledSurface));

    Activate(mScreen->mNewCampaignBtn);
    EXPECT_TRUE(mScreen->IsNewCampaignPanelShown());
    EXPECT_EQ(mWorld.mUi->GetRoleComponent(VUIManager::kRoleKeyFocus), mScreen->mCampNameEntry);
    EXPECT_TRUE(Shown(mScreen->mFlagUs));
    // The box works as on the first visit.
    TypeName("Mike");
    Activate(mScreen->mOk);
    // Side 1 comes from the default choice: nothing was pressed, and the US flag is the one shown.
    EXPECT_EQ(mFolder.Read("save/Mike/campaign.svc"), StatusText(1, 0, 0));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
}

// A new campaign is written, then its first scenario loads at once and the
// briefing follows.
TEST_F(SinglePlayerSetupTest, ANewCampaignIsSavedAndLoadsItsFirstScenarioAtOnce)
{
    ASSERT_NE(mScreen, nullptr);
    Open();
    // The two side buttons exclude each other, so pressing this one has to switch the other off.
    Press(mScreen->mChinaAll);
    EXPECT_FALSE(mScreen->mUSAll->IsOn());
    TypeName("Alpha");
    // Set before the load and checked after it: the cursor must be as visible after the loading
    // screen as it was before.
    mWorld.mWorld.mApp.mDisplay->mShowCursor = true;
    Activate(mScreen->mOk);

    EXPECT_EQ(mFolder.Read("save/Alpha/campaign.svc"), StatusText(2, 0, 0));
    ASSERT_NE(Rules().mCampaign, nullptr);
    EXPECT_EQ(Str(Rules().mCampaign->mName), "Alpha");
    // Two scenarios prove that china.mis was read; us.mis would have given four.
    EXPECT_EQ(Rules().mCampaign->mScenarios.size(), 2u);
    EXPECT_FALSE(Rules().mReplayingScenario);
    EXPECT_EQ(Rules().mScenarioIndex, 0);
    EXPECT_EQ(Str(Rules().mMission.mMissionFile), "mission1.qve");
    // The old mission is unloaded before the new world is made, and the world exists before its
    // data is loaded.
    const std::vector<std::string> expected = {
        "UnloadMission", "CreateWorld " + mFolder.Win("scenarios") + "\\mission1.qve",
        "LoadMissionData " + mFolder.Win("scenarios") + "\\mission1.qve"};
    EXPECT_EQ(Calls(), expected);
    // One step each before the unload, between unload and load, and after the load.
    EXPECT_FLOAT_EQ(mWorld.Steps(), 3.0f);
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
    EXPECT_TRUE(mWorld.App().mDisplay->mShowCursor);
    EXPECT_EQ(Lines(mScreen->mAvailCamps), std::vector<std::string>{"Alpha"});
}

// A new campaign whose status file cannot be written is refused at "Ok":
// a notice names the folder and the reason, nothing is listed, loaded or
// left on disk, and the panel keeps the name for another try.
TEST_F(SinglePlayerSetupTest, ANewCampaignThatCannotBeWrittenIsRefusedWithTheFolderAndTheReason)
{
    ASSERT_NE(mScreen, nullptr);
    struct Case
    {
        const char* name;
        bool saveFolderIsAFile;
        rlim_t limit; // RLIM_INFINITY: none
        const char* reason;
    };
    // The limit is 16 bytes, while a new status text takes 72: three lines of 2 bytes and 22 lines
    // of 3. The write therefore starts and breaks off midway, unlike the first case, where not
    // even the folder can be made.
    const Case cases[] = {
        {"the save folder is a file", true, RLIM_INFINITY, "The system cannot find the path specified."},
        {"a full disk", false, 16, "The file size exceeds the limit allowed and cannot be saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the plain file the first case leaves under this name as well as a folder.
        std::filesystem::remove_all(mFolder.Path() / "save");
        if (c.saveFolderIsAFile)
            mFolder.Write("save", "a file");
        else
            mFolder.MakeDir("save");
        // Packs everything worth checking into one string, because a string is all that
        // RunWithFileSizeLimit gives back. Assertions on the screen after such a run could not
        // rely on what happened inside it.
        const auto create = [&] {
            Open();
            TypeName("Alpha");
            Activate(mScreen->mOk);
            // Read before the notice is answered; the number of calls is then taken a second time
            // to show that the answer loads nothing.
            std::string state = Str(mWorld.mUi->GetPopupText()) + "|" +
                                (Shown(mWorld.mUi->mRootDialog) ? "notice" : "no notice") + "|" +
                                std::to_string(PendingQuestion()) + "|" +
                                std::to_string(mScreen->mAvailCamps->LineCount()) + " listed|" +
                                (mScreen->IsNewCampaignPanelShown() ? "panel" : "no panel") + "|" +
                                Str(mScreen->mCampNameEntry->mText) + "|" +
                                (Rules().mCampaign == nullptr ? "no campaign" : "a campaign") + "|" +
                                std::to_string(Calls().size()) + " calls|" +
                                std::to_string(mWorld.Switcher().mCurrentIndex);
            // The notice's answer starts nothing.
            Answer(true);
            return state + "|" + std::to_string(Calls().size()) + " calls";
        };
        // Without a limit the steps run directly; otherwise they run under the file size limit.
        const std::optional<std::string> said =
            c.limit == RLIM_INFINITY ? create() : fixtures::RunWithFileSizeLimit(c.limit, create);
        // No value means the steps did not finish, for instance because the oversized write ended
        // the process instead of returning an error.
        ASSERT_TRUE(said.has_value()) << "the write past the limit ended the process";
        // The notice shows the folder in its Posix form, and no question is pending, so it is a
        // plain message. The panel stays open with "Alpha" still in the field.
        EXPECT_EQ(*said, "The campaign could not be created in " + mFolder.Posix("save/Alpha") + ": " + c.reason +
                             "|notice|" + std::to_string(SinglePlayerSetup::kNoQuestion) +
                             "|0 listed|panel|Alpha|no campaign|0 calls|" +
                             std::to_string(ScreenSwitcher::kSinglePlayerSetup) + "|0 calls");
        // In the full disk case the folder had been made for the status file, so it has to be
        // removed again with the cut file.
        EXPECT_FALSE(std::filesystem::is_directory(mFolder.Path() / "save" / "Alpha"));
    }
}

// Every frame presented during a load, noted into the application's call
// list with the step count and the screen shown at that time.
std::vector<std::string>* gFrameLog = nullptr;

// Silent unless a log is set, so frames outside the measured load leave no trace. It writes to the
// list that also receives the mission calls, which gives the order of frames and calls in one
// sequence.
void NoteFrame()
{
    if (gFrameLog == nullptr || gGameApp == nullptr)
        return;
    // The step count is a float; the cast makes it print as "1" rather than "1.000000".
    gFrameLog->push_back("present " + std::to_string(static_cast<int>(gGameApp->mLoadProgress->mStepCount)) +
                         " screen " + std::to_string(gGameApp->mScreenSwitcher->mCurrentIndex));
}

// Drawn with the loading screen: each presented frame draws it once.
class FrameProbe : public VComponent
{
public:
    // Made visible by hand, since the component does not come from a layout and has to be painted
    // to count anything.
    FrameProbe() { SetAttribute(kAttrVisible, true); }
    void Paint(Surface*, int, int, int, int) override { NoteFrame(); }
};

// Screen 15 first; a step and a frame before the unload, between the unload
// and the load and after it; then the briefing, with the count reset as the
// loading screen hides.
TEST_F(SinglePlayerSetupTest, LoadingStepsAndFramesSurroundTheUnloadAndTheLoad)
{
    ASSERT_NE(mScreen, nullptr);
    // The current index 1 means the second scenario, hence mission2.qve below.
    WriteCampaign("Beta", StatusText(1, 1, 0));
    Open();
    auto* loading = mWorld.Find<VContainer>("EnterBriefing");
    ASSERT_NE(loading, nullptr);
    // Placed under the loading screen, so a frame is noted only while that screen is being drawn.
    loading->AddChild(new FrameProbe);
    // Drops what opening the screen may have logged, so that the comparison begins with the load.
    Calls().clear();
    gFrameLog = &Calls();
    mScreen->StartLoading();
    // Cleared at once: the pointer is global and would otherwise outlive the list, which belongs
    // to this fixture's world.
    gFrameLog = nullptr;
    const std::string mission = mFolder.Win("scenarios") + "\\mission2.qve";
    // All three frames must show screen 15; a load that began before the switch would carry
    // another number in its first line. World and data loading form one step, so no frame falls
    // between them.
    const std::vector<std::string> expected = {
        "present 1 screen 15",          "UnloadMission", "present 2 screen 15", "CreateWorld " + mission,
        "LoadMissionData " + mission, "present 3 screen 15",
    };
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
}

// Current index 2 lists indices 0 to 2, three of the four US scenarios. mission2.Sav belongs to
// index 1, so the second line gets the star.
TEST_F(SinglePlayerSetupTest, TheScenarioListEndsAtTheCurrentScenarioAndMarksSavedGames)
{
    ASSERT_NE(mScreen, nullptr);
    WriteCampaign("Gamma", StatusText(1, 2, 0));
    mFolder.Write("save/Gamma/mission2.Sav", "journal");
    Open();
    ASSERT_FALSE(mScreen->IsNewCampaignPanelShown());
    EXPECT_FALSE(Shown(mScreen->mDisabledSurface));
    EXPECT_TRUE(Enabled(mScreen->mResumeCampaignBtn));
    EXPECT_EQ(Lines(mScreen->mCurrMission),
              (std::vector<std::string>{"Scenario 1", "Scenario 2 *", "Scenario 3"}));
    EXPECT_EQ(Str(dynamic_cast<VStaticText*>(mScreen->mAllUSChina)->mText), "CampSideUS");
    // The current scenario is chosen on opening, and the rules engine is given the same index.
    EXPECT_EQ(mScreen->mCurrMission->GetSelectedIndex(), 2);
    EXPECT_EQ(Rules().mScenarioIndex, 2);
}

// Playing the current scenario clears the replay flag; an earlier one sets
// it and keeps the chosen scenario.
TEST_F(SinglePlayerSetupTest, AnEarlierScenarioIsPlayedAsAReplay)
{
    ASSERT_NE(mScreen, nullptr);
    WriteCampaign("Delta", StatusText(1, 2, 0));
    struct Case
    {
        const char* name;
        int row;
        bool replay;
        int scenario;
    };
    // The list starts at the first scenario, so the row and the scenario index are equal. Only row
    // 2, the current one, is no replay.
    const Case cases[] = {{"current", 2, false, 2}, {"earlier", 0, true, 0}, {"middle", 1, true, 1}};
    for (const Case& c : cases) {
        Open();
        // Preset to the opposite of the expected value, so a start that left the flag alone would
        // fail.
        Rules().mReplayingScenario = !c.replay;
        // Selecting the row and sending the press together stand for one click in the list.
        mScreen->mCurrMission->SelectRow(c.row);
        Press(mScreen->mCurrMission);
        Activate(mScreen->mMissionBriefingBtn);
        EXPECT_EQ(Rules().mReplayingScenario, c.replay) << c.name;
        EXPECT_EQ(Rules().mScenarioIndex, c.scenario) << c.name;
        EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief) << c.name;
    }
}

// Resume ignores the row chosen in the list and goes back to the campaign's own current scenario.
TEST_F(SinglePlayerSetupTest, ResumeSelectsTheCurrentScenarioAndMarksCommandersLostBeforeIt)
{
    ASSERT_NE(mScreen, nullptr);
    // Commanders 0 to 3 were lost at scenarios 0 to 3. With scenario 2 current, 0 and 1 lie before
    // it and count as lost; 2 and 3 do not, and commander 4 has the filler 22.
    WriteCampaign("Echo", StatusText(1, 2, 0, {0, 1, 2, 3}));
    // The marks go to the local force's commander list, so the force has to be known before the
    // screen acts.
    Rules().mLocalForce = 1;
    Open();
    // Row 0 and the replay flag are both wrong for a resumed campaign, so the button has to undo
    // them.
    mScreen->mCurrMission->SelectRow(0);
    Rules().mReplayingScenario = true;
    Activate(mScreen->mResumeCampaignBtn);
    EXPECT_EQ(Rules().mScenarioIndex, 2);
    EXPECT_FALSE(Rules().mReplayingScenario);
    const CommanderList* list = Rules().GetCommanderList(1);
    ASSERT_NE(list, nullptr);
    const bool lost[] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->mProfiles[i].mLost, lost[i]) << "commander " << i;
}

// A saved game of the chosen scenario is offered first (question 6): the
// first button loads the journal, the second starts afresh.
TEST_F(SinglePlayerSetupTest, ASavedGameIsOfferedBeforeTheBriefing)
{
    ASSERT_NE(mScreen, nullptr);
    // Current index 1 makes mission2 the chosen mission, which is why the saved game carries that
    // name.
    WriteCampaign("Fox", StatusText(2, 1, 0));
    mFolder.Write("save/Fox/mission2.Sav", "journal");
    Open();
    Activate(mScreen->mMissionBriefingBtn);
    EXPECT_EQ(PendingQuestion(), SinglePlayerSetup::kQuestionSavedGame);
    EXPECT_EQ(Str(mWorld.mUi->GetPopupText()), "dialog 3");
    EXPECT_EQ(mWorld.mUi->GetPopupMode(), 2);
    // The question holds the start back: until it is answered the set-up screen stays.
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kSinglePlayerSetup);

    Answer(true);
    // The first button only marks the journal as waiting and passes on its path; no mission call
    // happens here.
    EXPECT_TRUE(mWorld.App().mJournalLoadPending);
    EXPECT_EQ(Str(mWorld.App().mReplayFile), Str(mScreen->mSavedGamePath));
    EXPECT_NE(Str(mWorld.App().mReplayFile).find("mission2.Sav"), std::string::npos);
    EXPECT_EQ(mWorld.Switcher().mSide, 2) << "no local force: the campaign's side";
    EXPECT_TRUE(Calls().empty()) << "the journal replays the loading itself";

    // Reset by hand, as nothing in the test takes the journal up; otherwise the check after the
    // second answer would see the old mark.
    mWorld.App().mJournalLoadPending = false;
    Activate(mScreen->mMissionBriefingBtn);
    Answer(false);
    EXPECT_FALSE(mWorld.App().mJournalLoadPending);
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
}

// A name that exists in any letter case is asked about (question 8); the
// first button deletes the old campaign with its saved games and makes the
// new one, the second leaves both alone.
TEST_F(SinglePlayerSetupTest, AnExistingNameIsAskedAboutAndReplacedOnlyOnTheFirstButton)
{
    ASSERT_NE(mScreen, nullptr);
    WriteCampaign("Golf", StatusText(1, 3, 0));
    mFolder.Write("save/Golf/mission1.Sav", "old");
    Open();
    Activate(mScreen->mNewCampaignBtn);
    ASSERT_TRUE(mScreen->IsNewCampaignPanelShown());
    // Differs from the folder on disk in letter case alone, so an exact comparison would miss it
    // and make a second campaign.
    TypeName("GOLF");
    Activate(mScreen->mOk);
    EXPECT_EQ(PendingQuestion(), SinglePlayerSetup::kQuestionReplaceName);
    EXPECT_EQ(Str(mWorld.mUi->GetPopupText()), "dialog 7");

    // After a refusal the old status file is untouched and the keys return to the name field, so
    // "Ok" can be pressed again with the same text.
    Answer(false);
    EXPECT_EQ(mFolder.Read("save/Golf/campaign.svc"), StatusText(1, 3, 0));
    EXPECT_EQ(mWorld.mUi->GetRoleComponent(VUIManager::kRoleKeyFocus), mScreen->mCampNameEntry);

    Activate(mScreen->mOk);
    Answer(true);
    // Old and new folder differ only in case, so these two checks need a file system that tells
    // the cases apart.
    EXPECT_FALSE(mFolder.Exists("save/Golf"));
    // The current scenario is back from 3 to 0, which shows that the file was written anew rather
    // than renamed.
    EXPECT_EQ(mFolder.Read("save/GOLF/campaign.svc"), StatusText(1, 0, 0));
    EXPECT_EQ(Lines(mScreen->mAvailCamps), std::vector<std::string>{"GOLF"});
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
}

// Deleting (question 7) removes the status file, the listed saved games,
// what killed writes of them left, and the folder; a file of the player's
// own keeps the folder, also one named after the status file.
TEST_F(SinglePlayerSetupTest, DeletingRemovesOnlyTheCampaignsOwnFiles)
{
    ASSERT_NE(mScreen, nullptr);
    WriteCampaign("Hotel", StatusText(1, 1, 0));
    mFolder.Write("save/Hotel/mission1.Sav", "saved");
    // Left by writes of the status and of the saved game that were killed.
    mFolder.Write("save/Hotel/.campaign.svc.brannoch-tmp-Ab12Cd", "cut");
    // What a cut write leaves is a dot, the target's name, ".brannoch-tmp-" and six characters.
    // Such leftovers must go too, or the folder could not be removed.
    mFolder.Write("save/Hotel/.mission1.Sav.brannoch-tmp-x9Y8z7", "cut");
    WriteCampaign("India", StatusText(1, 0, 0));
    mFolder.Write("save/India/notes.txt", "mine");
    // Comes close to the leftover pattern but lacks the "brannoch-tmp" part, as does the backup
    // below. Matching by the dot or the status file's name alone would delete the player's files.
    mFolder.Write("save/India/.notes.txt.Ab12Cd", "mine too");
    mFolder.Write("save/India/.campaign.svc.backup", "my copy");
    Open();
    EXPECT_EQ(Lines(mScreen->mAvailCamps), (std::vector<std::string>{"Hotel", "India"}));

    mScreen->mAvailCamps->SelectRow(0);
    Activate(mScreen->mDeleteCampaignBtn);
    EXPECT_EQ(PendingQuestion(), SinglePlayerSetup::kQuestionDelete);
    EXPECT_EQ(Str(mWorld.mUi->GetPopupText()), "dialog 6");
    Answer(true);
    EXPECT_FALSE(mFolder.Exists("save/Hotel"));
    EXPECT_EQ(Lines(mScreen->mAvailCamps), std::vector<std::string>{"India"});

    // India has moved up to row 0 now that Hotel is gone.
    mScreen->mAvailCamps->SelectRow(0);
    Activate(mScreen->mDeleteCampaignBtn);
    Answer(true);
    // Without its status file the folder is no longer a campaign, although it stays for the sake
    // of the player's files.
    EXPECT_FALSE(mFolder.Exists("save/India/campaign.svc"));
    EXPECT_EQ(mFolder.Read("save/India/notes.txt"), "mine");
    EXPECT_EQ(mFolder.Read("save/India/.notes.txt.Ab12Cd"), "mine too");
    EXPECT_EQ(mFolder.Read("save/India/.campaign.svc.backup"), "my copy");
    EXPECT_TRUE(mScreen->IsNewCampaignPanelShown()) << "the last campaign is gone";
}

// Typed characters are checked one by one as they arrive.
TEST_F(SinglePlayerSetupTest, TypedCharactersThatCannotNameAFolderAreRemoved)
{
    ASSERT_NE(mScreen, nullptr);
    Open();
    struct Case
    {
        const char* typed;
        int language;
        const char* kept;
    };
    // The character under test is the last one; it is either kept or cut. Separators, wildcards,
    // quotes and control characters go in the languages tried. A leading space and a hyphen depend
    // on the language: 0 removes them, 1 keeps them. A space after a letter stays, and so does
    // \xE9, while \xFF goes.
    const Case cases[] = {
        {"ab/", 0, "ab"}, {"ab\\", 1, "ab"}, {"a:", 1, "a"},      {"a*", 1, "a"},     {"a?", 0, "a"},
        {"a\"", 1, "a"},  {"a<", 1, "a"},    {"a|", 1, "a"},      {" ", 0, ""},       {"a ", 0, "a "},
        {" ", 1, " "},    {"a-", 0, "a"},    {"a-", 1, "a-"},     {"a\xE9", 0, "a\xE9"}, {"a\xFF", 0, "a"},
        {"a\t", 1, "a"},  {"Z9", 0, "Z9"},
    };
    Options options(String(mFolder.Win().c_str()));
    // The options live on this test's stack, so the pointer is taken back before the function
    // ends.
    mWorld.App().mOptions = &options;
    for (const Case& c : cases) {
        options.mLanguage = c.language;
        TypeName(c.typed);
        // Stands for the field reporting a typed character; the check runs on this message.
        Activate(mScreen->mCampNameEntry, 0, 1);
        EXPECT_EQ(Str(mScreen->mCampNameEntry->mText), c.kept) << "'" << c.typed << "' language " << c.language;
    }
    mWorld.App().mOptions = nullptr;
}

// Names that slip past the typing filter are still refused at "Ok": nothing
// is made outside a folder of its own.
TEST_F(SinglePlayerSetupTest, UnsafeNamesAreRefusedAtOk)
{
    ASSERT_NE(mScreen, nullptr);
    // Joined to the save folder, ".." would put the status file into the install folder and "."
    // into the save folder itself. The two file checks below look in exactly these places. Dots or
    // spaces at the edges and a separator are refused as well.
    for (const char* name : {"..", ".", "x.", " x", "x ", "...", "a/b"}) {
        // Opened again for each name, so every attempt starts from a newly shown name box.
        Open();
        TypeName(name);
        Activate(mScreen->mOk);
        EXPECT_TRUE(Calls().empty()) << name;
        EXPECT_EQ(Rules().mCampaign, nullptr) << name;
        EXPECT_FALSE(mFolder.Exists("campaign.svc")) << name;
        EXPECT_FALSE(mFolder.Exists("save/campaign.svc")) << name;
    }
}

// Typed into the field as the keys come: Enter hands the keys from the name
// field to the screen, and the screen's Enter is OK.
TEST_F(SinglePlayerSetupTest, EnterInTheNameFieldThenEnterAgainMakesTheCampaign)
{
    ASSERT_NE(mScreen, nullptr);
    Open();
    VTextComponent* field = mScreen->mCampNameEntry;
    ASSERT_EQ(mWorld.mUi->GetRoleComponent(VUIManager::kRoleKeyFocus), field);
    field->SetFont(new BitmapFont(nullptr));
    // Sent to the manager rather than to the field, so the letters arrive only if the field really
    // has the keys.
    for (char c : std::string("Lima"))
        mWorld.mUi->HandleWindowMessage(WM_CHAR, static_cast<WPARAM>(c), 0);
    EXPECT_EQ(Str(field->mText), "Lima");

    // The first Enter moves the keys to the screen and saves nothing. If it did both, the second
    // would reach a screen that has already been left.
    mWorld.mUi->HandleWindowMessage(WM_CHAR, 13, 0);
    EXPECT_EQ(mWorld.mUi->GetRoleComponent(VUIManager::kRoleKeyFocus), mScreen);
    EXPECT_FALSE(mFolder.Exists("save/Lima/campaign.svc")) << "the first Enter only hands over the keys";

    EXPECT_TRUE(mWorld.mUi->HandleWindowMessage(WM_CHAR, 13, 0));
    EXPECT_EQ(mFolder.Read("save/Lima/campaign.svc"), StatusText(1, 0, 0));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
}

// Escape undoes one level at a time: first the open name box, then the screen. The existing
// campaign matters, because without one there would be no list to return to.
TEST_F(SinglePlayerSetupTest, EscapeCancelsTheNewPanelOrReturnsToTheMainMenu)
{
    ASSERT_NE(mScreen, nullptr);
    WriteCampaign("Juliet", StatusText(1, 0, 0));
    Open();
    Activate(mScreen->mNewCampaignBtn);
    ASSERT_TRUE(mScreen->IsNewCampaignPanelShown());
    TypeName("Kilo");
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 27, 0, nullptr)));
    EXPECT_FALSE(mScreen->IsNewCampaignPanelShown());
    EXPECT_FALSE(mFolder.Exists("save/Kilo"));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kSinglePlayerSetup);

    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 27, 0, nullptr)));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
    EXPECT_EQ(mFolder.Read("save/Juliet/campaign.svc"), StatusText(1, 0, 0)) << "nothing is saved";
    // Other characters are reported as not handled, so the caller may still use them.
    EXPECT_FALSE(mScreen->OnChar(UIMessage(kUIChar, 'x', 0, nullptr)));
}

// Escape as a player presses it (key down, the character, key up), with the
// keys wherever the screen left them: each press must show its effect, and
// with no campaign to show (none yet, or the last one just deleted) the
// first press is back on the main menu.
TEST_F(SinglePlayerSetupTest, OneEscapeLeavesWhenNoCampaignIsLeftAndEachPressShows)
{
    ASSERT_NE(mScreen, nullptr);
    // The name field types only with a font.
    mScreen->mCampNameEntry->SetFont(new BitmapFont(nullptr));
    // A real press reaches the manager as three messages. They must count as one press: acting on
    // both the key and the character would close the box and leave the screen at once.
    const auto pressEscape = [this] {
        mWorld.mUi->HandleWindowMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        mWorld.mUi->HandleWindowMessage(WM_CHAR, 27, 0);
        mWorld.mUi->HandleWindowMessage(WM_KEYUP, VK_ESCAPE, 0);
    };
    // Deleted as a player does it: the question's first button in the
    // pop-up, which then closes.
    auto* popup = dynamic_cast<VContainer*>(mWorld.mUi->mRootDialog);
    ASSERT_NE(popup, nullptr);
    VComponent* yes = popup->FindChild("OkBtn");
    ASSERT_NE(yes, nullptr);
    // Goes through the pop-up's own button instead of Answer(), because the closing pop-up decides
    // where the keys end up, and the next Escape depends on that. The assertions inside leave only
    // the lambda.
    const auto deleteFirst = [this, popup, yes] {
        mScreen->mAvailCamps->SelectRow(0);
        Activate(mScreen->mDeleteCampaignBtn);
        ASSERT_TRUE(popup->IsShownInHierarchy());
        popup->HandleMessage(UIMessage(kUIActivated, 0, 0, yes));
        ASSERT_FALSE(popup->IsShownInHierarchy());
    };
    struct Case
    {
        const char* name;
        std::vector<std::string> campaigns;
        int deleted;      // campaigns deleted through the question, first row each time
        bool newCampaign; // "New campaign" pressed and a name typed
        // After each press: still on this screen with the name box shown,
        // on it without the box, or on the main menu.
        std::vector<const char*> after;
    };
    // One entry means a single press has to reach the main menu. The given-up name needs two: the
    // first returns to the list, the second leaves. The name box is not expected after any press.
    const Case cases[] = {
        {"no campaign yet", {}, 0, false, {"menu"}},
        {"the last campaign deleted", {"Alpha"}, 1, false, {"menu"}},
        {"both campaigns deleted", {"Alpha", "Bravo"}, 2, false, {"menu"}},
        {"one of two deleted", {"Alpha", "Bravo"}, 1, false, {"menu"}},
        {"a campaign shown", {"Alpha"}, 0, false, {"menu"}},
        {"a new name given up", {"Alpha"}, 0, true, {"list", "menu"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(mFolder.Path() / "save");
        mFolder.MakeDir("save");
        for (const std::string& name : c.campaigns)
            WriteCampaign(name, StatusText(1, 0, 0));
        // Passing through the main menu lets each case enter the screen anew and read the save
        // folder as just written.
        mWorld.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
        Open();
        for (int i = 0; i < c.deleted; ++i)
            deleteFirst();
        if (c.newCampaign) {
            Activate(mScreen->mNewCampaignBtn);
            // Typed through the manager and not with TypeName, so the keys must already be in the
            // name box, as they are when a player then presses Escape.
            for (char ch : std::string("Kilo"))
                mWorld.mUi->HandleWindowMessage(WM_CHAR, static_cast<WPARAM>(ch), 0);
            ASSERT_EQ(Str(mScreen->mCampNameEntry->mText), "Kilo") << c.name;
        }
        for (size_t press = 0; press < c.after.size(); ++press) {
            pressEscape();
            const std::string expected = c.after[press];
            const int screen = mWorld.Switcher().mCurrentIndex;
            // The screen is looked at first, since the panel tells something only while the set-up
            // screen is current. "other" matches no expected value, so an unexpected screen fails
            // with its own word.
            const std::string seen = screen == ScreenSwitcher::kMainMenu ? "menu"
                                     : screen != ScreenSwitcher::kSinglePlayerSetup ? "other"
                                     : mScreen->IsNewCampaignPanelShown()           ? "box"
                                                                                    : "list";
            EXPECT_EQ(seen, expected) << c.name << ", press " << press + 1;
        }
        // Giving the name up must leave no folder behind; cases that typed no name pass this check
        // trivially.
        EXPECT_FALSE(mFolder.Exists("save/Kilo")) << c.name;
    }
}

} // namespace
