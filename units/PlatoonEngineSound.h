// The engine of a platoon heard as one: with two or more running vehicles
// the platoon plays one looped engine sound and one ramping sound (speed-up
// or slow-down), chosen from the kinds of vehicles it holds and the motion
// state most of them are in, and the vehicles' own engine sounds stop. A
// lone running vehicle plays its own. The platoon (Unit) holds one of these
// and calls Choose where its engine sounds are to be chosen again and Upkeep
// each tick.
#pragma once

#include <cstdint>

#include "core/Vector3.h"

class Actor;
// units/Actor.h
enum MotionState : int32_t;
class SoundBuffer;
class ZemvaraSoundManager;

class PlatoonEngineSound
{
public:
    static constexpr int kVehicleSlots = 5;
    // Factor on "3DSoundVolume" of the loop, and the idle loop's extra
    // factor.
    static constexpr float kLoopVolume = 0.95f;
    static constexpr float kIdleVolume = 0.67f;
    // mEngineVolume before a loop plays.
    static constexpr float kNoLoopVolume = 100.0f;

    // Sound sets, and the names of each in the order idle, speed-up,
    // slow-down, moving.
    enum SoundSet
    {
        kNoSet = -1,
        kHelicopterSet = 0,
        kTrackedSet = 1,
        kWheeledSet = 2,
        kMixedSet = 3,
    };
    enum SoundRole
    {
        kIdleSound = 0,
        kSpeedUpSound = 1,
        kSlowDownSound = 2,
        kMovingSound = 3,
    };
    static const char* const kSoundNames[4][4];

    PlatoonEngineSound() = default;
    // Releases both sounds.
    ~PlatoonEngineSound();
    PlatoonEngineSound(const PlatoonEngineSound&) = delete;
    PlatoonEngineSound& operator=(const PlatoonEngineSound&) = delete;

    // The state most vehicles are in: the first of 1, 2, 3, 0 with a count
    // of 3 or more, else the first of them with 2, else the first of 1, 2,
    // 3 with 1, else 0.
    static MotionState PickMotionState(int starting, int stopping, int moving, int idle);
    // The set for the running vehicles of each kind: helicopters win, then
    // tracked and wheeled alone, then both; kNoSet for none.
    static SoundSet ChooseSet(int wheeled, int tracked, int rotary);

    // Chooses and starts the platoon's sounds for the vehicles in its slots
    // (null for an empty slot); reference is the platoon's reference
    // position. Only while the battle runs.
    void Choose(Actor* const (&vehicles)[kVehicleSlots], const Vector3& reference);
    // The per-tick upkeep: ramp time, loop position and volume.
    void Upkeep(float dt, const Vector3& reference);
    // Releases both sounds (a platoon without running vehicles, or its
    // destruction).
    void Release();

    // "3DSoundVolume", halved while the strategic map is shown; the
    // vehicles' own sounds play at it too.
    static float BaseVolume();

    // Fields of the platoon.
    SoundBuffer* mRampSound = nullptr;   // not owned
    SoundBuffer* mEngineSound = nullptr; // not owned
    float mRampTimeLeft = 0.0f;          // seconds
    float mEngineVolume = kNoLoopVolume; // factor on "3DSoundVolume"

private:
    // The loop rule: keep a loop of the same name, else replace it.
    void SetLoop(ZemvaraSoundManager& sounds, const char* name);
    // The ramp rule: keep the ramp while the previous state matches, else
    // replace it.
    void SetRamp(ZemvaraSoundManager& sounds, const char* name, bool keep);
    // The ramp's share of the loop volume while it plays: 1 otherwise.
    float RampFactor() const;
};
