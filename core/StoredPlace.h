// Checks of the positions, headings and scales that mission files and saves
// give objects: what is not finite or lies far beyond any map is refused,
// so no later step turns or walks over it for ever.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/Quat.h"
#include "core/Vector3.h"

// No map reaches this far (the largest is 65536 units across).
inline constexpr float kFarthestCoordinate = 1.0e6f;
// Far beyond the size factor of any object.
inline constexpr float kLargestScale = 1000.0f;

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
