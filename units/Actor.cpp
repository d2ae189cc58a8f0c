/*
 * Builds, copies, registers, stores and tears down a vehicle, and answers short questions about
 * its category, target and orders. ReadTemplate fills the limits and weapon names, Register enters
 * the vehicle in the object manager's list and in the watch tables of forces on other teams, and
 * BindResources sets up sounds, parts, icon and hull axis. The destructor takes the vehicle out of
 * the manager's lists and deletes what belongs to it. Text and binary states both pass through
 * WriteOwnFields and ReadOwnFields after the physical object's part, so a field added to one must
 * be added to the other at the same place.
 */
#include "units/Actor.h"

#include <cmath>
#include <new>
#include <sstream>
#include <string>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "orders/VehicleOrderController.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "units/WorldSprite.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

// Single player, or the server of a networked game.
bool RunsGameHere()
{
    // Without a rules engine the answer is false, the same as on a networked client.
    const RulesEngine* rules = WorldRules();
    return rules != nullptr && (rules->mSessionMode == kSessionSinglePlayer || rules->mIsServer);
}

} // namespace

Actor::Actor()
{
    mRegistered = false;
    mMotionFlags |= kMotionMover;
    mFlags |= kFlagActor;
    // Not integrated until a drive message arrives.
    mAtRest = true;
}

// Fields are copied by name, so a new field that clones should inherit must be added here. Those
// left out, such as mController and mWeaponCount, start from their defaults in the class. mIsCopy
// is set rather than copied, so a clone of an original is marked too.
Actor::Actor(const Actor& other)
    : PhysicalObject(other), mMaxSpeed(other.mMaxSpeed), mSpeedLimit(other.mSpeedLimit),
      mMaxTurnRate(other.mMaxTurnRate), mSlopeLimit(other.mSlopeLimit), mSpareFactor(other.mSpareFactor),
      mSensorRangeScale(other.mSensorRangeScale), mDesiredHeading(other.mDesiredHeading),
      mDriveVector(other.mDriveVector), mPreviousMotionState(other.mPreviousMotionState),
      mMotionState(other.mMotionState), mAbilities(other.mAbilities), mPointCost(other.mPointCost),
      mSide(other.mSide), mJamming(other.mJamming), mCamouflaged(other.mCamouflaged), mFortified(other.mFortified),
      mConcealmentDelay(other.mConcealmentDelay), mPreviousGround(other.mPreviousGround), mGround(other.mGround),
      mHullRadius(other.mHullRadius), mIsCopy(true)
{
    // The weapons belong to the source: a copy starts without any and
    // creates its own on message 16.
    for (int slot = 0; slot < kWeaponSlots; ++slot)
        mWeaponTemplates[slot] = other.mWeaponTemplates[slot];
}

Actor::~Actor()
{
    ObjectManager* manager = WorldObjects();
    if (manager != nullptr) {
        DynamicArray<Actor*>& vehicles = manager->mVehicles;
        for (int32_t i = 0; i < vehicles.mCount; ++i) {
            if (vehicles.mData[i] != this)
                continue;
            // Later entries move down one place, which keeps the list's order: when B leaves A, B,
            // C, then C moves to index 1, the count becomes 2 and index 2 is cleared.
            for (int32_t k = i + 1; k < vehicles.mCount; ++k)
                vehicles.mData[k - 1] = vehicles.mData[k];
            vehicles.mData[--vehicles.mCount] = nullptr;
            break;
        }
        // A jammer list entry must not outlive the vehicle.
        for (Actor*& jammer : manager->mJammers)
            if (jammer == this)
                jammer = nullptr;
    }
    for (int slot = 0; slot < kWeaponSlots; ++slot) {
        Weapon* weapon = mWeapons[slot];
        // The slot is emptied before the weapon is deleted, so code running during the deletion
        // finds null here and not a dying weapon.
        mWeapons[slot] = nullptr;
        // The object manager owns the weapons; one it no longer lists (its
        // own teardown) is left alone.
        GameObject* object = weapon != nullptr && manager != nullptr ? manager->FindObject(mWeaponIds[slot]) : nullptr;
        // The weapon is looked up by id because the stored pointer may outlive it; comparing
        // addresses also rejects a different object that now has the id.
        if (object == nullptr || object != static_cast<GameObject*>(weapon))
            continue;
        Arbiter* arbiter = WorldArbiter();
        // Local objects are deleted directly, and so is everything when there is no router; other
        // weapons go through the router's DestroyObject.
        if (IsLocalObjectId(object->mId) || arbiter == nullptr || arbiter->GetRouter() == nullptr)
            manager->DeleteObject(object);
        else
            arbiter->GetRouter()->DestroyObject(object);
    }
    delete mController;
    mController = nullptr;
    ReleaseEngineSounds();
    // The renderer owns the icon and the kit owns the dish part, so these pointers are dropped
    // without deleting.
    mSideIcon = nullptr;
    mRadarDishPart = nullptr;
}

