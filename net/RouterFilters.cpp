// The filter tables. Each table lists, per message number, the rule that
// decides it; numbers a table does not list take its "other" row. The kind
// checks in front of each table come first. Numbers outside 0..125 are
// refused by every filter: no table has a row for them.
#include "net/RouterFilters.h"

#include <array>
#include <initializer_list>

#include "game/GameMessages.h"

namespace {

constexpr int kSymbols = 126;

enum Rule : uint8_t
{
    kOther = 0,       // the table's row for other numbers (yes)
    kNo,              // never
    kActorLink,       // 40: an Actor whose link allows it
    kNotUnit,         // 49: the object exists and is not a Unit
    kForceRouteOnly,  // 97-99, 102: only with kRouteForce
    kNotForceRoute,   // 97-99, 102 on the client's delivery: unless kRouteForce
    kSlotClaim,       // 109
    kOwnArg1,         // argument 1 names this machine (or the sender)
    kLocalForceObject,// the object exists and belongs to the local force
    kUnownedObject,   // 45: exists, not a Unit, no owning platoon
    kEchoOrNotHolder, // 40, 55-56, 67-68, 90 on the peer filter: yes unless relaying, then as 49
    kNotHolder,       // 49, 80, 82, 83: exists and the player does not hold its force
    kNotArg1,         // 108: every player but argument 1
};

struct Row
{
    int mFirst;
    int mLast;
};

using Table = std::array<Rule, kSymbols>;

constexpr void Mark(Table& table, std::initializer_list<Row> rows, Rule rule)
{
    for (const Row& row : rows)
        for (int n = row.mFirst; n <= row.mLast; ++n)
            table[n] = rule;
}

constexpr Table MakeClientSend()
{
    Table t{};
    Mark(t,
         {{0, 5}, {7, 20}, {24, 31}, {34, 35}, {41, 46}, {48, 48}, {50, 54}, {57, 62}, {71, 73}, {81, 81},
          {84, 88}, {91, 91}, {93, 93}, {95, 96}, {107, 108}, {113, 119}, {124, 125}},
         kNo);
    Mark(t, {{40, 40}}, kActorLink);
    Mark(t, {{49, 49}}, kNotUnit);
    Mark(t, {{97, 99}, {102, 102}}, kForceRouteOnly);
    Mark(t, {{109, 109}}, kSlotClaim);
    Mark(t, {{111, 111}}, kOwnArg1);
    return t;
}

constexpr Table MakeClientDeliver()
{
    Table t{};
    Mark(t,
         {{9, 9}, {11, 16}, {18, 18}, {24, 29}, {41, 42}, {63, 66}, {69, 73}, {77, 79}, {81, 81}, {91, 92},
          {100, 101}, {103, 109}, {111, 111}, {113, 119}, {124, 125}},
         kNo);
    // 47: the end of another force's order comes from the host, which
    // hears it from the machine that holds that force; this machine's own
    // copy of the end (its vehicles answer the same queries) is not told
    // twice.
    Mark(t, {{47, 47}, {80, 80}, {82, 88}}, kLocalForceObject);
    Mark(t, {{97, 99}, {102, 102}}, kNotForceRoute);
    return t;
}

constexpr Table MakeClientAccept()
{
    Table t{};
    Mark(t, {{26, 29}, {47, 48}, {50, 52}, {57, 62}, {70, 70}, {77, 77}, {84, 88}, {96, 96}}, kNo);
    Mark(t, {{49, 49}}, kNotUnit);
    return t;
}

constexpr Table MakeServerSend()
{
    Table t{};
    Mark(t,
         {{0, 5}, {7, 7}, {10, 10}, {19, 20}, {22, 22}, {26, 31}, {35, 35}, {43, 44}, {46, 48}, {50, 52},
          {57, 62}, {70, 70}, {77, 77}, {84, 88}, {96, 96}, {110, 110}},
         kNo);
    Mark(t, {{40, 40}}, kActorLink);
    Mark(t, {{45, 45}}, kUnownedObject);
    Mark(t, {{49, 49}}, kNotUnit);
    Mark(t, {{97, 99}, {102, 102}}, kForceRouteOnly);
    return t;
}

constexpr Table MakeServerPeer()
{
    Table t{};
    // A client delivers its own mine, camouflage and dig-in orders as it
    // gives them: relayed back, they would start the order again there.
    Mark(t, {{40, 40}, {55, 56}, {67, 68}, {90, 90}}, kEchoOrNotHolder);
    Mark(t, {{49, 49}, {80, 80}, {82, 83}}, kNotHolder);
    Mark(t, {{108, 108}}, kNotArg1);
    return t;
}

constexpr Table MakeServerAccept()
{
    Table t{};
    Mark(t,
         {{0, 5}, {7, 20}, {22, 22}, {24, 31}, {34, 35}, {41, 47}, {50, 54}, {57, 62}, {71, 73}, {81, 81},
          {84, 88}, {91, 91}, {93, 96}, {107, 108}, {110, 110}, {113, 119}, {124, 125}},
         kNo);
    return t;
}

constexpr Table MakeServerSender()
{
    Table t{};
    Mark(t, {{49, 49}}, kNotUnit);
    Mark(t, {{97, 99}, {102, 102}}, kForceRouteOnly);
    Mark(t, {{106, 106}}, kOwnArg1);
    Mark(t, {{109, 109}}, kSlotClaim);
    return t;
}

constexpr Table MakeServerRelay()
{
    Table t{};
    Mark(t, {{45, 45}, {47, 47}, {50, 52}, {57, 62}, {70, 70}, {77, 77}, {84, 88}}, kNo);
    Mark(t, {{97, 99}, {102, 102}}, kForceRouteOnly);
    return t;
}

constexpr Table kClientSend = MakeClientSend();
constexpr Table kClientDeliver = MakeClientDeliver();
constexpr Table kClientAccept = MakeClientAccept();
constexpr Table kServerSend = MakeServerSend();
constexpr Table kServerPeer = MakeServerPeer();
constexpr Table kServerAccept = MakeServerAccept();
constexpr Table kServerSender = MakeServerSender();
constexpr Table kServerRelay = MakeServerRelay();

bool IsSymbol(int symbol)
{
    return symbol >= 0 && symbol < kSymbols;
}

bool IsForceSlot(int force)
{
    return force >= 0 && force < 5;
}

int8_t NetIdOf(const MessageArg* arg)
{
    return arg != nullptr ? arg->GetNetworkID() : kNetIdIllegal;
}

int IntOf(const MessageArg* arg)
{
    return arg != nullptr ? arg->GetInt() : 0;
}

// The machine a kRouteMachine target names.
int8_t MachineOf(const RouteQuery& q)
{
    return NetIdOf(q.mTarget);
}

bool ExistsNotUnit(const RouteQuery& q)
{
    return q.mObject.mExists && !q.mObject.mIsUnit;
}

bool HoldsForce(const RouteRules& rules, int8_t player, int force)
{
    return IsForceSlot(force) && rules.mForcePlayer[force] == player;
}

// 109: free a slot the player holds (argument 1 -6), or take a free slot
// (argument 1 the player).
bool IsFairSlotClaim(const RouteRules& rules, int8_t player, const RouteQuery& q, bool clientSide)
{
    const int8_t who = NetIdOf(q.mArg1);
    const int force = IntOf(q.mArg2);
    // Slot 0 is the neutral force: no player takes or gives it up.
    if (!IsForceSlot(force) || force == 0)
        return false;
    if (who == kNetIdIllegal)
        return clientSide ? force == rules.mLocalForce : HoldsForce(rules, player, force);
    return who == player && rules.mForcePlayer[force] == kNetIdIllegal;
}

} // namespace

