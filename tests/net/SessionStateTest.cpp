// The sessions' user connection states, time-outs, password check and load
// wait, on an injected clock, with the managers' and messages' side of each
// step recorded instead of sent.
#include "net/ClientSession.h"
#include "net/ServerSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/renderer/Renderer.h"
#include "fixtures/RecordingEvents.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "net/ConnectionMessages.h"
#include "net/NetTestSupport.h"
#include "net/RecordingManager.h"
#include "net/VersionNumber.h"

namespace {

// A missing argument, or one that holds no string, becomes "-", so a recorded line keeps a visible
// last word: "connected 1 Bob" with a name, "connected 1 -" without. The pointer is tested before
// GetString because callers may pass null.
std::string Name(const MessageArg* arg)
{
    const String* text = arg != nullptr ? arg->GetString() : nullptr;
    return text != nullptr ? std::string(static_cast<const char*>(*text)) : std::string("-");
}

// Replaces the host's outgoing steps with lines in mSent, while the state changes themselves still
// run in ServerSession. Lines are appended in call order, so a test that compares the whole vector
// checks the order of the steps as well as their presence.
class TestServerSession : public ServerSession
{
public:
    // Puts the session in the lobby by assignment, without SetPhase, so no phase entry is carried
    // out. Tests that need the real lobby entry set mPhase back to kPhaseNone first.
    TestServerSession() : ServerSession(NoManagers{}) { mPhase = kPhaseLobby; }
    bool IsActive() const override { return true; }
    // Records the request and reports success, but leaves mStage alone. GameStage() therefore
    // keeps returning what the test put there, whatever stage the session asked for.
    bool SetGameStage(int stage) override
    {
        mStages.push_back(stage);
        return true;
    }
    // Recording managers for phases 1-3.
    void UseManagers()
    {
        for (int phase = kPhaseLobby; phase <= kPhaseGame; ++phase)
            mManagers[phase] = std::make_unique<nettest::RecordingManager>();
    }
    // UseManagers must have run first: the slot is dereferenced and the cast to RecordingManager
    // is unchecked.
    nettest::RecordingManager& Manager(int phase) const
    {
        return static_cast<nettest::RecordingManager&>(*mManagers[phase]);
    }
    std::vector<std::string> mSent;
    std::vector<int> mStages;
    int mStage = 0;
    // Returned by UserAddress for whichever user id is asked about. A test that needs a user from
    // elsewhere changes this field before the call.
    std::string mAddress = "10.0.0.5";

protected:
    String UserAddress(int) const override { return String(mAddress.c_str()); }
    void SendVersionRecord(int id) override { Log("version", id); }
    void SendPasswordRequest(int id) override { Log("password-request", id); }
    void SendAdmission(int id) override { Log("admit", id); }
    void SendDisconnectNotice(int id, int reason) override
    {
        Log("notice", id);
        // Extends the line that Log has just pushed, so Log must come first. Reason 5 for user 1
        // gives "notice 1 5".
        mSent.back() += " " + std::to_string(reason);
    }
    void CloseUserLink(int id) override { Log("close", id); }
    void DropUser(int id) override { Log("drop", id); }
    void NotifyUserConnected(int id, const MessageArg* name) override
    {
        Log("connected", id);
        mSent.back() += " " + Name(name);
    }
    void NotifyUserLost(int id) override { Log("lost", id); }
    int GameStage() const override { return mStage; }

private:
    void Log(const char* what, int id) { mSent.push_back(std::string(what) + " " + std::to_string(id)); }
};

// The client's counterpart: links, messages and loss reports become lines in mSent.
// mConnectStarted begins as true, as if a connection were under way, so that a test can see a drop
// clear it.
class TestClientSession : public ClientSession
{
public:
    TestClientSession() : ClientSession(NoManagers{}) { mConnectStarted = true; }
    std::vector<std::string> mSent;

protected:
    void SendClientInfo() override { mSent.push_back("info"); }
    void SendPlayerName() override { mSent.push_back("name"); }
    void CloseLink() override { mSent.push_back("close"); }
    void ReportLost(bool pending, int reason) override
    {
        // The prefix keeps apart a loss during the handshake and one after it, and the reason
        // follows: "lost-connected 5".
        mSent.push_back(std::string(pending ? "lost-pending " : "lost-connected ") + std::to_string(reason));
    }
};

MessageArg Text(const char* text)
{
    MessageArg arg;
    arg.SetString(text);
    return arg;
}

using SentLines = std::vector<std::string>;

// Shared ground for the tests: a fake clock, a log recorder, a test world and a spy router in
// place of the real one. Each test gets a new fixture, so routed messages, rules and time start
// afresh.
class SessionTest : public ::testing::Test
{
protected:
    SessionTest()
    {
        mRouter = new gametest::SpyRouter;
        // The world and the fixture hold the same spy, so whatever the sessions route through the
        // world can be read from mRouter->mRouted.
        mWorld.Arb().mRouter = mRouter;
        // Player 0 is the host. The load wait counts players 1 and 2 only, while the briefing
        // resets the ready mark of all three.
        mWorld.Rules().mPlayerIds = {0, 1, 2};
    }

