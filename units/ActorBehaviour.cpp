// The vehicle while the battle runs: the per-tick update, the speed limit,
// the engine sounds, the messages, the radar dish and the debug overlay.
#include <algorithm>
#include <cmath>

#include "app/GameApp.h"
#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "game/Arbiter.h"
#include "game/CommanderList.h"
#include "game/CommanderProfile.h"
#include "game/Force.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "orders/VehicleOrderController.h"
#include "sound/Sound3DBuffer.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/PlatoonEngineSound.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "units/WorldSprite.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// Climbs count as 81 degrees at most, which keeps the uphill factor in SpeedLimitFor from falling
// to zero on a nearly vertical nose.
constexpr float kSteepestUphill = 0.9f * kHalfPi;
constexpr float kEngineVolume = 0.75f;
// Applied on top of kEngineVolume: an idling engine plays at 0.75 * 0.67, about 0.5, before the
// base volume.
constexpr float kIdleVolume = 0.67f;
constexpr int kTextLevel = 110;

// The numeric value of a message argument; false when it holds no number.
bool ReadNumber(const MessageArg* arg, float& value)
{
    if (arg == nullptr)
        return false;
    switch (arg->GetType()) {
    case kArgFloat:
        value = arg->GetFloat();
        return true;
    case kArgInt:
        value = static_cast<float>(arg->GetInt());
        return true;
    case kArgUnsigned:
        value = static_cast<float>(arg->GetUnsigned());
        return true;
    case kArgUnset:
    case kArgNone:
    case kArgNetworkID:
    case kArgVector3:
    case kArgVector2:
    case kArgQuat:
    case kArgString:
    case kArgObject:
        break;
    }
    // On failure value is untouched, so whatever the caller put there beforehand survives.
    return false;
}

// Accepts signed and unsigned integers and reads both as unsigned. Floats are refused, so an id or
// a slot cannot come from a rounded number. On failure value keeps what the caller set.
bool ReadInteger(const MessageArg* arg, uint32_t& value)
{
    if (arg == nullptr || (arg->GetType() != kArgInt && arg->GetType() != kArgUnsigned))
        return false;
    value = arg->GetUnsigned();
    return true;
}

// Through the arbiter (directly for local ids, otherwise routed); straight
// to the handler without one.
void SendTo(GameObject& object, int number, MessageArg* a1, MessageArg* a2)
{
    if (Arbiter* arbiter = WorldArbiter()) {
        arbiter->SendToObject(&object, number, a1, a2);
        return;
    }
    // The handler gets empty arguments in place of null ones on this path, so both pointers it
    // receives are valid.
    MessageArg none1;
    MessageArg none2;
    object.HandleMessage(number, a1 != nullptr ? a1 : &none1, a2 != nullptr ? a2 : &none2);
}

// Calls the handler directly instead of going through the arbiter, so the change has been made by
// the time the call returns.
void SendToSelf(GameObject& object, int number, int v1, int v2)
{
    MessageArg a1(v1);
    MessageArg a2(v2);
    object.HandleMessage(number, &a1, &a2);
}

// Moves a 3D sound to a place; a null or non-spatial sound fails the cast and is left alone. The
// distance range is set just before a sound starts, while the per-tick call passes false and
// updates the position alone.
void PlaceSound(SoundBuffer* sound, const Vector3& place, bool distances)
{
    auto* spatial = dynamic_cast<Sound3DBuffer*>(sound);
    const ZemvaraSoundManager* sounds = WorldSounds();
    if (spatial == nullptr || sounds == nullptr)
        return;
    if (distances) {
        const ZemvaraSoundManager::DistancePair& range = sounds->mSoundDistances[ZemvaraSoundManager::kVehicle];
        spatial->SetMinDistance(range.minimum, true);
        spatial->SetMaxDistance(range.maximum, true);
    }
    spatial->SetPosition(place, true);
}

void ShowLine(const char* prefix, const String& name)
{
    TheGameEvents().TextLine(String(prefix) + name, kTextLevel);
}

