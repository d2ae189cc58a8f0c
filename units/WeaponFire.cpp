// The weapon's fire: emittors, muzzle flashes, munitions with their aim
// error, the machine-gun hit, the firing sound and the reload.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/renderer/ModelKit.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/RandomGenerator.h"
#include "game/Arbiter.h"
#include "game/CommanderList.h"
#include "game/CommanderProfile.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "sound/Sound3DBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// Spacing of a salvo's members along the emittor's y axis.
constexpr float kSalvoSpacing = 0.4f;
// Missiles leave at 3 x 100 along the world's x axis; their own thrust
// turns them at once.
const Vector3 kMissileLaunchVelocity(300.0f, 0.0f, 0.0f);
// Largest shift either way of the stored fire time in Fire, so weapons that fire together drift
// out of step.
constexpr float kReloadJitter = 0.2f;
// The three deviations are standard deviations per horizontal axis, handed to NormalPair as sigma:
// the first for a missed object, the other two for a shot at a point.
constexpr float kMissDeviation = 20.0f;
constexpr float kSeenPointDeviation = 50.0f;
constexpr float kUnseenPointDeviation = 100.0f;
constexpr float kCommanderAccuracyBase = 2.0f;
constexpr float kCommanderAccuracyScale = 0.2f;
constexpr float kBranchBonus = 1.3f;
// Vehicle categories whose guns keep their accuracy against aircraft.
constexpr int32_t kAirDefenceCategory = 7;
constexpr int32_t kHelicopterCategory = 4;
constexpr uint32_t kAircraftFlags = kFlagRotaryWing | kFlagFixedWing;

// The host of a network game: its shots are the ones every copy shows.
bool HostsNetworkGame()
{
    // False without rules or outside a networked session, so a single-player game sends no
    // kMsgShotAim.
    const RulesEngine* rules = WorldRules();
    return rules != nullptr && rules->mSessionMode == kSessionNetworked && rules->mIsServer;
}

void MarkIfNetworked(Arbiter& arbiter, GameObject* object)
{
    if (!IsLocalObjectId(object->mId))
        arbiter.MarkObjectInitialized(object);
}

bool HasPart(const Actor& vehicle, const String& name)
{
    // Asks for the part in the vehicle's current variant and damage state, so a name found on an
    // intact vehicle may be absent on a damaged one. The kit must exist: Fire tests it before
    // NextEmittorName gets here.
    return vehicle.mModelKit->FindPartRecord(name, static_cast<uint16_t>(vehicle.mLevelOfDetail),
                                             static_cast<uint16_t>(vehicle.mDamageState)) != nullptr;
}

PhysicalObject* FindTargetObject(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindCollidable(id) : nullptr;
}

} // namespace

// Fires one salvo at the vehicle's current target. Each member takes the next emittor and shows a
// flash; guns and missiles also spawn a munition per member, while a machine gun sends a single
// hit message for the whole salvo. The early returns leave mLastFireTime as it was, so a shot
// refused at the start does not begin a reload.
void Weapon::Fire()
{
    Actor* vehicle = GetOwner();
    if (vehicle == nullptr)
        return;
    ResolvePlatoon(*vehicle);
    if (!HasLiveTarget(*vehicle))
        return;
    if (vehicle->mModelKit == nullptr) {
        gLogStream << "Bad ModelKit Pointer in weapon, " << NameText(vehicle->mTemplateName) << " " << vehicle->mId << "\n";
        gLogStream.Flush();
        return;
    }
    const uint16_t variant = static_cast<uint16_t>(vehicle->mLevelOfDetail);
    const uint16_t damage = static_cast<uint16_t>(vehicle->mDamageState);
    // Keeps the last member's emittor position after the loop, since PlayFiringSound places the
    // one sound of the salvo there.
    Vector3 p(0.0f, 0.0f, 0.0f);
    for (int member = 0; member < mSalvoSize; ++member) {
        String emittor;
        if (!NextEmittorName(*vehicle, emittor))
            return;
        p = vehicle->mModelKit->GetPartPosition(emittor, variant, damage);
        const Quat q = vehicle->mModelKit->GetPartOrientation(emittor, variant, damage);
        SpawnFlash(*vehicle, p, q);
        if (mKind == kWeaponMachineGun)
            continue;
        SpawnMunition(*vehicle, member, p, q);
    }
    // A machine gun has no munition to carry its damage, so the hit goes straight to the target
    // object. A point has no object to receive it. This must come before PlayFiringSound because
    // it also picks the sound variant.
    if (mKind == kWeaponMachineGun && !vehicle->mTarget.mIsPosition)
        SendMachineGunHit(*vehicle);
    PlayFiringSound(*vehicle, p);
    mLastFireTime = WorldTime() + gStaticRandom.UniformFloat(-kReloadJitter, kReloadJitter);
}

