// PhysicalObject's messages: velocities, damage, hits and destruction, with
// the debris, smoke, sounds and script events they bring.
#include "world/PhysicalObject.h"

#include <climits>
#include <cmath>
#include <string>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/RandomGenerator.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "sound/Sound3DBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/Bomb.h"
#include "units/Gibs.h"
#include "units/ImpactEffect.h"
#include "units/Projectile.h"
#include "units/SmokeStack.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"
#include "world/WorldSettings.h"

namespace {

// Hit sectors: front, right, left, rear, top, bottom.
constexpr int32_t kSectorFront = 0;
// LeaveImpactEffect moves its effect by these numbers and mArmour is indexed by them, so
// renumbering one shifts which armour value answers a hit.
constexpr int32_t kSectorRight = 1;
constexpr int32_t kSectorLeft = 2;
constexpr int32_t kSectorRear = 3;
constexpr int32_t kSectorTop = 4;
constexpr int32_t kSectorBottom = 5;
// A shooter that is not a munition or weapon (a collision) hits with this.
constexpr int32_t kPlainHitKind = 3;
// Against zero armour this does 1 point of damage at a factor of 100 percent or more and nothing
// below that, as 1 * 75 / 100 truncates to 0. Armour of 1 or more stops it altogether.
constexpr int32_t kPlainHitStrength = 1;
// The cap on the damage one round can carry in a damage message, applied in ApplyArmourDamage
// after the armour has been subtracted.
constexpr uint32_t kMaxDamage = 65535;
// Lifetimes of the smoke of a wreck and of debris, in seconds.
constexpr float kSmokeLifetime = 30.0f;
constexpr float kLargeSmokeLifetime = 60.0f;
constexpr float kDebrisLifetime = 10.0f;
constexpr float kEffectsVolumeShare = 0.95f;
// GameApp::mViewMode while the strategic map is shown; effects play at half
// volume then.
constexpr int32_t kStrategicView = 1;

// Null and arguments of other types are turned away here, so a handler can return false before it
// reads the value.
bool HoldsInteger(const MessageArg* arg)
{
    return arg != nullptr && (arg->GetType() == kArgInt || arg->GetType() == kArgUnsigned);
}

// Delivers as the arbiter does: at once to a local object, through the
// router to a shared one.
void SendTo(GameObject& target, int number, MessageArg* a1, MessageArg* a2)
{
    // Empty arguments take the place of null ones for the direct call, so a local handler need not
    // expect null. They live on this stack frame, and a handler must not keep their addresses. The
    // arbiter gets the null pointers as they are; without an arbiter a message to a shared object
    // is dropped.
    MessageArg none1;
    MessageArg none2;
    if (IsLocalObjectId(target.mId)) {
        target.HandleMessage(number, a1 != nullptr ? a1 : &none1, a2 != nullptr ? a2 : &none2);
        return;
    }
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(&target, number, a1, a2);
}

void SendToId(uint32_t id, int number, MessageArg* a1, MessageArg* a2)
{
    // The same choice as SendTo, made on the id before any lookup. A local id that no longer finds
    // an object drops the message silently.
    if (IsLocalObjectId(id)) {
        ObjectManager* objects = WorldObjects();
        if (GameObject* target = objects != nullptr ? objects->FindObject(id) : nullptr)
            SendTo(*target, number, a1, a2);
        return;
    }
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObjectId(id, number, a1, a2);
}

// Single player, or the server of a networked game: the machine that runs
// the battle.
bool RunsBattle()
{
    // Without rules the answer is false, so callers then skip the destruction sound and the
    // computer forces' watching.
    const RulesEngine* rules = WorldRules();
    return rules != nullptr && (rules->mSessionMode == kSessionSinglePlayer || rules->mIsServer);
}

// The script gets the subject as three integers: its owner unit, its force and its own id. A null
// receiver is ignored, which lets SetDamageState pass a platoon it could not find.
void RaiseEvent(GameObject* object, int event, const GameObject& subject)
{
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr || object == nullptr)
        return;
    arbiter->mScriptVM.RaiseObjectEvent(object, event, static_cast<int32_t>(subject.mOwnerUnitId), subject.mForce,
                                        static_cast<int32_t>(subject.mId));
}

