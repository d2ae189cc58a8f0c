// The routers' filter tables, case by case: each row is one message as a
// router sees it and the answer the filter must give.
#include "net/RouterFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameMessages.h"
#include "RecordingManager.h"

namespace {

// Players: the host (0) holds force 1, client 1 holds force 2, client 2
// holds force 3; force 4 is free and computer-controlled. Forces 1 and 2
// are team 1, 3 and 4 team 2.
RouteRules Rules(int8_t localPlayer, int localForce)
{
    // Fields not assigned below keep whatever RouteRules starts with, so a row can rely only on
    // what is set here. The two parameters choose whose view the table takes: Rules(1, 2) is
    // client 1 playing force 2, and Rules(0, 1) is the host playing force 1.
    RouteRules rules;
    rules.mLocalPlayerId = localPlayer;
    rules.mLocalForce = localForce;
    // The index is the force and the value is the network id of its holder, so holders[2] = 1 puts
    // client 1 on force 2. Forces 0 and 4 have kNetIdIllegal, meaning nobody holds them.
    const int8_t holders[5] = {kNetIdIllegal, 0, 1, 2, kNetIdIllegal};
    // Force 0 gets team 4, which no other force has, so a message to team 1 concerns forces 1 and
    // 2 only.
    const int teams[5] = {4, 1, 1, 2, 2};
    for (int f = 0; f < 5; ++f) {
        rules.mForcePlayer[f] = holders[f];
        rules.mForceTeam[f] = teams[f];
        // Every index from 0 to 4 exists, force 0 included. The row that refuses force 0 therefore
        // cannot rest on the force being absent or already held.
        rules.mForceExists[f] = true;
    }
    // Force 4 serves two purposes. Having no holder, it is the one a player may take, and being
    // computer-controlled, it is the one whose objects the host answers for while a client waits.
    rules.mForceComputer[4] = true;
    return rules;
}

// The state of the addressed object, flattened so that a row can give it as one braced list. The
// lists are positional, so a new member belongs at the end, or each list must change. A shorter
// list keeps the defaults for the rest: Object{true, 2, true, false} has owner 40 and is not
// awaiting.
struct Object
{
    bool exists = true;
    int force = 2;
    bool unit = false;
    bool actor = true;
    // The id of the unit the object belongs to. The objects below that have no owner use
    // 0xFFFFFFFF, and this is part of what separates a vehicle in a platoon from a loose object in
    // the position report rows.
    uint32_t owner = 40;
    bool awaiting = false;
};

// Besides the rows about a missing object, each row that is not addressed to one object carries
// this too, so its answer has to come from the target, the message number and the arguments.
const Object kNoObject{false, -1, false, false, 0xFFFFFFFFu, false};
// Force 2 is held by client 1. This is therefore the player's own vehicle in the client tests and
// a client's vehicle in the host tests.
const Object kVehicle2{true, 2, false, true, 40, false};
// The four platoons differ only in force, which covers each kind of holder: the host (1), client 1
// (2), client 2 (3) and the computer (4). Changing another field in one of them would blur what
// the order finished rows compare.
const Object kPlatoon1{true, 1, true, false, 0xFFFFFFFFu, false};
const Object kPlatoon2{true, 2, true, false, 0xFFFFFFFFu, false};
const Object kPlatoon3{true, 3, true, false, 0xFFFFFFFFu, false};
const Object kPlatoon4{true, 4, true, false, 0xFFFFFFFFu, false};
const Object kVehicle3{true, 3, false, true, 41, false};
// Same force as kVehicle2, but neither an actor nor owned by a unit. The pair shows that the lost
// target and position report answers depend on more than the force.
const Object kLoose2{true, 2, false, false, 0xFFFFFFFFu, false};
const Object kVehicle4{true, 4, false, true, 42, false};
// Equal to kLoose2 except for the last flag, and the only object here that is still waiting to be
// set up.
const Object kAwaiting2{true, 2, false, false, 0xFFFFFFFFu, true};

// One row of a table. It holds its arguments and object by value, so a row stays complete after
// the temporaries it was built from are gone, and Query can point into it.
struct Case
{
    const char* name;
    // Says how the target is to be read: a network id for kRouteMachine, a force number for
    // kRouteForce, a team number for kRouteTeam, an object for kRouteObject. For kRouteEverybody
    // the rows leave the target empty.
    int kind;
    MessageArg target;
    // A plain int, so that rows can also pass numbers with no message behind them, such as 126 and
    // 200.
    int symbol;
    // What the two arguments mean depends on the message. For kMsgSetForceSlot the first is the
    // player and the second the force, so Net(1), MessageArg(4) is client 1 taking force 4, and
    // Net(kNetIdIllegal), MessageArg(2) gives force 2 up. For chat the first is the sender.
    MessageArg a1;
    MessageArg a2;
    Object object;
    bool expected;
};

using nettest::Net;

// The id is the same in each object row. What tells the objects apart is the row's Object, which
// Query copies into the question, so no real object with this id is needed.
MessageArg Obj()
{
    return MessageArg(uint32_t{7});
}

// The result keeps pointers to the target and arguments inside the given case and does not copy
// them. The case must outlive the query, so do not keep a query built from a temporary Case beyond
// the expression that makes it.
RouteQuery Query(const Case& c)
{
    RouteQuery q;
    q.mKind = c.kind;
    q.mTarget = &c.target;
    q.mSymbol = c.symbol;
    q.mArg1 = &c.a1;
    q.mArg2 = &c.a2;
    q.mObject.mExists = c.object.exists;
    q.mObject.mForce = c.object.force;
    q.mObject.mIsUnit = c.object.unit;
    q.mObject.mIsActor = c.object.actor;
    // One flag feeds both fields, so no row describes an actor whose link is not ready yet.
    // Testing that state would need a separate member in Object.
    q.mObject.mActorLinkReady = c.object.actor;
    q.mObject.mOwnerUnitId = c.object.owner;
    q.mObject.mAwaitingInit = c.object.awaiting;
    return q;
}

// The filters take different parameters, so each test wraps its own in a lambda that takes just
// the query. EXPECT_EQ lets the loop go on after a wrong answer, so one run reports all failing
// rows of a table, each by its name.
template <class Filter>
void Check(const std::vector<Case>& cases, Filter filter)
{
    for (const Case& c : cases)
        EXPECT_EQ(filter(Query(c)), c.expected) << c.name;
}

// An empty argument, copied into rows as a target or argument that the message does not use.
const MessageArg kNone;

} // namespace

