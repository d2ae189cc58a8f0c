/*
 * Runs a platoon's order queue and its list of targets. On each tick Update checks the fall-back
 * to the rally point, advances the front order and drops targets out of reach; at a slower
 * interval it also acquires targets, distributes fire and reports minefields. Changes to orders
 * and targets are mostly sent as messages to the platoon instead of being made in place. The rest
 * answers queries about the front order and stores the controller in binary and text. The readers
 * gather everything in local objects and hand it over through Apply only when the whole record has
 * passed.
 */
#include "orders/PlatoonOrderController.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/GameApp.h"
#include "core/Clock.h"
#include "core/Distance.h"
#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/DeployBridgeOrder.h"
#include "orders/MineWorkOrder.h"
#include "orders/MoveOrder.h"
#include "orders/OrderSupport.h"
#include "orders/RetrieveBridgeOrder.h"
#include "orders/RoamOrder.h"
#include "units/Actor.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// Contact bit of something that fired on the platoon.
constexpr uint16_t kFiredOnBit = 0x8000;

} // namespace

// ---- binding and the platoon ----

void PlatoonOrderController::BindToUnit(uint32_t unitId)
{
    if (mUnit == nullptr) {
        ObjectManager* objects = WorldObjects();
        GameObject* object = objects != nullptr ? objects->FindObject(unitId) : nullptr;
        // The flag is what makes the cast valid. If the id names no platoon, neither the id nor
        // the enabled state changes.
        if (object != nullptr && (object->mFlags & kFlagUnit) != 0)
            mUnit = static_cast<Unit*>(object);
    }
    if (mUnit != nullptr) {
        mUnitId = unitId;
        mEnabled = true;
    }
}

// Looks the platoon up on first need and caches it. Apply clears the cache after a load, so the
// next call finds the platoon by the id just read. A cached pointer is not looked up again.
Unit* PlatoonOrderController::GetUnit()
{
    if (mUnit == nullptr && mUnitId != kNoObjectId) {
        ObjectManager* objects = WorldObjects();
        mUnit = objects != nullptr ? objects->FindUnit(mUnitId) : nullptr;
    }
    return mUnit;
}

void PlatoonOrderController::ClearVehicleContactBit(int slot)
{
    Unit* unit = GetUnit();
    if (unit == nullptr || slot < 0 || slot > 15)
        return;
    // Each contact's mask has one bit per vehicle slot, hence the range 0 to 15. Clearing slot 2
    // turns 0110 into 0010; a mask that reaches 0 stays in the map.
    for (auto& [id, mask] : unit->mContacts)
        mask = static_cast<int16_t>(mask & ~(1 << slot));
}

void PlatoonOrderController::SwapVehicleContactBits(int i, int j)
{
    Unit* unit = GetUnit();
    if (unit == nullptr || i < 0 || i > 15 || j < 0 || j > 15)
        return;
    for (auto& [id, mask] : unit->mContacts) {
        // Unsigned, so that a set top bit is not smeared across the others by the right shift.
        const uint16_t bits = static_cast<uint16_t>(mask);
        const uint16_t bitI = (bits >> i) & 1u;
        const uint16_t bitJ = (bits >> j) & 1u;
        // Both bits are cleared and then set crosswise: with slots 0 and 2, 0001 becomes 0100.
        // Equal slots leave the mask as it was.
        uint16_t swapped = static_cast<uint16_t>(bits & ~((1u << i) | (1u << j)));
        swapped = static_cast<uint16_t>(swapped | (bitI << j) | (bitJ << i));
        mask = static_cast<int16_t>(swapped);
    }
}

// The arguments are taken by value so that callers can pass temporaries and there is still
// something to point at here.
void PlatoonOrderController::SendToPlatoon(int number, MessageArg a1, MessageArg a2)
{
    SendOrderMessage(mUnitId, number, &a1, &a2);
}

