/*
 * Drives one vehicle from tick to tick and turns messages into its orders. Update runs the queue,
 * or steps toward the station point when it is empty, then turns the vehicle, checks for sightings
 * when due and fires; a destroyed vehicle only ages out its sightings, and a fixed-wing one stops
 * after its orders. Messages move the station point or replace the queue with one VehicleOrder.
 * The readers gather a stored record in local objects and apply it only when it is complete and
 * its places pass the checks.
 */
#include "orders/VehicleOrderController.h"

#include <cmath>
#include <string>

#include "app/GameApp.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/SimpleRandom.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/ScriptVM.h"
#include "orders/OrderSupport.h"
#include "orders/VehicleOrder.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// Script variable of a target (and of its platoon) run when it is fired on.
constexpr int kFiredOnHandler = 8;

// The arguments come by value so that callers can pass temporaries, whose addresses
// SendOrderMessage then gets; one left out becomes a default MessageArg.
void Send(uint32_t id, int number, MessageArg a1 = MessageArg(), MessageArg a2 = MessageArg())
{
    SendOrderMessage(id, number, &a1, &a2);
}

// Weapons are addressed as objects: they need not be in the object table.
void SendToWeapon(Weapon& weapon, int number, MessageArg a1)
{
    MessageArg none;
    SendOrderMessage(&weapon, number, &a1, &none);
}

bool IsAirborneKind(const GameObject& object)
{
    return (object.mFlags & (kFlagRotaryWing | kFlagFixedWing)) != 0;
}

bool IsGroundKind(const GameObject& object)
{
    return (object.mFlags & (kFlagTracked | kFlagWheeled)) != 0;
}

} // namespace

// ---- construction and binding ----

void VehicleOrderController::SendToVehicle(int number, const MessageArg* first, const MessageArg* second)
{
    // Local copies give SendOrderMessage an object for each argument even when the caller passed
    // null, and keep the caller's own arguments out of its reach.
    MessageArg a1 = first != nullptr ? *first : MessageArg();
    MessageArg a2 = second != nullptr ? *second : MessageArg();
    if (mVehicle != nullptr)
        SendOrderMessage(mVehicle, number, &a1, &a2);
    else
        SendOrderMessage(mVehicleId, number, &a1, &a2);
}

// An id that finds no actor leaves mVehicleId at its default and mVehicle null. Update and
// OnVehicleQuery return at once on that null pointer, so the controller stays idle until
// BindVehicle succeeds.
VehicleOrderController::VehicleOrderController(uint32_t vehicleId)
{
    ObjectManager* objects = WorldObjects();
    mVehicle = objects != nullptr ? objects->FindActor(vehicleId) : nullptr;
    if (mVehicle == nullptr)
        return;
    mVehicleId = vehicleId;
    mStationPoint = Vector2(mVehicle->mPosition.x, mVehicle->mPosition.y);
    // Spreads the vehicles' spotting checks over the first seconds.
    mNextCheckTime = RandomUniformFloat(0.0f, kFirstCheckSpread);
    mEnabled = true;
}

VehicleOrderController::~VehicleOrderController() = default;

// Leaves the station point and the next check time alone, unlike the constructor, so values
// restored by a reader survive the binding. Apply restores the id but not the pointer, which this
// call supplies. A failed look-up keeps the former binding.
void VehicleOrderController::BindVehicle(uint32_t vehicleId)
{
    ObjectManager* objects = WorldObjects();
    Actor* vehicle = objects != nullptr ? objects->FindActor(vehicleId) : nullptr;
    if (vehicle == nullptr)
        return;
    mVehicle = vehicle;
    mVehicleId = vehicleId;
    mEnabled = true;
}

bool VehicleOrderController::GetPosition(Vector2& out) const
{
    out = mStationPoint;
    return true;
}

float VehicleOrderController::TopSpeed() const
{
    const float scale = gGameApp != nullptr ? gGameApp->mConsoleValues.mSpeedScale : 1.0f;
    return mVehicle != nullptr ? mVehicle->mMaxSpeed * scale : 0.0f;
}

// ---- messages ----

int VehicleOrderController::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // Holds the orders made here, 0 or 1. The queue gets the message as well, after the switch, so
    // a VehicleOrder pushed by OnVehicleQuery is already in the queue when the base class handles
    // the same message.
    int own = 0;
    switch (number) {
    case kMsgReportPosition:
        OnReportPosition(a1);
        break;
    case kMsgVehicleQuery:
        own = OnVehicleQuery(a1);
        break;
    default:
        break;
    }
    return own + OrderQueue::HandleMessage(number, a1, a2);
}

