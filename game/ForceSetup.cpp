// A force's set-up in a networked game: vehicles bought for its platoons,
// support levels, placement inside its placement radii and the lock; and the
// support requests and minefields it orders in battle.
#include <cmath>

#include "core/Distance.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/CAS.h"
#include "units/Unit.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {


// Gives null when there is no world or the id is kNoObjectId.
Unit* FindUnit(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr && id != kNoObjectId ? objects->FindUnit(id) : nullptr;
}

// The vehicle template of the name when it belongs to the side, else null.
const Actor* VehicleTemplate(const String& name, int32_t side)
{
    ObjectManager* objects = WorldObjects();
    const GameObject* found = objects != nullptr ? objects->FindTemplate(name) : nullptr;
    // The flag has to be tested before the cast, since the world's templates need not be vehicles.
    if (found == nullptr || (found->mFlags & kFlagActor) == 0)
        return nullptr;
    const auto* vehicle = static_cast<const Actor*>(found);
    return vehicle->mSide == side ? vehicle : nullptr;
}

// A close-air-support object: the class bit, and not a platoon carrying it.
bool IsSupport(const GameObject* object)
{
    // Masking both bits and comparing with one demands that kFlagCAS is set and kFlagUnit is
    // clear.
    return object != nullptr && (object->mFlags & (kFlagCAS | kFlagUnit)) == kFlagCAS;
}

bool IsRotaryWing(const GameObject* object)
{
    return (object->mFlags & kFlagRotaryWing) != 0;
}

// The platoon's message, with its id and the template name.
void SendVehicleMessage(Unit* platoon, int number, const String& templateName)
{
    // With no arbiter nothing is sent. AddVehicle and RemoveVehicle notice this because the
    // platoon's list keeps its size.
    if (WorldArbiter() == nullptr)
        return;
    MessageArg id(platoon->mId);
    MessageArg name;
    name.SetString(templateName);
    WorldArbiter()->SendToObject(platoon, number, &id, &name);
}

// Calls visit for each of the force's support objects that still exists.
template <typename Visit>
void ForEachSupport(const Force& force, Visit visit)
{
    for (int i = 0; i < static_cast<int>(force.mSupport.mCount); ++i)
        if (CAS* support = force.GetSupport(i))
            visit(*support);
}

} // namespace

// ---- support ----

void Force::BuildSupportList()
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    // Appends to the lists without clearing them, so a second run would list the same objects
    // twice.
    for (GameObject* object : objects->GetAllObjects()) {
        if (!IsSupport(object) || object->mForce != mIndex)
            continue;
        // The uses are stored before the id because both lines index with mSupport's count, which
        // storing the id moves on. This keeps the two lists in step, as SetSetupLocked needs.
        mSupportDefaultUses.At(mSupport.mCount) = static_cast<const CAS*>(object)->mUsesLeft;
        mSupport.At(mSupport.mCount) = object->mId;
    }
}

CAS* Force::GetSupport(int index) const
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr || index < 0 || index >= static_cast<int>(mSupport.mCount))
        return nullptr;
    // The list holds ids, not pointers, so a destroyed object turns up as null here. IsSupport
    // covers null and checks the class before the cast.
    GameObject* object = objects->FindObject(mSupport.mData[index]);
    return IsSupport(object) ? static_cast<CAS*>(object) : nullptr;
}

int32_t Force::GetSupportCharges() const
{
    int32_t charges = 0;
    ForEachSupport(*this, [&](const CAS& support) { charges += support.mUsesLeft; });
    return charges;
}

int32_t Force::GetSupportLevelCost() const
{
    int32_t cost = 0;
    // Objects that no longer exist add nothing, so the price follows the present list. Two objects
    // costing 100 and 150 make a level cost 250.
    ForEachSupport(*this, [&](const CAS& support) { cost += support.mCostPerLevel; });
    return cost;
}

bool Force::HasSupportReady() const
{
    bool ready = false;
    // Once one object qualifies, the flag stays true for the rest of the walk.
    ForEachSupport(*this, [&](const CAS& support) { ready = ready || (!support.mBusy && support.mUsesLeft > 0); });
    return ready && CountLiveVehicles() > 0;
}

