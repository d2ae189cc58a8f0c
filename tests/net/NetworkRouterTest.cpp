// The client and server routers in a small world: the refresh schedule,
// the per-tick state traffic, what crosses the network for a message and
// what the host refuses from a client. The network manager records instead
// of sending.
#include "net/ClientRouter.h"
#include "net/ServerRouter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "RecordingManager.h"
#include "core/Clock.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/Player.h"
#include "net/FullStateLog.h"
#include "net/GameMessageCarrier.h"
#include "net/NetworkHost.h"
#include "net/NetworkManager.h"
#include "net/ObjectMessages.h"
#include "net/TimedRefreshQueue.h"
#include "net/UnitStateMessages.h"
#include "orders/OrderTarget.h"
#include "units/Actor.h"

using gametest::FakeUnit;
using gametest::FakeVehicle;
using nettest::RecordingManager;
using nettest::Sent;

namespace {

using Lines = std::vector<std::string>;

class NetworkRouterTest : public ::testing::Test
{
protected:
    NetworkRouterTest()
    {
        // The host (0) holds force 1, client 1 force 2, client 2 force 3.
        mWorld.MakeForces({4, 1, 1, 2});
        RulesEngine& rules = mWorld.Rules();
        rules.mPlayerIds = {0, 1, 2};
        rules.mForcePlayer[1] = 0;
        rules.mForcePlayer[2] = 1;
        rules.mForcePlayer[3] = 2;
        mWorld.mApp.mClock = new Clock;
        mWorld.mApp.mClock->mGameTime = 10.0f;
        auto& session = mWorld.MakeSession();
        session.mCurrentManager = &mManager;
        delete mWorld.Arb().mRouter;
        mWorld.Arb().mRouter = nullptr;
    }

    void UseServer()
    {
        mServer = new ServerRouter;
        mWorld.Arb().mRouter = mServer;
        mWorld.Rules().mLocalPlayerId = 0;
        mWorld.Rules().mLocalForce = 1;
    }
    void UseClient()
    {
        mClient = new ClientRouter;
        mWorld.Arb().mRouter = mClient;
        mWorld.Rules().mLocalPlayerId = 1;
        mWorld.Rules().mLocalForce = 2;
    }

    // A platoon of the force with one live vehicle (id platoon id + 1).
    FakeUnit& MakePlatoon(uint32_t id, int force)
    {
        auto* platoon = new FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mActive = true;
        platoon->mPosition = Vector3(1000.0f, 2000.0f, 0.0f);
        mWorld.Objects().RegisterObject(platoon);
        auto* vehicle = new FakeVehicle;
        vehicle->mId = id + 1;
        vehicle->mForce = force;
        vehicle->mOwnerUnitId = id;
        vehicle->mActive = true;
        vehicle->mPosition = platoon->mPosition;
        mWorld.Objects().RegisterObject(vehicle);
        platoon->mVehicles[0] = vehicle;
        platoon->mVehicleCount = 1;
        return *platoon;
    }

    void Report(Router& router, uint32_t vehicleId)
    {
        MessageArg target(mWorld.Objects().FindObject(vehicleId));
        MessageArg none1;
        MessageArg none2;
        router.Deliver(kRouteObject, &target, kMsgReportPosition, &none1, &none2);
    }

    nettest::FakeClock mClock{1000, 5000};
    nettest::LogRecorder mLog;
    gametest::World mWorld;
    RecordingManager mManager;
    ServerRouter* mServer = nullptr;
    ClientRouter* mClient = nullptr;
};

using nettest::Net;

} // namespace