// A refused or missing point leaves the former station point and path index in force.
void VehicleOrderController::OnReportPosition(const MessageArg* a1)
{
    // Only a Vector2 says where to stand; anything else is not read.
    const Vector2* point = a1 != nullptr ? a1->GetVector2() : nullptr;
    if (point == nullptr)
        return;
    // From peers too: a point the loader would refuse is refused here.
    if (const char* fault = StoredPointFault(*point, WorldMapExtent())) {
        mStationRefusals.Refused(fault, "Message " + std::to_string(kMsgReportPosition) + ": vehicle " +
                                            std::to_string(mVehicleId) + "'s station point " + fault);
        return;
    }
    mStationPoint = *point;
    // Only the index starts over; the points in mStationPath are not touched here.
    mPathIndex = 0;
}

int VehicleOrderController::OnVehicleQuery(const MessageArg* a1)
{
    if (mVehicle == nullptr)
        return 0;
    // These two messages go out before the order is decided on, so the vehicle and its platoon get
    // them even when the action is not possible or the point is unusable and the result is 0.
    MessageArg position;
    position.SetVector2(Vector2(mVehicle->mPosition.x, mVehicle->mPosition.y));
    SendToVehicle(kMsgReportPosition, &position);
    Send(mVehicle->mOwnerUnitId, kMsgOrderFinished);
    if (!mVehicle->CanPerformAction(kMsgVehicleQuery))
        return 0;
    // The order needs the point to aim at: a query without one, or with one
    // that is not a number, makes none; a point off the map is aimed at on
    // its edge.
    const Vector3* given = a1 != nullptr ? a1->GetVector3() : nullptr;
    // A copy, because ClampTargetToMap may move the point to the map's edge; the order is built
    // from the moved copy and the message argument keeps its value.
    Vector3 point = given != nullptr ? *given : Vector3(0.0f, 0.0f, 0.0f);
    if (given == nullptr || !ClampTargetToMap(point, WorldMapExtent()))
        return 0;
    // Reached only with a usable point, so a bad query leaves the queued orders running. The queue
    // must be cleared before the new order is built: cancelling a VehicleOrder sends
    // kMsgTargetLost and constructing one sends kMsgSetTargetPoint, so in the reverse order the
    // late cancel would take away the new target.
    ClearQueue();
    PushBack(std::make_unique<VehicleOrder>(mVehicleId, point));
    return 1;
}

void VehicleOrderController::ClearQueue()
{
    MessageArg none1;
    MessageArg none2;
    // The qualified call goes straight to the base class and does not pass through this class's
    // own switch.
    OrderQueue::HandleMessage(kMsgOrderCancel, &none1, &none2);
}

// ---- the tick ----

void VehicleOrderController::Update(float dt)
{
    if (!mEnabled || mVehicle == nullptr)
        return;
    // A wreck makes no more spotting checks, so its sightings can only run out by time; its
    // platoon is still told of each loss.
    if (mVehicle->mDamageState == PhysicalObject::kDestroyed) {
        AgeOutSightings();
        return;
    }
    RunOrders(dt);
    if ((mVehicle->mFlags & kFlagFixedWing) != 0)
        return;
    ObjectManager* objects = WorldObjects();
    Unit* platoon = objects != nullptr ? objects->FindUnit(mVehicle->mOwnerUnitId) : nullptr;
    // Without a platoon there is no heading to fall back on and no rules of engagement to read, so
    // facing, spotting and firing are skipped. The orders have already run by then.
    if (platoon == nullptr)
        return;
    RulesEngine* rules = WorldRules();
    Force* force = rules != nullptr ? rules->GetForce(platoon->mForce) : nullptr;
    FaceTarget(*platoon);
    const float now = WorldTime();
    if (now > mNextCheckTime) {
        // Counted from now and not from the time that was due, so a long tick leads to one check
        // instead of several in a row. A check due at 30 that runs at 30.2 puts the next one after
        // 36.2.
        mNextCheckTime = now + kCheckInterval;
        if (Arbiter* arbiter = WorldArbiter()) {
            MessageArg id(mVehicleId);
            MessageArg none;
            arbiter->SendToForce(mVehicle->mForce, kMsgForceVehicleReport, &id, &none);
        }
        UpdateSpotting(force);
    }
    UpdateFire(*platoon, force);
}

