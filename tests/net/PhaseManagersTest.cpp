// The phase managers: which types each decodes at each battle stage, what
// their hooks ask of the session, what a newcomer to the lobby is told and
// in which order, the host's mission-load broadcast, and the vehicles a
// departing player loses.
#include "game/FakeUnits.h"
#include "game/Force.h"
#include "game/Player.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "net/ClientGameManager.h"
#include "net/ClientPhaseManager.h"
#include "net/GameStageTable.h"
#include "net/NetworkHost.h"
#include "net/PhaseTestWorld.h"
#include "net/ServerGameManager.h"
#include "net/ServerLobbyManager.h"
#include "net/ServerPhaseManager.h"
#include "world/WorldAccess.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace phasemanagertest {

const NetworkHost kLoopbackHost("127.0.0.1", 0);

// The types of the range that have a working decoder on the manager.
std::set<uint16_t> Registered(const MessageDispatcher& manager, uint16_t first, uint16_t last)
{
    std::set<uint16_t> types;
    for (uint32_t type = first; type <= last; ++type) {
        const MessageDecoder decoder = manager.FindDecoder(static_cast<uint16_t>(type));
        if (decoder != nullptr && decoder != &DiscardDecoder)
            types.insert(static_cast<uint16_t>(type));
    }
    return types;
}

// Sends are recorded among the router's posts as the negated type, so that
// one list shows the order of both.
template <class Manager>
class RecordingSends : public Manager
{
public:
    RecordingSends(const NetworkHostBase& host, gametest::SpyRouter& router) : Manager(host), mRouter(router) {}
    bool Send(const NetworkMessage* message, int peerId) override
    {
        MessageArg to;
        to.SetNetworkID(static_cast<int8_t>(peerId));
        mRouter.mRouted.push_back(gametest::Copy(kRouteMachine, &to, -message->Type(), nullptr, nullptr));
        return true;
    }
    gametest::SpyRouter& mRouter;
};

// "number" or "number>id" for a post to one machine; sends show as "-type".
std::vector<std::string> Sequence(const gametest::SpyRouter& router)
{
    std::vector<std::string> out;
    for (const gametest::SeenMessage& seen : router.mRouted) {
        std::string line = std::to_string(seen.mNumber);
        if (seen.mKind == kRouteMachine)
            line += ">" + std::to_string(seen.mTarget.GetNetworkID());
        out.push_back(line);
    }
    return out;
}

TEST(PhaseManagers, EveryManagerDecodesItsConnectionSet)
{
    phasetest::World world;
    const std::set<uint16_t> clientSet = {1008, 4001, 4002, 4003, 12001, 12002};
    const std::set<uint16_t> serverSet = {3001, 3002, 3003, 11001};
    ClientConnectManager connect(kLoopbackHost);
    ClientLobbyManager clientLobby(kLoopbackHost);
    ClientBriefingManager clientBriefing(kLoopbackHost);
    ServerLobbyManager serverLobby(kLoopbackHost);
    ServerBriefingManager serverBriefing(kLoopbackHost);

    auto all = [](const MessageDispatcher& m) { return Registered(m, 1000, 13000); };
    auto with = [](std::set<uint16_t> set, std::initializer_list<uint16_t> more) {
        set.insert(more);
        return set;
    };
    EXPECT_EQ(all(connect), clientSet);
    EXPECT_EQ(all(clientLobby), with(clientSet, {6001, 6002}));
    EXPECT_EQ(all(clientBriefing), with(clientSet, {8001}));
    EXPECT_EQ(all(serverLobby), with(serverSet, {5001}));
    EXPECT_EQ(all(serverBriefing), with(serverSet, {7001}));
    EXPECT_EQ(connect.BufferSize(), 3096);
    EXPECT_EQ(serverLobby.BufferSize(), 3096);
    EXPECT_EQ(serverLobby.GetClientLimit(), 3);
}