// A strength as an integer, clear of the range an int cannot hold.
int32_t RoundStrength(float value)
{
    // The comparisons are negated so that NaN fails the first one and comes out as INT_MIN instead
    // of reaching the cast, where it would be undefined. INT_MAX becomes 2147483648 as a float, so
    // what passes the second test fits an int. Halves go to the even neighbour in the default
    // rounding mode: 2.5 gives 2 and 3.5 gives 4.
    if (!(value > static_cast<float>(INT_MIN)))
        return INT_MIN;
    if (!(value < static_cast<float>(INT_MAX)))
        return INT_MAX;
    return static_cast<int32_t>(std::nearbyint(value));
}

float BoxVolume(const Vector3& boxMin, const Vector3& boxMax)
{
    // Measured on the model box in its own axes, so turning the object does not change the result.
    // A box of 80 on each side gives 512000, exactly kLargeStructureVolume.
    const Vector3 d = boxMax - boxMin;
    return d.x * d.y * d.z;
}

void Play3DSound(const char* name, const Vector3& position, int distanceKind, float volume)
{
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr)
        return;
    SoundBuffer* sound = sounds->CreateSound(name, 0, true, false, true);
    if (sound == nullptr)
        return;
    // Only a 3D buffer takes a place and distances; another kind of buffer is still played, just
    // without them.
    if (auto* placed = dynamic_cast<Sound3DBuffer*>(sound)) {
        const ZemvaraSoundManager::DistancePair& distances = sounds->mSoundDistances[distanceKind];
        placed->SetPosition(position, true);
        placed->SetMinDistance(distances.minimum, true);
        placed->SetMaxDistance(distances.maximum, true);
    }
    sounds->Play(sound, volume, false);
}

Weapon* FindWeapon(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    // Null covers three cases alike: no object manager, an id that finds nothing, and an object
    // that is not a weapon. The cast passes a null pointer through.
    return dynamic_cast<Weapon*>(objects != nullptr ? objects->FindObject(id) : nullptr);
}

// The impact sound's file for a shooter, or empty for no sound.
std::string ImpactSoundName(const GameObject& shooter, bool againstStructure)
{
    // A munition has no size of its own here: the scale of the weapon that launched it picks the
    // file, so it makes no sound once that weapon can't be found. For a missile a scale of 1.5
    // gives "we_hme.wav", 0.5 to 1 gives "we_mme.wav" and 0.3 gives "we_lme.wav".
    if (shooter.mFlags & kFlagMissile) {
        const auto* missile = dynamic_cast<const Bomb*>(&shooter);
        const Weapon* weapon = missile != nullptr ? FindWeapon(missile->mLauncherId) : nullptr;
        if (weapon == nullptr)
            return "";
        const float s = weapon->mMuzzleFlashScale;
        if (s >= 0.5f)
            return s > 1.0f ? "we_hme.wav" : "we_mme.wav";
        return "we_lme.wav";
    }
    if (shooter.mFlags & kFlagProjectile) {
        const auto* shell = dynamic_cast<const Projectile*>(&shooter);
        const Weapon* weapon = shell != nullptr ? FindWeapon(shell->mLauncherId) : nullptr;
        if (weapon == nullptr)
            return "";
        const float s = weapon->mMuzzleFlashScale;
        // Shells have one step more than missiles: a scale of exactly 1 has its own file, so this
        // test and the next must come before the 0.5 one.
        if (s > 1.0f)
            return "we_hse.wav";
        if (s == 1.0f)
            return "we_emse.wav";
        return s >= 0.5f ? "we_mse.wav" : "we_lse.wav";
    }
    // Other weapons than machine guns make no impact sound. A gun of scale 0.75 gives
    // "we_mmgcb.wav" against a structure and "we_mmgab.wav" against anything else.
    const auto* gun = dynamic_cast<const Weapon*>(&shooter);
    if (gun == nullptr || !(shooter.mFlags & kFlagWeapon) || gun->mKind != kWeaponMachineGun)
        return "";
    const float s = gun->mMuzzleFlashScale;
    const char* size = s > 1.0f ? "h" : s >= 0.5f ? "m" : "l";
    return std::string("we_") + size + (againstStructure ? "mgcb.wav" : "mgab.wav");
}

} // namespace

// ---- messages ----

