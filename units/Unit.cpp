/*
 * Keeps a platoon's vehicles, formation points, sensing and enemy contacts in step. The slot array
 * is the shared state: formation points are computed from slot numbers, and a contact's mask uses
 * the same numbers as its low bits. Building drains the waiting names, creates the objects and
 * sends the platoon a message that ends in AddVehicle, which picks the slot. Sightings set bits
 * and losses clear them, and a contact goes once no slot bit is left. Queries on the order
 * controller give a neutral answer on a machine that has none.
 */
#include "units/Unit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/ScriptVM.h"
#include "orders/PlatoonOrderController.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

// A formation f uses entries 2f and 2f+1, so the wedge (3) reads entries 6 and 7. The first pair
// just keeps the indexing regular: GetFormationPosition returns before reading it.
const Vector3 Unit::kFormationOffsets[2 * kFormationCount] = {
    {FLT_MAX, FLT_MAX, FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}, // none
    {0.0f, -50.0f, 0.0f},        {0.0f, 50.0f, 0.0f},         // line abreast
    {-70.0f, 0.0f, 0.0f},        {-35.0f, 0.0f, 0.0f},        // column
    {-50.0f, -50.0f, 0.0f},      {-50.0f, 50.0f, 0.0f},       // wedge
    {50.0f, -50.0f, 0.0f},       {50.0f, 50.0f, 0.0f},        // reversed wedge
};

namespace {

// Script handler slots the platoon runs.
constexpr int kVehicleBuiltHandler = 3;
constexpr int kContactHandler = 9;

void QueueHandler(int32_t entry, int32_t a, int32_t b, int32_t c)
{
    Arbiter* arbiter = WorldArbiter();
    if (entry < 0 || arbiter == nullptr)
        return;
    ScriptInvocation invocation;
    invocation.mEntry = entry;
    invocation.mArgumentCount = 3;
    invocation.mArguments[0] = a;
    invocation.mArguments[1] = b;
    invocation.mArguments[2] = c;
    arbiter->QueueScriptInvocation(invocation);
}

void SendTo(GameObject* object, int number, MessageArg a1, MessageArg a2 = MessageArg())
{
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(object, number, &a1, &a2);
}

} // namespace

Unit::Unit()
{
    mFlags |= kFlagUnit;
}

// The slots are copied as pointers, so the copy names the same actors as its source. Members left
// out of the list take their initialisers: the copy starts in formation 3, without contacts,
// waiting names or an order controller.
Unit::Unit(const Unit& other)
    : GameObject(other), mVehicleCount(other.mVehicleCount), mPlatoonIndex(other.mPlatoonIndex),
      mCommander(other.mCommander), mRulesOfEngagement(other.mRulesOfEngagement),
      mDestroyedHandled(other.mDestroyedHandled), mHighAltitude(other.mHighAltitude),
      mHeightReached(other.mHeightReached)
{
    for (int slot = 0; slot < kVehicleSlots; ++slot)
        mVehicles[slot] = other.mVehicles[slot];
}

Unit::~Unit()
{
    // Destroyed by hand, because members would otherwise go after this body, when the platoon has
    // already left mUnits.
    mOrderController.reset();
    if (ObjectManager* objects = WorldObjects())
        objects->mUnits.RemoveEntry(mId, this);
    // The arbiter outlives the mission: its selection must not name a
    // platoon that is gone.
    if (Arbiter* arbiter = WorldArbiter(); arbiter != nullptr && arbiter->mSelectedPlatoon == this)
        arbiter->mSelectedPlatoon = nullptr;
}

GameObject* Unit::Clone() const
{
    auto* copy = new Unit(*this);
    copy->UpdateEngineSounds(false);
    return copy;
}

void Unit::Register()
{
    if (mRegistered)
        return;
    GameObject::Register();
    if (!mRegistered)
        return;
    if (ObjectManager* objects = WorldObjects())
        objects->mUnits.Insert(mId, this);
    if (mOrderController != nullptr && !mOrderController->IsBound())
        mOrderController->BindToUnit(mId);
}

int16_t Unit::GetVehicleSlot(uint32_t vehicleId) const
{
    for (int slot = 0; slot < kVehicleSlots; ++slot)
        if (mVehicles[slot] != nullptr && mVehicles[slot]->mId == vehicleId)
            return static_cast<int16_t>(slot);
    return -1;
}

