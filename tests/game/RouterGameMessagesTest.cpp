/*
 * Hands game messages straight to a router's HandleGameMessage and checks what they do to the
 * rules engine, the application and the screens. The fixture's router records the messages it
 * would send on, while the application lists the load and end steps it is asked for. The load
 * tests send their messages in load order, since the later steps act only while the rules engine's
 * loading flag is set and a failure clears it. The lobby tests cover refused messages as well as
 * accepted ones, counting log lines and comparing the settings afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ShellInputHandler.h"
#include "core/Clock.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Player.h"
#include "screens/ScreenSwitcher.h"

using gametest::NetId;
using gametest::RecordingSession;
using gametest::SpyRouter;
using gametest::Text;
using gametest::World;

namespace {

// The head of a mission file: signature, version 9, the time stamp.
std::string MissionHead(int32_t stamp)
{
    // The 12 bytes are the signature and two little-endian integers, low byte first: a stamp of
    // 1234, 0x4D2, ends the text as D2 04 00 00.
    std::string bytes = "QVE ";
    for (const int32_t value : {int32_t{9}, stamp}) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF);
    }
    return bytes;
}

// A single-player world installed in a scratch folder, whose router records
// what it sends itself (message 95 and 111 replies) without delivering it.
class RouterGameMessagesTest : public ::testing::Test
{
protected:
    RouterGameMessagesTest()
    {
        // Puts the install folder in the scratch folder, so mission names resolve below its
        // scenarios folder, the one MissionPath builds.
        mWorld.mApp.mPathManager->SetInstallFolder(String(mFolder.Win().c_str()));
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
        mWorld.MakeForces({4, 1, 2});
        mWorld.MakeScreens();
        // The disconnect notice writes to the input handler's status and pauses the clock, so both
        // have to exist before a message is sent.
        mWorld.mApp.mInputHandler = new ShellInputHandler;
        mWorld.mApp.mClock = new Clock;
    }

    // Left-out arguments go as empty ones. The handler gets the addresses of these local copies,
    // so it must not keep them after it returns.
    void Send(int number, MessageArg a1 = MessageArg(), MessageArg a2 = MessageArg())
    {
        mRouter.HandleGameMessage(number, &a1, &a2);
    }
    std::string MissionPath(const char* name) const { return mFolder.Win("scenarios") + "\\" + name; }
    const std::vector<std::string>& Calls() const { return mWorld.mApp.mCalls; }
    // The messages the router sent itself with this number.
    std::vector<gametest::SeenMessage*> Sent(int number)
    {
        // The pointers lead into mRouted. Recording another message or clearing the list may
        // invalidate them, so use the result before the next Send.
        std::vector<gametest::SeenMessage*> found;
        for (auto& seen : mRouter.mRouted) {
            if (seen.mNumber == number)
                found.push_back(&seen);
        }
        return found;
    }

    // Declared first and so destroyed last: the world and the router are gone before the scratch
    // folder is.
    TempFolder mFolder;
    World mWorld;
    SpyRouter mRouter;
};

TEST_F(RouterGameMessagesTest, LoadMessagesRunTheApplicationStepsInOrder)
{
    CapturedLog log;
    // The file's stamp equals the mission's expected one, so the load start passes its check and
    // mCheckedDateStamp takes the value.
    mFolder.Write("scenarios/ridge1.qve", MissionHead(1234));
    mWorld.Rules().mMission.mDateStamp = 1234;

    // The folders in the message are dropped, with either kind of separator: all three messages
    // end at ridge1.qve in the scenarios folder.
    Send(kMsgLoadStart, Text("..\\..\\elsewhere\\ridge1.qve"));
    EXPECT_TRUE(mWorld.Rules().mLoading);
    EXPECT_EQ(mWorld.Rules().mCheckedDateStamp, 1234);
    Send(kMsgLoadObjects, Text("..\\..\\elsewhere\\ridge1.qve"));
    Send(kMsgLoadTerrain, Text("/tmp/ridge1.qve"));

    const std::string path = MissionPath("ridge1.qve");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"PrepareMissionLoad", "CreateWorld " + path,
                                                 "LoadMissionData " + path}));
    // The terrain materials cannot be read yet: the load fails there.
    EXPECT_EQ(log.Count("[MISSION LOAD]: Loading mission \"ridge1.qve\"\n"), 1);
    EXPECT_EQ(log.Count("[MISSION LOAD]: Unable to load game terrain materials\n"), 1);
    EXPECT_EQ(log.Count("[MISSION LOAD]: Unable"), 1);
    EXPECT_TRUE(mWorld.Rules().mLoadFailed);
    EXPECT_FALSE(mWorld.Rules().mLoading);
    // No session was made in this test, and then a failed load sends no disconnect notice; the
    // tests that make one expect it.
    EXPECT_TRUE(mRouter.mRouted.empty());

    // The later steps do nothing after a failure.
    Send(kMsgPostLoad);
    Send(kMsgGameStart);
    EXPECT_EQ(Calls().size(), 3u);
    EXPECT_FALSE(mWorld.Rules().mGameStarted);
}

TEST_F(RouterGameMessagesTest, AStampMismatchStopsTheLoadAtItsStart)
{
    CapturedLog log;
    // The file says 7 where 9 is expected, so the load start itself fails and no world is created.
    mFolder.Write("scenarios/ridge1.qve", MissionHead(7));
    mWorld.Rules().mMission.mDateStamp = 9;
    RecordingSession& session = mWorld.MakeSession();

    Send(kMsgLoadStart, Text("ridge1.qve"));
    EXPECT_EQ(log.Count("[MISSION LOAD]: Mission datestamp (7) does not match expected value (9)\n"), 1);
    EXPECT_TRUE(mWorld.Rules().mLoadFailed);
    EXPECT_FALSE(mWorld.Rules().mLoading);
    // A refused stamp is not stored: the value stays 0, where a matching file would leave its own
    // stamp.
    EXPECT_EQ(mWorld.Rules().mCheckedDateStamp, 0);

    // The local player is told; the mission's files are missing here.
    const auto notices = Sent(kMsgDisconnectNotice);
    ASSERT_EQ(notices.size(), 1u);
    // The notice is routed to one machine, named by the local player's network id, so it is meant
    // for this player alone.
    EXPECT_EQ(notices[0]->mKind, kRouteMachine);
    EXPECT_EQ(notices[0]->mTarget.GetType(), kArgNetworkID);
    EXPECT_EQ(notices[0]->mTarget.GetNetworkID(), mWorld.Rules().mLocalPlayerId);
    EXPECT_EQ(notices[0]->mA1.GetType(), kArgInt);
    EXPECT_EQ(notices[0]->mA1.GetInt(), Router::kTextFilesMissing);

    Send(kMsgLoadObjects, Text("ridge1.qve"));
    Send(kMsgLoadTerrain, Text("ridge1.qve"));
    Send(kMsgGameStart);
    EXPECT_EQ(Calls(), std::vector<std::string>{"PrepareMissionLoad"});
    EXPECT_EQ(log.Count("[MISSION LOAD]"), 2);
    EXPECT_TRUE(session.mGameStates.empty());
}

TEST_F(RouterGameMessagesTest, EachFailedStepLogsItsLineAndTellsTheLocalPlayer)
{
    struct Case
    {
        const char* name;
        bool createWorld;
        bool loadMissionData;
        std::vector<std::string> calls;
        const char* line;
    };
    // Each row's call list ends with the step made to fail. The paths after CreateWorld and
    // LoadMissionData are empty because the messages name no file.
    const std::vector<Case> cases = {
        {"objects", false, true, {"PrepareMissionLoad", "CreateWorld "}, "Unable to load game objects and templates"},
        {"terrain", true, false, {"PrepareMissionLoad", "CreateWorld ", "LoadMissionData "},
         "Unable to load game terrain\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        // The fixture is shared by the cases, so the records are emptied by hand. mLoadFailed is
        // left as the first case set it, and the load start has to clear it or the second case
        // would make no calls past it.
        mWorld.mApp.mCalls.clear();
        mRouter.mRouted.clear();
        mWorld.MakeSession();
        mWorld.mApp.mCreateWorldResult = c.createWorld;
        mWorld.mApp.mLoadMissionDataResult = c.loadMissionData;

        // No file name at all: nothing is opened, and the stamps (0) agree.
        Send(kMsgLoadStart);
        Send(kMsgLoadObjects);
        Send(kMsgLoadTerrain);
        EXPECT_EQ(Calls(), c.calls);
        // The terrain row's line includes the newline, because without it the text would also
        // match the terrain materials failure.
        EXPECT_EQ(log.Count(std::string("[MISSION LOAD]: ") + c.line), 1);
        EXPECT_EQ(log.Count("[MISSION LOAD]: Unable"), 1);
        EXPECT_TRUE(mWorld.Rules().mLoadFailed);
        const auto notices = Sent(kMsgDisconnectNotice);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0]->mA1.GetInt(), Router::kTextLoadFailed);
        // The session goes with its case; the null keeps the application from using a deleted one.
        delete mWorld.mApp.mSession;
        mWorld.mApp.mSession = nullptr;
    }
}

TEST_F(RouterGameMessagesTest, PostLoadAndGameStartActOnlyDuringALoad)
{
    Send(kMsgPostLoad);
    Send(kMsgGameStart);
    EXPECT_TRUE(Calls().empty());

    RecordingSession& session = mWorld.MakeSession();
    // Setting the flag directly enters a load without its first three messages, whose terrain step
    // cannot succeed here, so the last two steps can be seen working.
    mWorld.Rules().SetLoading(true);
    Send(kMsgPostLoad);
    Send(kMsgGameStart);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LoadBattleInterface", "StartGame"}));
    EXPECT_TRUE(mWorld.Rules().mGameStarted);
    EXPECT_FALSE(mWorld.Rules().mLoading);
    EXPECT_FALSE(mWorld.Rules().mLoadFailed);
    EXPECT_EQ(session.mGameStates, std::vector<int>{MultiplayerSession::kGameStarted});

    // The load has ended: a second start starts nothing.
    Send(kMsgGameStart);
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(RouterGameMessagesTest, GameEndByMode)
{
    struct Case
    {
        const char* name;
        int mode;
        bool session;
        std::vector<std::string> calls;
        int gameEndedStates;
        int logLines;
    };
    // With a session the networked end only tells the session, and the application gets no call.
    // Without one it logs a line and ends the game through the application directly.
    const std::vector<Case> cases = {
        {"single player", kSessionSinglePlayer, false, {"EndSinglePlayerGame"}, 0, 0},
        {"networked without a session", kSessionNetworked, false, {"EndMultiplayerGame"}, 0, 1},
        {"networked", kSessionNetworked, true, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        mWorld.mApp.mCalls.clear();
        mWorld.Rules().SetSessionMode(c.mode, true);
        RecordingSession* session = c.session ? &mWorld.MakeSession() : nullptr;
        Send(kMsgGameEnd);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(log.Count("[GAME END] Networking object not found\n"), c.logLines);
        if (session != nullptr) {
            EXPECT_EQ(session->mGameStates, std::vector<int>{MultiplayerSession::kGameEnded});
        }
        delete mWorld.mApp.mSession;
        mWorld.mApp.mSession = nullptr;
    }
}

TEST_F(RouterGameMessagesTest, DisconnectNoticeShowsItsTextOutsideTheLoadingScreen)
{
    GameApp& app = mWorld.mApp;
    app.mDisconnectTexts[8] = "The mission could not be loaded.";
    app.mState = kStateBattle;
    // The argument 8 is the index into mDisconnectTexts, so the text set above is the one the
    // popup must show.
    Send(kMsgDisconnectNotice, MessageArg(8));
    EXPECT_TRUE(app.mClock->mPaused);
    EXPECT_EQ(app.mInputHandler->mFrontEndStatus, 5);
    EXPECT_TRUE(mWorld.Screens().mRootDialog->IsShownInHierarchy());
    EXPECT_STREQ(mWorld.Screens().GetPopupText(), "The mission could not be loaded.");
    EXPECT_EQ(mWorld.Screens().GetPopupMode(), 1);
}

TEST_F(RouterGameMessagesTest, DisconnectNoticeOnTheLoadingScreenOnlyEndsTheSession)
{
    GameApp& app = mWorld.mApp;
    app.mState = kStateShell;
    app.mScreenSwitcher = new ScreenSwitcher;
    // The load screen being current is what keeps the notice quiet: no popup, no pause and no
    // change of status.
    app.mScreenSwitcher->mCurrentIndex = ScreenSwitcher::kLoadScreen;

    Send(kMsgDisconnectNotice, MessageArg(7));
    EXPECT_FALSE(app.mClock->mPaused);
    EXPECT_EQ(app.mInputHandler->mFrontEndStatus, 0);
    EXPECT_FALSE(mWorld.Screens().mRootDialog->IsShownInHierarchy());

    // The same notice with a session present shuts it down once, still without a popup.
    RecordingSession& session = mWorld.MakeSession();
    Send(kMsgDisconnectNotice, MessageArg(7));
    EXPECT_EQ(session.mShutdowns, 1);
    EXPECT_FALSE(mWorld.Screens().mRootDialog->IsShownInHierarchy());
}

TEST_F(RouterGameMessagesTest, LobbyMessagesKeepTheSettingsInTheRulesEngine)
{
    RulesEngine& rules = mWorld.Rules();
    rules.SetSessionMode(kSessionNetworked, true);
    mWorld.MakeForces({4, 4, 4, 4, 4});

    Send(kMsgAddPlayer, NetId(2), Text("Ann"));
    // The second message with id 2 renames the player instead of adding another, so the count
    // stays 1.
    Send(kMsgAddPlayer, NetId(2), Text("Bea"));
    ASSERT_NE(rules.GetPlayer(2), nullptr);
    EXPECT_STREQ(rules.GetPlayer(2)->mName, "Bea");
    EXPECT_EQ(rules.mPlayerCount, 1);

    Send(kMsgPlayerReady, NetId(2), MessageArg(1));
    EXPECT_TRUE(rules.GetPlayer(2)->mReady);
    Send(kMsgMissionStatus, NetId(2), MessageArg(Player::kFilesCurrent));
    EXPECT_EQ(rules.GetPlayer(2)->mMissionStatus, Player::kFilesCurrent);
    Send(kMsgSetForceSlot, NetId(2), MessageArg(3));
    EXPECT_EQ(rules.mForcePlayer[3], 2);

    Send(kMsgSetForceSetup, MessageArg(0));
    // The first argument switches the limit, the second is its value, which is kept even when the
    // switch is off: 90 is stored while the setup limit is disabled.
    Send(kMsgSetSetupTimeLimit, MessageArg(0), MessageArg(90));
    Send(kMsgSetBattleTimeLimit, MessageArg(1), MessageArg(1200));
    Send(kMsgSetForcePoints, MessageArg(4), MessageArg(150));
    EXPECT_FALSE(rules.mForceSetupOn);
    EXPECT_FALSE(rules.mSetupTimeLimitOn);
    EXPECT_EQ(rules.mSetupTimeLimit, 90);
    EXPECT_TRUE(rules.mTimeLimitOn);
    EXPECT_EQ(rules.mTimeLimit, 1200);
    EXPECT_EQ(rules.mForcePoints[4], 150);

    Send(kMsgRemovePlayer, NetId(2));
    EXPECT_EQ(rules.GetPlayer(2), nullptr);
    // Removing a player also has to empty the slot held, or slot 3 would point at an id that
    // GetPlayer no longer finds.
    EXPECT_EQ(rules.mForcePlayer[3], kNetIdIllegal);

    // Mission status travels only in networked games.
    rules.SetSessionMode(kSessionSinglePlayer, false);
    rules.AddPlayer(1, "Cy");
    Send(kMsgMissionStatus, NetId(1), MessageArg(Player::kFilesCurrent));
    // A new player starts with missing files, so a status that got through would show as
    // kFilesCurrent.
    EXPECT_EQ(rules.GetPlayer(1)->mMissionStatus, Player::kFilesMissing);
}

// A slot the selected mission does not have is refused: its holder would
// count as holding a force without being checked or dropped.
TEST_F(RouterGameMessagesTest, ASlotBeyondTheMissionsForcesIsRefused)
{
    RulesEngine& rules = mWorld.Rules();
    rules.SetSessionMode(kSessionNetworked, true);
    mWorld.MakeForces({4, 4, 4, 4, 4});
    rules.AddPlayer(1, "Ann");
    rules.mMission.mValid = true;
    // With a valid mission of two forces slot 2 is the last one accepted. The lobby test above
    // selects no mission and may fill slot 3.
    rules.mMission.mForceCount = 2;
    {
        CapturedLog log;
        Send(kMsgSetForceSlot, NetId(1), MessageArg(3));
        EXPECT_EQ(log.Get().size(), 1u) << log.Joined();
    }
    EXPECT_EQ(rules.mForcePlayer[3], kNetIdIllegal);
    Send(kMsgSetForceSlot, NetId(1), MessageArg(2));
    EXPECT_EQ(rules.mForcePlayer[2], 1);
}

// A newcomer hears of all four slots; on a two-force map the two empty ones
// it lacks are kept empty without a line, while a player put into one of
// them is still refused with one.
TEST_F(RouterGameMessagesTest, EmptySlotsBeyondTheMissionsForcesPassQuietly)
{
    RulesEngine& rules = mWorld.Rules();
    rules.SetSessionMode(kSessionNetworked, true);
    mWorld.MakeForces({4, 4, 4, 4, 4});
    rules.AddPlayer(1, "Ann");
    rules.mMission.mValid = true;
    rules.mMission.mForceCount = 2;
    struct Case
    {
        int8_t holder;
        int slot;
        int lines;
        int8_t after;
    };
    // The rows run in order on one rules engine. Slot 4 is first told to stay empty, which logs
    // nothing, and is then given player 1, which logs one line and leaves it empty.
    const Case cases[] = {
        {0, 1, 0, 0},
        {kNetIdIllegal, 2, 0, kNetIdIllegal},
        {kNetIdIllegal, 3, 0, kNetIdIllegal},
        {kNetIdIllegal, 4, 0, kNetIdIllegal},
        {1, 4, 1, kNetIdIllegal},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        Send(kMsgSetForceSlot, NetId(c.holder), MessageArg(c.slot));
        EXPECT_EQ(static_cast<int>(log.Get().size()), c.lines) << c.slot << " " << log.Joined();
        EXPECT_EQ(rules.mForcePlayer[c.slot], c.after) << c.slot;
    }
}

// Each hostile lobby message leaves the rules engine and the screens as they
// were and logs exactly one line (run under AddressSanitizer too).
TEST_F(RouterGameMessagesTest, HostileLobbyMessagesChangeNothing)
{
    RulesEngine& rules = mWorld.Rules();
    rules.SetSessionMode(kSessionNetworked, true);
    mWorld.MakeForces({4, 4, 4, 4, 4});
    rules.AddPlayer(1, "Ann");
    const int localForce = rules.mLocalForce;
    struct Case
    {
        const char* name;
        int number;
        std::function<MessageArg()> a1;
        std::function<MessageArg()> a2;
    };
    // Some numbers sit just past what is accepted, such as slot 5 after the slot 4 that other
    // tests fill, others far outside or below zero; the remaining rows give a wrong argument type.
    // Each message has to be dropped with one line and before it stores anything.
    const std::vector<Case> cases = {
        {"95 line -1", kMsgDisconnectNotice, [] { return MessageArg(-1); }, [] { return MessageArg(); }},
        {"95 line 10", kMsgDisconnectNotice, [] { return MessageArg(10); }, [] { return MessageArg(); }},
        {"95 line 100000", kMsgDisconnectNotice, [] { return MessageArg(100000); }, [] { return MessageArg(); }},
        {"95 as text", kMsgDisconnectNotice, [] { return Text("3"); }, [] { return MessageArg(); }},
        {"107 id 4", kMsgAddPlayer, [] { return NetId(4); }, [] { return Text("Mallory"); }},
        {"107 id -1", kMsgAddPlayer, [] { return NetId(-1); }, [] { return Text("Mallory"); }},
        {"107 id 127", kMsgAddPlayer, [] { return NetId(127); }, [] { return Text("Mallory"); }},
        {"107 id as text", kMsgAddPlayer, [] { return Text("2"); }, [] { return Text("Mallory"); }},
        {"109 slot 5", kMsgSetForceSlot, [] { return NetId(1); }, [] { return MessageArg(5); }},
        {"109 slot -1", kMsgSetForceSlot, [] { return NetId(1); }, [] { return MessageArg(-1); }},
        {"109 slot 1000000", kMsgSetForceSlot, [] { return NetId(1); }, [] { return MessageArg(1000000); }},
        {"109 id 4", kMsgSetForceSlot, [] { return NetId(4); }, [] { return MessageArg(2); }},
        {"109 id -3", kMsgSetForceSlot, [] { return NetId(-3); }, [] { return MessageArg(2); }},
        {"109 slot as float", kMsgSetForceSlot, [] { return NetId(1); },
         [] {
             MessageArg arg;
             arg.SetFloat(2.0f);
             return arg;
         }},
        {"116 force 5", kMsgSetForcePoints, [] { return MessageArg(5); }, [] { return MessageArg(1); }},
        {"116 force -1", kMsgSetForcePoints, [] { return MessageArg(-1); }, [] { return MessageArg(1); }},
        {"106 slot 9", kMsgPlayerReady, [] { return NetId(9); }, [] { return MessageArg(1); }},
        {"111 status as text", kMsgMissionStatus, [] { return NetId(1); }, [] { return Text("2"); }},
        {"110 file as int", kMsgSelectMission, [] { return MessageArg(3); }, [] { return MessageArg(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Send(c.number, c.a1(), c.a2());
        EXPECT_EQ(log.Get().size(), 1u) << log.Joined();
        // Ann was the only player added, so the set must still hold just id 1; an accepted id 4 or
        // 127 would appear here.
        EXPECT_EQ(rules.mPlayerIds, PlayerIdSet{1});
        EXPECT_STREQ(rules.GetPlayer(1)->mName, "Ann");
        EXPECT_FALSE(rules.GetPlayer(1)->mReady);
        EXPECT_EQ(rules.GetPlayer(1)->mMissionStatus, Player::kFilesMissing);
        // Every slot is checked, not only the one named, because a badly placed write could land
        // in a neighbour.
        for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
            EXPECT_EQ(rules.mForcePlayer[slot], kNetIdIllegal);
            EXPECT_EQ(rules.mForcePoints[slot], RulesEngine::kDefaultForcePoints);
        }
        EXPECT_EQ(rules.mLocalForce, localForce);
        EXPECT_FALSE(mWorld.mApp.mClock->mPaused);
        EXPECT_FALSE(mWorld.Screens().mRootDialog->IsShownInHierarchy());
        EXPECT_TRUE(mRouter.mRouted.empty());
    }
}

TEST_F(RouterGameMessagesTest, MissionSelectionReportsEachPlayersStatus)
{
    struct Case
    {
        const char* name;
        bool server;
        int8_t localId;
        std::vector<int> reportedPlayers;
    };
    // The server reports for both players it knows, 0 and 2; the client only for its own id 2.
    const std::vector<Case> cases = {
        {"server", true, 0, {0, 2}},
        {"client", false, 2, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mRouter.mRouted.clear();
        RulesEngine& rules = mWorld.Rules();
        rules.SetSessionMode(kSessionNetworked, c.server);
        rules.mLocalPlayerId = c.localId;
        rules.AddPlayer(0, "Host");
        rules.AddPlayer(2, "Guest");

        Send(kMsgSelectMission, Text("..\\ridge1.qve"));
        const auto reports = Sent(kMsgMissionStatus);
        // The loop uses one index for both lists, so a different count has to end the test here.
        // Comparing by position also fixes the order, lower id first.
        ASSERT_EQ(reports.size(), c.reportedPlayers.size());
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i]->mKind, kRouteEverybody);
            EXPECT_EQ(reports[i]->mA1.GetType(), kArgNetworkID);
            EXPECT_EQ(reports[i]->mA1.GetNetworkID(), c.reportedPlayers[i]);
            EXPECT_EQ(reports[i]->mA2.GetType(), kArgInt);
            // The scratch folder holds no index file: the files count as missing.
            EXPECT_EQ(reports[i]->mA2.GetInt(), Player::kFilesMissing);
        }
    }

    // A single-player selection reports nothing.
    mRouter.mRouted.clear();
    mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
    // The same message sent reports in networked mode above, so the empty record shows that the
    // mode decides.
    Send(kMsgSelectMission, Text("ridge1.qve"));
    EXPECT_TRUE(mRouter.mRouted.empty());
}

} // namespace