// The sound of that name replaces the held one unless keep.
void Replace(ZemvaraSoundManager& sounds, SoundBuffer*& held, const String& name, bool keep)
{
    // An empty slot is filled even when keep is set, so a loop dropped by StopEngineSound comes
    // back although the motion state would have kept it.
    if (held != nullptr) {
        if (keep)
            return;
        sounds.ReleaseSound(held);
        held = nullptr;
    }
    // Kinds without engine sound names have nothing to play.
    if (name.Length() > 0)
        held = sounds.CreateSound(name, 0, true, false, false);
}

Color RgbColor(int r, int g, int b)
{
    Color c;
    c.Set(r, g, b, 255);
    return c;
}

} // namespace

// ---- speed limit ----

float Actor::GroundFactor(int32_t ground)
{
    switch (ground) {
    case kGroundRoad:
        return 1.0f;
    case kGroundSoft:
        return 0.5f;
    default:
        return 0.75f;
    }
}

int32_t Actor::GroundClassAt(float x, float y)
{
    // Without a terrain the ground counts as open, so a speed limit can still be worked out.
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->GetSurfaceKind(Vector3(x, y, 0.0f)) : kGroundOpen;
}

// Category 7 is shared between branches and split by the running gear: wheeled counts for recon,
// tracked for armor. A bridgelayer matches the engineers whatever its category, so a tracked one
// of category 7 matches both armor and engineers.
bool Actor::SpecialtyMatches(int32_t branch) const
{
    const int32_t category = GetCategory();
    switch (branch) {
    case kBranchRecon:
        return category == 2 || (category == 7 && (mFlags & kFlagWheeled) != 0);
    case kBranchArmor:
        return category == 0 || category == 1 || category == 3 || (category == 7 && (mFlags & kFlagTracked) != 0);
    case kBranchAirCav:
        return category == 4;
    case kBranchEngineer:
        return category == 5 || (mFlags & kFlagBridgelayer) != 0;
    default:
        return false;
    }
}

// Scales the vehicle's top speed by its platoon commander. The factor is a neutral 1 when there is
// no platoon, no rules engine, no force or commander list, or when the force has commander effects
// switched off.
float Actor::GetCommanderFactor() const
{
    const Unit* platoon = FindPlatoon();
    RulesEngine* rules = WorldRules();
    if (platoon == nullptr || rules == nullptr || platoon->mForce == 0)
        return 1.0f;
    const Force* force = rules->GetForce(platoon->mForce);
    CommanderList* commanders = rules->GetCommanderList(platoon->mForce);
    if (force == nullptr || commanders == nullptr || !force->mCommanderEffects)
        return 1.0f;
    const CommanderProfile& profile = commanders->GetProfile(platoon->mCommander);
    // A rating of 2.5 is neutral and each point away from it is worth a tenth. A rating of 4 gives
    // 1.15, and a matching branch raises that to 1.265.
    float factor = 1.0f + (profile.mRating1 - 2.5f) * 0.1f;
    if (SpecialtyMatches(profile.mBranch))
        factor *= 1.1f;
    return factor;
}

void Actor::UpdateSpeedLimit()
{
    // In the air the last limit and ground class stay as they were.
    if (mAirborne)
        return;
    // A vehicle standing still also keeps its last limit, which saves the terrain and commander
    // lookups. A change of commander or ground therefore shows only once the vehicle moves.
    if (std::fabs(mVelocity.x) <= 0.0001f && std::fabs(mVelocity.y) <= 0.0001f && std::fabs(mVelocity.z) <= 0.0001f)
        return;
    // Must be copied before mGround is overwritten; the pair then holds the classes of the last
    // two moving ticks.
    mPreviousGround = mGround;
    mGround = GroundClassAt(mPosition.x, mPosition.y);
    mSpeedLimit = SpeedLimitFor(mGround, mMaxSpeed, GetCommanderFactor(), mOrientation, mSlopeLimit);
}