void PlatoonOrderController::SendDropTarget(uint32_t targetId)
{
    SendToPlatoon(kMsgRemoveTarget, MessageArg(mUnitId), MessageArg(targetId));
}

void PlatoonOrderController::ClearQueue()
{
    MessageArg none1;
    MessageArg none2;
    // The qualified name calls the queue's own handler directly, without the arbiter and without
    // any override of it in the controller.
    OrderQueue::HandleMessage(kMsgOrderCancel, &none1, &none2);
}

// ---- the tick ----

void PlatoonOrderController::Update(float dt)
{
    if (!mEnabled)
        return;
    Unit* unit = GetUnit();
    if (unit == nullptr)
        return;
    RulesEngine* rules = WorldRules();
    Force* force = rules != nullptr ? rules->GetForce(unit->mForce) : nullptr;
    // Comes before the front order, so the cancel and the rally move are sent before the old order
    // gets another step.
    CheckRegroup();
    RunFrontOrder(*unit, force, dt);
    DropFarTargets(*unit);
    const float now = WorldTime();
    // What lies above runs on every tick; only the cycle below waits for the interval to be
    // exceeded.
    if (!(now - mLastAcquisitionTime > kAcquisitionInterval))
        return;
    RunCycle(*unit, force);
}

// Falls back to the rally point once per arming. What sets it off depends on the rules of
// engagement: being fired on, having an actor among the contacts, or losses.
void PlatoonOrderController::CheckRegroup()
{
    Unit* unit = GetUnit();
    if (!mRallyArmed || unit == nullptr)
        return;
    bool trigger = false;
    if (unit->mRulesOfEngagement == Unit::kRoeReturnFire) {
        for (const auto& [id, mask] : unit->mContacts)
            trigger = trigger || (static_cast<uint16_t>(mask) & kFiredOnBit) != 0;
    } else if (unit->mRulesOfEngagement == Unit::kRoeHoldFire) {
        ObjectManager* objects = WorldObjects();
        for (const auto& [id, mask] : unit->mContacts)
            trigger = trigger || (objects != nullptr && objects->FindActor(id) != nullptr);
    } else {
        // Under the remaining rules losses decide. A destroyed vehicle counts as hit too, so the
        // first test means every vehicle is damaged or worse. With a count of 5 the second test
        // needs 5 / 2 = 2 destroyed.
        uint32_t hit = 0;
        uint32_t destroyed = 0;
        for (const Actor* vehicle : unit->mVehicles) {
            if (vehicle == nullptr)
                continue;
            hit += vehicle->mDamageState != PhysicalObject::kIntact ? 1u : 0u;
            destroyed += vehicle->mDamageState == PhysicalObject::kDestroyed ? 1u : 0u;
        }
        // A platoon of one falls back at once: half of 1 is 0.
        const uint32_t occupied = unit->GetVehicleCount();
        trigger = hit >= occupied || destroyed >= occupied / 2;
    }
    if (!trigger)
        return;
    // The cancel must go first, as it would otherwise take the rally move with it.
    SendToPlatoon(kMsgOrderCancel, MessageArg(), MessageArg());
    SendToPlatoon(kMsgOrderMove, MessageArg(mRallyPoint), MessageArg());
    mRallyArmed = false;
}

// Does one thing per tick: step the front order, remove a finished or invalid one, give an idle
// computer platoon a roam order, or cancel the orders of a platoon with no live vehicles. After a
// removal the next order gets its first step on the following tick.
void PlatoonOrderController::RunFrontOrder(Unit& unit, Force* force, float dt)
{
    const bool live = unit.CountLiveVehicles() > 0;
    if (live && !IsEmpty()) {
        Order* front = Front();
        if (front->IsValid() && !front->IsDone()) {
            front->Update(dt);
            return;
        }
        DeleteFront();
        TheGameEvents().ActionButtonsChanged();
    } else if (live) {
        // The computer's idle platoons hold where they stand.
        if (force != nullptr && force->mComputer)
            PushFront(std::make_unique<RoamOrder>(mUnitId, Vector2(unit.mPosition.x, unit.mPosition.y), 0.0f));
    } else if (!IsEmpty()) {
        SendToPlatoon(kMsgOrderCancel, MessageArg(), MessageArg());
    }
}