// Turns the slot into a side and a rank, scales that formation entry by the rank and 0.75, and
// rotates it by the heading onto the platoon's position. In the wedge slot 1 gives rank 1 and
// entry 7, so (-37.5, 37.5); slot 2 gives rank 1 and entry 6, the mirrored side; slot 3 gives rank
// 2 and entry 7, so (-75, 75).
void Unit::GetFormationPosition(int slot, float cosHeading, float sinHeading, int formation, Vector2& out) const
{
    out = Vector2(mPosition.x, mPosition.y);
    // Formation 0 has no offsets: every slot stands on the platoon.
    if (slot <= 0 || formation < 1 || formation >= kFormationCount)
        return;
    // In the column all vehicles stand in one line, so doubling the slot gives each its own rank
    // and the even entry: slots 1, 2 and 3 have k 2, 4 and 6, ranks 1, 2 and 3, and stand 52.5,
    // 105 and 157.5 behind.
    const int k = formation == 2 ? 2 * slot : slot;
    const int rank = (k + 1) / 2;
    const Vector3& entry = kFormationOffsets[2 * formation + k % 2];
    float ox = static_cast<float>(rank) * entry.x * 0.75f;
    float oy = static_cast<float>(rank) * entry.y * 0.75f;
    const Actor* vehicle = GetVehicle(slot);
    // Helicopters fly at twice the spacing. An empty slot gets the plain spacing, which is why
    // CreateVehicles widens the offset itself.
    if (vehicle != nullptr && (vehicle->mFlags & kFlagRotaryWing) != 0) {
        ox *= 2.0f;
        oy *= 2.0f;
    }
    out.x += ox * cosHeading - oy * sinHeading;
    out.y += ox * sinHeading + oy * cosHeading;
}

bool Unit::AnyVehicleCan(int message) const
{
    for (const Actor* vehicle : mVehicles)
        if (vehicle != nullptr && vehicle->mActive && vehicle->mDamageState != PhysicalObject::kDestroyed &&
            vehicle->CanPerformAction(message))
            return true;
    return false;
}

bool Unit::IsPointInSensorRange(const Vector3& point)
{
    float radius = kSensorRange;
    bool radar = false;
    for (const Actor* vehicle : mVehicles) {
        if (vehicle == nullptr || (vehicle->mAbilities & kAbilityElectronicWarfare) == 0)
            continue;
        if (vehicle->mJamming) {
            // One jamming vehicle cancels the radar found so far, and the break keeps a later slot
            // from turning it on again.
            radar = false;
            break;
        }
        radar = true;
    }
    if (radar)
        radius = kRadarSensorRange;
    radius *= GetSensorRangeScale();
    const float dx = point.x - mPosition.x;
    const float dy = point.y - mPosition.y;
    return radius * radius > dx * dx + dy * dy;
}

// Range is measured from the platoon's position, but sight from each vehicle. The distance test
// comes first to spare the line of sight queries.
bool Unit::CanSeePoint(const Vector3& point, bool firstOnly)
{
    if (!IsPointInSensorRange(point))
        return false;
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr)
        return false;
    for (Actor* vehicle : mVehicles) {
        if (vehicle == nullptr)
            continue;
        if (arbiter->HasLineOfSightToPoint(vehicle, point))
            return true;
        if (firstOnly)
            break;
    }
    return false;
}

void Unit::GetReferencePosition(Vector3& out) const
{
    out = mPosition;
    const RulesEngine* rules = WorldRules();
    if (rules != nullptr && rules->mCenterMass)
        return;
    for (const Actor* vehicle : mVehicles) {
        if (vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed) {
            out = vehicle->mPosition;
            return;
        }
    }
}

bool Unit::IsSelected() const
{
    for (const Actor* vehicle : mVehicles)
        if (vehicle != nullptr && vehicle->mSelected)
            return true;
    return false;
}

bool Unit::IsJamming() const
{
    for (const Actor* vehicle : mVehicles)
        if (vehicle != nullptr && vehicle->CanPerformAction(kMsgOrderSetEWMode) && vehicle->mJamming)
            return true;
    return false;
}

int Unit::GetCurrentOrderType() const
{
    return mOrderController != nullptr ? mOrderController->GetFrontOrderType() : 0;
}

int Unit::GetScriptedMoveType() const
{
    if (mOrderController == nullptr)
        return -1;
    const int type = mOrderController->GetOrderCount() > 0 ? mOrderController->GetFrontOrderType() : 0;
    return type < 13 ? 0 : type;
}

