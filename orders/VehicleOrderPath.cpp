// The vehicle controller's reachability test: whether a vehicle needs a
// planned path to its station point rather than driving straight at it.
// The move order also asks it when it blends station points.
#include <cmath>

#include "orders/VehicleOrderController.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

bool VehicleOrderController::NeedsPath(const Vector2& p, const Vector2& x, Actor* vehicle)
{
    if (vehicle == nullptr)
        return false;
    const float factor = gGameApp != nullptr ? gGameApp->mConsoleValues.mSpeedScale : 1.0f;
    const float v = vehicle->mSpeedLimit * factor;
    const Vector2 d = p - x;
    // Close stations are driven to directly.
    if (d.x * d.x + d.y * d.y <= 3.0f * v * v)
        return false;
    const bool fixedWing = (vehicle->mFlags & kFlagFixedWing) != 0;
    const bool air = fixedWing || (vehicle->mFlags & kFlagRotaryWing) != 0;
    Terrain* terrain = WorldTerrain();
    const ContainmentInfo* containment = terrain != nullptr ? terrain->mPathFinder.GetRecord(air) : nullptr;
    if (containment == nullptr)
        return false;
    int32_t area = -1;
    int32_t stationArea = -1;
    if (!containment->FindAreaContaining(x, area))
        return !fixedWing && !containment->FindAreaContaining(p, stationArea);
    if (containment->IsSegmentClear(area, x, p))
        return false;
    ObjectManager* objects = WorldObjects();
    const Unit* platoon = objects != nullptr ? objects->FindUnit(vehicle->mOwnerUnitId) : nullptr;
    // The column flag is the platoon's column formation.
    if (platoon != nullptr && platoon->mFormation == 2)
        return !containment->FindAreaContaining(p, stationArea);
    int32_t inner = -1;
    if (fixedWing || containment->FindInnerAreaAt(x, area, inner))
        return false;
    return true;
}
