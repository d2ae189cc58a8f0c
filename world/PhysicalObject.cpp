/*
 * Moves, grounds, saves and draws a rigid body whose velocity, acceleration and torque are held in
 * its own axes while its position and orientation are in world axes. BindResources takes a model
 * kit and UpdateBounds derives from its box the radius, inertia and support points that the later
 * steps rely on. Each Update of a body not at rest gathers controls, then gravity and drag, then
 * integrates them, and GroundStep decides whether it is airborne, resting on the terrain or
 * finished moving. The readers and writers of state must keep one field order in pairs, text with
 * text and binary with binary. Draw computes a pose of its own from the terrain surface and leaves
 * the simulated one alone.
 */
#include "world/PhysicalObject.h"

#include <cmath>
#include <new>
#include <string>

#include "common/renderer/DirectionalLight.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/StoredPlace.h"
#include "core/Transform.h"
#include "platform/ddraw/D3D.h"
#include "terrain/Terrain.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"
#include "world/PickIndex.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

// 1/12 of the solid box's inertia, as this float.
constexpr float kOneTwelfth = 0.083333336f;
// A determinant at or below this leaves the inverse inertia the identity.
constexpr float kSingularInertia = 0.0001f;
// Speeds below these are zero (units and radians per second).
constexpr float kSmallSpeed = 0.0001f;
constexpr float kSmallSpin = 0.001f;
// Squared lengths of motion below this count as at rest.
constexpr float kRestSquared = 0.01f;
// A ground vehicle whose ground drops by more than this (and more steeply
// than kRunOffSlope) in one step has run off a bridge deck.
constexpr float kRunOffDrop = 25.0f;
// Three units down for one across is a slope of about 72 degrees.
constexpr float kRunOffSlope = 3.0f;

// The twelve edges of the box over corners numbered by bits x = 1, y = 2,
// z = 4.
constexpr uint16_t kDebugBoxEdges[PhysicalObject::kDebugBoxIndexCount] = {
    0, 1, 1, 3, 3, 2, 2, 0, 2, 6, 6, 4, 4, 5, 5, 7, 7, 6, 7, 3, 1, 5, 4, 0,
};

// This is the inverse rotation only for a quaternion of unit length, which is why Integrate
// normalizes the orientation before it takes the conjugate.
Quat Conjugate(const Quat& q)
{
    return Quat(-q.x, -q.y, -q.z, q.w);
}

Vector3 Multiply(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}

float Square(float v)
{
    return v * v;
}

// The limit must not be negative: Clamp(0, -5) would return -5 and set a resting body moving.
float Clamp(float v, float limit)
{
    if (v > limit)
        return limit;
    if (v < -limit)
        return -limit;
    return v;
}

float ZeroIfSmall(float v)
{
    return std::fabs(v) < kSmallSpeed ? 0.0f : v;
}

Color Yellow()
{
    Color c;
    c.Set(255, 255, 0, 255);
    return c;
}

} // namespace

// The support face starts at 3, the top. An upright body finds -3 on its first ChooseSupportFace,
// sees a change and so computes its contact points and support centre; starting at -3 would leave
// them at zero.
PhysicalObject::PhysicalObject()
    : mAtRest(true), mDynamic(true), mAirborne(false), mMass(50.0f), mVelocity(0.0f, 0.0f, 0.0f),
      mMaxVelocity(1000.0f, 1000.0f, 1000.0f), mAcceleration(0.0f, 0.0f, 0.0f), mMaxAcceleration(10.0f),
      mAngularVelocity(0.0f, 0.0f, 0.0f), mMaxAngularVelocity(kTwoPi, kTwoPi, kTwoPi),
      mAngularMomentum(0.0f, 0.0f, 0.0f), mTorque(0.0f, 0.0f, 0.0f), mDamageState(kIntact), mWasAirborne(false),
      mBoundingRadius(1.0f), mHeight(1.0f), mMotionFlags(kMotionRespond | kMotionCollider),
      mSupportCentre(0.0f, 0.0f, 0.0f), mSupportFace(3), mDetectability(1.0f), mModelKit(nullptr), mArmour{},
      mMaxHitPoints(300), mHitPoints(300), mLastPosition(mPosition)
{
    mFlags |= kFlagPhysicalObject;
    for (Vector3& point : mContactPoints)
        point = Vector3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kDebugBoxIndexCount; ++i)
        mDebugBoxIndices[i] = kDebugBoxEdges[i];
    // Bits 1, 2 and 4 of the corner number pick the maximum in x, y and z, matching the numbering
    // in kDebugBoxEdges. Corner 5, for example, is (max x, min y, max z).
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner((i & 1) ? mBoxMax.x : mBoxMin.x, (i & 2) ? mBoxMax.y : mBoxMin.y,
                             (i & 4) ? mBoxMax.z : mBoxMin.z);
        mDebugBoxVertices[i].SetPosition(corner.x, corner.y, corner.z);
        mDebugBoxVertices[i].SetColor(Yellow());
    }
}