GameObject* Actor::Clone() const
{
    // When the object cannot be allocated the result is null instead of an exception, so callers
    // must check it.
    return new (std::nothrow) Actor(*this);
}

// ---- template ----

bool Actor::ReadTemplate(FILE* file)
{
    if (!PhysicalObject::ReadTemplate(file))
        return false;
    // The old controller goes before the new fields are read, even if reading then fails.
    delete mController;
    mController = nullptr;
    mWeaponCount = 0;
    for (int slot = 0; slot < kWeaponSlots; ++slot) {
        TemplateName name{};
        if (!ReadTemplateName(file, name)) {
            LogLine("Error reading Weapon " + std::to_string(slot));
            return false;
        }
        mWeaponTemplates[slot] = String(name);
    }
    float maxSpeed = 0.0f;
    float acceleration = 0.0f;
    float turnRate = 0.0f;
    int32_t abilities = 0;
    // The order of these reads is the record's layout, and the first failure ends the chain.
    // Values read straight into members, such as mSlopeLimit and mPointCost, may already be
    // replaced when false is returned; the speeds wait in locals until they are checked.
    if (!ReadTemplateFloat(file, maxSpeed) || !ReadTemplateFloat(file, mSlopeLimit) ||
        !ReadTemplateFloat(file, acceleration) || !ReadTemplateFloat(file, turnRate) ||
        !ReadTemplateFloat(file, mSpareFactor) || !ReadTemplateFloat(file, mSensorRangeScale) ||
        !ReadTemplateInt32(file, abilities) || !ReadTemplateInt32(file, mPointCost) ||
        !ReadTemplateInt32(file, mSide))
        return false;
    // The mission's limits, by the checks a save's limits pass.
    const struct
    {
        const char* name;
        const char* fault;
    } limits[] = {
        {"top speed", StoredLimitFault(maxSpeed * kTemplateScale, kFastestSpeed)},
        {"acceleration limit", StoredLimitFault(acceleration * kTemplateScale, kFastestAcceleration)},
        {"turn rate", StoredLimitFault(turnRate * kTemplateScale, kFastestSpin)},
    };
    for (const auto& limit : limits)
        if (limit.fault != nullptr) {
            LogLine("Mission: object " + std::to_string(mId) + "'s " + limit.name + " " + limit.fault);
            return false;
        }
    mMaxSpeed = maxSpeed * kTemplateScale;
    mSpeedLimit = mMaxSpeed;
    mMaxAcceleration = acceleration * kTemplateScale;
    mMaxTurnRate = turnRate * kTemplateScale;
    mAbilities = static_cast<uint32_t>(abilities);
    return true;
}

// ---- state streams ----

void Actor::EnsureController()
{
    // An existing controller is kept, so reading a state refills it in place.
    if (mController == nullptr)
        mController = new VehicleOrderController(mId);
}