int PhysicalObject::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // This class acts first and the base sees the message afterwards, even when it was refused
    // here. Handlers may send further messages to the same object, and for a local object these
    // run nested inside this call: a hit calls the damage handler before it returns.
    bool taken = false;
    switch (number) {
    case kMsgSetWorldVelocity: taken = OnSetVelocity(a1, true); break;
    case kMsgSetBodyVelocity: taken = OnSetVelocity(a1, false); break;
    case kMsgSetWorldSpin: taken = OnSetWorldSpin(a1); break;
    case kMsgDamage: taken = OnDamage(a1); break;
    case kMsgHit: taken = OnHit(a1, a2); break;
    case kMsgDestroyed: taken = OnDestroyed(); break;
    default: break;
    }
    return VisibleObject::HandleMessage(number, a1, a2) + (taken ? 1 : 0);
}

// Velocities and spins come from scripts and peers too: what the loader
// would refuse (checked in body axes, as it is kept) is refused here.
bool PhysicalObject::OnSetVelocity(const MessageArg* a1, bool worldAxes)
{
    const Vector3* v = a1 != nullptr ? a1->GetVector3() : nullptr;
    if (v == nullptr)
        return false;
    // Rotated before the check, because the limits apply to the body axes in which mVelocity is
    // kept.
    const Vector3 body = worldAxes ? mWorldToBody.Rotate(*v) : *v;
    if (const char* fault = StoredSpeedFault(body)) {
        const std::string number = std::to_string(worldAxes ? kMsgSetWorldVelocity : kMsgSetBodyVelocity);
        RefusedRepeatedly(number + " velocity " + fault,
                          "Message " + number + ": object " + std::to_string(mId) + "'s velocity " + fault);
        return false;
    }
    mVelocity = body;
    // The rigid-body step is skipped at rest, so without this a resting object would hold its new
    // velocity and not move.
    mAtRest = false;
    return true;
}

bool PhysicalObject::OnSetWorldSpin(const MessageArg* a1)
{
    const Vector3* v = a1 != nullptr ? a1->GetVector3() : nullptr;
    if (v == nullptr)
        return false;
    const Vector3 body = mWorldToBody.Rotate(*v);
    if (const char* fault = StoredSpinFault(body)) {
        const std::string number = std::to_string(kMsgSetWorldSpin);
        RefusedRepeatedly(number + " spin " + fault,
                          "Message " + number + ": object " + std::to_string(mId) + "'s spin " + fault);
        return false;
    }
    mAngularVelocity = body;
    // As with the velocity, a resting object has to be woken or the spin would not be integrated.
    mAtRest = false;
    return true;
}

bool PhysicalObject::OnDamage(const MessageArg* a1)
{
    if (!HoldsInteger(a1))
        return false;
    // Subtracted in 64 bits so that a large unsigned amount can't wrap: 30 hit points less 65535
    // is -65505, stored as 0. GetDamageLevel relies on this floor, since it tests for exactly
    // zero.
    const int64_t left = static_cast<int64_t>(mHitPoints) - a1->GetUnsigned();
    mHitPoints = left > 0 ? static_cast<int32_t>(left) : 0;
    SetDamageState(GetDamageLevel());
    return true;
}

bool PhysicalObject::OnHit(const MessageArg* a1, const MessageArg* a2)
{
    if (!HoldsInteger(a1))
        return false;
    const uint32_t shooterId = a1->GetUnsigned();
    // The second argument packs the rounds in its low byte and the impact
    // sound's variant above; without it one round of variant 0.
    int rounds = 1;
    int variant = 0;
    if (HoldsInteger(a2)) {
        // For example 0x0203 means 3 rounds with sound variant 2. A low byte of zero means no
        // rounds: the armour is not tried, but the impact sound still plays.
        const uint32_t packed = a2->GetUnsigned();
        rounds = static_cast<int>(packed & 0xFF);
        variant = static_cast<int>(packed >> 8);
    }
    if (shooterId == kNoObjectId)
        return OnHitByNoOne();
    ObjectManager* objects = WorldObjects();
    GameObject* shooter = objects != nullptr ? objects->FindObject(shooterId) : nullptr;
    // A shooter that can't be found, perhaps already removed, leaves no position or strength to
    // work with, so the hit is not taken.
    if (shooter == nullptr)
        return false;
    return OnHitBy(*shooter, rounds, variant);
}

bool PhysicalObject::OnHitByNoOne()
{
    // A destroyed object that lands, or is otherwise finished off.
    if (mDamageState != kDestroyed)
        return false;
    // For a local object OnDestroyed runs inside this call, so the object is inactive and its
    // debris made before the sound and smoke follow.
    SendTo(*this, kMsgDestroyed, nullptr, nullptr);
    if (RunsBattle())
        PlayDestructionSound();
    SpawnSmoke(false);
    return true;
}