void PlatoonOrderController::DropFarTargets(Unit& unit)
{
    // A drop delivered at once shortens the list; the next tick catches
    // what this walk skipped.
    for (int i = 0; i < mTargets.GetCount(); ++i) {
        OrderTarget* target = mTargets.GetByIndex(i);
        if (target == nullptr)
            continue;
        // The order of the tests matters: asking a vanished object's target for its position would
        // drop its users and write a log line. The distance is compared squared, so the reach
        // constant is squared too.
        if (!target->IsEngageable() || DistanceSquared(target->GetPosition(), unit.mPosition) > kTargetReachSquared)
            SendDropTarget(mTargets.mIds[static_cast<size_t>(i)]);
    }
}

void PlatoonOrderController::RunCycle(Unit& unit, Force* force)
{
    // While a human player has this platoon selected, no targets are acquired for it, but fire is
    // still distributed among those it has.
    const bool humanSelected = force != nullptr && !force->mComputer && force->mSelectedPlatoon == mUnitId;
    if (!humanSelected) {
        const size_t live = static_cast<size_t>(unit.CountLiveVehicles());
        // One target per live vehicle is enough, and there cannot be more than there are contacts:
        // 6 contacts and 4 live vehicles need 4, 2 contacts need 2.
        const size_t needed = std::min(unit.mContacts.size(), live);
        if (static_cast<size_t>(mTargets.GetCount()) < needed)
            AcquireTargets();
    }
    // Restarts the interval even when nothing was acquired.
    mLastAcquisitionTime = WorldTime();
    DistributeFire();
    if (unit.AnyVehicleCan(kMsgOrderClearMines))
        ReportMinefields(unit, force);
}

void PlatoonOrderController::ReportMinefields(Unit& unit, Force* force)
{
    ObjectManager* objects = WorldObjects();
    RulesEngine* rules = WorldRules();
    Arbiter* arbiter = WorldArbiter();
    if (objects == nullptr || rules == nullptr || force == nullptr)
        return;
    const int32_t team = rules->GetForceTeam(unit.mForce);
    for (Minefield* minefield : objects->mMinefields.Values()) {
        if (minefield == nullptr || !(DistanceSquared(minefield->mPosition, unit.mPosition) < kMinefieldReportSquared))
            continue;
        // A cleared minefield is reported as lost and any other as spotted, to the own force and
        // its allies alike.
        const int number = minefield->mCleared ? kMsgForceLostObject : kMsgForceSpottedObject;
        MessageArg id(minefield->mId);
        MessageArg none;
        // The own force is told directly and first; the other forces of the team are reached
        // through the arbiter below.
        force->HandleMessage(number, &id, &none);
        for (int other = 1; other <= 4; ++other) {
            // Forwards only to forces of the same team whose spotted state differs from the own
            // force's. The own force passes the team test, but its state equals itself, so it is
            // not told twice.
            if (rules->GetForce(other) == nullptr || rules->GetForceTeam(other) != team ||
                minefield->IsSpottedBy(other) == minefield->IsSpottedBy(unit.mForce) || arbiter == nullptr)
                continue;
            MessageArg forwarded(minefield->mId);
            MessageArg nothing;
            arbiter->SendToForce(other, number, &forwarded, &nothing);
        }
    }
}

// ---- the front order ----

int PlatoonOrderController::GetFrontOrderType() const
{
    const Order* front = Front();
    return front != nullptr ? front->GetType() : 0;
}