TEST(TimedRefreshQueue, DueTimesCancelAndStalePairs)
{
    nettest::FakeClock clock(1000, 5000);
    TimedRefreshQueue queue;
    queue.Schedule(7, 333);
    clock.SetMilliseconds(5200);
    queue.Schedule(7, 0); // already scheduled: keeps its first due time
    EXPECT_EQ(queue.PopDue(), TimedRefreshQueue::kNoneDue);
    clock.SetMilliseconds(5333);
    EXPECT_EQ(queue.PopDue(), 7);
    EXPECT_EQ(queue.PopDue(), TimedRefreshQueue::kNoneDue);

    queue.Schedule(8, 0);
    queue.Schedule(9, 10);
    queue.Cancel(8); // its pair stays in the heap and is skipped
    EXPECT_EQ(queue.HeapSize(), 2u);
    clock.SetMilliseconds(5343);
    EXPECT_EQ(queue.PopDue(), 9);
    EXPECT_EQ(queue.HeapSize(), 0u); // the last live id took the stale pairs along
    queue.Schedule(10, 0);
    queue.Cancel(10);
    EXPECT_EQ(queue.HeapSize(), 0u);
}

// The millisecond counter wraps every 49.7 days: ids scheduled across the
// wrap keep their order and their delay.
TEST(TimedRefreshQueue, DueTimesSurviveTheCounterWrapping)
{
    nettest::FakeClock clock(1000, 0xFFFFFF00u);
    TimedRefreshQueue queue;
    queue.Schedule(7, 333); // due 0x4D, after the wrap
    clock.SetMilliseconds(0xFFFFFFF0u);
    EXPECT_EQ(queue.PopDue(), TimedRefreshQueue::kNoneDue);
    queue.Schedule(8, 0); // due 0xFFFFFFF0, before the wrap
    clock.SetMilliseconds(0x10u);
    EXPECT_EQ(queue.PopDue(), 8);
    EXPECT_EQ(queue.PopDue(), TimedRefreshQueue::kNoneDue);
    clock.SetMilliseconds(0x4Du);
    EXPECT_EQ(queue.PopDue(), 7);
}

TEST_F(NetworkRouterTest, ReportsScheduleThePlatoonWithTheRightDelay)
{
    UseServer();
    MakePlatoon(100, 1); // the host's own force: 333 ms
    MakePlatoon(200, 2); // a client's force: at once
    Report(*mServer, 101);
    Report(*mServer, 201);
    mServer->Update(0.0f);
    EXPECT_EQ(mManager.Summary(), Lines({"10007>2"})); // to all but the holder and the host
    mManager.mSent.clear();
    mClock.SetMilliseconds(5333);
    mServer->Update(0.0f);
    EXPECT_EQ(mManager.Summary(), Lines({"10007>1", "10007>2"}));

    // An order finished cancels a pending update.
    mManager.mSent.clear();
    Report(*mServer, 101);
    MessageArg platoon(uint32_t{100});
    MessageArg none;
    mServer->Deliver(kRouteObject, &platoon, kMsgOrderFinished, &none, &none);
    mClock.SetMilliseconds(6000);
    mServer->Update(0.0f);
    EXPECT_EQ(mManager.Summary(), Lines({"10008>1", "10008>2"})); // the order's end, to all but the holder
}

TEST_F(NetworkRouterTest, HostSendsFullStatesUncappedAndAtMost12PartialsATick)
{
    UseServer();
    for (uint32_t i = 0; i < 13; ++i)
        MakePlatoon(1000 + 10 * i, 2);
    for (uint32_t i = 0; i < 13; ++i)
        Report(*mServer, 1001 + 10 * i);
    mServer->Update(0.0f);
    // The first update of every platoon is full, and full ones are not capped.
    int full = 0;
    for (const Sent& s : mManager.mSent)
        full += s.type == kUnitStateType ? 1 : 0;
    EXPECT_EQ(full, 13); // each to client 2, the one player not holding force 2

    mManager.mSent.clear();
    mWorld.mApp.mClock->mGameTime = 11.0f;
    for (uint32_t i = 0; i < 13; ++i)
        Report(*mServer, 1001 + 10 * i);
    mServer->Update(0.0f);
    // Partial ones: one unreliable batch per client (client 1 holds the
    // force and gets none), 12 states now and 1 on the next tick.
    ASSERT_EQ(mManager.Summary(), Lines({"10013~2"}));
    EXPECT_EQ(static_cast<const UnitStateBatch&>(*mManager.mSent[0].message).Size(), 12);
    mManager.mSent.clear();
    mServer->Update(0.0f);
    ASSERT_EQ(mManager.Summary(), Lines({"10013~2"}));
    EXPECT_EQ(static_cast<const UnitStateBatch&>(*mManager.mSent[0].message).Size(), 1);

    // Full again after 3 s of game time, and when the game time went back.
    for (float time : {14.0f, 5.0f}) {
        mManager.mSent.clear();
        mWorld.mApp.mClock->mGameTime = time;
        Report(*mServer, 1001);
        mServer->Update(0.0f);
        EXPECT_EQ(mManager.Summary(), Lines({"10007>2"})) << time;
    }
}

