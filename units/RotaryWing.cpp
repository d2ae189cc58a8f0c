/*
 * Flies a helicopter by splitting the work between a control step, a force step and an animation
 * step. Update checks for a wreck or a crash, sets the lean, forces the height into its band and
 * stores a new climb input. ApplyControls then turns that input, the drive vector and the desired
 * heading into acceleration and torque, or makes the aircraft tumble once it is destroyed or
 * tipped over. Move spins the rotors, the main one at a rate that also depends on the climb input.
 * The state methods carry the control fields in one fixed order, which the writers and readers
 * must share.
 */
#include "units/RotaryWing.h"

#include <cmath>
#include <new>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "core/Angles.h"
#include "core/MathConstants.h"
#include "core/MathStream.h"
#include "core/Matrix3.h"
#include "core/Quat.h"
#include "core/SimpleRandom.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "terrain/Terrain.h"
#include "units/FlightAttitude.h"
#include "units/Unit.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

const Vector3 kYAxis(0.0f, 1.0f, 0.0f);
const Vector3 kZAxis(0.0f, 0.0f, 1.0f);
// Lift that holds the aircraft against gravity (3.0 x 9.8).
constexpr float kHoverLift = 29.4f;
// One 120th: the climb input per unit of height to go.
constexpr float kClimbPerUnit = 0.008333334f;

} // namespace

RotaryWing::RotaryWing()
{
    mMass = kDefaultMass;
    mMaxAcceleration = kDefaultMaxAcceleration;
    mAtRest = false;
    mGroundClamp = true;
    mAlignToGround = false;
    mFlags |= kFlagRotaryWing;
}

// The rotor parts stay null in the copy, so Move spins nothing until BindResources has looked them
// up.
RotaryWing::RotaryWing(const RotaryWing& other)
    : Actor(other), mClimb(other.mClimb), mTailRotorInput(other.mTailRotorInput), mThrottle(other.mThrottle),
      mLateral(other.mLateral), mControlFlag(other.mControlFlag), mSpareVector1(other.mSpareVector1),
      mSpareVector2(other.mSpareVector2), mSpareValue1(other.mSpareValue1), mSpareValue2(other.mSpareValue2),
      mLift(other.mLift), mMinHeight(other.mMinHeight), mMaxHeight(other.mMaxHeight)
{
    mAtRest = false;
    mAlignToGround = false;
    mGroundClamp = true;
    mMass = kCloneMass;
}

RotaryWing::~RotaryWing() = default;

GameObject* RotaryWing::Clone() const
{
    return new (std::nothrow) RotaryWing(*this);
}

bool RotaryWing::ReadTemplate(FILE* file)
{
    if (!Actor::ReadTemplate(file) || !ReadTemplateFloat(file, mLift))
        return false;
    // Set again after Actor's record, so whatever that record left in the flag does not matter
    // here.
    mGroundClamp = true;
    return true;
}

float RotaryWing::GetGroundHeight() const
{
    return GroundOrWaterHeight(mPosition);
}

float RotaryWing::GetBottom() const
{
    return GetBottomHeight(*this);
}

void RotaryWing::BindResources(FILE* file)
{
    Actor::BindResources(file);
    if (mModelKit != nullptr) {
        mMainRotorPart = mModelKit->FindPart(String("Main Rotor Blade"));
        mTailRotorPart = mModelKit->FindPart(String("Tail Rotor Blade"));
    }
    // Into the air: a bottom outside the band is put 30 above the surface.
    if (const Terrain* terrain = WorldTerrain()) {
        const float surface = terrain->GetSurfaceHeight(mPosition);
        const float bottom = GetBottom();
        // Moving z moves the bottom by the same amount. With the surface at 10 and the default
        // band of 25 to 125, a bottom at 12 is outside 35 to 135, so z rises by 10 + 30 - 12 = 28
        // and the bottom ends at 40.
        if (!(bottom > surface + mMinHeight && bottom < surface + mMaxHeight))
            mPosition.z += surface + kPlacementHeight - bottom;
    }
    mAirborne = true;
}

// ---- state streams ----

bool RotaryWing::SaveState(std::ostream& out)
{
    if (!Actor::SaveState(out))
        return false;
    WriteFloatBinary(out, mClimb);
    WriteFloatBinary(out, mTailRotorInput);
    WriteFloatBinary(out, mThrottle);
    WriteFloatBinary(out, mLateral);
    WriteStateFlag(out, mControlFlag);
    WriteVector3(out, mSpareVector1);
    WriteVector3(out, mSpareVector2);
    WriteFloatBinary(out, mSpareValue1);
    WriteFloatBinary(out, mSpareValue2);
    return out.good();
}

bool RotaryWing::LoadState(std::istream& in)
{
    if (!Actor::LoadState(in))
        return false;
    // The fields are read into a copy and taken together only if the stream held them all; a short
    // record leaves the flight fields as they were, though Actor's part has already been loaded.
    SavedFlight saved = GetSavedFlight();
    ReadFloatBinary(in, saved.climb);
    ReadFloatBinary(in, saved.tailRotorInput);
    ReadFloatBinary(in, saved.throttle);
    ReadFloatBinary(in, saved.lateral);
    ReadStateFlag(in, saved.controlFlag);
    ReadVector3(in, saved.spareVector1);
    ReadVector3(in, saved.spareVector2);
    ReadFloatBinary(in, saved.spareValue1);
    ReadFloatBinary(in, saved.spareValue2);
    if (in.fail())
        return false;
    TakeSavedFlight(saved);
    return true;
}

