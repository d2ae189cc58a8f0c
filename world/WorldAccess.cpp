/*
 * Looks up values of the running mission through its managers, and gives a fixed fallback when the
 * manager or the application is absent, so callers need no check of their own for that.
 */
#include "world/WorldAccess.h"

#include "game/RulesEngine.h"
#include "world/ObjectManager.h"
#include "world/WorldSettings.h"

int32_t WorldMapExtent()
{
    const ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->mMapExtent : 0;
}

void RefusedRepeatedly(std::string_view kind, std::string_view line)
{
    // Static, so the counts made without a world last across calls.
    static RepeatedRefusals noWorld;
    ObjectManager* objects = WorldObjects();
    (objects != nullptr ? objects->mRefusals : noWorld).Refused(kind, line);
}

Force* WorldLocalForce()
{
    const RulesEngine* rules = WorldRules();
    return rules != nullptr ? rules->GetLocalForce() : nullptr;
}

int WorldLocalForceSlot()
{
    const RulesEngine* rules = WorldRules();
    return rules != nullptr ? rules->mLocalForce : -1;
}

WorldSettings WorldOptions()
{
    return gGameApp != nullptr ? gGameApp->GetWorldSettings() : WorldSettings{};
}