// The type number vouches for the cast, so pass only types whose orders derive from MoveOrder. The
// match is exact: asking for kOrderMove does not find a patrol, although that is a move by class.
MoveOrder* PlatoonOrderController::FrontMove(int type) const
{
    Order* front = Front();
    return front != nullptr && front->GetType() == type ? static_cast<MoveOrder*>(front) : nullptr;
}

bool PlatoonOrderController::GetFrontOrderRoute(Polygon& out) const
{
    const MoveOrder* move = FrontMove(kOrderMove);
    if (move == nullptr)
        return false;
    out = move->mPath;
    return true;
}

void PlatoonOrderController::GetTargetPositions(std::vector<Vector3>& out) const
{
    // A copy: reading a vanished target's position drops it from nothing
    // here, but keeps the walk safe should the list change under it.
    const std::deque<uint32_t> ids = mTargets.mIds;
    for (uint32_t id : ids) {
        if (OrderTarget* target = mTargets.Find(id))
            out.push_back(target->GetPosition());
    }
}

int PlatoonOrderController::GetFrontOrderPathIndex() const
{
    const MoveOrder* move = FrontMove(kOrderMove);
    return move != nullptr ? move->mPathIndex : -1;
}

int PlatoonOrderController::GetPathPointCount() const
{
    const MoveOrder* move = FrontMove(kOrderMove);
    return move != nullptr ? move->mPath.mPoints.mCount : 0;
}

bool PlatoonOrderController::GetFrontOrderWaypoints(std::vector<Vector3>& out) const
{
    const MoveOrder* move = FrontMove(kOrderMove);
    // A patrol's route is offered as well, unlike in the path queries above, which answer for
    // plain moves alone.
    move = move != nullptr ? move : FrontMove(kOrderPatrol);
    if (move == nullptr)
        return false;
    out = move->mRoute;
    return true;
}

int PlatoonOrderController::GetFrontOrderWaypointIndex() const
{
    const MoveOrder* move = FrontMove(kOrderMove);
    move = move != nullptr ? move : FrontMove(kOrderPatrol);
    return move != nullptr ? move->mWaypoint : -1;
}

// ---- stored forms ----

