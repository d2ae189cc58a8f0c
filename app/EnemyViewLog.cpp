/*
 * Logs enemy vehicles as they enter, stay in and leave the 3D view. Each look walks the object
 * manager's vehicles, asks the camera and then the screen projection whether a vehicle shows, and
 * compares the answer with the map of vehicles already reported. That map makes the three cases
 * distinct: no entry means newly in view, an entry means a repeat or a departure.
 */
#include "app/EnemyViewLog.h"

#include <cmath>

#include "app/GameApp.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "core/LogStream.h"
#include "game/RulesEngine.h"
#include "units/Actor.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// Where the vehicle shows in the current viewport; false when it is behind
// the camera or outside the rectangle.
bool OnScreen(const Actor& vehicle, int left, int top, int right, int bottom, int& x, int& y)
{
    const Viewport* viewport = gRenderer.mCurrentViewport;
    if (viewport == nullptr)
        return false;
    const Observer* camera = WorldCamera();
    const Vector3 toVehicle = vehicle.mPosition - camera->mPosition;
    // The dot product with the camera's forward axis is zero or less for a point beside or behind
    // it; such a point could still project into the rectangle.
    if (toVehicle.Dot(camera->mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f))) <= 0.0f)
        return false;
    float screen[2] = {0.0f, 0.0f};
    gRenderer.ProjectToScreen(*viewport, vehicle.mPosition, screen);
    // Converting NaN or infinity to int is undefined, so those stop here.
    if (!std::isfinite(screen[0]) || !std::isfinite(screen[1]))
        return false;
    // Floor rather than truncation: -0.4 becomes -1 and stays outside a view starting at 0, where
    // a plain cast would give 0.
    x = static_cast<int>(std::floor(screen[0]));
    y = static_cast<int>(std::floor(screen[1]));
    return x >= left && x < right && y >= top && y < bottom;
}

} // namespace

void EnemyViewLog::Update(float now, int viewLeft, int viewTop, int viewRight, int viewBottom)
{
    // Entries from a later time would hold back new lines: with 300 stored and now at 5, the
    // difference of -295 is below the repeat interval.
    if (now < mLast)
        mShown.clear();
    // Stored before the early return, so a clock that jumps back is noticed on the strategic map
    // too.
    mLast = now;
    const ObjectManager* objects = WorldObjects();
    const RulesEngine* rules = WorldRules();
    const Observer* camera = WorldCamera();
    if (objects == nullptr || rules == nullptr || camera == nullptr || gGameApp == nullptr ||
        gGameApp->mViewMode != 0)
        return;
    const int32_t localTeam = rules->GetLocalForceTeam();
    for (int32_t i = 0; i < objects->mVehicles.mCount; ++i) {
        const Actor* vehicle = objects->mVehicles.mData[i];
        if (vehicle == nullptr || rules->GetForceTeam(vehicle->mForce) == localTeam)
            continue;
        int x = 0;
        int y = 0;
        // The order matters: x and y are set only by the last test, and are read only when all
        // four hold.
        const bool shown = vehicle->mActive && vehicle->mDamageState != PhysicalObject::kDestroyed &&
                           camera->CanSeeObject(vehicle->mId) &&
                           OnScreen(*vehicle, viewLeft, viewTop, viewRight, viewBottom, x, y);
        const auto last = mShown.find(vehicle->mId);
        if (!shown) {
            if (last != mShown.end()) {
                gLogStream << "View: enemy vehicle " << vehicle->mId << " out of view after " << now << " s\n";
                gLogStream.Flush();
                mShown.erase(last);
            }
            continue;
        }
        if (last != mShown.end() && now - last->second < kRepeatSeconds)
            continue;
        const float distance = (vehicle->mPosition - camera->mPosition).Length();
        gLogStream << "View: enemy vehicle " << vehicle->mId << " in view at " << x << "," << y << ", "
                   << static_cast<int>(distance) << " units away, after " << now << " s\n";
        gLogStream.Flush();
        // Holds the time of the last line, not of the last look, so the interval runs from line to
        // line: after 12.0, a look at 12.6 is silent and one at 13.0 logs.
        mShown[vehicle->mId] = now;
    }
}
