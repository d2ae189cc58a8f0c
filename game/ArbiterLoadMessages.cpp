// The part of a mission start that the shell's start and the journal's
// replay share.
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/Router.h"

void Arbiter::SendPostLoadMessages()
{
    // Handlers may switch the session; the router is looked up each time.
    const auto route = [this](int kind, int number) {
        MessageArg target;
        MessageArg a1;
        MessageArg a2;
        if (Router* router = GetRouter())
            router->Route(kind, &target, number, &a1, &a2);
    };
    route(kRouteEverybody, kMsgPostLoad);
    route(kRouteAllObjects, kMsgWorldLoaded);
    route(kRouteEverybody, kMsgTerrainChanged);
    route(kRouteAllObjects, kMsgUnitsLoaded);
    route(kRouteAllObjects, kMsgCreateWeapons);
    MessageArg a1;
    MessageArg a2;
    SendToForce(kEveryForce, kMsgForcesLoaded, &a1, &a2);
}