// A client's outgoing side. Holding the object's force is not enough to send: a move order to its
// own vehicle is refused here, and the next test expects it to be delivered on this machine. The
// reverse also occurs, as clearing a minefield and reporting a spotted object go out even for
// another force.
TEST(RouterFilters, ClientSendsWhatTheHostMustSee)
{
    // Client 1, holding force 2.
    const RouteRules rules = Rules(1, 2);
    // The force slot rows follow the holders table. Force 4 has no holder, so client 1 may take
    // it; force 1 is held by player 0, so it may not. Giving up works for force 2, its own, but
    // not for force 3, held by player 2. Index 9 lies outside the five forces and must be refused,
    // not looked up.
    const std::vector<Case> cases = {
        {"to this machine stays", kRouteMachine, Net(kNetIdLocalMachine), kMsgChat, Net(1), kNone, kNoObject, false},
        {"to its own id stays", kRouteMachine, Net(1), kMsgChat, Net(1), kNone, kNoObject, false},
        {"chat to everybody", kRouteEverybody, kNone, kMsgChat, Net(1), Net(0), kNoObject, true},
        {"a missing object", kRouteObject, Obj(), kMsgSetTargetPoint, kNone, kNone, kNoObject, false},
        {"another force's vehicle", kRouteObject, Obj(), kMsgSetTargetPoint, kNone, kNone, kVehicle3, false},
        {"but clearing its minefield", kRouteObject, Obj(), kMsgClearMinefield, kNone, kNone, kVehicle3, true},
        {"another force: only spotting", kRouteForce, MessageArg(3), kMsgForceSpottedObject, kNone, kNone, kNoObject,
         true},
        {"another force: not set-up", kRouteForce, MessageArg(3), kMsgSetupLock, MessageArg(1), kNone, kNoObject,
         false},
        {"an order never", kRouteObject, Obj(), kMsgOrderMove, kNone, kNone, kVehicle2, false},
        {"a position report never", kRouteObject, Obj(), kMsgReportPosition, kNone, kNone, kVehicle2, false},
        {"lost target of an actor", kRouteObject, Obj(), kMsgTargetLost, kNone, kNone, kVehicle2, true},
        {"lost target of a non-actor", kRouteObject, Obj(), kMsgTargetLost, kNone, kNone, kLoose2, false},
        {"cancel to a vehicle", kRouteObject, Obj(), kMsgOrderCancel, kNone, kNone, kVehicle2, true},
        {"cancel to a platoon", kRouteObject, Obj(), kMsgOrderCancel, kNone, kNone, kPlatoon2, false},
        {"place by force", kRouteForce, MessageArg(2), kMsgSetupPlacePlatoon, kNone, kNone, kNoObject, true},
        {"place to everybody", kRouteEverybody, kNone, kMsgSetupPlacePlatoon, kNone, kNone, kNoObject, false},
        {"give up own force", kRouteEverybody, kNone, kMsgSetForceSlot, Net(kNetIdIllegal), MessageArg(2), kNoObject,
         true},
        {"give up a force it does not hold", kRouteEverybody, kNone, kMsgSetForceSlot, Net(kNetIdIllegal),
         MessageArg(3), kNoObject, false},
        {"take a free force", kRouteEverybody, kNone, kMsgSetForceSlot, Net(1), MessageArg(4), kNoObject, true},
        {"take a held force", kRouteEverybody, kNone, kMsgSetForceSlot, Net(1), MessageArg(1), kNoObject, false},
        {"force index out of range", kRouteEverybody, kNone, kMsgSetForceSlot, Net(1), MessageArg(9), kNoObject,
         false},
        {"own mission status", kRouteEverybody, kNone, kMsgMissionStatus, Net(1), MessageArg(2), kNoObject, true},
        {"another's mission status", kRouteEverybody, kNone, kMsgMissionStatus, Net(2), MessageArg(2), kNoObject,
         false},
        {"password reply", kRouteMachine, Net(kNetIdServer), kMsgPasswordReply, kNone, kNone, kNoObject, true},
        {"number beyond the catalogue", kRouteEverybody, kNone, 126, kNone, kNone, kNoObject, false},
    };
    Check(cases, [&](const RouteQuery& q) { return routefilter::ClientShouldSend(rules, q); });
}

