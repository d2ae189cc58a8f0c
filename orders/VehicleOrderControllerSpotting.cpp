// The vehicle controller's spotting check: which objects of its force's
// watch list the vehicle sees (radar, shared knowledge or its sight cone),
// and the sightings it reports new or lost to its platoon.
#include <cmath>

#include "app/GameApp.h"
#include "core/Distance.h"
#include "core/MathConstants.h"
#include "core/RBTree.h"
#include "game/Arbiter.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/OrderSupport.h"
#include "orders/VehicleOrderController.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// Sight ranges are compared as squares, so a scale acts on the squared distance: 0.5 cuts the 1500
// units to about 1061, not to 750.
constexpr float kRadarReachSquared = 1500.0f * 1500.0f;
constexpr float kRadarBonus = 1.5f;
constexpr float kSpecialtyBonus = 1.3f;
// Keeps the bits of vehicle slots 0 to 4 of a contact mask.
constexpr uint32_t kSlotBits = 0x1F;

// The object's force's known-flag of a bridge (forces 1-4).
void SetBridgeKnown(GameObject& object, const Force* force, bool known)
{
    // The flag must be tested before the cast to Bridge, and the index range keeps the array
    // access within elements 0 to 3.
    if ((object.mFlags & kFlagBridge) == 0 || force == nullptr || force->mIndex < 1 || force->mIndex > 4)
        return;
    static_cast<Bridge&>(object).mOpenToForce[force->mIndex - 1] = known ? 1 : 0;
}

// Whether the vehicle counts as jammed: some jamming vehicle, itself
// included, strictly within 1200 units.
bool JammerNear(const Actor& vehicle)
{
    const ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return false;
    const float reach = VehicleOrderController::kJammerReach * VehicleOrderController::kJammerReach;
    for (int32_t i = 0; i < objects->mJammers.mCount; ++i) {
        const Actor* jammer = objects->mJammers.mData[i];
        if (jammer != nullptr && DistanceSquared(jammer->mPosition, vehicle.mPosition) < reach)
            return true;
    }
    return false;
}

// The bearing difference folded into 0..pi.
float AngleBetween(float bearing, float sight)
{
    // The fmod is needed because hull heading plus turret yaw can exceed a full turn. Bearings 3.0
    // and -3.0 differ by 6.0, which is above pi and folds to about 0.283.
    float a = std::fmod(std::fabs(bearing - sight), kTwoPi);
    return a > kPi ? kTwoPi - a : a;
}

} // namespace

float VehicleOrderController::SightFactor(const Force* force) const
{
    Actor& vehicle = *mVehicle;
    float sight = vehicle.GetSensorRangeScale();
    // A vehicle that is jamming gets no radar bonus, just as Sees denies it the radar test.
    if ((vehicle.mAbilities & kAbilityElectronicWarfare) != 0 && !vehicle.mJamming)
        sight *= kRadarBonus;
    const ObjectManager* objects = WorldObjects();
    const Unit* platoon = objects != nullptr ? objects->FindUnit(vehicle.mOwnerUnitId) : nullptr;
    RulesEngine* rules = WorldRules();
    // Without a force that uses commander effects, a platoon and a commander index in range, the
    // sensor factors stand alone. The range test must come before GetProfile uses the index.
    if (force == nullptr || !force->mCommanderEffects || platoon == nullptr || rules == nullptr ||
        platoon->mCommander < 0 || platoon->mCommander >= Unit::kCommanderCount)
        return sight;
    const CommanderList* commanders = rules->GetCommanderList(force->mIndex);
    if (commanders == nullptr)
        return sight;
    const CommanderProfile& profile = commanders->GetProfile(platoon->mCommander);
    // A rating of 3 is neutral, (3 + 2) * 0.2 = 1; a rating of 1 gives 0.6. A matching specialty
    // multiplies the result by a further 1.3.
    sight *= (profile.mRating3 + 2.0f) * 0.2f;
    if (vehicle.SpecialtyMatches(profile.mBranch))
        sight *= kSpecialtyBonus;
    return sight;
}