// The copy takes the bounds and motion but not the model kit, so it draws no model until
// BindResources gives it one of its own.
PhysicalObject::PhysicalObject(const PhysicalObject& other)
    : VisibleObject(other), mAtRest(other.mAtRest), mDynamic(other.mDynamic), mAirborne(other.mAirborne),
      mMass(other.mMass), mVelocity(other.mVelocity), mMaxVelocity(other.mMaxVelocity),
      mAcceleration(other.mAcceleration), mMaxAcceleration(other.mMaxAcceleration),
      mWorldToBody(other.mWorldToBody), mAngularVelocity(other.mAngularVelocity),
      mMaxAngularVelocity(other.mMaxAngularVelocity), mAngularMomentum(other.mAngularMomentum),
      mTorque(other.mTorque), mInertia(other.mInertia), mInverseInertia(other.mInverseInertia),
      mDamageState(other.mDamageState), mWasAirborne(other.mWasAirborne), mBoundingRadius(other.mBoundingRadius),
      mHeight(other.mHeight), mMotionFlags(other.mMotionFlags), mSupportCentre(other.mSupportCentre),
      mSupportFace(other.mSupportFace), mDetectability(other.mDetectability), mModelKit(nullptr),
      mMaxHitPoints(other.mMaxHitPoints), mHitPoints(other.mHitPoints), mLastPosition(other.mLastPosition)
{
    for (int i = 0; i < 4; ++i)
        mContactPoints[i] = other.mContactPoints[i];
    for (int i = 0; i < kSectorCount; ++i)
        mArmour[i] = other.mArmour[i];
    for (int i = 0; i < 8; ++i)
        mDebugBoxVertices[i] = other.mDebugBoxVertices[i];
    for (int i = 0; i < kDebugBoxIndexCount; ++i)
        mDebugBoxIndices[i] = other.mDebugBoxIndices[i];
}

PhysicalObject::~PhysicalObject()
{
    // Only a registered object is in the manager's lists, and the manager may already be gone when
    // the object is destroyed.
    ObjectManager* manager = WorldObjects();
    if (mRegistered && manager != nullptr) {
        NotePickRemoved(*this);
        DynamicArray<PhysicalObject*>& all = manager->mPhysicalObjects;
        for (int32_t i = 0; i < all.mCount; ++i) {
            if (all.mData[i] != this)
                continue;
            // The later entries move down one place, which keeps the order of the array, and the
            // freed last slot is cleared so that no pointer to this object stays behind.
            for (int32_t k = i + 1; k < all.mCount; ++k)
                all.mData[k - 1] = all.mData[k];
            all.mData[--all.mCount] = nullptr;
            break;
        }
        manager->mMovers.remove(this);
        manager->mStaticColliders.remove(this);
    }
    UnwatchFromForces();
    // The kit is only let go of here, not deleted.
    mModelKit = nullptr;
}

// Returns null when memory runs out, and the caller owns the result. A derived class needs its own
// override, or its clone would be a plain PhysicalObject.
GameObject* PhysicalObject::Clone() const
{
    return new (std::nothrow) PhysicalObject(*this);
}

// ---- template and state ----

bool PhysicalObject::ReadTemplate(FILE* file)
{
    if (!VisibleObject::ReadTemplate(file))
        return false;
    int32_t hitPoints = 0;
    if (!ReadTemplateFloat(file, mMass))
        return false;
    // The body uses three times the mass in the template, so 10 in the file becomes 30.
    // UpdateBounds builds the inertia from this mass, so the template has to be read before the
    // resources are bound.
    mMass *= 3.0f;
    if (!ReadTemplateUInt32(file, mMotionFlags))
        return false;
    for (int32_t& armour : mArmour) {
        if (!ReadTemplateInt32(file, armour))
            return false;
    }
    if (!ReadTemplateInt32(file, hitPoints))
        return false;
    // A new object starts with full hit points.
    mMaxHitPoints = hitPoints;
    mHitPoints = hitPoints;
    if (!ReadTemplateFloat(file, mDetectability) || !ReadTemplateInt32(file, mDamageState))
        return false;
    // A provisional radius, replaced by the model's own once UpdateBounds has a valid box.
    mBoundingRadius = 2.0f;
    return true;
}

