// The part of a mission start that the shell's start and the journal's
// replay share.
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/Router.h"

void Arbiter::SendPostLoadMessages(const std::function<void()>& afterEachSetUpStep)
{
    // Handlers may switch the session; the router is looked up each time.
    const auto route = [this](int kind, int number) {
        MessageArg target;
        MessageArg a1;
        MessageArg a2;
        if (Router* router = GetRouter())
            router->Route(kind, &target, number, &a1, &a2);
    };
    const auto step = [&afterEachSetUpStep]() {
        if (afterEachSetUpStep)
            afterEachSetUpStep();
    };
    route(kRouteEverybody, kMsgPostLoad);
    route(kRouteAllObjects, kMsgWorldLoaded);
    step();
    route(kRouteEverybody, kMsgTerrainChanged);
    step();
    route(kRouteAllObjects, kMsgUnitsLoaded);
    step();
    // Every vehicle's weapons and order controller: without them nothing
    // drives, spots or fires.
    route(kRouteAllObjects, kMsgCreateWeapons);
    step();
    MessageArg a1;
    MessageArg a2;
    SendToForce(kEveryForce, kMsgForcesLoaded, &a1, &a2);
    step();
}