// The line a client's own line is compared with: one per full state sent,
// naming the platoon and the state's number, with the platoon's vehicles.
TEST_F(NetworkRouterTest, HostLogsEachFullStateItSends)
{
    UseServer();
    const FakeUnit& clients = MakePlatoon(1000, 2); // to client 2
    const FakeUnit& hosts = MakePlatoon(2000, 1);   // to clients 1 and 2
    auto lineOf = [](const FakeUnit& platoon, int sequence) {
        return "[NETWORKING] Full state " + std::to_string(platoon.mId) + "/" + std::to_string(sequence) + ": " +
               FullStateText(platoon) + "\n";
    };
    Report(*mServer, 1001);
    Report(*mServer, 2001);
    mServer->Update(0.0f);
    mClock.SetMilliseconds(5400); // the host's own platoons wait 333 ms
    mServer->Update(0.0f);
    ASSERT_EQ(mManager.Summary(), Lines({"10007>2", "10007>1", "10007>2"}));
    EXPECT_EQ(mLog.Count(lineOf(clients, 1)), 1) << mLog.Text();
    EXPECT_EQ(mLog.Count(lineOf(hosts, 1)), 1) << mLog.Text();

    // Partial states are not logged; the next full one is, under its number.
    mWorld.mApp.mClock->mGameTime = 11.0f;
    Report(*mServer, 1001);
    mServer->Update(0.0f);
    mWorld.mApp.mClock->mGameTime = 14.0f;
    Report(*mServer, 1001);
    mServer->Update(0.0f);
    EXPECT_EQ(mLog.Count("[NETWORKING] Full state "), 3) << mLog.Text();
    EXPECT_EQ(mLog.Count(lineOf(clients, 3)), 1) << mLog.Text();

    // A state that goes to nobody is not logged.
    mWorld.Rules().mPlayerIds = {0, 1};
    mWorld.mApp.mClock->mGameTime = 20.0f;
    Report(*mServer, 1001);
    mServer->Update(0.0f);
    EXPECT_EQ(mLog.Count("[NETWORKING] Full state "), 3) << mLog.Text();
}

TEST_F(NetworkRouterTest, ClientReportsItsOwnPlatoonsOnly)
{
    UseClient();
    MakePlatoon(200, 2);
    MakePlatoon(300, 3);
    Report(*mClient, 201);
    Report(*mClient, 301);
    mClock.SetMilliseconds(5333);
    mClient->Update(0.0f);
    EXPECT_EQ(mManager.Summary(), Lines({"9005>-1"}));
    // Nothing goes while the session shuts down; the platoon stays due.
    mManager.mSent.clear();
    Report(*mClient, 201);
    mWorld.mApp.mSession->mShuttingDown = true;
    mClock.SetMilliseconds(6000);
    mClient->Update(0.0f);
    EXPECT_TRUE(mManager.mSent.empty());
    EXPECT_TRUE(mClient->RefreshQueue().IsScheduled(200));
}

