// The arbiter's camera: making it at mission load and answering whether it
// (or any object) sees another.
#include <cmath>
#include <new>

#include "app/GameApp.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAtlas.h"
#include "units/Unit.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

constexpr float kMinHeight = 5.0f;
constexpr float kMaxHeight = 200.0f;
const Vector3 kStart(1000.0f, 1000.0f, 50.0f);

} // namespace

Observer* Arbiter::CreateObserver()
{
    // Allocation failure gives null instead of an exception, so callers must expect a null camera.
    auto* camera = new (std::nothrow) Observer;
    if (camera == nullptr)
        return nullptr;
    Terrain* terrain = WorldTerrain();
    // Without a terrain or its atlas the camera keeps the map limits it was constructed with.
    if (const TerrainAtlas* atlas = terrain != nullptr ? terrain->GetAtlas() : nullptr) {
        float minX = 0.0f;
        float minY = 0.0f;
        float maxX = 0.0f;
        float maxY = 0.0f;
        atlas->GetFocusBounds(minX, minY, maxX, maxY);
        camera->SetMapLimits(Vector2(minX, minY), Vector2(maxX, maxY));
    }
    camera->SetMinHeight(kMinHeight);
    camera->SetMaxHeight(kMaxHeight);
    camera->mPosition = kStart;
    camera->mForce = WorldRules() != nullptr ? WorldRules()->mLocalForce : 0;
    ObjectManager* objects = WorldObjects();
    // The id has to be set before RegisterObject is called. Without an object manager the camera
    // is returned unregistered.
    if (camera->mId == kNoObjectId && objects != nullptr)
        camera->mId = objects->NextObjectId(true);
    camera->mGameName = "Observer";
    if (objects != nullptr)
        objects->RegisterObject(camera);

    const Force* force = WorldLocalForce();
    const Unit* platoon = force != nullptr && force->GetPlatoonCount() > 0 ? force->GetPlatoon(0) : nullptr;
    if (platoon != nullptr) {
        camera->StartFollowing(platoon->mId);
        const float h = platoon->mHeading;
        // The copy is needed because x is overwritten before y is worked out. The heading is in
        // radians: at a quarter turn, an offset of (0, -10) becomes (10, 0).
        const Vector3 offset = camera->mFollowOffset;
        camera->mFollowOffset.x = offset.x * std::cos(h) - offset.y * std::sin(h);
        camera->mFollowOffset.y = offset.x * std::sin(h) + offset.y * std::cos(h);
    }
    return camera;
}

bool Arbiter::HasLineOfSight(GameObject* observer, uint32_t target)
{
    ObjectManager* objects = WorldObjects();
    Terrain* terrain = WorldTerrain();
    if (observer == nullptr || objects == nullptr)
        return false;
    PhysicalObject* seen = objects->FindCollidable(target);
    if (seen == nullptr)
        return false;

    Vector3 point = seen->mPosition;
    // Ground objects are aimed at relative to the terrain, not to their own z: over ground at 30,
    // a box 5 high gives 31.
    if ((seen->mFlags & (kFlagRotaryWing | kFlagFixedWing)) == 0 && terrain != nullptr)
        point.z = terrain->GetHeight(point) + 0.2f * (seen->mBox.mMax.z - seen->mBox.mMin.z);
    float width = 0.0f;
    float height = 0.0f;
    // A terrain is required here, so without one nothing is seen; HasLineOfSightToPoint merely
    // skips its ground test.
    if (terrain == nullptr || !terrain->GetWorldSize(width, height))
        return false;
    if (point.x < 0.0f || point.x > width || point.y < 0.0f || point.y > height)
        return false;

    Vector3 eye = observer->mPosition;
    // The flag must be tested before the cast, as only then is there a box. The eye moves to the
    // box's top along the object's own up axis: a top of 2 at scale 1.5 lifts an upright observer
    // by 3.
    if ((observer->mFlags & kFlagVisibleObject) != 0) {
        const auto* visible = static_cast<const VisibleObject*>(observer);
        eye += observer->mOrientation.Rotate(Vector3(0.0f, 0.0f, visible->mBox.mMax.z * observer->mScale.z));
    }

    const Vector3 toTarget = point - eye;
    // Squared distances are compared, which gives the same order without square roots.
    const float targetSquared = toTarget.Dot(toTarget);
    Vector3 hit;
    if (terrain->IntersectSegment(eye, point, hit)) {
        const Vector3 toHit = hit - eye;
        if (toHit.Dot(toHit) < targetSquared)
            return false;
    }

    // The ray runs from the eye (0) to the target point (1): anything picked
    // before 1 stands between them.
    float along = 0.0f;
    const PhysicalObject* picked = objects->PickObject(eye, toTarget, along, false, observer, false, 1.0f);
    if (picked == nullptr)
        return true;
    // The target's own body may be hit before the target point is reached, so it must not count as
    // an obstacle.
    if (picked == seen)
        return true;
    return along >= 1.0f;
}

bool Arbiter::HasLineOfSightToPoint(GameObject* vehicle, const Vector3& point)
{
    ObjectManager* objects = WorldObjects();
    if (vehicle == nullptr)
        return false;
    const Vector3 eye = vehicle->mPosition;
    const Vector3 toPoint = point - eye;
    // Without an object manager only the ground can block the view.
    if (objects != nullptr) {
        // The ray runs from the eye (0) to the point (1).
        float along = 0.0f;
        const PhysicalObject* picked = objects->PickObject(eye, toPoint, along, false, vehicle, false, 1.0f);
        if (picked != nullptr && along < 1.0f) {
            const Vector3 at = picked->mPosition;
            constexpr float kSame = 0.0001f;
            // Tested per axis with a small tolerance, since the point may be a computed copy of
            // the object's position. An object 0.00005 off still counts as being there; one 0.01
            // off blocks.
            const bool atPoint = std::fabs(at.x - point.x) <= kSame && std::fabs(at.y - point.y) <= kSame &&
                                 std::fabs(at.z - point.z) <= kSame;
            if (!atPoint)
                return false;
        }
    }
    Terrain* terrain = WorldTerrain();
    Vector3 hit;
    if (terrain != nullptr && terrain->IntersectSegment(eye, point, hit)) {
        const Vector3 toHit = hit - eye;
        // Strictly nearer, so a point lying on the ground does not hide itself: a hit at distance
        // 50 for a point at 50 compares 2500 with 2500 and passes.
        if (toHit.Dot(toHit) < toPoint.Dot(toPoint))
            return false;
    }
    return true;
}
