/*
 * Flies an aircraft toward the direction of its drive vector, turning about the vertical axis only
 * and kept within a band of heights above ground or water. FixedWingDrive turns the heading error
 * into a torque and sets forward velocity and full throttle; ApplyControls and the single-control
 * setters call it. Each update lets Actor go first, then tends the engine loop, and Fly corrects
 * attitude, speed and height while the throttle is open and the aircraft is not destroyed.
 */
#include "units/FixedWing.h"

#include <cmath>
#include <new>

#include "app/GameApp.h"
#include "core/Angles.h"
#include "core/MathConstants.h"
#include "core/MathStream.h"
#include "core/Matrix3.h"
#include "core/Quat.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "sound/Sound3DBuffer.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "units/FlightAttitude.h"
#include "units/PlatoonEngineSound.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// A NaN fails both range comparisons and would pass through unchanged, so it is caught first and
// becomes 0.
float Clamp01(float value)
{
    if (value != value)
        return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace

FixedWing::FixedWing()
{
    mMass = kDefaultMass;
    mAtRest = true;
    mGroundClamp = true;
    mAlignToGround = false;
    mFlags |= kFlagFixedWing;
}

FixedWing::FixedWing(const FixedWing& other)
    : Actor(other), mThrottle(other.mThrottle), mSteering(other.mSteering), mVerticalControl(other.mVerticalControl),
      mSpareVector1(other.mSpareVector1), mSpareVector2(other.mSpareVector2), mSpareFactor2(other.mSpareFactor2),
      mSpareValue1(other.mSpareValue1), mSpareValue2(other.mSpareValue1)
{
}

FixedWing::~FixedWing()
{
    ReleaseEngineSound();
}

GameObject* FixedWing::Clone() const
{
    return new (std::nothrow) FixedWing(*this);
}

float FixedWing::GetBottom() const
{
    return GetBottomHeight(*this);
}

// Lifts an aircraft placed in the ground until its bottom rests on the surface: with the surface
// at 12 and the bottom at 10, z rises by 2. One placed higher keeps its height.
void FixedWing::BindResources(FILE* file)
{
    Actor::BindResources(file);
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return;
    const float surface = terrain->GetSurfaceHeight(mPosition);
    const float bottom = GetBottom();
    if (bottom <= surface)
        mPosition.z += surface - bottom;
}

// ---- state streams ----

bool FixedWing::SaveState(std::ostream& out)
{
    if (!Actor::SaveState(out))
        return false;
    WriteFloatBinary(out, mThrottle);
    WriteFloatBinary(out, mSteering);
    WriteFloatBinary(out, mVerticalControl);
    WriteVector3(out, mSpareVector1);
    WriteVector3(out, mSpareVector2);
    return out.good();
}

bool FixedWing::LoadState(std::istream& in)
{
    if (!Actor::LoadState(in))
        return false;
    // Reading goes into a local copy, so a stream that ends early leaves these controls as they
    // were, although the Actor part has already been loaded.
    SavedControls saved{mThrottle, mSteering, mVerticalControl, mSpareVector1, mSpareVector2};
    ReadFloatBinary(in, saved.throttle);
    ReadFloatBinary(in, saved.steering);
    ReadFloatBinary(in, saved.vertical);
    ReadVector3(in, saved.spareVector1);
    ReadVector3(in, saved.spareVector2);
    if (in.fail())
        return false;
    TakeSavedControls(saved);
    return true;
}

bool FixedWing::DumpState(std::ostream& out)
{
    if (!Actor::DumpState(out))
        return false;
    StateLocale classic(out);
    WriteStateFloatLine(out, mThrottle);
    WriteStateFloatLine(out, mSteering);
    WriteStateFloatLine(out, mVerticalControl);
    WriteStateLine(out, mSpareVector1);
    WriteStateLine(out, mSpareVector2);
    return true;
}

bool FixedWing::ReadState(std::istream& in)
{
    if (!Actor::ReadState(in))
        return false;
    StateLocale classic(in);
    SavedControls saved{mThrottle, mSteering, mVerticalControl, mSpareVector1, mSpareVector2};
    ReadFloatLenient(in, saved.throttle);
    ReadFloatLenient(in, saved.steering);
    ReadFloatLenient(in, saved.vertical);
    in >> saved.spareVector1 >> saved.spareVector2;
    if (in.fail())
        return false;
    TakeSavedControls(saved);
    return true;
}

// Both state readers end here, so out-of-range numbers in a stream are clamped before the drive or
// the update uses them. The spare vectors are taken as read.
void FixedWing::TakeSavedControls(const SavedControls& saved)
{
    mThrottle = Clamp01(saved.throttle);
    mSteering = ClampUnit(saved.steering);
    mVerticalControl = ClampUnit(saved.vertical);
    mSpareVector1 = saved.spareVector1;
    mSpareVector2 = saved.spareVector2;
}

// ---- messages and controls ----

int FixedWing::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    const int result = Actor::HandleMessage(number, a1, a2);
    // The loop is dropped whatever the message's argument says; an aircraft that goes on updating
    // undestroyed gets a new one from UpdateEngineSound.
    if (number == kMsgSetActive)
        ReleaseEngineSound();
    return result;
}