bool PhysicalObject::ReadState(std::istream& in)
{
    if (!VisibleObject::ReadState(in))
        return false;
    StateLocale classic(in);
    // The order of these reads is the file format and has to match DumpState line for line.
    ReadStateTextFlag(in, mAtRest);
    ReadStateTextFlag(in, mDynamic);
    ReadStateTextFlag(in, mAirborne);
    ReadFloatLenient(in, mMass);
    in >> mVelocity >> mMaxVelocity >> mAcceleration;
    ReadFloatLenient(in, mMaxAcceleration);
    in >> mWorldToBody >> mAngularVelocity >> mMaxAngularVelocity >> mAngularMomentum >> mTorque;
    in >> mInertia >> mInverseInertia >> mDamageState;
    // This tests fail() and not good(), because reading a number that ends the text can set the
    // end-of-file bit without any error.
    if (in.fail())
        return false;
    const char* field = nullptr;
    if (const char* fault = StoredMotionFault(field)) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s " + field + " " + fault);
        // The numbers parsed well but cannot be used, so the stream is failed by hand, and a
        // caller that looks only at the stream also stops. The members already hold the refused
        // values at this point, so the object must not be stepped after a false return.
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

bool PhysicalObject::DumpState(std::ostream& out)
{
    if (!VisibleObject::DumpState(out))
        return false;
    StateLocale classic(out);
    // Hit points, armour, bounds and support points are not in this part of the state. A new field
    // here needs the same place in ReadState, and the binary pair has its own copy of the order.
    WriteStateLine(out, mAtRest ? 1 : 0);
    WriteStateLine(out, mDynamic ? 1 : 0);
    WriteStateLine(out, mAirborne ? 1 : 0);
    WriteStateFloatLine(out, mMass);
    WriteStateLine(out, mVelocity);
    WriteStateLine(out, mMaxVelocity);
    WriteStateLine(out, mAcceleration);
    WriteStateFloatLine(out, mMaxAcceleration);
    WriteStateLine(out, mWorldToBody);
    WriteStateLine(out, mAngularVelocity);
    WriteStateLine(out, mMaxAngularVelocity);
    WriteStateLine(out, mAngularMomentum);
    WriteStateLine(out, mTorque);
    WriteStateLine(out, mInertia);
    WriteStateLine(out, mInverseInertia);
    WriteStateLine(out, mDamageState);
    return true;
}

bool PhysicalObject::LoadState(std::istream& in)
{
    if (!VisibleObject::LoadState(in))
        return false;
    // Binary fields have no separators, so one field read out of step with SaveState would shift
    // all that follow it.
    ReadStateFlag(in, mAtRest);
    ReadStateFlag(in, mDynamic);
    ReadStateFlag(in, mAirborne);
    ReadFloatBinary(in, mMass);
    ReadVector3(in, mVelocity);
    ReadVector3(in, mMaxVelocity);
    ReadVector3(in, mAcceleration);
    ReadFloatBinary(in, mMaxAcceleration);
    ReadQuat(in, mWorldToBody);
    ReadVector3(in, mAngularVelocity);
    ReadVector3(in, mMaxAngularVelocity);
    ReadVector3(in, mAngularMomentum);
    ReadVector3(in, mTorque);
    ReadMatrix3Binary(in, mInertia);
    ReadMatrix3Binary(in, mInverseInertia);
    ReadStateInt32(in, mDamageState);
    if (!in.good())
        return false;
    // The check runs after the whole part has been read, so the members have been overwritten even
    // when it returns false.
    const char* field = nullptr;
    if (const char* fault = StoredMotionFault(field)) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s " + field + " " + fault);
        return false;
    }
    return true;
}

// Returns the first fault found, or null. The field name is set before each test, so on a fault it
// names the culprit for the log line, and it is cleared at the end when there is none.
const char* PhysicalObject::StoredMotionFault(const char*& field) const
{
    // What the step moves the body by: bounded. What it only scales or
    // limits by: finite.
    field = "velocity";
    if (const char* fault = StoredSpeedFault(mVelocity))
        return fault;
    field = "spin";
    if (const char* fault = StoredSpinFault(mAngularVelocity))
        return fault;
    field = "body rotation";
    if (const char* fault = StoredOrientationFault(mWorldToBody))
        return fault;
    // The limits clamp the motion each step: a negative or vast one would
    // hand the body the speed it was meant to cap.
    const struct
    {
        const char* name;
        const char* fault;
    } limits[] = {
        {"velocity limit", StoredLimitFault(mMaxVelocity, kFastestSpeed)},
        {"spin limit", StoredLimitFault(mMaxAngularVelocity, kFastestSpin)},
        {"acceleration limit", StoredLimitFault(mMaxAcceleration, kFastestAcceleration)},
    };
    for (const auto& limit : limits) {
        field = limit.name;
        if (limit.fault != nullptr)
            return limit.fault;
    }
    const struct
    {
        const char* name;
        const Vector3& value;
    } vectors[] = {
        {"acceleration", mAcceleration},
        {"angular momentum", mAngularMomentum},
        {"torque", mTorque},
    };
    for (const auto& v : vectors) {
        field = v.name;
        if (!IsFinite(v.value))
            return "is not a finite number";
    }
    // The mass is only multiplied into the inertia here, never divided by, so being finite is all
    // that is asked of it.
    field = "mass";
    if (!std::isfinite(mMass))
        return "is not a finite number";
    const struct
    {
        const char* name;
        const Matrix3& value;
    } matrices[] = {{"inertia", mInertia}, {"inverse inertia", mInverseInertia}};
    // The two matrices are tested for finite elements only, not for being inverses of each other.
    for (const auto& m : matrices) {
        field = m.name;
        for (const auto& row : m.value.m)
            for (float v : row)
                if (!std::isfinite(v))
                    return "is not a finite number";
    }
    field = nullptr;
    return nullptr;
}