bool RotaryWing::DumpState(std::ostream& out)
{
    if (!Actor::DumpState(out))
        return false;
    StateLocale classic(out);
    WriteStateFloatLine(out, mClimb);
    WriteStateFloatLine(out, mTailRotorInput);
    WriteStateFloatLine(out, mThrottle);
    WriteStateFloatLine(out, mLateral);
    WriteStateLine(out, mControlFlag ? 1 : 0);
    WriteStateLine(out, mSpareVector1);
    WriteStateLine(out, mSpareVector2);
    WriteStateFloatLine(out, mSpareValue1);
    WriteStateFloatLine(out, mSpareValue2);
    return true;
}

bool RotaryWing::ReadState(std::istream& in)
{
    if (!Actor::ReadState(in))
        return false;
    StateLocale classic(in);
    SavedFlight saved = GetSavedFlight();
    ReadFloatLenient(in, saved.climb);
    ReadFloatLenient(in, saved.tailRotorInput);
    ReadFloatLenient(in, saved.throttle);
    ReadFloatLenient(in, saved.lateral);
    ReadStateTextFlag(in, saved.controlFlag);
    in >> saved.spareVector1 >> saved.spareVector2;
    ReadFloatLenient(in, saved.spareValue1);
    ReadFloatLenient(in, saved.spareValue2);
    if (in.fail())
        return false;
    TakeSavedFlight(saved);
    return true;
}

RotaryWing::SavedFlight RotaryWing::GetSavedFlight() const
{
    // The values are matched to SavedFlight by position alone. Swapping two floats in either place
    // would still compile and would mix up the fields.
    return {mClimb,        mTailRotorInput, mThrottle,    mLateral,    mControlFlag,
            mSpareVector1, mSpareVector2,   mSpareValue1, mSpareValue2};
}

void RotaryWing::TakeSavedFlight(const SavedFlight& saved)
{
    // The controls feed the rotors' turn: keep them within their range.
    mClimb = ClampUnit(saved.climb);
    // Climb and lateral get the same clamp as in their setters. The tail rotor input has no setter
    // here, so a value that is not finite becomes 0; otherwise Move would multiply it into the
    // tail rotor's orientation and spoil that for good.
    mTailRotorInput = std::isfinite(saved.tailRotorInput) ? saved.tailRotorInput : 0.0f;
    mThrottle = saved.throttle;
    mLateral = ClampUnit(saved.lateral);
    mControlFlag = saved.controlFlag;
    mSpareVector1 = saved.spareVector1;
    mSpareVector2 = saved.spareVector2;
    mSpareValue1 = saved.spareValue1;
    mSpareValue2 = saved.spareValue2;
}

// ---- controls ----

void RotaryWing::SetSteering(float heading)
{
    mDesiredHeading = heading;
    mAtRest = false;
}

void RotaryWing::SetThrottle(float throttle)
{
    mThrottle = throttle;
    mAtRest = false;
}

// In normal flight Update ends by calling this with its own climb input, so a value set from
// elsewhere lasts only until the next update.
void RotaryWing::SetVerticalControl(float climb)
{
    mClimb = ClampUnit(climb);
    mControlFlag = false;
}

void RotaryWing::SetLateralControl(float lateral)
{
    mLateral = ClampUnit(lateral);
    mControlFlag = false;
}

// ---- update ----

bool RotaryWing::IsWhereGameRuns() const
{
    const Arbiter* arbiter = WorldArbiter();
    return arbiter != nullptr && arbiter->RunsMissionScripts();
}

void RotaryWing::SendToSelf(int number, MessageArg* a1, MessageArg* a2)
{
    // Without an arbiter the message is handled directly, so the aircraft still reacts to it.
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(this, number, a1, a2);
    else
        HandleMessage(number, a1, a2);
}

void RotaryWing::Update(float dt)
{
    Actor::Update(dt);
    if (!mActive)
        return;
    // The test runs on every update, so a wreck lying within 5 units of the ground keeps sending
    // the hit. Returning here also keeps a wreck from being levelled or lifted back into the band.
    if (mDamageState == kDestroyed) {
        // The wreck reports a hit by no object while it lies on the ground.
        if (GetBottom() <= GetGroundHeight() + kWreckHeight) {
            MessageArg nobody(kNoObjectId);
            MessageArg none;
            SendToSelf(kMsgHit, &nobody, &none);
        }
        return;
    }
    // The z of the turned up axis is the cosine of the tilt, so 0.86 is about 30.7 degrees. The
    // full lean of 30 degrees gives 0.866 and just passes; a larger kMaxLean would make ordinary
    // flight count as a crash.
    if (IsWhereGameRuns() && mOrientation.Rotate(kZAxis).z < kCrashUpZ) {
        MessageArg amount(65535u);
        MessageArg none;
        SendToSelf(kMsgDamage, &amount, &none);
        return;
    }
    UpdateAttitude();
    // The band comes before the climb input, which is worked out from the corrected height.
    KeepInBand();
    SetVerticalControl(ComputeClimbInput());
}

