/*
 * Moves a platoon along a path to a place behind another object and plans again as that place
 * shifts. Each Update measures stragglers, looks up the leader, replans if needed, takes one step,
 * sends the new pose and then updates the vehicles' targets; an early return drops the rest of the
 * tick. mRoute[0] holds the place last planned to, and both the replanning and the retry tests
 * measure against it. The leader is stored by id and looked up again on each tick that gets past
 * the straggler check.
 */
#include "orders/FollowOrder.h"

#include <cmath>
#include <limits>

#include "core/Angles.h"
#include "core/MathConstants.h"
#include "core/Quat.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "orders/VehicleOrderController.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

// The id must be set before LookUpLeader, which reads it, and the final heading is taken only once
// a path exists. The order becomes valid only if the route was planned.
FollowOrder::FollowOrder(uint32_t unitId, uint32_t leaderId)
{
    mUnitId = unitId;
    mType = kOrderFollow;
    LookUpUnit();
    if (mUnit == nullptr)
        return;
    mLeaderId = leaderId;
    LookUpLeader();
    if (mLeader == nullptr)
        return;
    const Vector2 point = FollowPoint(*mLeader);
    mWaypoint = 0;
    mRoute.assign(1, Vector3(point.x, point.y, 0.0f));
    if (PlanRoute(point)) {
        mValid = true;
        mFinalHeading = LastSegmentHeading();
    }
}

// A leader at (300, 200) with heading 0 gives (200, 200); turned by half a circle it gives (400,
// 200).
Vector2 FollowOrder::FollowPoint(const GameObject& leader)
{
    // Behind the leader: a platoon faces its local +x (the column stands on -x).
    const Vector3 offset =
        Quat(Vector3(0.0f, 0.0f, 1.0f), leader.mHeading).Rotate(Vector3(-kFollowDistance, 0.0f, 0.0f));
    return Vector2(leader.mPosition.x + offset.x, leader.mPosition.y + offset.y);
}

void FollowOrder::LookUpLeader()
{
    ObjectManager* objects = WorldObjects();
    mLeader = objects != nullptr ? objects->FindObject(mLeaderId) : nullptr;
}

bool FollowOrder::ReadText(std::istream& in)
{
    if (!MoveToLocationOrder::ReadText(in))
        return false;
    StateLocale classic(in);
    if (!(in >> mLeaderId))
        return false;
    LookUpLeader();
    if (mLeader == nullptr)
        mValid = false;
    return true;
}

// The text form carries just the leader id; mRetryAt is written only by WriteBinary.
bool FollowOrder::WriteText(std::ostream& out)
{
    if (!MoveToLocationOrder::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mLeaderId);
    return true;
}

bool FollowOrder::ReadBinary(std::istream& in)
{
    if (!MoveToLocationOrder::ReadBinary(in) || !ReadStateUInt32(in, mLeaderId))
        return false;
    mRetryAt = 0.0f;
    // The time is read only from forms that hold it, and the reset above covers the others. A NaN
    // would make both time tests in RetryDue false, so values that are not finite are refused.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kSecondStateForm &&
        (ReadFloatBinary(in, mRetryAt).fail() || !std::isfinite(mRetryAt)))
        return false;
    LookUpLeader();
    if (mLeader == nullptr)
        mValid = false;
    return true;
}

bool FollowOrder::WriteBinary(std::ostream& out)
{
    if (!MoveToLocationOrder::WriteBinary(out))
        return false;
    WriteStateUInt32(out, mLeaderId);
    // This condition must match the one in ReadBinary, or whatever follows in the stream would be
    // read out of place.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kSecondStateForm)
        WriteFloatBinary(out, mRetryAt);
    return true;
}

