// The lobby chat panel: what a typed line becomes on the wire, how received
// lines (hostile ones too) are shown, the player buttons' looks, the draft
// that follows the player between tabs and the arrow keys that still turn
// the placement map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NamePlateSupport.h"
#include "ReportScreensWorld.h"
#include "app/Display.h"
#include "fixtures/MPChatLayout.h"
#include "common/renderer/BitmapFont.h"
#include "game/Force.h"
#include "game/Player.h"
#include "platform/win32/Messages.h"
#include "screens/MPChatComponent.h"
#include "screens/MPSetupSlots.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace {

// A tab screen that records the keys handed to it.
class ChatKeyScreen : public ProcessContainer
{
public:
    // Both handlers store param1, which the tests compare with VK_ codes, and return true to
    // report the key as handled. Presses and releases go to separate lists, so a test can tell
    // which of the two came through.
    bool OnKeyDown(const UIMessage& msg) override
    {
        mDown.push_back(static_cast<int>(msg.param1));
        return true;
    }
    bool OnKeyUp(const UIMessage& msg) override
    {
        mUp.push_back(static_cast<int>(msg.param1));
        return true;
    }
    std::vector<int> mDown;
    std::vector<int> mUp;
};

// Builds the smallest screen the panel can live on: one 640 by 480 container named MPGameInfo
// holding just the chat rows. The name has to match the tab the fixture switches to.
layouttable::Screen ChatTabScreen()
{
    layouttable::Screen screen{"ProcessContainer", "MPGameInfo", 0, 0, 640, 480, "", {}};
    fixtures::AddRows(screen, fixtures::ChatPanelRows(10, 344));
    return screen;
}

// Holds a loaded chat tab, a spy that records what is routed and a session whose phase the tests
// set by hand. Outgoing lines are read from the spy, while incoming ones are handed straight to
// the panel through Receive. mChat stays null when the layout has no panel, so the tests assert it
// before use.
class MPChatComponentTest : public ::testing::Test
{
protected:
    MPChatComponentTest() : mFront(ChatTabScreen())
    {
        // The router takes this object's address and the fixture keeps a second pointer to it, so
        // a test can read and clear mRouted at will.
        mSpy = new gametest::SpyRouter;
        mFront.mWorld.Arb().mRouter = mSpy;
        mSession = &mFront.mWorld.MakeSession();
        mSession->mPhase = MultiplayerSession::kPhaseLobby;
        mChat = mFront.Find<MPChatComponent>("Chat");
        // A field types only with a font: one of zero-width characters.
        if (mChat != nullptr && mChat->mEntry != nullptr)
            mChat->mEntry->SetFont(new BitmapFont(nullptr));
        // The tab is opened last, when the router, the lobby phase and the entry's font are
        // already in place.
        mFront.Switcher().SwitchTo(ScreenSwitcher::kMPGameInfo);
    }

    RulesEngine& Rules() { return mFront.Rules(); }

    // A networked game of forces 1..3 (local force 1, player 0) with the
    // teams and computer flags given; player 1 holds force 2.
    void MakeGame(const std::vector<int>& teams, const std::vector<bool>& computer)
    {
        // Every index here is a force slot: teams[1] is the team of force 1, the local one.
        // Players are added before forces are assigned to them. The table tests call this again
        // for each case, so it must work on a game that is already set up.
        Rules().SetSessionMode(kSessionNetworked, true);
        mFront.mWorld.MakeForces(teams);
        // Starts at slot 1, so the flag for slot 0 is only a placeholder that keeps the lists
        // aligned. Each further flag needs a force made from teams, because the pointer is used at
        // once.
        for (size_t slot = 1; slot < computer.size(); ++slot)
            Rules().GetForce(static_cast<int>(slot))->mComputer = computer[slot];
        Rules().mLocalForce = 1;
        Rules().mLocalPlayerId = 0;
        Rules().AddPlayer(0, "Host");
        Rules().AddPlayer(1, "Ann");
        Rules().AssignForceToPlayer(1, 0);
        Rules().AssignForceToPlayer(2, 1);
    }

