// Distances between points: squared, on the ground plane and in space, and
// the planar distance through FastSqrt's tables. The differences are taken
// first, then the squares summed x, y, z in that order.
#pragma once

#include "core/FastSqrt.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

inline float DistanceSquared(const Vector2& a, const Vector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

inline float DistanceSquared(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

inline float FastDistance(const Vector2& a, const Vector2& b)
{
    return FastSqrt(DistanceSquared(a, b));
}