bool PhysicalObject::SaveState(std::ostream& out)
{
    if (!VisibleObject::SaveState(out))
        return false;
    WriteStateFlag(out, mAtRest);
    WriteStateFlag(out, mDynamic);
    WriteStateFlag(out, mAirborne);
    WriteFloatBinary(out, mMass);
    WriteVector3(out, mVelocity);
    WriteVector3(out, mMaxVelocity);
    WriteVector3(out, mAcceleration);
    WriteFloatBinary(out, mMaxAcceleration);
    WriteQuat(out, mWorldToBody);
    WriteVector3(out, mAngularVelocity);
    WriteVector3(out, mMaxAngularVelocity);
    WriteVector3(out, mAngularMomentum);
    WriteVector3(out, mTorque);
    WriteMatrix3Binary(out, mInertia);
    WriteMatrix3Binary(out, mInverseInertia);
    WriteStateInt32(out, mDamageState);
    return out.good();
}

float PhysicalObject::GetDetectability()
{
    return mDetectability;
}

// ---- registration ----

void PhysicalObject::Register()
{
    // A second call does nothing, which keeps the object from being listed twice.
    if (mRegistered)
        return;
    VisibleObject::Register();
    ObjectManager* manager = WorldObjects();
    // The base class decides whether the registration holds; if it did not, this object must not
    // enter the lists, because the destructor takes it out only when mRegistered is set.
    if (!mRegistered || manager == nullptr)
        return;
    DynamicArray<PhysicalObject*>& all = manager->mPhysicalObjects;
    all.At(all.mCount) = this;
    NotePickRegistered(*this);
    // The two flags are independent, so an object may be in both lists, in one or in neither.
    if (mMotionFlags & kMotionCollider)
        manager->mStaticColliders.push_front(this);
    if (mMotionFlags & kMotionMover)
        manager->mMovers.push_front(this);
    if (mFlags & (kFlagStructure | kFlagBridge))
        WatchFromForces();
}

// ---- resources and bounds ----

void PhysicalObject::BindResources(FILE* file)
{
    if (file == nullptr)
        return;
    KitLibrary* kits = gGameApp != nullptr ? gGameApp->mKitLibrary : nullptr;
    if (kits == nullptr)
        return;
    // Structures and foliage share one kit; every other object poses its
    // own parts and needs a copy.
    const bool copy = (mFlags & (kFlagFoliage | kFlagStructure)) == 0;
    mModelKit = kits->ReadModelList(file, mResourceName, copy);
    if (mModelKit == nullptr)
        return;
    // The file is handed back at its start, whatever the model list read from it.
    std::rewind(file);
    // This also clears the motion and runs a ground step, so the position may already have been
    // set onto the ground when it returns.
    UpdateBounds();
    if (const Terrain* terrain = WorldTerrain()) {
        const float ground = terrain->GetHeight(mPosition);
        // The ground step inside UpdateBounds judged this before it had the new box's support
        // centre, so it is judged again. With the origin 2 above the ground and the box bottom at
        // -2, the old centre of 0 gave a height of 2; the new one gives 0, which is standing.
        mAirborne = mDynamic && mSupportCentre.z + mPosition.z - ground > kAirborneHeight;
    }
    if (mFlags & kFlagBomb)
        return;
    const uint8_t grey = gRenderer.mGammaTable[255];
    const float third = 1.0f / std::sqrt(3.0f);
    DirectionalLight light(Vector3(third, third, third));
    light.mColor.Set(grey, grey, grey, 255);
    // The first index is the level of detail and the second the damage state. All nine variants
    // are lit now, so a later switch of either finds its parts lit.
    for (uint16_t first = 0; first < 3; ++first) {
        for (uint16_t second = 0; second < 3; ++second)
            mModelKit->LightPartsAfresh(light, first, second);
    }
}

