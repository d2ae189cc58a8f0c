// The weapon's per-tick aiming: firing sound upkeep, the bearing to turn to,
// the rotator and elevator steps and the ballistic solve.
#include <cmath>
#include <cstdio>
#include <string>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "core/Angles.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/RandomGenerator.h"
#include "game/GameEvents.h"
#include "sound/Sound3DBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"
#include "world/WorldSettings.h"

namespace {

constexpr int kTextLevel = 100;
constexpr int32_t kStrategicView = 1;
constexpr float kFiringSoundRamp = 5.0f;
// On-target tolerances (radians).
constexpr float kAimTolerance = 0.1f;
constexpr float kMissileRotatorTolerance = 0.25f;
constexpr float kMissileElevatorTolerance = 0.5f;
// Ballistic solve: the drop tolerance and the smallest step of the search.
constexpr float kDropTolerance = 5.0f;
constexpr float kSmallestStep = 0.01f;
// Self-propelled artillery fires high angle.
constexpr int32_t kArtilleryCategory = 3;

// One wrap into [-pi, pi] of a difference of two angles each in [-pi, pi].
float WrapOnce(float angle)
{
    if (angle >= kPi)
        angle -= kTwoPi;
    else if (angle <= -kPi)
        angle += kTwoPi;
    return angle;
}

bool IsMissileKind(int32_t kind)
{
    return kind == kWeaponMissile || kind == kWeaponSelectiveMissile;
}

void ShowPanelLine(const char* text)
{
    TheGameEvents().TextLine(text, kTextLevel);
}

// Turns an orientation by angle about axis and normalises it.
void Turn(Quat& orientation, const Vector3& axis, float angle)
{
    orientation *= Quat(axis, angle);
    orientation.Normalize();
}

void TurnAboutZ(Quat& orientation, float angle)
{
    Turn(orientation, Vector3::kZAxis, angle);
}

} // namespace

void Weapon::Update(float dt)
{
    if (!mAttached)
        return;
    mRotatorOnTarget = false;
    mElevatorOnTarget = false;
    Actor* vehicle = GetOwner();
    if (vehicle == nullptr)
        return;
    UpdateFiringSound(*vehicle);
    if (!vehicle->mActive || vehicle->mDamageState == PhysicalObject::kDestroyed)
        return;
    // The parts' angles once per update: the aim and the steps read them
    // until the rotator turns.
    const PartAngles angles{GetPartHeading(), GetPartPitch()};
    ChooseBearing(*vehicle, angles);
    mDesiredYaw = WrapTurn(mDesiredYaw);
    StepRotator(*vehicle, dt, angles.heading);
    // A rotator that is also the elevator has just turned.
    StepElevator(*vehicle, dt, mElevatorPart == mRotatorPart ? GetPartPitch() : angles.pitch);
}

float Weapon::FiringVolume()
{
    float volume = static_cast<float>(WorldOptions().m3DSoundVolume);
    if (gGameApp != nullptr && gGameApp->mViewMode == kStrategicView)
        volume *= 0.5f;
    return volume;
}

void Weapon::UpdateFiringSound(Actor& vehicle)
{
    if (mFiringSoundBuffer == nullptr)
        return;
    if (!mFiringSoundBuffer->IsPlaying()) {
        // The sound manager takes finished sounds back itself.
        mFiringSoundBuffer = nullptr;
        return;
    }
    if (vehicle.mActive && vehicle.mDamageState != PhysicalObject::kDestroyed) {
        if (auto* placed = dynamic_cast<Sound3DBuffer*>(mFiringSoundBuffer))
            placed->SetPosition(mPosition, false);
        mFiringSoundBuffer->mFadeTarget = FiringVolume();
        mFiringSoundBuffer->FadeVolume(kFiringSoundRamp);
        return;
    }
    if (ZemvaraSoundManager* sounds = WorldSounds())
        sounds->ReleaseSound(mFiringSoundBuffer);
    mFiringSoundBuffer = nullptr;
}