bool VehicleOrderController::Sees(const Force* force, const Unit* platoon, GameObject& object, float sight,
                                  bool jammedNear)
{
    Actor& vehicle = *mVehicle;
    const float d2 = DistanceSquared(object.mPosition, vehicle.mPosition);
    const bool isActor = (object.mFlags & kFlagActor) != 0;
    float visibility = object.GetDetectability();
    bool jammed = false;
    // An object that jams is twice as visible and is not hidden by other jammers. Any other object
    // is halved by a jammer near the observer, which also rules out the radar test below.
    // Camouflage then halves again, so both together leave a quarter.
    if (isActor && static_cast<Actor&>(object).mJamming) {
        visibility *= 2.0f;
    } else if (jammedNear) {
        visibility *= 0.5f;
        jammed = true;
    }
    if (isActor && static_cast<Actor&>(object).IsCamouflageInEffect())
        visibility *= 0.5f;
    const float scale = visibility * sight;

    // Radar decides by distance alone, with no line of sight and no cone, and its answer is final:
    // an object out of its reach is not tried by eye.
    if ((vehicle.mAbilities & kAbilityElectronicWarfare) != 0 && !vehicle.mJamming && !jammed)
        return d2 <= kRadarReachSquared * scale;

    Arbiter* arbiter = WorldArbiter();
    // Kept as a lambda so that it is asked only after the range and angle tests have passed.
    // Without an arbiter nothing is in sight.
    const auto lineOfSight = [&] { return arbiter != nullptr && arbiter->HasLineOfSight(&vehicle, object.mId); };
    // The narrow tier reaches furthest: beyond it neither way below sees,
    // and the shared knowledge (a look from the camera) need not be asked.
    static_assert(kNarrowSightSquared >= kWideSightSquared && kWideSightSquared >= kNearSightSquared);
    if (!(d2 <= kNarrowSightSquared * scale))
        return false;
    // Shared knowledge replaces the cone test but not the line of sight, and it helps only within
    // the narrow tier's range.
    if (SharedKnowledge(force, platoon, object.mId))
        return lineOfSight();

    const Weapon* first = nullptr;
    for (const Weapon* weapon : vehicle.mWeapons)
        first = first != nullptr ? first : weapon;
    // The turret's yaw is kept relative to the hull: the cone looks along
    // hull heading plus turret yaw.
    const float sightDirection = vehicle.mHeading + (first != nullptr ? first->GetPartHeading() : 0.0f);
    const float bearing = std::atan2(object.mPosition.y - vehicle.mPosition.y,
                                     object.mPosition.x - vehicle.mPosition.x);
    const float a = AngleBetween(bearing, sightDirection);
    // The further away, the narrower the cone. At scale 1, an object 400 units off (160000) is
    // past the near tier and must lie within 90 degrees of the sight line; at 700 units (490000)
    // it must lie within 30.
    const bool inTier = d2 <= kNearSightSquared * scale || (d2 <= kWideSightSquared * scale && a <= kPi / 2.0f) ||
                        (d2 <= kNarrowSightSquared * scale && a <= kPi / 6.0f);
    return inTier && lineOfSight();
}

