#include "orders/RoamOrder.h"

#include <algorithm>
#include <cmath>

#include "core/MathStream.h"
#include "core/Quat.h"
#include "core/RandomGenerator.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// The final heading in degrees of a roam that circles: drawn from the
// game's generator; none (-1) for a roam that stays at its centre.
float RoamHeading(float radius)
{
    RandomGenerator* random = WorldRandom();
    if (radius < RoamOrder::kMinRadius || random == nullptr)
        return -1.0f;
    return random->UniformFloat(0.0f, 360.0f);
}

} // namespace

RoamOrder::RoamOrder(uint32_t unitId, const Vector2& centre, float radius)
    : MoveToLocationOrder(unitId, centre, RoamHeading(radius)), mCentre(centre), mRadius(radius)
{
    mType = kOrderRoam;
    mValid = true;
}

bool RoamOrder::ReadText(std::istream& in)
{
    if (!MoveToLocationOrder::ReadText(in))
        return false;
    StateLocale classic(in);
    in >> mCentre >> mRadius;
    return !in.fail() && IsFinitePlace();
}

bool RoamOrder::WriteText(std::ostream& out)
{
    if (!MoveToLocationOrder::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mCentre);
    WriteStateFloatLine(out, mRadius);
    return true;
}

bool RoamOrder::ReadBinary(std::istream& in)
{
    if (!MoveToLocationOrder::ReadBinary(in))
        return false;
    ReadVector2(in, mCentre);
    ReadFloatBinary(in, mRadius);
    return !in.fail() && IsFinitePlace();
}

bool RoamOrder::WriteBinary(std::ostream& out)
{
    if (!MoveToLocationOrder::WriteBinary(out))
        return false;
    WriteVector2(out, mCentre);
    WriteFloatBinary(out, mRadius);
    return true;
}

bool RoamOrder::IsFinitePlace() const
{
    return IsFinitePoint(mCentre) && std::isfinite(mRadius);
}

void RoamOrder::Update(float dt)
{
    if (mValid && !HasPathPoint()) {
        // Try another point of the circle instead of the one that failed;
        // the route keeps its length.
        if (mRadius >= kMinRadius && mWaypoint >= 0 && mWaypoint < static_cast<int32_t>(mRoute.size())) {
            const Vector2 point = DrawRoamPoint();
            mRoute[mWaypoint] = Vector3(point.x, point.y, 0.0f);
            PlanRoute(point);
        }
        return;
    }
    MoveToLocationOrder::Update(dt);
}

void RoamOrder::NextWaypoint()
{
    if (mRadius < kMinRadius)
        return;
    // A leg that cannot be planned leaves the order as it was, so that the
    // platoon stays at the end of its path and tries again next tick.
    const Polygon path = mPath;
    const int32_t pathIndex = mPathIndex;
    const int32_t waypoint = mWaypoint;
    const size_t routeSize = mRoute.size();
    if (mWaypoint < static_cast<int32_t>(mRoute.size()) - 1) {
        // A stored index below the route starts again at its first entry.
        mWaypoint = std::max(mWaypoint, -1) + 1;
    } else {
        mPathIndex = 0;
        const Vector2 point = DrawRoamPoint();
        mRoute.push_back(Vector3(point.x, point.y, 0.0f));
        mWaypoint = static_cast<int32_t>(mRoute.size()) - 1;
    }
    if (PlanRoute(Vector2(mRoute[mWaypoint].x, mRoute[mWaypoint].y)))
        return;
    mRoute.resize(routeSize);
    mWaypoint = waypoint;
    mPath = path;
    mPathIndex = pathIndex;
    Fail();
}

void RoamOrder::AdvanceUnit(Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                            float heading)
{
    BehaviorLimit limit;
    limit.mCircle = true;
    limit.mCentre = mCentre;
    limit.mRadius = mRadius;
    AdvanceWithBehavior(GetUnit(), position, turn, target, dt, speed, heading, limit);
}

Vector2 RoamOrder::DrawRoamPoint() const
{
    RandomGenerator* random = WorldRandom();
    const float angle = random != nullptr ? random->RandomAngle() : 0.0f;
    const Vector3 offset = Quat(Vector3(0.0f, 0.0f, 1.0f), angle).Rotate(Vector3(0.0f, mRadius, 0.0f));
    return Vector2(mCentre.x + offset.x, mCentre.y + offset.y);
}