void Force::SetSupportUses(int32_t uses)
{
    // Sets the number and does not add to it. At level 2 with three objects, each has 2 uses and
    // GetSupportCharges gives 6.
    ForEachSupport(*this, [&](CAS& support) { support.mUsesLeft = uses; });
}

void Force::OnRequestSupport(MessageArg* a1, MessageArg* a2)
{
    // The first free object in list order with uses left gets the request. If none qualifies, the
    // request is dropped.
    for (int i = 0; i < static_cast<int>(mSupport.mCount); ++i) {
        CAS* support = GetSupport(i);
        if (support == nullptr || support->mBusy || support->mUsesLeft <= 0)
            continue;
        if (WorldArbiter() != nullptr)
            WorldArbiter()->SendToObject(support, kMsgRequestCAS, a1, a2);
        // Stops after one object, so a single request never calls in two.
        return;
    }
}

void Force::OnCreateMinefield(MessageArg* a1, MessageArg* a2)
{
    const Vector2* at = a1 != nullptr ? a1->GetVector2() : nullptr;
    if (at == nullptr || WorldArbiter() == nullptr)
        return;
    // The heading is optional: a missing argument or one that is not a float gives 0.
    const float heading = a2 != nullptr && a2->GetType() == kArgFloat ? a2->GetFloat() : 0.0f;
    const Vector3 position(at->x, at->y, 0.0f);
    GameObject* minefield = WorldArbiter()->CreateSharedObject("Minefield", mIndex, &position);
    if (minefield == nullptr) {
        gLogStream << "[ERROR] Unable to create minefield at (" << at->x << ", " << at->y << ") for Force "
                   << mIndex << "\n";
        gLogStream.Flush();
        return;
    }
    MessageArg orientation;
    // The heading becomes a rotation about the vertical axis. It is sent before the object is
    // marked initialized.
    orientation.SetQuat(Quat(Vector3(0.0f, 0.0f, 1.0f), heading));
    WorldArbiter()->SendToObject(minefield, kMsgSetOrientation, &orientation, nullptr);
    WorldArbiter()->MarkObjectInitialized(minefield);
}

void Force::OnCommanderEffects(MessageArg* a1)
{
    // An integer other than 0 sets the flag. A missing argument or one of another type clears it.
    mCommanderEffects = a1 != nullptr && a1->GetType() == kArgInt && a1->GetInt() != 0;
    TheGameEvents().TextLine("Commander effects disabled.", 0);
}

// ---- set-up ----

bool Force::IsPlacementActive() const
{
    // The whole set-up depends on this test: when it fails, IsSetupLocked answers true and
    // AddVehicle and RemoveVehicle refuse.
    if (WorldRules() == nullptr || WorldRules()->mSessionMode != kSessionNetworked || !WorldRules()->mForceSetupOn ||
        GetBudget() <= 0)
        return false;
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return false;
    for (const MultiplayerPlacementRadius* radius : objects->mPlacementRadii)
        if (radius != nullptr && radius->mForce == mIndex)
            return true;
    return false;
}

bool Force::IsSetupLocked() const
{
    // Outside placement the stored flag is ignored, so callers need just this one check.
    return IsPlacementActive() ? mSetupLocked : true;
}

bool Force::IsPointInPlacementArea(const Vector2* point) const
{
    ObjectManager* objects = WorldObjects();
    if (point == nullptr || objects == nullptr)
        return false;
    for (const MultiplayerPlacementRadius* radius : objects->mPlacementRadii) {
        if (radius == nullptr || radius->mForce != mIndex)
            continue;
        // Height plays no part, and comparing squares avoids a square root. With a radius of 100,
        // a point 60 and 80 away gives 3600 + 6400 = 10000, which is on the edge and counts as
        // inside.
        if (DistanceSquared(*point, Vector2(radius->mPosition.x, radius->mPosition.y)) <= radius->mRadiusSquared)
            return true;
    }
    return false;
}