// The counterpart of the sending test. A message the host will send back must not also be
// delivered here, or it would take effect twice on this client.
TEST(RouterFilters, ClientDeliversLocallyWhatTheHostDoesNotEcho)
{
    const RouteRules rules = Rules(1, 2);
    // Read these rows beside the sending table. Placing a platoon by force is sent and not
    // delivered here, while placing to everybody is not sent and is delivered here. Chat is sent
    // and waits, because the host's peer test expects it to echo to its sender.
    const std::vector<Case> cases = {
        {"to another machine", kRouteMachine, Net(2), kMsgChat, kNone, kNone, kNoObject, false},
        {"to this machine", kRouteMachine, Net(kNetIdLocalMachine), kMsgPasswordRequest, kNone, kNone, kNoObject,
         true},
        {"chat waits for the echo", kRouteEverybody, kNone, kMsgChat, Net(1), kNone, kNoObject, false},
        {"damage waits for the host", kRouteObject, Obj(), kMsgDamage, kNone, kNone, kVehicle2, false},
        {"own order delivered", kRouteObject, Obj(), kMsgOrderMove, kNone, kNone, kVehicle2, true},
        {"own target list", kRouteObject, Obj(), kMsgAddTarget, kNone, kNone, kVehicle2, true},
        {"foreign target list", kRouteObject, Obj(), kMsgAddTarget, kNone, kNone, kVehicle3, false},
        {"placement by force waits", kRouteForce, MessageArg(2), kMsgSetupPlacePlatoon, kNone, kNone, kNoObject,
         false},
        {"placement otherwise here", kRouteEverybody, kNone, kMsgSetupPlacePlatoon, kNone, kNone, kNoObject, true},
        {"ready waits", kRouteEverybody, kNone, kMsgPlayerReady, Net(1), MessageArg(1), kNoObject, false},
        // Its own platoon's end it tells itself (and the host); another
        // force's end it hears once, from the host.
        {"own platoon's order finished", kRouteObject, Obj(), kMsgOrderFinished, kNone, kNone, kPlatoon2, true},
        {"another's order finished waits", kRouteObject, Obj(), kMsgOrderFinished, kNone, kNone, kPlatoon3, false},
        {"a computer's order finished waits", kRouteObject, Obj(), kMsgOrderFinished, kNone, kNone, kPlatoon4,
         false},
    };
    Check(cases, [&](const RouteQuery& q) { return routefilter::ClientShouldDeliverLocally(rules, q); });
}

