/*
 * Drives a platoon along its route by moving one reference position over a planned path and
 * deriving the vehicles' station points from it. Update measures how far the vehicles lag, picks a
 * speed, advances the position, claims any bridge under it, sends the new pose and then hands out
 * stations; a step that returns false ends the tick before the later ones. PlanRoute fills mPath
 * and mPathIndex for one route entry, and NextWaypoint calls it again for the next. The path also
 * reaches back behind the platoon, because the column places are found by walking it backward.
 */
#include "orders/MoveOrder.h"

#include <algorithm>
#include <cmath>

#include "core/Angles.h"
#include "core/Distance.h"
#include "core/Geometry.h"
#include "core/MathConstants.h"
#include "core/Quat.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/OrderSupport.h"
#include "orders/VehicleOrderController.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// Tolerance for comparing points on each axis, and also the length below which a path segment is
// taken to have no direction.
constexpr float kSame = 0.0001f;

// A route point takes 12 bytes (binary) or at least "0 0 0 " (text).
constexpr int64_t kRoutePointBytes = 12;
constexpr int64_t kRoutePointChars = 6;

// One axis over the tolerance is enough; a gap of exactly kSame still counts as the same point.
bool Differs(const Vector2& a, const Vector2& b)
{
    return std::fabs(a.x - b.x) > kSame || std::fabs(a.y - b.y) > kSame;
}

// Accepts null, so the result of GetVehicle can be passed in without checking whether the slot is
// filled.
bool IsLive(const Actor* vehicle)
{
    return vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed;
}

Bridge* BridgeAt(const Vector2& p)
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->FindBridgeAt(Vector3(p.x, p.y, 0.0f)) : nullptr;
}

bool IsUsable(const Bridge& bridge)
{
    return bridge.mActive && bridge.mIsActive && bridge.mDamageState != PhysicalObject::kDestroyed;
}

// Gives the air record or the ground record of the path finder, or null without a terrain; callers
// must be ready for null.
ContainmentInfo* Containment(bool air)
{
    Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->mPathFinder.GetRecord(air) : nullptr;
}

Vector2 Flat(const Vector3& v)
{
    return Vector2(v.x, v.y);
}

} // namespace

// What one update carries from step to step.
struct MoveOrder::Tick
{
    Unit* unit = nullptr;
    float dt = 0.0f;
    // Starts as the slowest vehicle's speed. It is also used as a distance, compared with how far
    // stragglers and the target are.
    float speed = 0.0f;
    float heading = 0.0f;
    Vector2 position{0.0f, 0.0f};
    Vector2 target{0.0f, 0.0f};
    float turn = 0.0f;
    float farthestSquared = 0.0f;
    // Starts as two or more vehicles on bridges and is widened later to a platoon near or on one.
    // UpdateVehicleTargets receives it as nearBridge, which draws the vehicles into a column.
    bool multi = false;
    bool nearBridge = false;
    // Set once NextWaypoint has run in this tick.
    bool reached = false;
};

// Walks the path from the platoon's place backward (or forward) and hands
// out column places g apart.
struct MoveOrder::ColumnCursor
{
    const Polygon* path = nullptr;
    int32_t segment = 0; // D: the segment ends at path point D
    int32_t step = 1;    // +1 backward, -1 forward
    Vector2 start{0.0f, 0.0f};
    Vector2 direction{1.0f, 0.0f};
    float length = 0.0f;
    // Distance from start along direction to the next place to be handed out.
    float s = 0.0f;
    float spacing = MoveOrder::kColumnSpacing;

    // Segment D joins points D - 1 and D, so the lowest segment is 1 and the highest is the last
    // point's index.
    bool SegmentsRemain() const
    {
        return step > 0 ? segment - 1 >= 1 : segment + 1 <= path->mPoints.mCount - 1;
    }
    void SetSegment()
    {
        const Vector2& a = path->mPoints.mData[step > 0 ? segment : segment - 1];
        const Vector2& b = path->mPoints.mData[step > 0 ? segment - 1 : segment];
        start = a;
        const Vector2 d = b - a;
        length = d.Length();
        // A segment without length keeps the previous direction, which avoids a division by zero.
        if (length > kSame)
            direction = (1.0f / length) * d;
    }
    // Returns the current place, then moves one spacing on. With segments of 100 and a spacing of
    // 70 the places lie at 0 and 70 on the first segment, then at 140 - 100 = 40 on the next. Past
    // the last segment s keeps growing, so the column runs on in a straight line.
    Vector2 Next()
    {
        const Vector2 point = start + s * direction;
        s += spacing;
        while (s > length && SegmentsRemain()) {
            s -= length;
            // The sign turns the walk: backward lowers the segment index, forward raises it.
            segment -= step;
            SetSegment();
        }
        return point;
    }
};