bool Force::ArePlatoonsPlaced() const
{
    if (IsSetupLocked())
        return true;
    // Stays false when no platoon has vehicles, so a force that has bought nothing does not count
    // as placed.
    bool any = false;
    for (int slot = 0; slot < kPlatoonSlots; ++slot) {
        const Unit* platoon = GetPlatoon(slot);
        if (platoon == nullptr || platoon->mVehicleNames.empty())
            continue;
        const Vector2 at(platoon->mPosition.x, platoon->mPosition.y);
        if (!IsPointInPlacementArea(&at))
            return false;
        any = true;
    }
    return any;
}

void Force::SetSetupLocked(bool locked)
{
    // Asking for the state already in effect does nothing, so platoons are not told twice and
    // support uses are not overwritten.
    if (IsSetupLocked() == locked)
        return;
    for (int slot = 0; slot < GetPlatoonCount(); ++slot) {
        Unit* platoon = FindUnit(mPlatoons.mData[slot]);
        if (platoon == nullptr || WorldArbiter() == nullptr)
            continue;
        MessageArg flag(locked ? 1 : 0);
        WorldArbiter()->SendToObject(platoon, kMsgSetupLock, &flag, nullptr);
    }
    for (int i = 0; i < static_cast<int>(mSupport.mCount); ++i) {
        CAS* support = GetSupport(i);
        if (support == nullptr)
            continue;
        const bool known = i < static_cast<int>(mSupportDefaultUses.mCount);
        // The index fits both lists because BuildSupportList fills them together; an index without
        // a loaded value gives 0. With 3 loaded uses and level 2, locking sets 3 and unlocking
        // sets 2.
        support->mUsesLeft = locked ? (known ? mSupportDefaultUses.mData[i] : 0) : mSupportLevel;
    }
    mSetupLocked = locked;
}

// Checks lock, template, points and platoon first, then sends the message, and charges the cost
// once the platoon's list has grown.
bool Force::AddVehicle(uint32_t platoonId, const String& templateName)
{
    if (IsSetupLocked())
        return false;
    const Actor* vehicle = VehicleTemplate(templateName, mSide);
    // Spending the last point is allowed: with a budget of 1000 and 850 spent, a cost of 150
    // passes and 151 is refused.
    if (vehicle == nullptr || GetBudget() - mPointsSpent < vehicle->mPointCost)
        return false;
    // The id must be in this force's own list before it is looked up, so a platoon of another
    // force is refused.
    Unit* platoon = GetPlatoonSlot(platoonId) >= 0 ? FindUnit(platoonId) : nullptr;
    // Five vehicles fill a platoon.
    if (platoon == nullptr || platoon->mVehicleNames.size() > 4)
        return false;
    // Helicopters and ground vehicles never share a platoon.
    ObjectManager* objects = WorldObjects();
    // The world exists here, since VehicleTemplate found the template through it. A held name
    // without a template is passed over.
    for (const String& name : platoon->mVehicleNames) {
        const GameObject* held = objects->FindTemplate(name);
        if (held != nullptr && IsRotaryWing(held) != IsRotaryWing(vehicle))
            return false;
    }
    // The size before the message is the yardstick: the message returns no answer used here, so
    // growth of the list shows that the platoon took the vehicle. That requires the message to
    // take effect before SendToObject returns.
    const size_t before = platoon->mVehicleNames.size();
    SendVehicleMessage(platoon, kMsgSetupAddVehicle, templateName);
    // The platoon may have gone with the message.
    platoon = FindUnit(platoonId);
    if (platoon == nullptr || platoon->mVehicleNames.size() <= before)
        return false;
    mPointsSpent += vehicle->mPointCost;
    return true;
}