int32_t Unit::GetBehavior() const
{
    return mOrderController != nullptr ? mOrderController->mBehavior : 0;
}

float Unit::GetSlowestSpeed() const
{
    constexpr float kNoVehicle = 9999.0f;
    const float factor = gGameApp != nullptr ? gGameApp->mConsoleValues.mSpeedScale : 1.0f;
    float slowest = kNoVehicle;
    for (const Actor* vehicle : mVehicles)
        if (vehicle != nullptr)
            slowest = std::min(slowest, vehicle->mSpeedLimit * factor);
    return slowest == kNoVehicle ? 0.0f : slowest;
}

bool Unit::CanAnyVehicleReach(const Vector3& point) const
{
    for (const Actor* vehicle : mVehicles)
        if (vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed &&
            vehicle->AnyWeaponCanReach(point))
            return true;
    return false;
}

int Unit::GetPathPointCount() const
{
    return mOrderController != nullptr ? mOrderController->GetPathPointCount() : 0;
}

void Unit::GetOrderTargetPositions(std::vector<Vector3>& out) const
{
    out.clear();
    if (mOrderController != nullptr)
        mOrderController->GetTargetPositions(out);
}

bool Unit::GetFrontOrderRoute(Polygon& out) const
{
    return mOrderController != nullptr && mOrderController->GetFrontOrderRoute(out);
}

bool Unit::LookupContact(uint32_t id, int16_t& mask) const
{
    auto found = mContacts.find(id);
    mask = found != mContacts.end() ? found->second : 0;
    return found != mContacts.end();
}

void Unit::MarkControllerSelected()
{
    if (mOrderController != nullptr)
        mOrderController->mSelected = true;
}

void Unit::ClearControllerSelected()
{
    if (mOrderController != nullptr)
        mOrderController->mSelected = false;
}

void Unit::UpdateEngineSounds(bool)
{
    Vector3 reference;
    GetReferencePosition(reference);
    mEngineSounds.Choose(mVehicles, reference);
}

// Every refusal comes before the first change, so a failed call leaves platoon and vehicle as they
// were. TransferVehicle depends on that.
bool Unit::AddVehicle(uint32_t vehicleId)
{
    ObjectManager* objects = WorldObjects();
    Actor* vehicle = objects != nullptr ? objects->FindActor(vehicleId) : nullptr;
    if (vehicle == nullptr)
        return false;
    // Another force's vehicle is never adopted.
    if (vehicle->mForce != mForce)
        return false;
    // Live vehicles must be all helicopters or all ground vehicles. With two live helicopters this
    // stays true and a ground vehicle (rotary false) is refused. An empty platoon also leaves it
    // true, so the test below asks hasLive first.
    bool onlyHelicopters = true;
    for (const Actor* held : mVehicles)
        if (held != nullptr && held->mDamageState != PhysicalObject::kDestroyed &&
            (held->mFlags & kFlagRotaryWing) == 0)
            onlyHelicopters = false;
    const bool hasLive = CountLiveVehicles() > 0;
    const bool rotary = (vehicle->mFlags & kFlagRotaryWing) != 0;
    if (hasLive && rotary != onlyHelicopters)
        return false;
    int target = -1;
    for (int slot = 0; slot < kVehicleSlots && target < 0; ++slot)
        if (mVehicles[slot] == nullptr || mVehicles[slot]->mDamageState == PhysicalObject::kDestroyed)
            target = slot;
    if (target < 0)
        return false;

    SendTo(vehicle, kMsgSetOwnerUnit, MessageArg(mId));
    // Without a live vehicle the platoon starts over at the newcomer: it moves there, its wrecks
    // leave their slots and the count restarts. target is 0 in this case, because slot 0 is then
    // empty or holds a wreck.
    if (!hasLive) {
        SendTo(this, kMsgSetPosition, MessageArg(Vector3(vehicle->mPosition.x, vehicle->mPosition.y, 0.0f)));
        vehicle->mSelected = false;
        for (int slot = 0; slot < kVehicleSlots; ++slot) {
            if (mVehicles[slot] != nullptr && mOrderController != nullptr)
                mOrderController->ClearVehicleContactBit(slot);
            mVehicles[slot] = nullptr;
        }
        mVehicleCount = 0;
    } else {
        vehicle->mSelected = IsSelected();
    }
    // Radar mode is matched before the newcomer enters its slot; afterwards IsJamming would count
    // the newcomer itself and find agreement whenever it jams.
    if (AnyVehicleCan(kMsgOrderSetEWMode) && vehicle->CanPerformAction(kMsgOrderSetEWMode)) {
        const bool jamming = IsJamming();
        if (jamming && !vehicle->mJamming)
            SendTo(vehicle, kMsgOrderSetJamming, MessageArg());
        else if (!jamming && vehicle->mJamming)
            SendTo(vehicle, kMsgOrderSetRadar, MessageArg());
    }
    // Wrecks are part of the count, so taking over a wreck's slot leaves it unchanged.
    if (mVehicles[target] == nullptr)
        ++mVehicleCount;
    mVehicles[target] = vehicle;
    if (vehicle->mController != nullptr) {
        Vector2 point;
        GetFormationPosition(target, std::cos(mHeading), std::sin(mHeading), mFormation, point);
        MessageArg a1;
        a1.SetVector2(point);
        SendTo(vehicle, kMsgReportPosition, a1, MessageArg(vehicle->mPosition));
    }
    if (!mActive)
        SendTo(vehicle, kMsgSetActive, MessageArg(0));
    return true;
}

