// The game's sound manager: the engine's manager plus the sounds of a
// mission's environment (a looping ambient sound and two occasional sounds
// at random times) and the 3D distances the world objects give their sounds.
#pragma once

#include "core/String.h"
#include "sound/SoundManager.h"

// The sound fields of the terrain's environment record: file names below
// the sounds' "Environmental\" folder, volumes in percent, and the mean time
// between occasional sounds with its random spread, in seconds.
struct EnvironmentSoundSettings
{
    String ambientName;
    float ambientVolume = 0.0f;
    String soundName[2];
    float soundVolume[2] = {0.0f, 0.0f};
    float interval = 0.0f;
    float spread = 0.0f;
};

class ZemvaraSoundManager : public SoundManager
{
public:
    // Kinds of sound in soundDistances.
    enum DistanceKind
    {
        kWeaponFire = 0,
        kVehicle = 1,
        kPhysicalObjectA = 2,
        kPhysicalObjectB = 3,
        kPlatoonEngine = 4,
        kDistanceKinds = 5,
    };

    struct DistancePair
    {
        float minimum;
        float maximum;
    };

    ZemvaraSoundManager();
    ~ZemvaraSoundManager() override;

    // Base step, then the environmental sounds while a battle runs.
    void Update(float dt, bool manageMemory) override;
    // Starts the mission's ambient loop and the environmental timer.
    void StartEnvironmentalSounds();

    // What the environmental sounds read from the mission and the
    // application: the terrain's environment record, whether the battle
    // runs and whether it is paused, and the "2DSoundVolume" option.
    void SetEnvironment(const EnvironmentSoundSettings& settings) { mEnvironment = settings; }
    const EnvironmentSoundSettings& GetEnvironment() const { return mEnvironment; }
    void SetBattleState(bool inBattle, bool paused)
    {
        mInBattle = inBattle;
        mPaused = paused;
    }
    void Set2DSoundVolume(float volume) { m2DSoundVolume = volume; }

    // Plays a radio voice as a 2D sound at the "2DSoundVolume" unless a copy
    // of the same file is playing; false when skipped or missing.
    bool PlayVoice(const char* name);

    SoundBuffer* GetAmbientSound() const { return mAmbientSound; }
    float GetEnvironmentTimer() const { return mEnvironmentTimer; }

    DistancePair mSoundDistances[kDistanceKinds];

protected:
    void OnDeletingSounds() override { mAmbientSound = nullptr; }

private:
    void ResetEnvironmentTimer();

    float mEnvironmentTimer = 0.0f;
    SoundBuffer* mAmbientSound = nullptr;
    EnvironmentSoundSettings mEnvironment;
    bool mInBattle = false;
    bool mPaused = false;
    float m2DSoundVolume = 100.0f;
};