    // A host in the game phase, waiting at stage 3 for players 1 and 2.
    std::unique_ptr<TestServerSession> LoadingServer()
    {
        auto server = std::make_unique<TestServerSession>();
        server->mPhase = MultiplayerSession::kPhaseGame;
        server->mStage = 3;
        // Comes after the phase and stage are in place, and fills mLoadWait.mLoading with the
        // players still to report, here {1, 2}.
        server->BeginLoadWait();
        return server;
    }

    // Time starts at 1000 s, the base for the absolute times in the tests: 20 s later the expected
    // stamp is 1020. Members are built in this order, so the clock is in place before the world.
    nettest::FakeClock mClock{1000};
    nettest::LogRecorder mLog;
    gametest::World mWorld;
    gametest::SpyRouter* mRouter;
};

} // namespace

// Each row: user 1 starts in one state, is moved to another, and ends in a
// state with the steps the host took.
TEST_F(SessionTest, ServerStateChanges)
{
    struct Case
    {
        const char* name;
        // States are written as numbers: 0 idle, 1 pending version, 2 pending info, 3 pending
        // password, 4 pending entry, 5 connected, 6 disconnecting, 7 dropped, 8 aborting. The
        // expected state can differ from the requested one, because some changes run on by
        // themselves.
        int from;
        int to;
        int phase;
        bool withName;
        int expected;
        SentLines sent;
        bool illegal;
    };
    // Asking for 1 ends in 2, since sending the version record moves the user straight on. An
    // illegal change from idle leaves state 0 with nothing sent, but from a pending state it ends
    // in 8 with the link closed and a notice with reason 0. Joining in phase 2 also ends in 8, yet
    // with reason 5 and no illegal-change log line. A drop reports "lost" only from 5 or 6, as the
    // others were not yet announced as connected.
    const std::vector<Case> cases = {
        {"link accepted sends the version record", 0, 1, 1, false, 2, {"version 1"}, false},
        {"straight to entry is illegal", 0, 4, 1, false, 0, {}, true},
        {"info then password", 2, 3, 1, false, 3, {"password-request 1"}, false},
        {"info then admission", 2, 4, 1, false, 4, {"admit 1"}, false},
        {"password then admission", 3, 4, 1, false, 4, {"admit 1"}, false},
        {"pending version to password is illegal", 1, 3, 1, false, 8, {"close 1", "notice 1 0"}, true},
        {"named entry connects", 4, 5, 1, true, 5, {"connected 1 Bob"}, false},
        {"connect skipping entry is illegal", 2, 5, 1, true, 8, {"close 1", "notice 1 0"}, true},
        {"outside the lobby nobody joins", 4, 5, 2, true, 8, {"close 1", "notice 1 5"}, false},
        {"a connected user that drops is lost", 5, 7, 1, false, 0, {"lost 1"}, false},
        {"a pending user that drops is not", 3, 7, 1, false, 0, {}, false},
        {"disconnecting user that drops is lost", 6, 7, 1, false, 0, {"lost 1"}, false},
    };
    for (const Case& c : cases) {
        TestServerSession session;
        session.mPhase = c.phase;
        // Written directly instead of through SetUserState, so the steps that normally lead to
        // this state do not appear in mSent.
        session.mUserState[1] = c.from;
        // The recorder is shared by all rows. Without clearing it, the log line of one illegal row
        // would still be found in the next legal one.
        mLog.Clear();
        MessageArg name = Text("Bob");
        session.SetUserState(1, c.to, c.withName ? &name : nullptr);
        EXPECT_EQ(session.mUserState[1], c.expected) << c.name;
        EXPECT_EQ(session.mSent, c.sent) << c.name;
        EXPECT_EQ(mLog.Contains("[NETWORKING] Illegal connection state change from"), c.illegal) << c.name;
    }
}