// Takes the box of the current level of detail and damage state and derives everything that
// depends on it. It also stops the body, so a speed set or loaded before the call is lost.
void PhysicalObject::UpdateBounds()
{
    if (mModelKit == nullptr)
        return;
    const BoundingBox box = mModelKit->GetBoundingBox(static_cast<uint16_t>(mLevelOfDetail),
                                                      static_cast<uint16_t>(mDamageState));
    // A kit without a model of this variant has no box to take.
    if (!(box.mMin.x <= box.mMax.x && box.mMin.y <= box.mMax.y && box.mMin.z <= box.mMax.z))
        return;
    mBox = box;
    mBoxMin = box.mMin;
    mBoxMax = box.mMax;

    // The radius reaches from the object's origin, not from the box centre, to the farthest
    // corner. With scale 1 and a box from (-3, -2, 0) to (1, 2, 6) the squares are 9, 4 and 36, so
    // the radius is 7.
    const float rx = std::fmax(Square(mBoxMin.x), Square(mBoxMax.x)) * Square(mScale.x);
    const float ry = std::fmax(Square(mBoxMin.y), Square(mBoxMax.y)) * Square(mScale.y);
    const float rz = std::fmax(Square(mBoxMin.z), Square(mBoxMax.z)) * Square(mScale.z);
    mRadius = std::sqrt(rx + ry + rz);
    mBoundingRadius = mRadius;

    for (int i = 0; i < 8; ++i) {
        // The corners stay unscaled because DrawDebugBox puts the scale into its world matrix.
        mDebugBoxVertices[i].SetPosition((i & 1) ? mBoxMax.x : mBoxMin.x, (i & 2) ? mBoxMax.y : mBoxMin.y,
                                         (i & 4) ? mBoxMax.z : mBoxMin.z);
        mDebugBoxVertices[i].SetColor(Yellow());
    }

    const Vector3 d = Multiply(mBoxMax - mBoxMin, mScale);
    // These are the moments of a solid box about its centre. Sides 2, 4 and 6 with mass 12 give
    // 52, 40 and 20 on the diagonal. A box with no extent along two axes has a determinant of 0
    // and takes the fallback below, which avoids a division by zero.
    mInertia = Matrix3((d.y * d.y + d.z * d.z) * mMass * kOneTwelfth, 0.0f, 0.0f, 0.0f,
                       (d.x * d.x + d.z * d.z) * mMass * kOneTwelfth, 0.0f, 0.0f, 0.0f,
                       (d.x * d.x + d.y * d.y) * mMass * kOneTwelfth);
    const float determinant = mInertia.Determinant();
    if (std::fabs(determinant) > kSingularInertia) {
        Matrix3 adjugate;
        mInertia.GetAdjugate(adjugate);
        mInverseInertia = ScaleMatrix3(1.0f / determinant, adjugate);
    } else {
        mInverseInertia = Matrix3();
    }

    mWorldToBody = Conjugate(mOrientation);
    // With all motion at zero, the GroundStep below also puts a body that is not airborne at rest.
    mVelocity = Vector3(0.0f, 0.0f, 0.0f);
    mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
    mAngularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    mAngularMomentum = Vector3(0.0f, 0.0f, 0.0f);
    mTorque = Vector3(0.0f, 0.0f, 0.0f);
    // Set before GroundStep, so that a run-off drop is measured from the present place and not
    // from where the object stood earlier.
    mLastPosition = mPosition;
    mHeight = (mBoxMax.z - mBoxMin.z) * mScale.z;
    GroundStep();
    NotePickBoundsChanged(*this);
}

// ---- the rigid-body step ----

void PhysicalObject::ApplyControls(const Vector3&)
{
    // Acceleration and torque are built afresh each step. An override has to set both as well,
    // since ApplyForces adds to whatever it finds and old forces would otherwise pile up.
    mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
    mTorque = Vector3(0.0f, 0.0f, 0.0f);
}

void PhysicalObject::Update(float dt)
{
    if (!mAtRest) {
        mWasAirborne = mAirborne;
        // The ground carries the body, so downward speed left from a fall must not push it further
        // in.
        if (!mAirborne && mVelocity.z < 0.0f)
            mVelocity.z = 0.0f;
        // Gravity is turned into body axes to be added to the acceleration, which is held in them.
        const Vector3 gravity = mWorldToBody.Rotate(Vector3(0.0f, 0.0f, kGravity));
        ApplyControls(gravity);
        ApplyForces(gravity);
        // Tested again because ApplyControls is virtual and an override may have put the body at
        // rest.
        if (!mAtRest)
            Integrate(dt);
    }
    VisibleObject::Update(dt);
    // The pick index hears of every move.
    NotePickBoundsChanged(*this);
}

