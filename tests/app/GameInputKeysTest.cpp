// The battle's key bindings and commands: which table a key is looked up
// in, what each command does to the camera, the map, the dialogs and the
// action buttons, and what the journal records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/GameInputTestWorld.h"
#include "common/renderer/Renderer.h"
#include "fixtures/KeyPresses.h"
#include "game/ConsoleValues.h"
#include "game/JournalManager.h"
#include "platform/win32/Messages.h"
#include "screens/PlatoonActions.h"
#include "screens/StrategicView.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"

namespace {

using inputtest::World;

using fixtures::Press;
using fixtures::Release;

// The handler's bindings with the commands recorded instead of run.
class KeyRecorder : public GameInputHandler
{
  public:
    // HandleKey is inherited unchanged and calls this override, so the real table lookup runs
    // while the command has no effect on the world. The list grows until a test clears it.
    void HandleCommand(int command) override { mCommands.push_back(command); }
    std::vector<int> mCommands;
};

// The shared table answers in both views, the camera table only in view 0 and the map table only
// in view 1. Left, for example, is 35 in the tactical view and 30 on the map, while keypad 8 is 33
// in the first and unbound in the second.
TEST(GameInputKeyTablesTest, EachViewLooksInTheSharedTableThenItsOwn)
{
    // The recorder is separate from the world's own handler, but its lookup still depends on the
    // view mode of world.mApp, so a world must exist for as long as keys are sent.
    World world;
    KeyRecorder handler;
    ASSERT_TRUE(handler.AddDefaultBindings());
    EXPECT_TRUE(handler.mInitialized);
    // Exact sizes, so a default binding added or removed must be counted here as well.
    EXPECT_EQ(handler.mBindings.size(), 22u);
    EXPECT_EQ(handler.mCameraKeys.size(), 30u);
    EXPECT_EQ(handler.mMapKeys.size(), 8u);

    struct Case
    {
        const char* name;
        KeyEvent key;
        int tactical; // -1: unbound
        int strategic;
    };
    // Press or release and the modifier flags are part of the key, with no fallback to a plainer
    // binding: Shift+keypad 8 finds nothing although keypad 8 is bound. A press of Control must
    // carry its own flag to match.
    const std::vector<Case> cases = {
        {"Pause", Press(0x13), 0, 0},
        {"Escape", Press(VK_ESCAPE), 1, 1},
        {"Print Screen press", Press(0x2C), -1, -1},
        {"Print Screen release", Release(0x2C), 2, 2},
        {"backquote", Press(0xC0), 3, 3},
        {"Enter", Press(VK_RETURN), 4, 4},
        {"Space press", Press(VK_SPACE), -1, -1},
        {"Space release", Release(VK_SPACE), 7, 7},
        {"Tab", Press(VK_TAB), 10, 10},
        {"Shift+Tab", Press(VK_TAB, true), 11, 11},
        {"F10", Press(0x79), 12, 12},
        {"O", Press('O'), 13, 13},
        {"M", Press('M'), 14, 14},
        {"X", Press('X'), 24, 24},
        {"Backspace", Press(VK_BACK), 25, 25},
        {"Left", Press(VK_LEFT), 35, 30},
        {"Right", Press(VK_RIGHT), 36, 31},
        {"Up", Press(VK_UP), 39, 26},
        {"Down", Press(VK_DOWN), 40, 27},
        {"Left release", Release(VK_LEFT), 45, 32},
        {"Right release", Release(VK_RIGHT), 46, 32},
        {"Up release", Release(VK_UP), 49, 28},
        {"Down release", Release(VK_DOWN), 50, 29},
        {"keypad 8", Press(0x68), 33, -1},
        {"Shift+keypad 8", Press(0x68, true), -1, -1},
        {"keypad 8 release", Release(0x68), 43, -1},
        {"keypad 5", Press(0x65), 53, -1},
        {"keypad point release", Release(0x6E), 52, -1},
        {"Control with its flag", Press(VK_CONTROL, false, true), 57, -1},
        {"Control without its flag", Press(VK_CONTROL), -1, -1},
        {"Q", Press('Q'), -1, -1},
    };
    for (int view : {0, 1}) {
        world.mApp.mViewMode = view;
        for (const Case& c : cases) {
            handler.mCommands.clear();
            const int expected = view == 0 ? c.tactical : c.strategic;
            // Command 0 is a real command, bound to Pause, so "bound" is tested as 0 or more and
            // not as nonzero. HandleKey's result must agree with whether a command was recorded.
            EXPECT_EQ(handler.HandleKey(c.key), expected >= 0) << c.name << " in view " << view;
            EXPECT_EQ(handler.mCommands, expected >= 0 ? std::vector<int>{expected} : std::vector<int>{})
                << c.name << " in view " << view;
        }
    }
}

// AddDefaultBindings adds its keys list by list, and a key already taken ends the current list
// only. The shared table normally holds 22 keys, 5 of them system keys. With Escape taken
// beforehand, just Pause joins it before the list stops, which leaves 2 + 17 = 19.
TEST(GameInputKeyTablesTest, ADuplicateStopsOnlyItsOwnList)
{
    World world;
    KeyRecorder handler;
    // The last argument says whether an existing binding may be replaced. With false a duplicate
    // is refused and the old command stays; with true the new command takes its place, as the last
    // lines of this test show.
    ASSERT_TRUE(handler.AddBinding(99, Press(VK_ESCAPE), false));
    EXPECT_FALSE(handler.AddDefaultBindings());
    // The handler counts as initialised even after a refused key, so the return value is the one
    // sign that a binding is missing.
    EXPECT_TRUE(handler.mInitialized);
    // Pause came before Escape; the rest of the system keys are left out.
    EXPECT_EQ(handler.mBindings.count(Press(0x13)), 1u);
    EXPECT_EQ(handler.mBindings.at(Press(VK_ESCAPE)), 99);
    EXPECT_EQ(handler.mBindings.count(Press(VK_RETURN)), 0u);
    EXPECT_EQ(handler.mBindings.count(Release(0x2C)), 0u);
    // The later lists are whole.
    EXPECT_EQ(handler.mBindings.size(), 2u + 17u);
    EXPECT_EQ(handler.mCameraKeys.size(), 30u);
    EXPECT_EQ(handler.mMapKeys.size(), 8u);
    EXPECT_FALSE(handler.AddCameraBinding(1, Press(0x68), false));
    EXPECT_TRUE(handler.AddCameraBinding(1, Press(0x68), true));
    EXPECT_EQ(handler.mCameraKeys.at(Press(0x68)), 1);
}

// Records the interface clicks, which play by name.
class ClickSounds : public physicaltest::RecordingSounds
{
  public:
    // Returns true to report the sound as played. mLooped is sticky: one looped call keeps it
    // true, so a single check at the end covers every earlier click.
    bool PlayNamed(const char* name, float volume, bool loop) override
    {
        mClicks.push_back(name);
        mVolumes.push_back(volume);
        mLooped = mLooped || loop;
        return true;
    }
    std::vector<std::string> mClicks;
    std::vector<float> mVolumes;
    bool mLooped = false;
};

// Two own platoons and one enemy give Tab something to step through, and the sound recorder takes
// the place of the app's sound manager. Tests either send keys through HandleKey, which includes
// the table lookup, or call HandleCommand with a number to skip it.
class GameInputKeysTest : public ::testing::Test
{
  protected:
    GameInputKeysTest()
        : mOwn(mWorld.AddPickablePlatoon(Vector2(500.0f, 500.0f), World::kLocal, 2)),
          mOwn2(mWorld.AddPickablePlatoon(Vector2(600.0f, 500.0f), World::kLocal, 2)),
          mOther(mWorld.AddPickablePlatoon(Vector2(900.0f, 500.0f), World::kEnemy, 2))
    {
        mWorld.SelectLocal(mOwn);
        Handler().AddDefaultBindings();
        mSavedSounds = mWorld.mApp.mSoundManager;
        mWorld.mApp.mSoundManager = &mClicks;
        // A value the tests can recognise: the click must be played with volume 70.
        mWorld.mOptions.mUISoundVolume = 70;
    }
    // mClicks is destroyed before mWorld, so the app must get its former sound manager back before
    // the members go.
    ~GameInputKeysTest() override { mWorld.mApp.mSoundManager = mSavedSounds; }

