// The patrol along a route of several points: a patrol that walks its route
// to the end and back for ever, stepping as a move to a location does (the
// platoon's behaviour mode has its say).
#pragma once

#include "orders/PatrolOrder.h"

class Polygon;

class PatrolRouteOrder : public PatrolOrder
{
public:
    // The route is the points in their order; valid when the platoon
    // exists and the leg to the first point is planned.
    PatrolRouteOrder(uint32_t unitId, const Polygon& points);

    // The behaviour step of the location orders.
    void AdvanceUnit(Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                     float heading) override;

    // Message 60 while this order runs: the point joins the route's end.
    void AppendWaypoint(const Vector2& point) { mRoute.push_back(Vector3(point.x, point.y, 0.0f)); }
};