// Works from its arguments alone. Slopes up to slopeLimit, in radians, cost nothing; beyond it the
// limit falls off linearly towards the vertical. With a top speed of 20 on open ground and a
// neutral commander the limit is 15, and a 60 degree descent with a slope limit of 30 degrees
// halves it to 7.5.
float Actor::SpeedLimitFor(int32_t ground, float maxSpeed, float commanderFactor, const Quat& orientation,
                           float slopeLimit)
{
    float limit = GroundFactor(ground) * maxSpeed * commanderFactor;
    const Vector3 nose = orientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
    // The pitch is positive when the nose points down. Measuring against the horizontal length
    // with atan2 keeps the angle defined even for a vertical nose.
    float down = -std::atan2(nose.z, std::sqrt(nose.x * nose.x + nose.y * nose.y));
    if (down > slopeLimit) {
        limit *= (kHalfPi - down) / (kHalfPi - slopeLimit);
    } else if (down < -slopeLimit) {
        // With a slope limit of 30 degrees, a climb of 85 degrees is treated as 81 and leaves 9 /
        // 60, or 0.15, of the speed. Descents have no such floor and fall to zero at the vertical.
        down = std::max(down, -kSteepestUphill);
        limit *= (kHalfPi + down) / (kHalfPi - slopeLimit);
    }
    return limit;
}

// Judges by the drive vector, not by the actual velocity. Since mPreviousMotionState runs one tick
// behind mMotionState, a vehicle setting off from rest reports starting for two ticks before it
// reports moving, and stopping likewise lasts two ticks before idle. If the drive vector returns
// while it is stopping, it goes straight back to moving.
MotionState Actor::GetMotionState() const
{
    const float length = mDriveVector.x * mDriveVector.x + mDriveVector.y * mDriveVector.y +
                         mDriveVector.z * mDriveVector.z;
    if (length > 0.0f)
        return mPreviousMotionState != kMotionIdle ? kMotionMoving : kMotionStarting;
    return mPreviousMotionState == kMotionMoving ? kMotionStopping : kMotionIdle;
}

// ---- update ----

void Actor::Update(float dt)
{
    // The speed limit is renewed first, so the controller and the physics step both find this
    // tick's value.
    UpdateSpeedLimit();
    if (mController != nullptr && mController->IsEnabled())
        mController->Update(dt);
    PhysicalObject::Update(dt);
    UpdateWeapons(dt);

    // Taken after the controller has run, so a drive vector changed in this tick counts at once.
    // It is held in a local because the concealment steps below still work with the state of the
    // last tick.
    const MotionState state = GetMotionState();
    UpdatePlatoonConcealment();
    // The delay runs down only while the vehicle is idle. It is clamped to exactly zero because
    // OnDamage tells a finished delay from a running one by comparing with zero.
    if (mConcealmentDelay != 0.0f && mMotionState == kMotionIdle)
        mConcealmentDelay = std::max(0.0f, mConcealmentDelay - dt);
    const MotionState before = mMotionState;
    if (state != mMotionState) {
        mMotionState = state;
        if (Unit* platoon = FindPlatoon()) {
            const Force* local = WorldLocalForce();
            platoon->UpdateEngineSounds(local != nullptr && local->GetSelectedPlatoon() == platoon);
        }
    }
    // Set last: GetMotionState and PlayEngineSounds both need the state that came before the
    // current one, and the platoon's sound update above must run before it moves on.
    mPreviousMotionState = before;
    UpdateEngineSound(dt);
}

void Actor::UpdateWeapons(float dt)
{
    // The plain router would only hand the position to the weapon (the
    // screens never see it), so it is handed over here; other routers may
    // send it on.
    const Arbiter* arbiter = WorldArbiter();
    const bool direct = arbiter == nullptr || (arbiter->GetRouter() != nullptr && arbiter->GetRouter()->IsPlain());
    // mWeaponCount is the highest filled slot plus one, not the number of weapons, so there may be
    // empty slots below it.
    for (uint32_t slot = 0; slot < mWeaponCount && slot < kWeaponSlots; ++slot) {
        Weapon* weapon = mWeapons[slot];
        if (weapon == nullptr)
            continue;
        MessageArg none;
        if (direct) {
            // Lent for the call only: no copy to make and free.
            const Vector3 at = mPosition;
            MessageArg position;
            position.SetVector3Ref(&at);
            static_cast<GameObject*>(weapon)->HandleMessage(kMsgUpdatePosition, &position, &none);
        } else {
            MessageArg position;
            position.SetVector3(mPosition);
            SendTo(*weapon, kMsgUpdatePosition, &position, &none);
        }
        static_cast<GameObject*>(weapon)->Update(dt);
    }
}