bool PhysicalObject::OnHitBy(GameObject& shooter, int rounds, int variant)
{
    const int32_t sector = GetHitSector(shooter.mPosition);
    int32_t kind = 0;
    int32_t strength = 0;
    bool noDebris = false;
    // This comes before the test for a destroyed victim because it also supplies noDebris, and it
    // may already leave an impact effect. On false nothing else happens and the message counts as
    // not taken.
    if (!GetHitStrength(shooter, sector, kind, strength, noDebris))
        return false;
    const auto* vehicle = dynamic_cast<const Actor*>(this);
    // Fortification cuts the strength before armour is subtracted, in whole numbers: 100 becomes
    // 66 from the top or bottom and 20 from the sides, and a strength of 4 from the side becomes
    // 0. It counts only once mConcealmentDelay has reached exactly zero.
    if (vehicle != nullptr && vehicle->mFortified && vehicle->mConcealmentDelay == 0.0f)
        strength = sector == kSectorTop || sector == kSectorBottom ? strength * 2 / 3 : strength / 5;

    if (mDamageState == kDestroyed) {
        OnHitWhileDestroyed(noDebris);
        return true;
    }
    // Each round meets the armour separately, so many weak rounds don't add up to pierce it.
    // Rounds after the fatal one do no harm: hit points stay at 0 and SetDamageState returns at
    // once for an unchanged state, so its events are not raised again.
    for (int round = 0; round < rounds; ++round)
        ApplyArmourDamage(kind, sector, static_cast<uint32_t>(strength));
    PlayImpactSound(&shooter, variant);
    if (GetDamageLevel() == kDestroyed)
        OnKilledBy(shooter, noDebris);
    return true;
}

bool PhysicalObject::GetHitStrength(GameObject& shooter, int32_t sector, int32_t& kind, int32_t& strength,
                                    bool& noDebris)
{
    // Each pointer needs both the flag and the matching class. A shooter that fails all three is
    // treated as a plain collision.
    const auto* bomb = (shooter.mFlags & kFlagBomb) ? dynamic_cast<const Bomb*>(&shooter) : nullptr;
    const auto* shell = (shooter.mFlags & kFlagProjectile) ? dynamic_cast<const Projectile*>(&shooter) : nullptr;
    const auto* weapon = (shooter.mFlags & kFlagWeapon) ? dynamic_cast<const Weapon*>(&shooter) : nullptr;
    if (bomb != nullptr || shell != nullptr) {
        // A falling bomb never harms an aircraft in flight; a missile does.
        if (bomb != nullptr && !(shooter.mFlags & kFlagMissile) && (mFlags & kFlagFixedWing))
            return false;
        kind = bomb != nullptr ? bomb->mDamageKind : shell->mDamageKind;
        strength = bomb != nullptr ? bomb->mDamage : shell->mDamage;
        // A burst weakens with the square of its distance beyond the
        // victim's radius (and strengthens within one unit of it).
        const Vector3 d = shooter.mPosition - mPosition;
        const float distanceSquared = d.Dot(d);
        const float r = mBoundingRadius;
        // With a radius of 5 and a distance of 15, the burst is 10 beyond the radius and a
        // strength of 400 becomes 4. A burst at or inside the radius skips the division, where the
        // divisor would be zero or meaningless, and keeps full strength.
        if (distanceSquared - r * r >= 1.0f) {
            const float beyond = std::sqrt(distanceSquared) - r;
            strength = RoundStrength(static_cast<float>(strength) / (beyond * beyond));
        }
        return true;
    }
    if (weapon != nullptr) {
        kind = weapon->mDamageKind;
        strength = weapon->mDamage;
        if (kind == 0)
            LeaveImpactEffect(sector);
        return true;
    }
    kind = kPlainHitKind;
    strength = kPlainHitStrength;
    noDebris = true;
    return true;
}