void FollowOrder::Replan(const GameObject& leader)
{
    const Vector2 point = FollowPoint(leader);
    mPathIndex = 0;
    mWaypoint = 0;
    if (mRoute.empty())
        mRoute.resize(1);
    // Set before planning, so a failed plan also records the place it failed for, and RetryDue can
    // tell whether the leader has moved on from it.
    mRoute[0] = Vector3(point.x, point.y, 0.0f);
    if (!PlanRoute(point)) {
        mRetryAt = WorldTime() + kRetryPause;
        Fail();
        return;
    }
    mFinalHeading = LastSegmentHeading();
}

float FollowOrder::PlaceShiftSquared(const GameObject& leader) const
{
    // A state without a route entry has no place planned to: it has moved.
    if (mRoute.empty())
        return std::numeric_limits<float>::infinity();
    return DistanceSquared(FollowPoint(leader), Planar(mRoute[0]));
}

// After a failure at time 100, mRetryAt is 105. At 102 the platoon waits unless the place has
// moved more than 50 units; at 105 it tries again. A stored time of 500 read at 102 lies more than
// 10 seconds ahead and is ignored.
bool FollowOrder::RetryDue(const GameObject& leader) const
{
    const float now = WorldTime();
    // A time well beyond one pause ahead was not set by this battle's
    // clock (a patched state): it holds nobody back.
    if (now >= mRetryAt || mRetryAt - now > 2.0f * kRetryPause)
        return true;
    return PlaceShiftSquared(leader) > kMovedOnDistance * kMovedOnDistance;
}

// Empty slots, vehicles without a controller and destroyed ones are skipped, so a wreck cannot
// hold the platoon back. worst stays squared, and the bridge lookups stop once a second vehicle is
// found on one.
void FollowOrder::MeasureStragglers(const Unit& unit, float& worst, bool& multi) const
{
    Terrain* terrain = WorldTerrain();
    worst = 0.0f;
    multi = false;
    int onBridges = 0;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        Actor* vehicle = unit.GetVehicle(slot);
        if (vehicle == nullptr || vehicle->mController == nullptr || vehicle->mDamageState == PhysicalObject::kDestroyed)
            continue;
        Vector2 station(0.0f, 0.0f);
        vehicle->mController->GetPosition(station);
        const float d2 = DistanceSquared(Planar(vehicle->mPosition), station);
        if (d2 > worst)
            worst = d2;
        if (!multi && terrain != nullptr && terrain->FindBridgeAt(vehicle->mPosition) != nullptr)
            multi = ++onBridges >= 2;
    }
}

bool FollowOrder::Step(Unit& unit, Vector2& position, const Vector2& target, float dt, float speed)
{
    Vector2 step(0.0f, 0.0f);
    // d points from the target back to the platoon, which is why the plain case below subtracts
    // the step.
    const Vector2 d = position - target;
    if (!NearlySame(d, Vector2(0.0f, 0.0f)))
        step = d * (dt * speed / std::sqrt(d.x * d.x + d.y * d.y));
    // Land on the point rather than overshoot it.
    if (DistanceSquared(position, target) < step.x * step.x + step.y * step.y)
        step = d;
    const BehaviorStep behavior = ComputeBehaviorStep(&unit, position, step, target, dt, speed, BehaviorLimit{});
    switch (behavior.mKind) {
    case BehaviorStepKind::kAvoidBlocked:
        return false;
    // A hold keeps the position but returns true, so the pose and the vehicle targets are still
    // sent, unlike the blocked case.
    case BehaviorStepKind::kHold:
        return true;
    case BehaviorStepKind::kTaken:
        position = behavior.mPoint;
        mOnPath = false;
        return true;
    case BehaviorStepKind::kPlain:
        position -= step;
        return true;
    }
    return true;
}

