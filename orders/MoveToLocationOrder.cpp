/*
 * Carries a platoon to one destination and lets its behaviour mode alter each step on the way. The
 * constructor plans the route and settles the final heading. From then on AdvanceUnit hands every
 * step to AdvanceWithBehavior, which asks ComputeBehaviorStep what to do and then writes position
 * and turn itself; ComputeBehaviorStep only decides. The stored form is the base body followed by
 * one flag, so readers and writers must keep that order. The remaining methods find vehicles,
 * handle their stations and end the work for derived orders.
 */
#include "orders/MoveToLocationOrder.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "core/FastSqrt.h"
#include "core/Geometry.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/StoredPlace.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "orders/OrderTarget.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

float MoveToLocationOrder::HeadingFromDegrees(float degrees)
{
    // 0 degrees gives -pi/2 and 90 gives 0. 270 gives pi, which the first test turns into -pi and
    // the second back into pi, so the order of the tests keeps pi in the range and -pi out. Each
    // test shifts by one turn at most, which is enough for 0 to 360 degrees.
    float heading = (degrees + 90.0f) * kPi / 180.0f - kPi;
    if (heading >= kPi)
        heading -= 2.0f * kPi;
    if (heading <= -kPi)
        heading += 2.0f * kPi;
    return heading;
}

MoveToLocationOrder::MoveToLocationOrder(uint32_t unitId, const Vector2& destination, float headingDegrees)
{
    mUnitId = unitId;
    mWaypoint = 0;
    mRoute.assign(1, Vector3(destination.x, destination.y, 0.0f));
    mType = kOrderMoveToLocation;
    LookUpUnit();
    // Leaving here keeps mValid and mHasFinalHeading false. An id that finds no unit ends here
    // before any planning.
    if (mUnit == nullptr || !PlanRoute(destination))
        return;
    mHasFinalHeading = headingDegrees >= 0.0f;
    // LastSegmentHeading needs the path, so this must stay after PlanRoute.
    mFinalHeading = mHasFinalHeading ? HeadingFromDegrees(headingDegrees) : LastSegmentHeading();
    mValid = true;
}

Actor* MoveToLocationOrder::PickWorker(int message)
{
    Unit* unit = GetUnit();
    if (unit == nullptr)
        return nullptr;
    Actor* worker = nullptr;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        Actor* vehicle = unit->GetVehicle(slot);
        // The loop goes on after a match: with able vehicles in slots 0 and 2 the one in slot 2
        // wins.
        if (vehicle != nullptr && vehicle->CanPerformAction(message))
            worker = vehicle;
    }
    return worker;
}

Actor* MoveToLocationOrder::FindVehicle(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindActor(id) : nullptr;
}

bool MoveToLocationOrder::IsAlive(const Actor* vehicle)
{
    // Null counts as not alive, so a result of FindVehicle can be passed straight in.
    return vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed;
}

void MoveToLocationOrder::SendStation(Actor* vehicle, const Vector2& point)
{
    MessageArg where;
    where.SetVector2(point);
    MessageArg none;
    SendOrderMessage(vehicle, kMsgReportPosition, &where, &none);
}

Vector2 MoveToLocationOrder::StationOf(const Actor* vehicle)
{
    Vector2 station(vehicle->mPosition.x, vehicle->mPosition.y);
    if (vehicle->mController != nullptr)
        vehicle->mController->GetPosition(station);
    return station;
}

void MoveToLocationOrder::FinishWork()
{
    SendOrderFinished(mUnitId);
    QueueFinishedOrderScript(GetUnit());
    mDone = true;
}

void MoveToLocationOrder::FailWork(const char* order, const char* why)
{
    LogLine(std::string(order) + ": platoon " + std::to_string(mUnitId) + "'s work failed: " + why);
    // The platoon gets the same message as after a success; only the log line and the missing
    // script event tell the two apart.
    SendOrderFinished(mUnitId);
    mDone = true;
}

bool MoveToLocationOrder::IsWorkPlaceUsable(const Vector2& point)
{
    // StoredPointFault returns null when it finds nothing wrong with the point.
    return StoredPointFault(point, WorldMapExtent()) == nullptr;
}