// Adds gravity and drag to what ApplyControls left, so it has to run after it. In the air a fall
// levels off where a tenth of the speed equals gravity, unless the velocity limit stops it sooner.
void PhysicalObject::ApplyForces(const Vector3& gravity)
{
    if (mAirborne) {
        mAcceleration += gravity;
        mAcceleration -= 0.1f * mVelocity;
        mTorque -= MultiplyMatrix3Vector(mInertia, 0.5f * mAngularVelocity);
    } else {
        // On the ground sideways drag is twice the forward drag, so a vehicle slides less than it
        // rolls: 10 units per second brake at 30 forward and at 60 sideways. A steady forward
        // acceleration of 30 settles at a speed of 10.
        mAcceleration -= Vector3(3.0f * mVelocity.x, 6.0f * mVelocity.y, 0.3f * mVelocity.z);
        // The drag is multiplied by the inertia so that the braking of the spin does not depend on
        // mass or size. A turn of 0.5 radians per second is slowed by 3 radians per second
        // squared.
        mTorque -= MultiplyMatrix3Vector(
            mInertia, Vector3(1.5f * mAngularVelocity.x, 1.5f * mAngularVelocity.y, 6.0f * mAngularVelocity.z));
    }
    const float scale = gGameApp != nullptr ? gGameApp->mConsoleValues.mAccelerationScale : 1.0f;
    const float limit = mMaxAcceleration * scale;
    mAcceleration.x = std::fmin(mAcceleration.x, limit);
    mAcceleration.y = std::fmin(mAcceleration.y, limit);
    mAcceleration.z = std::fmin(mAcceleration.z, limit);
}

void PhysicalObject::Integrate(float dt)
{
    const float h = dt * dt / 2.0f;
    // Constant acceleration over the step: from 10 units per second with acceleration 4, a step of
    // 0.5 moves 5 + 0.5 = 5.5 units.
    const Vector3 displacement = mVelocity * dt + mAcceleration * h;
    mPosition += mOrientation.Rotate(displacement);

    mVelocity += mAcceleration * dt;
    // Taken with the old orientation, before the turn below; taken after it, the velocity would
    // swing round with the body.
    const Vector3 worldVelocity = mOrientation.Rotate(mVelocity);

    // Spin only about z carries the torque through the step.
    const float inverseZZ = mInverseInertia.m[2][2];
    const Vector3 axis(mAngularVelocity.x, mAngularVelocity.y, mAngularVelocity.z + h * inverseZZ * mTorque.z);
    mOrientation *= Quat(axis, axis.Length() * dt);
    // Repeated products drift away from unit length, and the conjugate below would then no longer
    // be the inverse.
    mOrientation.Normalize();

    mTorque.x = 0.0f;
    mTorque.y = 0.0f;
    mAngularMomentum.z += dt * mTorque.z;
    // Spin about z is derived from the angular momentum, so code that wants to change the turn has
    // to change the momentum; a value written to the spin alone is overwritten here.
    mAngularVelocity.z = mAngularMomentum.z * inverseZZ;

    // The world velocity survives the turn.
    mWorldToBody = Conjugate(mOrientation);
    // A body moving at 10 along its x axis that turns 90 degrees left now has the velocity (0,
    // -10, 0) in its own axes. It goes on in the same world direction, and the sideways ground
    // drag then wears that motion down.
    mVelocity = mWorldToBody.Rotate(worldVelocity);

    // The limits apply along the body's axes, so they are enforced after the velocity has been
    // converted to the new orientation.
    mVelocity.x = ZeroIfSmall(Clamp(mVelocity.x, mMaxVelocity.x));
    mVelocity.y = ZeroIfSmall(Clamp(mVelocity.y, mMaxVelocity.y));
    mVelocity.z = ZeroIfSmall(Clamp(mVelocity.z, mMaxVelocity.z));
    mAngularVelocity.z = Clamp(mAngularVelocity.z, mMaxAngularVelocity.z);
    if (std::fabs(mAngularVelocity.z) < kSmallSpin) {
        mAngularVelocity.z = 0.0f;
        // The momentum goes too, because the next step would rebuild the spin from it, and
        // GroundStep needs it small before the body can rest.
        mAngularMomentum.z = 0.0f;
    }

    // The heading is the direction of the body's x axis seen from above, so pitch and roll do not
    // count as turning.
    const Vector3 xAxis = mOrientation.Rotate(Vector3::kXAxis);
    float heading = std::atan2(xAxis.y, xAxis.x);
    if (WrapHeading(heading))
        mHeading = heading;
    GroundStep();
}

// ---- ground following ----