// Steps 8 to 11 of the update: the new position, the path point reached,
// a fixed heading step whatever dt, and the orientation.
void FollowOrder::SendPose(Unit& unit, const Vector2& position, const Vector2& target, float speed)
{
    MessageArg none;
    MessageArg where(Vector3(position.x, position.y, 0.0f));
    SendOrderMessage(&unit, kMsgSetPosition, &where, &none);

    const bool lastPoint = mPathIndex == mPath.mPoints.mCount - 1;
    const bool lastEntry = mWaypoint == static_cast<int32_t>(mRoute.size()) - 1;
    const float toTarget = DistanceSquared(position, target);
    // The final heading applies only near the very last point; until then the platoon faces the
    // point it is moving to.
    const float desired = lastPoint && lastEntry && toTarget < kFinalHeadingDistance * kFinalHeadingDistance
                              ? mFinalHeading
                              : std::atan2(target.y - position.y, target.x - position.x);
    float turn = WrapTurn(desired - unit.mHeading);
    // A point counts as reached within a distance equal to speed, whatever dt is. At the last
    // point NextWaypoint does nothing in this class, so the index stays there and the platoon
    // keeps its place.
    if (toTarget <= speed * speed) {
        if (!lastPoint)
            ++mPathIndex;
        else if (std::fabs(turn) < kTurnTolerance)
            NextWaypoint();
    }
    if (std::fabs(turn) > kTurnTolerance) {
        MessageArg heading;
        heading.SetFloat(unit.mHeading + (turn > 0.0f ? kTurnStep : -kTurnStep));
        SendOrderMessage(&unit, kMsgSetHeading, &heading, &none);
    }
    MessageArg orientation;
    orientation.SetQuat(Quat(Vector3(0.0f, 0.0f, 1.0f), unit.mHeading));
    SendOrderMessage(&unit, kMsgSetOrientation, &orientation, &none);
}

void FollowOrder::Update(float dt)
{
    Unit* unit = GetUnit();
    if (unit == nullptr || unit->GetVehicleCount() == 0)
        return;
    Vector2 position = Planar(unit->mPosition);
    float speed = unit->GetSlowestSpeed();
    float worst = 0.0f;
    bool multi = false;
    // Stragglers are checked before the leader, so a platoon that is waiting notices a missing
    // leader only once its vehicles have caught up.
    MeasureStragglers(*unit, worst, multi);
    if (worst > kWaitDistance * kWaitDistance)
        return;
    const float lag = std::sqrt(worst);
    // The 75 is kWaitDistance - kSlowDistance and must follow them if they change. A lag of 82.5
    // takes off 37.5 / 75, half the speed, and a lag of 120 takes off all of it.
    if (lag > kSlowDistance)
        speed -= (lag - kSlowDistance) * speed * (1.0f / 75.0f);

    LookUpLeader();
    if (mLeader == nullptr) {
        Cancel();
        mValid = false;
        return;
    }
    if (mPath.mPoints.mCount == 0) {
        // The last plan found no path: the platoon waits where it is until
        // it is time to try again.
        if (!RetryDue(*mLeader))
            return;
        Replan(*mLeader);
    } else {
        // A leader that stands still leaves the place as it was planned:
        // nothing to search for again.
        const Vector2 end = mPath.mPoints.mData[mPath.mPoints.mCount - 1];
        // Example: the path ends at x = 200, the platoon is at 150 and the leader, heading 0, has
        // moved to 310. The platoon is 50 from the end and the leader 110, and the place is now
        // 210, a shift of 10 against the limit of 5, so a new path is planned.
        if (DistanceSquared(end, position) < DistanceSquared(end, Planar(mLeader->mPosition)) &&
            PlaceShiftSquared(*mLeader) > kReplanDistance * kReplanDistance)
            Replan(*mLeader);
    }
    // Also catches a replan just above that found no path; the platoon then stays where it is for
    // this tick.
    if (!HasPathPoint())
        return;

    const Vector2 target = mPath.mPoints.mData[mPathIndex];
    if (!Step(*unit, position, target, dt, speed))
        return;
    SendPose(*unit, position, target, speed);
    UpdateVehicleTargets(multi);
}