void Actor::UpdatePlatoonConcealment()
{
    // Any state but idle ends both kinds of concealment, including starting, when the vehicle may
    // hardly have moved.
    if (mMotionState != kMotionIdle) {
        mFortified = false;
        mCamouflaged = false;
        return;
    }
    const Unit* platoon = FindPlatoon();
    if (platoon == nullptr)
        return;
    // Takes up the platoon's standing order again once the vehicle is idle. Without the check of
    // the vehicle's own flag the order would go out every tick, and OnConcealment would restart
    // the delay each time so that it never ran out.
    if (CanPerformAction(kMsgOrderCamo) && platoon->mCamouflaged && !mCamouflaged)
        SendToSelf(*this, kMsgOrderCamo, 1, 0);
    if (CanPerformAction(kMsgOrderFortify) && platoon->mFortified && !mFortified)
        SendToSelf(*this, kMsgOrderFortify, 1, 0);
}

// ---- engine sounds ----

void Actor::ReleaseEngineSounds()
{
    // Cuts the ramp as well as the loop, unlike StopEngineSound. The pointers are cleared even
    // without a sound manager, so later calls start from an empty state.
    if (ZemvaraSoundManager* sounds = WorldSounds()) {
        if (mEngineSound != nullptr)
            sounds->ReleaseSound(mEngineSound);
        if (mRampSound != nullptr)
            sounds->ReleaseSound(mRampSound);
    }
    mEngineSound = nullptr;
    mRampSound = nullptr;
    mRampTimeLeft = 0.0f;
}

void Actor::StopEngineSound()
{
    if (mEngineSound != nullptr) {
        if (ZemvaraSoundManager* sounds = WorldSounds())
            sounds->ReleaseSound(mEngineSound);
    }
    mEngineSound = nullptr;
    // The ramp plays out by itself.
    mRampSound = nullptr;
}

void Actor::UpdateEngineSound(float dt)
{
    if (!mActive || mDamageState == kDestroyed) {
        ReleaseEngineSounds();
        return;
    }
    mRampTimeLeft -= dt;
    if (mEngineSound != nullptr && mEngineSound->IsPlaying()) {
        PlaceSound(mEngineSound, mPosition, false);
        // Built afresh each tick from the stored volume and the current base volume, so a change
        // of the base volume reaches loops that are already playing.
        float volume = mEngineVolume * PlatoonEngineSound::BaseVolume();
        // The loop fades in while the ramp plays out: with 1 second left of a 4 second ramp it has
        // 0.75 of its volume. The duration check guards the division.
        if (mRampTimeLeft > 0.0f && mRampSound != nullptr && mRampSound->GetDuration() > 0.0f)
            volume *= 1.0f - mRampTimeLeft / mRampSound->GetDuration();
        mEngineSound->SetVolume(volume);
    }
    if (mRampTimeLeft <= 0.0f)
        mRampSound = nullptr;
}

// Picks the loop and the ramp for the current motion state, swaps the held sounds where the state
// calls for it and starts those not yet playing. A loop that carries on is neither restarted nor
// given a new volume here; UpdateEngineSound does the latter.
void Actor::PlayEngineSounds()
{
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr)
        return;
    const int32_t state = mMotionState;
    if (state < kMotionIdle || state > kMotionMoving)
        return;
    // Loop: the idle sound for idle and starting, the moving sound for
    // stopping and moving; kept when the previous state had the same one.
    const bool idleLoop = state == kMotionIdle || state == kMotionStarting;
    const int32_t keepAfter = idleLoop ? kMotionIdle : kMotionMoving;
    // The names are ordered idle loop, starting ramp, stopping ramp, moving loop.
    const String& loopName = mEngineSoundNames[idleLoop ? 0 : 3];
    // Going from idle to starting keeps the idle loop, and going from moving to stopping keeps the
    // moving one. The loop changes on reaching moving or idle, after the ramp state.
    Replace(*sounds, mEngineSound, loopName, mPreviousMotionState == keepAfter);
    String rampName;
    if (state == kMotionStarting || state == kMotionStopping) {
        rampName = mEngineSoundNames[state == kMotionStarting ? 1 : 2];
        Replace(*sounds, mRampSound, rampName, mPreviousMotionState == state);
        mRampTimeLeft = mRampSound != nullptr ? mRampSound->GetDuration() : 0.0f;
    }

    const float base = PlatoonEngineSound::BaseVolume();
    if (mEngineSound != nullptr && !mEngineSound->IsPlaying()) {
        PlaceSound(mEngineSound, mPosition, true);
        float volume = base * kEngineVolume;
        // Stored without the base volume and the fade, because UpdateEngineSound multiplies both
        // in again; including them here would apply them twice.
        mEngineVolume = kEngineVolume;
        if (mRampTimeLeft > 0.0f && mRampSound != nullptr && mRampSound->GetDuration() > 0.0f)
            volume *= 1.0f - mRampTimeLeft / mRampSound->GetDuration();
        if (state == kMotionIdle) {
            volume *= kIdleVolume;
            mEngineVolume = kEngineVolume * kIdleVolume;
        }
        sounds->Play(mEngineSound, volume, true);
        ShowLine("Playing Actor Engine Sound: ", loopName);
    }
    if (mRampSound != nullptr && !mRampSound->IsPlaying()) {
        PlaceSound(mRampSound, mPosition, true);
        sounds->Play(mRampSound, base * kEngineVolume, false);
        ShowLine("Playing Actor Ramping Sound: ", rampName);
    }
}