// Refreshes the cached unit when the vehicle belongs to another one, and looks the force up while
// none is held. AccuracyFactor and AimError read both, so Fire calls this before any munition is
// spawned.
void Weapon::ResolvePlatoon(Actor& vehicle)
{
    ObjectManager* objects = WorldObjects();
    if ((mUnit == nullptr || mUnit->mId != vehicle.mOwnerUnitId) && objects != nullptr)
        mUnit = objects->FindUnit(vehicle.mOwnerUnitId);
    const RulesEngine* rules = WorldRules();
    if (mPlatoonForce == nullptr && mUnit != nullptr && rules != nullptr && mUnit->mForce >= 0 && mUnit->mForce <= 4)
        mPlatoonForce = rules->GetForce(mUnit->mForce);
}

// A point is accepted as it is. An object must still be found and be active, since the target may
// have gone between the order and the shot.
bool Weapon::HasLiveTarget(Actor& vehicle)
{
    if (vehicle.mTarget.mIsPosition)
        return true;
    if (vehicle.GetTargetId() == kNoObjectId)
        return false;
    const PhysicalObject* target = FindTargetObject(vehicle.mTarget.mObjectId);
    return target != nullptr && target->mActive;
}

// Steps through the emittors from call to call. With the numbered parts 1 and 2 and the base name
// Emit, the calls give Emit, Emit1, Emit2, then Emit again when Emit3 is not found, then Emit1.
// The counter moves on before the part is looked up, so each call advances by one.
bool Weapon::NextEmittorName(Actor& vehicle, String& name)
{
    name = mEmittorName;
    if (mNumberedEmittors) {
        if (mEmittorCounter != 0) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", mEmittorCounter);
            name += digits;
        }
        ++mEmittorCounter;
    }
    if (HasPart(vehicle, name))
        return true;
    // Past the last numbered emittor: start again with the plain name.
    mEmittorCounter = 1;
    name = mEmittorName;
    // A destroyed vehicle or a name of at most two characters passes without the part and without
    // a message; Fire then goes on with that name.
    if (HasPart(vehicle, name) || vehicle.mDamageState == PhysicalObject::kDestroyed || name.Length() <= 2)
        return true;
    ShowMissingPart(vehicle, name);
    return false;
}

void Weapon::SpawnFlash(Actor& vehicle, const Vector3& p, const Quat& q)
{
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr)
        return;
    // The template may hold two quote characters as its text, which stands for no template of its
    // own and selects the default flash.
    const char* name = mMuzzleFlashTemplate == "''" ? "MachineGunMuzzleFlash" : NameText(mMuzzleFlashTemplate);
    GameObject* flash = arbiter->CreateObjectFromTemplate(name, 0, nullptr);
    if (flash == nullptr)
        return;
    // Multiplies the scale the flash got from its template, so the weapon's value is relative: 2
    // and 1.5 give 3.
    MessageArg scale(flash->mScale * mMuzzleFlashScale);
    arbiter->SendToObject(flash, kMsgSetScale, &scale, nullptr);
    // The emittor position is in the model's space: it is scaled and turned with the vehicle
    // before the vehicle's position is added.
    MessageArg position(vehicle.mPosition + vehicle.mScale.x * vehicle.mOrientation.Rotate(p));
    arbiter->SendToObject(flash, kMsgSetPosition, &position, nullptr);
    MessageArg orientation;
    orientation.SetQuat(QuatMultiply(vehicle.mOrientation, q));
    arbiter->SendToObject(flash, kMsgSetOrientation, &orientation, nullptr);
    MessageArg launcher(mId);
    arbiter->SendToObject(flash, kMsgSetLauncher, &launcher, nullptr);
    MarkIfNetworked(*arbiter, flash);
}

