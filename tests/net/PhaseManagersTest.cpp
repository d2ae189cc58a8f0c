// The phase managers: which types each decodes at each battle stage, what
// their hooks ask of the session, what a newcomer to the lobby is told and
// in which order, the host's mission-load broadcast, and the vehicles a
// departing player loses.
#include "app/ShellInputHandler.h"
#include "game/FakeUnits.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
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
#include "net/MissionLoadWorld.h"
#include "net/ObjectMessages.h"
#include "world/WorldAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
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

// Forces 1 and 2 are allies against force 3; force 2's player leaves, and
// later the allies win. Every copy then lists force 2 as lost.
TEST_F(DepartureTest, ALeaverHasLostEvenWhenItsAllyWins)
{
    mWorld.Rules().CreateForce(3, 2, "Enemy", false);
    mWorld.Rules().SetForceTeam(3, 5);
    mWorld.Rules().mForceCount = 3;
    mWorld.mRouter->mDeliver = true;
    ServerGameManager manager(kLoopbackHost);
    manager.SetGameStage(4);
    manager.OnUserLost(2);
    EXPECT_EQ(mWorld.Rules().GetForce(2)->mResult, Force::kLost);
    EXPECT_EQ(mWorld.Rules().GetForce(1)->mResult, 0);

    // The mission's rule: the side with armour left wins, every force of it.
    for (int force : {1, 2})
        mWorld.Arb().DeclareVictory(force);
    mWorld.Arb().DeclareDefeat(3);
    EXPECT_EQ(mWorld.Rules().GetForce(1)->mResult, Force::kWon);
    EXPECT_EQ(mWorld.Rules().GetForce(2)->mResult, Force::kLost);
    EXPECT_EQ(mWorld.Rules().GetForce(3)->mResult, Force::kLost);
    mWorld.Rules().CheckVictory();
    EXPECT_TRUE(mWorld.Rules().mMissionDecided);
}