bool MoveToLocationOrder::ReadText(std::istream& in)
{
    if (!MoveOrder::ReadText(in))
        return false;
    // The locale object in the base reader ended with that call, so this read needs its own.
    StateLocale classic(in);
    ReadStateTextFlag(in, mHasFinalHeading);
    return !in.fail();
}

bool MoveToLocationOrder::WriteText(std::ostream& out)
{
    if (!MoveOrder::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mHasFinalHeading ? 1 : 0);
    return true;
}

bool MoveToLocationOrder::ReadBinary(std::istream& in)
{
    // The && keeps the flag from being read after a failed base body.
    return MoveOrder::ReadBinary(in) && ReadStateFlag(in, mHasFinalHeading);
}

bool MoveToLocationOrder::WriteBinary(std::ostream& out)
{
    if (!MoveOrder::WriteBinary(out))
        return false;
    WriteStateFlag(out, mHasFinalHeading);
    return true;
}

void MoveToLocationOrder::AdvanceUnit(Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                                      float heading)
{
    // A default limit has mCircle false, so candidates are measured from the route line.
    AdvanceWithBehavior(GetUnit(), position, turn, target, dt, speed, heading, BehaviorLimit{});
}

void AdvanceWithBehavior(Unit* unit, Vector2& position, float& turn, const Vector2& target, float dt, float speed,
                         float heading, const BehaviorLimit& limit)
{
    // At the target there is no direction to normalise; position and turn stay as they are.
    if (NearlySame(position, target))
        return;
    const Vector2 d = position - target;
    // d points away from the target, which is why the step is subtracted. From (10, 0) to (0, 0)
    // with dt 0.5 and speed 4, plainStep is about (2, 0) and the new position (8, 0).
    const Vector2 plainStep = d * (FastInvSqrt(d.x * d.x + d.y * d.y) * dt * speed);
    const BehaviorStep step = ComputeBehaviorStep(unit, position, plainStep, target, dt, speed, limit);
    switch (step.mKind) {
    case BehaviorStepKind::kPlain:
        position -= plainStep;
        return;
    case BehaviorStepKind::kHold:
    case BehaviorStepKind::kAvoidBlocked:
        return;
    case BehaviorStepKind::kTaken: {
        // A direction that is not finite keeps the plain turn.
        const float difference = step.mDirection - heading;
        if (std::isfinite(difference))
            turn = WrapTurn(difference);
        position = step.mPoint;
        return;
    }
    }
}

namespace {

// Compares squares to avoid a root. With distance 100 and radius 50 the circle reaches 150, and a
// candidate exactly 150 away already counts as beyond. In line mode a distance of 0 refuses every
// candidate.
bool IsBeyondLimit(const BehaviorLimit& limit, const Vector2& candidate, const Vector2& position,
                   const Vector2& target, float distance)
{
    if (limit.mCircle) {
        const float reach = distance + limit.mRadius;
        return DistanceSquared(limit.mCentre, candidate) >= reach * reach;
    }
    // When target and position coincide they define no line, so the distance is taken from the
    // position itself.
    Vector2 foot = position;
    if (!NearlySame(target, position)) {
        float t = 0.0f;
        ProjectPointOnLine(candidate, position, target, &foot, &t);
    }
    return DistanceSquared(candidate, foot) >= distance * distance;
}

// The position of the n-th target of the registry; false past the end.
bool TargetPoint(TargetRegistry& targets, int n, Vector2& point)
{
    OrderTarget* t = targets.GetByIndex(n);
    if (t == nullptr)
        return false;
    const Vector3 p = t->GetPosition();
    point = Vector2(p.x, p.y);
    return true;
}

// One target that the step would bring nearer is enough to block it. With a target at (0, 0),
// going from (5, 0) to (4, 0) compares 25 with 16 and is blocked; a step that keeps the distance
// equal is allowed.
BehaviorStep AvoidStep(TargetRegistry& targets, const Vector2& position, const Vector2& plainStep)
{
    BehaviorStep step;
    const Vector2 next = position - plainStep;
    Vector2 q(0.0f, 0.0f);
    for (int i = 0; i < targets.GetCount(); ++i)
        if (TargetPoint(targets, i, q) && DistanceSquared(q, position) > DistanceSquared(q, next)) {
            step.mKind = BehaviorStepKind::kAvoidBlocked;
            return step;
        }
    return step;
}

} // namespace