// Creates one projectile or missile and sets it up by messages: launcher, pose, target with aim
// error, then damage. The aim error is computed once and reused for the host's kMsgShotAim, so
// both carry the same value.
void Weapon::SpawnMunition(Actor& vehicle, int member, const Vector3& p, const Quat& q)
{
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr)
        return;
    OrderTarget& target = vehicle.mTarget;
    // The members of a salvo sit side by side along the emittor's y axis.
    const Vector3 offset = p + q.Rotate(Vector3(0.0f, static_cast<float>(mSalvoSize - member + 1) * kSalvoSpacing, 0.0f));
    const Vector3 spawn = vehicle.mPosition + vehicle.mOrientation.Rotate(vehicle.mScale.x * offset);
    const bool gun = mKind == kWeaponGun;
    Quat heading = QuatMultiply(vehicle.mOrientation, q);
    // A missile from a rotary-wing vehicle starts along the line from its spawn point to the
    // target, not along the emittor.
    if (!gun && (vehicle.mFlags & kFlagRotaryWing) != 0)
        heading = Quat(Vector3::kXAxis, target.GetPosition() - spawn);
    GameObject* munition = arbiter->CreateObjectFromTemplate(gun ? "Projectile" : "Missile", 0, nullptr);
    if (munition == nullptr)
        return;
    // The id is stored under the member's number so that OnShotAim can find this munition later.
    // Members above the mask do not fit in a shot key and are left out here and in the message
    // below.
    if (member >= 0 && member <= kShotMemberMask) {
        if (mSalvoIds.size() <= static_cast<size_t>(member))
            mSalvoIds.resize(static_cast<size_t>(member) + 1, kNoObjectId);
        mSalvoIds[static_cast<size_t>(member)] = munition->mId;
    }
    MessageArg launcher(mId);
    arbiter->SendToObject(munition, kMsgSetLauncher, &launcher, nullptr);
    MessageArg position(spawn);
    arbiter->SendToObject(munition, kMsgSetPosition, &position, nullptr);
    MessageArg orientation;
    orientation.SetQuat(heading);
    arbiter->SendToObject(munition, kMsgSetOrientation, &orientation, nullptr);
    if (!gun) {
        MessageArg velocity(kMissileLaunchVelocity);
        arbiter->SendToObject(munition, kMsgSetWorldVelocity, &velocity, nullptr);
    }
    const float factor = AccuracyFactor(vehicle, target);
    MessageArg aimError(AimError(vehicle, target, factor, !gun, member));
    if (target.mIsPosition) {
        MessageArg point(target.mPoint);
        arbiter->SendToObject(munition, kMsgSetMunitionTargetPoint, &point, &aimError);
    } else {
        MessageArg id(target.mObjectId);
        arbiter->SendToObject(munition, kMsgSetMunitionTarget, &id, &aimError);
    }
    MessageArg kind(static_cast<uint32_t>(mDamageKind));
    MessageArg strength(static_cast<uint32_t>(mDamage));
    arbiter->SendToObject(munition, kMsgSetDamage, &kind, &strength);
    MarkIfNetworked(*arbiter, munition);
    // The other copies drew their aim from their own places of the two
    // vehicles, which the network keeps only near the host's: a shot near
    // the edge of a hit may have gone the other way there. The host's aim
    // holds on every copy.
    if (HostsNetworkGame() && member >= 0 && member <= kShotMemberMask) {
        MessageArg shot(ShotKey(mFireCount, member));
        arbiter->SendToObject(this, kMsgShotAim, &shot, &aimError);
    }
}