// The hold is exceeded only past 12 s: a sighting stored at 100 is kept at 112 and dropped on the
// first tick after that. The message is sent before the erase because it reads the id from the
// entry, and erase hands back the next iterator, so the loop must not advance again.
void VehicleOrderController::AgeOutSightings()
{
    const float now = WorldTime();
    for (auto it = mSpotted.mEntries.begin(); it != mSpotted.mEntries.end();) {
        if (now - it->second > kSightingHold) {
            Send(mVehicle->mOwnerUnitId, kMsgEnemyLost, MessageArg(it->first), MessageArg(mVehicleId));
            it = mSpotted.mEntries.erase(it);
        } else {
            ++it;
        }
    }
}

// Handles one order per call. An order that finishes inside its own Update stays at the front
// until the next tick, which only deletes it; its successor first runs on the tick after that.
// Steering to the station happens only on ticks that start with an empty queue.
void VehicleOrderController::RunOrders(float dt)
{
    if (IsEmpty()) {
        StepToStation();
        return;
    }
    Order* front = Front();
    if (front->IsValid() && !front->IsDone())
        front->Update(dt);
    else
        DeleteFront();
}

// The platoon's heading is the fallback whenever the vehicle may not turn to its target: it is
// wheeled or fixed-wing, it is moving and not a rotary-wing craft, or its target is not
// engageable.
void VehicleOrderController::FaceTarget(const Unit& platoon)
{
    const Actor& vehicle = *mVehicle;
    const bool turns = (vehicle.mFlags & (kFlagWheeled | kFlagFixedWing)) == 0;
    const bool canFace = vehicle.GetMotionState() == kMotionIdle || (vehicle.mFlags & kFlagRotaryWing) != 0;
    float heading = platoon.mHeading;
    if (turns && canFace && vehicle.mTarget.IsEngageable()) {
        const Vector3 target = mVehicle->mTarget.GetPosition();
        // Radians from the +x axis toward +y: a target 10 units along both axes gives atan2(10,
        // 10), about 0.785.
        heading = std::atan2(target.y - vehicle.mPosition.y, target.x - vehicle.mPosition.x);
    }
    // Exact comparison: the vehicle settles on the heading it was given.
    if (heading != vehicle.mHeading) {
        MessageArg a1;
        a1.SetFloat(heading);
        SendToVehicle(kMsgSetDesiredHeading, &a1);
    }
}

// UpdateFire comes here on each tick without an engageable target, and the id test keeps a vehicle
// that has none from sending both messages every time. The id is read first because the platoon's
// message needs it and kMsgTargetLost clears the target.
void VehicleOrderController::AbandonTarget()
{
    const uint32_t targetId = mVehicle->GetTargetId();
    if (targetId == kNoObjectId)
        return;
    Send(mVehicle->mOwnerUnitId, kMsgTargetChanged, MessageArg(targetId), MessageArg(mVehicleId));
    SendToVehicle(kMsgTargetLost);
}

// The order of the tests decides what happens to a target that is not fired on. One that is not
// engageable is dropped even under a cease-fire. The cease-fire then returns before the reach
// test, so an unreachable target is kept while it lasts. Holding fire comes after the reach test,
// so an unreachable target is still given up. A null force is held by the cease-fire like a
// computer force.
void VehicleOrderController::UpdateFire(Unit& platoon, const Force* force)
{
    if (!mVehicle->mTarget.IsEngageable()) {
        AbandonTarget();
        return;
    }
    const Arbiter* arbiter = WorldArbiter();
    // "CeaseFire" holds the computer's forces only.
    if (arbiter != nullptr && !arbiter->mFireEnabled && (force == nullptr || force->mComputer))
        return;
    const Vector3 target = mVehicle->mTarget.GetPosition();
    if (!mVehicle->AnyWeaponCanReach(target)) {
        AbandonTarget();
        return;
    }
    if (platoon.mRulesOfEngagement == Unit::kRoeHoldFire)
        return;
    FireWeapons(platoon, target);
}