    GameInputHandler& Handler() { return mWorld.mHandler; }
    Observer& Camera() { return mWorld.mCamera; }
    UIManager& Ui() { return mWorld.Screens(); }

    // A hidden dialog child of the root.
    VComponent* AddDialog()
    {
        // The dialog is only a child of the root at this point. A test must also store it in
        // mActionDialog, mOptionsDialog or mObjectivesDialog before the keys treat it as that
        // dialog.
        auto* dialog = new VContainer;
        dialog->Show(false);
        Ui().mRoot->AddChild(dialog);
        return dialog;
    }

    // The action panel with its twelve buttons, each with a click sound.
    PlatoonActions& AddActionButtons()
    {
        auto* actions = new PlatoonActions;
        for (int code = PlatoonActions::kFirstAction; code <= PlatoonActions::kLastAction; ++code) {
            auto* button = new VButton;
            button->mName = PlatoonActions::ActionButtonName(code);
            // The action code in the file name tells which button clicked: the move button plays
            // click4.wav and the hold button click12.wav.
            button->mSound = (std::string("click") + std::to_string(code) + ".wav").c_str();
            actions->AddChild(button);
        }
        mWorld.mPanel.AddChild(actions);
        // The keys reach the buttons through this pointer. Clearing it alone is enough to switch
        // them off, even though the container stays a child of the panel.
        mWorld.mPanel.mPlatoonActions = actions;
        return *actions;
    }