TEST_F(NetworkRouterTest, PlayerNamesFromTheHostAreCutAndClean)
{
    UseClient();
    MessageArg none;
    MessageArg id = Net(2);
    MessageArg name;
    name.SetString("Mallory\n[NETWORKING] forged line, and a name far longer than any player's");
    mClient->ReceiveFromNetwork(kNetIdServer, kRouteEverybody, none, kMsgAddPlayer, &id, &name);
    const Player* player = mWorld.Rules().GetPlayer(2);
    ASSERT_NE(player, nullptr);
    const std::string got = static_cast<const char*>(player->mName);
    EXPECT_EQ(got.size(), 31u) << got;
    EXPECT_EQ(got.rfind("Mallory", 0), 0u) << got;
    EXPECT_EQ(got.find('\n'), std::string::npos) << got;
}

TEST_F(NetworkRouterTest, ChatComesBackToItsSenderOnlyThroughTheHost)
{
    UseClient();
    auto& screens = mWorld.MakeScreens();
    MessageArg none;
    MessageArg me = Net(1);
    MessageArg text;
    text.SetString("hello");
    EXPECT_FALSE(mClient->Route(kRouteEverybody, &none, kMsgChat, &me, &text));
    EXPECT_TRUE(screens.mSeen.empty());
    ASSERT_EQ(mManager.Summary(), Lines({"11001>-1"}));

    // The host relays it to every client, the sender included, and shows it.
    delete mClient;
    mWorld.Arb().mRouter = nullptr;
    mManager.mSent.clear();
    UseServer();
    mServer->ReceiveFromNetwork(1, kRouteEverybody, MessageArg(), kMsgChat, &me, &text);
    EXPECT_EQ(mManager.Summary(), Lines({"12001>1", "12001>2"}));
    ASSERT_EQ(screens.mSeen.size(), 1u);
    EXPECT_EQ(screens.mSeen[0].mNumber, kMsgChat);
}

// Message 40 crosses the network only for a vehicle that has a target to
// lose; its local delivery then clears the target, so a second loss stays
// on the machine.
TEST_F(NetworkRouterTest, LostTargetGoesOutOnlyForAVehicleWithATarget)
{
    enum Target { kNone, kObject, kDesignated, kPoint };
    struct Case
    {
        const char* what;
        bool server;
        Target target;
        Lines sent;
    };
    const Case cases[] = {
        {"host, no target", true, kNone, {}},
        {"host, an object", true, kObject, {"10012>1", "10012>2"}},
        {"host, a designated object", true, kDesignated, {"10012>1", "10012>2"}},
        {"host, a point", true, kPoint, {"10012>1", "10012>2"}},
        {"client, no target", false, kNone, {}},
        {"client, an object", false, kObject, {"9008>-1"}},
        {"client, a designated object", false, kDesignated, {"9008>-1"}},
        {"client, a point", false, kPoint, {"9008>-1"}},
    };
    MakePlatoon(100, 1);
    MakePlatoon(200, 2);
    MakePlatoon(300, 3);
    for (const Case& c : cases) {
        delete mWorld.Arb().mRouter;
        mWorld.Arb().mRouter = nullptr;
        if (c.server)
            UseServer();
        else
            UseClient();
        auto& vehicle = static_cast<Actor&>(*mWorld.Objects().FindObject(c.server ? 101 : 201));
        switch (c.target) {
        case kNone:
            vehicle.mTarget = OrderTarget();
            vehicle.mTarget.mObjectId = kNoObjectId;
            break;
        case kObject:
        case kDesignated:
            vehicle.mTarget = OrderTarget(uint32_t{301});
            vehicle.mTarget.mDesignated = c.target == kDesignated;
            break;
        case kPoint:
            vehicle.mTarget = OrderTarget(Vector3(5.0f, 6.0f, 0.0f));
            break;
        }
        mManager.mSent.clear();
        Router& router = *mWorld.Arb().mRouter;
        MessageArg target(vehicle.mId);
        MessageArg none1;
        MessageArg none2;
        router.Route(kRouteObject, &target, kMsgTargetLost, &none1, &none2);
        EXPECT_EQ(mManager.Summary(), c.sent) << c.what;
        EXPECT_EQ(vehicle.mTarget.mObjectId, kNoObjectId) << c.what;
        mManager.mSent.clear();
        router.Route(kRouteObject, &target, kMsgTargetLost, &none1, &none2);
        EXPECT_TRUE(mManager.mSent.empty()) << c.what;
    }
    delete mWorld.Arb().mRouter;
    mWorld.Arb().mRouter = nullptr;
}

