// A road painted onto the terrain. Only what the terrain asks of it is
// declared so far: the centre line that feeds the road network, the points
// read from the mission file, and the near test of the surface-kind query.
// The road itself is built with the other terrain features.
#pragma once

#include <vector>

#include "core/Geometry.h"
#include "core/Vector2.h"
#include "terrain/Polygon.h"
#include "world/VisibleObject.h"

class R_Road : public VisibleObject
{
public:
    // The point lies within squared distance 80 of a segment of the file
    // polyline: the position, then the file points in order.
    bool IsNear(const Vector2& point) const
    {
        Vector2 from(mPosition.x, mPosition.y);
        for (const Vector2& to : mFilePoints) {
            if (PointSegmentDistanceSquared(point, from, to) < 80.0f)
                return true;
            from = to;
        }
        return false;
    }

    // The centre line as an open polyline; the road network subdivides it.
    Polygon mPolyline;
    // The further centre-line points of the mission file.
    std::vector<Vector2> mFilePoints;
};