// Entering pending version at 1000 already carries the host on to pending info. The second call at
// 1020 thus names the state the user is in, and the stamp stays 1000, so repeating a state cannot
// put off the host's time-out. The client does restart its stamp on a repeat: 1020 becomes 1040.
TEST_F(SessionTest, ServerSameStateKeepsItsTimeClientRestartsIt)
{
    TestServerSession server;
    server.SetUserState(1, kUserPendingVersion, nullptr);
    mClock.AdvanceSeconds(20);
    server.SetUserState(1, kUserPendingInfo, nullptr);
    EXPECT_EQ(server.GetUserStateTime(1), 1000);

    TestClientSession client;
    client.SetUserState(kNetIdServer, kUserPendingVersion, nullptr);
    EXPECT_EQ(client.GetUserStateTime(kNetIdServer), 1020);
    mClock.AdvanceSeconds(20);
    client.SetUserState(kNetIdServer, kUserPendingVersion, nullptr);
    EXPECT_EQ(client.GetUserStateTime(kNetIdServer), 1040);
}

TEST_F(SessionTest, ClientHandshakeSteps)
{
    TestClientSession client;
    client.SetUserState(kNetIdServer, kUserPendingVersion, nullptr);
    client.SetUserState(kNetIdServer, kUserPendingInfo, nullptr);
    // The client does not stay in pending info: it sends its information and moves on to pending
    // entry within the same call.
    EXPECT_EQ(client.mUserState, kUserPendingEntry);
    EXPECT_EQ(client.mSent, SentLines({"info"}));

    // A password request asks this machine's shell, nobody else.
    client.SetUserState(kNetIdServer, kUserPendingPassword, nullptr);
    // Stops the test here if nothing was routed, since the next lines index the first message.
    ASSERT_EQ(mRouter->mRouted.size(), 1u);
    EXPECT_EQ(mRouter->mRouted[0].mKind, kRouteMachine);
    EXPECT_EQ(mRouter->mRouted[0].mTarget.GetNetworkID(), kNetIdLocalMachine);
    EXPECT_EQ(mRouter->mRouted[0].mNumber, kMsgPasswordRequest);

    client.SetUserState(kNetIdServer, kUserPendingEntry, nullptr);
    MessageArg id;
    // The argument of the connected state carries the id the host gave this machine. It becomes
    // mLocalPlayerId, and the player name is sent in the same step.
    id.SetNetworkID(2);
    client.SetUserState(kNetIdServer, kUserConnected, &id);
    EXPECT_EQ(mWorld.Rules().mLocalPlayerId, 2);
    EXPECT_EQ(client.mSent, SentLines({"info", "name"}));

    // The reason in the argument goes to ReportLost, hence "lost-connected 5", while
    // mDisconnectReason is a separate value and reads 1. The user was connected, so the loss is
    // not reported as pending.
    MessageArg reason(5);
    client.SetUserState(kNetIdServer, kUserDropped, &reason);
    EXPECT_EQ(client.mUserState, kUserIdle);
    EXPECT_FALSE(client.mConnectStarted);
    EXPECT_EQ(client.mDisconnectReason, 1);
    EXPECT_EQ(client.mSent.back(), "lost-connected 5");
}

