// What a platoon shoots at: its contacts become targets of its registry,
// and its vehicles' fire is spread over them, the least engaged first.
#include <vector>

#include "core/HashTable.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/OrderSupport.h"
#include "orders/PlatoonOrderController.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

constexpr uint32_t kCandidateBuckets = 50;
constexpr uint16_t kFiredOnBit = 0x8000;
constexpr uint32_t kFirstFireClass = kAbilityTank | kAbilityCategory1;

bool IsFirstClass(const Actor& vehicle)
{
    return (vehicle.mAbilities & kFirstFireClass) != 0;
}

// A target's key: its value, plus 1000 when designated; compared unsigned.
uint32_t KeyOf(const OrderTarget& target)
{
    // A value of 300 gives 300, or 1300 when designated, so a designated target passes an
    // undesignated one unless that one is worth 1000 or more beyond it.
    return static_cast<uint32_t>(target.mValue + (target.mDesignated ? 1000 : 0));
}

// The contact's actor when the platoon may engage it, else null.
const Actor* Candidate(const Unit& platoon, uint32_t id, uint16_t mask, const RulesEngine& rules)
{
    const ObjectManager* objects = WorldObjects();
    const Actor* enemy = objects != nullptr ? objects->FindActor(id) : nullptr;
    if (enemy == nullptr || enemy->mDamageState == PhysicalObject::kDestroyed || !enemy->mActive)
        return nullptr;
    if (enemy->GetTeam() == platoon.GetTeam())
        return nullptr;
    // Only forces 0 to 4 are looked up. An enemy with any other number skips the test for side 0
    // and can still be a candidate.
    if (enemy->mForce >= 0 && enemy->mForce <= 4)
        if (const Force* force = rules.GetForce(enemy->mForce); force != nullptr && force->mSide == 0)
            return nullptr;
    // Under return fire a contact counts only if its mask carries the fired-on bit; the other
    // rules of engagement ignore that bit here.
    if (platoon.mRulesOfEngagement == Unit::kRoeReturnFire && (mask & kFiredOnBit) == 0)
        return nullptr;
    return platoon.CanAnyVehicleReach(enemy->mPosition) ? enemy : nullptr;
}

void SendEngage(const Actor& vehicle, const OrderTarget& target)
{
    MessageArg a1(target.mObjectId);
    MessageArg a2(target.mDesignated ? 1u : 0u);
    SendOrderMessage(vehicle.mId, kMsgSetTarget, &a1, &a2);
}

void SendTargetLost(const Actor& vehicle)
{
    MessageArg none1;
    MessageArg none2;
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObjectId(vehicle.mId, kMsgTargetLost, &none1, &none2);
}

// The object exists as a collidable one, some weapon reaches it and the
// vehicle has a line of sight to it.
bool IsUsable(const OrderTarget& target, Actor& vehicle)
{
    // A target that is a bare position is refused at once, because the checks below work on an
    // object id.
    if (target.mIsPosition)
        return false;
    const ObjectManager* objects = WorldObjects();
    const PhysicalObject* object = objects != nullptr ? objects->FindCollidable(target.mObjectId) : nullptr;
    Arbiter* arbiter = WorldArbiter();
    return object != nullptr && vehicle.AnyWeaponCanReach(object->mPosition) && arbiter != nullptr &&
           arbiter->HasLineOfSight(&vehicle, target.mObjectId);
}

} // namespace

// Works in two steps: it first gathers the contacts that may be engaged, then feeds them to the
// platoon by message until there are as many targets as vehicles. It does nothing for a platoon
// without a force or with a force of side 0.
void PlatoonOrderController::AcquireTargets()
{
    Unit* unit = GetUnit();
    RulesEngine* rules = WorldRules();
    const Force* force = unit != nullptr && rules != nullptr ? rules->GetForce(unit->mForce) : nullptr;
    if (unit == nullptr || rules == nullptr || force == nullptr || force->mSide == 0)
        return;
    std::vector<uint32_t> ids;
    ids.reserve(unit->mContacts.size());
    std::vector<int32_t> scores;
    for (const auto& [id, mask] : unit->mContacts) {
        const Actor* enemy = Candidate(*unit, id, static_cast<uint16_t>(mask), *rules);
        if (enemy == nullptr)
            continue;
        ids.push_back(id);
        scores.push_back(enemy->GetScoreValue());
    }
    // The table's value list is newest first: candidates come in
    // descending id; the score only picks the bucket.
    HashTable<const uint32_t> candidates(kCandidateBuckets);
    // The table holds pointers into ids, so inserting starts only after ids has stopped growing; a
    // later push_back could move the elements and leave the pointers dangling.
    for (size_t i = 0; i < ids.size(); ++i)
        candidates.Insert(static_cast<uint32_t>(scores[i]), &ids[i]);
    for (const uint32_t* candidate : candidates.Values()) {
        // Checked anew for each candidate, since the messages below change the count. A platoon of
        // four vehicles stops at four targets, and held targets that come later in the list are
        // then not rebuilt.
        if (static_cast<uint32_t>(mTargets.GetCount()) >= unit->GetVehicleCount())
            break;
        const uint32_t id = *candidate;
        if (mTargets.Find(id) != nullptr)
            SendDropTarget(id); // rebuilt: its users hear 40, the id moves to the front
        SendToPlatoon(kMsgAddTarget, MessageArg(mUnitId), MessageArg(id));
        // Looked up straight after the message, so this relies on the message having been handled
        // by the time it returns. The registry also accepts designated targets that cannot be
        // engaged; such a one is dropped again here.
        const OrderTarget* held = mTargets.Find(id);
        if (held == nullptr || !held->IsEngageable())
            SendDropTarget(id);
    }
}