void PhysicalObject::LeaveImpactEffect(int32_t sector)
{
    // A quarter of the box's length out from the centre (a third for a
    // helicopter), on the side the bullet came from.
    const float length = mBoxMax.x - mBoxMin.x;
    const float reach = (mFlags & kFlagRotaryWing) ? length / 3.0f : length * 0.25f;
    Vector3 position = mPosition;
    // Hits from the top or bottom leave the effect at the object's centre. A box 12 long moves it
    // by 3, or by 4 for a helicopter.
    switch (sector) {
    case kSectorFront: position.x += reach; break;
    case kSectorRight: position.y -= reach; break;
    case kSectorLeft: position.y += reach; break;
    case kSectorRear: position.x -= reach; break;
    default: break;
    }
    auto* effect = dynamic_cast<ImpactEffect*>(SpawnEffect("ImpactEffect", position));
    if (effect == nullptr)
        return;
    const Vector3 velocity = GetWorldVelocity();
    effect->Setup(1.0f, velocity.x, velocity.y, velocity.z);
}

void PhysicalObject::OnHitWhileDestroyed(bool noDebris)
{
    // OnDestroyed makes no debris for a structure this large, so it is made here, again with each
    // further hit that allows debris.
    if ((mFlags & kFlagStructure) && BoxVolume(mBoxMin, mBoxMax) > kLargeStructureVolume && !noDebris) {
        if (auto* debris = dynamic_cast<Gibs*>(SpawnGibs())) {
            debris->mLifetime = kDebrisLifetime;
            debris->Launch(0, Vector3(0.0f, 0.0f, 0.0f), 1.0f, 3, 0);
        }
    }
    // For these a further hit stops here; the destroyed message reaches them through OnHitByNoOne
    // instead, by a hit that names no shooter.
    if (mFlags & (kFlagRotaryWing | kFlagFixedWing | kFlagBridge))
        return;
    SendTo(*this, kMsgDestroyed, nullptr, nullptr);
    if (RunsBattle())
        PlayDestructionSound();
}

void PhysicalObject::OnKilledBy(GameObject& shooter, bool noDebris)
{
    // The killing hit reports, retargets and smokes but does not send the destroyed message. That
    // follows from a later hit, through OnHitWhileDestroyed or OnHitByNoOne.
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->ReportKill(mId, shooter.mId);
    if (const auto* vehicle = (shooter.mFlags & kFlagActor) ? dynamic_cast<const Actor*>(&shooter) : nullptr) {
        // The shooter's platoon chooses a new target.
        MessageArg shooterArg(shooter.mId);
        MessageArg targetArg(vehicle->GetTargetId());
        SendToId(shooter.mOwnerUnitId, kMsgTargetChanged, &shooterArg, &targetArg);
        SendTo(shooter, kMsgTargetLost, nullptr, nullptr);
    }
    // A victim still in the air gets no smoke yet; OnHitByNoOne makes it when the object is
    // finished off.
    if (!mAirborne && !noDebris)
        SpawnSmoke(mGameName == "Tolbrek1");
}

bool PhysicalObject::OnDestroyed()
{
    mActive = false;
    const bool structure = (mFlags & kFlagStructure) != 0;
    const bool groundVehicle = (mFlags & (kFlagTracked | kFlagWheeled)) != 0;
    const bool aircraft = (mFlags & (kFlagRotaryWing | kFlagFixedWing)) != 0;
    // Big structures leave their debris when hit after destruction.
    if (structure ? BoxVolume(mBoxMin, mBoxMax) >= kLargeStructureVolume : !groundVehicle && !aircraft)
        return true;
    // Smaller structures, ground vehicles and aircraft get this far. The message counts as taken
    // even when no debris could be made.
    auto* gibs = dynamic_cast<Gibs*>(SpawnGibs());
    if (gibs == nullptr)
        return true;
    // Ground vehicles other than the two trucks match no branch, so their debris is placed but not
    // launched.
    if (structure) {
        gibs->mLifetime = kDebrisLifetime;
        gibs->Launch(0, Vector3(0.0f, 0.0f, 0.0f), 1.0f, 3, 0);
    } else if (aircraft) {
        gibs->Launch(0, Vector3(0.0f, 0.0f, 0.0f), 1.0f, 3, 0);
    } else if (mGameName == "Truck" || mGameName == "Truck$Fuel") {
        gibs->Launch(5, Vector3(0.0f, 0.0f, 1.0f), 3.0f, 3, 0);
    }
    return true;
}

// ---- damage ----

int32_t PhysicalObject::GetDamageLevel() const
{
    // Zero is tested first, so an object whose maximum is also zero counts as destroyed and not as
    // intact.
    if (mHitPoints == 0)
        return kDestroyed;
    return mHitPoints != mMaxHitPoints ? kDamaged : kIntact;
}