    World mWorld;
    orderstest::OrdersPlatoon& mOwn;
    orderstest::OrdersPlatoon& mOwn2;
    orderstest::OrdersPlatoon& mOther;
    ClickSounds mClicks;
    ZemvaraSoundManager* mSavedSounds = nullptr;
};

// Recording does not depend on a command having an effect: 26 is journalled although it does
// nothing without a strategic view. Of the 12 commands sent, 8 and 9 are left out and 10 remain,
// in the order sent.
TEST_F(GameInputKeysTest, JournalRecordsEveryCommandButEightAndNine)
{
    JournalManager journal;
    journal.mRecording = true;
    journal.mElapsedTime = 12.5f;
    mWorld.mApp.mJournalManager = &journal;
    const std::vector<int> sent = {0, 3, 8, 9, 13, 26, 33, 45, 53, 56, 59, 100};
    for (int command : sent)
        Handler().HandleCommand(command);
    // The journal is local to this test, so the app's pointer to it is cleared before it goes out
    // of scope.
    mWorld.mApp.mJournalManager = nullptr;
    std::vector<int> recorded;
    for (const auto& [time, command] : journal.mRecorded) {
        EXPECT_EQ(time, 12.5f);
        recorded.push_back(command);
    }
    EXPECT_EQ(recorded, (std::vector<int>{0, 3, 13, 26, 33, 45, 53, 56, 59, 100}));
}

// Following changes where a key's effect goes. Drive gives a free camera a thrust of 500 and a
// following one none; a turn goes to mRates.z when free and to mOrbitRate when following; pitch
// goes to mRates.y in both. Left and up are positive, right and down negative.
TEST_F(GameInputKeysTest, CameraKeysDriveTheFreeCameraAndOrbitAFollowingOne)
{
    struct Case
    {
        const char* name;
        int command;
        bool following;
        float thrustX;
        float turnRate; // mRates.z
        float orbitRate;
        float pitchRate; // mRates.y
        bool turnHeld;
        bool tiltHeld;
    };
    const float turn = Observer::kTurnRate;
    const float pitch = Observer::kPitchRate;
    const std::vector<Case> cases = {
        {"drive", 33, false, 500.0f, 0.0f, 0.0f, 0.0f, false, false},
        {"drive while following", 33, true, 0.0f, 0.0f, 0.0f, 0.0f, false, false},
        {"back", 34, false, -500.0f, 0.0f, 0.0f, 0.0f, false, false},
        {"turn left", 35, false, 0.0f, turn, 0.0f, 0.0f, true, false},
        {"orbit left", 35, true, 0.0f, 0.0f, turn, 0.0f, true, false},
        {"turn right", 36, false, 0.0f, -turn, 0.0f, 0.0f, true, false},
        {"keypad 7", 39, false, 0.0f, 0.0f, 0.0f, pitch, false, true},
        {"keypad 7 following", 39, true, 0.0f, 0.0f, 0.0f, pitch, false, true},
        {"keypad 1", 40, false, 0.0f, 0.0f, 0.0f, -pitch, false, true},
        {"keypad 1 following", 40, true, 0.0f, 0.0f, 0.0f, -pitch, false, true},
    };
    // A command leaves its rate and held flag set until the matching release, so each row starts
    // from zero. Without this, the thrust of the "drive" row would still be there in "drive while
    // following".
    for (const Case& c : cases) {
        Camera().mThrust = Vector3(0.0f, 0.0f, 0.0f);
        Camera().mRates = Vector3(0.0f, 0.0f, 0.0f);
        Camera().mOrbitRate = 0.0f;
        Camera().mFollowing = c.following;
        Camera().mZoomed = false;
        Handler().mTurnKeyHeld = false;
        Handler().mTiltKeyHeld = false;
        Handler().HandleCommand(c.command);
        EXPECT_EQ(Camera().mThrust.x, c.thrustX) << c.name;
        EXPECT_FLOAT_EQ(Camera().mRates.z, c.turnRate) << c.name;
        EXPECT_FLOAT_EQ(Camera().mOrbitRate, c.orbitRate) << c.name;
        EXPECT_FLOAT_EQ(Camera().mRates.y, c.pitchRate) << c.name;
        EXPECT_EQ(Handler().mTurnKeyHeld, c.turnHeld) << c.name;
        EXPECT_EQ(Handler().mTiltKeyHeld, c.tiltHeld) << c.name;
    }

    // Releases: keypad 8's release does nothing while following.
    Camera().mFollowing = true;
    // Thrust is set by hand because command 33 gives none while the camera follows. The 500 must
    // survive the first release and drop to 0 once the camera is free.
    Camera().mThrust.x = 500.0f;
    Handler().HandleCommand(43);
    EXPECT_EQ(Camera().mThrust.x, 500.0f);
    Camera().mFollowing = false;
    Handler().HandleCommand(43);
    EXPECT_EQ(Camera().mThrust.x, 0.0f);
    // The state a left turn leaves behind, set directly. The release must clear both the flag and
    // the rate, or the camera would go on turning.
    Handler().mTurnKeyHeld = true;
    Camera().mRates.z = turn;
    Handler().HandleCommand(45);
    EXPECT_FALSE(Handler().mTurnKeyHeld);
    EXPECT_EQ(Camera().mRates.z, 0.0f);
}

// What counts is whether the app has a strategic view object: the test never touches mViewMode,
// and the same kind of command works once mStrategicView is set.
TEST_F(GameInputKeysTest, MapKeysNeedTheStrategicView)
{
    Handler().HandleCommand(26);
    Handler().HandleCommand(30);
    EXPECT_FALSE(Handler().mTiltKeyHeld);
    EXPECT_FALSE(Handler().mTurnKeyHeld);

    StrategicView view;
    mWorld.mApp.mStrategicView = &view;
    // 27 and 31 are the presses of Down and Right. Their releases are 29 and 32, and 32 serves
    // Left as well, so one command ends a turn in either direction.
    Handler().HandleCommand(27);
    Handler().HandleCommand(31);
    EXPECT_TRUE(Handler().mTiltKeyHeld);
    EXPECT_TRUE(Handler().mTurnKeyHeld);
    Handler().HandleCommand(29);
    Handler().HandleCommand(32);
    EXPECT_FALSE(Handler().mTiltKeyHeld);
    EXPECT_FALSE(Handler().mTurnKeyHeld);
    mWorld.mApp.mStrategicView = nullptr;
}

TEST_F(GameInputKeysTest, SpaceSwitchesTheViewOnReleaseAndStopsWhatTurns)
{
    // The callbacks belong to the global renderer and would outlast this test and its local view,
    // so they are saved before the first switch and put back at the end.
    const Renderer::SceneCallback savedScene = gRenderer.mSceneCallback;
    const Renderer::OverlayCallback savedOverlay = gRenderer.mOverlayCallback;
    StrategicView view;
    mWorld.mApp.mStrategicView = &view;
    mWorld.mApp.mViewMode = 0;
    Camera().mFollowing = false;

    Handler().HandleKey(Press(VK_SPACE));
    EXPECT_EQ(mWorld.mApp.mViewMode, 0);
    // Set between press and release, so it is the release that has to stop the turn and drop the
    // armed move. The press alone is unbound and leaves the view at 0.
    Camera().mRates.z = Observer::kTurnRate;
    Handler().SetPendingCommand(GameInputHandler::kActionMove, false);
    Handler().HandleKey(Release(VK_SPACE));
    EXPECT_EQ(mWorld.mApp.mViewMode, 1);
    EXPECT_EQ(Camera().mRates.z, 0.0f);
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionNone);