void Weapon::ChooseBearing(Actor& vehicle, const PartAngles& angles)
{
    if (vehicle.mTarget.IsEngageable()) {
        AimAtTarget(vehicle, angles);
        return;
    }
    ObjectManager* objects = WorldObjects();
    Unit* platoon = objects != nullptr ? objects->FindUnit(vehicle.mOwnerUnitId) : nullptr;
    if (platoon == nullptr)
        return;
    mDesiredYaw = platoon->mHeading - vehicle.mHeading +
                  IdleOffset(platoon->mFormation, platoon->GetVehicleSlot(vehicle.mId));
    mDesiredPitch = 0.0f;
}

void Weapon::AimAtTarget(Actor& vehicle, const PartAngles& angles)
{
    const Vector3 r = vehicle.mTarget.GetPosition() - vehicle.mPosition;
    Vector3 targetVelocity(0.0f, 0.0f, 0.0f);
    if (!vehicle.mTarget.mIsPosition) {
        ObjectManager* objects = WorldObjects();
        const PhysicalObject* target = objects != nullptr ? objects->FindCollidable(vehicle.mTarget.mObjectId) : nullptr;
        if (target != nullptr)
            targetVelocity = target->GetWorldVelocity();
    }
    const Vector3 v = targetVelocity - vehicle.GetWorldVelocity();
    const bool direct = vehicle.GetCategory() != kArtilleryCategory || mKind == kWeaponMachineGun;
    Solve(r, v, direct, angles, vehicle.mHeading, mDesiredPitch, mDesiredYaw);
}

bool Weapon::RotatorMayMove() const
{
    return !mFixedRotator && (!mMountedOnMainWeapon || mSlavedToMainWeapon);
}

void Weapon::FindNamedPart(Actor& vehicle, const String& name, KitModel*& part)
{
    if (part != nullptr)
        return;
    // Called every update while the part is missing: a weapon without the
    // part (no name) costs one test.
    const char* text = name;
    if (text == nullptr || text[0] == '\0')
        return;
    part = vehicle.mModelKit->FindPart(name);
    if (part == nullptr && name.Length() > 2 && vehicle.mDamageState != PhysicalObject::kDestroyed)
        ShowMissingPart(vehicle, name);
}

void Weapon::ShowMissingPart(Actor& vehicle, const String& name) const
{
    char line[160];
    std::snprintf(line, sizeof line, "Missing %s for %s %d %d", NameText(name), NameText(vehicle.mTemplateName),
                  vehicle.mLevelOfDetail, vehicle.mDamageState);
    ShowPanelLine(line);
    // The panel line comes on every update or shot; the log keeps one.
    if (!vehicle.mMissingPartsLogged.insert(NameText(name)).second)
        return;
    LogLine(std::string("Weapon: ") + NameText(mTemplateName) + " of vehicle " + std::to_string(vehicle.mId) + " (" +
            NameText(vehicle.mTemplateName) + ") finds no part \"" + NameText(name) + "\" in its kit (variant " +
            std::to_string(vehicle.mLevelOfDetail) + ", damage " + std::to_string(vehicle.mDamageState) + ")");
}

const char* Weapon::NameText(const String& name)
{
    const char* text = name;
    return text != nullptr ? text : "";
}

// False (after the panel line) when the vehicle has no kit to find parts in.
bool Weapon::HasKit(Actor& vehicle)
{
    if (vehicle.mModelKit != nullptr)
        return true;
    char line[160];
    std::snprintf(line, sizeof line, "Missing model kit for %s %d %d", NameText(vehicle.mTemplateName),
                  vehicle.mLevelOfDetail, vehicle.mDamageState);
    ShowPanelLine(line);
    return false;
}