// Restricts two pairings and lets everything else fire. For selective missiles the category 7 test
// comes first, so its ban on ground vehicles and structures applies even to a rotary-wing craft of
// that category. Outside that category, only rotary-wing craft may use them against airborne
// targets.
bool VehicleOrderController::WeaponMayFireAt(const Weapon& weapon, const GameObject& target) const
{
    const Actor& vehicle = *mVehicle;
    if (weapon.mKind == kWeaponSelectiveMissile) {
        if (vehicle.GetCategory() == 7)
            return !IsGroundKind(target) && (target.mFlags & kFlagStructure) == 0;
        return (vehicle.mFlags & kFlagRotaryWing) != 0 || !IsAirborneKind(target);
    }
    if (weapon.mKind == kWeaponGun && vehicle.GetCategory() == 3) {
        // Artillery fires only when standing still.
        const Vector3 v = vehicle.mOrientation.Rotate(vehicle.mVelocity);
        return std::fabs(v.x) <= 0.0001f && std::fabs(v.y) <= 0.0001f && std::fabs(v.z) <= 0.0001f;
    }
    return true;
}

void VehicleOrderController::FireWeapons(Unit& platoon, const Vector3& target)
{
    ObjectManager* objects = WorldObjects();
    for (Weapon* weapon : mVehicle->mWeapons) {
        // Each weapon is judged by itself, so one that is still turning or reloading does not hold
        // back the others.
        if (weapon == nullptr || !weapon->mRotatorOnTarget || !weapon->mElevatorOnTarget || !weapon->IsReloaded() ||
            !weapon->IsInRange(target))
            continue;
        // Read again for each weapon, since the messages sent for an earlier shot may have changed
        // the target.
        const uint32_t targetId = mVehicle->mTarget.mObjectId;
        // A position target has no object to look up: only guns fire at it, and no shot is
        // reported.
        if (mVehicle->mTarget.mIsPosition) {
            if (weapon->mKind == kWeaponGun)
                SendToWeapon(*weapon, kMsgFireAtTarget, MessageArg(targetId));
        } else {
            PhysicalObject* object = objects != nullptr ? objects->FindCollidable(targetId) : nullptr;
            if (object == nullptr || !WeaponMayFireAt(*weapon, *object))
                continue;
            SendToWeapon(*weapon, kMsgFireAtObject, MessageArg(targetId));
            ReportShot(platoon, *object);
        }
        // The shot just sent may have ended the target. Returning here keeps the remaining weapons
        // from firing at it in the same tick, and the platoon learns of the change at once.
        if (!mVehicle->mTarget.IsEngageable() && mVehicle->GetTargetId() != kNoObjectId) {
            AbandonTarget();
            return;
        }
    }
}

// Queues up to two script calls, the target's handler first and then its platoon's. Both get the
// same three arguments: the target's platoon, the firing platoon and the target itself. A target
// without a platoon still has its own handler queued, but no sighting message is sent.
void VehicleOrderController::ReportShot(const Unit& platoon, const GameObject& target)
{
    ObjectManager* objects = WorldObjects();
    Unit* targetPlatoon = objects != nullptr ? objects->FindUnit(target.mOwnerUnitId) : nullptr;
    const auto queueHandler = [&](const GameObject& owner) {
        Arbiter* arbiter = WorldArbiter();
        const int32_t handler = owner.GetScriptVariable(kFiredOnHandler);
        // A negative handler means that the owner has none, so nothing is queued for it.
        if (handler <= -1 || arbiter == nullptr)
            return;
        ScriptInvocation invocation;
        invocation.mEntry = handler;
        invocation.mArgumentCount = 3;
        invocation.mArguments[0] = static_cast<int32_t>(target.mOwnerUnitId);
        invocation.mArguments[1] = static_cast<int32_t>(platoon.mId);
        invocation.mArguments[2] = static_cast<int32_t>(target.mId);
        arbiter->QueueScriptInvocation(invocation);
    };
    queueHandler(target);
    if (targetPlatoon != nullptr) {
        queueHandler(*targetPlatoon);
        // Tells the target's platoon who fired on it.
        Send(targetPlatoon->mId, kMsgEnemySpotted, MessageArg(mVehicleId), MessageArg(kNoObjectId));
    }
}

// ---- stored forms ----