// Own knowledge is masked out at both levels, so a vehicle's own sighting cannot confirm itself.
// With the platoon in slot 2, slots 6 leaves bit 2 after removing 4, so another platoon knows the
// object. With slots 4 the contact mask decides: for a vehicle in slot 1, mask 3 leaves bit 1, a
// fellow vehicle.
bool VehicleOrderController::SharedKnowledge(const Force* force, const Unit* platoon, uint32_t id) const
{
    if (force == nullptr)
        return false;
    uint32_t slots = 0;
    if (AnnouncerSlots(*force, id, slots)) {
        const int own = platoon != nullptr ? force->GetPlatoonSlot(platoon->mId) : -1;
        const uint32_t ownBit = own >= 0 ? 1u << own : 0u;
        if ((slots & ~ownBit) != 0)
            return true;
        int16_t mask = 0;
        // A nonzero ownBit implies that platoon is not null, which makes the call through it
        // valid.
        if (slots == ownBit && ownBit != 0 && platoon->LookupContact(id, mask)) {
            const int slot = platoon->GetVehicleSlot(mVehicleId);
            const uint32_t mine = slot >= 0 ? 1u << slot : 0u;
            if ((static_cast<uint32_t>(static_cast<uint16_t>(mask)) & kSlotBits & ~mine) != 0)
                return true;
        }
    }
    const RulesEngine* rules = WorldRules();
    const Observer* camera = WorldCamera();
    return rules != nullptr && camera != nullptr && force->mTeam == rules->GetLocalForceTeam() &&
           camera->CanSeeObject(id);
}

void VehicleOrderController::UpdateSpotting(Force* force)
{
    if (mVehicle == nullptr)
        return;
    Actor& vehicle = *mVehicle;
    RBTree<uint32_t, float> candidates;
    // A null force yields no candidates, but the check still goes on to ReportSightings so that
    // old sightings can run out.
    if (force != nullptr)
        force->GetWatchedObjectsInRadius(candidates, &vehicle.mPosition, kSpottingRadius);
    ObjectManager* objects = WorldObjects();
    const Unit* platoon = objects != nullptr ? objects->FindUnit(vehicle.mOwnerUnitId) : nullptr;
    // Both values depend on the observing vehicle and not on the object, so one calculation serves
    // all candidates.
    const float sight = SightFactor(force);
    const bool jammedNear = JammerNear(vehicle);

    SpottedTimeMap seen;
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        GameObject* object = objects != nullptr ? objects->FindObject(it->mKey) : nullptr;
        if (object == nullptr)
            continue;
        const bool destroyed = (object->mFlags & kFlagPhysicalObject) != 0 &&
                               static_cast<PhysicalObject*>(object)->mDamageState == PhysicalObject::kDestroyed;
        if (!object->mActive || destroyed) {
            // The flag is cleared only for a destroyed or inactive bridge; one that is merely out
            // of sight keeps it.
            SetBridgeKnown(*object, force, false);
            continue;
        }
        if (!Sees(force, platoon, *object, sight, jammedNear))
            continue;
        SetBridgeKnown(*object, force, true);
        seen.mEntries.emplace(it->mKey, it->mValue);
    }
    ReportSightings(seen);
}

void VehicleOrderController::ReportSightings(const SpottedTimeMap& seen)
{
    const float now = WorldTime();
    const uint32_t platoonId = mVehicle->mOwnerUnitId;
    // The stored time is not renewed by later checks, so the hold covers only the first 12 s: an
    // object first seen at 100 and missed at 106 is kept, while one seen up to 130 is lost at the
    // first check that misses it.
    for (auto it = mSpotted.mEntries.begin(); it != mSpotted.mEntries.end();) {
        // A sighting is held 12 s from its first check.
        if (seen.mEntries.count(it->first) == 0 && now - it->second >= kSightingHold) {
            MessageArg a1(it->first);
            MessageArg a2(mVehicleId);
            SendOrderMessage(platoonId, kMsgEnemyLost, &a1, &a2);
            it = mSpotted.mEntries.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [id, time] : seen.mEntries) {
        // try_emplace inserts only unknown ids and leaves a known one's time alone, so the platoon
        // is told once per sighting.
        if (mSpotted.mEntries.try_emplace(id, time).second) {
            MessageArg a1(id);
            MessageArg a2(mVehicleId);
            SendOrderMessage(platoonId, kMsgEnemySpotted, &a1, &a2);
        }
    }
}

bool VehicleOrderController::AnnouncerSlots(const Force& force, uint32_t id, uint32_t& slots)
{
    // Cleared first, so the caller has a defined value even without an announcer.
    slots = 0;
    return force.mAnnouncer != nullptr && force.mAnnouncer->GetEntry(id, slots);
}
