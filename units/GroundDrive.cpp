/*
 * Turns a drive vector and a desired heading into a limited turn for a ground vehicle, and holds
 * the helpers for its commands, saved inputs and shadow. ComputeAngles gives both angles relative
 * to the hull, MovingTurn picks the angle to act on, ShapeTurn softens and limits it, and
 * TurnAcceleration makes it a vector about z. The functions keep no state of their own: callers
 * pass in the current values and get results back, or have them set on the vehicle. The binary and
 * the text form hold the same five values in the same order, and both readers check them before
 * the caller's copy changes.
 */
#include "units/GroundDrive.h"

#include <cmath>

#include "common/renderer/ModelKit.h"
#include "core/MathStream.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/ShadowSprite.h"
#include "world/WorldAccess.h"
#include "world/StateFields.h"

namespace grounddrive {

// A single correction is enough for inputs within three pi of zero, which covers the difference of
// two angles that are each within pi. For example 4.0 becomes about -2.28, while 10.0 becomes
// about 3.72 and is still above pi.
float WrapOnce(float angle)
{
    if (angle > kPi)
        return angle - 2.0f * kPi;
    if (angle < -kPi)
        return angle + 2.0f * kPi;
    return angle;
}

DriveAngles ComputeAngles(float heading, const Vector3& drive, float desiredHeading)
{
    // With heading 0, desired heading 0 and a drive vector of (-1, 0), toDrive is about pi and
    // toDesired is 0, so reversing is set. Turn the desired heading to pi as well and toDesired
    // passes the quarter-pi limit, so the vehicle turns round instead.
    DriveAngles angles;
    angles.toDrive = WrapOnce(std::atan2(drive.y, drive.x) - heading);
    angles.toDesired = WrapOnce(desiredHeading - heading);
    angles.reversing = std::fabs(angles.toDrive) > 0.75f * kPi && std::fabs(angles.toDesired) < 0.25f * kPi;
    return angles;
}

float MovingTurn(const DriveAngles& angles)
{
    // While reversing, a negative toDrive makes the difference exceed pi, so the wrap is needed:
    // -3.0 gives 6.14, which wraps to about -0.14.
    return angles.reversing ? WrapOnce(kPi - angles.toDrive) : angles.toDrive;
}

float ShapeTurn(float turn, float maxRate)
{
    // The softening comes before the limit, so the result never exceeds a non-negative maxRate.
    // With maxRate 0.5, a turn of 0.6 becomes 0.45, while 0.7 becomes 0.525 and is then cut to
    // 0.5.
    if (std::fabs(turn) < 0.25f * kPi)
        turn *= 0.75f;
    if (turn > maxRate)
        return maxRate;
    if (turn < -maxRate)
        return -maxRate;
    return turn;
}

Vector3 TurnAcceleration(float turn, float spin)
{
    // A turn of exactly zero drops the spin term too, so a vehicle that is already spinning gets
    // no acceleration from here.
    if (turn == 0.0f)
        return Vector3(0.0f, 0.0f, 0.0f);
    return Vector3(0.0f, 0.0f, turn + 4.5f * spin);
}

void ApplyDriveCommand(Actor& vehicle, int command, float throttle, float steering)
{
    // Steps start from the throttle and steering passed in, not from values read off the vehicle,
    // so the caller must hand over the current ones. With throttle 0.3, command 2 asks for 0.4; no
    // range is applied here.
    switch (command) {
    case 0:
        vehicle.SetBrake(false);
        vehicle.SetSteering(steering - 0.1f);
        return;
    case 1:
        vehicle.SetBrake(false);
        vehicle.SetSteering(steering + 0.1f);
        return;
    case 2:
        vehicle.SetBrake(false);
        vehicle.SetThrottle(throttle + 0.1f);
        return;
    case 3:
        vehicle.SetBrake(false);
        vehicle.SetThrottle(throttle - 0.1f);
        return;
    case 8:
        vehicle.SetBrake(true);
        vehicle.SetThrottle(0.0f);
        vehicle.SetSteering(0.0f);
        return;
    default:
        return;
    }
}

namespace {

// A stored piece count drives the drawing loops: keep it within the ring so
// that a hostile state cannot make them run for ever.
SavedInputs Sanitized(SavedInputs values)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
    // up as 0.
    if (!(values.pieces >= 0.0f))
        values.pieces = 0.0f;
    // Positive infinity is caught here and becomes the full ring.
    if (values.pieces > Actor::kConcealmentPieces)
        values.pieces = Actor::kConcealmentPieces;
    if (!std::isfinite(values.treadTime))
        values.treadTime = 0.0f;
    return values;
}

} // namespace

