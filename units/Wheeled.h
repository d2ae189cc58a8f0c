// The wheeled ground vehicle: trucks, scout cars, wheeled carriers and
// launchers. Drives like the tracked kind but never turns while standing,
// spins its six wheels, shows an animated track instead of wheels for the
// "HMMWV" on winter maps, and spreads a camouflage net over itself while
// camouflaged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>

#include "core/MathConstants.h"
#include "core/Vector3.h"
#include "units/GroundVehicle.h"

class KitModel;
class TreadMark;

class Wheeled : public GroundVehicle
{
public:
    static constexpr float kTemplateMaxSpeed = 360.0f;
    static constexpr float kTemplateMass = 9000.0f;
    static constexpr float kCloneMaxSpeed = 120.0f;
    static constexpr float kCloneMass = 3000.0f;
    static constexpr float kDefaultMaxAcceleration = 7.5f;
    static constexpr float kMinThrottle = -0.5f;
    static constexpr float kMaxThrottle = 1.0f;
    // Steering is clamped to +-0.375 pi.
    static constexpr float kMaxSteering = 0.375f * kPi;
    // Below this squared drive vector a wheeled vehicle does not turn.
    static constexpr float kStandingDriveSquared = 9.0f;
    static constexpr int kWheelCount = 6;
    static constexpr const char* kWheelNames[kWheelCount] = {
        "Back Left Wheel",        "Center Front Right Wheel", "Front Left Wheel",
        "Back Right Wheel",       "Center Back Right Wheel",  "Front Right Wheel",
    };

    Wheeled();
    // Copies the Actor part, the inputs and the net; a clone takes the
    // lighter body (120 a second per axis, mass 3000) and finds its wheel
    // parts again.
    Wheeled(const Wheeled& other);
    ~Wheeled() override;

    GameObject* Clone() const override;
    // Actor's binding, then the wheel points (the HMMWV's dirt points on
    // winter maps).
    void BindResources(FILE* file) override;
    // The shadow, Actor's drawing, then the camouflage net.
    void Draw(int32_t pass) override;
    // Wheels or winter track, the net, the tread marks, then Actor's
    // animation step.
    void Move(float dt) override;
    void ApplyControls(const Vector3& gravity) override;

    void SetSteering(float steering) override;
    void SetThrottle(float throttle) override;
    bool IsWheeledVehicle() const override { return true; }

    void WheeledDrive();
    // The HMMWV on a winter map runs on an animated track.
    bool UsesWinterTrack() const;

    // Pieces of the camouflage net, 0 to 8: the fourth saved value.
    float mCamoNet = 0.0f;

    KitModel* mWheelParts[kWheelCount] = {};
    // Marks being laid (the object manager's); only the first two are used.
    TreadMark* mTreadMarks[4] = {};
    // Ground points of the wheels in model space, scaled: front left, front
    // right, then the two back wheels.
    Vector3 mWheelPoints[4];

protected:
    float& ConcealmentPieces() override { return mCamoNet; }

private:
    void UpdateTreadMarks();
    void TurnWheels(float dt);
    void UpdateWinterTrack(float dt);
    bool IsCameraRiding() const;
    void DrawCamoNet();
};
