#include "units/Projectile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <string>

#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "terrain/TerrainSurface.h"
#include "units/FixedWing.h"
#include "units/ProjectileBlast.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// The debris style of a heavy shell's impact.
constexpr int kShellDebrisStyle = 2;

// Nothing a shell is aimed at stands higher than an aircraft flies over the
// highest ground.
constexpr float kHighestTarget = TerrainSurface::kHighestGround + FixedWing::kMaxHeight;

// The longest flight a shell at the position can have left when it is not
// aimed at a point: to the farthest corner of the map, from the lowest
// ground to the highest target. Without a map, across the farthest
// coordinates.
float LongestFlight(const Vector3& from)
{
    const float extent = static_cast<float>(WorldMapExtent());
    if (!(extent > 0.0f))
        return 4.0f * kFarthestCoordinate * Projectile::kSecondsPerUnit;
    const float dx = std::max(std::fabs(from.x), std::fabs(from.x - extent));
    const float dy = std::max(std::fabs(from.y), std::fabs(from.y - extent));
    const float dz = std::max(std::fabs(from.z - TerrainSurface::kLowestGround), std::fabs(from.z - kHighestTarget));
    return std::sqrt(dx * dx + dy * dy + dz * dz) * Projectile::kSecondsPerUnit;
}

} // namespace

Projectile::Projectile()
    : mDamageKind(0), mDamage(10), mTarget(), mTimeToImpact(FLT_MAX), mLauncherId(kNoObjectId),
      mAimError(0.0f, 0.0f, 0.0f)
{
    mFlags |= kFlagProjectile;
}

Projectile::Projectile(const Projectile& other)
    : GameObject(other), mDamageKind(other.mDamageKind), mDamage(other.mDamage), mTarget(),
      mTimeToImpact(FLT_MAX), mLauncherId(other.mLauncherId), mAimError(0.0f, 0.0f, 0.0f)
{
}

GameObject* Projectile::Clone() const
{
    return new (std::nothrow) Projectile(*this);
}

void Projectile::BindResources(FILE*)
{
}

bool Projectile::IsHeavyGun(const String& gameName)
{
    return gameName == "203mm_Gun" || gameName == "155mm_Gun" || gameName == "152mm_Gun";
}

int Projectile::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    int own = 0;
    switch (number) {
    case kMsgSetDamage:
        if (a1 != nullptr && a2 != nullptr) {
            mDamageKind = static_cast<int32_t>(a1->GetUnsigned());
            mDamage = static_cast<int32_t>(a2->GetUnsigned());
        }
        own = 1;
        break;
    case kMsgSetLauncher:
        if (a1 != nullptr)
            mLauncherId = a1->GetUnsigned();
        break;
    case kMsgSetMunitionTarget:
        if (a1 != nullptr)
            SetTarget(OrderTarget(a1->GetUnsigned()), a2);
        break;
    case kMsgSetMunitionTargetPoint: {
        // A point beyond the map would keep the shell in flight for ever.
        Vector3 point(0.0f, 0.0f, 0.0f);
        if (AimPointOf(a1, number, mId, point)) {
            SetTarget(OrderTarget(point), a2);
        } else if (!mTarget.mValid && a1 != nullptr && a1->GetVector3() != nullptr) {
            // Fired at a point that is not a number: a dud, gone without a
            // blast rather than in flight for ever.
            if (Arbiter* arbiter = WorldArbiter())
                arbiter->RemoveObject(this);
        }
        break;
    }
    case kMsgTargetLost:
        mTarget = OrderTarget(kNoObjectId);
        break;
    case kMsgShotAim:
        // The host's aim of this shot; the flight stays as it was.
        if (const Vector3* error = UsableAimError(a2))
            mAimError = *error;
        own = 1;
        break;
    default:
        break;
    }
    return GameObject::HandleMessage(number, a1, a2) + own;
}

void Projectile::SetTarget(const OrderTarget& target, MessageArg* aimError)
{
    mTarget = target;
    const Vector3 d = mTarget.GetPosition() - mPosition;
    mTimeToImpact = d.Length() * kSecondsPerUnit;
    const Vector3* error = UsableAimError(aimError);
    mAimError = error != nullptr ? *error : Vector3(0.0f, 0.0f, 0.0f);
}

void Projectile::Update(float dt)
{
    ObjectManager* objects = WorldObjects();
    if (objects != nullptr && objects->FindPendingDeletion(mId))
        return;
    GameObject::Update(dt);
    mTimeToImpact -= dt;
    // The shell lands in the first update after its time has gone below 0.
    if (!(mTimeToImpact < 0.0f))
        return;
    Impact();
}

void Projectile::Impact()
{
    Arbiter* arbiter = WorldArbiter();
    ObjectManager* objects = WorldObjects();
    if (arbiter == nullptr || objects == nullptr)
        return;
    const Vector3 point = mTarget.GetPosition() + mAimError;
    MessageArg position(point);
    arbiter->SendToObject(this, kMsgSetPosition, &position, nullptr);
    MakeImpactEffect(point);
    SendMunitionBlast(*this, point, kBlastRadius, false, mLauncherId);
    // The hit handlers above found this shell by its id; it goes only now.
    arbiter->RemoveObject(this);
}

