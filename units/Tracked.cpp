/*
 * Turns a tracked vehicle's drive vector and desired heading into body acceleration and torque,
 * and keeps its visible extras going. The input setters and ApplyControls all end in TrackedDrive,
 * which overwrites mAcceleration and mTorque. Move steps the dig-in amount that DrawFortification
 * later reads, and runs the tread texture by the distance driven. Update lays a pair of tread
 * marks through the treadmarks functions, using the points found in BindResources.
 */
#include "units/Tracked.h"

#include <cmath>
#include <new>

#include "app/GameApp.h"
#include "common/renderer/AnimatedTexture.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/Material.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "core/DynamicArray.h"
#include "core/Matrix3.h"
#include "terrain/Terrain.h"
#include "units/GroundDrive.h"
#include "units/TreadMark.h"
#include "units/TreadMarkTrail.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// Whether the point lies inside the object: within its sphere and, turned
// into its body axes and divided by its scale, inside its model box.
bool ContainsPoint(const PhysicalObject& object, const Vector3& point)
{
    const Vector3 offset = point - object.mPosition;
    // The sphere test on squared lengths rejects distant points before the costlier rotation into
    // body axes.
    if (object.mRadius * object.mRadius < offset.Dot(offset))
        return false;
    const Vector3 body = object.mWorldToBody.Rotate(offset);
    const Vector3& s = object.mScale;
    // A zero scale on one axis would divide by zero below; such a flat object contains no point.
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f)
        return false;
    const Vector3 local(body.x / s.x, body.y / s.y, body.z / s.z);
    return object.mBoxMin.x <= local.x && local.x <= object.mBoxMax.x && object.mBoxMin.y <= local.y &&
           local.y <= object.mBoxMax.y && object.mBoxMin.z <= local.z && local.z <= object.mBoxMax.z;
}

} // namespace

Tracked::Tracked()
{
    mMaxVelocity = Vector3(kTemplateMaxSpeed, kTemplateMaxSpeed, kTemplateMaxSpeed);
    mMass = kTemplateMass;
    mMaxAcceleration = kDefaultMaxAcceleration;
    mFlags |= kFlagTracked;
    MakeShadow(4.2f);
}

// The tread material and both mark pointers are not copied: they start null, so the clone picks
// its own material and never extends the marks of the original.
Tracked::Tracked(const Tracked& other)
    : GroundVehicle(other), mDigIn(other.mDigIn), mLeftTreadPoint(other.mLeftTreadPoint),
      mRightTreadPoint(other.mRightTreadPoint)
{
    mMaxVelocity = Vector3(kCloneMaxSpeed, kCloneMaxSpeed, kCloneMaxSpeed);
    mMass = kCloneMass;
    MakeShadow(4.2f);
}

Tracked::~Tracked()
{
    mTreadMaterial = nullptr;
    mLeftTreadMark = nullptr;
    mRightTreadMark = nullptr;
}

GameObject* Tracked::Clone() const
{
    return new (std::nothrow) Tracked(*this);
}

void Tracked::BindResources(FILE* file)
{
    Actor::BindResources(file);
    // Without a model the tread points keep their earlier values; at zero, both marks would run
    // along the vehicle's own position.
    if (mModelKit == nullptr)
        return;
    mLeftTreadPoint = grounddrive::PartMidpoint(*mModelKit, "Dirt Point Back Left",
                                                "Reverse Dirt Point Front Left", mScale.x);
    mRightTreadPoint = grounddrive::PartMidpoint(*mModelKit, "Dirt Point Back Right",
                                                 "Reverse Dirt Point Front Right", mScale.x);
}

void Tracked::Update(float dt)
{
    Actor::Update(dt);
    // A new pair waits until both sides are finished. ExtendMark takes each pointer by reference
    // and nulls it when that mark ends, so one side may end before the other.
    if (mLeftTreadMark == nullptr && mRightTreadMark == nullptr && treadmarks::ShouldStartPair(*this)) {
        mLeftTreadMark = treadmarks::StartMark(*this);
        mRightTreadMark = treadmarks::StartMark(*this);
    }
    treadmarks::ExtendMark(*this, mLeftTreadMark, mLeftTreadPoint);
    treadmarks::ExtendMark(*this, mRightTreadMark, mRightTreadPoint);
}

// ---- drive ----

void Tracked::SetSteering(float steering)
{
    // The drive is worked out again at once, although TrackedDrive itself does not read the
    // steering value.
    mSteering = std::fmax(-kPi, std::fmin(kPi, steering));
    TrackedDrive();
}

void Tracked::SetThrottle(float throttle)
{
    mThrottle = std::fmax(kMinThrottle, std::fmin(kMaxThrottle, throttle));
    TrackedDrive();
}

void Tracked::ApplyControls(const Vector3&)
{
    if (!mAirborne && mDamageState != kDestroyed) {
        TrackedDrive();
        return;
    }
    // Cleared so that the accelerations of the last drive on the ground do not go on acting in the
    // air or on a wreck.
    mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
    mTorque = Vector3(0.0f, 0.0f, 0.0f);
}