// The battle types follow the stage; a 10007 before the battle starts has no
// decoder and is dropped.
TEST(PhaseManagers, BattleTypesFollowTheStage)
{
    phasetest::World world;
    ClientGameManager client(kLoopbackHost);
    ServerGameManager server(kLoopbackHost);
    auto clientTypes = [&] { return Registered(client, 10001, 10014); };
    auto serverTypes = [&] { return Registered(server, 9001, 9008); };

    struct ClientCase
    {
        int stage;
        std::set<uint16_t> types;
    };
    const ClientCase clientCases[] = {
        {0, {}},
        {2, {10001, 10002, 10004, 10006}},
        {4, {10002, 10004, 10005, 10007, 10008, 10009, 10010, 10011, 10012, 10013, 10014}},
        {5, {10003}},
        {0, {}},
    };
    EXPECT_TRUE(clientTypes().empty()) << "before any stage";
    for (const ClientCase& c : clientCases) {
        client.SetGameStage(c.stage);
        EXPECT_EQ(clientTypes(), c.types) << "client stage " << c.stage;
    }
    EXPECT_EQ(world.mApp.mCalls, std::vector<std::string>{"EndMultiplayerGame"}) << "stage 5 ends the game";

    struct ServerCase
    {
        int stage;
        std::set<uint16_t> types;
        bool stopped;
    };
    const ServerCase serverCases[] = {
        {1, {}, true},
        {3, {9001, 9002, 9004}, false},
        {4, {9002, 9005, 9006, 9007, 9008}, false},
        {5, {9003}, false},
        {0, {}, false},
    };
    for (const ServerCase& c : serverCases) {
        server.SetGameStage(c.stage);
        EXPECT_EQ(serverTypes(), c.types) << "server stage " << c.stage;
        EXPECT_EQ(server.IsStopped(), c.stopped) << "server stage " << c.stage;
    }
    EXPECT_EQ(world.mApp.mCalls.size(), 2u) << "the host's stage 5 ends its game too";

    // Handing the links over (either way) resets the stage.
    client.SetGameStage(4);
    client.OnBeforeHandOver();
    EXPECT_EQ(client.GetGameStage(), 0);
    EXPECT_TRUE(clientTypes().empty());
    server.SetGameStage(1);
    server.OnTakingOver();
    EXPECT_EQ(server.GetGameStage(), 0);
    EXPECT_FALSE(server.IsStopped());
}

TEST(PhaseManagers, ServerHooksMoveTheUserAlong)
{
    struct Case
    {
        int state;
        const char* expected; // the session call, or the message sent
    };
    const Case cases[] = {
        {0, "state 2 1"}, {1, ""}, {3, ""}, {4, ""}, {8, ""},
        {5, "send 12002"}, {6, "send 12002"}, {7, "send 12002"},
    };
    for (const Case& c : cases) {
        phasetest::World world;
        world.mSession->mStates[2] = c.state;
        RecordingSends<ServerBriefingManager> manager(kLoopbackHost, *world.mRouter);
        manager.OnPeerConnected(2);
        std::string what;
        for (const phasetest::SessionCall& call : world.mSession->mCalls)
            what += call.mWhat + " " + std::to_string(call.mUserId) + " " + std::to_string(call.mValue);
        for (const gametest::SeenMessage& seen : world.mRouter->mRouted)
            what += "send " + std::to_string(-seen.mNumber);
        EXPECT_EQ(what, c.expected) << "state " << c.state;
    }

    phasetest::World world;
    ServerLobbyManager manager(kLoopbackHost);
    manager.OnPeerLost(3);
    ASSERT_EQ(world.mSession->mCalls.size(), 1u);
    EXPECT_EQ(world.mSession->mCalls[0].mValue, 7);
}

