// The pieces the tracked and wheeled vehicles share: the two angles of the
// drive vector and the desired heading against the hull, the turn shaping,
// the drive commands, the stored form of the five saved values (throttle,
// steering, brake, the concealment pieces and the tread time) and the
// ground shadow.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "core/MathConstants.h"
#include "core/Vector3.h"

class Actor;
class ModelKit;
class ShadowSprite;

namespace grounddrive {

// One wrap into [-pi, pi]: above pi minus 2 pi, below -pi plus 2 pi.
float WrapOnce(float angle);

struct DriveAngles
{
    float toDrive;   // direction of the drive vector against the hull (a1)
    float toDesired; // desired heading against the hull (a2)
    // The drive vector lies behind while the hull already faces the
    // desired way.
    bool reversing;
};
DriveAngles ComputeAngles(float heading, const Vector3& drive, float desiredHeading);

// The turn towards a moving drive vector: a1, or pi - a1 (wrapped once)
// while reversing.
float MovingTurn(const DriveAngles& angles);
// Three quarters of a turn below pi/4, then clamped to +-maxRate.
float ShapeTurn(float turn, float maxRate);
// The angular acceleration (0, 0, turn + 4.5 x spin) for a non-zero turn,
// else zero; the caller multiplies it by the inertia.
Vector3 TurnAcceleration(float turn, float spin);

// Commands 0/1 steer by -/+0.1, 2/3 throttle by +/-0.1 (brake released
// first), 8 brakes and zeroes throttle and steering; others do nothing.
void ApplyDriveCommand(Actor& vehicle, int command, float throttle, float steering);

// The five saved values after Actor's state: binary float32, float32, one
// byte, float32, float32; text one value a line, the brake as an integer.
struct SavedInputs
{
    float throttle;
    float steering;
    bool brake;
    float pieces;
    float treadTime;
};
void WriteBinary(std::ostream& out, const SavedInputs& values);
// Changes nothing unless all five were read; the pieces are held to 0..8.
bool ReadBinary(std::istream& in, SavedInputs& values);
void WriteText(std::ostream& out, const SavedInputs& values);
bool ReadText(std::istream& in, SavedInputs& values);

// Midpoint of two attachment points of the kit, scaled by s.
Vector3 PartMidpoint(const ModelKit& kit, const char* a, const char* b, float s);

// The shadow decal "tankshadow.tga", both half sizes the vehicle's radius x
// factor.
std::unique_ptr<ShadowSprite> MakeShadow(const Actor& vehicle, float factor);
// In the effects pass, for a vehicle more than 5 above the water, on
// visible terrain, shown, active and not destroyed: the shadow at the
// vehicle, scaled by the model's length and width over the divisors.
void DrawShadow(const Actor& vehicle, ShadowSprite* shadow, int32_t pass, float lengthDivisor, float widthDivisor);

} // namespace grounddrive
