/*
 * Keeps the state of one side in a battle: its platoons, losses and kills, selection, result and
 * what it has spotted. Platoons are stored as ids and looked up at each use, so every user must
 * cope with an id that finds no unit. Most changes arrive as numbered messages in HandleMessage,
 * which passes them to handlers that check the argument types. Update runs the announcer and, for
 * the local force only, replaces a selected or followed platoon without live vehicles, using the
 * search in FindPlatoonFrom.
 */
#include "game/Force.h"

#include "app/GameApp.h"
#include "core/Clock.h"
#include "game/Arbiter.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

Unit* FindPlatoon(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr && id != kNoObjectId ? objects->FindUnit(id) : nullptr;
}

// On a missing or wrongly typed argument the value stays untouched, so callers preset it and test
// the result.
bool TakeUnsigned(const MessageArg* arg, uint32_t& value)
{
    if (arg == nullptr || arg->GetType() != kArgUnsigned)
        return false;
    value = arg->GetUnsigned();
    return true;
}

// The array owns the new record from here on; ClearLossesAndKills deletes it.
void AppendKillRecord(DynamicArray<KillRecord*>& records, uint32_t victim, uint32_t killer)
{
    records.At(records.mCount) = new KillRecord{victim, killer};
}

} // namespace

// Set-up starts locked, so the guarded set-up messages have no effect until it is unlocked, for
// example by kMsgSetupLock with the integer 0.
Force::Force(const char* name, bool computer)
    : mPlatoons(1), mName(name), mIndex(0), mSide(0), mTeam(kNoTeam), mAnnouncerActive(false), mComputer(computer),
      mResult(kUndecided), mCollectedPlatoons(0), mSelectedPlatoon(kNoObjectId), mCommanderEffects(true),
      mBudgetPercent(-1), mReselectTimer(0.0f), mPointsSpent(0), mSupportLevel(0), mSetupLocked(true),
      mAnnouncer(std::make_unique<EnemySpottedAnnouncer>())
{
}

Force::~Force()
{
    ClearLossesAndKills();
}

void Force::SetIndex(int index)
{
    mIndex = index;
    if (mAnnouncer != nullptr) {
        mAnnouncer->SetForce(index);
        // A copy of the state at this moment; HandleMessage and Update ask the announcer itself.
        mAnnouncerActive = mAnnouncer->mEnabled;
    }
}

void Force::AddLoss(uint32_t victim, uint32_t killer)
{
    AppendKillRecord(mLosses, victim, killer);
}

void Force::AddKill(uint32_t victim, uint32_t killer)
{
    AppendKillRecord(mKills, victim, killer);
}

void Force::ClearLossesAndKills()
{
    for (DynamicArray<KillRecord*>* records : {&mLosses, &mKills}) {
        for (KillRecord* record : *records)
            delete record;
        // Emptying the array after the deletes leaves no dangling pointers, so the destructor can
        // run after an earlier clear.
        records->Resize(0);
    }
}

// Appends without clearing the list first, so a second call would enter the same platoons again
// under new indexes.
void Force::BuildPlatoonList()
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    for (Unit* platoon : objects->mUnits.Values()) {
        if (platoon == nullptr || platoon->mForce != mIndex || (platoon->mFlags & kFlagCAS) != 0)
            continue;
        // Taken before the append, while mCount is still the position the id is about to get.
        platoon->mPlatoonIndex = static_cast<int32_t>(mPlatoons.mCount);
        mPlatoons.At(mPlatoons.mCount) = platoon->mId;
        ++mCollectedPlatoons;
    }
    // A force played by a person starts with its first platoon selected, through the same handler
    // as a later selection; a computer force starts with none.
    if (!mComputer && mPlatoons.mCount > 0) {
        MessageArg first(mPlatoons.mData[0]);
        HandleMessage(kMsgSelectPlatoon, &first, nullptr);
    }
}

int Force::GetPlatoonSlot(uint32_t id) const
{
    // Looks at the first kPlatoonSlots entries only; a platoon further down the list gives -1,
    // although the live counts below include it.
    for (int slot = 0; slot < kPlatoonSlots && slot < GetPlatoonCount(); ++slot)
        if (mPlatoons.mData[slot] == id)
            return slot;
    return -1;
}

// Null can mean a slot past the end or an id that finds no unit, so loops over the slots must skip
// a null and not stop at it.
Unit* Force::GetPlatoon(int slot) const
{
    if (slot < 0 || slot >= kPlatoonSlots || slot >= GetPlatoonCount())
        return nullptr;
    return FindPlatoon(mPlatoons.mData[slot]);
}