TEST_F(SessionTest, ClientIllegalChangeDisconnects)
{
    TestClientSession client;
    client.SetUserState(kNetIdServer, kUserPendingEntry, nullptr);
    // A new client is idle, so there is no handshake to break off: the change is refused, logged
    // with the old state as a number and the new one by name, and no step is taken.
    EXPECT_EQ(client.mUserState, kUserIdle);
    EXPECT_TRUE(mLog.Contains("Illegal connection state change from 0 to kUserPendingEntry"));
    EXPECT_TRUE(client.mSent.empty());
}

// The time-outs: more than the limit must pass.
TEST_F(SessionTest, TimeoutsOnTheInjectedClock)
{
    struct Case
    {
        const char* name;
        int state;
        int64_t elapsed;
        bool timedOut;
    };
    // Each limit is tested on both sides. Pending info entered at 1000 is still allowed at 1030,
    // as 30 is not more than 30, and times out at 1031. The password state allows 90 s and
    // disconnecting 5 s. A connected user has no limit here, even after 100000 s.
    const std::vector<Case> cases = {
        {"password at 90 s", kUserPendingPassword, 90, false},
        {"password at 91 s", kUserPendingPassword, 91, true},
        {"pending info at 30 s", kUserPendingInfo, 30, false},
        {"pending info at 31 s", kUserPendingInfo, 31, true},
        {"disconnecting at 5 s", kUserDisconnecting, 5, false},
        {"disconnecting at 6 s", kUserDisconnecting, 6, true},
        {"connected never", kUserConnected, 100000, false},
    };
    for (const Case& c : cases) {
        // The previous row moved the clock forward, so it is set back before the sessions are
        // built and stamped with 1000.
        mClock.SetSeconds(1000);
        TestServerSession server;
        server.mUserState[2] = c.state;
        // Assigning the state directly does not stamp it, so the entry time has to be set along
        // with it.
        server.mUserStateTime[2] = 1000;
        TestClientSession client;
        client.mUserState = c.state;
        client.mUserStateTime = 1000;
        mClock.SetSeconds(1000 + c.elapsed);
        server.Update();
        client.Update();
        // A single recorded step counts as a time-out, so the rows within the limit demand that
        // Update did nothing on either side.
        EXPECT_EQ(!server.mSent.empty(), c.timedOut) << c.name;
        EXPECT_EQ(!client.mSent.empty(), c.timedOut) << c.name;
        if (c.timedOut && c.state == kUserDisconnecting) {
            // The host drops the link; the client closes its own and
            // reports the loss once.
            EXPECT_EQ(server.mSent, SentLines({"drop 2", "lost 2"})) << c.name;
            EXPECT_EQ(server.mUserState[2], kUserIdle) << c.name;
            EXPECT_EQ(client.mSent, SentLines({"close", "lost-connected 1"})) << c.name;
            EXPECT_EQ(client.mUserState, kUserIdle) << c.name;
        } else if (c.timedOut) {
            // A time-out in a pending state is an abort: the host closes the link and gives reason
            // 0, and both sides have the aborting state still to go through. Only the
            // disconnecting state ends in idle at once.
            EXPECT_EQ(server.mSent, SentLines({"close 2", "notice 2 0"})) << c.name;
            EXPECT_EQ(client.mUserState, kUserAborting) << c.name;
        }
    }
    // The log is not cleared between rows, so both messages can be looked for after the loop.
    // State 2 is pending info.
    EXPECT_TRUE(mLog.Contains("timed out waiting for password validation"));
    EXPECT_TRUE(mLog.Contains("[NETWORKING] Timed out in connection state 2"));
}

TEST_F(SessionTest, DisconnectUserByState)
{
    TestServerSession server;
    server.mUserState[1] = kUserConnected;
    // A connected user goes to disconnecting, not to aborting, and the given reason 3 is passed on
    // in the notice.
    server.DisconnectUser(1, 3);
    EXPECT_EQ(server.mUserState[1], kUserDisconnecting);
    server.DisconnectUser(0, 3); // the host itself is never disconnected
    // User 4 was never given a state, so there is nothing to disconnect. The final comparison of
    // mSent shows that neither this call nor the one for the host left a line.
    server.DisconnectUser(4, 3);
    EXPECT_EQ(server.mUserState[0], kUserIdle);
    EXPECT_EQ(server.mSent, SentLines({"close 1", "notice 1 3"}));
}