TEST(RouterFilters, ClientAcceptsFromTheServer)
{
    const RouteRules rules = Rules(1, 2);
    // Here the client is the receiver, and the table complements the local one. The end of its own
    // platoon's order was already delivered here, so the copy from the host is refused. Cancel
    // splits as it does when sending: accepted for a vehicle, refused for a platoon.
    const std::vector<Case> cases = {
        {"for another machine", kRouteMachine, Net(2), kMsgGameStart, kNone, kNone, kNoObject, false},
        {"for this machine", kRouteMachine, Net(1), kMsgGameStart, kNone, kNone, kNoObject, true},
        {"an order", kRouteObject, Obj(), kMsgOrderMove, kNone, kNone, kVehicle2, false},
        {"an order finished", kRouteObject, Obj(), kMsgOrderFinished, kNone, kNone, kPlatoon2, false},
        {"cancel for a platoon", kRouteObject, Obj(), kMsgOrderCancel, kNone, kNone, kPlatoon2, false},
        {"cancel for a vehicle", kRouteObject, Obj(), kMsgOrderCancel, kNone, kNone, kVehicle2, true},
        {"chat", kRouteEverybody, kNone, kMsgChat, Net(0), kNone, kNoObject, true},
    };
    Check(cases, [&](const RouteQuery& q) { return routefilter::ClientShouldAcceptFromServer(rules, q); });
}

// Whether the host sends a message at all. Which clients then get it is a separate question, put
// to ServerIsForPeer in the next test.
TEST(RouterFilters, ServerSendsToClients)
{
    const RouteRules rules = Rules(0, 1);
    // The report rows differ in the object: kVehicle2 has owner 40 and is held back, while kLoose2
    // has no owner and goes out. Damage goes out for kVehicle2 but not for kAwaiting2, which is
    // not set up yet. A lock must be addressed to a force, since the same message to everybody is
    // refused.
    const std::vector<Case> cases = {
        {"to this machine", kRouteMachine, Net(kNetIdLocalMachine), kMsgChat, kNone, kNone, kNoObject, false},
        {"to the host itself", kRouteMachine, Net(0), kMsgChat, kNone, kNone, kNoObject, false},
        {"to a client", kRouteMachine, Net(2), kMsgGameStart, kNone, kNone, kNoObject, true},
        {"mission selection goes as 6002", kRouteEverybody, kNone, kMsgSelectMission, kNone, kNone, kNoObject, false},
        {"an order never", kRouteObject, Obj(), kMsgOrderMove, kNone, kNone, kVehicle2, false},
        {"report of a vehicle in a platoon", kRouteObject, Obj(), kMsgReportPosition, kNone, kNone, kVehicle2, false},
        {"report of a loose object", kRouteObject, Obj(), kMsgReportPosition, kNone, kNone, kLoose2, true},
        {"damage", kRouteObject, Obj(), kMsgDamage, MessageArg(5), kNone, kVehicle2, true},
        {"damage before the object is set up", kRouteObject, Obj(), kMsgDamage, MessageArg(5), kNone, kAwaiting2,
         false},
        {"game start to everybody", kRouteEverybody, kNone, kMsgGameStart, kNone, kNone, kNoObject, true},
        {"lock by force", kRouteForce, MessageArg(3), kMsgSetupLock, MessageArg(1), kNone, kNoObject, true},
        {"lock to everybody", kRouteEverybody, kNone, kMsgSetupLock, MessageArg(1), kNone, kNoObject, false},
    };
    Check(cases, [&](const RouteQuery& q) { return routefilter::ServerShouldSend(rules, q); });
}