// Packs the fire count above the member's bits. High bits of a large count are shifted out, which
// does no harm to the comparison in OnShotAim because both sides are packed the same way.
uint32_t Weapon::ShotKey(uint32_t fireCount, int member)
{
    return (fireCount << kShotMemberBits) | (static_cast<uint32_t>(member) & kShotMemberMask);
}

// Replaces the aim of a munition this copy has already spawned with the host's. Returns 1 when the
// aim was passed on and 0 when it was ignored.
int Weapon::OnShotAim(MessageArg* a1, MessageArg* a2)
{
    // The host's own shells hold its aim already.
    const Vector3* aim = a2 != nullptr ? a2->GetVector3() : nullptr;
    if (HostsNetworkGame() || a1 == nullptr || aim == nullptr)
        return 0;
    const uint32_t key = a1->GetUnsigned();
    const size_t member = key & kShotMemberMask;
    // The aim of a shot this copy did not fire, or of one before its last
    // fire, changes nothing.
    if (key != ShotKey(mFireCount, static_cast<int>(member)) || member >= mSalvoIds.size())
        return 0;
    ObjectManager* objects = WorldObjects();
    // A shell that has landed is gone.
    GameObject* munition = objects != nullptr ? objects->FindObject(mSalvoIds[member]) : nullptr;
    if (munition == nullptr)
        return 0;
    MessageArg none;
    MessageArg error(*aim);
    // The error travels as the second argument, as it does in the target messages of
    // SpawnMunition, so the first one stays empty.
    munition->HandleMessage(kMsgShotAim, &none, &error);
    return 1;
}

void Weapon::SendMachineGunHit(Actor& vehicle)
{
    const int variant = gStaticRandom.UniformInt(1, 3);
    mFiringSound = SoundVariantName(mFiringSound, variant);
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr)
        return;
    MessageArg shooter(mId);
    // Two values in one number: the salvo size in the low byte and the sound variant above it. A
    // salvo of 5 with variant 2 gives 5 + 512 = 517; a size of 256 or more would run into the
    // variant.
    MessageArg rounds(static_cast<uint32_t>(mSalvoSize + 256 * variant));
    arbiter->SendToObjectId(vehicle.mTarget.mObjectId, kMsgHit, &shooter, &rounds);
}

void Weapon::PlayFiringSound(Actor& vehicle, const Vector3& p)
{
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr || mFiringSound.Length() == 0)
        return;
    // The buffer is kept in the member because UpdateFiringSound moves it with the weapon, fades
    // it and drops it when it ends.
    mFiringSoundBuffer = sounds->CreateSound(mFiringSound, 0, true, false, true);
    if (mFiringSoundBuffer == nullptr)
        return;
    // Null for a sound that is not placed in space; such a sound is still played, without
    // distances or position.
    auto* placed = dynamic_cast<Sound3DBuffer*>(mFiringSoundBuffer);
    if (placed != nullptr) {
        const ZemvaraSoundManager::DistancePair& range = sounds->mSoundDistances[ZemvaraSoundManager::kWeaponFire];
        placed->SetMinDistance(range.minimum, true);
        placed->SetMaxDistance(range.maximum, true);
    }
    if (mFiringSoundBuffer->IsPlaying())
        return;
    if (placed != nullptr)
        placed->SetPosition(vehicle.mPosition + vehicle.mOrientation.Rotate(p), true);
    // Gunfire repeats: the manager keeps its data loaded while idle.
    mFiringSoundBuffer->mReleasable = false;
    sounds->Play(mFiringSoundBuffer, FiringVolume(), false);
}