TEST(PhaseManagers, ClientHooksMoveTheServerLinkAlong)
{
    phasetest::World world;
    ClientLobbyManager manager(kLoopbackHost);
    manager.OnPeerConnected(-1);
    world.mSession->mStates[-1] = 4;
    manager.OnPeerConnected(-1); // not idle: nothing
    manager.OnPeerLost(-1);
    manager.OnConnectFailed(-1);
    ASSERT_EQ(world.mSession->mCalls.size(), 3u);
    EXPECT_EQ(world.mSession->mCalls[0].mValue, 1);
    EXPECT_EQ(world.mSession->mCalls[1].mValue, 7);
    EXPECT_EQ(world.mSession->mCalls[2].mValue, 7);
    EXPECT_EQ(world.mSession->mCalls[2].mArg.mA1.GetType(), kArgInt);
    EXPECT_EQ(world.mSession->mCalls[2].mArg.mA1.GetInt(), 0);

    // A lost link tells this machine why (message 95).
    manager.OnLostWhilePending(4);
    manager.OnLostWhileConnected(0);
    ASSERT_EQ(world.mRouter->mRouted.size(), 2u);
    for (const gametest::SeenMessage& seen : world.mRouter->mRouted) {
        EXPECT_EQ(seen.mNumber, kMsgDisconnectNotice);
        EXPECT_EQ(seen.mKind, kRouteMachine);
        EXPECT_EQ(seen.mTarget.GetNetworkID(), kNetIdLocalMachine);
    }
    EXPECT_EQ(world.mRouter->mRouted[0].mA1.GetInt(), 4);
}

TEST(PhaseManagers, DescribeClientByState)
{
    struct Case
    {
        int id;
        int state;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, "[CONNECTING]"},
        {1, 3, "[CONNECTING]"},
        {1, 4, "[CONNECTING]"},
        {1, 5, "Ann"},
        {2, 5, "[UNKNOWN]"}, // connected, but the rules engine holds no player
        {3, 0, "[DISCONNECTING/UNCONNECTED]"},
        {1, 6, "[DISCONNECTING/UNCONNECTED]"},
        {1, 8, "[DISCONNECTING/UNCONNECTED]"},
    };
    for (const Case& c : cases) {
        phasetest::World world;
        world.Rules().AddPlayer(1, "Ann");
        world.mSession->mStates[c.id] = c.state;
        ServerLobbyManager manager(kLoopbackHost);
        String text;
        manager.DescribeClient(c.id, &text);
        EXPECT_STREQ(static_cast<const char*>(text), c.text) << c.id << " in state " << c.state;
    }
}

// A newcomer in the lobby hears, in order: the announcement to everybody,
// its phase, 107 (and 111) per present player, the descriptor (6002), then
// 113, 114, 115, and 109 and 116 per force, all to its machine alone.
TEST(PhaseManagers, NewcomerHearsTheLobbyInOrder)
{
    phasetest::World world;
    RulesEngine& rules = world.Rules();
    rules.SetSessionMode(kSessionNetworked, true);
    rules.AddPlayer(0, "Host");
    rules.AddPlayer(2, "Newbie");
    rules.mPlayerIds.insert(3); // listed, but without a player
    rules.GetPlayer(0)->mMissionStatus = 2;
    rules.mForceSetupOn = true;
    rules.mSetupTimeLimitOn = true;
    rules.mSetupTimeLimit = 300;
    rules.mTimeLimitOn = false;
    rules.mForcePlayer[1] = 0;
    rules.mForcePlayer[2] = 2;

    RecordingSends<ServerLobbyManager> manager(kLoopbackHost, *world.mRouter);
    String name("Newbie");
    manager.OnUserConnected(2, &name);

    const std::vector<std::string> expected = {
        "107",                                        // to everybody
        "-12002>2",                                   // phase 1
        "107>2", "111>2", "107>2", "111>2", "107>2",  // players 0, 2, then 3 unknown
        "-6002>2",                                    // the descriptor
        "113>2", "114>2", "115>2",
        "109>2", "116>2", "109>2", "116>2", "109>2", "116>2", "109>2", "116>2",
    };
    EXPECT_EQ(Sequence(*world.mRouter), expected);

    const auto& seen = world.mRouter->mRouted;
    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_STREQ(static_cast<const char*>(*seen[0].mA2.GetString()), "Newbie");
    EXPECT_EQ(seen[3].mA2.GetInt(), 2) << "the host's mission status";
    EXPECT_STREQ(static_cast<const char*>(*seen[6].mA2.GetString()), "Unknown");
    EXPECT_EQ(seen[8].mA1.GetInt(), 1) << "force set-up on";
    EXPECT_EQ(seen[9].mA1.GetInt(), 1);
    EXPECT_EQ(seen[9].mA2.GetUnsigned(), 300u) << "set-up time limit";
    EXPECT_EQ(seen[10].mA1.GetInt(), 0) << "no battle time limit";
    EXPECT_EQ(seen[11].mA1.GetNetworkID(), 0) << "force 1 held by the host";
    EXPECT_EQ(seen[13].mA1.GetNetworkID(), 2);
    EXPECT_EQ(seen[15].mA1.GetNetworkID(), kNetIdIllegal) << "force 3 free";
    EXPECT_EQ(seen[16].mA2.GetUnsigned(), 100u) << "force 3's points";
}