TEST_F(SessionTest, ClientInformationIsChecked)
{
    // The host's version ends in a letter, and the letter counts: "1.01" is older than "1.01a" and
    // refused, while the same or a newer version is let in.
    mWorld.Rules().mNetworkVersion = VersionNumber("1.01a");
    struct Case
    {
        const char* name;
        int kind;
        const char* version;
        bool password;
        int expected;
    };
    const std::vector<Case> cases = {
        {"older version", 4, "1.01", false, kUserAborting},
        {"same version", 4, "1.01a", false, kUserPendingEntry},
        {"newer version", 4, "1.02", false, kUserPendingEntry},
        {"newer version, password", 4, "1.02", true, kUserPendingPassword},
        {"not a game machine", 3, "1.02", false, kUserAborting},
    };
    for (const Case& c : cases) {
        TestServerSession server;
        // The rules belong to the fixture and outlive the row, so the flag is written for each
        // row, including those that need it off.
        mWorld.Rules().mPasswordRequired = c.password;
        server.mUserState[1] = kUserPendingInfo;
        server.CheckClientInfo(1, c.kind, VersionNumber(c.version));
        EXPECT_EQ(server.mUserState[1], c.expected) << c.name;
        if (c.expected == kUserAborting) {
            // A wrong version and a wrong kind of machine give the same reason, 2.
            EXPECT_EQ(server.mSent.back(), "notice 1 2") << c.name;
        }
    }
    // Only the answer to the version record counts: a second 3001 from a
    // user waiting for the password cannot skip it.
    TestServerSession server;
    server.mUserState[1] = kUserPendingPassword;
    // The kind and version would be accepted, so only the user's state can cause this refusal.
    EXPECT_FALSE(server.CheckClientInfo(1, 4, VersionNumber("1.02")));
    EXPECT_EQ(server.mUserState[1], kUserAborting);
}

TEST_F(SessionTest, PasswordCheckedOnlyInItsStateWithBackOff)
{
    mWorld.Rules().mServerPassword = String("Secret");
    TestServerSession server;

    server.mUserState[1] = kUserPendingInfo;
    EXPECT_FALSE(server.CheckPassword(1, String("Secret"))); // state 2: not yet
    EXPECT_EQ(server.mUserState[1], kUserAborting);

    // The timeline from here: a wrong text at 1000 starts a wait of 5 s, until 1005. The right
    // text at 1004 is refused. A wrong one at 1005 starts a wait of 10 s, until 1015, so the right
    // text fails at 1014 and passes at 1015. The try at 1014 does not prolong the wait, or the
    // last one would fail too.
    server.mUserState[1] = kUserPendingPassword;
    EXPECT_FALSE(server.CheckPassword(1, String("secret"))); // case counts
    EXPECT_EQ(server.mSent.back(), "notice 1 4");

    // The same address again within 5 s: refused even with the right text.
    mClock.AdvanceSeconds(4);
    // A refusal takes the user out of the password state. It is put back before each try, so that
    // the wait is tested and not the check of the state.
    server.mUserState[1] = kUserPendingPassword;
    EXPECT_FALSE(server.CheckPassword(1, String("Secret")));
    // A wrong one after the wait doubles it.
    mClock.AdvanceSeconds(1);
    server.mUserState[1] = kUserPendingPassword;
    EXPECT_FALSE(server.CheckPassword(1, String("Secre")));
    mClock.AdvanceSeconds(9);
    server.mUserState[1] = kUserPendingPassword;
    EXPECT_FALSE(server.CheckPassword(1, String("Secret")));
    mClock.AdvanceSeconds(1);
    server.mUserState[1] = kUserPendingPassword;
    EXPECT_TRUE(server.CheckPassword(1, String("Secret")));
    EXPECT_EQ(server.mUserState[1], kUserPendingEntry);
    EXPECT_EQ(server.mSent.back(), "admit 1");

    // Another address is not held back by this one's mistakes.
    server.mUserState[1] = kUserPendingPassword;
    EXPECT_FALSE(server.CheckPassword(1, String("x")));
    server.mAddress = "10.0.0.6";
    server.mUserState[2] = kUserPendingPassword;
    EXPECT_TRUE(server.CheckPassword(2, String("Secret")));
    // The right password was handed in several times, accepted and refused, and must not show up
    // in the log in either case.
    EXPECT_FALSE(mLog.Contains("Secret"));
}