    // On the map the arrows turn the map; back in the tactical view.
    Handler().HandleKey(Press(VK_LEFT));
    // Left now means command 30 from the map table. The key is still held when Space is released
    // again, and that must not keep the view from switching back.
    EXPECT_TRUE(Handler().mTurnKeyHeld);
    Handler().HandleKey(Release(VK_SPACE));
    EXPECT_EQ(mWorld.mApp.mViewMode, 0);

    mWorld.mApp.mStrategicView = nullptr;
    gRenderer.mSceneCallback = savedScene;
    gRenderer.mOverlayCallback = savedOverlay;
}

TEST_F(GameInputKeysTest, EscapeAsksOnceAndHidesTheQuestionTheSecondTime)
{
    // The question's text is picked by index: 0 for a local battle or the server, 4 for a client
    // in a networked session.
    Ui().mDialogTexts[0] = "Leave the battle?";
    Ui().mDialogTexts[4] = "Leave the game?";
    Handler().HandleKey(Press(VK_ESCAPE));
    EXPECT_EQ(Handler().mFrontEndStatus, 3);
    EXPECT_TRUE(Ui().mRootDialog->IsAttribute(kAttrVisible));
    EXPECT_STREQ(Ui().GetPopupText(), "Leave the battle?");
    EXPECT_EQ(Ui().GetPopupMode(), 2);

    Handler().HandleKey(Press(VK_ESCAPE));
    EXPECT_FALSE(Ui().mRootDialog->IsAttribute(kAttrVisible));

    // A client is asked with its own text.
    mWorld.Rules().mSessionMode = kSessionNetworked;
    mWorld.Rules().mIsServer = false;
    Handler().HandleKey(Press(VK_ESCAPE));
    EXPECT_STREQ(Ui().GetPopupText(), "Leave the game?");
    // The question is still open with the client's text here. The next Escape only hides it, and
    // the one after opens it afresh, which is when the text is chosen again.
    mWorld.Rules().mIsServer = true;
    Handler().HandleKey(Press(VK_ESCAPE));
    Handler().HandleKey(Press(VK_ESCAPE));
    EXPECT_STREQ(Ui().GetPopupText(), "Leave the battle?");
}