MoveOrder::MoveOrder(uint32_t unitId, const Vector3& destination) : mUnitId(unitId)
{
    mType = kOrderMove;
    mRoute.push_back(destination);
    LookUpUnit();
    if (mUnit == nullptr)
        return;
    if (PlanRoute(Vector2(destination.x, destination.y))) {
        mValid = true;
        mOnPath = true;
        // Taken once from the first planned leg; NextWaypoint does not renew it for later legs.
        mFinalHeading = LastSegmentHeading();
    }
}

Unit* MoveOrder::GetUnit()
{
    if (mUnit == nullptr)
        LookUpUnit();
    return mUnit;
}

void MoveOrder::LookUpUnit()
{
    ObjectManager* objects = WorldObjects();
    mUnit = objects != nullptr ? objects->FindUnit(mUnitId) : nullptr;
}

float MoveOrder::LastSegmentHeading() const
{
    const int32_t n = mPath.mPoints.mCount;
    if (n < 2)
        return 0.0f;
    // The last two points give the direction: from (0, 0) to (0, 10) it is pi / 2.
    const Vector2 d = mPath.mPoints.mData[n - 1] - mPath.mPoints.mData[n - 2];
    return std::atan2(d.y, d.x);
}

// ---- stored body ----

// After a read: the blend and path flag start afresh (a binary state of the
// second form puts its path flag back after) and the platoon is looked up
// again; a stored id that names no platoon cannot be carried out.
void MoveOrder::Restart()
{
    std::fill(std::begin(mBlend), std::end(mBlend), 0.0f);
    mOnPath = true;
    LookUpUnit();
    if (mUnit == nullptr)
        mValid = false;
}

bool MoveOrder::WriteBinary(std::ostream& out)
{
    if (!Order::WriteBinary(out))
        return false;
    WriteStateUInt32(out, mUnitId);
    WriteStateInt32(out, static_cast<int32_t>(mRoute.size()));
    for (const Vector3& point : mRoute)
        WriteVector3(out, point);
    WriteStateInt32(out, mWaypoint);
    WritePolygonBinary(out, mPath);
    WriteStateInt32(out, mPathIndex);
    WriteFloatBinary(out, mFinalHeading);
    // A kind that places its vehicles without a move's update (a follow, a
    // bridge or mine work) goes on from the flag its last placing left.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm)
        WriteStateFlag(out, mOnPath);
    return true;
}

// The path is only ever walked, never asked whether it holds a point: it is
// read without its convex hull, which would cost more than the rest of the
// queue.
bool MoveOrder::ReadBinary(std::istream& in)
{
    if (!Order::ReadBinary(in))
        return false;
    int32_t count = 0;
    if (!ReadStateUInt32(in, mUnitId) || !ReadStateCount(in, count, kRoutePointBytes))
        return false;
    // Filled apart from mRoute and moved in once every point has been read, so a route cut short
    // never replaces the old one.
    std::vector<Vector3> route(static_cast<size_t>(count));
    for (Vector3& point : route)
        if (ReadVector3(in, point).fail())
            return false;
    mRoute = std::move(route);
    if (!ReadStateInt32(in, mWaypoint) || ReadPolygonBinary(in, mPath, false).fail() ||
        !ReadStateInt32(in, mPathIndex) || ReadFloatBinary(in, mFinalHeading).fail())
        return false;
    bool onPath = true;
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm && !ReadStateFlag(in, onPath))
        return false;
    Restart();
    // Must follow Restart, which sets the flag to true.
    mOnPath = onPath;
    return true;
}