// ---- messages ----

int Actor::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // The base class goes first, so OnDamage sees the damage state it leaves behind. Its result is
    // the starting sum to which the cases below add.
    int result = PhysicalObject::HandleMessage(number, a1, a2);
    switch (number) {
    case kMsgDamage:
        OnDamage();
        break;
    case kMsgCreateWeapons:
        OnCreateWeapons();
        break;
    case kMsgAttachWeapon:
        OnAttachWeapon(a1, a2);
        break;
    case kMsgCollision:
    case kMsgOrderCancel:
    case kMsgVehicleQuery:
        if (mController != nullptr)
            result += mController->HandleMessage(number, a1, a2);
        break;
    case kMsgSetTarget: {
        uint32_t id = kNoObjectId;
        if (!ReadInteger(a1, id))
            break;
        // Must be read before SetTargetObject changes mTarget, otherwise a repeated order for the
        // same target could not be told from a new one.
        const bool wasOrdered = mTarget.mDesignated && mTarget.mObjectId == id;
        SetTargetObject(id);
        // The mark is set only if a target is held after the call, so clearing the target with
        // kNoObjectId does not mark an order.
        if (mTarget.mObjectId != kNoObjectId)
            mTarget.mDesignated = a2 != nullptr && a2->GetInt() != 0;
        // A target the player ordered attacked, on every machine of a
        // network game; the platoon's later rounds of choosing keep quiet.
        if (mTarget.mDesignated && !wasOrdered)
            LogOrderedTarget();
        break;
    }
    case kMsgSetTargetPoint: {
        // From the vehicle's orders, scripts and a client for its own
        // vehicles: a point that is not a number is refused, one beyond the
        // map aimed at on its edge.
        Vector3 point(0.0f, 0.0f, 0.0f);
        if (AimPointOf(a1, number, mId, point))
            mTarget = OrderTarget(point);
        break;
    }
    case kMsgTargetLost:
        SetTargetObject(kNoObjectId);
        break;
    case kMsgSetDesiredHeading: {
        float heading = 0.0f;
        if (ReadNumber(a1, heading)) {
            mAtRest = false;
            mDesiredHeading = heading;
        }
        break;
    }
    case kMsgSetVehicleParameter: {
        float value = 0.0f;
        if (ReadNumber(a1, value))
            SetVerticalControl(value);
        break;
    }
    case kMsgReportPosition:
        if (mController != nullptr)
            result += mController->HandleMessage(number, a1, a2);
        // The controller has already had the message, so during its call mPosition still held the
        // old place. Without a position in the second argument the vehicle stays where it is, but
        // the message still counts as handled.
        if (const Vector3* position = a2 != nullptr ? a2->GetVector3() : nullptr)
            mPosition = *position;
        result += 1;
        break;
    case kMsgSetDriveGoal: {
        float x = 0.0f;
        float y = 0.0f;
        // Both parts must be numbers; otherwise the old drive vector stays whole. A goal of 0, 0
        // is how a vehicle is told to stop, since GetMotionState reads a zero vector as no drive.
        if (ReadNumber(a1, x) && ReadNumber(a2, y)) {
            mDriveVector = Vector3(x, y, 0.0f);
            mAtRest = false;
        }
        break;
    }
    case kMsgOrderFinished:
        DriveCommand(8);
        break;
    case kMsgOrderSetRadar:
    case kMsgOrderSetJamming:
    case kMsgOrderSetEWMode:
        OnElectronicWarfare(number);
        break;
    case kMsgOrderCamo:
    case kMsgOrderFortify:
        OnConcealment(number, a1);
        break;
    case kMsgResetTarget:
        // Only the ordered mark goes and the target itself stays. A later order for the same
        // target then counts as new and is logged again.
        if (mTarget.mObjectId != kNoObjectId)
            mTarget.mDesignated = false;
        break;
    default:
        break;
    }
    return result;
}