// One Escape closes one dialog, and the question comes up only when none is open. With the
// objectives over the menu, the first Escape hides the objectives and leaves the menu for the
// next.
TEST_F(GameInputKeysTest, EscapeClosesTheOpenDialogBeforeAskingToLeave)
{
    Ui().mDialogTexts[0] = "Leave the battle?";
    VComponent* action = AddDialog();
    VComponent* options = AddDialog();
    VComponent* objectives = AddDialog();
    Ui().mActionDialog = action;
    Ui().mOptionsDialog = options;
    Ui().mObjectivesDialog = objectives;

    struct Case
    {
        const char* name;
        std::vector<VComponent*> open;
        std::vector<VComponent*> stillOpen; // after one Escape
    };
    const std::vector<Case> cases = {
        {"objectives", {objectives}, {}},
        {"options", {options}, {}},
        {"menu", {action}, {}},
        {"objectives over the menu", {action, objectives}, {action}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (VComponent* dialog : c.open)
            dialog->Show(true);
        // Set to 0 so that the check below can tell a closed dialog from a question, which would
        // set the status to 3.
        Handler().mFrontEndStatus = 0;
        Handler().HandleKey(Press(VK_ESCAPE));
        for (VComponent* dialog : {action, options, objectives}) {
            const bool expected =
                std::find(c.stillOpen.begin(), c.stillOpen.end(), dialog) != c.stillOpen.end();
            EXPECT_EQ(dialog->IsAttribute(kAttrVisible), expected);
        }
        // No question stacked over the dialog.
        EXPECT_FALSE(Ui().mRootDialog->IsAttribute(kAttrVisible));
        EXPECT_EQ(Handler().mFrontEndStatus, 0);
        // Hides what Escape left open, such as the menu in the last row, so that the next row and
        // the final check start with every dialog closed.
        for (VComponent* dialog : c.open)
            dialog->Show(false);
    }

    // With every dialog closed Escape asks again.
    Handler().HandleKey(Press(VK_ESCAPE));
    EXPECT_TRUE(Ui().mRootDialog->IsAttribute(kAttrVisible));
    EXPECT_EQ(Handler().mFrontEndStatus, 3);
}

TEST_F(GameInputKeysTest, F10OpensTheActionDialogOnlyWhenNoOtherIsOpen)
{
    VComponent* action = AddDialog();
    VComponent* options = AddDialog();
    Ui().mActionDialog = action;
    Ui().mOptionsDialog = options;

    // An open options dialog blocks the key entirely: the menu is neither shown on top nor put in
    // its place.
    options->Show(true);
    Handler().HandleKey(Press(0x79));
    EXPECT_FALSE(action->IsAttribute(kAttrVisible));

    options->Show(false);
    Handler().HandleKey(Press(0x79));
    EXPECT_TRUE(action->IsAttribute(kAttrVisible));
    Handler().HandleKey(Press(0x79));
    EXPECT_FALSE(action->IsAttribute(kAttrVisible));

    // Command 56 (no key) shows and hides the panel's map.
    auto* map = new VContainer;
    // The command finds the map by this name among the panel's children, so the name must match
    // exactly.
    map->mName = "MapPanel";
    map->Show(true);
    mWorld.mPanel.AddChild(map);
    Handler().HandleCommand(56);
    EXPECT_FALSE(map->IsAttribute(kAttrVisible));
    Handler().HandleCommand(56);
    EXPECT_TRUE(map->IsAttribute(kAttrVisible));

    VComponent* objectives = AddDialog();
    Ui().mObjectivesDialog = objectives;
    Handler().HandleKey(Press('O'));
    EXPECT_TRUE(objectives->IsAttribute(kAttrVisible));
    Handler().HandleKey(Press('O'));
    EXPECT_FALSE(objectives->IsAttribute(kAttrVisible));
}

// An action key behaves like a click on its button: the button's state decides whether anything
// happens, and its sound is played. Move then waits for a target as the pending command, while
// hold needs none and is sent at once.
TEST_F(GameInputKeysTest, ActionKeysArmOrIssueThroughEnabledButtonsOnly)
{
    PlatoonActions& actions = AddActionButtons();

    // A disabled button: nothing at all.
    actions.GetActionButton(GameInputHandler::kActionMove)->mState = VButton::kLookDisabled;
    // Zeroed because the setup may already have refreshed the buttons. A disabled action must not
    // cause even a refresh.
    mWorld.mPanel.mButtonUpdates = 0;
    Handler().HandleKey(Press('M'));
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionNone);
    EXPECT_EQ(mWorld.mPanel.mButtonUpdates, 0);
    EXPECT_TRUE(mClicks.mClicks.empty());

    // Enabled: M arms the move and clicks with the button's sound.
    actions.GetActionButton(GameInputHandler::kActionMove)->mState = VButton::kLookNormal;
    Handler().HandleKey(Press('M'));
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionMove);
    // At least one refresh is required, not an exact number, so extra refreshes do not break the
    // test.
    EXPECT_GE(mWorld.mPanel.mButtonUpdates, 1);
    EXPECT_EQ(mClicks.mClicks, std::vector<std::string>{"click4.wav"});
    EXPECT_EQ(mClicks.mVolumes, std::vector<float>{70.0f});
    EXPECT_FALSE(mClicks.mLooped);

    // Backspace issues the hold order at once.
    mWorld.mRouter->mSent.clear();
    Handler().HandleKey(Press(VK_BACK));
    EXPECT_FALSE(mWorld.mRouter->NumbersTo(mOwn.mId).empty());
    // The move armed by M was still pending when Backspace was pressed, so this shows that an
    // immediate order also drops an armed one.
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionNone);
    EXPECT_EQ(mClicks.mClicks.back(), "click12.wav");

    // Without the panel's buttons the keys do nothing.
    mWorld.mPanel.mPlatoonActions = nullptr;
    mWorld.mRouter->mSent.clear();
    Handler().HandleKey(Press(VK_BACK));
    EXPECT_TRUE(mWorld.mRouter->mSent.empty());
}