    // Enter on the entry after typing the text.
    void Send(const char* text)
    {
        // SetText puts the whole line in without a character message for each letter. Character 13
        // is Enter, which makes the entry send what it holds.
        mChat->mEntry->SetText(String(text));
        mChat->mEntry->OnChar(UIMessage(kUIChar, 13, 0));
    }

    std::string LastLine() const
    {
        const VTextBtnBox* box = mChat->mDisplay;
        if (box == nullptr || box->LineCount() == 0)
            return "<none>";
        const char* text = box->GetLine(box->LineCount() - 1);
        return text != nullptr ? text : "";
    }

    // Calls the panel's handler directly, past the router and the rules engine. Player fields a
    // message would normally change therefore stay as the test set them. The arguments are taken
    // by value so that their addresses hold for the length of the call.
    void Receive(int number, MessageArg a1, MessageArg a2, int kind = kRouteEverybody, MessageArg target = {})
    {
        mChat->HandleGameMessage(kind, &target, number, &a1, &a2);
    }

    reporttest::ScreensWorld mFront;
    gametest::SpyRouter* mSpy = nullptr;
    gametest::RecordingSession* mSession = nullptr;
    MPChatComponent* mChat = nullptr;
};

TEST_F(MPChatComponentTest, TheLayoutRowsMakeTheWholePanel)
{
    ASSERT_TRUE(mFront.mLoaded);
    ASSERT_NE(mChat, nullptr);
    for (VButton* button : mChat->mPlayerButtons)
        EXPECT_NE(button, nullptr);
    ASSERT_NE(mChat->mDisplay, nullptr);
    ASSERT_NE(mChat->mEntry, nullptr);
    EXPECT_TRUE(mChat->mEntry->mNotifyKeys);
    EXPECT_FALSE(mChat->IsAttribute(kAttrClipChildren));
}

