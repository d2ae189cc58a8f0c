/*
 * Drives the in-game dialogs against a battle world and checks what they do to the state around
 * them: pause count, options, popup text and save file. The fixture builds the dialogs by hand,
 * and the tests show one, send it the message a button would send and then read the app, the rules
 * or the UI manager. The dialogs share one pause count in the app, so several tests follow it
 * through a whole sequence of shows and hides. Session mode, objectives and results are set before
 * Show, because the dialogs take them up when they appear.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "BattlePanelsTestWorld.h"
#include "fixtures/FakeCamera.h"
#include "fixtures/FileSizeLimit.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Campaign.h"
#include "game/JournalManager.h"
#include "game/Objective.h"
#include "screens/ActionDialog.h"
#include "screens/MissionEndDialog.h"
#include "screens/ObjectivesDialog.h"
#include "screens/OptionsDialog.h"
#include "screens/UIManager.h"
#include "terrain/Terrain.h"
#include "ui/VButton.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"

namespace {

// The name is set before the child is added, since the dialogs and the tests find their children
// by it. The return value keeps the concrete type, so a caller can go on to set fields such as a
// slider's range.
template <typename T>
T* AddNamed(VContainer& parent, const char* name)
{
    auto* child = new T;
    child->mName = name;
    child->SetAttribute(kAttrEnabled | kAttrVisible, true);
    parent.AddChild(child);
    return child;
}

// The toggle style gives the button a lasting on state, which the options and objectives tests
// read with IsOn.
VButton* AddToggle(VContainer& parent, const char* name)
{
    VButton* button = AddNamed<VButton>(parent, name);
    button->mStyle = VButton::kStyleToggle;
    return button;
}

// The battle's standing dialogs under a shown root, registered with the UI
// manager as its ActivateRoot finds them; the dialogs start hidden.
class InGameDialogsTest : public ::testing::Test
{
protected:
    // The steps depend on each other: the screens must exist before the root is used, and the
    // children of a dialog must be in place before its FinishLoad binds them.
    InGameDialogsTest()
    {
        mWorld.mWorld.MakeScreens();
        UIManager& ui = mWorld.mWorld.Screens();
        // Numbered texts let a test tell by index which entry the popup shows: "text 4" is entry
        // 4, whatever the wording in the game.
        for (int i = 0; i < UIManager::kDialogTextCount; ++i)
            ui.mDialogTexts[i] = ("text " + std::to_string(i)).c_str();
        auto& root = *dynamic_cast<VContainer*>(ui.mRoot);
        mMenu = AddNamed<ActionDialog>(root, "ActionDialog");
        for (const char* name : {"ResumeBtn", "SaveBtn", "AbortBtn", "OptionsBtn", "ObjectivesBtn"})
            AddNamed<VButton>(*mMenu, name);
        mOptions = AddNamed<OptionsDialog>(root, "OptionsDialog");
        AddToggle(*mOptions, "CloudBtn");
        AddToggle(*mOptions, "FogBtn");
        for (const char* name : {"UIVolume", "EnviroVolume", "ActionVolume", "ScreenSizeSlider"}) {
            VSlider* slider = AddNamed<VSlider>(*mOptions, name);
            // Positions 0 to 10 suit volumes kept in steps of ten, so position 7 stands for 70.
            slider->mMin = 0;
            slider->mMax = 10;
        }
        AddNamed<VButton>(*mOptions, "OkBtn");
        mObjectives = AddNamed<ObjectivesDialog>(root, "Objectives");
        AddNamed<VButton>(*mObjectives, "OkBtn");
        for (const char* name : {"ObjBtn1", "ObjBtn2", "ObjBtn3"})
            AddToggle(*mObjectives, name);
        AddNamed<VTextBtnBox>(*mObjectives, "ObjectiveText");
        mEnd = AddNamed<MissionEndDialog>(root, "MissionEndDialog");
        // The words are set before FinishLoad because the dialog takes its captions from these
        // children; the mission end test expects "Victory" and "Defeat" back.
        AddNamed<VStaticText>(*mEnd, "WonText")->SetText(String("Victory"));
        AddNamed<VStaticText>(*mEnd, "LostText")->SetText(String("Defeat"));
        for (VContainer* dialog : std::initializer_list<VContainer*>{mMenu, mOptions, mObjectives, mEnd}) {
            // Hiding by attribute does not go through Show(false), so the setup starts no pause
            // handling and the tests begin from an untouched count.
            dialog->FinishLoad();
            dialog->SetAttribute(kAttrVisible, false);
        }
        // These pointers are set by hand because no layout is loaded here that would make the
        // manager look its dialogs up.
        ui.mActionDialog = mMenu;
        ui.mOptionsDialog = mOptions;
        ui.mObjectivesDialog = mObjectives;
        ui.mMissionEndDialog = mEnd;
    }

    // Hands the dialog an activation with the named child as its sender, which skips the mouse
    // handling of the button itself.
    void Activate(VContainer& dialog, const char* button)
    {
        dialog.HandleMessage(UIMessage(kUIActivated, 0, 0, dialog.FindChild(button)));
    }
    int Count() const { return mWorld.mWorld.mApp.mPauseCount; }
    bool Paused() const { return mWorld.mWorld.mApp.mPaused; }
    VSlider* Slider(const char* name) { return dynamic_cast<VSlider*>(mOptions->FindChild(name)); }
    // The tests use the result at once, so the name must be that of a VButton which the
    // constructor added to this dialog.
    VButton* Button(VContainer& dialog, const char* name) { return dynamic_cast<VButton*>(dialog.FindChild(name)); }

    battlepanels::World mWorld;
    ActionDialog* mMenu = nullptr;
    OptionsDialog* mOptions = nullptr;
    ObjectivesDialog* mObjectives = nullptr;
    MissionEndDialog* mEnd = nullptr;
};

// The menu closes as it opens the next dialog, and that handover must leave exactly one pause. The
// count runs 1 with the menu, 1 with the dialog that follows and 0 after its OK. A 0 in the middle
// would let the battle run on behind the dialog, and a 2 would leave it paused after OK.
TEST_F(InGameDialogsTest, PauseCountThroughTheMenuInSinglePlayer)
{
    for (const char* next : {"OptionsBtn", "ObjectivesBtn"}) {
        mMenu->Show(true);
        EXPECT_EQ(Count(), 1) << next;
        EXPECT_TRUE(Paused()) << next;
        Activate(*mMenu, next);
        EXPECT_FALSE(mMenu->IsShownInHierarchy()) << next;
        EXPECT_EQ(Count(), 1) << next;
        EXPECT_TRUE(Paused()) << next;
        // The two dialogs are of different classes, so one side is cast to VContainer to give the
        // conditional a common type.
        VContainer& opened = std::string(next) == "OptionsBtn" ? static_cast<VContainer&>(*mOptions) : *mObjectives;
        EXPECT_TRUE(opened.IsShownInHierarchy()) << next;
        Activate(opened, "OkBtn");
        EXPECT_EQ(Count(), 0) << next;
        EXPECT_FALSE(Paused()) << next;
    }
    // Escape closes the objectives as OK does.
    mObjectives->Show(true);
    EXPECT_TRUE(mObjectives->OnChar(UIMessage(kUIChar, 27, 0)));
    EXPECT_EQ(Count(), 0);
    // A character the dialog has no use for is reported as not handled.
    EXPECT_FALSE(mObjectives->OnChar(UIMessage(kUIChar, 'x', 0)));
}

// Escape reaches an open dialog twice (the battle's key, then the character
// at the dialog): the second hide must not resume a battle another dialog
// still holds paused.
TEST_F(InGameDialogsTest, ASecondHideLeavesThePauseCountAlone)
{
    struct Case
    {
        const char* name;
        InGameDialog* dialog;
    };
    // The mission end dialog is missing from the table because it does not pause the battle.
    const Case cases[] = {{"menu", mMenu}, {"options", mOptions}, {"objectives", mObjectives}};
    for (const Case& c : cases) {
        // Another dialog holds the battle paused.
        InGameDialog* holder = c.dialog == mOptions ? static_cast<InGameDialog*>(mObjectives) : mOptions;
        // The holder is the objectives dialog for the options case and the options dialog
        // otherwise, so it is never the dialog under test. After show, hide, Escape and another
        // hide of the tested dialog, one pause must be left, the holder's own, and hiding the
        // holder takes it to 0.
        holder->Show(true);
        c.dialog->Show(true);
        c.dialog->Show(false);
        c.dialog->OnChar(UIMessage(kUIChar, 27, 0));
        c.dialog->Show(false);
        EXPECT_EQ(Count(), 1) << c.name;
        EXPECT_TRUE(Paused()) << c.name;
        holder->Show(false);
        EXPECT_EQ(Count(), 0) << c.name;
        EXPECT_FALSE(Paused()) << c.name;
    }
}

TEST_F(InGameDialogsTest, NetworkedGamesNeitherPauseNorSave)
{
    // The mode is set before the menu is shown, because showing it decides about the pause and the
    // save button.
    mWorld.mWorld.Rules().mSessionMode = kSessionNetworked;
    UIManager& ui = mWorld.mWorld.Screens();
    struct Case
    {
        const char* name;
        bool server;
        const char* text;
    } cases[] = {
        {"client", false, "text 4"},
        {"host", true, "text 0"},
    };
    for (const Case& c : cases) {
        // The session mode stays networked in both rounds and just the role changes. Abort shows
        // entry 4 to a client and entry 0 to a host, while neither of them may pause or save.
        mWorld.mWorld.Rules().mIsServer = c.server;
        mMenu->Show(true);
        EXPECT_EQ(Count(), 0) << c.name;
        EXPECT_FALSE(Paused()) << c.name;
        EXPECT_FALSE(Button(*mMenu, "SaveBtn")->IsAttribute(kAttrEnabled)) << c.name;
        Activate(*mMenu, "AbortBtn");
        EXPECT_STREQ(ui.GetPopupText(), c.text) << c.name;
        EXPECT_EQ(ui.GetPopupMode(), 2) << c.name;
        EXPECT_EQ(Count(), 0) << c.name;
    }
}

TEST_F(InGameDialogsTest, SlidersShowTenthsAndStoreTens)
{
    Options& options = mWorld.Opt();
    // The volumes are no multiples of ten, so the test can tell cutting off from rounding: 45 must
    // show as 4 and 55 as 5. The screen size is not scaled, and 8 shows as 8.
    options.mUISoundVolume = 45;
    options.m2DSoundVolume = 55;
    options.mScreenSize = 8;
    mOptions->Show(true);
    EXPECT_EQ(Slider("UIVolume")->GetValue(), 4);
    EXPECT_EQ(Slider("EnviroVolume")->GetValue(), 5);
    EXPECT_EQ(Slider("ScreenSizeSlider")->GetValue(), 8);
    struct Case
    {
        const char* name;
        const char* slider;
        int value;
        int Options::*field;
        int expected;
    } cases[] = {
        {"UI volume moved to 7", "UIVolume", 7, &Options::mUISoundVolume, 70},
        {"environment volume back at its shown value", "EnviroVolume", 5, &Options::m2DSoundVolume, 55},
        {"action volume moved to 0", "ActionVolume", 0, &Options::m3DSoundVolume, 0},
    };
    // A moved slider stores its position times ten, so 7 becomes 70. The second case reports a
    // change while the slider still stands at 5, the position shown for 55; the option must stay
    // at 55, since writing 50 would lose the finer value without the player having moved anything.
    for (const Case& c : cases) {
        Slider(c.slider)->SetValue(c.value);
        EXPECT_TRUE(mOptions->HandleMessage(UIMessage(kUIValueChanged, 0, 0, Slider(c.slider)))) << c.name;
        EXPECT_EQ(options.*c.field, c.expected) << c.name;
    }
}

TEST_F(InGameDialogsTest, FogOrCloudsChangedMakeTheDetailCustom)
{
    Options& options = mWorld.Opt();
    options.mFogOn = true;
    options.mDetailLevel = 3;
    mOptions->Show(true);
    VButton* fog = Button(*mOptions, "FogBtn");
    EXPECT_TRUE(fog->IsOn());
    // The message does not carry the new state, so the button is set first and the dialog reads it
    // from there. Here the button already was on, so nothing changes and the detail level stays at
    // 3; the second press differs from the stored option and turns the level into -1.
    fog->SetOn(true);
    mOptions->HandleMessage(UIMessage(kUIPressed, 0, 0, fog));
    EXPECT_EQ(options.mDetailLevel, 3);
    fog->SetOn(false);
    mOptions->HandleMessage(UIMessage(kUIPressed, 0, 0, fog));
    EXPECT_FALSE(options.mFogOn);
    EXPECT_EQ(options.mDetailLevel, -1);
}

TEST_F(InGameDialogsTest, ObjectivesOfAForceWithOne)
{
    RulesEngine& rules = mWorld.mWorld.Rules();
    auto* objective = new Objective;
    objective->mText = "Hold the bridge";
    // The same objective goes into the table under key 7 and into the list of force 1. It appears
    // in the first slot, so the slot follows the place in the force's list and not the key.
    rules.mObjectives[7] = objective;
    rules.mForceObjectives[1].push_back(objective);
    mObjectives->Show(true);
    EXPECT_STREQ(mObjectives->mObjectiveTexts[0], "Hold the bridge");
    // The first objective is selected as soon as the dialog opens, and the buttons left without an
    // objective must be both disabled and off.
    const struct
    {
        const char* name;
        bool enabled;
        bool on;
    } buttons[] = {{"ObjBtn1", true, true}, {"ObjBtn2", false, false}, {"ObjBtn3", false, false}};
    for (const auto& b : buttons) {
        EXPECT_EQ(Button(*mObjectives, b.name)->IsAttribute(kAttrEnabled), b.enabled) << b.name;
        EXPECT_EQ(Button(*mObjectives, b.name)->IsOn(), b.on) << b.name;
    }
}

TEST_F(InGameDialogsTest, MissionEndShowsTheLocalResultWithoutPausing)
{
    ASSERT_NE(mEnd->mWonText, nullptr);
    ASSERT_NE(mEnd->mLostText, nullptr);
    EXPECT_STREQ(mEnd->mWonCaption, "Victory");
    EXPECT_STREQ(mEnd->mLostCaption, "Defeat");
    // The dialog is shown twice with no hide in between, so Show has to read the result anew and
    // switch both texts. Any result other than kWon, here 0, counts as lost.
    for (int result : {Force::kWon, 0}) {
        mWorld.F(1).mResult = result;
        mEnd->Show(true);
        EXPECT_EQ(mEnd->mWonText->IsAttribute(kAttrVisible), result == Force::kWon) << result;
        EXPECT_EQ(mEnd->mLostText->IsAttribute(kAttrVisible), result != Force::kWon) << result;
        EXPECT_EQ(Count(), 0) << result;
    }
}

TEST_F(InGameDialogsTest, SavePathUsesTheMissionsBaseNameInTheCampaignFolder)
{
    RulesEngine& rules = mWorld.mWorld.Rules();
    // With no campaign or mission set up yet, the path is empty rather than a bare file name.
    EXPECT_EQ(ActionDialog::SavePath().Length(), 0);
    // An unusable name makes no folder; the test names one of its own.
    auto* campaign = new Campaign(String(""));
    campaign->mSaveFolder = "C:\\game\\save\\Alpha";
    rules.mCampaign = campaign;
    struct Case
    {
        const char* name;
        const char* mission;
        const char* path;
    } cases[] = {
        {"plain name", "ridge1.qve", "C:\\game\\save\\Alpha\\ridge1.Sav"},
        {"folders are dropped", "C:\\game\\Scenarios\\gorge1.qve", "C:\\game\\save\\Alpha\\gorge1.Sav"},
        {"a climb out is dropped too", "..\\..\\x/../evil.qve", "C:\\game\\save\\Alpha\\evil.Sav"},
        {"no mission", "", ""},
    };
    // The path joins the save folder with the part of the mission name after its last slash of
    // either kind, and the extension becomes .Sav. From "..\..\x/../evil.qve" that leaves
    // "evil.qve" and then "evil.Sav", so a mission name cannot lead out of the campaign's folder.
    for (const Case& c : cases) {
        rules.mMission.mMissionFile = c.mission;
        EXPECT_STREQ(ActionDialog::SavePath(), c.path) << c.name;
    }
    // The mission name is filled in again because the last case left it empty; otherwise the
    // missing name alone could explain the refusal.
    rules.mSessionMode = kSessionNetworked;
    rules.mMission.mMissionFile = "ridge1.qve";
    EXPECT_FALSE(ActionDialog::SaveGame());
}

} // namespace

namespace {

// "Save" says the battle has been saved only when the file was written and
// its own loader would take it; every other way it says that it could not
// be and why, an older save stays whole, and the box names a kept save only
// when there is one.
TEST_F(InGameDialogsTest, SaveSaysSavedOnlyWhenTheFileWasWritten)
{
    TempFolder folder;
    // Alpha holds an older save and Beta stays empty, so the same failure can be tried with and
    // without something to keep.
    folder.Write("Alpha/ridge1.Sav", "older save");
    folder.MakeDir("Beta");
    fixtures::FakeCamera camera;
    Terrain terrain;
    GameApp& app = mWorld.mWorld.mApp;
    app.mObserver = &camera;
    app.mTerrain = &terrain;
    app.mJournalManager = new JournalManager;
    RulesEngine& rules = mWorld.mWorld.Rules();
    rules.mMission.mMissionFile = "ridge1.qve";
    UIManager& ui = mWorld.mWorld.Screens();

    // The expected popup is put together from this opening, a reason and, where an older save
    // exists, the closing remark.
    const std::string notSaved = "The battle could not be saved: ";
    const std::string tooLarge = "The file size exceeds the limit allowed and cannot be saved.";
    const std::string kept = " The last saved game is kept.";
    struct Case
    {
        const char* name;
        bool campaign;
        std::string saveFolder;
        rlim_t limit; // RLIM_INFINITY: none
        std::string text;
        bool beyondTheMap = false; // the camera stands where the loader refuses it
    };
    // The refusal text names the object by its id, so the camera gets one that is easy to
    // recognise there.
    camera.mId = 41;
    // The successful case has to stay last, because it replaces the older save which the failing
    // cases compare against. The limit of 64 bytes is smaller than a save, so the write fails
    // after the file has been opened.
    const Case cases[] = {
        {"no campaign", false, "", RLIM_INFINITY,
         notSaved + "The battle has no campaign folder to be saved in."},
        {"a campaign without a save folder", true, "", RLIM_INFINITY,
         notSaved + "The battle has no campaign folder to be saved in."},
        {"a save folder that is not there", true, folder.Win("Gone"), RLIM_INFINITY,
         notSaved + "The system cannot find the path specified."},
        {"a full disk with an older save", true, folder.Win("Alpha"), 64, notSaved + tooLarge + kept},
        {"a full disk without an older save", true, folder.Win("Beta"), 64, notSaved + tooLarge},
        {"a world its loader would refuse, with an older save", true, folder.Win("Alpha"), RLIM_INFINITY,
         notSaved + "Object 41's position lies beyond any map." + kept, true},
        {"the campaign's save folder", true, folder.Win("Alpha"), RLIM_INFINITY, "text 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without a campaign, and the pointer is cleared after the delete so
        // that the first case really finds none.
        delete rules.mCampaign;
        rules.mCampaign = nullptr;
        if (c.campaign) {
            rules.mCampaign = new Campaign(String(""));
            rules.mCampaign->mSaveFolder = c.saveFolder.c_str();
        }
        // The value 1e30 is a valid float far outside any map. The position is written in each
        // round, so the good case after it starts from 0 again.
        camera.mPosition = Vector3(c.beyondTheMap ? 1e30f : 0.0f, 0.0f, 0.0f);
        // Text, popup mode and number of log entries are packed into one string, because a single
        // string is what comes back from the run under a size limit. The log capture begins before
        // the menu is shown and ends with the call.
        const auto save = [&] {
            CapturedLog log;
            mMenu->Show(true);
            Activate(*mMenu, "SaveBtn");
            return std::string(ui.GetPopupText()) + "|" + std::to_string(ui.GetPopupMode()) + "|" +
                   std::to_string(log.Get().size());
        };
        const std::optional<std::string> said =
            c.limit == RLIM_INFINITY ? save() : fixtures::RunWithFileSizeLimit(c.limit, save);
        ASSERT_TRUE(said.has_value()) << "the write past the limit ended the process";
        const bool saved = c.text == "text 1";
        // A success reads "text 1|1|0", with nothing logged, and a failure ends in "|1|1", with
        // one log entry.
        EXPECT_EQ(*said, c.text + "|1|" + (saved ? "0" : "1"));
        if (saved)
            EXPECT_NE(folder.Read("Alpha/ridge1.Sav"), "older save");
        else
            EXPECT_EQ(folder.Read("Alpha/ridge1.Sav"), "older save");
        // The cases that save into Beta both fail, so it must be empty after every round, while
        // Alpha must hold one file, be it the old save or the new one.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "Beta")) << "a temporary file was left";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path() / "Alpha"),
                                std::filesystem::directory_iterator()),
                  1)
            << "a temporary file was left";
    }
    // The camera and the terrain are locals of this test, while the app belongs to the fixture and
    // outlives them, so its pointers are cleared before they go.
    app.mObserver = nullptr;
    app.mTerrain = nullptr;
}

} // namespace