void PhysicalObject::GroundStep()
{
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr) {
        // No ground to follow: only the support face and the last position.
        ChooseSupportFace();
        mLastPosition = mPosition;
        return;
    }
    const float ground = terrain->GetHeight(mPosition);
    // This comes before the airborne test because it may change the height that the test uses.
    if (mFlags & (kFlagTracked | kFlagWheeled))
        KeepGroundVehicleOnDeck(*terrain, ground);
    mAirborne = mDynamic && mSupportCentre.z + mPosition.z - ground > kAirborneHeight;
    if (!mAirborne && mAlignToGround &&
        (std::fabs(mVelocity.x) > kSmallSpeed || std::fabs(mVelocity.y) > kSmallSpeed ||
         std::fabs(mVelocity.z) > kSmallSpeed)) {
        Vector3 normal;
        AverageGroundNormal(normal);
        AlignUp(normal);
    }
    // Runs after the alignment, which may have changed the side that points down, and before the
    // clamp, which needs that side's support centre.
    ChooseSupportFace();
    if (!mAirborne) {
        // The support centre lies below the origin of an upright body. With it at z = -2 and the
        // ground at 10 the origin goes to 12, which sets the underside on the ground.
        if (mGroundClamp)
            mPosition.z = ground - mSupportCentre.z;
        // The limits are on squared lengths, so each of the four has to be shorter than 0.1. A
        // body with little speed but a force still acting keeps stepping. Once mAtRest is set,
        // Update skips the motion until something clears the flag.
        if (mVelocity.Dot(mVelocity) < kRestSquared && mAcceleration.Dot(mAcceleration) < kRestSquared &&
            mTorque.Dot(mTorque) < kRestSquared && mAngularMomentum.Dot(mAngularMomentum) < kRestSquared)
            mAtRest = true;
    }
    mLastPosition = mPosition;
}

void PhysicalObject::KeepGroundVehicleOnDeck(const Terrain& terrain, float ground)
{
    // Either horizontal axis is enough. A drop of 30 after moving 5 in x and 12 in y counts, as 30
    // exceeds 15 though not 36; after moving 12 in both it is taken as a slope. The bridge is
    // looked up at the last position, since the present one may already be past its edge.
    const float drop = mLastPosition.z - ground;
    const bool ranOff = drop > kRunOffDrop && (drop > kRunOffSlope * std::fabs(mPosition.x - mLastPosition.x) ||
                                               drop > kRunOffSlope * std::fabs(mPosition.y - mLastPosition.y));
    if (!ranOff)
        return;
    if (Bridge* bridge = terrain.FindBridgeAt(mLastPosition))
        bridge->KeepOnDeck(mPosition);
    else
        mPosition.z = ground - mSupportCentre.z;
}

void PhysicalObject::AverageGroundNormal(Vector3& normal) const
{
    // Straight up is the answer for a body in the air, one not clamped to the ground, or when
    // there is no terrain.
    normal = Vector3::kZAxis;
    const Terrain* terrain = WorldTerrain();
    if (mAirborne || !mGroundClamp || terrain == nullptr)
        return;
    Vector3 sum(0.0f, 0.0f, 0.0f);
    // Averaging over the four support points lets a long body span a bump rather than tilt with
    // the single spot under its origin.
    for (const Vector3& point : mContactPoints) {
        Vector3 n;
        terrain->GetSurfaceNormal(mPosition + mOrientation.Rotate(point), n);
        sum += n;
    }
    normal = sum * 0.25f;
}

bool PhysicalObject::TestContact(const Vector3& bodyPoint, Vector3& worldPoint, float& depth) const
{
    // The world point is filled in even when the result is false. Within kAirborneHeight of the
    // ground, above or below, the point touches with depth 0; only deeper points report how far
    // they are under.
    worldPoint = mPosition + mOrientation.Rotate(bodyPoint);
    depth = 0.0f;
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return false;
    const float ground = terrain->GetHeight(worldPoint);
    if (worldPoint.z > ground + kAirborneHeight)
        return false;
    if (worldPoint.z < ground - kAirborneHeight)
        depth = ground - worldPoint.z;
    return true;
}

void PhysicalObject::ChooseSupportFace()
{
    // Finds which side of the box faces down, as the axis number 1 to 3 with a minus for the
    // minimum side. An upright body has down = (0, 0, -1) in its own axes and gets -3, the bottom.
    const Vector3 down = Conjugate(mOrientation).Rotate(Vector3(0.0f, 0.0f, -1.0f));
    const float ax = std::fabs(down.x);
    const float ay = std::fabs(down.y);
    const float az = std::fabs(down.z);
    int32_t face = 0;
    // z wins ties with x and y; y wins a tie with x.
    if (az >= ax && az >= ay)
        face = down.z < 0.0f ? -3 : 3;
    else if (ay >= ax)
        face = down.y < 0.0f ? -2 : 2;
    else
        face = down.x < 0.0f ? -1 : 1;
    if (face == mSupportFace)
        return;
    mSupportFace = face;

    const int axis = (face < 0 ? -face : face) - 1;
    const float lo[3] = {mBoxMin.x, mBoxMin.y, mBoxMin.z};
    const float hi[3] = {mBoxMax.x, mBoxMax.y, mBoxMax.z};
    const float scale[3] = {mScale.x, mScale.y, mScale.z};
    // The other two axes follow in cyclic order. For the bottom face, axis 2, they are 0 and 1,
    // and the four corners run round the edge of the face, from (min, min) by way of (max, max) to
    // (min, max).
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    const float side = face < 0 ? lo[axis] : hi[axis];
    const float us[4] = {lo[u], hi[u], hi[u], lo[u]};
    const float vs[4] = {lo[v], lo[v], hi[v], hi[v]};
    for (int i = 0; i < 4; ++i) {
        float c[3];
        c[axis] = side;
        c[u] = us[i];
        c[v] = vs[i];
        // The points are scaled but stay in body axes, so users rotate them by the orientation and
        // add the position.
        mContactPoints[i] = Vector3(c[0] * scale[0], c[1] * scale[1], c[2] * scale[2]);
    }
    float centre[3];
    centre[axis] = side;
    centre[u] = (lo[u] + hi[u]) * 0.5f;
    centre[v] = (lo[v] + hi[v]) * 0.5f;
    mSupportCentre = Vector3(centre[0] * scale[0], centre[1] * scale[1], centre[2] * scale[2]);
}