// Multiplier on the hit chance in AimError. It starts at 1, and the commander's part applies only
// when the platoon and force are resolved and the vehicle is not fixed-wing.
float Weapon::AccuracyFactor(Actor& vehicle, const OrderTarget& target)
{
    float factor = 1.0f;
    RulesEngine* rules = WorldRules();
    if ((vehicle.mFlags & kFlagFixedWing) == 0 && rules != nullptr && mUnit != nullptr && mPlatoonForce != nullptr &&
        mPlatoonForce->mCommanderEffects) {
        const CommanderList* commanders = rules->GetCommanderList(mUnit->mForce);
        if (commanders != nullptr) {
            const CommanderProfile& profile = commanders->GetProfile(mUnit->mCommander);
            // A rating of 3 is neutral: (3 + 2) * 0.2 = 1. A rating of 0 gives 0.4, and a matching
            // branch raises the neutral 1 to 1.3.
            factor = (profile.mRating2 + kCommanderAccuracyBase) * kCommanderAccuracyScale;
            if (vehicle.SpecialtyMatches(profile.mBranch))
                factor *= kBranchBonus;
        }
    }
    if (!target.mIsPosition && mKind == kWeaponGun) {
        const int32_t category = vehicle.GetCategory();
        const PhysicalObject* object = FindTargetObject(target.mObjectId);
        // Guns of other categories halve their chance against aircraft; missiles skip this block.
        if (category != kAirDefenceCategory && category != kHelicopterCategory && object != nullptr &&
            (object->mFlags & kAircraftFlags) != 0)
            factor *= 0.5f;
    }
    return factor;
}

// Returns the offset from the target at which the shot is aimed, zero for a hit. A point has no
// hit roll: it always gets a scattered offset, and factor is not used. An object gets one roll
// against the chance, then a miss offset from the same generator, so the order of the draws must
// stay the same on every copy.
Vector3 Weapon::AimError(Actor& vehicle, OrderTarget& target, float factor, bool guided, int member)
{
    float g1 = 0.0f;
    float g2 = 0.0f;
    if (target.mIsPosition) {
        // The firing force's own eyes decide the spread; without a force no
        // one can tell that the point is seen.
        ResolvePlatoon(vehicle);
        const bool seen = mPlatoonForce != nullptr && mPlatoonForce->CanSeePoint(&target.mPoint, true);
        // The draw does not depend on sigma, so the same shot lands twice as far off when the
        // point is unseen: 30 becomes 60.
        PointShotPair(mId, mFireCount, member, seen ? kSeenPointDeviation : kUnseenPointDeviation, g1, g2);
        return Vector3(g1, g2, 0.0f);
    }
    const Vector3 aimPoint = target.GetPosition();
    const PhysicalObject* object = FindTargetObject(target.mObjectId);
    const Vector3 targetVelocity = object != nullptr ? object->GetWorldVelocity() : Vector3(0.0f, 0.0f, 0.0f);
    const float minimum = static_cast<float>(mMinRange);
    const float maximum = static_cast<float>(mMaxRange);
    // The upper bound is raised to the minimum when the two ranges are reversed, since std::clamp
    // needs its bounds in order.
    const float distance = std::clamp((aimPoint - vehicle.mPosition).Length(), minimum, std::max(minimum, maximum));
    // With ranges 100 and 1000, a distance of 550 gives 1 - 450 / 1000 = 0.55. At full range 0.1
    // is left, not 0.
    const float rangeFactor = 1.0f - (distance - minimum) / maximum;
    const float speed = std::clamp(vehicle.GetWorldVelocity().Length() + 0.5f * targetVelocity.Length(), 0.0f,
                                   std::max(0.0f, mMotionReference));
    // The target's speed counts half. With a reference of 20, a vehicle at 5 and a target at 10
    // give 5 + 5 = 10, so the factor is 0.5; at or above the reference it is 0.
    const float motionFactor = 1.0f - speed / mMotionReference;
    // Every copy of a network game fires this shot: each draws the same.
    RandomGenerator draw = ShotDraw(mId, mFireCount, member);
    if (draw.UniformFloat(0.0f, 1.0f) <= motionFactor * rangeFactor * factor)
        return Vector3(0.0f, 0.0f, 0.0f);
    const float radius = object != nullptr ? object->mBoundingRadius : 0.0f;
    NormalPair(draw, kMissDeviation, g1, g2);
    if (guided) {
        // The miss falls to the side of the target.
        Vector3 towards = aimPoint - mPosition;
        towards.z = 0.0f;
        const float length = towards.Length();
        if (length > 0.0f)
            towards = towards * (1.0f / length);
        // The cross product with the z axis is horizontal and at right angles to the line of fire.
        // The radius shifts the miss away from the target's centre before the random part is
        // added.
        return towards.Cross(Vector3::kZAxis) * (radius + g1);
    }
    const float spread = std::sqrt(g1 * g1 + g2 * g2);
    Vector3 error(g1, g2, 0.0f);
    // Lengthens the offset by the radius in its own direction, so a miss falls outside the
    // bounding radius. With g1 = 12, g2 = 16 and radius 5, the spread is 20 and the error (15,
    // 20), of length 25.
    if (spread > 0.0f)
        error += radius * Vector3(g1, g2, 0.0f) * (1.0f / spread);
    return error;
}