int Force::CountLiveVehicles() const
{
    int live = 0;
    for (int slot = 0; slot < GetPlatoonCount(); ++slot)
        if (const Unit* platoon = FindPlatoon(mPlatoons.mData[slot]))
            live += platoon->CountLiveVehicles();
    return live;
}

int Force::CountLivePlatoons() const
{
    int live = 0;
    for (int slot = 0; slot < GetPlatoonCount(); ++slot)
        if (const Unit* platoon = FindPlatoon(mPlatoons.mData[slot]); platoon != nullptr && platoon->CountLiveVehicles() > 0)
            ++live;
    return live;
}

int32_t Force::GetBudget() const
{
    if (WorldRules() == nullptr || mIndex < 0 || mIndex >= RulesEngine::kForceSlots)
        return 0;
    // Multiplied in 64 bits, since points times percent can exceed 32. The division drops the
    // fraction: 333 points at 50 percent give 166.
    const int64_t budget = static_cast<int64_t>(WorldRules()->mForcePoints[mIndex]) * mBudgetPercent / 100;
    return static_cast<int32_t>(budget);
}

// Only the announcer's messages can return something other than 0, so a 0 does not tell whether a
// message was handled.
int Force::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // The set-up messages change nothing while set-up is locked; 103 only
    // selects, as 89 does, and 102 is how the force is unlocked.
    if (number >= kMsgSetupPlacePlatoon && number <= kMsgSetupReset && number != kMsgSetupSelectPlatoon &&
        number != kMsgSetupLock && IsSetupLocked())
        return 0;
    switch (number) {
    case kMsgForcesLoaded:
    case kMsgEnemySpotted:
    case kMsgEnemyLost:
        return mAnnouncer != nullptr && mAnnouncer->mEnabled ? mAnnouncer->HandleMessage(number, a1, a2) : 0;
    case kMsgRequestCAS:
        OnRequestSupport(a1, a2);
        return 0;
    case kMsgCreateMinefield:
        OnCreateMinefield(a1, a2);
        return 0;
    case kMsgCommanderEffectsOff:
        OnCommanderEffects(a1);
        return 0;
    case kMsgSetupPlacePlatoon:
        OnPlacePlatoon(a1, a2);
        return 0;
    case kMsgSetupAddVehicle:
    case kMsgSetupRemoveVehicle:
        // The id is checked by its type and the text by a non-null GetString, so a malformed
        // message changes nothing.
        if (a1 != nullptr && a1->GetType() == kArgUnsigned && a2 != nullptr && a2->GetString() != nullptr) {
            if (number == kMsgSetupAddVehicle)
                AddVehicle(a1->GetUnsigned(), *a2->GetString());
            else
                RemoveVehicle(a1->GetUnsigned(), *a2->GetString());
        }
        return 0;
    case kMsgSetupBuySupport:
        OnBuySupport();
        return 0;
    case kMsgSetupSellSupport:
        OnSellSupport();
        return 0;
    case kMsgSetupLock:
        if (a1 != nullptr && a1->GetType() == kArgInt)
            SetSetupLocked(a1->GetInt() != 0);
        return 0;
    case kMsgSetupReset:
        OnResetSetup();
        return 0;
    case kMsgAddPlatoon:
        OnAddPlatoon(a1);
        return 0;
    case kMsgForceSpottedObject:
    case kMsgForceLostObject:
        OnSpotted(a1, number == kMsgForceSpottedObject);
        return 0;
    case kMsgSelectPlatoon:
    case kMsgSetupSelectPlatoon:
        OnSelectPlatoon(a1);
        return 0;
    case kMsgForceResult:
        OnForceResult(a1);
        return 0;
    default:
        return 0;
    }
}

void Force::OnAddPlatoon(MessageArg* a1)
{
    uint32_t id = kNoObjectId;
    if (!TakeUnsigned(a1, id))
        return;
    // The id is appended below even when no unit is found for it yet. It still takes its slot, and
    // lookups by slot find the unit once it exists.
    if (Unit* platoon = FindPlatoon(id))
        platoon->mPlatoonIndex = static_cast<int32_t>(mPlatoons.mCount);
    mPlatoons.At(mPlatoons.mCount) = id;
}