namespace {

// The fields after the queue and the registry.
struct ControllerFields
{
    bool mSpare = false;
    float mLastAcquisitionTime = 0.0f;
    int32_t mBehavior = 0;
    Vector3 mRallyPoint{0.0f, 0.0f, 0.0f};
    bool mRallyArmed = false;
    float mBehaviorDistance = 0.0f;
    // Signed because the text form writes the id signed: 0xFFFFFFFF appears there as -1 and is
    // cast back in Apply.
    int32_t mUnitId = -1;
};

void Apply(const ControllerFields& fields, OrderQueue& queue, TargetRegistry& read,
           PlatoonOrderController& controller)
{
    // Read orders go behind those already queued, and read targets are likewise appended. Nothing
    // here empties the controller first.
    for (auto& order : queue.mOrders)
        controller.mOrders.push_back(std::move(order));
    queue.mOrders.clear();
    controller.mSpare = fields.mSpare;
    controller.mBehavior = fields.mBehavior;
    controller.mRallyPoint = fields.mRallyPoint;
    controller.mRallyArmed = fields.mRallyArmed;
    controller.mBehaviorDistance = fields.mBehaviorDistance;
    controller.mUnitId = static_cast<uint32_t>(fields.mUnitId);
    // A loaded platoon runs its acquisition cycle on its first tick.
    controller.mLastAcquisitionTime = 0.0f;
    // The old pointer may belong to another id; cleared, it makes GetUnit look up the new one.
    controller.mUnit = nullptr;
    controller.mTargets.AppendFrom(read);
}

// Logs, fails the stream and returns it, so that a reader can give up in a single return
// statement.
template <typename Stream>
Stream& Refuse(Stream& stream, const char* what)
{
    gLogStream << "PlatoonOrderController: " << what << "\n";
    gLogStream.Flush();
    stream.setstate(std::ios::failbit);
    return stream;
}

// The places a move order's kind works at, with their names.
std::vector<std::pair<const char*, Vector2>> WorkPlaces(const MoveOrder& move)
{
    // Goes by class, not by type number, so derived kinds such as PlaceMinesOrder are covered by
    // their base. A kind that is not listed gives an empty list, and a new kind with places of its
    // own has to be added here.
    if (const auto* bridge = dynamic_cast<const DeployBridgeOrder*>(&move))
        return {{"bridge start", bridge->mBridgeStart},
                {"bridge end", bridge->mBridgeEnd},
                {"layer's start point", bridge->mStartPoint},
                {"layer's return point", bridge->mReturnPoint}};
    if (const auto* retrieve = dynamic_cast<const RetrieveBridgeOrder*>(&move))
        return {{"bridge site", retrieve->mWorkPoint}};
    if (const auto* mines = dynamic_cast<const MineWorkOrder*>(&move))
        return {{"mine site", mines->mSite}, {"wander point", mines->mWanderPoint}};
    if (const auto* roam = dynamic_cast<const RoamOrder*>(&move))
        return {{"roam centre", roam->mCentre}};
    return {};
}

// The stored places of the queued moves (route and path points and where
// their kinds work) and the rally point, by the shared checks of positions.
const char* PlacesFault(const OrderQueue& queue, const Vector3& rallyPoint, const char*& field)
{
    const int32_t extent = WorldMapExtent();
    for (const auto& order : queue.mOrders) {
        // Orders that are not moves are passed over.
        const auto* move = dynamic_cast<const MoveOrder*>(order.get());
        if (move == nullptr)
            continue;
        // The name is set before each group of checks, so on a fault it already tells which place
        // was bad.
        field = "route point";
        for (const Vector3& point : move->mRoute)
            if (const char* fault = StoredPositionFault(point, extent))
                return fault;
        field = "path point";
        for (int32_t i = 0; i < move->mPath.mPoints.mCount; ++i)
            if (const char* fault = StoredPointFault(move->mPath.mPoints.mData[i], extent))
                return fault;
        // Where the kinds do their work: a bridge or mines out there could
        // never be made, and the order would report them made.
        for (const auto& [name, point] : WorkPlaces(*move)) {
            // The names are string literals, so the pointer stays good after the temporary list is
            // gone.
            field = name;
            if (const char* fault = StoredPointFault(point, extent))
                return fault;
        }
    }
    // Checked whether or not the rally is armed.
    field = "rally point";
    if (const char* fault = StoredPositionFault(rallyPoint, extent))
        return fault;
    field = nullptr;
    return nullptr;
}

// Refuses a stored record whose places the shared checks refuse, with one
// line naming the platoon and the field.
template <typename Stream>
bool RefusePlaces(Stream& in, const OrderQueue& queue, const Vector3& rallyPoint, int32_t unitId,
                  TargetRegistry& read)
{
    const char* field = nullptr;
    const char* fault = PlacesFault(queue, rallyPoint, field);
    if (fault == nullptr)
        return false;
    LogLine("Saved state: object " + std::to_string(static_cast<uint32_t>(unitId)) + "'s " + field + " " +
            fault);
    // The registry was read successfully by now and has to be given up before the record is
    // refused, as on the short-record paths of both readers.
    read.Discard();
    in.setstate(std::ios::failbit);
    return true;
}

} // namespace

// Runs the readers' place checks on an existing controller, which is itself the order queue. Null,
// with a null field, means no fault was found.
const char* StoredPlacesFault(const PlatoonOrderController& controller, const char*& field)
{
    return PlacesFault(controller, controller.mRallyPoint, field);
}