namespace {

// The polar method on uniform draws in [-1, 1].
template <typename Uniform>
void PolarPair(Uniform uniform, float sigma, float& g1, float& g2)
{
    float u = 0.0f;
    float v = 0.0f;
    float w = 0.0f;
    // w = 0 would take the logarithm of 0.
    do {
        u = uniform();
        v = uniform();
        // Pairs outside the unit circle are drawn again: w above 1 would put a negative number
        // under the root below. The number of draws therefore varies, but equally for equal seeds.
        w = u * u + v * v;
    } while (!(w > 0.0f && w < 1.0f));
    // For u = 0.6 and v = 0, w is 0.36 and the scale about 2.38, so g1 is about 1.43 sigma.
    const float scale = std::sqrt(-2.0f * std::log(w) / w);
    g1 = u * scale * sigma;
    g2 = v * scale * sigma;
}

// Folds a value into a 32-bit hash (a well-known 32-bit finaliser: every
// bit of the value reaches every bit of the result).
uint32_t MixIntoSeed(uint32_t hash, uint32_t value)
{
    // Each step can be undone, so for a given hash two different values give two different
    // results.
    hash ^= value;
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    hash ^= hash >> 16;
    return hash;
}

constexpr uint32_t kShotSeedBase = 0x61727479u;

} // namespace

void Weapon::NormalPair(RandomGenerator& random, float sigma, float& g1, float& g2)
{
    PolarPair([&random] { return random.UniformFloat(-1.0f, 1.0f); }, sigma, g1, g2);
}

// Mixes the three numbers in turn, so shots that differ in just the fire count or just the member
// get different seeds. The generator is returned by value and leaves the game's shared random
// sequence untouched.
RandomGenerator Weapon::ShotDraw(uint32_t weaponId, uint32_t fireCount, int member)
{
    // A private generator of the game's kind, seeded alike on every machine.
    uint32_t seed = MixIntoSeed(kShotSeedBase, weaponId);
    seed = MixIntoSeed(seed, fireCount);
    seed = MixIntoSeed(seed, static_cast<uint32_t>(member));
    return RandomGenerator(seed);
}

// The pair comes from the first draws of the shot's generator, with no hit roll before it.
void Weapon::PointShotPair(uint32_t weaponId, uint32_t fireCount, int member, float sigma, float& g1, float& g2)
{
    RandomGenerator draw = ShotDraw(weaponId, fireCount, member);
    NormalPair(draw, sigma, g1, g2);
}
