/*
 * Adds a mission's background sounds to the base manager's step and keeps a voice from overlapping
 * itself. The environment settings must be in place before StartEnvironmentalSounds, which starts
 * the loop and draws the first delay; Update then counts that delay down. The ambient pointer is
 * cleared when the base deletes its sounds, so that Update does not touch a dead buffer.
 */
#include "sound/ZemvaraSoundManager.h"

#include "sound/SoundBuffer.h"
#include "sound/SoundRandom.h"

namespace
{
constexpr const char* kEnvironmentalFolder = "Environmental\\";
}

ZemvaraSoundManager::ZemvaraSoundManager()
    : mSoundDistances{{50.0f, 1000.0f}, {25.0f, 500.0f}, {300.0f, 1000.0f}, {150.0f, 1000.0f}, {25.0f, 500.0f}}
{
}

ZemvaraSoundManager::~ZemvaraSoundManager()
{
    mAmbientSound = nullptr;
}

void ZemvaraSoundManager::ResetEnvironmentTimer()
{
    mEnvironmentTimer = SoundRandom().RandomSpread(mEnvironment.interval, mEnvironment.spread);
}

bool ZemvaraSoundManager::PlayVoice(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    // The comparison is exact, so it relies on GetName giving lower case.
    String lower(name);
    lower.ToLower();
    for (SoundBuffer* playing : GetPlaying2D())
        if (playing != nullptr && playing->GetName() == lower && playing->IsPlaying())
            return false;
    SoundBuffer* voice = CreateSound(name, 0, false, false, true);
    return voice != nullptr && Play(voice, m2DSoundVolume, false);
}

void ZemvaraSoundManager::Update(float dt, bool manageMemory)
{
    SoundManager::Update(dt, manageMemory);
    if (!mInBattle)
        return;
    // A pause holds the countdown only; the ambient volume below still follows the option.
    if (!mPaused)
    {
        mEnvironmentTimer -= dt;
        if (mEnvironmentTimer < 0.0f)
        {
            int which = SoundRandom().RandomCoin() ? 1 : 0;
            String name = String(kEnvironmentalFolder) + mEnvironment.soundName[which];
            // The setting is a percentage: an option of 80 with a sound at 50 plays at 40.
            PlayNamed(name, m2DSoundVolume * mEnvironment.soundVolume[which] * 0.01f, false);
            // Drawn afresh, so a long frame plays at most one sound.
            ResetEnvironmentTimer();
        }
    }
    if (mAmbientSound)
        mAmbientSound->SetVolume(m2DSoundVolume * mEnvironment.ambientVolume * 0.01f);
}

void ZemvaraSoundManager::StartEnvironmentalSounds()
{
    // A loop left from an earlier battle stops first.
    if (mAmbientSound)
        ReleaseSound(mAmbientSound);
    String name = String(kEnvironmentalFolder) + mEnvironment.ambientName;
    mAmbientSound = CreateSound(name, 0, false, false, true);
    if (mAmbientSound)
        Play(mAmbientSound, m2DSoundVolume * mEnvironment.ambientVolume * 0.01f, true);
    ResetEnvironmentTimer();
}