std::ostream& WritePlatoonOrderControllerBinary(std::ostream& out, const PlatoonOrderController& controller)
{
    // The queue, the registry and then the single fields: the reader depends on this order, and
    // the text form uses it as well.
    WriteOrderQueueBinary(out, controller);
    controller.mTargets.Save(out);
    WriteStateFlag(out, controller.mSpare);
    WriteFloatBinary(out, controller.mLastAcquisitionTime);
    WriteStateInt32(out, controller.mBehavior);
    WriteVector3(out, controller.mRallyPoint);
    WriteStateFlag(out, controller.mRallyArmed);
    WriteFloatBinary(out, controller.mBehaviorDistance);
    WriteStateUInt32(out, controller.mUnitId);
    return out;
}

std::istream& ReadPlatoonOrderControllerBinary(std::istream& in, PlatoonOrderController& controller)
{
    OrderQueue queue;
    if (ReadOrderQueueBinary(in, queue).fail())
        return Refuse(in, "bad order queue");
    TargetRegistry read;
    if (!read.Load(in))
        return Refuse(in, "bad target registry");
    ControllerFields fields;
    uint32_t unitId = 0;
    // Stops at the first field that fails, and one refusal then covers them all.
    bool ok = ReadStateFlag(in, fields.mSpare);
    ok = ok && !ReadFloatBinary(in, fields.mLastAcquisitionTime).fail();
    ok = ok && ReadStateInt32(in, fields.mBehavior);
    ok = ok && !ReadVector3(in, fields.mRallyPoint).fail();
    ok = ok && ReadStateFlag(in, fields.mRallyArmed);
    ok = ok && !ReadFloatBinary(in, fields.mBehaviorDistance).fail();
    ok = ok && ReadStateUInt32(in, unitId);
    if (!ok) {
        read.Discard();
        return Refuse(in, "short controller record");
    }
    fields.mUnitId = static_cast<int32_t>(unitId);
    // The line is already logged and the stream already failed, so there is no call to Refuse
    // here.
    if (RefusePlaces(in, queue, fields.mRallyPoint, fields.mUnitId, read))
        return in;
    Apply(fields, queue, read, controller);
    return in;
}

std::ostream& WritePlatoonOrderControllerText(std::ostream& out, const PlatoonOrderController& controller)
{
    StateLocale classic(out);
    WriteOrderQueueText(out, controller);
    controller.mTargets.Dump(out);
    WriteStateLine(out, controller.mSpare ? 1 : 0);
    WriteStateFloatLine(out, controller.mLastAcquisitionTime);
    WriteStateLine(out, controller.mBehavior);
    WriteStateLine(out, controller.mRallyPoint);
    WriteStateLine(out, controller.mRallyArmed ? 1 : 0);
    WriteStateFloatLine(out, controller.mBehaviorDistance);
    WriteStateLine(out, static_cast<int32_t>(controller.mUnitId));
    return out;
}

std::istream& ReadPlatoonOrderControllerText(std::istream& in, PlatoonOrderController& controller)
{
    StateLocale classic(in);
    OrderQueue queue;
    if (ReadOrderQueueText(in, queue).fail())
        return Refuse(in, "bad order queue");
    TargetRegistry read;
    if (!read.Read(in))
        return Refuse(in, "bad target registry");
    ControllerFields fields;
    int spare = 0;
    int armed = 0;
    in >> spare;
    ReadFloatLenient(in, fields.mLastAcquisitionTime);
    in >> fields.mBehavior >> fields.mRallyPoint >> armed;
    ReadFloatLenient(in, fields.mBehaviorDistance);
    in >> fields.mUnitId;
    // One test serves for all the fields above, because a failed extraction leaves the stream
    // failed for those after it.
    if (in.fail()) {
        read.Discard();
        return Refuse(in, "short controller text");
    }
    if (RefusePlaces(in, queue, fields.mRallyPoint, fields.mUnitId, read))
        return in;
    // The flags were read as numbers, and anything but 0 means true.
    fields.mSpare = spare != 0;
    fields.mRallyArmed = armed != 0;
    Apply(fields, queue, read, controller);
    return in;
}