TEST(RouterFilters, ServerChoosesEachPeer)
{
    const RouteRules rules = Rules(0, 1);
    // The answer here depends on two things a Case does not hold, so they are added beside it. The
    // expected answer stays in the inner Case.
    struct PeerCase
    {
        Case c;
        // The player who might receive the message, not the one who sent it.
        int8_t player;
        // True when the host is passing on a client's message, false when the message is the
        // host's own. The same message to the same player can get different answers for the two.
        bool relaying;
    };
    // The team rows go through both tables in Rules: team 1 includes force 2, held by player 1, so
    // he is reached, while player 2 holds only force 3 of team 2 and is not. For kPlatoon2 the
    // holder is player 1: a relayed mine order skips him and reaches player 2, but the host's own
    // mine order does reach him.
    const std::vector<PeerCase> cases = {
        {{"never the host", kRouteEverybody, kNone, kMsgChat, Net(1), kNone, kNoObject, false}, 0, false},
        {{"chat echoes to its sender", kRouteEverybody, kNone, kMsgChat, Net(1), kNone, kNoObject, true}, 1, true},
        {{"machine: the addressee", kRouteMachine, Net(2), kMsgGameStart, kNone, kNone, kNoObject, true}, 2, false},
        {{"machine: not another", kRouteMachine, Net(2), kMsgGameStart, kNone, kNone, kNoObject, false}, 1, false},
        {{"team 1 reaches force 2's holder", kRouteTeam, MessageArg(1), kMsgChat, kNone, kNone, kNoObject, true},
         1,
         false},
        {{"team 1 misses force 3's holder", kRouteTeam, MessageArg(1), kMsgChat, kNone, kNone, kNoObject, false},
         2,
         false},
        {{"vehicle moves to its holder: no", kRouteObject, Obj(), kMsgMoveVehicleToPlatoon, kNone, kNone, kVehicle2,
          false},
         1,
         false},
        {{"vehicle moves to others: yes", kRouteObject, Obj(), kMsgMoveVehicleToPlatoon, kNone, kNone, kVehicle2,
          true},
         2,
         false},
        {{"lost target first hand", kRouteObject, Obj(), kMsgTargetLost, kNone, kNone, kVehicle2, true}, 1, false},
        {{"lost target relayed back: no", kRouteObject, Obj(), kMsgTargetLost, kNone, kNone, kVehicle2, false},
         1,
         true},
        // A client's mine order runs where it was given; relayed back to
        // the giver it would start again there. The host's reaches all.
        {{"mine order not back to its giver", kRouteObject, Obj(), kMsgOrderPlaceMines, kNone, kNone, kPlatoon2, false},
         1,
         true},
        {{"mine order relayed to the others", kRouteObject, Obj(), kMsgOrderPlaceMines, kNone, kNone, kPlatoon2, true},
         2,
         true},
        {{"the host's mine order to the holder", kRouteObject, Obj(), kMsgOrderPlaceMines, kNone, kNone, kPlatoon2,
          true},
         1,
         false},
        {{"camouflage not back to its giver", kRouteObject, Obj(), kMsgOrderCamo, kNone, kNone, kPlatoon2, false},
         1,
         true},
        {{"removal not to the removed", kRouteEverybody, kNone, kMsgRemovePlayer, Net(2), kNone, kNoObject, false},
         2,
         false},
        {{"removal to the others", kRouteEverybody, kNone, kMsgRemovePlayer, Net(2), kNone, kNoObject, true},
         1,
         false},
    };
    // Check cannot be used, because the filter needs the player and the relaying flag of each row.
    // The query points into pc.c, which lives as long as the vector.
    for (const PeerCase& pc : cases)
        EXPECT_EQ(routefilter::ServerIsForPeer(rules, pc.player, Query(pc.c), pc.relaying), pc.c.expected)
            << pc.c.name;
}