// Team chat from client 1 (team 1) as it comes off the wire: the team as an
// unsigned number (what the client now sends) or as a signed one (what
// earlier copies sent) reaches the host's screen when the host is on that
// team and goes back to the team's clients only; any other target type is
// dropped before routing.
TEST_F(NetworkRouterTest, TeamChatTargetTable)
{
    UseServer();
    auto& screens = mWorld.MakeScreens();
    struct Case
    {
        const char* what;
        MessageArg team;
        bool valid;
        Lines relayed;
        bool hostSees;
    };
    MessageArg networkTeam;
    networkTeam.SetNetworkID(1);
    MessageArg floatTeam;
    floatTeam.SetFloat(1.0f);
    const Case cases[] = {
        {"unsigned team 1", MessageArg(uint32_t{1}), true, {"12001>1"}, true},
        {"signed team 1", MessageArg(1), true, {"12001>1"}, true},
        {"unsigned team 2", MessageArg(uint32_t{2}), true, {"12001>2"}, false},
        {"signed team 2", MessageArg(2), true, {"12001>2"}, false},
        {"unsigned team 3, nobody", MessageArg(uint32_t{3}), true, {}, false},
        {"unsigned huge team", MessageArg(uint32_t{0xFFFFFFFFu}), true, {}, false},
        {"team as a network id", networkTeam, false, {}, false},
        {"team as a float", floatTeam, false, {}, false},
        {"no team", MessageArg(), false, {}, false},
    };
    for (const Case& c : cases) {
        mManager.mSent.clear();
        screens.mSeen.clear();
        MessageArg from = Net(1);
        MessageArg line;
        line.SetString("[hold the ridge]");
        GameMessageCarrier sent(kGameCarrierToServer, kRouteTeam, c.team, kMsgChat, from, line);
        CommBuffer wire;
        ASSERT_TRUE(sent.Write(wire)) << c.what;
        CommBuffer read;
        read.Assign(static_cast<uint16_t>(wire.Size()), wire.Data(), false);
        GameMessageCarrier got(1, read);
        EXPECT_EQ(got.IsValid(), c.valid) << c.what;
        if (got.IsValid()) {
            EXPECT_EQ(got.mTarget.GetType(), c.team.GetType()) << c.what;
            got.Dispatch(mManager);
        }
        EXPECT_EQ(mManager.Summary(), c.relayed) << c.what;
        EXPECT_EQ(screens.mSeen.size(), c.hostSees ? 1u : 0u) << c.what;
    }
}

