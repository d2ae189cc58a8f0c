// Shared by the two aircraft: the attitude each sets from Euler angles every
// tick, keeping its velocity in world axes, and the heights their bands are
// measured between.
#pragma once

#include "core/Quat.h"
#include "core/Vector3.h"
#include "terrain/Terrain.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

// The orientation becomes the rotation of the angles (heading, pitch, roll);
// the inverse follows and the body velocity is recomputed from the world
// velocity the object had.
inline void SetFlightAttitude(PhysicalObject& object, float heading, float pitch, float roll)
{
    const Vector3 world = object.GetWorldVelocity();
    object.mOrientation.FromEulerAngles(Vector3(heading, pitch, roll));
    const Quat& q = object.mOrientation;
    object.mWorldToBody = Quat(-q.x, -q.y, -q.z, q.w);
    object.mVelocity = object.mWorldToBody.Rotate(world);
}

// -1 to 1; a value that is not a number counts as 0.
inline float ClampUnit(float value)
{
    if (value != value)
        return 0.0f;
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

// The object's z plus the lowest z of its model box (scaled).
inline float GetBottomHeight(const PhysicalObject& object)
{
    return object.mPosition.z + object.mBoxMin.z * object.mScale.z;
}

// The higher of the surface and the water level under the point; 0 without
// a terrain.
inline float GroundOrWaterHeight(const Vector3& point)
{
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return 0.0f;
    const float surface = terrain->GetSurfaceHeight(point);
    const float water = terrain->GetWaterLevel();
    return surface > water ? surface : water;
}