void RotaryWing::UpdateAttitude()
{
    // A type without a top speed does not lean.
    const float perSpeed = mMaxSpeed > 0.0f ? kMaxLean / mMaxSpeed : 0.0f;
    SetFlightAttitude(*this, mHeading, perSpeed * mVelocity.x, -(perSpeed * mVelocity.y));
}

void RotaryWing::KeepInBand()
{
    const float ground = GetGroundHeight();
    const float bottom = GetBottom();
    // Puts the bottom exactly on the edge it crossed and leaves the velocity alone. With the
    // ground at 10 and a bottom at 140, z changes by 10 + 125 - 140 = -5.
    if (bottom <= ground + mMinHeight)
        mPosition.z += ground + mMinHeight - bottom;
    else if (bottom >= ground + mMaxHeight)
        mPosition.z += ground + mMaxHeight - bottom;
}

float RotaryWing::ComputeClimbInput() const
{
    const Unit* platoon = FindPlatoon();
    const bool high = platoon != nullptr && platoon->mHighAltitude;
    // Both flight heights, 30 and 120, lie inside the default band of 25 to 125, so KeepInBand
    // does not work against the climb. An aircraft without a platoon flies low.
    const float target = GetGroundHeight() + (high ? kHighFlight : kLowFlight);
    // Over ground at 10, high flight aims for 130; a bottom at 70 gives 60 / 120 = 0.5. The result
    // is not limited here, as SetVerticalControl does that.
    return (target - GetBottom()) * kClimbPerUnit;
}

// ---- drive ----

void RotaryWing::ApplyControls(const Vector3&)
{
    // Unlike the crash test in Update, this one does not ask where the game runs, so a tipped
    // aircraft tumbles everywhere.
    if (mDamageState != kDestroyed && mOrientation.Rotate(kZAxis).z >= kCrashUpZ)
        RotaryDrive();
    else
        Tumble();
}

void RotaryWing::Tumble()
{
    mAcceleration = Vector3(0.0f, 75.0f, 0.0f);
    const float r1 = RandomSpread(0.75f, 1.25f);
    const float r2 = RandomSpread(0.75f, 1.25f);
    // Scaling by the inertia makes the spin build up at about the same pace for light and heavy
    // aircraft. The two factors are drawn anew on each call, so the tumble is uneven.
    mTorque = Vector3(0.0f, -r1 * mInertia.m[1][1] * kPi, r2 * mInertia.m[2][2] * kPi);
}

void RotaryWing::RotaryDrive()
{
    const Vector3 up = mWorldToBody.Rotate(kZAxis);
    const float sign = up.z > 0.0f ? 1.0f : (up.z < 0.0f ? -1.0f : 0.0f);
    Vector3 lift(0.0f, 0.0f, sign * mLift * mClimb * 5.0f);
    if (mAirborne)
        lift.z += kHoverLift;
    // Drive, velocity and lift are summed in world axes and only then turned into body axes.
    // Taking off the velocity makes the pull fade as the aircraft reaches the drive vector. In the
    // air, a lift of 5 and a climb of 0.5 add 5 x 0.5 x 5 + 29.4 = 41.9 upwards.
    mAcceleration = mWorldToBody.Rotate(mDriveVector - GetWorldVelocity() + lift);

    float turn = WrapTurn(mDesiredHeading - mHeading);
    // Within 45 degrees of the wanted heading the turn is softened. A difference of 0.4 becomes
    // 0.3, a turn rate limit of 0.25 cuts it to 0.25, and a yaw rate of 0.2 takes off another 0.1
    // as damping, leaving 0.15.
    if (std::fabs(turn) < 0.25f * kPi)
        turn *= 0.75f;
    turn = std::fmax(-mMaxTurnRate, std::fmin(mMaxTurnRate, turn));
    mTorque = MultiplyMatrix3Vector(mInertia, Vector3(0.0f, 0.0f, turn - 0.5f * mAngularVelocity.z));
}

// ---- animation ----

void RotaryWing::Move(float dt)
{
    if (mDamageState != kDestroyed) {
        if (mMainRotorPart != nullptr) {
            // Level flight gives 5.4 pi radians a second, or 2.7 turns; a climb input of 1 slows
            // that to 1.8 turns. Normalizing after each step keeps rounding errors from building
            // up in the product.
            mMainRotorPart->mOrientation *= Quat(kZAxis, (1.5f - 0.5f * mClimb) * kPi * dt * 3.6f);
            mMainRotorPart->mOrientation.Normalize();
        }
        if (mTailRotorPart != nullptr) {
            mTailRotorPart->mOrientation *= Quat(kYAxis, dt * (mTailRotorInput + 1.5f) * kPi * 5.0f);
            mTailRotorPart->mOrientation.Normalize();
        }
    }
    Actor::Move(dt);
}