void Force::OnSpotted(MessageArg* a1, bool spotted)
{
    uint32_t id = kNoObjectId;
    ObjectManager* objects = WorldObjects();
    if (!TakeUnsigned(a1, id) || id == kNoObjectId || objects == nullptr)
        return;
    GameObject* object = objects->FindObject(id);
    if (object == nullptr)
        return;
    // The first spotted position is kept.
    if (spotted)
        mSpottedObjects.InsertUnique(id, Vector2(object->mPosition.x, object->mPosition.y));
    else
        mSpottedObjects.Erase(id);
    // A minefield keeps what each force knows of it (map and 3-D view bits).
    if ((object->mFlags & kFlagMinefield) != 0) {
        // The cast relies on kFlagMinefield being set on Minefield objects only.
        auto* minefield = static_cast<Minefield*>(object);
        constexpr uint8_t kKnown = Minefield::kSpottedOnMap | Minefield::kSpottedInView;
        const uint8_t bits = minefield->GetSpotted(mIndex);
        // Changes just the two known bits and keeps the others the force has in that byte.
        minefield->SetSpotted(mIndex, static_cast<uint8_t>(spotted ? bits | kKnown : bits & ~kKnown));
    }
}

void Force::OnSelectPlatoon(MessageArg* a1)
{
    uint32_t id = kNoObjectId;
    if (!TakeUnsigned(a1, id))
        return;
    // kNoObjectId is a request to deselect, whereas an id that finds no unit leaves the present
    // selection alone.
    if (id == kNoObjectId) {
        DeselectPlatoon();
        return;
    }
    if (Unit* platoon = FindPlatoon(id))
        SelectPlatoon(platoon);
}

void Force::OnForceResult(MessageArg* a1)
{
    if (a1 == nullptr || a1->GetType() != kArgInt)
        return;
    // A decided result is never replaced by another decided one.
    const int32_t result = a1->GetInt();
    // A force marked kLost stays so until kUndecided arrives; that clears the result, and the next
    // decided one is taken again.
    if (mResult == kUndecided || result == kUndecided)
        mResult = result;
}

Unit* Force::GetSelectedPlatoon() const
{
    // Can be null although mSelectedPlatoon holds an id, when no unit is found for it.
    return FindPlatoon(mSelectedPlatoon);
}

void Force::SelectPlatoon(Unit* platoon)
{
    // This path only forgets the id; DeselectPlatoon is the one that also clears the old platoon's
    // marks and engine sounds.
    if (platoon == nullptr) {
        mSelectedPlatoon = kNoObjectId;
        return;
    }
    // Must come before the new id is stored, because it finds the old platoon through
    // mSelectedPlatoon. When the same platoon is selected again, its marks are cleared first and
    // then set.
    DeselectPlatoon();
    mSelectedPlatoon = platoon->mId;
    platoon->SetSelected(true);
    platoon->MarkControllerSelected();
    const bool local = WorldRules() != nullptr && mIndex == WorldRules()->mLocalForce;
    // The arbiter holds a single selection for this machine, so other forces' selections must not
    // reach it.
    if (WorldArbiter() != nullptr && local)
        WorldArbiter()->mSelectedPlatoon = platoon;
    platoon->UpdateEngineSounds(local);
}

void Force::DeselectPlatoon()
{
    if (Unit* old = GetSelectedPlatoon()) {
        old->UpdateEngineSounds(false);
        old->SetSelected(false);
        old->ClearControllerSelected();
    }
    mSelectedPlatoon = kNoObjectId;
}

bool Force::HasPlatoonWithCapability() const
{
    for (int slot = 0; slot < kPlatoonSlots; ++slot)
        if (const Unit* platoon = GetPlatoon(slot); platoon != nullptr && platoon->AnyVehicleCan(kMsgVehicleQuery))
            return true;
    return false;
}

bool Force::HasPendingArtilleryRequest() const
{
    for (int slot = 0; slot < kPlatoonSlots; ++slot) {
        const Unit* platoon = GetPlatoon(slot);
        // Looks at the current order only; a request waiting behind another order does not count.
        if (platoon == nullptr || platoon->GetCurrentOrderType() != kOrderArtilleryRequest)
            continue;
        // A request that has completed waits at the front until the
        // controller retires it on its next update; it is no longer open.
        const Order* front = platoon->mOrderController != nullptr ? platoon->mOrderController->Front() : nullptr;
        // With no front order to ask, the request counts as still open.
        if (front == nullptr || !front->IsDone())
            return true;
    }
    return false;
}

namespace {

// The platoon the camera follows, null when it follows none.
Unit* FollowedPlatoon()
{
    const Observer* camera = WorldCamera();
    return camera != nullptr && camera->mFollowing ? FindPlatoon(camera->mFollowUnitId) : nullptr;
}

} // namespace