TEST_F(GameInputKeysTest, TabSelectsOwnPlatoonsAndOnlyShowsAnAlly)
{
    Camera().mFollowing = true;
    Camera().mFollowUnitId = mOwn.mId;
    // The selection made in the fixture may have turned the camera already, so the list is emptied
    // to leave only what Tab adds.
    mWorld.mCamera.mFocused.clear();
    Handler().SetPendingCommand(GameInputHandler::kActionMove, false);
    Handler().HandleKey(Press(VK_TAB));
    // Exactly one message, addressed to the player's force. Tab goes from the first own platoon to
    // the second, and the follow target and camera focus move with it.
    EXPECT_EQ(mWorld.Routed(), (std::vector<std::string>{World::To(kMsgSelectPlatoon, World::kLocal)}));
    EXPECT_TRUE(Camera().mFollowing);
    EXPECT_EQ(Camera().mFollowUnitId, mOwn2.mId);
    EXPECT_EQ(Camera().mFollowTimer, 0.0f);
    EXPECT_EQ(mWorld.mCamera.mFocused, std::vector<uint32_t>{mOwn2.mId});
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionNone);

    // The other force as an ally: Tab past the last own platoon shows it
    // without a selection message.
    mWorld.Rules().SetForceTeam(World::kEnemy, mWorld.Rules().GetForceTeam(World::kLocal));
    // With no vehicles left the first platoon is passed over, so the next Tab from the second one
    // reaches the ally. The count and the slots are cleared together to keep them consistent.
    mOwn.mVehicleCount = 0;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot)
        mOwn.mVehicles[slot] = nullptr;
    mWorld.mRouter->mSent.clear();
    Handler().HandleKey(Press(VK_TAB));
    EXPECT_TRUE(mWorld.Routed().empty());
    // The ally becomes the selected platoon directly in the local state, and following and focus
    // work as for an own platoon; only the message is left out.
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, &mOther);
    EXPECT_EQ(Camera().mFollowUnitId, mOther.mId);
    EXPECT_EQ(mWorld.mCamera.mFocused.back(), mOther.mId);
}