void Actor::OnDamage()
{
    // A hit restarts a delay that is still running but leaves a finished one at zero, so
    // concealment already in effect is not lost to damage here. If both kinds are on, the
    // camouflage delay is written last and wins.
    if (mFortified && mConcealmentDelay != 0.0f)
        mConcealmentDelay = kFortifyDelay;
    if (mCamouflaged && mConcealmentDelay != 0.0f)
        mConcealmentDelay = kCamouflageDelay;
    if (mDamageState != kDestroyed)
        return;
    Unit* platoon = FindPlatoon();
    // When this loss leaves a single live vehicle, the platoon is moved to the survivor's
    // position. With more survivors, or none, its position is left alone.
    if (platoon == nullptr || platoon->CountLiveVehicles() != 1)
        return;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = platoon->GetVehicle(slot);
        if (vehicle == nullptr || vehicle->mDamageState == kDestroyed)
            continue;
        MessageArg position;
        position.SetVector3(vehicle->mPosition);
        MessageArg none;
        SendTo(*platoon, kMsgSetPosition, &position, &none);
    }
}

void Actor::LogOrderedTarget() const
{
    const Unit* platoon = FindPlatoon();
    gLogStream << "Vehicle: " << mId << " of " << (platoon != nullptr ? platoon->LogName() : "no platoon")
               << " attacks " << mTarget.mObjectId << " after " << WorldTime() << " s\n";
    gLogStream.Flush();
}

void Actor::OnCreateWeapons()
{
    Arbiter* arbiter = WorldArbiter();
    // Counts the weapons actually made and serves as their slot, which closes gaps: templates in
    // slots 0 and 2 end up as weapons 0 and 1. A weapon that could not be created does not use up
    // a slot either.
    uint32_t created = 0;
    for (int slot = 0; slot < kWeaponSlots && arbiter != nullptr; ++slot) {
        if (IsNoWeaponName(mWeaponTemplates[slot]))
            continue;
        GameObject* weapon = arbiter->CreateSharedObject(mWeaponTemplates[slot], mLocalForce, nullptr);
        if (weapon == nullptr)
            continue;
        if (!IsLocalObjectId(weapon->mId))
            arbiter->MarkObjectInitialized(weapon);
        MessageArg id(weapon->mId);
        MessageArg index(created);
        SendTo(*this, kMsgAttachWeapon, &id, &index);
        ++created;
    }
    // Runs even when no weapon was made, so an unarmed vehicle has a controller too. The binding
    // needs the controller to exist first.
    EnsureController();
    mController->BindVehicle(mId);
}

void Actor::OnAttachWeapon(const MessageArg* a1, const MessageArg* a2)
{
    uint32_t id = kNoObjectId;
    uint32_t slot = 0;
    if (!ReadInteger(a1, id) || !ReadInteger(a2, slot) || slot >= kWeaponSlots)
        return;
    const ObjectManager* manager = WorldObjects();
    GameObject* object = manager != nullptr ? manager->FindObject(id) : nullptr;
    // The flag check has to come before the static_cast below, which would otherwise treat any
    // object with that id as a weapon.
    if (object == nullptr || (object->mFlags & kFlagWeapon) == 0)
        return;
    auto* weapon = static_cast<Weapon*>(object);
    mWeapons[slot] = weapon;
    mWeaponIds[slot] = id;
    // The weapon starts out level and facing the way the hull does.
    weapon->mDesiredYaw = mHeading;
    weapon->mDesiredPitch = 0.0f;
    weapon->mOwnerId = mId;
    weapon->mAttached = true;
    // Weapons may arrive in any order: slot 2 first makes the count 3, and slot 0 afterwards
    // leaves it at 3.
    mWeaponCount = std::max(mWeaponCount, slot + 1);
}