void PlatoonOrderController::DistributeFire()
{
    Unit* unit = GetUnit();
    if (unit == nullptr || mTargets.GetCount() == 0)
        return;
    // Passes 1 and 2 give idle vehicles a target, passes 3 and 4 move vehicles to less engaged
    // ones; in each pair the first class goes first. The second class therefore already sees the
    // first class's new entries in the user lists. Vehicles with orders of their own are left out.
    for (int pass = 1; pass <= 4; ++pass) {
        const bool firstClass = pass == 1 || pass == 3;
        for (Actor* vehicle : unit->mVehicles) {
            if (vehicle == nullptr || vehicle->HasOrders() || IsFirstClass(*vehicle) != firstClass)
                continue;
            if (pass <= 2)
                GiveIdleTarget(*vehicle, firstClass);
            else
                MoveToLessEngaged(*unit, *vehicle, firstClass);
        }
    }
}

void PlatoonOrderController::GiveIdleTarget(Actor& vehicle, bool firstClass)
{
    if (vehicle.GetTargetId() != kNoObjectId)
        return;
    // The first class weighs only mUsers1, the others both lists together. If the least engaged
    // target is not usable, no second choice is tried and the vehicle stays idle for this call.
    OrderTarget* target = firstClass ? mTargets.LeastEngagedDirect() : mTargets.LeastEngaged();
    if (target == nullptr || !IsUsable(*target, vehicle))
        return;
    (firstClass ? target->mUsers1 : target->mUsers2).push_back(vehicle.mId);
    SendEngage(vehicle, *target);
}

void PlatoonOrderController::MoveToLessEngaged(const Unit& unit, Actor& vehicle, bool firstClass)
{
    OrderTarget* current = mTargets.Find(vehicle.GetTargetId());
    if (current == nullptr)
        return;
    // Counts users by the same rule as the first choice of target. With 3 users on the current
    // target, a candidate with 1 is accepted (1 < 2) and one with 2 is not. After that switch both
    // have 2, so the vehicle is not drawn straight back.
    const auto users = [firstClass](const OrderTarget& target) {
        return static_cast<uint32_t>(firstClass ? target.mUsers1.size()
                                                : target.mUsers1.size() + target.mUsers2.size());
    };
    RulesEngine* rules = WorldRules();
    const ObjectManager* objects = WorldObjects();
    // The ids run from the front of the registry's list, and the first candidate that passes is
    // taken, not the least engaged of them all.
    for (uint32_t id : mTargets.mIds) {
        OrderTarget* candidate = mTargets.Find(id);
        // The current target is no place to switch to.
        if (candidate == nullptr || candidate == current || !IsUsable(*candidate, vehicle))
            continue;
        // IsUsable has just found this id through the same object manager, so neither pointer
        // needs another null check.
        const GameObject* object = objects->FindCollidable(candidate->mObjectId);
        const Force* force = rules != nullptr && object->mForce >= 0 && object->mForce <= 4
                                 ? rules->GetForce(object->mForce)
                                 : nullptr;
        const Unit* selected = force != nullptr ? force->GetSelectedPlatoon() : nullptr;
        // When this platoon is the one selected by the candidate's force, only a strictly higher
        // key will do: 300 against 300 stays, a designated 300 (key 1300) wins.
        if (selected != nullptr && selected->mId == unit.mId && !(KeyOf(*candidate) > KeyOf(*current)))
            continue;
        // Unsigned: a current target without users lets any candidate in.
        if (!(users(*candidate) < users(*current) - 1u))
            continue;
        std::vector<uint32_t>& to = firstClass ? candidate->mUsers1 : candidate->mUsers2;
        std::vector<uint32_t>& from = firstClass ? current->mUsers1 : current->mUsers2;
        to.push_back(vehicle.mId);
        // Candidate and current are known to differ, so this cannot remove the entry just added.
        std::erase(from, vehicle.mId);
        SendTargetLost(vehicle);
        SendEngage(vehicle, *candidate);
        return; // one switch per cycle
    }
}