void Tracked::TrackedDrive()
{
    const Vector3& m = mDriveVector;
    const Vector3 error = m - GetWorldVelocity();
    const grounddrive::DriveAngles angles = grounddrive::ComputeAngles(mHeading, m, mDesiredHeading);

    // Ahead, or behind a hull that already faces the desired way: drive
    // (forwards or backwards). Otherwise the vehicle turns on the spot.
    if (std::fabs(angles.toDrive) < 0.25f * kPi || angles.reversing) {
        Vector3 acceleration = mWorldToBody.Rotate(error);
        // Only a quarter of the sideways error is corrected and the vertical part is dropped, so
        // the drive never lifts the hull. With a body error of (8, 4, 1) and a forward speed of
        // 10, the result is x = 8 + 27 = 35, y = 1, z = 0.
        acceleration.y *= 0.25f;
        acceleration.z = 0.0f;
        // Makes up for most of the ground drag PhysicalObject applies.
        acceleration.x += 3.0f * 0.9f * mVelocity.x;
        mAcceleration = acceleration;
    } else {
        mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
    }

    // The limit is on the squared length, so a drive vector shorter than about 0.95 counts as
    // standing, and the hull then turns to its desired heading instead of the drive direction.
    const bool moving = m.Dot(m) > 0.9f;
    const float turn = grounddrive::ShapeTurn(moving ? grounddrive::MovingTurn(angles) : angles.toDesired,
                                              mMaxTurnRate);
    // The inertia turns the angular acceleration into a torque; the present yaw rate goes in along
    // with the wanted turn.
    mTorque = MultiplyMatrix3Vector(mInertia, grounddrive::TurnAcceleration(turn, mAngularVelocity.z));
}

// ---- animation ----

void Tracked::Move(float dt)
{
    mDigIn = StepConcealmentPieces(mDigIn, IsFortificationInEffect(), dt);
    UpdateTreadTexture(dt);
    Actor::Move(dt);
}

void Tracked::UpdateTreadTexture(float dt)
{
    if (!IsOnVisibleTerrain() || gRenderer.mMinimized)
        return;
    // Time advances with the distance driven: 10 units a second for 0.05 s adds 0.5. Reversing
    // runs it backwards, and at rest it stands still.
    mTreadTime += dt * mVelocity.x;
    // The name is chosen only while the pointer is null, so damage taken later does not change the
    // tread here. If the renderer returns no material, the next step tries again.
    if (mTreadMaterial == nullptr) {
        const Terrain* terrain = WorldTerrain();
        const int32_t season = terrain != nullptr ? terrain->mSeason : Terrain::kSeasonSummer;
        const bool summerTread = season == Terrain::kSeasonSummer || season == Terrain::kSeasonDesert;
        const bool damaged = mDamageState != kIntact;
        const char* name = summerTread ? (damaged ? "ftread2.bmp" : "ftread.bmp")
                                       : (damaged ? "wtread2.bmp" : "wtread.bmp");
        mTreadMaterial = gRenderer.GetMaterial(name, true);
        if (mTreadMaterial == nullptr)
            return;
    }
    if (auto* texture = dynamic_cast<AnimatedTexture*>(mTreadMaterial->mTexture)) {
        texture->Update(mTreadTime);
        // The time is read back so that the vehicle continues from the value the texture holds
        // after its update.
        mTreadTime = texture->mTime;
    }
}

// ---- drawing ----

void Tracked::Draw(int32_t pass)
{
    DrawShadow(pass, 55.0f, 35.0f);
    Actor::Draw(pass);
    DrawFortification();
}

void Tracked::DrawFortification()
{
    KitLibrary* kits = gGameApp != nullptr ? gGameApp->mKitLibrary : nullptr;
    // The library loads the shared kit on the first drawing and keeps it;
    // a failed load is tried again next time.
    ModelKit* kit = kits != nullptr ? kits->GetModelKit(kFortifyKitName) : nullptr;
    if (mDigIn <= 0.0f || kit == nullptr || mDamageState == kDestroyed || mConcealmentDelay != 0.0f)
        return;
    const Vector3 base(mPosition.x, mPosition.y, mPosition.z + mSupportCentre.z - 2.0f);
    // The box's lower y edge is the outer side of a piece. Where it is negative, the factor -1.5
    // below makes a positive search distance: -20 gives 30.
    const float outerY = kit->GetBoundingBox(0, 0).mMin.y * mScale.y;

    DynamicArray<PhysicalObject*> nearby(8);
    if (ObjectManager* objects = WorldObjects())
        objects->QueryCollisionBands(nearby, mPosition, -1.5f * outerY);
    // The callback returns true when the outer point is taken. The vehicle itself is passed over,
    // or its own box could block its ring; without an object manager the list is empty and nothing
    // blocks.
    DrawConcealmentRing(*kit, base, mDigIn, outerY, [&](const Vector3& outer) {
        for (int i = 0; i < nearby.mCount; ++i) {
            const PhysicalObject* other = nearby.At(i);
            if (other != nullptr && other != this && ContainsPoint(*other, outer))
                return true;
        }
        return false;
    });
}