namespace {

// Returns the stream it was given, so a reader can log, fail and return in one statement.
template <typename Stream>
Stream& Refuse(Stream& stream, const char* what)
{
    gLogStream << "VehicleOrderController: " << what << "\n";
    gLogStream.Flush();
    stream.setstate(std::ios::failbit);
    return stream;
}

// The fields after the queue, read aside and applied only when all came.
struct VehicleControllerFields
{
    // Read to keep the later fields in step with the record; Apply does not use it and sets the
    // controller's time to 0.
    float mNextCheckTime = 0.0f;
    SpottedTimeMap mSpotted;
    Vector2 mStationPoint{0.0f, 0.0f};
    int32_t mPathIndex = 0;
    Polygon mStationPath;
    uint32_t mVehicleId = kNoObjectId;
};

// The station point and path by the shared checks of places.
const char* PlacesFault(const Vector2& stationPoint, const Polygon& stationPath, const char*& field)
{
    const int32_t extent = WorldMapExtent();
    // Set before each test, so that on a fault it already names the place that was refused; it
    // goes back to null only when all places pass. An empty path has nothing to test and passes.
    field = "station point";
    if (const char* fault = StoredPointFault(stationPoint, extent))
        return fault;
    field = "station path point";
    for (int32_t i = 0; i < stationPath.mPoints.mCount; ++i)
        if (const char* fault = StoredPointFault(stationPath.mPoints.mData[i], extent))
            return fault;
    field = nullptr;
    return nullptr;
}

// Refuses a stored record whose places the shared checks refuse, with one
// line naming the vehicle and the field.
bool RefusePlaces(std::istream& in, const VehicleControllerFields& fields)
{
    const char* field = nullptr;
    const char* fault = PlacesFault(fields.mStationPoint, fields.mStationPath, field);
    if (fault == nullptr)
        return false;
    LogLine("Saved state: object " + std::to_string(fields.mVehicleId) + "'s " + field + " " + fault);
    in.setstate(std::ios::failbit);
    return true;
}

// Runs after every check has passed, because it changes the controller directly. The orders are
// added behind those the controller already holds, while the other fields replace the old values.
// mVehicle is not set here, so a controller not yet bound still needs BindVehicle before it acts.
void Apply(VehicleControllerFields& fields, OrderQueue& queue, VehicleOrderController& controller)
{
    for (auto& order : queue.mOrders)
        controller.mOrders.push_back(std::move(order));
    queue.mOrders.clear();
    // A loaded vehicle runs its spotting check on its first tick.
    controller.mNextCheckTime = 0.0f;
    controller.mSpotted = std::move(fields.mSpotted);
    controller.mStationPoint = fields.mStationPoint;
    controller.mPathIndex = fields.mPathIndex;
    controller.mStationPath = fields.mStationPath;
    controller.mVehicleId = fields.mVehicleId;
}

// An entry is a uint32 and a float32.
constexpr int64_t kSpottedEntryBytes = 8;
// An entry's text is at least "0,\n0\n".
constexpr int64_t kSpottedEntryChars = 5;

bool ReadSpottedBinary(std::istream& in, SpottedTimeMap& map)
{
    int32_t count = 0;
    if (!ReadStateCount(in, count, kSpottedEntryBytes))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        float time = 0.0f;
        if (!ReadStateUInt32(in, id) || ReadFloatBinary(in, time).fail())
            return false;
        // A repeated id overwrites the earlier time, so the map can end up smaller than the stored
        // count.
        map.mEntries[id] = time;
    }
    return true;
}

// Skips white space, then takes c; false (stream failed) on anything else.
bool ExpectChar(std::istream& in, char c)
{
    char got = 0;
    if (!(in >> got) || got != c) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

// White space does not matter between the parts. For ids 7 and 9 the loop takes 7, a comma, its
// time, a comma, then 9, a comma, its time, and the closing brace ends the map. A count of 0 goes
// straight from one brace to the other.
bool ReadSpottedText(std::istream& in, SpottedTimeMap& map)
{
    int32_t count = 0;
    if (!ExpectChar(in, '#') || !(in >> count) || !ExpectChar(in, '{') ||
        !StateCountFits(in, count, kSpottedEntryChars))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        float time = 0.0f;
        if (!(in >> id) || !ExpectChar(in, ',') || !(in >> time))
            return false;
        // The comma stands between entries only; after the last one the closing brace must follow.
        if (i + 1 < count && !ExpectChar(in, ','))
            return false;
        map.mEntries[id] = time;
    }
    return ExpectChar(in, '}');
}

} // namespace

const char* StoredPlacesFault(const VehicleOrderController& controller, const char*& field)
{
    return PlacesFault(controller.mStationPoint, controller.mStationPath, field);
}

// The map iterates in ascending id order, so equal maps give equal bytes.
std::ostream& WriteSpottedTimeMapBinary(std::ostream& out, const SpottedTimeMap& map)
{
    WriteStateInt32(out, static_cast<int32_t>(map.mEntries.size()));
    for (const auto& [id, time] : map.mEntries) {
        WriteStateUInt32(out, id);
        WriteFloatBinary(out, time);
    }
    return out;
}