// The doubling wait is forgotten once an address has left it alone for the
// longest wait.
TEST_F(SessionTest, PasswordBackOffStartsAfreshAfterALongPause)
{
    mWorld.Rules().mServerPassword = String("Secret");
    TestServerSession server;
    // The wrong tries fall at 1000, 1040 and 1080, each after the wait before it has run out, so
    // each one is really checked and doubles the wait. The loop leaves the clock at 1120.
    for (const char* wrong : {"a", "b", "c"}) {
        server.mUserState[1] = kUserPendingPassword;
        EXPECT_FALSE(server.CheckPassword(1, String(wrong)));
        mClock.AdvanceSeconds(40); // past each wait so far: 5, 10, 20 s
    }
    // Brings the clock to 1440, which is 360 s after the last wrong try at 1080. The next failure
    // then starts from 5 s, and the right text passes at 1445. With the old count kept, the wait
    // would be 40 s and that try would be refused.
    mClock.AdvanceSeconds(320);
    server.mUserState[1] = kUserPendingPassword;
    EXPECT_FALSE(server.CheckPassword(1, String("d")));
    mClock.AdvanceSeconds(5); // 5 s again, not 40
    server.mUserState[1] = kUserPendingPassword;
    EXPECT_TRUE(server.CheckPassword(1, String("Secret")));
}

TEST_F(SessionTest, EmptyRequiredPasswordRefusesToHost)
{
    mWorld.Rules().mPasswordRequired = true;
    mWorld.Rules().mServerPassword = String("");
    TestServerSession server;
    server.mPhase = MultiplayerSession::kPhaseNone;
    EXPECT_FALSE(server.StartServer());
    EXPECT_TRUE(mLog.Contains("A password is required but none is set"));
    // The refusal is also routed as a message, with reason 9 as its first argument, so it does not
    // end in the log alone.
    ASSERT_EQ(mRouter->mRouted.size(), 1u);
    EXPECT_EQ(mRouter->mRouted[0].mNumber, kMsgDisconnectNotice);
    EXPECT_EQ(mRouter->mRouted[0].mA1.GetInt(), 9);
}

TEST_F(SessionTest, LoadWaitStartsTheGame)
{
    auto loading = LoadingServer();
    TestServerSession& server = *loading;
    EXPECT_EQ(server.mLoadWait.mLoading, PlayerIdSet({1, 2}));
    server.PlayerLoaded(1);
    // Player 2 is still in the waiting set, so this Update must not start the game.
    server.Update();
    EXPECT_TRUE(mRouter->mRouted.empty());
    server.PlayerLoaded(2);
    server.Update();
    // Once the set is empty, the next Update sends one start message to everybody.
    ASSERT_EQ(mRouter->mRouted.size(), 1u);
    EXPECT_EQ(mRouter->mRouted[0].mKind, kRouteEverybody);
    EXPECT_EQ(mRouter->mRouted[0].mNumber, kMsgGameStart);
    // A player that reports after the start gets its own 124.
    server.PlayerLoaded(2);
    ASSERT_EQ(mRouter->mRouted.size(), 2u);
    EXPECT_EQ(mRouter->mRouted[1].mKind, kRouteMachine);
    // Only the late player is addressed, so the machines that already started do not get the
    // message again.
    EXPECT_EQ(mRouter->mRouted[1].mTarget.GetNetworkID(), 2);
}