void PhysicalObject::ApplyArmourDamage(int32_t, int32_t sector, uint32_t attack)
{
    // With damage switched off or a sector outside the armour table, the round is ignored; the
    // sector check also guards the index into mArmour.
    if (gGameApp == nullptr || !(gGameApp->mFlags & kAppDamageEnabled) || sector < 0 || sector >= kSectorCount)
        return;
    const RulesEngine* rules = WorldRules();
    RandomGenerator* random = WorldRandom();
    // The fixed-damage switch; otherwise 75 to 125 percent.
    uint32_t factor = 100;
    if ((rules == nullptr || !rules->mChessMatch) && random != nullptr)
        factor = static_cast<uint32_t>(75 + random->UniformInt(0, 50));
    // An attack of 200 becomes 150 to 250. Against armour of 150 that does from 0 to 100 points of
    // damage, and 50 at a factor of 100. An attack equal to the armour does nothing. The product
    // is 32-bit, so attacks must stay below about 34 million.
    const uint32_t effective = attack * factor / 100;
    const int64_t armour = mArmour[sector];
    if (static_cast<int64_t>(effective) <= armour)
        return;
    const int64_t over = static_cast<int64_t>(effective) - armour;
    MessageArg damage(static_cast<uint32_t>(over < kMaxDamage ? over : kMaxDamage));
    SendTo(*this, kMsgDamage, &damage, nullptr);
}

void PhysicalObject::SetDamageState(int32_t state)
{
    if (state == mDamageState)
        return;
    ObjectManager* objects = WorldObjects();
    GameObject* platoon = objects != nullptr ? objects->FindUnit(mOwnerUnitId) : nullptr;
    // An object that goes straight from intact to destroyed raises the damaged event first and
    // then the destroyed one. Its platoon hears only the damaged event, and a return to intact
    // raises neither.
    if (state == kDamaged || state == kDestroyed) {
        RaiseEvent(this, ScriptVM::kEventDamaged, *this);
        RaiseEvent(platoon, ScriptVM::kEventDamaged, *this);
    }
    if (state == kDestroyed) {
        RaiseEvent(this, ScriptVM::kEventDestroyed, *this);
        // A destroyed object falls and settles again.
        mAtRest = false;
        if (auto* vehicle = (mFlags & kFlagActor) ? dynamic_cast<Actor*>(this) : nullptr) {
            MessageArg off1(0);
            MessageArg off2(0);
            SendTo(*this, kMsgOrderCamo, &off1, &off2);
            SendTo(*this, kMsgOrderFortify, &off1, &off2);
            if ((vehicle->mAbilities & kAbilityElectronicWarfare) && objects != nullptr) {
                // The list holds plain pointers. The entry is set to null and not erased, so the
                // other entries keep their places and readers must expect nulls.
                for (Actor*& jammer : objects->mJammers) {
                    if (jammer == vehicle)
                        jammer = nullptr;
                }
            }
        }
        PlayKillVoice();
    }
    // A vehicle's harm in the log, on every machine of a network game.
    if ((mFlags & kFlagActor) != 0 && (state == kDamaged || state == kDestroyed)) {
        const auto* owner = dynamic_cast<const Unit*>(platoon);
        gLogStream << "Vehicle: " << mId << " of " << (owner != nullptr ? owner->LogName() : "no platoon") << " is "
                   << (state == kDamaged ? "damaged" : "destroyed") << " after " << WorldTime() << " s\n";
        gLogStream.Flush();
    }
    // Stored last, so the events, orders and voice above run while mDamageState still holds the
    // old state. Code they reach that needs the new one must ask GetDamageLevel.
    mDamageState = state;
}

int32_t PhysicalObject::GetHitSector(const Vector3& shooterPosition) const
{
    // The two bounds are 22.5 and 157.5 degrees. Top and bottom are decided first, and the bearing
    // is looked at only for what is left.
    const float eighth = kPi * 0.125f;
    const float sevenEighths = kPi * 7.0f * 0.125f;
    const Vector3 v = mOrientation.Rotate(shooterPosition - mPosition);
    const float vertical = std::fabs(std::atan2(v.y, v.z));
    if (vertical < eighth)
        return kSectorTop;
    if (vertical > sevenEighths)
        return kSectorBottom;
    float bearing = std::atan2(v.y, v.x) - mHeading;
    if (!std::isfinite(bearing))
        return kSectorFront;
    // Folds the difference into -180 to 180 degrees, so a bearing of 350 degrees becomes -10 and
    // counts as front. Without it, angles across the wrap would land in the wrong sector.
    bearing = std::remainder(bearing, kTwoPi);
    if (std::fabs(bearing) < eighth)
        return kSectorFront;
    if (std::fabs(bearing) > sevenEighths)
        return kSectorRear;
    return bearing > 0.0f ? kSectorLeft : kSectorRight;
}