KitModel* Weapon::FindSlavedPart(Actor& vehicle, bool rotator)
{
    KitModel*& slaved = rotator ? mSlavedRotatorPart : mSlavedElevatorPart;
    if (slaved != nullptr)
        return slaved;
    Weapon* first = vehicle.mWeapons[0];
    if (first == this) {
        mSlavedToMainWeapon = false;
        mMountedOnMainWeapon = false;
        return nullptr;
    }
    if (first != nullptr && vehicle.mModelKit != nullptr) {
        const String& name = rotator ? first->mRotatorName : first->mElevatorName;
        if (name.Length() > 0)
            slaved = vehicle.mModelKit->FindPart(name);
    }
    return slaved;
}

void Weapon::StepRotator(Actor& vehicle, float dt, float current)
{
    float result = 0.0f;
    const bool mayMove = RotatorMayMove() && mRotatorRate != 0.0f;
    if (mayMove) {
        if (!HasKit(vehicle))
            return;
        FindNamedPart(vehicle, mRotatorName, mRotatorPart);
    }
    if (mSlavedToMainWeapon) {
        if (const KitModel* slaved = FindSlavedPart(vehicle, true))
            current += mSlavedYawMemo.Get(slaved->mOrientation, YawOf);
    }
    if (mRotatorPart == nullptr) {
        result = current;
    } else if (mayMove) {
        float delta = WrapOnce(mDesiredYaw - current);
        // When the short way runs into a limit (limits of -180 and 180
        // degrees meet behind the turret) the turret turns the long way
        // round inside its limits; pressed against the limit it would stay
        // there for as long as its target lies across it.
        if (current + delta > mRotatorMax || current + delta < mRotatorMin) {
            const float other = delta > 0.0f ? delta - kTwoPi : delta + kTwoPi;
            if (current + other >= mRotatorMin && current + other <= mRotatorMax)
                delta = other;
        }
        RandomGenerator* random = WorldRandom();
        // Two draws: the turn rate differs a little each way and each tick.
        const float left = (random != nullptr ? random->Spread(0.8f, 0.2f) : 0.8f) * mRotatorRate * dt;
        const float right = (random != nullptr ? random->Spread(0.8f, 0.2f) : 0.8f) * mRotatorRate * dt;
        if (delta > left)
            delta = left;
        if (delta < -right)
            delta = -right;
        float turned = current + delta;
        if (turned >= mRotatorMax)
            turned = mRotatorMax;
        if (turned <= mRotatorMin)
            turned = mRotatorMin;
        mRotatorTurns.Apply(mRotatorPart->mOrientation, turned - current, TurnAboutZ);
        result = turned;
    }
    const float tolerance = IsMissileKind(mKind) ? kMissileRotatorTolerance : kAimTolerance;
    // Both bearings lie in [-pi, pi]: one each side of the back is on target too.
    mRotatorOnTarget = std::fabs(WrapOnce(result - mDesiredYaw)) < tolerance;
}

void Weapon::StepElevator(Actor& vehicle, float dt, float current)
{
    if ((!mMountedOnMainWeapon || mSlavedToMainWeapon) && mElevatorRate != 0.0f) {
        if (!HasKit(vehicle))
            return;
        FindNamedPart(vehicle, mElevatorName, mElevatorPart);
    }
    if (mSlavedToMainWeapon) {
        if (const KitModel* slaved = FindSlavedPart(vehicle, false))
            current += mSlavedPitchMemo.Get(slaved->mOrientation, PitchOf);
    }
    float result = current;
    if (mElevatorPart != nullptr) {
        float delta = WrapOnce(mDesiredPitch - current);
        const float limit = mElevatorRate * dt;
        if (delta > limit)
            delta = limit;
        if (delta < -limit)
            delta = -limit;
        float raised = current + delta;
        if (raised >= mElevatorMax)
            raised = mElevatorMax;
        if (raised <= mElevatorMin)
            raised = mElevatorMin;
        // The part's y axis points to the left: raising is a negative turn.
        if (raised != current)
            Turn(mElevatorPart->mOrientation, Vector3::kYAxis, -(raised - current));
        result = raised;
    }
    const float tolerance = IsMissileKind(mKind) ? kMissileElevatorTolerance : kAimTolerance;
    mElevatorOnTarget = std::fabs(result - mDesiredPitch) < tolerance;
}