void Projectile::MakeImpactEffect(const Vector3& point)
{
    Arbiter* arbiter = WorldArbiter();
    ObjectManager* objects = WorldObjects();
    const GameObject* launcher = objects->FindObject(mLauncherId);
    if (launcher == nullptr || (launcher->mFlags & kFlagWeapon) == 0)
        return;
    if (IsHeavyGun(launcher->mGameName)) {
        // The guns' shells land on every machine of a network game alike:
        // the miss is the same everywhere, the place as near as each
        // machine's copy of the target.
        gLogStream << "Projectile: a " << static_cast<const char*>(launcher->mGameName) << " shell lands at ("
                   << static_cast<int>(point.x) << ", " << static_cast<int>(point.y) << ") missing by ("
                   << std::lround(mAimError.x) << ", " << std::lround(mAimError.y) << ") after "
                   << WorldTime() << " s (shell " << mId << " of gun " << mLauncherId << ")\n";
        gLogStream.Flush();
        SpawnMunitionDebris(point, mOrientation, kDebrisLifetime, kShellDebrisStyle);
        return;
    }
    GameObject* explosion = arbiter->CreateObjectFromTemplate("Explosion", 0, nullptr);
    if (explosion == nullptr)
        return;
    MessageArg position(point);
    arbiter->SendToObject(explosion, kMsgSetPosition, &position, nullptr);
    if (!IsLocalObjectId(explosion->mId))
        arbiter->MarkObjectInitialized(explosion);
}

bool Projectile::SaveState(std::ostream& out)
{
    if (!GameObject::SaveState(out))
        return false;
    mTarget.Save(out);
    WriteFloatBinary(out, mTimeToImpact);
    WriteStateUInt32(out, mLauncherId);
    WriteVector3(out, mAimError);
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm) {
        WriteStateInt32(out, mDamageKind);
        WriteStateInt32(out, mDamage);
    }
    return !out.fail();
}

bool Projectile::LoadState(std::istream& in)
{
    if (!GameObject::LoadState(in) || !mTarget.Load(in))
        return false;
    float time = mTimeToImpact;
    uint32_t launcher = mLauncherId;
    Vector3 aimError = mAimError;
    ReadFloatBinary(in, time);
    ReadStateUInt32(in, launcher);
    ReadVector3(in, aimError);
    // A shell of the first form takes the damage of its template.
    int32_t damageKind = mDamageKind;
    int32_t damage = mDamage;
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm) {
        ReadStateInt32(in, damageKind);
        ReadStateInt32(in, damage);
    }
    if (in.fail()) {
        gLogStream << "Projectile: short shell state\n";
        gLogStream.Flush();
        return false;
    }
    if (!TakeFlight(time, aimError)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    mTimeToImpact = time;
    mLauncherId = launcher;
    mAimError = aimError;
    mDamageKind = damageKind;
    mDamage = damage;
    return true;
}

bool Projectile::DumpState(std::ostream& out)
{
    if (!GameObject::DumpState(out))
        return false;
    StateLocale classic(out);
    mTarget.Dump(out);
    WriteStateFloatLine(out, mTimeToImpact);
    WriteStateLine(out, mLauncherId);
    WriteStateLine(out, mAimError);
    return !out.fail();
}

bool Projectile::ReadState(std::istream& in)
{
    if (!GameObject::ReadState(in) || !mTarget.Read(in))
        return false;
    StateLocale classic(in);
    float time = mTimeToImpact;
    uint32_t launcher = mLauncherId;
    Vector3 aimError = mAimError;
    ReadFloatLenient(in, time);
    in >> launcher >> aimError;
    if (in.fail()) {
        gLogStream << "Projectile: bad or short shell text state\n";
        gLogStream.Flush();
        return false;
    }
    if (!TakeFlight(time, aimError)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    mTimeToImpact = time;
    mLauncherId = launcher;
    mAimError = aimError;
    return true;
}

bool Projectile::TakeFlight(float& time, const Vector3& aimError)
{
    const char* field = "time to impact";
    const char* fault = std::isfinite(time) ? nullptr : "is not a finite number";
    if (fault == nullptr) {
        field = "aim error";
        fault = StoredOffsetFault(aimError);
    }
    if (fault != nullptr) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s " + field + " " + fault);
        return false;
    }
    // A shell never has more of its flight left than it had when fired: a
    // point target's distance; for an object target, or a shell whose
    // target is lost, the longest flight over the map from where it was
    // fired. A longer time would keep it in the air for hours or for ever.
    if (mTarget.mIsPosition) {
        time = std::min(time, (mTarget.mPoint - mPosition).Length() * kSecondsPerUnit);
        return true;
    }
    const float longest = LongestFlight(mPosition);
    if (time > longest) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s time to impact " + std::to_string(time) +
                " s is longer than any flight from where it was fired; it lands within " + std::to_string(longest) +
                " s");
        time = longest;
    }
    return true;
}