// Whatever is lacking, be it unit, controller, target or containment area, the result falls back
// to the plain step.
BehaviorStep ComputeBehaviorStep(Unit* unit, const Vector2& position, const Vector2& plainStep, const Vector2& target,
                                 float dt, float speed, const BehaviorLimit& limit)
{
    BehaviorStep step;
    if (unit == nullptr)
        return step;
    const int32_t mode = unit->GetBehavior();
    if (mode == kBehaviorReinforce) {
        step.mKind = BehaviorStepKind::kHold;
        return step;
    }
    PlatoonOrderController* controller = unit->mOrderController.get();
    if (controller == nullptr || (mode != kBehaviorAvoid && mode != kBehaviorFlee && mode != kBehaviorPursue))
        return step;
    TargetRegistry& targets = controller->mTargets;
    if (mode == kBehaviorAvoid)
        return AvoidStep(targets, position, plainStep);

    // Flee and pursue keep inside the containment of the platoon's kind.
    Terrain* terrain = WorldTerrain();
    const ContainmentInfo* containment =
        terrain != nullptr ? terrain->mPathFinder.GetRecord(unit->AnyVehicleCan(kMsgOrderSetHeight)) : nullptr;
    const Vector2 platoon(unit->mPosition.x, unit->mPosition.y);
    int32_t area = -1;
    // inArea is true only with a containment record and an area found, so the later use of
    // containment and area depends on it.
    const bool inArea = containment != nullptr && containment->FindAreaContaining(platoon, area);

    // The nearest target; of equally near ones the earlier in the list.
    float best = FLT_MAX;
    bool found = false;
    Vector2 nearest(0.0f, 0.0f);
    Vector2 q(0.0f, 0.0f);
    for (int i = 0; i < targets.GetCount(); ++i)
        if (TargetPoint(targets, i, q) && DistanceSquared(q, position) < best) {
            best = DistanceSquared(q, position);
            nearest = q;
            found = true;
        }
    if (!found)
        return step;
    const bool flee = mode == kBehaviorFlee;
    const Vector2 toTarget = nearest - position;
    Vector2 direction(0.0f, 0.0f);
    // A target at the same spot leaves direction zero, which avoids dividing by zero.
    if (!NearlySame(nearest, position))
        direction = toTarget * (1.0f / std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y));
    const Vector2 f = direction * (dt * speed);
    // best is a squared distance: a pursuer 40 away has 1600, below 2500, and holds. Fleeing has
    // no such minimum.
    if (!flee && best < MoveToLocationOrder::kPursueClosest * MoveToLocationOrder::kPursueClosest) {
        step.mKind = BehaviorStepKind::kHold;
        return step;
    }
    // With position (0, 0), the nearest target at (3, 4) and dt * speed of 5, f is (3, 4) and a
    // fleeing platoon gets (-3, -4).
    const Vector2 candidate = flee ? position - f : position + f;
    // inArea must be tested first, because containment may be null. The clear segment starts at
    // the unit's own mPosition, not at the position argument.
    if (!inArea || IsBeyondLimit(limit, candidate, position, target, controller->mBehaviorDistance) ||
        !containment->IsSegmentClear(area, platoon, candidate))
        return step;
    step.mKind = BehaviorStepKind::kTaken;
    step.mPoint = candidate;
    // The angle follows the movement, away from the target or toward it; AdvanceWithBehavior
    // subtracts the current heading to get the turn.
    step.mDirection = flee ? std::atan2(position.y - nearest.y, position.x - nearest.x)
                           : std::atan2(nearest.y - position.y, nearest.x - position.x);
    return step;
}