Unit* Force::FindNextPlatoon() const
{
    // The platoon under the camera goes before the selection, so stepping starts from what the
    // player is watching, whichever force that belongs to.
    Unit* followed = FollowedPlatoon();
    return FindPlatoonFrom(followed != nullptr ? followed : GetSelectedPlatoon(), true);
}

Unit* Force::FindPreviousPlatoon() const
{
    Unit* followed = FollowedPlatoon();
    return FindPlatoonFrom(followed != nullptr ? followed : GetSelectedPlatoon(), false);
}

namespace {

bool HasLiveVehicles(const Unit* platoon)
{
    return platoon != nullptr && platoon->CountLiveVehicles() > 0;
}

// The walk over the forces from the start platoon's force: the local force
// is skipped, and the walk ends on reaching it a second time, or after
// 2 x count + 2 visits when the local force is not on the way.
Unit* WalkForces(const RulesEngine& rules, const Unit* start, int startSlot, bool forward, bool alliesOnly)
{
    const int count = rules.mForceCount;
    const int local = rules.mLocalForce;
    const int step = forward ? 1 : -1;
    const int localTeam = rules.GetLocalForceTeam();
    // Wraps within 1..count. With 4 forces, going forward from 4 leads to 1 and going backward
    // from 1 leads to 4.
    auto advance = [&](int force) {
        force += step;
        if (forward && force > count)
            return 1;
        if (!forward && force < 1)
            return count;
        return force;
    };
    int force = start->mForce;
    bool passedLocal = false;
    // From a platoon of the local force the walk leaves that force at once, and the next time it
    // arrives there it ends. With 4 forces and local force 2, going forward visits 3, 4 and 1.
    if (force == local) {
        passedLocal = true;
        force = advance(force);
    }
    // Started in force 3 with local force 2, the forward walk visits 3, 4, 1, skips 2, visits 3,
    // 4, 1 again and ends at 2. That is 8 steps, within the limit of 10 for 4 forces.
    for (int visits = 0; visits < 2 * count + 2; ++visits, force = advance(force)) {
        if (force == local) {
            if (passedLocal)
                return nullptr;
            passedLocal = true;
            continue;
        }
        const Force* visited = rules.GetForce(force);
        if (visited == nullptr || (alliesOnly && visited->mTeam != localTeam))
            continue;
        int first = forward ? 0 : Force::kPlatoonSlots - 1;
        // On the first pass the start force is searched only beyond the start platoon. Its
        // remaining slots get their turn on the second pass, after the local force has been
        // skipped.
        if (force == start->mForce && !passedLocal)
            first = startSlot + step;
        for (int slot = first; slot >= 0 && slot < Force::kPlatoonSlots; slot += step) {
            Unit* platoon = visited->GetPlatoon(slot);
            if (platoon != nullptr && platoon->mActive && HasLiveVehicles(platoon))
                return platoon;
        }
    }
    return nullptr;
}

} // namespace

// Searches in order of preference: the other platoons of the local force if the start is one of
// them, then allied forces, then any other force, and last the local force from its end slot.
Unit* Force::FindPlatoonFrom(const Unit* start, bool forward)
{
    if (WorldRules() == nullptr)
        return nullptr;
    const RulesEngine& rules = *WorldRules();
    const Force* local = rules.GetLocalForce();
    const int step = forward ? 1 : -1;
    if (start != nullptr) {
        const Force* own = rules.GetForce(start->mForce);
        const int startSlot = own != nullptr ? own->GetPlatoonSlot(start->mId) : -1;
        if (local != nullptr && own == local && startSlot >= 0) {
            for (int k = 1; k < kPlatoonSlots; ++k) {
                // Adding kPlatoonSlots keeps the left side positive, since % keeps the sign in
                // C++. Going back from slot 0 with k = 1 gives kPlatoonSlots - 1. As k starts at 1
                // and stays below kPlatoonSlots, the start itself is never tried.
                Unit* platoon = local->GetPlatoon((startSlot + step * k + kPlatoonSlots) % kPlatoonSlots);
                if (HasLiveVehicles(platoon))
                    return platoon;
            }
        }
        // The second walk repeats the first without the team test, so a hostile platoon is
        // returned only when no ally has a suitable one.
        for (bool alliesOnly : {true, false})
            if (Unit* platoon = WalkForces(rules, start, startSlot, forward, alliesOnly))
                return platoon;
    }
    if (local == nullptr)
        return nullptr;
    // The last resort, also used without a start. It asks for GetVehicleCount and not for live
    // vehicles, and it can return the start platoon itself.
    for (int k = 0; k < kPlatoonSlots; ++k) {
        Unit* platoon = local->GetPlatoon(forward ? k : kPlatoonSlots - 1 - k);
        if (platoon != nullptr && platoon->GetVehicleCount() > 0)
            return platoon;
    }
    return nullptr;
}

