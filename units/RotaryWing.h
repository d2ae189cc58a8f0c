// The helicopter: keeps itself between a minimum and a maximum height above
// the ground or water, climbs to the flight height its platoon asks for,
// leans into its motion, turns to its desired heading, spins its rotors, and
// crashes when it tilts too far or is destroyed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>

#include "core/Vector3.h"
#include "units/Actor.h"

class KitModel;

class RotaryWing : public Actor
{
public:
    static constexpr float kDefaultMass = 9000.0f;
    static constexpr float kCloneMass = 3000.0f;
    static constexpr float kDefaultMaxAcceleration = 30.0f;
    // Heights of the bottom above the ground: the band, the place a
    // grounded aircraft is put at, and the two flight heights.
    static constexpr float kMinHeight = 25.0f;
    static constexpr float kMaxHeight = 125.0f;
    static constexpr float kPlacementHeight = 30.0f;
    static constexpr float kLowFlight = 30.0f;
    static constexpr float kHighFlight = 120.0f;
    // Lean at full speed (30 degrees).
    static constexpr float kMaxLean = 0.5236f;
    // An up axis whose z falls below this has tipped over.
    static constexpr float kCrashUpZ = 0.86f;
    // A wreck this close to the ground reports its hit.
    static constexpr float kWreckHeight = 5.0f;

    RotaryWing();
    // Copies every field but the rotor parts; not at rest, ground-clamped,
    // not aligned to the ground, mass 3000.
    RotaryWing(const RotaryWing& other);
    ~RotaryWing() override;

    GameObject* Clone() const override;
    // Actor's binding, the rotor parts, then the aircraft is put in the air.
    void BindResources(FILE* file) override;
    // Actor's update, then the crash tests, attitude, band and climb.
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // Actor's record, then float32 lift.
    bool ReadTemplate(FILE* file) override;
    void Move(float dt) override;
    void ApplyControls(const Vector3& gravity) override;

    void SetSteering(float heading) override;
    void SetThrottle(float throttle) override;
    void SetVerticalControl(float climb) override;
    void SetLateralControl(float lateral) override;

    // The ground under the aircraft: the higher of the surface and water.
    float GetGroundHeight() const;
    // z plus the lowest z of the model box.
    float GetBottom() const;
    // The climb input towards the platoon's flight height.
    float ComputeClimbInput() const;

    // Saved by SaveState/LoadState and DumpState/ReadState, after Actor's,
    // in this order (the unused ones keep their places).
    float mClimb = 0.0f;
    float mTailRotorInput = 0.0f;
    float mThrottle = 0.0f;
    float mLateral = 0.0f;
    bool mControlFlag = false;
    Vector3 mSpareVector1{0.0f, 0.0f, 0.0f};
    Vector3 mSpareVector2{0.0f, 0.0f, 0.0f};
    float mSpareValue1 = 1.0f;
    float mSpareValue2 = 0.1f;

    float mLift = 5.0f;
    float mMinHeight = kMinHeight;
    float mMaxHeight = kMaxHeight;
    KitModel* mMainRotorPart = nullptr;
    KitModel* mTailRotorPart = nullptr;

private:
    // The saved fields as read, before they are checked and taken.
    struct SavedFlight
    {
        float climb;
        float tailRotorInput;
        float throttle;
        float lateral;
        bool controlFlag;
        Vector3 spareVector1;
        Vector3 spareVector2;
        float spareValue1;
        float spareValue2;
    };
    SavedFlight GetSavedFlight() const;
    void TakeSavedFlight(const SavedFlight& saved);
    void RotaryDrive();
    void Tumble();
    void UpdateAttitude();
    void KeepInBand();
    bool IsWhereGameRuns() const;
    void SendToSelf(int number, MessageArg* a1, MessageArg* a2);
};