bool MoveOrder::WriteText(std::ostream& out)
{
    if (!Order::WriteText(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mUnitId);
    WriteStateLine(out, static_cast<int32_t>(mRoute.size()));
    for (const Vector3& point : mRoute)
        WriteStateLine(out, point);
    WriteStateLine(out, mWaypoint);
    WritePolygonText(out, mPath);
    out << '\n';
    WriteStateLine(out, mPathIndex);
    WriteStateFloatLine(out, mFinalHeading);
    return true;
}

bool MoveOrder::ReadText(std::istream& in)
{
    if (!Order::ReadText(in))
        return false;
    StateLocale classic(in);
    int32_t count = 0;
    if (!(in >> mUnitId >> count) || !StateCountFits(in, count, kRoutePointChars))
        return false;
    std::vector<Vector3> route(static_cast<size_t>(count));
    for (Vector3& point : route)
        if (!(in >> point))
            return false;
    mRoute = std::move(route);
    if (!(in >> mWaypoint) || ReadPolygonText(in, mPath, false).fail() || !(in >> mPathIndex >> mFinalHeading))
        return false;
    // The text body holds no path flag, so the true that Restart sets stands.
    Restart();
    return true;
}

// ---- endings ----

void MoveOrder::Cancel()
{
    SendOrderFinished(mUnitId);
    mDone = true;
}

void MoveOrder::Complete()
{
    SendOrderFinished(mUnitId);
    const Unit* unit = GetUnit();
    if (unit != nullptr && IsLocalPlayerForce(unit->mForce))
        PlayOrderVoice(CompletionVoice("md", 3));
    QueueFinishedOrderScript(unit);
    mDone = true;
}

// ---- planning ----

bool MoveOrder::PlanRoute(const Vector2& destination)
{
    Unit* unit = GetUnit();
    Terrain* terrain = WorldTerrain();
    if (unit == nullptr || terrain == nullptr) {
        mPath.Clear();
        return false;
    }
    bool flies = false;
    // One live rotary-wing vehicle is enough to plan for the whole platoon as flying.
    for (int slot = 0; slot < kSlots && !flies; ++slot) {
        const Actor* vehicle = unit->GetVehicle(slot);
        flies = IsLive(vehicle) && (vehicle->mFlags & kFlagRotaryWing) != 0;
    }
    const Vector2 position = Flat(unit->mPosition);
    // High flyers skip the path search and get a straight line of two points. A goal outside the
    // air areas is first moved to the nearest legal point, if one is found.
    if (flies && unit->mHighAltitude) {
        Vector2 goal = destination;
        const ContainmentInfo* air = Containment(true);
        int32_t area = -1;
        Vector2 legal;
        if (air != nullptr && !air->FindAreaContaining(goal, area) &&
            air->FindNearestLegalPoint(goal, area, legal, 50.0f))
            goal = legal;
        mPath.Clear();
        mPath.mPoints.At(0) = position;
        mPath.mPoints.At(1) = goal;
    } else {
        terrain->FindPath(position, destination, mPath, flies, unit->mForce);
    }
    if (mPath.mPoints.mCount < 2)
        return false;
    mPathIndex = 0;
    // The rear of the platoon, so that the vehicles behind the reference
    // position have a path to follow too.
    Vector2 rear = position;
    const float heading = unit->mHeading;
    if (unit->mFormation == 2) {
        // In formation 2 the rear is the station of the vehicle in the highest filled slot, alive
        // or not. Without a controller it stays at the platoon's position.
        for (int slot = kSlots - 1; slot >= 0; --slot) {
            const Actor* vehicle = unit->GetVehicle(slot);
            if (vehicle != nullptr) {
                if (vehicle->mController != nullptr)
                    vehicle->mController->GetPosition(rear);
                break;
            }
        }
    } else {
        // Other formations use the place slot 4 would have in formation 2, since their vehicles
        // may be blended into a column later.
        unit->GetFormationPosition(4, std::cos(heading), std::sin(heading), 2, rear);
    }
    Polygon back;
    terrain->FindPath(rear, position, back, flies, unit->mForce);
    // The stretch behind the platoon is optional: without it the forward path stands alone, with
    // index 0.
    if (back.mPoints.mCount < 2)
        return true;
    DynamicArray<Vector2> joined;
    int32_t n = 0;
    // The last point is left out because it is the platoon's position, where the forward path
    // begins, and would appear twice.
    for (int32_t i = 0; i < back.mPoints.mCount - 1; ++i)
        joined.At(n++) = back.mPoints.mData[i];
    for (const Vector2& point : mPath.mPoints)
        joined.At(n++) = point;
    // Points at the first point of the forward path. With 4 points in back, 3 are copied, at
    // indices 0 to 2, and the forward path starts at 3.
    mPathIndex = back.mPoints.mCount - 1;
    mPath.mPoints = joined;
    return true;
}

void MoveOrder::NextWaypoint()
{
    if (mWaypoint >= static_cast<int32_t>(mRoute.size()) - 1) {
        Complete();
        return;
    }
    // A stored index before the route starts over from its first entry.
    mWaypoint = std::max(mWaypoint, -1) + 1;
    const Vector3& next = mRoute[static_cast<size_t>(mWaypoint)];
    if (!PlanRoute(Vector2(next.x, next.y)))
        Fail();
}

void MoveOrder::AdvanceUnit(Vector2& position, float&, const Vector2& target, float dt, float speed, float)
{
    if (!Differs(position, target))
        return;
    const Vector2 d = target - position;
    const float length = d.Length();
    // Scales the offset to a step of speed * dt. For an offset of (3, 4), speed 10 and dt 0.1 the
    // step is 1 unit, or (0.6, 0.8).
    if (length > 0.0f)
        position += (speed * dt / length) * d;
}

// ---- the update ----

void MoveOrder::Update(float dt)
{
    if (!mValid) {
        Fail();
        return;
    }
    // Set afresh each tick; UpdateVehicleTargets clears it when the platoon is too far from the
    // path.
    mOnPath = true;
    Tick tick;
    tick.unit = GetUnit();
    if (tick.unit == nullptr) {
        // The platoon is gone: nothing is left to move or to tell.
        mValid = false;
        return;
    }
    // A platoon with no live vehicle completes the order at once, wherever it stands on the route.
    if (tick.unit->CountLiveVehicles() == 0) {
        Complete();
        return;
    }
    if (!HasPathPoint()) {
        // A later leg could not be planned: stay put and retire.
        mValid = false;
        return;
    }
    tick.dt = dt;
    tick.speed = tick.unit->GetSlowestSpeed();
    tick.heading = tick.unit->mHeading;
    tick.position = Flat(tick.unit->mPosition);
    tick.target = mPath.mPoints.mData[mPathIndex];
    const bool lastPoint = mPathIndex == mPath.mPoints.mCount - 1;
    const bool lastWaypoint = mWaypoint >= static_cast<int32_t>(mRoute.size()) - 1;
    float desired = 0.0f;
    // Close to the end of the whole route the platoon turns to the stored heading; before that it
    // faces its target, which would give an unsteady angle at a very short distance.
    if (lastPoint && lastWaypoint &&
        DistanceSquared(tick.position, tick.target) < kFinalHeadingDistance * kFinalHeadingDistance) {
        desired = mFinalHeading;
    } else {
        desired = std::atan2(tick.target.y - tick.position.y, tick.target.x - tick.position.x);
    }
    // A turn that is not finite turns nothing.
    tick.turn = WrapTurn(desired - tick.heading);
    // The order matters: MeasureStragglers fills farthestSquared and multi, and its wait keeps the
    // speed worked out in ChooseSpeed from going negative.
    if (!MeasureStragglers(tick) || !ChooseSpeed(tick))
        return;
    // A virtual call with position and turn passed by reference, so a derived kind can change both
    // before the pose is sent.
    AdvanceUnit(tick.position, tick.turn, tick.target, dt, tick.speed, tick.heading);
    // Comes before the pose is sent, so a platoon that must wait for a bridge keeps its old
    // position.
    if (!ClaimBridge(tick))
        return;
    SendPlatoonPose(tick);
    // A new leg's path starts afresh next tick.
    if (!tick.reached)
        UpdateVehicleTargets(tick.multi);
}

// Steps 5 to 7: the farthest vehicle from its station point, the vehicles
// on bridges, and the wait for stragglers.
bool MoveOrder::MeasureStragglers(Tick& tick)
{
    const Terrain* terrain = WorldTerrain();
    int onBridges = 0;
    Bridge* lastBridge = nullptr;
    for (int slot = 0; slot < kSlots; ++slot) {
        Actor* vehicle = tick.unit->GetVehicle(slot);
        if (!IsLive(vehicle) || vehicle->mController == nullptr)
            continue;
        Vector2 station;
        vehicle->mController->GetPosition(station);
        tick.farthestSquared =
            std::max(tick.farthestSquared, DistanceSquared(Flat(vehicle->mPosition), station));
        if (Bridge* bridge = terrain != nullptr ? terrain->FindBridgeAt(vehicle->mPosition) : nullptr) {
            ++onBridges;
            lastBridge = bridge;
        }
    }
    tick.multi = onBridges >= 2;
    // With a single vehicle left on a bridge this platoon holds, the claim is dropped. ClaimBridge
    // takes it again later in the tick if the reference position is on that bridge.
    if (onBridges == 1 && lastBridge->mUserId == static_cast<int32_t>(mUnitId))
        lastBridge->mUserId = -1;
    tick.nearBridge =
        terrain != nullptr && terrain->IsNearBridgeEnd(Vector3(tick.position.x, tick.position.y, 0.0f));
    const float speedSquared = tick.speed * tick.speed;
    // Both sides are squared: the platoon waits when a vehicle is more than 2 speeds from its
    // station, or 1.5 near a bridge. At speed 20 that means over 40 or over 30 units.
    if (4.0f * speedSquared < tick.farthestSquared ||
        (tick.nearBridge && 2.25f * speedSquared < tick.farthestSquared)) {
        if (!tick.multi)
            tick.multi = tick.nearBridge;
        // Stations are still handed out during the wait, so the stragglers have somewhere to catch
        // up to.
        UpdateVehicleTargets(tick.multi);
        return false;
    }
    return true;
}

// Steps 8 and 9: slowing for stragglers and bridges, and the path point.
bool MoveOrder::ChooseSpeed(Tick& tick)
{
    const float farthest = std::sqrt(tick.farthestSquared);
    // Slows in step with the lag: at speed 20 a vehicle 30 units away leaves 2 * 20 - 30 = 10, and
    // one 40 away leaves 0.
    if (farthest > tick.speed)
        tick.speed = 2.0f * tick.speed - farthest;
    // A column at a bridge does not swing round by 90 degrees or more; it holds its heading and
    // creeps at a quarter of the speed.
    if (tick.multi && std::fabs(tick.turn) >= kPi / 2.0f) {
        tick.turn = 0.0f;
        tick.speed *= 0.25f;
    }
    const float toTarget = DistanceSquared(tick.position, tick.target);
    if (toTarget > tick.speed * tick.speed)
        return true;
    if (mPathIndex + 1 < mPath.mPoints.mCount) {
        // Takes effect next tick, as tick.target still holds the old point for this step.
        ++mPathIndex;
    } else if (toTarget > kArriveDistanceSquared) {
        tick.speed *= 0.5f;
    } else if (std::fabs(tick.turn) >= kTurnTolerance) {
        tick.speed = 0.0f;
    } else {
        NextWaypoint();
        tick.reached = true;
        // An order that has just finished sends no further pose or stations.
        if (mDone)
            return false;
        if (!HasPathPoint()) {
            // The next leg could not be planned: stay put and retire.
            mValid = false;
            return false;
        }
    }
    return true;
}

// Step 11: a bridge under the new position is claimed, waited for, or
// ends the order when it cannot be crossed.
bool MoveOrder::ClaimBridge(Tick& tick)
{
    // Looks under the position already advanced in the tick, which the unit itself has not been
    // sent yet.
    Bridge* bridge = BridgeAt(tick.position);
    if (bridge == nullptr) {
        if (!tick.multi)
            tick.multi = tick.nearBridge;
        return true;
    }
    if (!IsUsable(*bridge)) {
        Cancel();
        return false;
    }
    const int32_t self = static_cast<int32_t>(mUnitId);
    // Another platoon holds the bridge. The order stays alive and tries again next tick.
    if (bridge->mUserId != self && bridge->mUserId != -1)
        return false;
    bridge->mUserId = self;
    tick.multi = true;
    return true;
}

// Step 12: position, a fixed heading step whatever dt, and orientation.
void MoveOrder::SendPlatoonPose(const Tick& tick)
{
    MessageArg position(Vector3(tick.position.x, tick.position.y, 0.0f));
    MessageArg none;
    SendOrderMessage(tick.unit, kMsgSetPosition, &position, &none);
    // The step is half the tolerance, so a turn just above 0.1 cannot overshoot. A turn of 0.3
    // adds 0.05 and one of -0.3 takes 0.05 away.
    if (std::fabs(tick.turn) > kTurnTolerance) {
        MessageArg heading;
        heading.SetFloat(tick.heading + (tick.turn > 0.0f ? kTurnStep : -kTurnStep));
        SendOrderMessage(tick.unit, kMsgSetHeading, &heading, &none);
    }
    MessageArg orientation;
    // Reads the unit's own heading once the heading message has been sent, not the value kept from
    // the start of the tick.
    orientation.SetQuat(Quat(Vector3(0.0f, 0.0f, 1.0f), tick.unit->mHeading));
    SendOrderMessage(tick.unit, kMsgSetOrientation, &orientation, &none);
}

// ---- station points ----

void MoveOrder::UpdateVehicleTargets(bool nearBridge)
{
    Unit* unit = GetUnit();
    if (unit == nullptr || mPath.mPoints.mCount == 0)
        return;
    // The first live vehicle decides for all whether air or ground containment and spacing apply.
    Actor* lead = nullptr;
    for (int slot = 0; slot < kSlots && lead == nullptr; ++slot)
        if (IsLive(unit->GetVehicle(slot)))
            lead = unit->GetVehicle(slot);
    if (lead == nullptr)
        return;
    const bool air = (lead->mFlags & kFlagRotaryWing) != 0;
    const ContainmentInfo* containment = Containment(air);
    const Vector2 position = Flat(unit->mPosition);
    int32_t leadArea = -1;
    if (containment == nullptr || !containment->FindAreaContaining(position, leadArea))
        leadArea = -1;
    if (!nearBridge && BridgeAt(position) != nullptr)
        nearBridge = true;

    const int32_t last = mPath.mPoints.mCount - 1;
    ColumnCursor cursor;
    cursor.path = &mPath;
    cursor.spacing = air ? kFlyingColumnSpacing : kColumnSpacing;
    // Formation 4 on the ground lays its column out ahead of the platoon, but not near a bridge or
    // when the next path point lies on one. The index is tested first so that no point past the
    // end is read.
    const bool forward = unit->mFormation == 4 && !air && !nearBridge &&
                         (mPathIndex + 1 > last || BridgeAt(mPath.mPoints.mData[mPathIndex + 1]) == nullptr);
    cursor.step = forward ? -1 : 1;
    // Derived kinds may call this without the HasPathPoint test in Update, so the index is brought
    // into range here.
    cursor.segment = std::clamp(mPathIndex, 0, last);
    const Vector2 ahead(std::cos(unit->mHeading), std::sin(unit->mHeading));
    // The heading serves as direction where no segment gives one, at path point 0 or on a segment
    // without length.
    cursor.direction = forward ? ahead : -ahead;
    if (cursor.segment == 0) {
        cursor.start = mPath.mPoints.mData[0];
    } else {
        cursor.SetSegment();
        if (cursor.length <= kSame) {
            cursor.direction = forward ? ahead : -ahead;
        } else {
            Vector2 foot;
            float t = 0.0f;
            ProjectPointOnLine(position, cursor.start, cursor.start + cursor.direction, &foot, &t);
            if (DistanceSquared(position, foot) >= kOnPathDistance * kOnPathDistance)
                mOnPath = false;
            // The direction has length 1, so t is already the distance from start to the platoon's
            // foot on the path.
            cursor.s = t;
        }
    }
    // Discards the place at the platoon itself, so the first vehicle to ask gets the one a full
    // spacing away.
    cursor.Next();

    int live = 0;
    for (int slot = 0; slot < kSlots; ++slot)
        live += IsLive(unit->GetVehicle(slot)) ? 1 : 0;
    int nextColumnSlot = 1;
    for (int slot = 0; slot < kSlots; ++slot) {
        Actor* vehicle = unit->GetVehicle(slot);
        if (!IsLive(vehicle))
            continue;
        bool blocked = false;
        // All slots share the cursor and nextColumnSlot, so the slot order decides who stands
        // where in the column.
        Vector2 point = StationPoint(slot, live, vehicle, cursor, nextColumnSlot, containment, leadArea,
                                     nearBridge, blocked);
        KeepLegal(vehicle, point, blocked, nearBridge);
        Vector2 current = point;
        if (vehicle->mController != nullptr)
            vehicle->mController->GetPosition(current);
        else
            current = Vector2(point.x + 1.0f, point.y);
        if (Differs(point, current)) {
            MessageArg station;
            station.SetVector2(point);
            MessageArg none;
            SendOrderMessage(vehicle, kMsgReportPosition, &station, &none);
        }
    }
}

Vector2 MoveOrder::StationPoint(int slot, int live, Actor* vehicle, ColumnCursor& cursor, int& nextColumnSlot,
                                const ContainmentInfo* containment, int leadArea, bool nearBridge,
                                bool& blocked)
{
    const Unit* unit = mUnit;
    const Vector2 position = Flat(unit->mPosition);
    // A lone vehicle stands on the reference position itself, whatever its slot or formation.
    if (live == 1)
        return position;
    const float c = std::cos(unit->mHeading);
    const float s = std::sin(unit->mHeading);
    Vector2 point = position;
    // Off the path, formation 2 falls back to its fixed places, since column places would lie too
    // far from the platoon.
    if (unit->mFormation == 2 && slot > 0 && mOnPath)
        point = cursor.Next();
    else
        unit->GetFormationPosition(slot, c, s, unit->mFormation, point);
    if (slot == 0 || unit->mFormation == 2)
        return point;
    // The null and area tests come first, as the segment test needs both. A place also counts as
    // blocked when the vehicle would need a path to reach it.
    blocked = leadArea == -1 || containment == nullptr ||
              !containment->IsSegmentClear(leadArea, position, point) ||
              VehicleOrderController::NeedsPath(point, Flat(vehicle->mPosition), vehicle);
    float& blend = mBlend[slot];
    // Moves by 0.05 a call, so a full change from formation to column takes 20 calls and the
    // station does not jump.
    blend += blocked || nearBridge ? kBlendStep : -kBlendStep;
    blend = std::clamp(blend, 0.0f, 1.0f);
    // Only vehicles with some blend take a column place, so the column has no gaps for those still
    // in formation.
    if (blend > 0.0f) {
        Vector2 column = position;
        if (mOnPath)
            column = cursor.Next();
        else
            unit->GetFormationPosition(nextColumnSlot++, c, s, 2, column);
        // With blend 0.25, a formation place of (0, 40) and a column place of (-70, 0), the
        // station is (-17.5, 30).
        point = (1.0f - blend) * point + blend * column;
    }
    return point;
}

// Onto a bridge's centre line, or (when blocked or near a bridge) into the
// legal ground of the vehicle's containment, twice its size from the edge.
void MoveOrder::KeepLegal(Actor* vehicle, Vector2& point, bool blocked, bool nearBridge)
{
    if (const Bridge* bridge = BridgeAt(point)) {
        // Ends that coincide give no line to project on, so the point is left as it is.
        if (Differs(bridge->mEndA, bridge->mEndB)) {
            Vector2 foot;
            float t = 0.0f;
            ProjectPointOnLine(point, bridge->mEndA, bridge->mEndB, &foot, &t);
            point = foot;
        }
        // A point on a bridge skips the legal-ground steps below, which could push it off the
        // centre line.
        return;
    }
    if (!blocked && !nearBridge)
        return;
    const ContainmentInfo* containment = Containment((vehicle->mFlags & kFlagRotaryWing) != 0);
    if (containment == nullptr)
        return;
    const float offset = 2.0f * vehicle->mBoundingRadius;
    int32_t area = -1;
    Vector2 legal = point;
    // Outside every area the point moves to the nearest legal one, or stays put when none is
    // found.
    if (!containment->FindAreaContaining(point, area)) {
        if (containment->FindNearestLegalPoint(point, area, legal, offset))
            point = legal;
        return;
    }
    int32_t inner = -1;
    // Inside an area the point may still lie in an inner one; it is then pushed out by the same
    // offset.
    if (containment->FindInnerAreaAt(point, area, inner)) {
        containment->PushOutOfArea(point, inner, offset, legal);
        point = legal;
    }
}