// ---- debris, smoke and sounds ----

GameObject* PhysicalObject::SpawnEffect(const char* templateName, const Vector3& position)
{
    Arbiter* arbiter = WorldArbiter();
    // The effect can exist only when the arbiter does, which is why the arbiter is used unchecked
    // further down.
    GameObject* effect = arbiter != nullptr ? arbiter->CreateObjectFromTemplate(templateName, 0, nullptr) : nullptr;
    if (effect == nullptr)
        return nullptr;
    MessageArg place(position);
    MessageArg turn;
    turn.SetQuat(mOrientation);
    SendTo(*effect, kMsgSetPosition, &place, nullptr);
    SendTo(*effect, kMsgSetOrientation, &turn, nullptr);
    // Effects stay on the machine that made them.
    if (!IsLocalObjectId(effect->mId))
        arbiter->MarkObjectInitialized(effect);
    return effect;
}

GameObject* PhysicalObject::SpawnGibs()
{
    GameObject* debris = SpawnEffect("Gibs", mPosition);
    // Debris from an object on the ground gets no velocity. In flight the velocity is sent in
    // world axes, and the debris turns it into its own body axes on receipt.
    if (debris != nullptr && mAirborne) {
        MessageArg velocity(GetWorldVelocity());
        SendTo(*debris, kMsgSetWorldVelocity, &velocity, nullptr);
    }
    return debris;
}

void PhysicalObject::SpawnSmoke(bool large)
{
    const Terrain* terrain = WorldTerrain();
    // The smoke stands on the surface under the object and not at its centre; without terrain the
    // object's own height is used.
    const float surface = terrain != nullptr ? terrain->GetSurfaceHeight(mPosition) : mPosition.z;
    auto* smoke = dynamic_cast<SmokeStack*>(SpawnEffect("SmokeStack", Vector3(mPosition.x, mPosition.y, surface)));
    if (smoke == nullptr)
        return;
    if (large)
        smoke->Setup(3, 20, 2.0f, 2);
    else
        smoke->Setup(3, 10, 1.0f, 0);
    smoke->mLifetime = large ? kLargeSmokeLifetime : kSmokeLifetime;
}

float PhysicalObject::EffectsVolume()
{
    // A volume setting of 80 gives 76, and 38 while the strategic map is shown.
    float volume = kEffectsVolumeShare * static_cast<float>(WorldOptions().m3DSoundVolume);
    if (gGameApp != nullptr && gGameApp->mViewMode == kStrategicView)
        volume *= 0.5f;
    return volume;
}

void PhysicalObject::PlayDestructionSound()
{
    // The first matching flag wins, and this name stays for an object with none of them.
    const char* name = "we_mvd.wav";
    if (mFlags & kFlagStructure)
        name = "Explosion.wav";
    else if (mFlags & kFlagRotaryWing)
        name = "we_hc.wav";
    else if (mFlags & kFlagFixedWing)
        name = "we_ac.wav";
    else if (mFlags & kFlagBridge)
        name = "we_bc.wav";
    else if (mFlags & kFlagTracked)
        name = "we_hvd.wav";
    else if (mFlags & kFlagWheeled)
        name = "we_lvd.wav";
    // The louder of the physical objects' two distance settings.
    Play3DSound(name, mPosition, ZemvaraSoundManager::kPhysicalObjectA, EffectsVolume());
}

void PhysicalObject::PlayImpactSound(GameObject* shooter, int variant)
{
    if (shooter == nullptr)
        return;
    // Every name returned has one character before ".wav", so the index below is valid: variant 2
    // turns "we_hme.wav" into "we_hm2.wav". Other variants keep the name as it is.
    std::string name = ImpactSoundName(*shooter, (mFlags & kFlagStructure) != 0);
    if (name.empty())
        return;
    // Variants 1 to 3 number the sound: the character before ".wav".
    if (variant >= 1 && variant <= 3)
        name[name.size() - 5] = static_cast<char>('0' + variant);
    Play3DSound(name.c_str(), mPosition, ZemvaraSoundManager::kPhysicalObjectB, EffectsVolume());
}