// What a client might forge, each refused with one line while the host
// carries on.
TEST_F(NetworkRouterTest, HostRefusesForgedMessages)
{
    UseServer();
    auto& screens = mWorld.MakeScreens();
    FakeUnit& foreign = MakePlatoon(300, 3);
    struct Case
    {
        const char* name;
        int kind;
        MessageArg target;
        int symbol;
        MessageArg a1;
        MessageArg a2;
    };
    MessageArg fileName;
    fileName.SetString("../x");
    // A forged chat whose text tries to add a line of its own to the log.
    MessageArg fakeLine;
    fakeLine.SetString("hi\n[NETWORKING] Player 3 connected: x");
    const std::vector<Case> cases = {
        {"109 taking the host's force", kRouteEverybody, MessageArg(), kMsgSetForceSlot, Net(1), MessageArg(1)},
        {"111 for another id", kRouteEverybody, MessageArg(), kMsgMissionStatus, Net(2), MessageArg(2)},
        {"121 naming a file", kRouteEverybody, MessageArg(), kMsgLoadStart, fileName, MessageArg()},
        {"an order to a foreign platoon", kRouteObject, MessageArg(foreign.mId), kMsgSetTargetPoint, MessageArg(),
         MessageArg()},
        {"set-up for another force", kRouteForce, MessageArg(3), kMsgSetupReset, MessageArg(), MessageArg()},
        {"chat in another's name", kRouteEverybody, MessageArg(), kMsgChat, Net(2), fakeLine},
    };
    for (const Case& c : cases) {
        mLog.Clear();
        MessageArg a1 = c.a1;
        MessageArg a2 = c.a2;
        mServer->ReceiveFromNetwork(1, c.kind, c.target, c.symbol, &a1, &a2);
        EXPECT_TRUE(mManager.mSent.empty()) << c.name;
        EXPECT_TRUE(screens.mSeen.empty()) << c.name;
        // One line that names the message and its sender.
        const std::string line = "[NETWORKING] Refused message " + std::to_string(c.symbol) + " from player 1: ";
        EXPECT_EQ(mLog.Count(line), 1) << c.name << "\n" << mLog.Text();
        EXPECT_EQ(mLog.Count("\n"), 1) << c.name << "\n" << mLog.Text();
        EXPECT_FALSE(mLog.Contains("Unregistered Message Symbol")) << c.name;
    }
    EXPECT_EQ(mWorld.Rules().mForcePlayer[1], 0);

    // A fair claim of the free force 4 goes through.
    mWorld.Rules().CreateForce(4, 1, "Force", false);
    MessageArg me = Net(1);
    MessageArg four(4);
    mServer->ReceiveFromNetwork(1, kRouteEverybody, MessageArg(), kMsgSetForceSlot, &me, &four);
    EXPECT_FALSE(mManager.mSent.empty());
}

// A client that sends what it may not a thousand times: each sender's
// message is in the log once as it came, then only its count now and then;
// another message, or another sender, is told at once.
TEST_F(NetworkRouterTest, AForgedMessageSentAThousandTimesAddsAHandfulOfLines)
{
    UseServer();
    FakeUnit& foreign = MakePlatoon(300, 3);
    struct Case
    {
        const char* name;
        int8_t sender;
        int kind;
        MessageArg target;
        int symbol;
    };
    const Case cases[] = {
        {"an order to a foreign platoon", 1, kRouteObject, MessageArg(foreign.mId), kMsgSetTargetPoint},
        {"set-up for another force", 1, kRouteForce, MessageArg(3), kMsgSetupReset},
        {"set-up from another sender", 2, kRouteForce, MessageArg(2), kMsgSetupReset},
    };
    for (const Case& c : cases) {
        mLog.Clear();
        for (int i = 0; i < 1000; ++i) {
            MessageArg a1;
            MessageArg a2;
            mServer->ReceiveFromNetwork(c.sender, c.kind, c.target, c.symbol, &a1, &a2);
        }
        EXPECT_TRUE(mManager.mSent.empty()) << c.name;
        const std::string line = "[NETWORKING] Refused message " + std::to_string(c.symbol) + " from player " +
                                 std::to_string(c.sender) + ": ";
        EXPECT_EQ(mLog.Count(line), 4) << c.name << "\n" << mLog.Text();
        EXPECT_EQ(mLog.Count("\n"), 4) << c.name << "\n" << mLog.Text();
        EXPECT_EQ(mLog.Count(") (refused 1000 times)\n"), 1) << c.name << "\n" << mLog.Text();
    }
}