TEST_F(GameInputKeysTest, FollowKeyFollowsTheSelectionOrLetsGo)
{
    Camera().mFollowing = false;
    // A nonzero start value, so the check for 0 proves that starting to follow resets the timer.
    Camera().mFollowTimer = 3.0f;
    mWorld.mCamera.mFocused.clear();
    Handler().HandleCommand(53);
    EXPECT_TRUE(Camera().mFollowing);
    EXPECT_EQ(Camera().mFollowUnitId, mOwn.mId);
    EXPECT_EQ(Camera().mFollowTimer, 0.0f);
    // Following does not turn the camera towards the platoon.
    EXPECT_TRUE(mWorld.mCamera.mFocused.empty());

    // Without the release value a second press follows again.
    Handler().HandleCommand(53);
    EXPECT_TRUE(Camera().mFollowing);
    // Letting go is optional. With this value set, the key becomes a toggle, and a press while
    // following frees the camera.
    mWorld.mApp.mConsoleValues.mFollowRelease = true;
    Handler().HandleCommand(53);
    EXPECT_FALSE(Camera().mFollowing);
}

// No release is sent between the two presses: each press event flips the state by itself, so the
// magnifier stays on after the key is let go.
TEST_F(GameInputKeysTest, ControlTogglesTheMagnifierOnEveryPress)
{
    Camera().mZoomed = false;
    Handler().HandleKey(Press(VK_CONTROL, false, true));
    EXPECT_TRUE(Camera().mZoomed);
    Handler().HandleKey(Press(VK_CONTROL, false, true));
    EXPECT_FALSE(Camera().mZoomed);
}

} // namespace