// The host keeps for itself what concerns its own force or a computer force, and leaves to a
// client what that client's machine handles.
TEST(RouterFilters, ServerDeliversLocally)
{
    const RouteRules rules = Rules(0, 1);
    // The target list rows show the choice by force: force 2 is held by client 1, so the host does
    // not deliver, while force 4 is marked as a computer force, so it does. Order finished follows
    // the same split, with the host's own force 1 delivered as well. Damage is delivered even for
    // a client's vehicle.
    const std::vector<Case> cases = {
        {"to a client only", kRouteMachine, Net(2), kMsgGameStart, kNone, kNone, kNoObject, false},
        {"to the server id", kRouteMachine, Net(kNetIdServer), kMsgChat, kNone, kNone, kNoObject, true},
        {"target list of a client's vehicle", kRouteObject, Obj(), kMsgAddTarget, kNone, kNone, kVehicle2, false},
        {"target list of a computer force", kRouteObject, Obj(), kMsgAddTarget, kNone, kNone, kVehicle4, true},
        {"target list of a missing object", kRouteObject, Obj(), kMsgAddTarget, kNone, kNone, kNoObject, false},
        {"anything else", kRouteObject, Obj(), kMsgDamage, kNone, kNone, kVehicle2, true},
        // A client's platoon's end comes in its holder's report.
        {"own platoon's order finished", kRouteObject, Obj(), kMsgOrderFinished, kNone, kNone, kPlatoon1, true},
        {"a client's order finished waits", kRouteObject, Obj(), kMsgOrderFinished, kNone, kNone, kPlatoon2, false},
        {"a computer's order finished", kRouteObject, Obj(), kMsgOrderFinished, kNone, kNone, kPlatoon4, true},
    };
    Check(cases, [&](const RouteQuery& q) { return routefilter::ServerShouldDeliverLocally(rules, q); });
}

// Two separate questions about a message arriving from a client: whether the host takes it for
// itself, and whether it passes it on. One answer does not settle the other, so each filter has
// its own table.
TEST(RouterFilters, ServerAcceptsAndRelays)
{
    const RouteRules rules = Rules(0, 1);
    // A yes here says nothing about the sender's rights. kMsgLoadStart passes this table, yet the
    // sender test below refuses it from client 1.
    const std::vector<Case> accept = {
        {"to this machine", kRouteMachine, Net(kNetIdLocalMachine), kMsgChat, kNone, kNone, kNoObject, false},
        {"a load with a file name", kRouteEverybody, kNone, kMsgLoadStart, kNone, kNone, kNoObject, true},
        {"damage", kRouteObject, Obj(), kMsgDamage, kNone, kNone, kVehicle2, false},
        {"add player", kRouteEverybody, kNone, kMsgAddPlayer, Net(1), kNone, kNoObject, false},
        {"chat", kRouteEverybody, kNone, kMsgChat, Net(1), kNone, kNoObject, true},
        {"beyond the catalogue", kRouteEverybody, kNone, 200, kNone, kNone, kNoObject, false},
    };
    Check(accept, [&](const RouteQuery& q) { return routefilter::ServerShouldAcceptFromClient(rules, q); });
    // A message for the server ends at the host, while one for client 2 has to travel on.
    // Placement is relayed only in its by-force form, the same form that a client sends.
    const std::vector<Case> relay = {
        {"to the server", kRouteMachine, Net(kNetIdServer), kMsgChat, kNone, kNone, kNoObject, false},
        {"to another client", kRouteMachine, Net(2), kMsgChat, kNone, kNone, kNoObject, true},
        {"an order", kRouteObject, Obj(), kMsgOrderMove, kNone, kNone, kVehicle2, false},
        {"a position report", kRouteObject, Obj(), kMsgReportPosition, kNone, kNone, kVehicle2, false},
        {"placement by force", kRouteForce, MessageArg(2), kMsgSetupPlacePlatoon, kNone, kNone, kNoObject, true},
        {"placement otherwise", kRouteEverybody, kNone, kMsgSetupPlacePlatoon, kNone, kNone, kNoObject, false},
    };
    Check(relay, [&](const RouteQuery& q) { return routefilter::ServerShouldRelay(rules, q); });
}