// A peer that addresses a missing object a thousand times (a client's aim
// or move for an id the host never had, the host's aim for a weapon the
// client lacks): each sender's message is in the log once as it came, then
// only its count now and then; another message, or another sender, is told
// at once. Nothing is delivered or passed on.
TEST_F(NetworkRouterTest, AMessageToAMissingObjectAThousandTimesAddsAHandfulOfLines)
{
    struct Case
    {
        const char* name;
        bool host;
        int8_t sender;
        int symbol;
        const char* from; // how the line names the sender; the host is not named
    };
    const Case cases[] = {
        {"a client's aim", true, 1, kMsgShotAim, ") from NetworkID: 1"},
        {"the same client's move", true, 1, kMsgOrderMove, ") from NetworkID: 1"},
        {"another client's aim", true, 2, kMsgShotAim, ") from NetworkID: 2"},
        {"the host's aim on a client", false, kNetIdServer, kMsgShotAim, ") from "},
    };
    UseServer();
    auto& screens = mWorld.MakeScreens();
    for (const Case& c : cases) {
        if (!c.host && mClient == nullptr) {
            delete mWorld.Arb().mRouter;
            mServer = nullptr;
            UseClient();
        }
        NetworkRouter& router = c.host ? static_cast<NetworkRouter&>(*mServer) : *mClient;
        mLog.Clear();
        for (int i = 0; i < 1000; ++i) {
            MessageArg a1(Vector3(1.0f, 2.0f, 3.0f));
            MessageArg a2;
            router.ReceiveFromNetwork(c.sender, kRouteObject, MessageArg(uint32_t{999}), c.symbol, &a1, &a2);
        }
        EXPECT_TRUE(mManager.mSent.empty()) << c.name;
        EXPECT_TRUE(screens.mSeen.empty()) << c.name;
        const std::string line = "[ERROR] Discarding Network Message with a Missing Target Object: [";
        EXPECT_EQ(mLog.Count(line), 4) << c.name << "\n" << mLog.Text();
        EXPECT_EQ(mLog.Count("\n"), 4) << c.name << "\n" << mLog.Text();
        EXPECT_EQ(mLog.Count(c.from), c.host ? 4 : 0) << c.name << "\n" << mLog.Text();
        EXPECT_EQ(mLog.Count(" (refused "), 3) << c.name << "\n" << mLog.Text();
        EXPECT_EQ(mLog.Count(" (refused 1000 times)\n"), 1) << c.name << "\n" << mLog.Text();
    }
}

TEST_F(NetworkRouterTest, MissingTargetIsLoggedAndDropped)
{
    UseServer();
    MessageArg a1(5);
    MessageArg a2;
    mServer->ReceiveFromNetwork(2, kRouteObject, MessageArg(uint32_t{999}), kMsgSetTargetPoint, &a1, &a2);
    EXPECT_TRUE(mManager.mSent.empty());
    EXPECT_TRUE(mLog.Contains("[ERROR] Discarding Network Message with a Missing Target Object: ["));
    EXPECT_TRUE(mLog.Contains(") from "));
}

TEST_F(NetworkRouterTest, PasswordTravelsAsItsOwnMessageAndNeverReachesTheLog)
{
    UseClient();
    MessageArg server = Net(kNetIdServer);
    MessageArg secret;
    secret.SetString("Sesame");
    MessageArg none;
    mClient->Send(kRouteMachine, &server, kMsgPasswordReply, &secret, &none);
    ASSERT_EQ(mManager.mSent.size(), 1u);
    EXPECT_EQ(mManager.mSent[0].type, 3002);
    // Every line that prints a message hides the password's text.
    NetworkRouter::LogMessageLine("[ERROR] x: [", kRouteMachine, &server, kMsgPasswordReply, &secret, &none, ")\n");
    EXPECT_TRUE(mLog.Contains("(hidden)"));
    EXPECT_FALSE(mLog.Contains("Sesame"));
    // An order's end without a target is not sent.
    mManager.mSent.clear();
    mClient->Send(kRouteObject, nullptr, kMsgOrderFinished, &none, &none);
    EXPECT_TRUE(mManager.mSent.empty());
    EXPECT_TRUE(mLog.Contains("[ERROR] Target not found for: ["));
}

TEST_F(NetworkRouterTest, DestroyAndInitializedObjectsReachEveryPlayer)
{
    UseServer();
    FakeUnit& platoon = MakePlatoon(100, 1);
    Report(*mServer, 101);
    mServer->DestroyObject(&platoon);
    EXPECT_EQ(mManager.Summary(), Lines({"10005>0", "10005>1", "10005>2"}));
    EXPECT_FALSE(mServer->RefreshQueue().IsScheduled(100));
}