float Weapon::YawError(const Vector3& direction)
{
    const Actor* vehicle = GetOwner();
    return YawError(direction, vehicle != nullptr ? vehicle->mHeading : 0.0f, GetPartHeading());
}

float Weapon::YawError(const Vector3& direction, float vehicleHeading, float partHeading)
{
    const float relative = WrapOnce(std::atan2(direction.y, direction.x) - vehicleHeading);
    return WrapOnce(relative - partHeading);
}

float Weapon::EstimateFlightTime(const Vector3& r, const Vector3& v, float angle)
{
    const Actor* vehicle = GetOwner();
    return EstimateFlightTime(r, v, angle, {GetPartHeading(), GetPartPitch()},
                              vehicle != nullptr ? vehicle->mHeading : 0.0f);
}

float Weapon::EstimateFlightTime(const Vector3& r, const Vector3& v, float angle, const PartAngles& angles,
                                 float vehicleHeading)
{
    return EstimateFlightTime(r, r.Length(), std::fabs(YawError(r, vehicleHeading, angles.heading)), v, angle, angles,
                              vehicleHeading);
}

float Weapon::EstimateFlightTime(const Vector3& r, float reach, float turn, const Vector3& v, float angle,
                                 const PartAngles& angles, float vehicleHeading) const
{
    const float horizontal = kMuzzleSpeed * std::cos(angle);
    const float pitchTime = std::fabs(angle - angles.pitch) * mElevatorRate;
    const float t = reach / horizontal + turn * mRotatorRate + pitchTime;
    const Vector3 p = r + t * v;
    return p.Length() / horizontal + std::fabs(YawError(p, vehicleHeading, angles.heading)) * mRotatorRate +
           pitchTime;
}

bool Weapon::SolveBallistic(const Vector3& r, const Vector3& v, bool direct, float& pitch, float& yaw)
{
    const Actor* vehicle = GetOwner();
    return Solve(r, v, direct, {GetPartHeading(), GetPartPitch()}, vehicle != nullptr ? vehicle->mHeading : 0.0f,
                 pitch, yaw);
}

bool Weapon::Solve(const Vector3& r, const Vector3& v, bool direct, const PartAngles& angles, float vehicleHeading,
                   float& pitch, float& yaw)
{
    const float g = PhysicalObject::kGravity;
    float a = r.z < 0.0f ? 0.0f : kPi / 4.0f;
    // Both estimates start from r: its length and bearing once.
    const float reach = r.Length();
    const float turn = std::fabs(YawError(r, vehicleHeading, angles.heading));
    const float t = EstimateFlightTime(r, reach, turn, v, a, angles, vehicleHeading);
    const float zt = r.z + t * v.z;
    const float threshold = direct ? kPi / 32.0f : kPi / 4.0f;
    // A search on the angle with t kept from the first estimate.
    auto drop = [&](float angle) { return (kMuzzleSpeed * std::sin(angle) + g * t / 2.0f) * t; };
    for (float step = kPi / 4.0f; step > kSmallestStep; step *= 0.5f) {
        const float z = drop(a);
        if (std::fabs(z - zt) < kDropTolerance)
            break;
        if (a <= threshold)
            a += z < zt ? step : -step;
        else if (direct)
            a -= step;
        else
            a += z >= zt ? step : -step;
    }
    const float t2 = EstimateFlightTime(r, reach, turn, v, a, angles, vehicleHeading);
    const Vector3 p = r + t2 * v;
    pitch = direct ? a / 2.0f : (a + kPi / 4.0f) / 2.0f;
    yaw = YawError(p, vehicleHeading, angles.heading) + angles.heading;
    return std::fabs(drop(a) - zt) < kDropTolerance;
}
