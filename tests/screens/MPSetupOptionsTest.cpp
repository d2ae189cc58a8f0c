/*
 * Checks the host's options screen against mission files written into a temporary folder. Loading
 * the screen reads the mission list, showing it selects the first mission by message, and each
 * choice the host makes is again a message to everybody whose return redraws the slots. Tests
 * therefore prepare missions and rules before the screen is first asked for, and switch delivery
 * off when they want to see the messages alone. Further tests cover who may continue and which
 * players are dropped, and how open drop-down lists take presses from whatever lies below them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "SetupScreensWorld.h"
#include "app/Display.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MemorySurface.h"
#include "platform/win32/Window.h"
#include "renderer/RendererTestSupport.h"
#include "fixtures/MPSetupOptionsLayout.h"
#include "game/Player.h"
#include "screens/MPSetupOptions.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"

namespace mpsetupoptionstest {

using setuptest::ForceSpec;

class MPSetupOptionsTest : public setuptest::SetupScreensTest
{
protected:
    // A human force of 120 points, an optional human force of 200 and a
    // computer force (which the mission also marks optional).
    void WriteThreeForceMission(const std::string& base = "ridge")
    {
        // Each triple gives the points, whether the force is optional and whether the computer
        // plays it.
        WriteMission(base, {{120, false, false}, {200, true, false}, {80, true, true}});
    }
    // Loads on the first call. The mission list is read at that point, so a mission written later
    // would not appear in it.
    MPSetupOptions& Screen()
    {
        if (mScreen == nullptr) {
            Load({fixtures::MPSetupOptionsScreen()}, {"MultiplayerSetup"});
            mScreen = Find<MPSetupOptions>("MPSetupOptions");
        }
        return *mScreen;
    }
    // Shown through the switcher, with the messages it sends applied.
    MPSetupOptions& Shown()
    {
        MPSetupOptions& screen = Screen();
        // Switched on before the showing, because the showing itself sends the mission selection
        // and the slots are filled from its result.
        mRouter->mDeliver = true;
        Switcher().SwitchTo(ScreenSwitcher::kMPSetupOptions);
        return screen;
    }
    VDropDownListBox& Drop(const char* name) { return *dynamic_cast<VDropDownListBox*>(Screen().FindChild(name)); }
    // Blank rows are left out, so a list that holds nothing but "--" compares as a single item.
    std::vector<std::string> Items(const char* name)
    {
        std::vector<std::string> items;
        VTextBtnBox* list = Drop(name).mList;
        for (int row = 0; row < list->mRowCount; ++row) {
            const String text = list->GetRowText(row);
            if (text.Length() > 0)
                items.push_back(static_cast<const char*>(text));
        }
        return items;
    }

    MPSetupOptions* mScreen = nullptr;
};

TEST_F(MPSetupOptionsTest, MissionListKeepsVerifiedMultiplayerMissionsAndLogsTheRest)
{
    WriteThreeForceMission("alpha");
    WriteMission("bravo", {{100, false, false}}, false);            // single-player only: skipped silently
    WriteMission("charlie", {{100, false, false}}, true, 7, 8);     // mission file of another date
    WriteMission("delta", {{100, false, false}});
    mDir.Write("terrain/delta.tgf", "");
    std::filesystem::remove(mDir.Path() / "terrain/delta.tgf");       // terrain missing
    mDir.Write("scenarios/echo.IDX", "short");                       // cut short
    // Must exist before Screen() is called, because the missions are checked and the failures
    // logged while the screen loads.
    CapturedLog log;
    MPSetupOptions& screen = Screen();
    // An ASSERT, since the next line reads entry 0.
    ASSERT_EQ(screen.mMissions.GetEnabledCount(), 1);
    EXPECT_STREQ(screen.mMissions.GetEnabled(0).mMissionFile, "alpha.qve");
    EXPECT_TRUE(log.Contains("Mission charlie.IDX failed verification checks"));
    EXPECT_TRUE(log.Contains("Mission delta.IDX failed verification checks"));
    EXPECT_TRUE(log.Contains("Unable to load mission file echo.IDX"));
    EXPECT_FALSE(log.Contains("bravo"));
}

TEST_F(MPSetupOptionsTest, NoIndexFilesLeavesTheBoxEmptyAndSelectsNothing)
{
    CapturedLog log;
    MPSetupOptions& screen = Shown();
    EXPECT_TRUE(log.Contains("MPServerSetupOptions: No missions found."));
    EXPECT_EQ(screen.mMapBox->LineCount(), 0);
    EXPECT_TRUE(Sent(kMsgSelectMission).empty());
    // Without a mission every slot is freed and shows "--".
    EXPECT_EQ(Sent(kMsgSetForceSlot).size(), 4u);
    EXPECT_EQ(Items("PtsSlot1DD"), std::vector<std::string>{"--"});
    EXPECT_FALSE(Drop("PlayerAss1DD").IsAttribute(kAttrEnabled));
}

TEST_F(MPSetupOptionsTest, AFolderNamedLikeAnIndexFileIsNoMission)
{
    // A folder with the index extension matches by name. It must be passed over without an attempt
    // to open it, so no load failure is logged either.
    std::filesystem::create_directories(mDir.Path() / "scenarios" / "old.idx");
    CapturedLog log;
    EXPECT_EQ(Screen().mMissions.GetEnabledCount(), 0);
    EXPECT_TRUE(log.Contains("MPServerSetupOptions: No missions found."));
    EXPECT_FALSE(log.Contains("Unable to load mission file"));
}

// The mission's team lists colour the force names: before the mission loads
// there are no forces to ask.
TEST_F(MPSetupOptionsTest, ForceNamesShowTheirTeamsColours)
{
    // The colours have to be in the table before the showing, which copies them into the labels.
    mApp.mDisplay->BuildSideColors(false);
    WriteThreeForceMission(); // force 1 in team 0, force 2 in team 1, force 3 in none
    MPSetupOptions& screen = Shown();
    // The table has five entries per team, and the fifth group is for forces without a team. Force
    // 1 uses entry 0 * 5 + 1 = 1, force 2 uses 1 * 5 + 2 = 7 and force 3 uses 4 * 5 + 3 = 23.
    constexpr int kNoTeam = 4;
    const struct
    {
        int slot;
        int team;
    } cases[] = {{1, 0}, {2, 1}, {3, kNoTeam}};
    for (const auto& c : cases) {
        const auto* label = dynamic_cast<const VStaticText*>(screen.mForceSlotText[c.slot - 1]);
        ASSERT_NE(label, nullptr);
        // Makes sure the next team's colour for the same slot differs, wrapping from the last
        // group to the first. With equal colours the check below would prove nothing.
        ASSERT_NE(SideColors[c.team * 5 + c.slot], SideColors[(c.team + 1) % 5 * 5 + c.slot]);
        EXPECT_EQ(label->mTextColor, SideColors[c.team * 5 + c.slot]) << "force " << c.slot;
    }
}

TEST_F(MPSetupOptionsTest, ShowingSelectsTheFirstMissionAndFillsTheSlots)
{
    WriteThreeForceMission();
    AddPlayer(0, "Host");
    AddPlayer(1, "Guest");
    mApp.mRulesEngine->mForceSetupOn = true;
    MPSetupOptions& screen = Shown();
    // The stored percentage as the host's message sets it.
    mpsetup::SendToEverybody(kMsgSetForcePoints, 1, 75);
    const auto selected = Sent(kMsgSelectMission);
    // One showing selects one mission, and the message names the .qve file, not the index file.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].kind, 4);
    EXPECT_EQ(selected[0].text, "ridge.qve");
    EXPECT_TRUE(mApp.mRulesEngine->mMission.mValid);
    EXPECT_EQ(screen.mMapBox->LineCount(), 1);
    EXPECT_NE(screen.mMiniMapBmp->mSurface, nullptr);
    EXPECT_STREQ(dynamic_cast<VStaticText*>(screen.mMapSizeText)->mText, "4096 x 2048");
    EXPECT_STREQ(dynamic_cast<VStaticText*>(screen.mPlayersText)->mText, "2");
    // 120 points: the five percentages, 75 % selected (90).
    EXPECT_EQ(Items("PtsSlot1DD"), (std::vector<std::string>{"60", "90", "120", "180", "240"}));
    // The rows stand for 50, 75, 100, 150 and 200 percent, so the stored 75 is row 1.
    EXPECT_EQ(Drop("PtsSlot1DD").GetSelectedIndex(), 1);
    // The optional force nobody holds and the computer force show no points.
    EXPECT_EQ(Items("PtsSlot2DD"), std::vector<std::string>{"--"});
    EXPECT_EQ(Items("PtsSlot3DD"), std::vector<std::string>{"--"});
    EXPECT_EQ(Items("PtsSlot4DD"), std::vector<std::string>{"--"});
    // Player lists: the heading then the players; the computer force's list
    // is disabled; beyond the forces only "--".
    const std::string human(mApp.mMiscTexts[mpsetup::kHumanForceText]);
    const std::string optional(mApp.mMiscTexts[mpsetup::kOptionalForceText]);
    // The heading takes row 0, so the first player is row 1. Choosing the heading frees the force.
    EXPECT_EQ(Items("PlayerAss1DD"), (std::vector<std::string>{human, "Host", "Guest"}));
    EXPECT_EQ(Items("PlayerAss2DD"), (std::vector<std::string>{optional, "Host", "Guest"}));
    EXPECT_FALSE(Drop("PlayerAss3DD").IsAttribute(kAttrEnabled));
    EXPECT_EQ(Items("PlayerAss4DD"), std::vector<std::string>{"--"});
    EXPECT_FALSE(Drop("PlayerAss4DD").IsAttribute(kAttrEnabled));
}

TEST_F(MPSetupOptionsTest, ALimitNoEntryHasIsResetByMessage)
{
    WriteThreeForceMission();
    RulesEngine& rules = *mApp.mRulesEngine;
    rules.mForceSetupOn = true;
    rules.mSetupTimeLimitOn = true;
    // 240 s matches no entry of the set-up list, whereas the 900 s below is entry 2 of the game
    // list and must be left as it is.
    rules.mSetupTimeLimit = 240;
    rules.mTimeLimitOn = true;
    rules.mTimeLimit = 900;
    MPSetupOptions& screen = Shown();
    const auto setup = Sent(kMsgSetSetupTimeLimit);
    // The reset goes out as a message, off with 0 seconds, so that every player's rules change and
    // not just the host's display.
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0].first, 0);
    EXPECT_EQ(setup[0].second, 0);
    EXPECT_FALSE(rules.mSetupTimeLimitOn);
    EXPECT_EQ(screen.mBriefLimitDD->GetSelectedIndex(), 0);
    EXPECT_TRUE(Sent(kMsgSetBattleTimeLimit).empty());
    EXPECT_EQ(screen.mGameLimitDD->GetSelectedIndex(), 2);
}

TEST_F(MPSetupOptionsTest, EveryChoiceGoesToEverybody)
{
    WriteThreeForceMission();
    AddPlayer(0, "Host");
    // The id is 2 although this is the second player listed, so a screen that sent the list
    // position instead of the id would be found out.
    AddPlayer(2, "Guest");
    mApp.mRulesEngine->mForceSetupOn = true;
    MPSetupOptions& screen = Shown();
    // The choices are recorded but not applied, so each row of the table starts from the state the
    // showing left.
    mRouter->mDeliver = false;
    struct Case
    {
        const char* name;
        const char* dropDown; // null: the force set-up toggle
        int row;
        int number;
        int first;
        int second;
    };
    // The slot message carries the player and then the force, while the points message carries the
    // force and then the percentage. For the limits the first value is on or off and the second
    // the seconds, 30:00 being 1800.
    const Case cases[] = {
        {"set-up limit 5:00", "BriefLimitDD", 2, kMsgSetSetupTimeLimit, 1, 300},
        {"set-up limit none", "BriefLimitDD", 0, kMsgSetSetupTimeLimit, 0, 0},
        {"game limit 30:00", "GameLimitDD", 3, kMsgSetBattleTimeLimit, 1, 1800},
        {"points 150 %", "PtsSlot1DD", 3, kMsgSetForcePoints, 1, 150},
        {"second listed player to force 2", "PlayerAss2DD", 2, kMsgSetForceSlot, 2, 2},
        {"heading item frees force 1", "PlayerAss1DD", 0, kMsgSetForceSlot, mpsetup::kNoPlayer, 1},
        {"force set-up off", nullptr, 0, kMsgSetForceSetup, 0, 0},
    };
    for (const Case& c : cases) {
        mRouter->mSent.clear();
        if (c.dropDown != nullptr)
            Choose(Drop(c.dropDown), c.row);
        else
            screen.HandleMessage(UIMessage(kUIPressed, 0, 0, screen.mChooseCommandersBtn));
        ASSERT_EQ(mRouter->mSent.size(), 1u) << c.name;
        const setuptest::SentMessage& sent = mRouter->mSent[0];
        EXPECT_EQ(sent.kind, 4) << c.name;
        EXPECT_EQ(sent.number, c.number) << c.name;
        EXPECT_EQ(sent.first, c.first) << c.name;
        EXPECT_EQ(sent.second, c.second) << c.name;
    }
}

TEST_F(MPSetupOptionsTest, PickingAnotherMissionSelectsItOnce)
{
    WriteThreeForceMission("alpha");
    WriteThreeForceMission("bravo");
    MPSetupOptions& screen = Shown();
    // Drops the selection made by the showing, so that what follows counts from zero.
    mRouter->mSent.clear();
    screen.mMapBox->SelectRow(0);
    screen.HandleMessage(UIMessage(kUIPressed, 0, 0, screen.mMapBox));
    EXPECT_TRUE(Sent(kMsgSelectMission).empty()) << "already the current mission";
    // The missions are listed by name, so row 1 is "bravo".
    screen.mMapBox->SelectRow(1);
    screen.HandleMessage(UIMessage(kUIPressed, 0, 0, screen.mMapBox));
    const auto selected = Sent(kMsgSelectMission);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].text, "bravo.qve");
}

TEST_F(MPSetupOptionsTest, CanContinueTable)
{
    WriteThreeForceMission();
    struct Case
    {
        const char* name;
        int8_t force1;
        int8_t force2;
        int8_t force3;
        int guestStatus;
        bool expected;
    };
    const int8_t none = mpsetup::kNoPlayer;
    // A force that must be filled needs a holder, the local player needs a force, and a computer
    // force must have none. The mission status matters just for players who hold a force: status 1
    // blocks the guest on force 2, but status 0 is ignored when the guest has no slot.
    const Case cases[] = {
        {"host on the required force", 0, none, none, 2, true},
        {"both humans placed", 0, 1, none, 2, true},
        {"local player without a force", 1, none, none, 2, false},
        {"required force empty", none, 0, none, 2, false},
        {"computer force held", 0, none, 1, 2, false},
        {"holder without the current mission", 0, 1, none, 1, false},
        {"guest without a force and without the mission", 0, none, none, 0, true},
    };
    Shown();
    AddPlayer(0, "Host");
    AddPlayer(1, "Guest");
    RulesEngine& rules = *mApp.mRulesEngine;
    for (const Case& c : cases) {
        // Frees all four slots first, since the rules keep the holders of the previous round.
        for (int slot = 1; slot <= 4; ++slot)
            rules.AssignForceToPlayer(slot, none);
        const int8_t holders[] = {c.force1, c.force2, c.force3};
        for (int slot = 1; slot <= 3; ++slot) {
            if (holders[slot - 1] != none)
                rules.AssignForceToPlayer(slot, holders[slot - 1]);
        }
        // Set for the guest, player 1, alone. The host's own status does not vary between the
        // cases.
        rules.GetPlayer(1)->mMissionStatus = c.guestStatus;
        EXPECT_EQ(MPSetupOptions::CanContinue(), c.expected) << c.name;
    }
}

TEST_F(MPSetupOptionsTest, ContinueDropsPlayersWithoutAForceThenEntersTheNextPhase)
{
    WriteThreeForceMission();
    struct Case
    {
        const char* name;
        bool forceSetup;
        int phase;
    };
    const Case cases[] = {
        {"force set-up on", true, MultiplayerSession::kPhaseBriefing},
        {"force set-up off", false, MultiplayerSession::kPhaseGame},
    };
    MPSetupOptions& screen = Shown();
    AddPlayer(0, "Host");
    AddPlayer(1, "Guest");
    AddPlayer(3, "Idle");
    for (const Case& c : cases) {
        // A new session for each round, because the drops and the phase are recorded in it. The
        // application's pointer is replaced, and the local one serves for reading the record.
        auto* session = new setuptest::SetupSession;
        delete mApp.mSession;
        mApp.mSession = session;
        RulesEngine& rules = *mApp.mRulesEngine;
        rules.mForceSetupOn = c.forceSetup;
        rules.AssignForceToPlayer(1, 0);
        rules.AssignForceToPlayer(2, 1);
        screen.HandleMessage(UIMessage(kUIActivated, 0, 0, screen.mContinueBtn));
        // Just the player without a force goes. Id 3 is expected in both rounds, since this
        // session notes the drop and leaves the player in the rules.
        EXPECT_EQ(session->mDropped, (std::vector<std::pair<int, int>>{{3, MPSetupOptions::kNoSlotReason}})) << c.name;
        EXPECT_EQ(session->mPhase, c.phase) << c.name;
    }
    // Refused while a required force is empty.
    auto* session = new setuptest::SetupSession;
    delete mApp.mSession;
    mApp.mSession = session;
    mApp.mRulesEngine->AssignForceToPlayer(1, mpsetup::kNoPlayer);
    // Called directly and not through the button, so that the refusal is shown to be in the method
    // itself.
    screen.ContinueToNextPhase();
    EXPECT_TRUE(session->mDropped.empty());
    EXPECT_EQ(session->mPhase, MultiplayerSession::kPhaseNone);
}

TEST_F(MPSetupOptionsTest, ReturningMessagesRedrawTheSlots)
{
    WriteThreeForceMission();
    AddPlayer(0, "Host");
    mApp.mRulesEngine->mForceSetupOn = false;
    MPSetupOptions& screen = Shown();
    // The required force has no holder yet, so there is nothing to continue with.
    EXPECT_FALSE(screen.mContinueBtn->IsAttribute(kAttrEnabled));
    // Row 1 is the host. The delivered message makes force 1 the local force, and the redraw that
    // follows enables the continue button.
    Choose(Drop("PlayerAss1DD"), 1);
    EXPECT_EQ(mApp.mRulesEngine->mLocalForce, 1);
    EXPECT_EQ(Drop("PlayerAss1DD").GetSelectedIndex(), 1);
    EXPECT_TRUE(screen.mContinueBtn->IsAttribute(kAttrEnabled));
    // The toggle shows the force set-up flag as it comes back.
    EXPECT_TRUE(screen.mChooseCommandersBtn->IsOn());
    // The button is the reverse of the flag: it is on while force set-up is off, and a press turns
    // set-up on and the button off.
    screen.HandleMessage(UIMessage(kUIPressed, 0, 0, screen.mChooseCommandersBtn));
    EXPECT_TRUE(mApp.mRulesEngine->mForceSetupOn);
    EXPECT_FALSE(screen.mChooseCommandersBtn->IsOn());
    // With force set-up on, the points list changes from "--" to the five percentages.
    EXPECT_EQ(Items("PtsSlot1DD").size(), 5u);
}

TEST_F(MPSetupOptionsTest, EscapeAndDisconnectReturnToTheBrowser)
{
    WriteThreeForceMission();
    MPSetupOptions& screen = Shown();
    EXPECT_TRUE(screen.OnChar(UIMessage(kUIChar, 27, 0, nullptr)));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
    // Escape has already left the screen, so it is shown again before the button is tried.
    Switcher().SwitchTo(ScreenSwitcher::kMPSetupOptions);
    screen.HandleMessage(UIMessage(kUIActivated, 0, 0, screen.FindChild("DisconnectBtn")));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
}

// An open list hangs over the drop-downs below it: a press there goes to
// the list even where the drop-down below lies above it in the drawing
// order, the list is drawn over it, and only one list stays open. Each
// column: the set-up limit over the game limit, and the first player and
// points drop-downs over the second.
TEST_F(MPSetupOptionsTest, OpenListsWinOverTheDropDownsBelow)
{
    // Both forces are required here, so the points lists of the first two slots have real entries.
    WriteMission("ridge", {{120, false, false}, {200, false, false}});
    AddPlayer(0, "Host");
    RulesEngine& rules = *mApp.mRulesEngine;
    rules.mForceSetupOn = true;
    rules.mSetupTimeLimitOn = true;
    rules.mSetupTimeLimit = 300;
    layouttable::Screen table = fixtures::MPSetupOptionsScreen();
    // Top to bottom: each drop-down drawn over the one above it.
    std::vector<layouttable::Row> columns;
    auto isColumn = [](const layouttable::Row& row) { return row.type == "VDropDownListBox"; };
    std::copy_if(table.rows.begin(), table.rows.end(), std::back_inserter(columns), isColumn);
    table.rows.erase(std::remove_if(table.rows.begin(), table.rows.end(), isColumn), table.rows.end());
    // Sorting by name puts BriefLimitDD before GameLimitDD and slot 1 before slot 2. Appended in
    // that order, the lower drop-down is the later child and is drawn over the upper one, which is
    // the hard case for an open list.
    std::sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    table.rows.insert(table.rows.end(), columns.begin(), columns.end());
    // The renderer starts before the layout loads its pictures, as in the
    // game (starting it empties the picture cache).
    ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr));
    ASSERT_TRUE(gRenderer.Window(640, 480));
    // Works as a destructor because a failing ASSERT returns from the middle of the test, and the
    // renderer has to be released then too.
    struct RendererGuard
    {
        ~RendererGuard()
        {
            // The tests after this one load pictures through the renderer.
            renderer_test::ReleaseRenderer();
            ResetWindowing();
        }
    } guard;
    Load({table}, {"MultiplayerSetup"});
    mScreen = Find<MPSetupOptions>("MPSetupOptions");
    mRouter->mDeliver = true;
    Switcher().SwitchTo(ScreenSwitcher::kMPSetupOptions);
    auto target = fixtures::MakeMemorySurface565(640, 480);
    ASSERT_NE(target, nullptr);
    const struct
    {
        const char* upper;
        const char* lower;
    } cases[] = {{"BriefLimitDD", "GameLimitDD"}, {"PlayerAss1DD", "PlayerAss2DD"}, {"PtsSlot1DD", "PtsSlot2DD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lower);
        VDropDownListBox& first = Drop(c.upper);
        VDropDownListBox& second = Drop(c.lower);
        // Confirms the order arranged above. With the upper drop-down on top anyway, the rest
        // would pass without proving anything.
        ASSERT_GT(mScreen->IndexOfChild(&second), mScreen->IndexOfChild(&first));
        // A point just inside the lower drop-down's top left corner, where the open list of the
        // upper one also reaches.
        const int x = second.mX + 10;
        const int y = second.mY + 5;
        first.SetListOpen(false);
        EXPECT_EQ(mScreen->HitTest(x, y), &second) << "closed list";
        first.SetListOpen(true);
        VComponent* hit = mScreen->HitTest(x, y);
        ASSERT_NE(hit, nullptr);
        // The press lands on a child of the list, one of its rows, so the parent is compared and
        // not the hit itself.
        EXPECT_EQ(hit->mParent, first.mList) << "open list above";
        // Drawn on top too: the open list hides the drop-down below it.
        auto pixel = [&]() {
            mUI->Draw(target.get());
            void* bits = nullptr;
            DDSURFACEDESC desc{};
            if (!target->Lock(&bits, &desc))
                return -1;
            const int value = static_cast<const uint16_t*>(bits)[y * (desc.lPitch / 2) + x];
            target->Unlock();
            return value;
        };
        first.SetListOpen(false);
        const int before = pixel();
        // Inverts the lower drop-down's background colour. With the list closed the pixel must
        // change, which proves the point really shows that background.
        second.mTextArea->mBackgroundColor ^= 0xFFFFFFu;
        ASSERT_NE(pixel(), before) << "the point shows the drop-down below";
        first.SetListOpen(true);
        const int covered = pixel();
        // The same inversion again restores the colour. With the list open the pixel must not
        // react to it.
        second.mTextArea->mBackgroundColor ^= 0xFFFFFFu;
        EXPECT_EQ(pixel(), covered) << "the open list hides it";
        // The upper list is still open here. A press on the second drop-down with its own list
        // open must close the first.
        second.SetListOpen(true);
        mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, &second));
        EXPECT_FALSE(first.mListOpen);
        second.SetListOpen(false);
    }
}

// The bottom rows' open lists hang over the lobby chat: where they are
// drawn they take the press, or the fourth player could not be chosen.
TEST_F(MPSetupOptionsTest, OpenListsOverTheChatTakeThePress)
{
    // Four human forces, so that the bottom slot is in use as well.
    WriteMission("river", {{1000, false, false}, {1000, false, false}, {1000, true, false}, {1000, true, false}});
    for (int id = 0; id < 4; ++id)
        AddPlayer(static_cast<int8_t>(id), ("Player" + std::to_string(id)).c_str());
    mApp.mRulesEngine->mForceSetupOn = true;
    MPSetupOptions& screen = Shown();
    VComponent* chat = screen.FindChild("Chat");
    ASSERT_NE(chat, nullptr);
    for (const char* name : {"PlayerAss4DD", "PtsSlot4DD"}) {
        SCOPED_TRACE(name);
        VDropDownListBox& dropDown = Drop(name);
        ASSERT_NE(dropDown.mList, nullptr);
        const int x = dropDown.mX + 20;
        // Six pixels below the chat's upper edge, in the strip that the open list and the chat
        // share.
        const int y = chat->mY + 6;
        ASSERT_NE(screen.HitTest(x, y), nullptr) << "the chat lies under the point";
        dropDown.SetListOpen(true);
        // A condition for the rest: if the list ended above the point, the hit test would have
        // nothing to decide.
        ASSERT_GT(dropDown.mList->mY + dropDown.mList->mHeight, y) << "the open list reaches over the chat";
        VComponent* hit = screen.HitTest(x, y);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->mParent, dropDown.mList);
        dropDown.SetListOpen(false);
        hit = screen.HitTest(x, y);
        // Once closed, the list must give the place back, or the chat could not be clicked after a
        // choice.
        EXPECT_TRUE(hit == chat || (hit != nullptr && hit->mParent != dropDown.mList)) << "closed, the chat's again";
    }
}

} // namespace mpsetupoptionstest