void Actor::OnElectronicWarfare(int number)
{
    if (!CanPerformAction(number))
        return;
    ObjectManager* manager = WorldObjects();
    if (number == kMsgOrderSetEWMode) {
        // Toggles by sending the opposite order back through HandleMessage, so switching either
        // way has a single place where the jammer list and mJamming change.
        SendToSelf(*this, mJamming ? kMsgOrderSetRadar : kMsgOrderSetJamming, 0, 0);
        return;
    }
    if (number == kMsgOrderSetRadar) {
        // Entries are set to null and the list is not shortened, so code that walks mJammers must
        // expect empty entries.
        if (manager != nullptr)
            for (Actor*& jammer : manager->mJammers)
                if (jammer == this)
                    jammer = nullptr;
        mJamming = false;
        return;
    }
    // One entry per vehicle, however often the order repeats.
    if (manager != nullptr) {
        bool listed = false;
        for (const Actor* jammer : manager->mJammers)
            listed = listed || jammer == this;
        if (!listed)
            manager->mJammers.At(manager->mJammers.mCount) = this;
    }
    mJamming = true;
}

void Actor::OnConcealment(int number, const MessageArg* a1)
{
    if (!CanPerformAction(number))
        return;
    // Switching off leaves the delay as it stands; only switching on starts one. Both kinds share
    // the one delay, so the later order replaces whatever time the earlier had left.
    const bool on = a1 != nullptr && a1->GetInt() != 0;
    if (number == kMsgOrderCamo) {
        mCamouflaged = on;
        if (on)
            mConcealmentDelay = kCamouflageDelay;
    } else {
        mFortified = on;
        if (on)
            mConcealmentDelay = kFortifyDelay;
    }
}

// ---- animation and drawing ----

void Actor::Move(float dt)
{
    if ((mAbilities & kAbilityElectronicWarfare) && mRadarDishPart != nullptr) {
        // Half a turn per second: a step of 0.1 seconds turns the dish 18 degrees. Normalizing
        // each time keeps rounding errors from building up in the quaternion.
        mRadarDishPart->mOrientation *= Quat(Vector3(0.0f, 0.0f, 1.0f), kPi * dt);
        mRadarDishPart->mOrientation.Normalize();
    }
    PhysicalObject::Move(dt);
}

// Returns the new piece count and stores nothing. The count is a fraction that grows and shrinks
// at the same rate and stays between zero and kConcealmentPieces when it started there.
float Actor::StepConcealmentPieces(float pieces, bool inEffect, float dt)
{
    if (inEffect)
        return std::min(kConcealmentPieces, pieces + kConcealmentPieceRate * dt);
    if (pieces > 0.0f)
        return std::max(0.0f, pieces - kConcealmentPieceRate * dt);
    return pieces;
}

const char* Actor::CamouflageKitName(int32_t season)
{
    if (season == 2)
        return "Models\\Camo\\DSCamo1.kit";
    if (season == 0)
        return "Models\\Camo\\FHCamo1.kit";
    // Every season but 0 and 2 gets this kit, unknown values included.
    return "Models\\Camo\\BLCamo1.kit";
}

int Actor::DrawConcealmentRing(ModelKit& kit, const Vector3& base, float pieces, float outerY,
                               const std::function<bool(const Vector3&)>& skip)
{
    // Leans the ring with the vehicle by turning the world's up axis onto the vehicle's own. Only
    // the lean is taken over, so the pieces do not swing round when the hull turns on level
    // ground.
    Quat turn;
    turn.SetFromTo(Vector3(0.0f, 0.0f, 1.0f), mOrientation.Rotate(Vector3(0.0f, 0.0f, 1.0f)));
    const Quat step(Vector3(0.0f, 0.0f, 1.0f), kPi * 0.25f);
    // A part piece is drawn whole: a count of 2.5 runs the loop at 2.5, 1.5 and 0.5 and gives
    // three pieces. Skipped pieces are not counted in the result.
    int drawn = 0;
    // At most a full ring, whatever the count says.
    for (float counter = std::min(pieces, kConcealmentPieces); counter > 0.0f; counter -= 1.0f) {
        const Vector3 outer = mPosition + turn.Rotate(Vector3(0.0f, outerY, 0.0f));
        if (!skip || !skip(outer)) {
            kit.Draw(base, turn, mScale, 0, 0, 0);
            ++drawn;
        }
        // Each piece sits 45 degrees on from the last, eight to the circle. The turn advances
        // after a skipped piece too, which leaves a gap instead of shifting the rest.
        turn *= step;
        turn.Normalize();
    }
    return drawn;
}