bool Force::RemoveVehicle(uint32_t platoonId, const String& templateName)
{
    if (IsSetupLocked())
        return false;
    const Actor* vehicle = VehicleTemplate(templateName, mSide);
    Unit* platoon = GetPlatoonSlot(platoonId) >= 0 ? FindUnit(platoonId) : nullptr;
    if (vehicle == nullptr || platoon == nullptr)
        return false;
    bool held = false;
    // The platoon must hold a vehicle of this template, or no message is sent and nothing is
    // refunded.
    for (const String& name : platoon->mVehicleNames)
        held = held || name == templateName;
    if (!held)
        return false;
    const size_t before = platoon->mVehicleNames.size();
    SendVehicleMessage(platoon, kMsgSetupRemoveVehicle, templateName);
    platoon = FindUnit(platoonId);
    // As in AddVehicle, the changed list size is the proof; here it must have shrunk before points
    // come back.
    if (platoon == nullptr || platoon->mVehicleNames.size() >= before)
        return false;
    // With 400 spent and a cost of 150, 250 remain spent; with 100 spent the result is 0, not -50.
    mPointsSpent = mPointsSpent > vehicle->mPointCost ? mPointsSpent - vehicle->mPointCost : 0;
    return true;
}

void Force::OnBuySupport()
{
    const int32_t cost = GetSupportLevelCost();
    // With a budget of 1000, 700 spent and a level cost of 250, the purchase goes through and 950
    // are spent. The next one finds 50 left and is refused.
    if (GetBudget() - mPointsSpent < cost)
        return;
    ++mSupportLevel;
    mPointsSpent += cost;
    // Each support object gets the new level as its number of uses, replacing what it had.
    SetSupportUses(mSupportLevel);
}

void Force::OnSellSupport()
{
    // At level 0 there is nothing to sell, so the level never goes negative here and no points are
    // refunded.
    if (mSupportLevel <= 0)
        return;
    // The refund uses the price as it is now, which can differ from the price paid if a support
    // object has gone since. The limit at 0 below covers a refund larger than the points spent.
    const int32_t cost = GetSupportLevelCost();
    --mSupportLevel;
    mPointsSpent = mPointsSpent > cost ? mPointsSpent - cost : 0;
    SetSupportUses(mSupportLevel);
}

void Force::OnResetSetup()
{
    // All points come back at once, so the vehicles are removed below without separate refunds.
    mPointsSpent = 0;
    mSupportLevel = 0;
    SetSupportUses(0);
    for (int slot = 0; slot < GetPlatoonCount(); ++slot) {
        Unit* platoon = FindUnit(mPlatoons.mData[slot]);
        if (platoon == nullptr)
            continue;
        // The names are cleared directly, with no remove message. ArePlatoonsPlaced then skips the
        // platoon until it holds vehicles again.
        platoon->mVehicleNames.clear();
        if (WorldArbiter() != nullptr) {
            MessageArg origin;
            origin.SetVector3(Vector3(0.0f, 0.0f, 0.0f));
            WorldArbiter()->SendToObject(platoon, kMsgSetPosition, &origin, nullptr);
        }
    }
}

void Force::OnPlacePlatoon(MessageArg* a1, MessageArg* a2)
{
    // Expects the platoon id as an unsigned value and the point as a Vector2; anything else is
    // ignored.
    if (a1 == nullptr || a1->GetType() != kArgUnsigned || a2 == nullptr)
        return;
    const Vector2* at = a2->GetVector2();
    const uint32_t id = a1->GetUnsigned();
    Unit* platoon = GetPlatoonSlot(id) >= 0 ? FindUnit(id) : nullptr;
    // A point outside the force's placement radii is refused, and the platoon stays where it was.
    if (at == nullptr || platoon == nullptr || !IsPointInPlacementArea(at) || WorldArbiter() == nullptr)
        return;
    // The platoon faces the middle of the map.
    float heading = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // The angle runs from the point to the map's centre. On a 1000 by 1000 map, a platoon at (500,
    // 100) gets atan2(400, 0), a quarter turn or about 1.57 radians. Without a terrain size the
    // heading stays 0.
    if (Terrain* terrain = WorldTerrain(); terrain != nullptr && terrain->GetWorldSize(width, height))
        heading = std::atan2(0.5f * height - at->y, 0.5f * width - at->x);
    MessageArg position;
    position.SetVector3(Vector3(at->x, at->y, 0.0f));
    WorldArbiter()->SendToObject(platoon, kMsgSetPosition, &position, nullptr);
    MessageArg facing;
    facing.SetFloat(heading);
    WorldArbiter()->SendToObject(platoon, kMsgSetHeading, &facing, nullptr);
}