TEST_F(SessionTest, LoadWaitEndsAfter180Seconds)
{
    auto loading = LoadingServer();
    TestServerSession& server = *loading;
    // Exactly 180 s is still within the wait. At 181 s the game starts for everybody, although
    // neither player has reported.
    mClock.AdvanceSeconds(180);
    server.Update();
    EXPECT_TRUE(mRouter->mRouted.empty());
    mClock.AdvanceSeconds(1);
    server.Update();
    ASSERT_EQ(mRouter->mRouted.size(), 1u);
    EXPECT_EQ(mRouter->mRouted[0].mNumber, kMsgGameStart);
    // A lost player leaves the wait.
    server.BeginLoadWait();
    // The new wait holds {1, 2} again. User 2 is made a connected user so that the drop is a real
    // loss, which must take the player out of the set; otherwise the host would wait for someone
    // who is gone.
    server.mUserState[2] = kUserConnected;
    server.SetUserState(2, kUserDropped, nullptr);
    EXPECT_EQ(server.mLoadWait.mLoading, PlayerIdSet({1}));
}

TEST_F(SessionTest, SetPhaseToTheCurrentPhaseDoesNothing)
{
    TestServerSession server;
    server.mPhase = MultiplayerSession::kPhaseLobby;
    EXPECT_FALSE(server.SetPhase(MultiplayerSession::kPhaseLobby));
    // 7 lies outside the phases 1 to 3 and is refused.
    EXPECT_FALSE(server.SetPhase(7));
    // Going from lobby to game would be a real change, so this refusal can only come from the
    // shutdown flag.
    server.mShuttingDown = true;
    EXPECT_FALSE(server.SetPhase(MultiplayerSession::kPhaseGame));
    EXPECT_EQ(server.mPhase, MultiplayerSession::kPhaseLobby);
}

TEST_F(SessionTest, PhasesHandTheLinksOnAndTheBriefingReloadsTheMission)
{
    mWorld.Rules().mSessionMode = kSessionNetworked;
    mWorld.Rules().mIsServer = true;
    mWorld.Rules().mMission.mMissionFile = "gorge1.qve";
    TestServerSession server;
    server.mPhase = MultiplayerSession::kPhaseNone;
    server.UseManagers();
    ASSERT_TRUE(server.SetPhase(MultiplayerSession::kPhaseLobby));
    EXPECT_EQ(server.mCurrentManager, &server.Manager(1));

    // Moves time on after the lobby entry, so the expected 1007 shows that mSetupStartTime is
    // taken on entering the briefing and not when the session began.
    mClock.AdvanceSeconds(7);
    ASSERT_TRUE(server.SetPhase(MultiplayerSession::kPhaseBriefing));
    // Leaving the lobby makes its manager hand over its links once, and the briefing's manager
    // becomes the current one.
    EXPECT_EQ(server.Manager(1).mHandOvers, 1);
    EXPECT_EQ(server.mCurrentManager, &server.Manager(2));
    // Every player starts the briefing not ready.
    ASSERT_EQ(mRouter->mRouted.size(), 3u);
    // One message per player id 0, 1 and 2, each sent to everybody. The first argument names the
    // player, and the 0 in the second means not ready.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mRouter->mRouted[i].mNumber, kMsgPlayerReady);
        EXPECT_EQ(mRouter->mRouted[i].mKind, kRouteEverybody);
        EXPECT_EQ(mRouter->mRouted[i].mA1.GetNetworkID(), static_cast<int8_t>(i));
        EXPECT_EQ(mRouter->mRouted[i].mA2.GetInt(), 0);
    }
    EXPECT_EQ(mWorld.Rules().mSetupStartTime, 1007);
    // The old mission must be unloaded before the new world is created. Only the first two calls
    // are fixed, so more may follow.
    ASSERT_GE(mWorld.mApp.mCalls.size(), 2u);
    EXPECT_EQ(mWorld.mApp.mCalls[0], "UnloadMission");
    EXPECT_NE(mWorld.mApp.mCalls[1].find("CreateWorld"), std::string::npos);

    // A left-over entry that entering the game phase must remove, so that old sequence numbers do
    // not carry over into the game.
    server.mUnitSequence[300] = 9;
    ASSERT_TRUE(server.SetPhase(MultiplayerSession::kPhaseGame));
    EXPECT_TRUE(server.mUnitSequence.empty());
    // Compares the whole list, so stage 1 was requested once and the lobby and briefing asked for
    // no stage.
    EXPECT_EQ(server.mStages, std::vector<int>({1}));
}

