// The aeroplane: flies at a fixed forward speed held between 50 and 100
// above the ground or water, banks into its turns and turns towards its
// drive vector at a slow fixed rate, with a looping engine sound. Close air
// support brings aircraft of this kind over the battlefield.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>

#include "core/MathConstants.h"
#include "core/Vector3.h"
#include "units/Actor.h"

class SoundBuffer;

class FixedWing : public Actor
{
public:
    static constexpr float kDefaultMass = 15000.0f;
    // The turn limit, pi x 3.0 / 32 radians a second.
    static constexpr float kTurnLimit = kPi * 3.0f * 0.03125f;
    static constexpr float kFlightSpeed = 200.0f;
    // Bank at the full turn rate (30 degrees).
    static constexpr float kMaxBank = 0.5236f;
    // Band of the bottom above the ground or water.
    static constexpr float kMinHeight = 50.0f;
    static constexpr float kMaxHeight = 100.0f;
    static constexpr const char* kEngineSound = "vm_saf.wav";
    static constexpr float kEngineMinDistance = 100.0f;
    static constexpr float kEngineMaxDistance = 1000.0f;

    FixedWing();
    // Copies the inputs and the spare values; the clone's second spare value
    // is the source's first. Starts without an engine sound.
    FixedWing(const FixedWing& other);
    ~FixedWing() override;

    GameObject* Clone() const override;
    // Actor's binding; a bottom below the surface is raised onto it.
    void BindResources(FILE* file) override;
    // Actor's update, then the engine sound and the flight.
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // Actor's handling; deactivation (25) silences the engine.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    void ApplyControls(const Vector3& gravity) override;

    void SetSteering(float steering) override;
    void SetThrottle(float throttle) override;
    void SetVerticalControl(float vertical) override;
    // 0/1 steer, 2 throttle, 4/5 vertical, 8 all zero; 0-8 clear mAtRest.
    void DriveCommand(int command) override;
    // A shared "Projectile" from the aircraft's place, along its heading.
    void FireForward() override;

    void FixedWingDrive();
    float GetBottom() const;
    // The engine loop's volume (percent): "3DSoundVolume", halved on the
    // strategic map.
    static float EngineVolume();

    // Saved by SaveState/LoadState and DumpState/ReadState, after Actor's,
    // in this order.
    float mThrottle = 0.0f;
    float mSteering = 0.0f;
    float mVerticalControl = 0.0f;
    Vector3 mSpareVector1{0.0f, 0.0f, 0.0f};
    Vector3 mSpareVector2{0.0f, 0.0f, 0.0f};

    float mSpareFactor2 = 20.0f;
    float mSpareValue1 = 1.0f;
    float mSpareValue2 = 0.0f;
    SoundBuffer* mEngineLoop = nullptr;

private:
    // The saved fields as read, before they are held to their ranges.
    struct SavedControls
    {
        float throttle;
        float steering;
        float vertical;
        Vector3 spareVector1;
        Vector3 spareVector2;
    };
    void TakeSavedControls(const SavedControls& saved);
    void UpdateEngineSound();
    void Fly();
    void ReleaseEngineSound();
};
