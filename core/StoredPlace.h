// Checks of the positions, headings, scales and motion that mission files,
// saves and peers give objects: what is not finite or lies far beyond any
// map is refused, so no later step turns or walks over it for ever. The
// targets of orders are brought onto the map instead.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "core/Quat.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

// No map reaches this far (the largest is 65536 units across).
inline constexpr float kFarthestCoordinate = 1.0e6f;
// Far beyond the size factor of any object.
inline constexpr float kLargestScale = 1000.0f;
// Far beyond anything that moves or turns: aircraft fly a few hundred units
// a second and every body's own limits lie near that, and no body turns
// more than a few times a second.
inline constexpr float kFastestSpeed = 1.0e4f; // units per second
inline constexpr float kFastestSpin = 1.0e3f;  // radians per second
inline constexpr float kFastestAcceleration = 1.0e4f; // units per second squared

inline bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool IsFinite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Why a stored position cannot be used, or null when it can: every part
// finite and within kFarthestCoordinate and, with a known map extent (more
// than 0), x and y no further than one extent outside the map, as aircraft
// come in from beyond its edge.
inline const char* StoredPositionFault(const Vector3& p, int32_t mapExtent)
{
    if (!IsFinite(p))
        return "is not a finite number";
    if (std::fabs(p.x) > kFarthestCoordinate || std::fabs(p.y) > kFarthestCoordinate ||
        std::fabs(p.z) > kFarthestCoordinate)
        return "lies beyond any map";
    if (mapExtent > 0) {
        const float extent = static_cast<float>(mapExtent);
        if (p.x < -extent || p.x > 2.0f * extent || p.y < -extent || p.y > 2.0f * extent)
            return "lies outside the map";
    }
    return nullptr;
}

// Why a stored scale cannot be used, or null when it can: every factor
// finite and no larger than kLargestScale either way.
inline const char* StoredScaleFault(const Vector3& s)
{
    if (!IsFinite(s))
        return "is not a finite number";
    if (std::fabs(s.x) > kLargestScale || std::fabs(s.y) > kLargestScale || std::fabs(s.z) > kLargestScale)
        return "is too large";
    return nullptr;
}

// Why a stored or sent velocity cannot be used, or null when it can: every
// part finite and no faster than kFastestSpeed either way.
inline const char* StoredSpeedFault(const Vector3& v)
{
    if (!IsFinite(v))
        return "is not a finite number";
    if (std::fabs(v.x) > kFastestSpeed || std::fabs(v.y) > kFastestSpeed || std::fabs(v.z) > kFastestSpeed)
        return "is too fast";
    return nullptr;
}

// The same for a spin (angular velocity), against kFastestSpin.
inline const char* StoredSpinFault(const Vector3& w)
{
    if (!IsFinite(w))
        return "is not a finite number";
    if (std::fabs(w.x) > kFastestSpin || std::fabs(w.y) > kFastestSpin || std::fabs(w.z) > kFastestSpin)
        return "is too fast";
    return nullptr;
}

// Why a stored point on the ground (a route or station point) cannot be
// used, or null when it can: as a position at height 0.
inline const char* StoredPointFault(const Vector2& p, int32_t mapExtent)
{
    return StoredPositionFault(Vector3(p.x, p.y, 0.0f), mapExtent);
}

// An order's target brought onto the map: false, leaving it unchanged, when
// a part is not finite; otherwise, with a known map extent (more than 0), x
// and y are brought inside 0 .. extent, and every part inside
// kFarthestCoordinate either way. Targets on the map stay as they are.
inline bool ClampTargetToMap(Vector3& p, int32_t mapExtent)
{
    if (!IsFinite(p))
        return false;
    const auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    p.x = clamp(p.x, -kFarthestCoordinate, kFarthestCoordinate);
    p.y = clamp(p.y, -kFarthestCoordinate, kFarthestCoordinate);
    p.z = clamp(p.z, -kFarthestCoordinate, kFarthestCoordinate);
    if (mapExtent > 0) {
        const float extent = static_cast<float>(mapExtent);
        p.x = clamp(p.x, 0.0f, extent);
        p.y = clamp(p.y, 0.0f, extent);
    }
    return true;
}

inline bool ClampTargetToMap(Vector2& p, int32_t mapExtent)
{
    Vector3 point(p.x, p.y, 0.0f);
    if (!ClampTargetToMap(point, mapExtent))
        return false;
    p = Vector2(point.x, point.y);
    return true;
}

// An aim point (of a gun, a shell or a bomb) brought onto the map as an
// order's target is, and with a known map extent no further above or below
// it than the map is wide: no shell flies longer than it takes to cross the
// map. False, leaving it unchanged, when a part is not finite.
inline bool ClampAimPointToMap(Vector3& p, int32_t mapExtent)
{
    if (!ClampTargetToMap(p, mapExtent))
        return false;
    if (mapExtent > 0) {
        const float extent = static_cast<float>(mapExtent);
        p.z = p.z < -extent ? -extent : (p.z > extent ? extent : p.z);
    }
    return true;
}

// Why a stored or given limit (a top speed, acceleration or turn rate)
// cannot be used, or null when it can: finite, not below 0 and no larger
// than largest. A negative limit would turn the clamp it feeds inside out.
inline const char* StoredLimitFault(float limit, float largest)
{
    if (!std::isfinite(limit))
        return "is not a finite number";
    if (limit < 0.0f)
        return "is negative";
    if (limit > largest)
        return "is too large";
    return nullptr;
}

inline const char* StoredLimitFault(const Vector3& limit, float largest)
{
    for (float part : {limit.x, limit.y, limit.z})
        if (const char* fault = StoredLimitFault(part, largest))
            return fault;
    return nullptr;
}

// Why a stored or sent offset from a point (an aim error) cannot be used,
// or null when it can: every part finite and within kFarthestCoordinate.
inline const char* StoredOffsetFault(const Vector3& d)
{
    return StoredPositionFault(d, 0);
}

// Why a stored orientation cannot be used, or null when it can: every part
// finite and, as a rotation's parts are at most 1, well within 1.5 (room
// for any drift from unit length).
inline const char* StoredOrientationFault(const Quat& q)
{
    if (!IsFinite(q))
        return "is not a finite number";
    constexpr float kLargestPart = 1.5f;
    if (std::fabs(q.x) > kLargestPart || std::fabs(q.y) > kLargestPart || std::fabs(q.z) > kLargestPart ||
        std::fabs(q.w) > kLargestPart)
        return "is not a rotation";
    return nullptr;
}

// Headings of up to this many turns either way are kept as stored.
inline constexpr float kStoredTurns = 16.0f;

// A stored heading, in whatever unit a whole turn is: false when it is not
// finite; one beyond kStoredTurns turns either way is brought inside one
// turn by whole turns (fmod, keeping its sign); the rest stay as they are,
// so files that play today play alike.
inline bool ReduceStoredHeading(float& heading, float turn)
{
    if (!std::isfinite(heading))
        return false;
    if (std::fabs(heading) > kStoredTurns * turn)
        heading = std::fmod(heading, turn);
    return true;
}