// The hostile cases: each message a client (id 1, holding force 2) could
// forge, and what it may really send.
TEST(RouterFilters, ServerChecksEachSender)
{
    // The rules are the host's view, with local player 0. The sender is handed to the filter
    // separately, so his rights must be judged by the forces he holds and not by the local
    // player's.
    const RouteRules rules = Rules(0, 1);
    // Two checks recur: the player named in the message must be the sender, and the force
    // addressed must be his. Chat naming player 2 is refused from player 1, and support may be
    // bought for force 2 but not for force 3. Targets that reach beyond his force, such as
    // kEveryForce or every object, are refused too. Minefields and spotting are the exceptions,
    // matching what the client's sending table lets out.
    const std::vector<Case> cases = {
        {"forged 109 taking a held force", kRouteEverybody, kNone, kMsgSetForceSlot, Net(1), MessageArg(1), kNoObject,
         false},
        {"109 freeing another's force", kRouteEverybody, kNone, kMsgSetForceSlot, Net(kNetIdIllegal), MessageArg(3),
         kNoObject, false},
        {"109 taking a free force", kRouteEverybody, kNone, kMsgSetForceSlot, Net(1), MessageArg(4), kNoObject, true},
        {"109 freeing its own force", kRouteEverybody, kNone, kMsgSetForceSlot, Net(kNetIdIllegal), MessageArg(2),
         kNoObject, true},
        {"109 for another player", kRouteEverybody, kNone, kMsgSetForceSlot, Net(2), MessageArg(4), kNoObject, false},
        {"109 taking the neutral force", kRouteEverybody, kNone, kMsgSetForceSlot, Net(1), MessageArg(0), kNoObject,
         false},
        {"111 for another id", kRouteEverybody, kNone, kMsgMissionStatus, Net(2), MessageArg(2), kNoObject, false},
        {"111 for itself", kRouteEverybody, kNone, kMsgMissionStatus, Net(1), MessageArg(2), kNoObject, true},
        {"106 for another id", kRouteEverybody, kNone, kMsgPlayerReady, Net(0), MessageArg(1), kNoObject, false},
        {"92 in another's name", kRouteEverybody, kNone, kMsgChat, Net(2), kNone, kNoObject, false},
        {"92 in its own name", kRouteEverybody, kNone, kMsgChat, Net(1), kNone, kNoObject, true},
        {"121 load from a client", kRouteEverybody, kNone, kMsgLoadStart, kNone, kNone, kNoObject, false},
        {"120 from a client", kRouteEverybody, kNone, kMsgPostLoad, kNone, kNone, kNoObject, false},
        {"107 from a client", kRouteEverybody, kNone, kMsgAddPlayer, Net(1), kNone, kNoObject, false},
        {"116 from a client", kRouteEverybody, kNone, kMsgSetForcePoints, MessageArg(2), MessageArg(50), kNoObject,
         false},
        {"buy support for its force", kRouteForce, MessageArg(2), kMsgSetupBuySupport, kNone, kNone, kNoObject, true},
        {"buy support for another force", kRouteForce, MessageArg(3), kMsgSetupBuySupport, kNone, kNone, kNoObject,
         false},
        {"buy support to everybody", kRouteEverybody, kNone, kMsgSetupBuySupport, kNone, kNone, kNoObject, false},
        {"reset to every force", kRouteForce, MessageArg(kEveryForce), kMsgSetupReset, kNone, kNone, kNoObject,
         false},
        {"order to its own vehicle", kRouteObject, Obj(), kMsgSetTargetPoint, kNone, kNone, kVehicle2, true},
        {"order to a foreign vehicle", kRouteObject, Obj(), kMsgSetTargetPoint, kNone, kNone, kVehicle3, false},
        {"minefield of another force", kRouteObject, Obj(), kMsgClearMinefield, kNone, kNone, kVehicle3, true},
        {"every object", kRouteAllObjects, kNone, kMsgSetTargetPoint, kNone, kNone, kNoObject, false},
        {"spotting for another force", kRouteForce, MessageArg(3), kMsgForceSpottedObject, kNone, kNone, kNoObject,
         true},
        {"cancel to its platoon", kRouteObject, Obj(), kMsgOrderCancel, kNone, kNone, Object{true, 2, true, false}, false},
    };
    // The 1 is the id of the client the message came from, the same for all rows. A row for
    // another sender would need its own call.
    Check(cases, [&](const RouteQuery& q) { return routefilter::ServerIsSenderAllowed(rules, 1, q); });
}