// Force 1 is local and on team 0. With teams {4, 0, 0, 1} force 2 is its ally: in the briefing a
// human there gets "[hello]" by team route, while a computer there leaves the line open to
// everybody. With {4, 0, 1, 1} nobody shares team 0, so the line is open again. In the lobby even
// a human ally does not make it a team line.
TEST_F(MPChatComponentTest, ATypedLineGoesToTheTeamOnlyWhilePlanningWithAHumanAlly)
{
    ASSERT_NE(mChat, nullptr);
    struct Case
    {
        const char* what;
        int phase;
        std::vector<int> teams;       // forces 0..3
        std::vector<bool> computer;   // forces 0..3
        const char* typed;
        int kind;                     // -1: nothing is sent
        const char* line;
    };
    const Case cases[] = {
        {"lobby", MultiplayerSession::kPhaseLobby, {4, 0, 0, 1}, {false, false, false, false}, "hello", kRouteEverybody,
         "hello"},
        {"human ally", MultiplayerSession::kPhaseBriefing, {4, 0, 0, 1}, {false, false, false, false}, "hello",
         kRouteTeam, "[hello]"},
        {"computer ally", MultiplayerSession::kPhaseBriefing, {4, 0, 0, 1}, {false, false, true, false}, "hello",
         kRouteEverybody, "hello"},
        {"humans of other teams", MultiplayerSession::kPhaseBriefing, {4, 0, 1, 1}, {false, false, false, false},
         "a b", kRouteEverybody, "a b"},
        {"empty line", MultiplayerSession::kPhaseLobby, {4, 0, 0, 1}, {false, false, false, false}, "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeGame(c.teams, c.computer);
        mSession->mPhase = c.phase;
        mChat->Show(true);
        // Cleared after the game is made and the panel shown, so that the count below covers only
        // what Send causes.
        mSpy->mRouted.clear();
        Send(c.typed);
        // The entry must be empty after Enter in every case, including the one where nothing was
        // sent.
        EXPECT_STREQ(mChat->mEntry->mText, "");
        if (c.kind < 0) {
            EXPECT_TRUE(mSpy->mRouted.empty());
            continue;
        }
        // Has to be an ASSERT, since the next line reads element 0.
        ASSERT_EQ(mSpy->mRouted.size(), 1u);
        const gametest::SeenMessage& sent = mSpy->mRouted[0];
        EXPECT_EQ(sent.mNumber, kMsgChat);
        EXPECT_EQ(sent.mKind, c.kind);
        if (c.kind == kRouteTeam) {
            // The target of a team line is the team number of local force 1, which is 0 in that
            // case, and not a force or player number.
            EXPECT_EQ(sent.mTarget.GetInt(), 0);
        }
        // The first argument names the sender by network id. The text itself carries no name, so
        // each receiver puts the name in front, as the next test shows.
        EXPECT_EQ(sent.mA1.GetType(), kArgNetworkID);
        EXPECT_EQ(sent.mA1.GetNetworkID(), 0);
        ASSERT_NE(sent.mA2.GetString(), nullptr);
        EXPECT_STREQ(*sent.mA2.GetString(), c.line);
    }
}

// The shown line is name, colon, space and text. An id without a player gives a single space as
// the name, and an argument that is no text gives an empty text, but a line is added in both
// cases. Format signs in a name or text come out as typed, and control bytes are dropped.
TEST_F(MPChatComponentTest, ReceivedLinesAreCutCleanedAndNeverFormatted)
{
    ASSERT_NE(mChat, nullptr);
    MakeGame({4, 0, 1}, {false, false, false});
    // The literal is split after \x07 because E is a hex digit and would otherwise become part of
    // the escape. The texts in the table are split for the same reason before b and d.
    Rules().AddPlayer(2, "%s%n\x07" "Eve");
    // Longer than a 16-bit length can count. Of the 70,000 characters 250 are shown, which with
    // the five of "Ann: " makes a line of 255.
    const std::string huge(70000, 'x');
    struct Case
    {
        const char* what;
        int8_t sender;
        MessageArg text;
        std::string shown;
    };
    const Case cases[] = {
        {"a player", 1, gametest::Text("hi there"), "Ann: hi there"},
        {"no player of the id", 3, gametest::Text("hi"), " : hi"},
        {"an id out of range", 99, gametest::Text("hi"), " : hi"},
        {"a name made of formats", 2, gametest::Text("%d%s"), "%s%nEve: %d%s"},
        {"control bytes", 1, gametest::Text("a\x01" "b\nc\x7f" "d"), "Ann: abcd"},
        {"not a text", 1, MessageArg(5), "Ann: "},
        {"a 70,000-byte line", 1, gametest::Text(huge.c_str()), "Ann: " + std::string(250, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Receive(kMsgChat, gametest::NetId(c.sender), c.text);
        EXPECT_EQ(LastLine(), c.shown);
    }
}

// The name comes from the message's second argument, not from the player list, where player 1 is
// Ann. It contains a %s of its own, which must survive: the text's %s is replaced once and the
// result is not read as a format again. Only the escape byte goes, so "[2J" stays visible.
TEST_F(MPChatComponentTest, ALeavingPlayersNameFillsTheTextOnce)
{
    ASSERT_NE(mChat, nullptr);
    MakeGame({4, 0, 1}, {false, false, false});
    mFront.App().mMiscTexts[4] = String("%s has left the game.");
    Receive(kMsgRemovePlayer, gametest::NetId(1), gametest::Text("%n%s\x1b[2J"));
    EXPECT_EQ(LastLine(), "%n%s[2J has left the game.");
    // A new player id empties the box.
    Receive(kMsgAnnouncePlayerId, gametest::NetId(1), MessageArg());
    EXPECT_EQ(mChat->mDisplay->LineCount(), 0);
}

// In the lobby the look follows the mission file status, in the briefing placement and the ready
// flag, and in battle it is 0 whatever the flag says. The name and its colour are the same in all
// phases as long as the player holds force 2.
TEST_F(MPChatComponentTest, PlayerButtonsShowEachPlayersStateByPhase)
{
    ASSERT_NE(mChat, nullptr);
    MakeGame({4, 0, 1}, {false, false, false});
    // mForceTeam counts from 0 while force slots count from 1, so index 1 is force 2. The colour
    // expected below is that of team 1, slot 2.
    Rules().mMission.mForceTeam[1] = 1; // force slot 2
    Player& ann = *Rules().GetPlayer(1);
    struct Case
    {
        const char* what;
        int phase;
        int missionStatus;
        bool ready;
        int look;
    };
    const Case cases[] = {
        {"lobby, files missing", MultiplayerSession::kPhaseLobby, Player::kFilesMissing, false, 1},
        {"lobby, files present", MultiplayerSession::kPhaseLobby, Player::kFilesPresent, false, 2},
        {"lobby, mission current", MultiplayerSession::kPhaseLobby, Player::kFilesCurrent, false, 0},
        {"lobby, unknown status", MultiplayerSession::kPhaseLobby, 7, false, 3},
        {"planning, placed and ready", MultiplayerSession::kPhaseBriefing, 0, true, 0},
        {"planning, placed, not ready", MultiplayerSession::kPhaseBriefing, 0, false, 2},
        {"battle", MultiplayerSession::kPhaseGame, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mSession->mPhase = c.phase;
        ann.mMissionStatus = c.missionStatus;
        ann.mReady = c.ready;
        // The fields above are written directly and no message announces them, so the button has
        // to be refreshed by hand.
        mChat->RefreshPlayerButton(1);
        const VButton& button = *mChat->mPlayerButtons[1];
        EXPECT_EQ(button.mState, c.look);
        EXPECT_STREQ(button.mText, "Ann");
        EXPECT_EQ(button.mTextColor, mpsetup::ForceLabelColor(1, 2));
    }
    // Without a force slot in planning; then nobody of that id.
    mSession->mPhase = MultiplayerSession::kPhaseBriefing;
    // Handing force 2 to an id no player has leaves Ann in the game without a force. Her button
    // then takes look 1 and the colour of team 4, slot 0.
    Rules().AssignForceToPlayer(2, -6);
    mChat->RefreshPlayerButton(1);
    EXPECT_EQ(mChat->mPlayerButtons[1]->mState, 1);
    EXPECT_EQ(mChat->mPlayerButtons[1]->mTextColor, mpsetup::ForceLabelColor(4, 0));
    // Player 3 was never added. The button falls back to look 3, the one an unknown file status
    // gives, and loses its text.
    mChat->RefreshPlayerButton(3);
    EXPECT_EQ(mChat->mPlayerButtons[3]->mState, 3);
    EXPECT_STREQ(mChat->mPlayerButtons[3]->mText, "");
    // Out of range: ignored.
    mChat->RefreshPlayerButton(4);
    // The buttons are numbered 0 to 3, so 4 and -1 are the nearest numbers outside. Nothing is
    // checked afterwards: the calls only have to return.
    mChat->RefreshPlayerButton(-1);
}

// The panel takes the look from the player's own record, which the test sets before each message.
// That makes a refresh visible, and also the lack of one.
TEST_F(MPChatComponentTest, ReadyAndStatusMessagesRefreshOnlyWhileShown)
{
    ASSERT_NE(mChat, nullptr);
    MakeGame({4, 0, 1}, {false, false, false});
    mSession->mPhase = MultiplayerSession::kPhaseLobby;
    mChat->Show(true);
    Rules().GetPlayer(1)->mMissionStatus = Player::kFilesCurrent;
    Receive(kMsgMissionStatus, gametest::NetId(1), MessageArg(2));
    EXPECT_EQ(mChat->mPlayerButtons[1]->mState, 0);

    // With another tab open the record now says the files are missing, which would give look 1.
    // The button keeping 0 shows that the message did not refresh it.
    mFront.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
    Rules().GetPlayer(1)->mMissionStatus = Player::kFilesMissing;
    Receive(kMsgMissionStatus, gametest::NetId(1), MessageArg(0));
    EXPECT_EQ(mChat->mPlayerButtons[1]->mState, 0);
}

TEST_F(MPChatComponentTest, TheDraftFollowsThePlayerToTheNextTabAndTakesTheKeys)
{
    ASSERT_NE(mChat, nullptr);
    mChat->Show(true);
    VTextComponent& entry = *mChat->mEntry;
    // Typed one character at a time, because the draft has to grow with the typing, before any
    // Enter.
    for (char c : std::string("half a line"))
        entry.OnChar(UIMessage(kUIChar, c, 0));
    EXPECT_STREQ(mFront.Switcher().mChatDraft, "half a line");

    // A second tab with its own panel, as the planning screens carry one.
    auto* tab = new ChatKeyScreen;
    tab->SetDefaultAttributes();
    tab->mName = String("MPForcePlacement");
    auto* chat = new MPChatComponent;
    chat->SetDefaultAttributes();
    chat->mName = String("Chat");
    auto* otherEntry = new VTextComponent;
    otherEntry->SetDefaultAttributes();
    otherEntry->mName = String("MPChatEntry");
    otherEntry->SetFont(new BitmapFont(nullptr));
    chat->AddChild(otherEntry);
    // The entry is named, given its font and added before this call, so the panel finishes loading
    // with its child already there.
    chat->FinishLoad();
    tab->AddChild(chat);
    mFront.Root().AddChild(tab);
    // FindScreens makes the switcher take in the new tab. The draft is copied first and put back
    // afterwards, so the check below rests on the typed text and not on what that call does to the
    // draft.
    const String draft = mFront.Switcher().mChatDraft;
    mFront.Switcher().FindScreens();
    mFront.Switcher().mChatDraft = draft;
    ASSERT_TRUE(mFront.Switcher().SwitchTo(ScreenSwitcher::kMPForcePlacement));
    chat->Show(true);
    EXPECT_STREQ(otherEntry->mText, "half a line");
    EXPECT_EQ(VUIManager::Current()->GetRoleComponent(VUIManager::kRoleKeyFocus), otherEntry);
    // Showing the panel gives the entry the keys but leaves the wheel to nobody.
    EXPECT_EQ(VUIManager::Current()->GetRoleComponent(VUIManager::kRoleWheel), nullptr);

    // Arrows typed into the entry turn the placement map; letters do not.
    otherEntry->OnKeyDown(UIMessage(kUIDown, VK_LEFT, 0));
    otherEntry->OnKeyUp(UIMessage(kUIUp, VK_LEFT, 0));
    otherEntry->OnChar(UIMessage(kUIChar, '%', 0)); // 37, as VK_LEFT
    // Comparing whole lists also proves that the percent character was not passed on as an arrow:
    // it would have added a second 37.
    EXPECT_EQ(tab->mDown, std::vector<int>{VK_LEFT});
    EXPECT_EQ(tab->mUp, std::vector<int>{VK_LEFT});

    // On another tab the arrows stay in the entry.
    mFront.Switcher().SwitchTo(ScreenSwitcher::kMPGameInfo);
    otherEntry->OnKeyDown(UIMessage(kUIDown, VK_UP, 0));
    // Still the one press from before, so the second tab was not handed VK_UP.
    EXPECT_EQ(tab->mDown.size(), 1u);

    // A sent line leaves no draft for the next tab.
    entry.OnChar(UIMessage(kUIChar, 13, 0));
    EXPECT_STREQ(entry.mText, "");
    EXPECT_STREQ(mFront.Switcher().mChatDraft, "");
}

// The panel does not keep either role when it is set on it. Both end up with its parent, the
// screen, whichever is set first.
TEST_F(MPChatComponentTest, GivenTheFocusThePanelHandsItsRolesToTheScreen)
{
    ASSERT_NE(mChat, nullptr);
    VUIManager& ui = *VUIManager::Current();
    ui.SetRoleComponent(mChat, VUIManager::kRoleWheel);
    ui.SetRoleComponent(mChat, VUIManager::kRoleKeyFocus);
    EXPECT_EQ(ui.GetRoleComponent(VUIManager::kRoleKeyFocus), mChat->mParent);
    EXPECT_EQ(ui.GetRoleComponent(VUIManager::kRoleWheel), mChat->mParent);
}

// The player buttons' names against their plates, a light one (the one
// the layout names) and a dark one: every force colour must stand out.
class MPChatPlateTest : public ::testing::Test
{
protected:
    // The plates are in place before the layout names its picture.
    static bool WritePlates(const nameplatetest::PlateFolder& plates)
    {
        // A quarter of the panel's height for each of the four buttons, less 2 pixels, so the
        // plate matches the button it is drawn on.
        const int height = fixtures::kChatPanelHeight / 4 - 2;
        plates.WritePlate("PlayerButtons.bmp", 120, height, nameplatetest::kLightFace);
        plates.WritePlate("PlayerButtonsDark.bmp", 120, height, nameplatetest::kDarkFace);
        return plates.mStarted;
    }

    // The order of these three members matters, since members are initialised as declared: first
    // the folder, then the plates written into it, and only then the screen whose layout loads
    // them. Moving mFront up would load the layout before its picture exists.
    nameplatetest::PlateFolder mPlates;
    bool mReady = WritePlates(mPlates);
    reporttest::ScreensWorld mFront{ChatTabScreen()};
};

// Goes through both colour sets, five teams and four slots, 40 names in all. Each name must keep
// its force's exact colour and still reach a contrast of 4 against what lies under it.
TEST_F(MPChatPlateTest, EveryPlayersNameStandsOutFromItsButton)
{
    ASSERT_TRUE(mReady);
    auto* chat = mFront.Find<MPChatComponent>("Chat");
    ASSERT_NE(chat, nullptr);
    gametest::RecordingSession& session = mFront.mWorld.MakeSession();
    session.mPhase = MultiplayerSession::kPhaseGame;
    RulesEngine& rules = mFront.Rules();
    rules.SetSessionMode(kSessionNetworked, true);
    mFront.mWorld.MakeForces({4, 0, 0, 0, 0});
    rules.mMission.mForceCount = 4;
    rules.mLocalPlayerId = 0;
    // Player ids start at 0 and forces at 1, so player 0 holds force 1 and player 3 holds force 4.
    // The expected colour below uses id + 1 for that reason.
    for (int id = 0; id < 4; ++id) {
        rules.AddPlayer(static_cast<int8_t>(id), "Name");
        rules.AssignForceToPlayer(id + 1, id);
    }
    const nameplatetest::SavedSideColors saved;
    for (const bool alternate : {false, true}) {
        mFront.App().mDisplay->BuildSideColors(alternate);
        for (int team = 0; team < 5; ++team) {
            // All four forces join the same team, so one refresh shows that team's colour in every
            // slot. The teams are written directly, which is why the buttons must be refreshed
            // before they are read.
            for (int slot = 1; slot <= 4; ++slot)
                rules.mMission.mForceTeam[slot - 1] = team;
            chat->RefreshAllPlayerButtons();
            for (int id = 0; id < 4; ++id) {
                SCOPED_TRACE("alternate " + std::to_string(alternate) + ", team " + std::to_string(team) +
                             ", player " + std::to_string(id));
                const VButton& button = *chat->mPlayerButtons[id];
                // The force keeps its colour on the name.
                EXPECT_EQ(button.mTextColor, mpsetup::ForceLabelColor(team, id + 1));
                EXPECT_GE(nameplatetest::Contrast(button.mTextColor, nameplatetest::UnderTheLabel(button)), 4.0)
                    << std::hex << "name 0x" << button.mTextColor << " on 0x"
                    << nameplatetest::UnderTheLabel(button);
            }
        }
    }
}

} // namespace
