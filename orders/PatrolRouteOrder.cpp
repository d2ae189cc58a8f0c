/*
 * Sets up a patrol over many points whose first leg leads to point 0, then leaves the walking to
 * PatrolOrder::NextWaypoint.
 */
#include "orders/PatrolRouteOrder.h"

#include "orders/MoveToLocationOrder.h"
#include "terrain/Polygon.h"

PatrolRouteOrder::PatrolRouteOrder(uint32_t unitId, const Polygon& points)
{
    // The default base constructor was given no platoon, so the id has to be in place before the
    // look-up.
    mUnitId = unitId;
    LookUpUnit();
    mType = kOrderPatrolRoute;
    if (mUnit == nullptr || points.mPoints.mCount <= 0)
        return;
    mRoute.clear();
    for (int32_t i = 0; i < points.mPoints.mCount; ++i)
        mRoute.push_back(Vector3(points.mPoints.mData[i].x, points.mPoints.mData[i].y, 0.0f));
    mWaypoint = 0;
    if (PlanRoute(Vector2(mRoute[0].x, mRoute[0].y))) {
        mValid = true;
        mFinalHeading = LastSegmentHeading();
    }
}

void PatrolRouteOrder::AdvanceUnit(Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                                   float heading)
{
    AdvanceWithBehavior(GetUnit(), position, turn, target, dt, speed, heading, BehaviorLimit{});
}