void FixedWing::SetSteering(float steering)
{
    mSteering = ClampUnit(steering);
    FixedWingDrive();
}

void FixedWing::SetThrottle(float throttle)
{
    mThrottle = Clamp01(throttle);
    FixedWingDrive();
}

void FixedWing::SetVerticalControl(float vertical)
{
    mVerticalControl = ClampUnit(vertical);
    FixedWingDrive();
}

// Each step moves a control by a tenth and stops at its limit, so a throttle of 0.95 goes to 1.
// Unlike the setters, this does not run the drive itself.
void FixedWing::DriveCommand(int command)
{
    switch (command) {
    case 0:
        mSteering = ClampUnit(mSteering - 0.1f);
        break;
    case 1:
        mSteering = ClampUnit(mSteering + 0.1f);
        break;
    case 2:
        mThrottle = Clamp01(mThrottle + 0.1f);
        break;
    case 4:
        mVerticalControl = ClampUnit(mVerticalControl + 0.1f);
        break;
    case 5:
        mVerticalControl = ClampUnit(mVerticalControl - 0.1f);
        break;
    case 8:
        mVerticalControl = 0.0f;
        mSteering = 0.0f;
        mThrottle = 0.0f;
        break;
    // These change no control but still clear mAtRest below, while an unknown command returns
    // without touching it.
    case 3:
    case 6:
    case 7:
        break;
    default:
        return;
    }
    mAtRest = false;
}

void FixedWing::FireForward()
{
    Arbiter* arbiter = WorldArbiter();
    GameObject* round = arbiter != nullptr ? arbiter->CreateSharedObject("Projectile", 0, nullptr) : nullptr;
    if (round == nullptr)
        return;
    // The round starts with the aircraft's own position, orientation and body velocity, each sent
    // as a routed message.
    MessageArg none;
    MessageArg place(mPosition);
    SendRouted(round, kMsgSetPosition, &place, &none);
    MessageArg turn;
    turn.SetQuat(mOrientation);
    SendRouted(round, kMsgSetOrientation, &turn, &none);
    MessageArg speed(mVelocity);
    SendRouted(round, kMsgSetBodyVelocity, &speed, &none);
    // Comes after the three messages, so the round has its starting values before it is marked;
    // one with a local id is not marked.
    if (!IsLocalObjectId(round->mId))
        arbiter->MarkObjectInitialized(round);
}

// ---- drive ----

void FixedWing::ApplyControls(const Vector3& gravity)
{
    // Returning here also skips the cancelling of gravity below, so a destroyed aircraft is no
    // longer held up.
    if (mDamageState == kDestroyed) {
        mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
        mTorque = Vector3(0.0f, 0.0f, 0.0f);
        return;
    }
    FixedWingDrive();
    // Flying, the aircraft does not fall.
    if (mThrottle > 0.0f)
        mAcceleration -= gravity;
}