int RouteRules::HeldForce(int8_t player) const
{
    for (int force = 1; force < 5; ++force)
        if (mForcePlayer[force] == player)
            return force;
    return -1;
}

namespace routefilter {

bool ClientShouldSend(const RouteRules& rules, const RouteQuery& q)
{
    if (!IsSymbol(q.mSymbol))
        return false;
    if (q.mKind == kRouteMachine && (MachineOf(q) == kNetIdLocalMachine || MachineOf(q) == rules.mLocalPlayerId))
        return false;
    if (q.mKind == kRouteObject) {
        if (!q.mObject.mExists)
            return false;
        if (q.mObject.mForce != rules.mLocalForce)
            return q.mSymbol == kMsgClearMinefield;
    }
    if (q.mKind == kRouteForce && IntOf(q.mTarget) != rules.mLocalForce)
        return q.mSymbol == kMsgForceSpottedObject || q.mSymbol == kMsgForceLostObject;
    switch (kClientSend[q.mSymbol]) {
    case kNo:
        return false;
    case kActorLink:
        return q.mObject.mIsActor && q.mObject.mActorLinkReady;
    case kNotUnit:
        return ExistsNotUnit(q);
    case kForceRouteOnly:
        return q.mKind == kRouteForce;
    case kSlotClaim:
        return IsFairSlotClaim(rules, rules.mLocalPlayerId, q, true);
    case kOwnArg1:
        return NetIdOf(q.mArg1) == rules.mLocalPlayerId;
    // Other numbers, and rules that only other tables use.
    case kOther:
    case kNotForceRoute:
    case kLocalForceObject:
    case kUnownedObject:
    case kEchoOrNotHolder:
    case kNotHolder:
    case kNotArg1:
        break;
    }
    return true;
}

bool ClientShouldDeliverLocally(const RouteRules& rules, const RouteQuery& q)
{
    if (!IsSymbol(q.mSymbol))
        return false;
    if (q.mKind == kRouteMachine && MachineOf(q) != kNetIdLocalMachine && MachineOf(q) != rules.mLocalPlayerId)
        return false;
    switch (kClientDeliver[q.mSymbol]) {
    case kNo:
        return false;
    case kLocalForceObject:
        return q.mObject.mExists && q.mObject.mForce == rules.mLocalForce;
    case kNotForceRoute:
        return q.mKind != kRouteForce;
    // Other numbers, and rules that only other tables use.
    case kOther:
    case kActorLink:
    case kNotUnit:
    case kForceRouteOnly:
    case kSlotClaim:
    case kOwnArg1:
    case kUnownedObject:
    case kEchoOrNotHolder:
    case kNotHolder:
    case kNotArg1:
        break;
    }
    return true;
}

bool ClientShouldAcceptFromServer(const RouteRules& rules, const RouteQuery& q)
{
    if (!IsSymbol(q.mSymbol))
        return false;
    if (q.mKind == kRouteMachine && MachineOf(q) != rules.mLocalPlayerId)
        return false;
    switch (kClientAccept[q.mSymbol]) {
    case kNo:
        return false;
    case kNotUnit:
        return ExistsNotUnit(q);
    // Other numbers, and rules that only other tables use.
    case kOther:
    case kActorLink:
    case kForceRouteOnly:
    case kNotForceRoute:
    case kSlotClaim:
    case kOwnArg1:
    case kLocalForceObject:
    case kUnownedObject:
    case kEchoOrNotHolder:
    case kNotHolder:
    case kNotArg1:
        break;
    }
    return true;
}

bool ServerShouldSend(const RouteRules&, const RouteQuery& q)
{
    if (!IsSymbol(q.mSymbol))
        return false;
    if (q.mKind == kRouteMachine) {
        const int8_t machine = MachineOf(q);
        if (machine == kNetIdLocalMachine || machine == kNetIdServer || machine == 0)
            return false;
    }
    switch (kServerSend[q.mSymbol]) {
    case kNo:
        return false;
    case kActorLink:
        return q.mObject.mIsActor && q.mObject.mActorLinkReady;
    case kUnownedObject:
        return ExistsNotUnit(q) && q.mObject.mOwnerUnitId == 0xFFFFFFFFu;
    case kNotUnit:
        return ExistsNotUnit(q);
    case kForceRouteOnly:
        return q.mKind == kRouteForce;
    // Other numbers, and rules that only other tables use.
    case kOther:
    case kNotForceRoute:
    case kSlotClaim:
    case kOwnArg1:
    case kLocalForceObject:
    case kEchoOrNotHolder:
    case kNotHolder:
    case kNotArg1:
        break;
    }
    // An object still awaiting its initial state reaches the others in
    // its 10004 instead.
    return q.mKind != kRouteObject || !q.mObject.mAwaitingInit;
}

bool ServerIsForPeer(const RouteRules& rules, int8_t player, const RouteQuery& q, bool relaying)
{
    if (player == 0 || !IsSymbol(q.mSymbol))
        return false;
    if (q.mKind == kRouteMachine)
        return MachineOf(q) == player;
    if (q.mKind == kRouteTeam) {
        const int team = IntOf(q.mTarget);
        for (int force = 1; force < 5; ++force)
            if (rules.mForcePlayer[force] == player && rules.mForceTeam[force] == team)
                return true;
        return false;
    }
    const bool notHolder = q.mObject.mExists && !HoldsForce(rules, player, q.mObject.mForce);
    switch (kServerPeer[q.mSymbol]) {
    case kEchoOrNotHolder:
        return !relaying || notHolder;
    case kNotHolder:
        return notHolder;
    case kNotArg1:
        return NetIdOf(q.mArg1) != player;
    // Other numbers, and rules that only other tables use.
    case kOther:
    case kNo:
    case kActorLink:
    case kNotUnit:
    case kForceRouteOnly:
    case kNotForceRoute:
    case kSlotClaim:
    case kOwnArg1:
    case kLocalForceObject:
    case kUnownedObject:
        break;
    }
    return true;
}

bool ServerShouldDeliverLocally(const RouteRules& rules, const RouteQuery& q)
{
    if (!IsSymbol(q.mSymbol))
        return false;
    if (q.mKind == kRouteMachine) {
        const int8_t machine = MachineOf(q);
        return machine == 0 || machine == kNetIdServer || machine == kNetIdLocalMachine;
    }
    // A client's platoon ends its order on the client, which reports it;
    // the host's own copy of that end would be told a second time.
    if (q.mKind == kRouteObject && q.mSymbol == kMsgOrderFinished && q.mObject.mExists &&
        IsForceSlot(q.mObject.mForce)) {
        const int force = q.mObject.mForce;
        const int8_t holder = rules.mForcePlayer[force];
        return force == rules.mLocalForce || rules.mForceComputer[force] || holder == kNetIdIllegal ||
               holder == rules.mLocalPlayerId;
    }
    if (q.mKind == kRouteObject && q.mSymbol >= kMsgTargetChanged && q.mSymbol <= kMsgResetTarget) {
        if (!q.mObject.mExists)
            return false;
        const int force = q.mObject.mForce;
        if (force == rules.mLocalForce)
            return true;
        return IsForceSlot(force) && rules.mForceExists[force] && rules.mForceComputer[force];
    }
    return true;
}

bool ServerShouldAcceptFromClient(const RouteRules&, const RouteQuery& q)
{
    if (!IsSymbol(q.mSymbol))
        return false;
    if (q.mKind == kRouteMachine && MachineOf(q) == kNetIdLocalMachine)
        return false;
    return kServerAccept[q.mSymbol] != kNo;
}

bool ServerIsSenderAllowed(const RouteRules& rules, int8_t sender, const RouteQuery& q)
{
    if (!IsSymbol(q.mSymbol))
        return false;
    const int held = rules.HeldForce(sender);
    switch (q.mKind) {
    case kRouteObject:
        if (!q.mObject.mExists || !HoldsForce(rules, sender, q.mObject.mForce))
            return q.mSymbol == kMsgClearMinefield;
        break;
    case kRouteForce:
        if (held < 0 || IntOf(q.mTarget) != held)
            return q.mSymbol == kMsgForceSpottedObject || q.mSymbol == kMsgForceLostObject;
        break;
    case kRouteAllObjects:
        return false;
    default:
        break;
    }
    // The catalogue's sender rules come before the table.
    switch (GetMessageSenderRule(q.mSymbol)) {
    case kSenderServerOnly:
        return false;
    case kSenderOwnSlot:
        if (NetIdOf(q.mArg1) != sender)
            return false;
        break;
    case kSenderSlotClaim:
        return IsFairSlotClaim(rules, sender, q, false);
    case kSenderOwnForce:
        // Set-up messages only by force route to the sender's own force.
        if (q.mKind != kRouteForce || held < 0 || IntOf(q.mTarget) != held)
            return false;
        break;
    case kSenderAny:
        break;
    }
    switch (kServerSender[q.mSymbol]) {
    case kNotUnit:
        return ExistsNotUnit(q);
    case kForceRouteOnly:
        return q.mKind == kRouteForce;
    case kOwnArg1:
        return NetIdOf(q.mArg1) == sender;
    case kSlotClaim:
        return IsFairSlotClaim(rules, sender, q, false);
    // Other numbers, and rules that only other tables use.
    case kOther:
    case kNo:
    case kActorLink:
    case kNotForceRoute:
    case kLocalForceObject:
    case kUnownedObject:
    case kEchoOrNotHolder:
    case kNotHolder:
    case kNotArg1:
        break;
    }
    return true;
}

bool ServerShouldRelay(const RouteRules&, const RouteQuery& q)
{
    if (!IsSymbol(q.mSymbol))
        return false;
    if (q.mKind == kRouteMachine && (MachineOf(q) == kNetIdServer || MachineOf(q) == 0))
        return false;
    switch (kServerRelay[q.mSymbol]) {
    case kNo:
        return false;
    case kForceRouteOnly:
        return q.mKind == kRouteForce;
    // Other numbers, and rules that only other tables use.
    case kOther:
    case kActorLink:
    case kNotUnit:
    case kNotForceRoute:
    case kSlotClaim:
    case kOwnArg1:
    case kLocalForceObject:
    case kUnownedObject:
    case kEchoOrNotHolder:
    case kNotHolder:
    case kNotArg1:
        break;
    }
    return true;
}

} // namespace routefilter