std::ostream& WriteSpottedTimeMapText(std::ostream& out, const SpottedTimeMap& map)
{
    out << "#" << map.mEntries.size() << " {\n";
    // Counts down to find the last entry: with two entries it falls to 1 after the first, which
    // gets a comma, and to 0 after the second, which gets none.
    size_t left = map.mEntries.size();
    for (const auto& [id, time] : map.mEntries) {
        out << id << ",\n";
        WriteFloatText(out, time);
        out << (--left > 0 ? ",\n" : "\n");
    }
    out << "}";
    return out;
}

// The binary reader takes the fields in exactly this order, so a field added, removed or moved
// here needs the same change there.
std::ostream& WriteVehicleOrderControllerBinary(std::ostream& out, const VehicleOrderController& controller)
{
    WriteOrderQueueBinary(out, controller);
    WriteFloatBinary(out, controller.mNextCheckTime);
    WriteSpottedTimeMapBinary(out, controller.mSpotted);
    WriteVector2(out, controller.mStationPoint);
    WriteStateInt32(out, controller.mPathIndex);
    WritePolygonBinary(out, controller.mStationPath);
    WriteStateUInt32(out, controller.mVehicleId);
    return out;
}

std::istream& ReadVehicleOrderControllerBinary(std::istream& in, VehicleOrderController& controller)
{
    OrderQueue queue;
    if (ReadOrderQueueBinary(in, queue).fail())
        return Refuse(in, "bad order queue");
    VehicleControllerFields fields;
    // Each later read depends on ok, so the first failure ends the reading. The whole record must
    // be in before RefusePlaces runs, or it would judge default values.
    bool ok = !ReadFloatBinary(in, fields.mNextCheckTime).fail();
    ok = ok && ReadSpottedBinary(in, fields.mSpotted);
    ok = ok && !ReadVector2(in, fields.mStationPoint).fail();
    ok = ok && ReadStateInt32(in, fields.mPathIndex);
    ok = ok && !ReadPolygonBinary(in, fields.mStationPath).fail();
    ok = ok && ReadStateUInt32(in, fields.mVehicleId);
    if (!ok)
        return Refuse(in, "short controller record");
    // RefusePlaces has already logged its line and set the fail bit; going through Refuse as well
    // would log a second one.
    if (RefusePlaces(in, fields))
        return in;
    Apply(fields, queue, controller);
    return in;
}

std::ostream& WriteVehicleOrderControllerText(std::ostream& out, const VehicleOrderController& controller)
{
    StateLocale classic(out);
    WriteOrderQueueText(out, controller);
    WriteStateFloatLine(out, controller.mNextCheckTime);
    WriteSpottedTimeMapText(out, controller.mSpotted);
    // The map's text ends at its closing brace without a line break.
    out << "\n";
    WriteStateLine(out, controller.mStationPoint);
    WriteStateLine(out, controller.mPathIndex);
    WritePolygonText(out, controller.mStationPath);
    // Written as a signed number, matching the int32 the reader extracts: the id 0xFFFFFFFF is
    // stored as -1 and cast back on reading. Written unsigned, it would be 4294967295, which
    // overflows that int32 and fails the read.
    WriteStateLine(out, static_cast<int32_t>(controller.mVehicleId));
    return out;
}

std::istream& ReadVehicleOrderControllerText(std::istream& in, VehicleOrderController& controller)
{
    StateLocale classic(in);
    OrderQueue queue;
    if (ReadOrderQueueText(in, queue).fail())
        return Refuse(in, "bad order queue");
    VehicleControllerFields fields;
    int32_t vehicleId = -1;
    bool ok = !ReadFloatLenient(in, fields.mNextCheckTime).fail();
    ok = ok && ReadSpottedText(in, fields.mSpotted);
    ok = ok && static_cast<bool>(in >> fields.mStationPoint >> fields.mPathIndex);
    ok = ok && !ReadPolygonText(in, fields.mStationPath).fail();
    ok = ok && static_cast<bool>(in >> vehicleId);
    if (!ok)
        return Refuse(in, "short controller text");
    fields.mVehicleId = static_cast<uint32_t>(vehicleId);
    if (RefusePlaces(in, fields))
        return in;
    Apply(fields, queue, controller);
    return in;
}