void WriteBinary(std::ostream& out, const SavedInputs& values)
{
    // The order and widths are the stored format: ReadBinary must take the values back in the same
    // sequence, the brake as a flag between the floats.
    WriteFloatBinary(out, values.throttle);
    WriteFloatBinary(out, values.steering);
    WriteStateFlag(out, values.brake);
    WriteFloatBinary(out, values.pieces);
    WriteFloatBinary(out, values.treadTime);
}

bool ReadBinary(std::istream& in, SavedInputs& values)
{
    // Reading goes into a copy, so a stream that ends midway leaves the caller's values whole. One
    // test after the last read is enough, because a failed stream stays failed.
    SavedInputs read = values;
    ReadFloatBinary(in, read.throttle);
    ReadFloatBinary(in, read.steering);
    ReadStateFlag(in, read.brake);
    ReadFloatBinary(in, read.pieces);
    ReadFloatBinary(in, read.treadTime);
    if (in.fail())
        return false;
    values = Sanitized(read);
    return true;
}

void WriteText(std::ostream& out, const SavedInputs& values)
{
    StateLocale classic(out);
    WriteStateFloatLine(out, values.throttle);
    WriteStateFloatLine(out, values.steering);
    WriteStateLine(out, values.brake ? 1 : 0);
    WriteStateFloatLine(out, values.pieces);
    WriteStateFloatLine(out, values.treadTime);
}

bool ReadText(std::istream& in, SavedInputs& values)
{
    StateLocale classic(in);
    // As in ReadBinary, the caller's values are replaced together or not at all, and only after
    // Sanitized has seen them.
    SavedInputs read = values;
    ReadFloatLenient(in, read.throttle);
    ReadFloatLenient(in, read.steering);
    ReadStateTextFlag(in, read.brake);
    ReadFloatLenient(in, read.pieces);
    ReadFloatLenient(in, read.treadTime);
    if (in.fail())
        return false;
    values = Sanitized(read);
    return true;
}

Vector3 PartMidpoint(const ModelKit& kit, const char* a, const char* b, float s)
{
    const Vector3 p = kit.GetPartPosition(String(a), 0, 0);
    const Vector3 q = kit.GetPartPosition(String(b), 0, 0);
    // The halving and the scale are folded into one factor: x values of 2 and 4 with s = 2 give 6,
    // the midpoint 3 doubled.
    return (p + q) * (0.5f * s);
}

std::unique_ptr<ShadowSprite> MakeShadow(const Actor& vehicle, float factor)
{
    auto shadow = std::make_unique<ShadowSprite>();
    // The radius is read once, here; a vehicle whose radius changes later needs a new shadow to
    // match.
    shadow->Initialize("tankshadow.tga", vehicle.mRadius * factor, vehicle.mRadius * factor, false, 1);
    return shadow;
}

void DrawShadow(const Actor& vehicle, ShadowSprite* shadow, int32_t pass, float lengthDivisor, float widthDivisor)
{
    const Terrain* terrain = WorldTerrain();
    if (shadow == nullptr || terrain == nullptr || (pass & VisibleObject::kPassEffects) == 0)
        return;
    // The height test is negated so that a NaN height also draws nothing. At exactly 5 above the
    // water there is no shadow either.
    if (!(vehicle.mPosition.z > terrain->GetWaterLevel() + 5.0f) || !vehicle.IsOnVisibleTerrain() ||
        !vehicle.mDrawable || !vehicle.mActive || vehicle.mDamageState == PhysicalObject::kDestroyed)
        return;
    // The box's x extent counts as length and its y extent as width. A box 8 long with a length
    // divisor of 4 gives a scale of 2; the divisors must not be zero.
    const float length = vehicle.mBoxMax.x - vehicle.mBoxMin.x;
    const float width = vehicle.mBoxMax.y - vehicle.mBoxMin.y;
    shadow->Draw(vehicle.mPosition, vehicle.mOrientation, length / lengthDivisor, width / widthDivisor);
}

} // namespace grounddrive