void Force::Update(float dt)
{
    if (mAnnouncer != nullptr && mAnnouncer->mEnabled)
        mAnnouncer->Update(dt);
    if (WorldRules() == nullptr || mIndex != WorldRules()->mLocalForce)
        return;
    const Unit* current = GetSelectedPlatoon();
    // Covers a platoon of another force: Reselect cannot keep that as this force's selection and
    // only has the camera follow it.
    if (current == nullptr)
        current = FollowedPlatoon();
    if (current == nullptr || HasLiveVehicles(current))
        return;
    // The first update without live vehicles only starts the delay, and later ones count it down.
    // When it has run out and no platoon was found, the next update starts it again.
    if (mReselectTimer <= 0.0f) {
        mReselectTimer = kReselectDelay;
        return;
    }
    mReselectTimer -= dt;
    if (mReselectTimer > 0.0f || WorldRules()->mMissionDecided)
        return;
    Reselect();
}

void Force::Reselect()
{
    Unit* next = FindNextPlatoon();
    if (next == nullptr || WorldArbiter() == nullptr)
        return;
    // A platoon of this force is selected by message, which leads to OnSelectPlatoon and its
    // marking. One of another force goes to the arbiter alone, and this force's own selection is
    // emptied.
    if (next->mForce == mIndex) {
        MessageArg id(next->mId);
        WorldArbiter()->SendToForce(mIndex, kMsgSelectPlatoon, &id, nullptr);
    } else {
        WorldArbiter()->mSelectedPlatoon = next;
        mSelectedPlatoon = kNoObjectId;
    }
    if (Observer* camera = WorldCamera()) {
        camera->FocusOnObject(next);
        camera->StartFollowing(next->mId);
    }
    if (gGameApp == nullptr)
        return;
    TheGameEvents().SelectionChanged();
}

bool Force::IsPointInSensorRange(const Vector3* point) const
{
    if (point == nullptr)
        return false;
    for (int slot = 0; slot < GetPlatoonCount(); ++slot) {
        Unit* platoon = FindPlatoon(mPlatoons.mData[slot]);
        // HasLiveVehicles also covers the null that FindPlatoon may return, so it has to stand
        // first.
        if (HasLiveVehicles(platoon) && platoon->IsPointInSensorRange(*point))
            return true;
    }
    return false;
}

bool Force::CanSeePoint(const Vector3* point, bool firstOnly) const
{
    if (point == nullptr)
        return false;
    for (int slot = 0; slot < GetPlatoonCount(); ++slot) {
        Unit* platoon = FindPlatoon(mPlatoons.mData[slot]);
        if (platoon != nullptr && platoon->CanSeePoint(*point, firstOnly))
            return true;
    }
    return false;
}

// Adds to the caller's tree and removes nothing from it, so results of several calls can be
// gathered, each key with the time it was last found in range.
void Force::GetWatchedObjectsInRadius(RBTree<uint32_t, float>& result, const Vector3* centre, float radius) const
{
    if (centre == nullptr)
        return;
    const float now = WorldTime();
    for (auto it = mWatchedObjects.begin(); it != mWatchedObjects.end(); ++it) {
        const GameObject* object = it->mValue;
        // Inactive objects are left out, except bridges, which stay in the result.
        if (object == nullptr || (!object->mActive && (object->mFlags & kFlagBridge) == 0))
            continue;
        const Vector3 d = object->mPosition - *centre;
        // Compares squares, which saves the root. An object exactly on the radius is left out: an
        // offset of (3, 4, 0) with radius 5 gives 25 >= 25.
        if (d.x * d.x + d.y * d.y + d.z * d.z >= radius * radius)
            continue;
        if (auto* entry = result.Find(it->mKey))
            entry->mValue = now;
        else
            result.Insert(it->mKey, now);
    }
}

bool Force::AnnouncerQuery(uint32_t id) const
{
    return mAnnouncer != nullptr && mAnnouncer->IsKnown(id);
}

bool Force::AnnouncerLookup(uint32_t id, uint32_t& bits) const
{
    if (mAnnouncer != nullptr)
        return mAnnouncer->GetEntry(id, bits);
    // Without an announcer the caller's variable is still set, so it does not keep an old value.
    bits = 0;
    return false;
}