void Actor::WriteOwnFields(std::ostream& out, bool text)
{
    if (text) {
        StateLocale classic(out);
        if (mController != nullptr) {
            WriteVehicleOrderControllerText(out, *mController);
        } else {
            // The reader expects a controller's form first, so a vehicle without one writes that
            // of a fresh controller and not a gap.
            const VehicleOrderController fresh;
            WriteVehicleOrderControllerText(out, fresh);
        }
        WriteStateLine(out, "");
        WriteStateFloatLine(out, mSpeedLimit);
        WriteStateLine(out, static_cast<int32_t>(mPreviousMotionState));
        WriteStateLine(out, static_cast<int32_t>(mMotionState));
        WriteStateLine(out, mPointCost);
        WriteStateLine(out, mSide);
        WriteStateLine(out, mJamming ? 1 : 0);
        WriteStateLine(out, mCamouflaged ? 1 : 0);
        WriteStateLine(out, mFortified ? 1 : 0);
        WriteStateFloatLine(out, mConcealmentDelay);
        mTarget.Dump(out);
        WriteStateLine(out, "");
        return;
    }
    if (mController != nullptr) {
        WriteVehicleOrderControllerBinary(out, *mController);
    } else {
        const VehicleOrderController fresh;
        WriteVehicleOrderControllerBinary(out, fresh);
    }
    WriteFloatBinary(out, mSpeedLimit);
    // From here the order must match the binary branch of ReadOwnFields, as no names or tags mark
    // the fields.
    WriteStateInt32(out, mPreviousMotionState);
    WriteStateInt32(out, mMotionState);
    WriteStateInt32(out, mPointCost);
    WriteStateInt32(out, mSide);
    WriteStateFlag(out, mJamming);
    WriteStateFlag(out, mCamouflaged);
    WriteStateFlag(out, mFortified);
    WriteFloatBinary(out, mConcealmentDelay);
    mTarget.Save(out);
}

bool Actor::ReadOwnFields(std::istream& in, bool text)
{
    // The controller and mTarget are read in place and may be changed by a failed read. The other
    // fields collect in f and reach the vehicle only when everything was read and the speed limit
    // passed.
    EnsureController();
    struct Fields
    {
        float speedLimit = 0.0f;
        int32_t previous = 0;
        int32_t motion = 0;
        int32_t pointCost = 0;
        int32_t side = 0;
        bool jamming = false;
        bool camouflaged = false;
        bool fortified = false;
        float delay = 0.0f;
    } f;
    bool ok;
    if (text) {
        StateLocale classic(in);
        ReadVehicleOrderControllerText(in, *mController);
        // The stream's fail state tells whether the controller was read; after that, ok stops the
        // chain at the first failure.
        ok = !in.fail();
        ok = ok && ReadFloatLenient(in, f.speedLimit) && static_cast<bool>(in >> f.previous >> f.motion);
        ok = ok && static_cast<bool>(in >> f.pointCost >> f.side);
        int flags[3] = {};
        ok = ok && static_cast<bool>(in >> flags[0] >> flags[1] >> flags[2]);
        ok = ok && ReadFloatLenient(in, f.delay);
        ok = ok && mTarget.Read(in);
        // Text flags are read as numbers: 0 is false and anything else true, although the writer
        // puts out only 0 and 1.
        f.jamming = flags[0] != 0;
        f.camouflaged = flags[1] != 0;
        f.fortified = flags[2] != 0;
    } else {
        ReadVehicleOrderControllerBinary(in, *mController);
        ok = !in.fail();
        ok = ok && ReadFloatBinary(in, f.speedLimit) && ReadStateInt32(in, f.previous) &&
             ReadStateInt32(in, f.motion) && ReadStateInt32(in, f.pointCost) && ReadStateInt32(in, f.side);
        ok = ok && ReadStateFlag(in, f.jamming) && ReadStateFlag(in, f.camouflaged) &&
             ReadStateFlag(in, f.fortified) && ReadFloatBinary(in, f.delay);
        ok = ok && mTarget.Load(in);
    }
    if (!ok) {
        LogLine("Actor: bad vehicle state for object " + std::to_string(mId));
        // Marking the stream as failed makes further reads from it fail too, instead of continuing
        // at an unknown position.
        in.setstate(std::ios::failbit);
        return false;
    }
    // Steep ground may turn the limit below 0; its size is what is bounded.
    if (const char* fault = StoredLimitFault(std::fabs(f.speedLimit), kFastestSpeed)) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s speed limit " + fault);
        in.setstate(std::ios::failbit);
        return false;
    }
    // The sign survives the check: a stored -5 is tested as 5 and restored as -5.
    mSpeedLimit = f.speedLimit;
    mPreviousMotionState = static_cast<MotionState>(f.previous);
    mMotionState = static_cast<MotionState>(f.motion);
    mPointCost = f.pointCost;
    mSide = f.side;
    mJamming = f.jamming;
    mCamouflaged = f.camouflaged;
    mFortified = f.fortified;
    mConcealmentDelay = f.delay;
    // Must follow the assignment of mMotionState, because the sounds are chosen by that state.
    PlayEngineSounds();
    return true;
}