void PhysicalObject::PlayKillVoice()
{
    const RulesEngine* rules = WorldRules();
    ZemvaraSoundManager* sounds = WorldSounds();
    RandomGenerator* random = WorldRandom();
    if (rules == nullptr || sounds == nullptr || random == nullptr)
        return;
    const char sideLetter = rules->GetLocalForceSide() == 2 ? 'c' : 'v';
    const Force* force = rules->GetForce(mForce);
    std::string name;
    // Three outcomes: a victim of another team with a side gets the enemy lines, one of the local
    // force gets its own line, and all others, such as an ally's losses, stay silent.
    if (force != nullptr && force->mSide != 0 && GetTeam() != rules->GetLocalForceTeam()) {
        // An enemy kill: by kind of victim where a draw allows, else general.
        name = "#a_ek##.wav";
        const int n = random->UniformInt(0, 3);
        // A later successful draw overwrites an earlier one, and zero means that no kind was
        // chosen.
        char kindLetter = 0;
        if ((mFlags & kFlagFixedWing) && random->UniformInt(1, 2) == 1)
            kindLetter = 'p';
        if ((mFlags & kFlagRotaryWing) && random->UniformInt(1, 2) == 1)
            kindLetter = 'h';
        const auto* vehicle = (mFlags & kFlagActor) ? dynamic_cast<const Actor*>(this) : nullptr;
        if (vehicle != nullptr && vehicle->GetCategory() == 0 && random->UniformInt(1, 2) == 1)
            kindLetter = 't';
        name[5] = kindLetter != 0 ? kindLetter : 'g';
        // A chosen kind has four takes and the general line two. With n = 3 and side letter c,
        // kind t gives "ca_ekt4.wav" and the general line "ca_ekg2.wav".
        name[6] = static_cast<char>(kindLetter != 0 ? '1' + n : '1' + n / 2);
    } else if (mForce == rules->mLocalForce) {
        name = "#a_fk#.wav";
        // This overwrites the k of the pattern, so a draw of 2 with side letter c gives
        // "ca_fg3.wav".
        name[4] = 'g';
        name[5] = static_cast<char>('1' + random->UniformInt(0, 5));
    } else {
        return;
    }
    name[0] = sideLetter;
    const char* folder = gGameApp->GetLanguageFolder();
    const std::string path = std::string(folder != nullptr ? folder : "") + "\\" + name;
    SoundBuffer* voice = sounds->CreateSound(path.c_str(), 0, false, false, true);
    // A voice that is already playing is left to finish.
    if (voice != nullptr && !voice->IsPlaying())
        sounds->Play(voice, static_cast<float>(WorldOptions().m2DSoundVolume), false);
}

// ---- registration with the forces ----

void PhysicalObject::WatchFromForces()
{
    RulesEngine* rules = WorldRules();
    if (rules == nullptr)
        return;
    const int32_t team = GetTeam();
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        Force* force = rules->GetForce(slot);
        if (force == nullptr)
            continue;
        // The local force, and the computer's forces on the machine that
        // runs the battle.
        if (slot != rules->mLocalForce && !(force->mComputer && RunsBattle()))
            continue;
        // Bridges go to the forces of their own team as well; other objects only to forces of
        // another team.
        if (rules->GetForceTeam(slot) != team || (mFlags & kFlagBridge))
            force->mWatchedObjects.Insert(mId, this);
    }
}

void PhysicalObject::UnwatchFromForces()
{
    RulesEngine* rules = WorldRules();
    if (rules == nullptr)
        return;
    // Goes through all forces, not just those WatchFromForces would choose now, since the local
    // force or the computer flag may have changed in between.
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        Force* force = rules->GetForce(slot);
        if (force == nullptr)
            continue;
        auto& watched = force->mWatchedObjects;
        // Matched by pointer and not by id, because a leftover pointer is what must not survive
        // the object. Erase gives the next position, so the iterator advances only when nothing
        // was removed.
        for (auto it = watched.begin(); it != watched.end();)
            it = it->mValue == this ? watched.Erase(it) : ++it;
    }
}