// The session tells the screens of each phase it enters, and of the
// briefing's mission load and its three counted steps, through the listener.
TEST_F(SessionTest, PhasesAndTheBriefingLoadAreAnnouncedToTheListener)
{
    mWorld.Rules().mSessionMode = kSessionNetworked;
    mWorld.Rules().mIsServer = true;
    mWorld.Rules().mMission.mMissionFile = "gorge1.qve";
    // Installed before the first SetPhase, so that the lobby entry is caught too.
    fixtures::InstalledEvents events(mWorld.mApp);
    TestServerSession server;
    server.mPhase = MultiplayerSession::kPhaseNone;
    server.UseManagers();
    ASSERT_TRUE(server.SetPhase(MultiplayerSession::kPhaseLobby));
    EXPECT_EQ(events->mCalls, std::vector<std::string>{"PhaseEntered 1"});

    // Emptied before each change, so each expected list covers that change alone. In the briefing
    // the phase is announced first, and the three steps lie between the start and the end of the
    // load.
    events->mCalls.clear();
    ASSERT_TRUE(server.SetPhase(MultiplayerSession::kPhaseBriefing));
    EXPECT_EQ(events->mCalls,
              (std::vector<std::string>{"PhaseEntered 2", "BriefingLoadStarted", "BriefingLoadStep",
                                        "BriefingLoadStep", "BriefingLoadStep", "BriefingLoadEnded"}));

    events->mCalls.clear();
    EXPECT_FALSE(server.SetPhase(MultiplayerSession::kPhaseBriefing));
    EXPECT_TRUE(events->mCalls.empty()) << "no phase change, no screen";
    ASSERT_TRUE(server.SetPhase(MultiplayerSession::kPhaseGame));
    EXPECT_EQ(events->mCalls, std::vector<std::string>{"PhaseEntered 3"});
}

// While the briefing loads its mission the display presents only the three
// counted steps: a frame the load itself presents (as each new vehicle does)
// is held back, and presenting is back on once the load is over.
TEST_F(SessionTest, TheBriefingLoadPresentsOnlyItsCountedSteps)
{
    mWorld.Rules().mSessionMode = kSessionNetworked;
    mWorld.Rules().mIsServer = true;
    mWorld.Rules().mMission.mMissionFile = "gorge1.qve";
    mWorld.MakeScreens();
    Display& display = *mWorld.mApp.mDisplay;
    // Static so that the overlay lambda can count without a capture. A static keeps its value when
    // the test is repeated in one run, hence the separate reset.
    static int frames = 0;
    frames = 0;
    gRenderer.SetOverlayCallback([] { ++frames; });
    std::vector<bool> presentingDuringLoad;
    std::vector<bool> presentedDuringLoad;
    // Runs inside the load, at the point where the world is created, and tries to present a frame
    // there. It refers to locals of this test, which outlive the SetPhase call.
    mWorld.mApp.mDuringCreateWorld = [&] {
        presentingDuringLoad.push_back(display.IsPresenting());
        presentedDuringLoad.push_back(display.Present());
    };
    TestServerSession server;
    server.mPhase = MultiplayerSession::kPhaseLobby;
    server.UseManagers();
    // Sets up the lobby by hand instead of entering it, so only frames of the briefing change are
    // counted.
    server.mCurrentManager = &server.Manager(1);
    ASSERT_TRUE(server.SetPhase(MultiplayerSession::kPhaseBriefing));
    // gRenderer is global, so the callback is taken out before frames drawn later can reach it.
    gRenderer.SetOverlayCallback(nullptr);
    EXPECT_EQ(presentingDuringLoad, std::vector<bool>({false}));
    EXPECT_EQ(presentedDuringLoad, std::vector<bool>({false}));
    // The hook ran once and its own Present returned false, so the three frames are the counted
    // steps alone.
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(display.IsPresenting());
}