// A platoon left with wrecks alone still has a count above 0, and Update would then report it
// lost; mDestroyedHandled keeps a vehicle moved elsewhere from being taken for a loss.
bool Unit::RemoveVehicle(uint32_t vehicleId)
{
    const int slot = GetVehicleSlot(vehicleId);
    if (slot < 0)
        return false;
    if (mOrderController != nullptr)
        mOrderController->ClearVehicleContactBit(slot);
    mVehicles[slot] = nullptr;
    if (mVehicleCount > 0)
        --mVehicleCount;
    if (mVehicleCount == 0)
        if (Terrain* terrain = WorldTerrain())
            terrain->ClearBridgeUser(static_cast<int32_t>(mId));
    // An emptied platoon is not reported lost.
    if (CountLiveVehicles() == 0)
        mDestroyedHandled = true;
    return true;
}

bool Unit::SwapVehicleSlots(int a, int b)
{
    if (a < 0 || a >= kVehicleSlots || b < 0 || b >= kVehicleSlots)
        return false;
    std::swap(mVehicles[a], mVehicles[b]);
    if (mOrderController != nullptr)
        mOrderController->SwapVehicleContactBits(a, b);
    return true;
}

void Unit::CreateVehicles()
{
    mVehicleCount = 0;
    ObjectManager* objects = WorldObjects();
    Arbiter* arbiter = WorldArbiter();
    // Each pass takes a name off the queue before anything can fail, so an unknown template or a
    // failed creation is skipped and the loop still ends. The count grows through AddVehicle,
    // reached by the message below.
    while (!mVehicleNames.empty() && mVehicleCount < kVehicleSlots) {
        const String name = mVehicleNames.front();
        mVehicleNames.pop_front();
        if (objects == nullptr || arbiter == nullptr || objects->FindTemplate(name) == nullptr)
            continue;
        Vector2 start2;
        GetFormationPosition(static_cast<int>(mVehicleCount), std::cos(mHeading), std::sin(mHeading), mFormation,
                             start2);
        Vector3 start(start2.x, start2.y, 0.0f);
        GameObject* vehicle = arbiter->CreateSharedObject(name, mForce, nullptr);
        if (vehicle == nullptr)
            continue;
        TheGameEvents().VehicleCreated(mId, vehicle->mId);
        // The vehicle is not in its slot yet, so GetFormationPosition used the plain spacing.
        // Adding the offset once more gives the doubled one: 37.5 to the side becomes 75.
        if ((vehicle->mFlags & kFlagRotaryWing) != 0)
            start = start + (start - mPosition);
        SendTo(vehicle, kMsgSetPosition, MessageArg(start));
        MessageArg orientation;
        orientation.SetQuat(mOrientation);
        SendTo(vehicle, kMsgSetOrientation, orientation);
        MessageArg heading;
        heading.SetFloat(mHeading);
        SendTo(vehicle, kMsgSetDesiredHeading, heading);
        if (!IsLocalObjectId(vehicle->mId))
            arbiter->MarkObjectInitialized(vehicle);
        // Sent as a message so that OnAddVehicle runs, which also chooses the engine sounds again.
        SendTo(this, kMsgAddVehicle, MessageArg(vehicle->mId));
        QueueHandler(vehicle->GetScriptVariable(kVehicleBuiltHandler), static_cast<int32_t>(mId), mForce,
                     static_cast<int32_t>(vehicle->mId));
    }
    mVehicleNames.clear();
}