// What a leaving player's force comes to on one copy: each vehicle's
// damage state, the force's result, and what the report counts and marks.
struct LeaverOutcome
{
    std::vector<int32_t> damage;
    int32_t result = 0;
    int32_t live = 0;
    std::vector<bool> marked;
    bool operator==(const LeaverOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LeaverOutcome& outcome)
{
    out << "damage";
    for (int32_t state : outcome.damage)
        out << " " << state;
    out << ", result " << outcome.result << ", live " << outcome.live << ", marked";
    for (bool mark : outcome.marked)
        out << " " << mark;
    return out;
}

// Force 2's player leaves the battle with a platoon of two live vehicles,
// one not yet in the battle (inactive) and one destroyed earlier; the force
// had the result given. The host settles the departure when the link goes
// (through the router, which carries it to every copy left); the leaver's
// own copy hears nothing more and settles it itself, sending nothing.
LeaverOutcome SettleLeavingForce2(bool onHost, int32_t resultBefore)
{
    phasetest::World world;
    world.Rules().SetSessionMode(kSessionNetworked, onHost);
    world.MakeForces({4, 4, 4});
    world.Rules().AddPlayer(2, "Leaver");
    world.Rules().mForcePlayer[2] = 2;
    gametest::VehiclePool vehicles;
    auto* platoon = new gametest::FakeUnit;
    platoon->mId = 500;
    platoon->mForce = 2;
    platoon->mActive = true;
    vehicles.Fill(*platoon, 3, 1);
    for (int i = 0; i < 4; ++i) {
        platoon->mVehicles[i]->mId = 5000 + static_cast<uint32_t>(i);
        platoon->mVehicles[i]->mActive = i != 2;
    }
    world.Objects().RegisterObject(platoon);
    MessageArg platoonId(500u);
    world.Rules().GetForce(2)->HandleMessage(kMsgAddPlatoon, &platoonId, nullptr);
    world.Rules().GetForce(2)->mResult = resultBefore;
    world.Arb().FillForceRoster();

    if (onHost) {
        world.mRouter->mDeliver = true;
        ServerGameManager manager(kLoopbackHost);
        manager.SetGameStage(4);
        manager.OnUserLost(2);
    } else {
        world.Rules().mLocalForce = 2;
        world.Rules().mLocalPlayerId = 2;
        ShellInputHandler input;
        input.mFrontEndStatus = 3;
        input.AnswerDialog(true);
        EXPECT_EQ(world.mSession->mShutdowns, 1);
        for (const gametest::SeenMessage& seen : world.mRouter->mRouted)
            EXPECT_TRUE(seen.mNumber != kMsgDamage && seen.mNumber != kMsgForceResult)
                << "the leaver's copy routed message " << seen.mNumber;
    }
    world.Arb().UpdateRosterVehicleCounts();
    LeaverOutcome outcome;
    for (int i = 0; i < 4; ++i)
        outcome.damage.push_back(platoon->mVehicles[i]->mDamageState);
    outcome.result = world.Rules().GetForce(2)->mResult;
    outcome.live = world.Rules().mRoster->mRows[2].mVehiclesLive;
    for (int i = 0; i < Unit::kVehicleSlots; ++i)
        outcome.marked.push_back(world.Rules().mRoster->IsVehicleLost(2, 0, i));
    return outcome;
}

// The leaver's report and the host's say the same of the leaving force:
// every vehicle in the battle destroyed and marked, the force lost unless
// it had a result already.
TEST(LeaverSettlement, TheLeaversCopyCountsTheLeavingForceAsTheHostDoes)
{
    using State = PhysicalObject;
    struct Case
    {
        const char* name;
        int32_t before;
        int32_t after;
    };
    const Case cases[] = {
        {"undecided", Force::kUndecided, Force::kLost},
        {"won before leaving", Force::kWon, Force::kWon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LeaverOutcome host = SettleLeavingForce2(true, c.before);
        const LeaverOutcome leaver = SettleLeavingForce2(false, c.before);
        EXPECT_EQ(leaver, host);
        const LeaverOutcome expected{{State::kDestroyed, State::kDestroyed, State::kIntact, State::kDestroyed},
                                     c.after,
                                     1,
                                     {true, true, false, true, false}};
        EXPECT_EQ(host, expected);
    }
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

// ---- the host's mission load ----

// Each vehicle of a force's placed platoon as a machine holds it: its id,
// whether its order controller runs, and the weapons attached to it.
struct Equipment
{
    uint32_t vehicle;
    bool controller;
    std::vector<uint32_t> weapons;
    bool operator==(const Equipment&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Equipment& e)
{
    out << "vehicle " << e.vehicle << (e.controller ? " with" : " without") << " controller, weapons";
    for (uint32_t id : e.weapons)
        out << " " << id;
    return out;
}

std::vector<Equipment> EquipmentOf(loadworld::LoadWorld& world, int force)
{
    std::vector<Equipment> equipment;
    const Unit* platoon = world.Platoon(force);
    if (platoon == nullptr)
        return equipment;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = platoon->GetVehicle(slot);
        if (vehicle == nullptr)
            continue;
        Equipment e{vehicle->mId, vehicle->mController != nullptr && vehicle->mController->IsEnabled(), {}};
        for (uint32_t w = 0; w < vehicle->mWeaponCount && w < Actor::kWeaponSlots; ++w) {
            const Weapon* weapon = vehicle->mWeapons[w];
            if (weapon != nullptr && world.Objects().FindObject(weapon->mId) == weapon && weapon->mAttached &&
                weapon->mOwnerId == vehicle->mId)
                e.weapons.push_back(weapon->mId);
        }
        equipment.push_back(e);
    }
    return equipment;
}

// What a single-player start routes from its load up to the battle's start.
std::vector<loadworld::Routed> SinglePlayerLoad(const TempFolder& folder)
{
    loadworld::LoadWorld world(folder, loadworld::Role::kSinglePlayer);
    EXPECT_TRUE(world.mApp.StartMission());
    std::vector<loadworld::Routed> routed = world.Routes();
    const auto start = std::find_if(routed.begin(), routed.end(),
                                    [](const loadworld::Routed& r) { return r.number == kMsgGameStart; });
    EXPECT_NE(start, routed.end());
    routed.erase(start, routed.end());
    return routed;
}

// Stage 2 on the host loads the mission as a single-player start does,
// message for message, and asks the players whether they have loaded. Every
// tank of both sides then has its order controller and its gun, on the host
// and on a client that takes in what the host sent it; each platoon is
// steered by the machine of its force's player.
TEST(PhaseManagers, MissionLoadEquipsEveryVehicleOnEveryMachine)
{
    TempFolder folder;
    loadworld::WriteMission(folder);
    const std::vector<loadworld::Routed> singlePlayer = SinglePlayerLoad(folder);
    ASSERT_FALSE(singlePlayer.empty());

    std::vector<loadworld::Wired> wire;
    std::vector<Equipment> hostEquipment[2];
    {
        loadworld::LoadWorld host(folder, loadworld::Role::kHost);
        size_t routedBeforeCheck = 0;
        int loadChecks = 0;
        host.mHost.mOnSend = [&](const NetworkMessage& message) {
            if (message.Type() == LoadCheckRequest().Type() && loadChecks++ == 0)
                routedBeforeCheck = host.Routes().size();
        };
        EXPECT_TRUE(host.mHost.SetGameStage(2));
        EXPECT_EQ(host.mHost.GetGameStage(), 3);
        EXPECT_FALSE(host.mHost.IsStopped());
        EXPECT_EQ(host.mSession->mShutdowns, 0);
        ASSERT_EQ(loadChecks, 1) << "one check for the one client";
        const std::vector<loadworld::Routed> hostLoad(host.Routes().begin(),
                                                      host.Routes().begin() + static_cast<std::ptrdiff_t>(routedBeforeCheck));
        EXPECT_EQ(hostLoad, singlePlayer);

        for (int force : {1, 2}) {
            SCOPED_TRACE(force);
            hostEquipment[force - 1] = EquipmentOf(host, force);
            ASSERT_EQ(hostEquipment[force - 1].size(), static_cast<size_t>(loadworld::kTanksPerPlatoon));
            for (const Equipment& e : hostEquipment[force - 1]) {
                EXPECT_TRUE(e.controller) << e;
                EXPECT_EQ(e.weapons.size(), 1u) << e;
            }
        }
        EXPECT_NE(host.Platoon(1)->mOrderController, nullptr) << "the host steers its own platoon";
        EXPECT_EQ(host.Platoon(2)->mOrderController, nullptr) << "the client steers its own platoon";
        wire = host.mHost.mSent;
    }

    loadworld::LoadWorld client(folder, loadworld::Role::kClient);
    // As the client's game phase begins.
    client.mClient.SetGameStage(2);
    client.Receive(wire);
    for (int force : {1, 2})
        EXPECT_EQ(EquipmentOf(client, force), hostEquipment[force - 1]) << "force " << force;
    EXPECT_NE(client.Platoon(2)->mOrderController, nullptr) << "the client steers its own platoon";
    EXPECT_EQ(client.Platoon(1)->mOrderController, nullptr) << "the host steers its own platoon";
    // Its load done, the client answers the check with the mission's stamp.
    ASSERT_EQ(client.mClient.mSent.size(), 1u);
    CommBuffer reply = phasetest::Payload(client.mClient.mSent[0].bytes);
    const LoadCheckReply loaded(kChannelServerLink, reply);
    ASSERT_TRUE(loaded.IsValid());
    EXPECT_EQ(loaded.mStamp, static_cast<uint32_t>(loadworld::kStamp));
}

// A host whose own load fails at 121, 122 or 123 goes no further: nothing
// after the failed step is routed, nobody is asked whether they loaded, no
// vehicle is made, and the session shuts down.
TEST(PhaseManagers, AFailedHostLoadStopsTheBroadcastAndTheSession)
{
    struct Case
    {
        const char* name;
        int failsAt;
        std::function<void(loadworld::LoadWorld&)> spoil;
    };
    const Case cases[] = {
        {"another mission's date stamp", kMsgLoadStart,
         [](loadworld::LoadWorld& w) { w.Rules().mMission.mDateStamp = loadworld::kStamp + 1; }},
        {"objects not read", kMsgLoadObjects, [](loadworld::LoadWorld& w) { w.mApp.mCreateWorldResult = false; }},
        {"terrain not read", kMsgLoadTerrain,
         [](loadworld::LoadWorld& w) { w.mApp.mLoadMissionDataResult = false; }},
    };
    TempFolder folder;
    loadworld::WriteMission(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadworld::LoadWorld host(folder, loadworld::Role::kHost);
        c.spoil(host);
        EXPECT_FALSE(host.mHost.SetGameStage(2));
        ASSERT_FALSE(host.Routes().empty());
        EXPECT_EQ(host.Routes().back().number, c.failsAt);
        for (const loadworld::Wired& w : host.mHost.mSent)
            EXPECT_NE(w.type, LoadCheckRequest().Type());
        EXPECT_EQ(host.Platoon(1)->GetVehicleCount(), 0u);
        EXPECT_GE(host.mSession->mShutdowns, 1);
        EXPECT_EQ(host.mHost.GetGameStage(), 2);
    }
}

} // namespace phasemanagertest
