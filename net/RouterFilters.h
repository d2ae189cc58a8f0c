// The routers' message filters: plain functions of the routing values and of
// what the router knows about the target object and the players. Each is a
// check of the routing kind, then a table by message number (the tables in
// RouterFilters.cpp read row by row like the rules they encode).
#pragma once

#include <cstdint>

#include "game/MessageArg.h"

// What the router found out about a kRouteObject target (all false or -1
// when there is no such object).
struct RouteObjectFacts
{
    bool mExists = false;
    uint32_t mId = 0xFFFFFFFFu;
    int32_t mForce = -1;
    bool mIsUnit = false;
    bool mIsActor = false;
    // The owning platoon's id; 0xFFFFFFFF for none.
    uint32_t mOwnerUnitId = 0xFFFFFFFFu;
    // An Actor whose target link allows message 40 to go out.
    bool mActorLinkReady = false;
    // The id is among the router's objects awaiting their initial state.
    bool mAwaitingInit = false;
};

// The rules engine's values the filters read, copied once per message.
struct RouteRules
{
    int8_t mLocalPlayerId = 0;
    int32_t mLocalForce = -1;
    // Per force slot 0..4, the holder's network id (kNetIdIllegal: nobody).
    int8_t mForcePlayer[5] = {kNetIdIllegal, kNetIdIllegal, kNetIdIllegal, kNetIdIllegal, kNetIdIllegal};
    int32_t mForceTeam[5] = {4, 4, 4, 4, 4};
    bool mForceExists[5] = {};
    bool mForceComputer[5] = {};

    // The force 1..4 the player holds, -1 for none.
    int HeldForce(int8_t player) const;
};

// One message as the filters see it.
struct RouteQuery
{
    int mKind = 0;
    const MessageArg* mTarget = nullptr;
    int mSymbol = 0;
    const MessageArg* mArg1 = nullptr;
    const MessageArg* mArg2 = nullptr;
    RouteObjectFacts mObject;
};

namespace routefilter {

// Client side.
bool ClientShouldSend(const RouteRules& rules, const RouteQuery& q);
bool ClientShouldDeliverLocally(const RouteRules& rules, const RouteQuery& q);
bool ClientShouldAcceptFromServer(const RouteRules& rules, const RouteQuery& q);

// Server side.
bool ServerShouldSend(const RouteRules& rules, const RouteQuery& q);
bool ServerIsForPeer(const RouteRules& rules, int8_t player, const RouteQuery& q, bool relaying);
bool ServerShouldDeliverLocally(const RouteRules& rules, const RouteQuery& q);
bool ServerShouldAcceptFromClient(const RouteRules& rules, const RouteQuery& q);
// Whether a client may have sent this message: the sender rules, plus the
// messages only the host originates (107, 108, 110, 113-116, 120-125), the
// own-id rule for 92, 106 and 111, and set-up messages 97-104 only to the
// sender's own force. Logs nothing; the router logs the refusal.
bool ServerIsSenderAllowed(const RouteRules& rules, int8_t sender, const RouteQuery& q);
bool ServerShouldRelay(const RouteRules& rules, const RouteQuery& q);

} // namespace routefilter
