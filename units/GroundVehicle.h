// What the tracked and the wheeled vehicle have in common: the kept drive
// inputs (throttle, steering, brake) with the drive commands that change
// them, the tread time, the shadow, and the stored form of their five saved
// values, whose fourth is each kind's concealment pieces (the tracked
// vehicle's dig-in, the wheeled vehicle's camouflage net).
#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "units/Actor.h"
#include "units/GroundDrive.h"

class ShadowSprite;

class GroundVehicle : public Actor
{
public:
    GroundVehicle();
    // Copies the inputs and the tread time; the copy makes its own shadow.
    GroundVehicle(const GroundVehicle& other);
    ~GroundVehicle() override;

    // Actor's states, then throttle, steering, brake, the pieces and the
    // tread time.
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;

    void SetBrake(bool brake) override;
    // 0/1 steer by -/+0.1, 2/3 throttle by +/-0.1 (brake off), 8 stops.
    void DriveCommand(int command) override;

    // Saved after Actor's fields, with the kind's pieces between the brake
    // and the tread time.
    float mThrottle = 0.0f;
    float mSteering = 0.0f;
    bool mBrake = false;
    float mTreadTime = 0.0f;

    std::unique_ptr<ShadowSprite> mShadow;

protected:
    // The fourth saved value.
    virtual float& ConcealmentPieces() = 0;
    float GetConcealmentPieces() const { return const_cast<GroundVehicle*>(this)->ConcealmentPieces(); }
    // The shadow decal, both half sizes the radius x factor.
    void MakeShadow(float factor);
    void DrawShadow(int32_t pass, float lengthDivisor, float widthDivisor);

private:
    grounddrive::SavedInputs SavedValues() const;
    void TakeSavedValues(const grounddrive::SavedInputs& values);
};