// Once the lobby is over a newcomer is announced and refused (reason 5).
TEST(PhaseManagers, LateJoinerIsAnnouncedThenRefused)
{
    for (int phase : {2, 3}) {
        phasetest::World world;
        String name("Late");
        if (phase == 2) {
            RecordingSends<ServerBriefingManager> manager(kLoopbackHost, *world.mRouter);
            manager.OnUserConnected(3, &name);
        } else {
            RecordingSends<ServerGameManager> manager(kLoopbackHost, *world.mRouter);
            manager.OnUserConnected(3, &name);
        }
        EXPECT_EQ(Sequence(*world.mRouter), std::vector<std::string>{"107"}) << "phase " << phase;
        ASSERT_EQ(world.mSession->mCalls.size(), 1u) << "phase " << phase;
        EXPECT_EQ(world.mSession->mCalls[0].mWhat, "disconnect");
        EXPECT_EQ(world.mSession->mCalls[0].mValue, 5);
    }
}

class DepartureTest : public ::testing::Test
{
protected:
    DepartureTest()
    {
        mWorld.Rules().SetSessionMode(kSessionNetworked, true);
        mWorld.MakeForces({4, 4, 4});
        mWorld.Rules().AddPlayer(2, "Leaver");
        mWorld.Rules().mForcePlayer[2] = 2;
        // Force 2: one platoon with two live vehicles and one inactive, and
        // an empty platoon.
        AddPlatoon(500, 2, {true, true, false});
        AddPlatoon(501, 2, {});
    }

    void AddPlatoon(uint32_t id, int force, const std::vector<bool>& active)
    {
        auto* platoon = new gametest::FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mActive = true;
        mVehicles.Fill(*platoon, static_cast<int>(active.size()));
        for (size_t i = 0; i < active.size(); ++i) {
            platoon->mVehicles[i]->mId = id * 10 + static_cast<uint32_t>(i);
            platoon->mVehicles[i]->mActive = active[i];
        }
        mWorld.Objects().RegisterObject(platoon);
        MessageArg platoonId(id);
        mWorld.Rules().GetForce(force)->HandleMessage(kMsgAddPlatoon, &platoonId, nullptr);
    }

    // The vehicles that were sent damage 65535.
    std::vector<uint32_t> Destroyed() const
    {
        std::vector<uint32_t> ids;
        for (const gametest::SeenMessage& seen : mWorld.mRouter->mRouted)
            if (seen.mNumber == kMsgDamage && seen.mA1.GetUnsigned() == 65535u)
                ids.push_back(seen.mTarget.GetObject() != nullptr ? seen.mTarget.GetObject()->mId : 0);
        return ids;
    }

    phasetest::World mWorld;
    gametest::VehiclePool mVehicles;
};

