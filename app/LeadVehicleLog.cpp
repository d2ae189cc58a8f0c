/*
 * Writes a log line for the lead vehicle of the platoon the camera follows, when that vehicle
 * changes or has moved far enough since its last line. Update keeps the logged id and place
 * between calls.
 */
#include "app/LeadVehicleLog.h"

#include <cmath>

#include "core/LogStream.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// The platoon's first vehicle that is not destroyed, as the follow camera
// takes its reference.
const Actor* LeadVehicle(const Unit& platoon)
{
    for (const Actor* vehicle : platoon.mVehicles)
        if (vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed)
            return vehicle;
    return nullptr;
}

} // namespace

void LeadVehicleLog::Update(float now)
{
    if (now < mLast)
        mVehicleId = kNoObjectId;
    // Stored before the early returns, so a clock that jumps back is noticed even while the camera
    // follows nothing.
    mLast = now;
    const Observer* camera = WorldCamera();
    const ObjectManager* objects = WorldObjects();
    if (camera == nullptr || objects == nullptr || !camera->mFollowing)
        return;
    const Unit* platoon = objects->FindUnit(camera->mFollowUnitId);
    const Actor* lead = platoon != nullptr ? LeadVehicle(*platoon) : nullptr;
    if (lead == nullptr)
        return;
    const float x = lead->mPosition.x;
    const float y = lead->mPosition.y;
    // After a line at 500,500, a vehicle at 560,580 is hypot(60, 80) = 100 away, which is not
    // below the step, so it logs again.
    if (lead->mId == mVehicleId && std::hypot(x - mX, y - mY) < kStepUnits)
        return;
    mVehicleId = lead->mId;
    mX = x;
    mY = y;
    gLogStream << "View: following vehicle " << lead->mId << " of platoon " << platoon->mId << " at "
               << static_cast<int>(x) << "," << static_cast<int>(y) << " after " << now << " s\n";
    gLogStream.Flush();
}