void FixedWing::FixedWingDrive()
{
    // Only the direction of the drive vector counts, not its length. The difference needs wrapping
    // because bearing 3.1 and heading -3.1 are 6.2 apart as numbers but only about 0.08 as angles.
    float turn = WrapTurn(std::atan2(mDriveVector.y, mDriveVector.x) - mHeading);
    mAcceleration = Vector3(0.0f, 0.0f, 0.0f);
    mVelocity = Vector3(kFlightSpeed, 0.0f, 0.0f);
    // Errors under 45 degrees are cut to three quarters to soften the final approach to the
    // heading: 0.4 becomes 0.3, while 1.0 goes on uncut to the limit below.
    if (std::fabs(turn) < 0.25f * kPi)
        turn *= 0.75f;
    turn = std::fmax(-kTurnLimit, std::fmin(kTurnLimit, turn));
    // Half the present yaw rate is subtracted as damping: a turn of 0.3 at a rate of 0.2 asks for
    // 0.2. Multiplying by the inertia turns that angular acceleration into a torque.
    mTorque = MultiplyMatrix3Vector(mInertia, Vector3(0.0f, 0.0f, turn - 0.5f * mAngularVelocity.z));
    mThrottle = 1.0f;
}

// ---- update ----

void FixedWing::Update(float dt)
{
    // Actor's update comes first, so that Fly's corrections to speed and height have the last word
    // in the tick.
    Actor::Update(dt);
    UpdateEngineSound();
    if (mThrottle > 0.0f && mDamageState != kDestroyed)
        Fly();
}

float FixedWing::EngineVolume()
{
    // The option is a percentage already; the sound buffer takes percent.
    return PlatoonEngineSound::BaseVolume();
}

void FixedWing::ReleaseEngineSound()
{
    if (mEngineLoop != nullptr)
        if (ZemvaraSoundManager* sounds = WorldSounds())
            sounds->ReleaseSound(mEngineLoop);
    // Cleared even when there is no sound manager, so a second call does nothing and a later
    // update can create the loop afresh.
    mEngineLoop = nullptr;
}

void FixedWing::UpdateEngineSound()
{
    if (mDamageState == kDestroyed) {
        ReleaseEngineSound();
        return;
    }
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr)
        return;
    if (mEngineLoop == nullptr) {
        // A missing file leaves the aircraft silent; it is tried again on
        // the next update.
        mEngineLoop = sounds->CreateSound(kEngineSound, 0, true, false, false);
        if (mEngineLoop == nullptr)
            return;
        // A sound without a 3D buffer fails the cast and plays unplaced. Position and distances
        // are set before Play so that the loop starts where the aircraft is.
        if (auto* spatial = dynamic_cast<Sound3DBuffer*>(mEngineLoop)) {
            spatial->SetPosition(mPosition, true);
            spatial->SetMinDistance(kEngineMinDistance, true);
            spatial->SetMaxDistance(kEngineMaxDistance, true);
        }
        sounds->Play(mEngineLoop, EngineVolume(), true);
        return;
    }
    if (auto* spatial = dynamic_cast<Sound3DBuffer*>(mEngineLoop)) {
        spatial->SetPosition(mPosition, false);
        spatial->SetVelocity(GetWorldVelocity(), false);
    }
}

void FixedWing::Fly()
{
    // 30 degrees of bank at the full turn rate.
    SetFlightAttitude(*this, mHeading, 0.0f, -(mAngularVelocity.z * kMaxBank / kTurnLimit));
    // Without an application object the speed limit applies unscaled.
    const float scale = gGameApp != nullptr ? gGameApp->mConsoleValues.mSpeedScale : 1.0f;
    const float limit = scale * mSpeedLimit;
    if (mVelocity.x > limit)
        mVelocity.x = limit;
    // Removes sideslip, leaving the aircraft moving along its own nose direction in the horizontal
    // plane.
    mVelocity.y = 0.0f;

    const float ground = GroundOrWaterHeight(mPosition);
    const float bottom = GetBottom();
    // Shifting z by the limit less the bottom puts the bottom exactly on the limit in one step:
    // with the lower limit at 50 and the bottom at 47, z rises by 3. The upper limit works the
    // same way with a negative shift, and between the two the height is left alone.
    if (bottom <= ground + kMinHeight)
        mPosition.z += ground + kMinHeight - bottom;
    else if (bottom >= ground + kMaxHeight)
        mPosition.z += ground + kMaxHeight - bottom;
}