TEST_F(DepartureTest, LeavingDuringTheBattleDestroysTheForce)
{
    ServerGameManager manager(kLoopbackHost);
    manager.SetGameStage(4);
    mWorld.mRouter->mRouted.clear();
    manager.OnUserLost(2);
    EXPECT_EQ(mWorld.mRouter->mRouted.front().mNumber, kMsgRemovePlayer);
    EXPECT_EQ(Destroyed(), (std::vector<uint32_t>{5000, 5001}));
}

TEST_F(DepartureTest, LeavingBeforeTheBattleIsOnlyAnnounced)
{
    ServerGameManager game(kLoopbackHost);
    game.SetGameStage(3);
    ServerBriefingManager briefing(kLoopbackHost);
    mWorld.mRouter->mRouted.clear();
    game.OnUserLost(2);
    briefing.OnUserLost(2);
    EXPECT_EQ(Sequence(*mWorld.mRouter), (std::vector<std::string>{"108", "108"}));
    EXPECT_STREQ(static_cast<const char*>(*mWorld.mRouter->mRouted[0].mA2.GetString()), "Leaver");
    EXPECT_TRUE(Destroyed().empty());
}

// A force nobody holds and no computer plays starts the battle empty.
TEST_F(DepartureTest, BattleStartPurgesUnheldForces)
{
    mWorld.Rules().mForcePlayer[2] = kNetIdIllegal;
    mWorld.Rules().mForceCount = 2;
    ServerGameManager manager(kLoopbackHost);
    manager.SetGameStage(4);
    EXPECT_EQ(Destroyed(), (std::vector<uint32_t>{5000, 5001}));

    mWorld.mRouter->mRouted.clear();
    mWorld.Rules().GetForce(2)->mComputer = true;
    manager.SetGameStage(4);
    EXPECT_TRUE(Destroyed().empty()) << "the computer plays it";
}

// Stage 2: the load messages with the mission's file, the set-up messages,
// then stage 3; a failed host load stops the broadcast and the session.
TEST(PhaseManagers, MissionLoadBroadcast)
{
    class FailingRouter : public gametest::SpyRouter
    {
    public:
        bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
        {
            if (number == mFailOn && WorldRules() != nullptr)
                WorldRules()->mLoadFailed = true;
            return SpyRouter::Route(kind, target, number, a1, a2);
        }
        int mFailOn = -1;
    };
    for (int failOn : {-1, kMsgLoadObjects}) {
        phasetest::World world;
        auto* router = new FailingRouter;
        router->mFailOn = failOn;
        world.Arb().mRouter = router;
        delete world.mRouter;
        world.mRouter = router;
        world.Rules().mMission.mMissionFile = "gorge1.qve";
        world.Rules().mPlayerIds = {0};
        ServerGameManager manager(kLoopbackHost);

        const bool done = manager.SetGameStage(2);
        if (failOn < 0) {
            EXPECT_TRUE(done);
            EXPECT_EQ(Sequence(*router),
                      (std::vector<std::string>{"121", "122", "123", "120", "12", "13", "14", "16", "15"}));
            EXPECT_STREQ(static_cast<const char*>(*router->mRouted[0].mA1.GetString()), "gorge1.qve");
            EXPECT_EQ(router->mRouted[4].mKind, kRouteAllObjects);
            EXPECT_EQ(router->mRouted[8].mKind, kRouteForce);
            EXPECT_EQ(router->mRouted[8].mTarget.GetInt(), -2);
            EXPECT_EQ(manager.GetGameStage(), 3);
            EXPECT_FALSE(manager.IsStopped());
            EXPECT_EQ(world.mSession->mShutdowns, 0);
        } else {
            EXPECT_FALSE(done);
            EXPECT_EQ(Sequence(*router), (std::vector<std::string>{"121", "122"}));
            EXPECT_EQ(world.mSession->mShutdowns, 1);
            EXPECT_EQ(manager.GetGameStage(), 2);
        }
    }
}

} // namespace phasemanagertest