int Unit::ContactBit(uint32_t vehicleId) const
{
    return vehicleId == kNoObjectId ? kUnreportedBit : GetVehicleSlot(vehicleId);
}

void Unit::OnContactSpotted(uint32_t objectId, uint32_t vehicleId)
{
    const int bit = ContactBit(vehicleId);
    if (bit < 0)
        return;
    auto found = mContacts.find(objectId);
    if (found != mContacts.end()) {
        // A further sighting just adds the slot: seen from slots 0 and 2 the mask is 5. Messages
        // and script run for the first sighting alone.
        found->second = static_cast<int16_t>(found->second | (1 << bit));
        return;
    }
    // Bit 15 is the sign bit of the mask, so a contact reported without a vehicle is stored as
    // -32768; the bit tests work on it unchanged.
    mContacts.emplace(objectId, static_cast<int16_t>(1 << bit));
    if (Arbiter* arbiter = WorldArbiter()) {
        MessageArg a1(objectId);
        MessageArg a2(mId);
        arbiter->SendToAllies(mForce, kMsgEnemySpotted, &a1, &a2);
    }
    ObjectManager* objects = WorldObjects();
    const RulesEngine* rules = WorldRules();
    const GameObject* object = objects != nullptr ? objects->FindObject(objectId) : nullptr;
    // The contact is already recorded and sent on; from here the tests decide whether the mission
    // script hears of it. Forces outside 0 to 4 are left out, as are the platoon's own team and
    // forces of side 0.
    if (object == nullptr || rules == nullptr || object->mForce < 0 || object->mForce > 4)
        return;
    const Force* force = rules->GetForce(object->mForce);
    if (force == nullptr || force->mTeam == GetTeam() || force->mSide == 0)
        return;
    const int32_t handler = GetScriptVariable(kContactHandler);
    if (handler < 0 || WorldArbiter() == nullptr)
        return;
    ScriptInvocation invocation;
    invocation.mEntry = handler;
    invocation.mArgumentCount = 2;
    invocation.mArguments[0] = static_cast<int32_t>(mId);
    // The script gets the platoon that owns the spotted object, not the object's own id.
    invocation.mArguments[1] = static_cast<int32_t>(object->mOwnerUnitId);
    WorldArbiter()->QueueScriptInvocation(invocation);
}

void Unit::OnContactLost(uint32_t objectId, uint32_t vehicleId)
{
    if (mVehicleCount == 0) {
        ClearContacts();
        return;
    }
    const int bit = ContactBit(vehicleId);
    if (bit < 0)
        return;
    auto found = mContacts.find(objectId);
    if (found == mContacts.end())
        return;
    found->second = static_cast<int16_t>(found->second & ~(1 << bit));
    // The five slot bits decide; bit 15 does not hold a contact. Mask 5 without slot 0 leaves 4
    // and stays, while 0x8001 without slot 0 leaves 0x8000 and is dropped.
    if ((found->second & 0x1F) != 0)
        return;
    mContacts.erase(found);
    if (Arbiter* arbiter = WorldArbiter()) {
        MessageArg a1(objectId);
        MessageArg a2(mId);
        arbiter->SendToForce(mForce, kMsgEnemyLost, &a1, &a2);
    }
    if (mOrderController != nullptr) {
        // Users are let go before the entry is removed, since target points into the list that
        // Remove changes.
        if (OrderTarget* target = mOrderController->mTargets.Find(objectId)) {
            target->DropUsers();
            mOrderController->mTargets.Remove(objectId);
        }
    }
}

// Reports each contact lost to the force, then empties the list; without an arbiter the list is
// still emptied. The controller's targets are not touched here, unlike in OnContactLost.
void Unit::ClearContacts()
{
    Arbiter* arbiter = WorldArbiter();
    for (const auto& [id, mask] : mContacts) {
        if (arbiter == nullptr)
            break;
        MessageArg a1(id);
        MessageArg a2(mId);
        arbiter->SendToForce(mForce, kMsgEnemyLost, &a1, &a2);
    }
    mContacts.clear();
}