// ReadState pairs with DumpState for text, and LoadState with SaveState for binary; a state must
// be read by the partner of the method that wrote it.
bool Actor::ReadState(std::istream& in)
{
    if (!PhysicalObject::ReadState(in))
        return false;
    return ReadOwnFields(in, true);
}

bool Actor::DumpState(std::ostream& out)
{
    if (!PhysicalObject::DumpState(out))
        return false;
    WriteOwnFields(out, true);
    return true;
}

bool Actor::LoadState(std::istream& in)
{
    if (!PhysicalObject::LoadState(in))
        return false;
    return ReadOwnFields(in, false);
}

bool Actor::SaveState(std::ostream& out)
{
    if (!PhysicalObject::SaveState(out))
        return false;
    WriteOwnFields(out, false);
    return true;
}

// ---- registration and resources ----

void Actor::Register()
{
    // A second pass would list the vehicle twice, while the destructor removes only the first
    // entry it finds.
    if (mRegistered)
        return;
    PhysicalObject::Register();
    ObjectManager* manager = WorldObjects();
    if (manager != nullptr) {
        DynamicArray<Actor*>& vehicles = manager->mVehicles;
        // Appends: the index is one past the last entry, and At is relied on to extend the array
        // and its count.
        vehicles.At(vehicles.mCount) = this;
    }
    mRegistered = true;
    if (mController != nullptr && !mController->IsEnabled())
        mController->BindVehicle(mId);

    RulesEngine* rules = WorldRules();
    if (rules == nullptr)
        return;
    const int32_t team = GetTeam();
    // The first null force ends the search, so forces are expected to fill the slots from 0
    // without gaps.
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        Force* force = rules->GetForce(slot);
        if (force == nullptr)
            break;
        if (rules->GetForceTeam(slot) == team)
            continue;
        // The local force watches other teams' vehicles on every machine, a computer force only
        // where the game is run. On a networked client whose local force is 1, a hostile computer
        // force in slot 2 is therefore skipped.
        if (slot == rules->mLocalForce || (force->mComputer && RunsGameHere()))
            force->mWatchedObjects.Insert(mId, this);
    }
}

String Actor::SideIconName(int localSide, const String& gameName)
{
    return String(localSide == 1 ? "US-" : "China-") + gameName + ".bmp";
}

void Actor::LoadSideIcon()
{
    const RulesEngine* rules = WorldRules();
    // The prefix follows the local player's side, not this vehicle's mSide. Without rules the side
    // is 0, which SideIconName treats like every value but 1.
    const int side = rules != nullptr ? rules->GetLocalForceSide() : 0;
    mSideIcon = gRenderer.LoadBitmapSurface(static_cast<const char*>(SideIconName(side, mGameName)), 0);
}

