/*
 * Carries a bomb from release to burst. Each tick the physics moves it, its age selects the
 * collision mask and its nose is turned along the flight path; once it is no longer airborne it
 * throws debris, blasts its surroundings and is handed to the arbiter for removal. A hit message
 * can end it earlier. Messages also set its damage, launcher and target, and the state methods
 * store these after the base class state, in the order in which loading reads them.
 */
#include "units/Bomb.h"

#include <cmath>
#include <new>

#include "core/LogStream.h"
#include "core/MathStream.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/ProjectileBlast.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// The debris style of a bomb's or missile's burst.
constexpr int kBombDebrisStyle = 3;
// Below this speed the nose keeps its direction.
constexpr float kLeastNosingSpeed = 0.0001f;

} // namespace

Bomb::Bomb() : mTarget(), mDamage(375000), mDamageKind(1), mLauncherId(kNoObjectId), mAge(0.0f)
{
    mAirborne = true;
    mAtRest = false;
    mMass = kMass;
    mFlags |= kFlagBomb;
}

// A copy takes over the damage and its kind but begins a flight of its own, with no target, no
// launcher and an age of zero.
Bomb::Bomb(const Bomb& other)
    : PhysicalObject(other), mTarget(), mDamage(other.mDamage), mDamageKind(other.mDamageKind),
      mLauncherId(kNoObjectId), mAge(0.0f)
{
    mAirborne = true;
}

GameObject* Bomb::Clone() const
{
    // Gives null when memory runs out instead of throwing, so the caller has to check the result.
    return new (std::nothrow) Bomb(*this);
}

void Bomb::Update(float dt)
{
    PhysicalObject::Update(dt);
    if (!mAirborne && mActive) {
        BurstDebris();
        Blast();
        if (Arbiter* arbiter = WorldArbiter())
            arbiter->RemoveObject(this);
    }
    // The mask is chosen after the physics step and so applies from the next one. The age stops
    // counting once it has passed the arming time.
    if (mAge > kArmingTime) {
        mMotionFlags = kArmedCollisionMask;
    } else {
        mMotionFlags = kSafeCollisionMask;
        mAge += dt;
    }
    NoseAlongFlight();
}

void Bomb::NoseAlongFlight()
{
    // The velocity is kept in the bomb's own axes and must be turned into world axes before it can
    // serve as a direction.
    const Vector3 flight = mOrientation.Rotate(mVelocity);
    // A standstill has no direction to turn to.
    if (!(flight.Length() >= kLeastNosingSpeed))
        return;
    mOrientation = Quat(Vector3::kXAxis, flight);
    // For a unit quaternion the negated vector part gives the inverse rotation.
    mWorldToBody = Quat(-mOrientation.x, -mOrientation.y, -mOrientation.z, mOrientation.w);
    // The same world velocity is expressed in the new axes; without this step, turning the nose
    // would bend the flight path as well.
    mVelocity = mWorldToBody.Rotate(flight);
}

void Bomb::BurstDebris()
{
    SpawnMunitionDebris(mPosition, mOrientation, kDebrisLifetime, kBombDebrisStyle);
}

void Bomb::Blast()
{
    SendMunitionBlast(*this, mPosition, kBlastRadius, true, mLauncherId);
}

int Bomb::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    int result = PhysicalObject::HandleMessage(number, a1, a2);
    switch (number) {
    case kMsgHit:
        OnStruck(a1);
        return result + 1;
    case kMsgSetDamage:
        if (a1 != nullptr && a2 != nullptr) {
            mDamageKind = static_cast<int32_t>(a1->GetUnsigned());
            mDamage = static_cast<int32_t>(a2->GetUnsigned());
        }
        // Starts the arming time over, even when the arguments are missing and the damage stays as
        // it was.
        mAge = 0.0f;
        mMotionFlags = kSafeCollisionMask;
        return result + 1;
    case kMsgSetLauncher:
        if (a1 != nullptr)
            mLauncherId = a1->GetUnsigned();
        return result;
    case kMsgSetMunitionTarget:
        if (a1 != nullptr)
            mTarget = OrderTarget(a1->GetUnsigned());
        return result;
    case kMsgSetMunitionTargetPoint: {
        Vector3 point(0.0f, 0.0f, 0.0f);
        // A point that is refused leaves the previous target in place.
        if (AimPointOf(a1, number, mId, point))
            mTarget = OrderTarget(point);
        return result;
    }
    case kMsgTargetLost:
        mTarget = OrderTarget(kNoObjectId);
        return result;
    default:
        return result;
    }
}

// A hit by a shooter only bursts the bomb; a collision with nothing (or the
// ground) also blasts what is near.
void Bomb::OnStruck(const MessageArg* a1)
{
    if (!mActive)
        return;
    const uint32_t shooter = a1 != nullptr ? a1->GetUnsigned() : kNoObjectId;
    BurstDebris();
    if (shooter == kNoObjectId)
        Blast();
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->RemoveObject(this);
}

bool Bomb::SaveState(std::ostream& out)
{
    if (!PhysicalObject::SaveState(out))
        return false;
    mTarget.Save(out);
    WriteStateInt32(out, mDamage);
    WriteStateInt32(out, mDamageKind);
    WriteStateUInt32(out, mLauncherId);
    WriteFloatBinary(out, mAge);
    return !out.fail();
}

bool Bomb::LoadState(std::istream& in)
{
    if (!PhysicalObject::LoadState(in) || !mTarget.Load(in))
        return false;
    // Read into locals first, so a short stream leaves the bomb's damage, kind, launcher and age
    // unchanged. The base state and the target have already been replaced by then.
    int32_t damage = mDamage;
    int32_t kind = mDamageKind;
    uint32_t launcher = mLauncherId;
    float age = mAge;
    ReadStateInt32(in, damage);
    ReadStateInt32(in, kind);
    ReadStateUInt32(in, launcher);
    ReadFloatBinary(in, age);
    return CommitMunitionState(in, "Bomb: short munition state\n", damage, kind, launcher, age);
}

bool Bomb::DumpState(std::ostream& out)
{
    if (!PhysicalObject::DumpState(out))
        return false;
    StateLocale classic(out);
    mTarget.Dump(out);
    WriteStateLine(out, mDamage);
    WriteStateLine(out, mDamageKind);
    WriteStateLine(out, mLauncherId);
    WriteStateFloatLine(out, mAge);
    return !out.fail();
}

bool Bomb::ReadState(std::istream& in)
{
    if (!PhysicalObject::ReadState(in) || !mTarget.Read(in))
        return false;
    StateLocale classic(in);
    int32_t damage = mDamage;
    int32_t kind = mDamageKind;
    uint32_t launcher = mLauncherId;
    float age = mAge;
    in >> damage >> kind >> launcher;
    ReadFloatLenient(in, age);
    return CommitMunitionState(in, "Bomb: bad or short munition text state\n", damage, kind, launcher, age);
}

// The last step of both loading paths: it takes over all four values, or logs the given line and
// takes none.
bool Bomb::CommitMunitionState(const std::istream& in, const char* failLine, int32_t damage, int32_t kind,
                               uint32_t launcher, float age)
{
    if (in.fail()) {
        gLogStream << failLine;
        gLogStream.Flush();
        return false;
    }
    mDamage = damage;
    mDamageKind = kind;
    mLauncherId = launcher;
    mAge = age;
    return true;
}
