/*
 * Drives, animates and draws a wheeled ground vehicle. The control calls end in WheeledDrive,
 * which turns the drive vector and heading into a body-frame acceleration and a torque. Move then
 * turns the wheels or runs the winter track, steps the net and extends the tread marks before the
 * base step. BindResources has to run first, since it fills the wheel points from which the marks
 * are laid.
 */
#include "units/Wheeled.h"

#include <cmath>
#include <new>

#include "app/GameApp.h"
#include "common/renderer/AnimatedTexture.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/KitModel.h"
#include "common/renderer/Material.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "core/Matrix3.h"
#include "terrain/Terrain.h"
#include "units/GroundDrive.h"
#include "units/TreadMark.h"
#include "units/TreadMarkTrail.h"
#include "units/Unit.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

const Vector3 kYAxis(0.0f, 1.0f, 0.0f);

int32_t CurrentSeason()
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->mSeason : Terrain::kSeasonSummer;
}

bool IsWinterMap()
{
    // Seasons other than summer and desert count as winter; without a terrain the season is
    // summer, so the answer is false.
    const int32_t season = CurrentSeason();
    return season != Terrain::kSeasonSummer && season != Terrain::kSeasonDesert;
}

} // namespace

Wheeled::Wheeled()
{
    mMaxVelocity = Vector3(kTemplateMaxSpeed, kTemplateMaxSpeed, kTemplateMaxSpeed);
    mMass = kTemplateMass;
    mMaxAcceleration = kDefaultMaxAcceleration;
    mFlags |= kFlagWheeled;
    MakeShadow(3.5f);
}

Wheeled::Wheeled(const Wheeled& other)
    : GroundVehicle(other), mCamoNet(other.mCamoNet)
{
    // The wheel parts and tread marks stay at their null defaults, so a clone never extends the
    // marks of its original.
    mTreadTime = 0.0f;
    // Set after the base copy, so a clone of a clone ends with the same body as a clone of the
    // template.
    mMaxVelocity = Vector3(kCloneMaxSpeed, kCloneMaxSpeed, kCloneMaxSpeed);
    mMass = kCloneMass;
    MakeShadow(3.5f);
}

// The marks stay in the world until their own lifetime ends.
Wheeled::~Wheeled() = default;

GameObject* Wheeled::Clone() const
{
    return new (std::nothrow) Wheeled(*this);
}

bool Wheeled::UsesWinterTrack() const
{
    // A prefix match: longer names that begin with HMMWV take the track too, while BindResources
    // compares the whole name.
    return IsWinterMap() && mGameName.StartsWith(String("HMMWV"));
}

void Wheeled::BindResources(FILE* file)
{
    Actor::BindResources(file);
    if (mModelKit == nullptr)
        return;
    // The x scale serves for all three axes of the wheel points.
    const float s = mScale.x;
    if (IsWinterMap() && mGameName == String("HMMWV")) {
        static constexpr const char* kDirtPoints[4][2] = {
            {"Dirt Point Front Left", "Reverse Dirt Point Front Left"},
            {"Dirt Point Front Right", "Reverse Dirt Point Front Right"},
            {"Dirt Point Back Right", "Reverse Dirt Point Back Right"},
            {"Dirt Point Back Left", "Reverse Dirt Point Back Left"},
        };
        for (int i = 0; i < 4; ++i)
            mWheelPoints[i] = grounddrive::PartMidpoint(*mModelKit, kDirtPoints[i][0], kDirtPoints[i][1], s);
        return;
    }
    static constexpr const char* kWheels[4] = {"Front Left Wheel", "Front Right Wheel", "Back Left Wheel",
                                               "Back Right Wheel"};
    for (int i = 0; i < 4; ++i)
        mWheelPoints[i] = mModelKit->GetPartPosition(String(kWheels[i]), 0, 0) * s;
}

// ---- drive ----

void Wheeled::SetSteering(float steering)
{
    // fmin and fmax drop a NaN operand, so a NaN input ends as the upper limit instead of
    // spreading into the state.
    mSteering = std::fmax(-kMaxSteering, std::fmin(kMaxSteering, steering));
    WheeledDrive();
}

void Wheeled::SetThrottle(float throttle)
{
    mThrottle = std::fmax(kMinThrottle, std::fmin(kMaxThrottle, throttle));
    WheeledDrive();
}

void Wheeled::ApplyControls(const Vector3&)
{
    if (!mAirborne && mDamageState != kDestroyed) {
        WheeledDrive();
        return;
    }
    // Without this reset the forces of the last driven step would go on acting on a vehicle in the
    // air or destroyed.
    mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
    mTorque = Vector3(0.0f, 0.0f, 0.0f);
}