void Actor::BindResources(FILE* file)
{
    // The kit, scale and box used below are members of the physical object, so its binding runs
    // first.
    PhysicalObject::BindResources(file);
    ReleaseEngineSounds();
    // Rows are picked by set below; columns follow the order of mEngineSoundNames.
    static const char* const kSoundNames[3][4] = {
        {"vm_sti.wav", "vm_stu.wav", "vm_std.wav", "vm_stmg.wav"},
        {"vm_swi.wav", "vm_swu.wav", "vm_swd.wav", "vm_swmg.wav"},
        {"vm_shi.wav", "vm_shu.wav", "vm_shd.wav", "vm_shm.wav"},
    };
    // The first matching flag wins. A vehicle with none of the three keeps -1 and gets empty sound
    // names.
    int set = -1;
    if (mFlags & kFlagTracked)
        set = 0;
    else if (mFlags & kFlagWheeled)
        set = 1;
    else if (mFlags & kFlagRotaryWing)
        set = 2;
    for (int i = 0; i < 4; ++i)
        mEngineSoundNames[i] = set >= 0 ? String(kSoundNames[set][i]) : String();

    // Without a kit the icon, dish part and hull axis are left as they were.
    if (mModelKit == nullptr)
        return;
    // A weapon not mounted on the main weapon looks up rotator, elevator and emittor; a mounted
    // and slaved one only rotator and emittor; a mounted one that is not slaved only the emittor.
    for (Weapon* weapon : mWeapons) {
        if (weapon == nullptr)
            continue;
        // A missing part is tolerated: the weapon works without it.
        if (!weapon->mMountedOnMainWeapon || weapon->mSlavedToMainWeapon)
            mModelKit->FindPart(weapon->mRotatorName);
        if (!weapon->mMountedOnMainWeapon)
            mModelKit->FindPart(weapon->mElevatorName);
        mModelKit->FindPart(weapon->mEmittorName);
    }
    if (mAbilities & kAbilityElectronicWarfare)
        mRadarDishPart = mModelKit->FindPart(String("Radar Dish"));
    LoadSideIcon();
    // One factor serves all three axes, which assumes the vehicle is scaled evenly.
    const float s = mScale.x;
    const float midY = (mBoxMin.y + mBoxMax.y) * 0.5f;
    const float midZ = (mBoxMin.z + mBoxMax.z) * 0.5f;
    // The hull axis runs along x through the middle of the box, from its low x end to its high
    // one.
    mHullRear = Vector3(mBoxMin.x * s, midY * s, midZ * s);
    mHullFront = Vector3(mBoxMax.x * s, midY * s, midZ * s);
    const float halfY = (mBoxMax.y - mBoxMin.y) * s * 0.5f;
    const float halfZ = (mBoxMax.z - mBoxMin.z) * s * 0.5f;
    // Half the diagonal of the box's y-z section, so the radius reaches its corners: 6 by 8 at
    // scale 1 gives halves of 3 and 4, and a radius of 5.
    mHullRadius = std::sqrt(halfY * halfY + halfZ * halfZ);
}

// ---- queries ----

int32_t Actor::GetCategory() const
{
    const uint32_t a = mAbilities;
    if (mFlags & kFlagTracked) {
        // The order of the tests decides when several bits are set: a tracked vehicle with both
        // mines and tank is 5, not 0.
        if (a & kAbilityMines)
            return 5;
        if (a & kAbilityTank)
            return 0;
        if (a & kAbilityCategory7)
            return 7;
        if (a & kAbilityArtillery)
            return 3;
        return 1;
    }
    if (mFlags & kFlagWheeled) {
        if (a & kAbilityCategory7)
            return 7;
        // Bits other than kAbilityCategory1 lead to 2, so 0x3 gives 2, 0x2 alone gives 1 and no
        // abilities at all give 6.
        if (a & ~kAbilityCategory1)
            return 2;
        return a == kAbilityCategory1 ? 1 : 6;
    }
    // Abilities play no part for rotary-wing vehicles.
    if (mFlags & kFlagRotaryWing)
        return 4;
    return -1;
}

uint32_t Actor::GetTargetId() const
{
    // mObjectId counts only while the target is valid, so a leftover id is not handed out.
    return mTarget.mValid ? mTarget.mObjectId : kNoObjectId;
}

bool Actor::HasOrders() const
{
    return mController != nullptr && !mController->IsEmpty();
}

void Actor::SetTargetObject(uint32_t id)
{
    mTarget = OrderTarget(id);
}

bool Actor::IsNoWeaponName(const String& name)
{
    const char* text = name;
    // The second character is read only when the first is a quote, so the test stays inside even a
    // one-character name; a single quote alone still counts as a weapon name.
    return text == nullptr || text[0] == 0 || (text[0] == '\'' && text[1] == '\'');
}

void Actor::SendRouted(GameObject* object, int number, MessageArg* a1, MessageArg* a2)
{
    // The object must not be null, since its id is read without an arbiter. In that case a message
    // to an object that is not local is dropped silently.
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(object, number, a1, a2);
    else if (IsLocalObjectId(object->mId))
        object->HandleMessage(number, a1, a2);
}

Unit* Actor::FindPlatoon() const
{
    const ObjectManager* manager = WorldObjects();
    // The platoon is looked up by id on each call and no pointer is kept, so callers must expect
    // null each time.
    return manager != nullptr ? manager->FindUnit(mOwnerUnitId) : nullptr;
}