void Actor::Draw(int32_t pass)
{
    if (gGameApp != nullptr && gGameApp->mConsoleValues.mNeon)
        DrawOverlay(pass);
    PhysicalObject::Draw(pass);
}

// Draws the destination marker, the drive vector and the station path. It needs a controller with
// a destination, and the early return also covers the use of mController further down.
void Actor::DrawOverlay(int32_t pass)
{
    Vector2 destination(0.0f, 0.0f);
    if (mController == nullptr || !mController->GetPosition(destination))
        return;
    const Terrain* terrain = WorldTerrain();
    auto surface = [terrain](float x, float y) {
        return terrain != nullptr ? terrain->GetSurfaceHeight(Vector3(x, y, 0.0f)) : 0.0f;
    };
    auto drawLine = [](const Vector3& from, const Vector3& to, const Color& color) {
        if (!gRenderer.SetWorldMatrix(Transform())) {
            gLogStream << "Actor::Draw() -- couldn't set world matrix\n";
            gLogStream.Flush();
            return;
        }
        if (!gRenderer.SetMaterial(gRenderer.GetColorMaterial(color))) {
            gLogStream << "Actor::Draw() -- couldn't set material\n";
            gLogStream.Flush();
            return;
        }
        Vertex line[2];
        line[0].SetPosition(from.x, from.y, from.z);
        line[0].SetColor(color);
        line[1].SetPosition(to.x, to.y, to.z);
        line[1].SetColor(color);
        const HRESULT result = gRenderer.DrawPrimitive(D3DPT_LINELIST, D3DVT_LVERTEX, line, 2, 0);
        if (result != 0) {
            gLogStream << "bad draw value: " << result << "\n";
            gLogStream.Flush();
        }
    };
    // The marker and the path lines are lifted above the surface, by 10 and 25, so that the ground
    // does not hide them.
    const Vector3 marker(destination.x, destination.y, surface(destination.x, destination.y) + 10.0f);
    const Observer* camera = WorldCamera();
    if ((pass & 1) && camera != nullptr) {
        // Created on the first draw that needs it and then kept, so the size chosen here is not
        // looked at again.
        if (mDriveToMarker == nullptr) {
            const Vector3 size = mIsCopy ? Vector3(24.0f, 24.0f, 24.0f) : Vector3(20.0f, 10.0f, 24.0f);
            mDriveToMarker = std::make_unique<WorldSprite>();
            mDriveToMarker->Initialize("driveto.bmp", size, false, 0, 0);
        }
        const Vector3 away = camera->mPosition - marker;
        // The limit is a squared distance: within 5 units of the camera the marker is left out.
        if (away.x * away.x + away.y * away.y + away.z * away.z > 25.0f)
            mDriveToMarker->Draw(Vector3(0.0f, 0.0f, 0.0f) - camera->mForward, marker);
    }
    if (pass & 2)
        drawLine(mPosition, mPosition + mDriveVector, RgbColor(255, 0, 0));
    const DynamicArray<Vector2>& points = mController->mStationPath.mPoints;
    // Joins each point to the one before it, so three points give two lines and fewer than two
    // give none. Unlike the parts above, this does not look at the pass.
    for (int32_t i = points.mCount - 1; i > 0; --i) {
        const Vector2& a = points.mData[i];
        const Vector2& b = points.mData[i - 1];
        drawLine(Vector3(a.x, a.y, surface(a.x, a.y) + 25.0f), Vector3(b.x, b.y, surface(b.x, b.y) + 25.0f),
                 RgbColor(0, 255, 0));
    }
}