void Wheeled::WheeledDrive()
{
    const Vector3& m = mDriveVector;
    const grounddrive::DriveAngles angles = grounddrive::ComputeAngles(mHeading, m, mDesiredHeading);
    const float offHeading = std::fabs(angles.toDesired);

    // Always driven: a wheeled vehicle has no turn on the spot. It goes
    // slower while it still has to turn to the desired heading.
    Vector3 acceleration = mWorldToBody.Rotate(m - GetWorldVelocity());
    // The halving starts at 22.5 degrees off the desired heading, the weaker compensation at 45.
    // With a forward gap of 10 and a forward speed of 10, the result is 10 + 27 = 37 when nearly
    // aligned, 5 + 27 = 32 at 30 degrees and 5 + 12 = 17 at 60.
    if (offHeading >= 0.125f * kPi)
        acceleration.x *= 0.5f;
    const float compensation = offHeading < 0.25f * kPi ? 0.9f : 0.4f;
    acceleration.x += 3.0f * compensation * mVelocity.x;
    acceleration.y *= 0.25f;
    acceleration.z = 0.0f;
    mAcceleration = acceleration;

    // A drive vector no longer than 3 asks for no turn, but the torque is still worked out from
    // the current turn rate.
    const float turn = m.Dot(m) > kStandingDriveSquared ? grounddrive::MovingTurn(angles) : 0.0f;
    const float shaped = grounddrive::ShapeTurn(turn, mMaxTurnRate);
    mTorque = MultiplyMatrix3Vector(mInertia, grounddrive::TurnAcceleration(shaped, mAngularVelocity.z));
}

// ---- animation ----

void Wheeled::Move(float dt)
{
    if (!mActive || mDamageState == kDestroyed)
        return;
    // Just the wheels and track depend on visible terrain; the net and the marks are stepped out
    // of sight as well.
    if (IsOnVisibleTerrain()) {
        if (UsesWinterTrack())
            UpdateWinterTrack(dt);
        else
            TurnWheels(dt);
    }
    mCamoNet = StepConcealmentPieces(mCamoNet, IsCamouflageInEffect(), dt);
    UpdateTreadMarks();
    Actor::Move(dt);
}

void Wheeled::UpdateTreadMarks()
{
    const bool idle = mTreadMarks[0] == nullptr && mTreadMarks[1] == nullptr && mTreadMarks[2] == nullptr &&
                      mTreadMarks[3] == nullptr;
    // A new pair waits until no slot holds a mark, so a mark still being laid is not replaced.
    // ExtendMark is called below with empty slots too and has to accept null.
    if (idle && treadmarks::ShouldStartPair(*this)) {
        mTreadMarks[0] = treadmarks::StartMark(*this);
        mTreadMarks[1] = treadmarks::StartMark(*this);
    }
    // The marks follow the two front wheels.
    treadmarks::ExtendMark(*this, mTreadMarks[0], mWheelPoints[0]);
    treadmarks::ExtendMark(*this, mTreadMarks[1], mWheelPoints[1]);
}

void Wheeled::UpdateWinterTrack(float dt)
{
    // The clock runs on distance, not time: it stands still with the vehicle and runs backwards in
    // reverse.
    mTreadTime += dt * mVelocity.x;
    Material* material = gRenderer.GetMaterial(mDamageState == kIntact ? "wtread.bmp" : "wtread2.bmp", true);
    if (material == nullptr)
        return;
    if (auto* texture = dynamic_cast<AnimatedTexture*>(material->mTexture)) {
        texture->Update(mTreadTime);
        mTreadTime = texture->mTime;
    }
}

void Wheeled::TurnWheels(float dt)
{
    if (mModelKit == nullptr)
        return;
    // A quarter of pi per unit travelled: at speed 8 and a step of 0.1 s the wheels turn 0.2 pi,
    // or 36 degrees.
    const float angle = kPi * mVelocity.x * dt * 0.25f;
    for (int i = 0; i < kWheelCount; ++i) {
        // Missing wheels are looked for again on every step.
        if (mWheelParts[i] == nullptr)
            mWheelParts[i] = mModelKit->FindPart(String(kWheelNames[i]));
        if (KitModel* wheel = mWheelParts[i]) {
            wheel->mOrientation *= Quat(kYAxis, angle);
            // Rounding in the repeated products would slowly distort the wheel if the quaternion
            // were not brought back to unit length.
            wheel->mOrientation.Normalize();
        }
    }
}

// ---- drawing ----

void Wheeled::Draw(int32_t pass)
{
    DrawShadow(pass, 50.0f, 30.0f);
    Actor::Draw(pass);
    DrawCamoNet();
}

bool Wheeled::IsCameraRiding() const
{
    const Observer* camera = WorldCamera();
    if (camera == nullptr || !camera->mZoomed || !camera->mFollowing || camera->mFollowUnitId != mOwnerUnitId)
        return false;
    const Unit* platoon = FindPlatoon();
    if (platoon == nullptr)
        return false;
    // The followed vehicle is taken to be the first one in slot order that is not destroyed, so
    // the search ends there whether or not it is this one.
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = platoon->GetVehicle(slot);
        if (vehicle != nullptr && vehicle->mDamageState != kDestroyed)
            return vehicle == this;
    }
    return false;
}

void Wheeled::DrawCamoNet()
{
    KitLibrary* kits = gGameApp != nullptr ? gGameApp->mKitLibrary : nullptr;
    // The library keeps the kit of the season it was first asked for.
    ModelKit* kit = kits != nullptr ? kits->GetModelKit(CamouflageKitName(CurrentSeason())) : nullptr;
    // The net also waits until the concealment delay has come down to exactly zero.
    if (mCamoNet <= 0.0f || kit == nullptr || mDamageState == kDestroyed || mConcealmentDelay != 0.0f ||
        IsCameraRiding())
        return;
    const Vector3 base(mPosition.x, mPosition.y, mPosition.z + mSupportCentre.z);
    DrawConcealmentRing(*kit, base, mCamoNet, 0.0f, {});
}