Vector3 PhysicalObject::GetWorldVelocity() const
{
    return mOrientation.Rotate(mVelocity);
}

// ---- drawing ----

void PhysicalObject::UpdatePartTransforms(Light& light)
{
    if (!IsOnVisibleTerrain() || !mDrawable || mModelKit == nullptr)
        return;
    mModelKit->LightPartsAfresh(light, static_cast<uint16_t>(mLevelOfDetail), static_cast<uint16_t>(mDamageState));
}

void PhysicalObject::Draw(int32_t pass)
{
    if (!IsOnVisibleTerrain() || !mDrawable || !mActive)
        return;
    if (pass & kPassModels)
        UpdateLevelOfDetail();

    // Work on copies: the ground fit below is for the picture only and must not feed back into the
    // motion.
    Vector3 position = mPosition;
    Quat orientation = mOrientation;
    if (const Terrain* terrain = WorldTerrain()) {
        const float surface = terrain->GetSurfaceHeight(mPosition);
        // A body flagged airborne still counts as grounded when its support is close to the
        // surface height used for drawing, which is a different query from the one in GroundStep.
        const bool grounded = !mAirborne || mSupportCentre.z + mPosition.z - surface <= kAirborneHeight;
        if (grounded && mAlignToGround) {
            Vector3 normal;
            AverageGroundNormal(normal);
            // The extra turn takes the body's present up direction to the ground normal. Both are
            // in world axes, so it is applied after the orientation.
            orientation = QuatMultiply(Quat(mOrientation.Rotate(Vector3::kZAxis), normal), mOrientation);
        }
        if (grounded && mGroundClamp)
            position.z = surface - mSupportCentre.z;
    }

    int32_t variant = mDamageState;
    // A destroyed rotary-wing object is drawn with its damaged model; mDamageState itself does not
    // change.
    if (variant == kDestroyed && (mFlags & kFlagRotaryWing))
        variant = kDamaged;
    if (mModelKit != nullptr) {
        const float modelScale = gGameApp != nullptr ? gGameApp->mConsoleValues.mModelScale : 1.0f;
        // The console's model scale enlarges only the picture; bounds, inertia and contact points
        // do not follow it.
        mModelKit->Draw(position, orientation, mScale * modelScale, static_cast<uint16_t>(mLevelOfDetail),
                        static_cast<uint16_t>(variant), pass);
    }

    // Limited to the model pass so that the box is not drawn again in other passes; it appears
    // even for an object without a kit.
    const bool showBoxes = gGameApp != nullptr && (gGameApp->mFlags & kAppShowBoundingBoxes) != 0;
    if ((pass & kPassModels) && (mShowDebugBox || showBoxes))
        DrawDebugBox();
}

void PhysicalObject::DrawDebugBox()
{
    // Scale, then rotation, then translation: another order would stretch the box along world axes
    // or swing it about the world origin.
    Transform world(mScale.x, 0.0f, 0.0f, 0.0f, mScale.y, 0.0f, 0.0f, 0.0f, mScale.z, 0.0f, 0.0f, 0.0f);
    world.Rotate(mOrientation);
    world.Translate(mPosition);
    gRenderer.SetWorldMatrix(world);
    gRenderer.SetMaterial(gRenderer.GetColorMaterial(Yellow()));
    const HRESULT result = gRenderer.DrawIndexedPrimitive(D3DPT_LINELIST, D3DVT_LVERTEX, mDebugBoxVertices, 8,
                                                          mDebugBoxIndices, kDebugBoxIndexCount, 0);
    if (result != 0) {
        gLogStream << "bad draw value: " << result << "\n";
        gLogStream.Flush();
    }
}
