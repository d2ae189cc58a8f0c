/*
 * Replaces the separate engine sounds of several vehicles with a shared loop and ramp. Choose
 * counts the running vehicles, derives the present and previous motion states, picks a set of
 * names and starts whatever is not yet playing; Upkeep then moves the loop and sets its volume
 * from the remaining ramp time. Both work on the same two sound pointers, which come from the
 * sound manager, and on mEngineVolume, which Choose leaves for Upkeep to apply.
 */
#include "units/PlatoonEngineSound.h"

#include <cstring>

#include "app/GameApp.h"
#include "core/String.h"
#include "game/GameEvents.h"
#include "sound/Sound3DBuffer.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "world/WorldAccess.h"
#include "world/WorldSettings.h"

// Rows are indexed by SoundSet and columns by SoundRole, so reordering either enum means
// reordering the table.
const char* const PlatoonEngineSound::kSoundNames[4][4] = {
    {"vm_mhi.wav", "vm_mhu.wav", "vm_mhd.wav", "vm_mhm.wav"},
    {"vm_mti.wav", "vm_mtu.wav", "vm_mtd.wav", "vm_mtmg.wav"},
    {"vm_mwi.wav", "vm_mwu.wav", "vm_mwd.wav", "vm_mwmg.wav"},
    {"vm_mtwi.wav", "vm_mtwu.wav", "vm_mtwd.wav", "vm_mtwmg.wav"},
};

namespace {

// GameApp::mViewMode while the strategic map is shown.
constexpr int32_t kMapView = 1;
// Level of the on-screen lines.
constexpr int kTextLevel = 100;

bool IsRunning(const Actor* vehicle)
{
    return vehicle != nullptr && vehicle->mActive && vehicle->mDamageState != PhysicalObject::kDestroyed;
}

// Gives a 3-D sound the platoon engines' distances and the place, all at
// once or deferred.
void PlaceSound(SoundBuffer* sound, const Vector3& place, bool distances, bool immediate)
{
    // The cast gives null for a null sound or one that is not a Sound3DBuffer, and then nothing is
    // placed.
    auto* spatial = dynamic_cast<Sound3DBuffer*>(sound);
    const ZemvaraSoundManager* sounds = WorldSounds();
    if (spatial == nullptr || sounds == nullptr)
        return;
    if (distances) {
        const ZemvaraSoundManager::DistancePair& range = sounds->mSoundDistances[ZemvaraSoundManager::kPlatoonEngine];
        spatial->SetMinDistance(range.minimum, immediate);
        spatial->SetMaxDistance(range.maximum, immediate);
    }
    spatial->SetPosition(place, immediate);
}

void ShowLine(const char* prefix, const SoundBuffer& sound)
{
    TheGameEvents().TextLine(String(prefix) + sound.GetName(), kTextLevel);
}

} // namespace

PlatoonEngineSound::~PlatoonEngineSound()
{
    Release();
}

MotionState PlatoonEngineSound::PickMotionState(int starting, int stopping, int moving, int idle)
{
    // Among five vehicles two states can tie at 2, and the array order settles it: 2 starting, 2
    // moving and 1 idle give starting. The last loop leaves idle out, so 1 moving and 1 idle give
    // moving.
    const int counts[4] = {starting, stopping, moving, idle};
    const MotionState states[4] = {kMotionStarting, kMotionStopping, kMotionMoving, kMotionIdle};
    for (int i = 0; i < 4; ++i)
        if (counts[i] >= 3)
            return states[i];
    for (int i = 0; i < 4; ++i)
        if (counts[i] == 2)
            return states[i];
    for (int i = 0; i < 3; ++i)
        if (counts[i] == 1)
            return states[i];
    return kMotionIdle;
}

PlatoonEngineSound::SoundSet PlatoonEngineSound::ChooseSet(int wheeled, int tracked, int rotary)
{
    // One helicopter is enough, whatever else runs. The mixed test has to precede the single
    // kinds, or a platoon with both would take the tracked set.
    if (rotary > 0)
        return kHelicopterSet;
    if (tracked > 0 && wheeled > 0)
        return kMixedSet;
    if (tracked > 0)
        return kTrackedSet;
    if (wheeled > 0)
        return kWheeledSet;
    return kNoSet;
}

float PlatoonEngineSound::BaseVolume()
{
    float volume = static_cast<float>(WorldOptions().m3DSoundVolume);
    if (gGameApp != nullptr && gGameApp->mViewMode == kMapView)
        volume *= 0.5f;
    return volume;
}

float PlatoonEngineSound::RampFactor() const
{
    // No ramp, or one of zero length, gives 1, which also avoids dividing by zero. With 0.5 s left
    // of a 2 s ramp the factor is 0.75.
    if (mRampTimeLeft <= 0.0f || mRampSound == nullptr || mRampSound->GetDuration() <= 0.0f)
        return 1.0f;
    return 1.0f - mRampTimeLeft / mRampSound->GetDuration();
}

void PlatoonEngineSound::Release()
{
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds != nullptr) {
        if (mRampSound != nullptr)
            sounds->ReleaseSound(mRampSound);
        if (mEngineSound != nullptr)
            sounds->ReleaseSound(mEngineSound);
    }
    mRampSound = nullptr;
    mEngineSound = nullptr;
}

void PlatoonEngineSound::SetLoop(ZemvaraSoundManager& sounds, const char* name)
{
    if (mEngineSound != nullptr) {
        String wanted(name);
        wanted.ToLower();
        // A loop already under the wanted name is left playing, so a change of state that shares
        // it makes no gap: within a set, idle and starting share one loop, moving and stopping the
        // other.
        if (mEngineSound->GetName() == wanted)
            return;
        sounds.ReleaseSound(mEngineSound);
    }
    mEngineSound = sounds.CreateSound(name, 0, true, false, false);
}

void PlatoonEngineSound::SetRamp(ZemvaraSoundManager& sounds, const char* name, bool keep)
{
    if (mRampSound != nullptr) {
        if (keep)
            return;
        sounds.ReleaseSound(mRampSound);
    }
    mRampSound = sounds.CreateSound(name, 0, true, false, false);
}

void PlatoonEngineSound::Choose(Actor* const (&vehicles)[kVehicleSlots], const Vector3& reference)
{
    if (gGameApp == nullptr || gGameApp->mState != kStateBattle)
        return;
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr)
        return;

    int running = 0;
    int wheeled = 0;
    int tracked = 0;
    int rotary = 0;
    int current[4] = {};
    int previous[4] = {};
    for (const Actor* vehicle : vehicles) {
        if (!IsRunning(vehicle))
            continue;
        ++running;
        if (vehicle->mFlags & kFlagWheeled)
            ++wheeled;
        else if (vehicle->mFlags & kFlagTracked)
            ++tracked;
        else if (vehicle->mFlags & kFlagRotaryWing)
            ++rotary;
        // The state indexes an array of four, so a value outside the range is left uncounted.
        if (vehicle->mMotionState >= kMotionIdle && vehicle->mMotionState <= kMotionMoving)
            ++current[vehicle->mMotionState];
        if (vehicle->mPreviousMotionState >= kMotionIdle && vehicle->mPreviousMotionState <= kMotionMoving)
            ++previous[vehicle->mPreviousMotionState];
    }

    if (running == 0) {
        Release();
        return;
    }
    if (running == 1) {
        for (Actor* vehicle : vehicles)
            if (IsRunning(vehicle))
                vehicle->PlayEngineSounds();
        Release();
        return;
    }

    MotionState state = PickMotionState(current[kMotionStarting], current[kMotionStopping],
                                        current[kMotionMoving], current[kMotionIdle]);
    const MotionState before = PickMotionState(previous[kMotionStarting], previous[kMotionStopping],
                                       previous[kMotionMoving], previous[kMotionIdle]);
    // Vehicles that went straight from moving to idle still get the slow-down sound. This must
    // come before the comparison below, which tests the adjusted state.
    if (state == kMotionIdle && before == kMotionMoving)
        state = kMotionStopping;
    // A missing loop goes on even when the states agree, so a platoon whose second vehicle has
    // just begun running still gets its sound.
    if (mEngineSound != nullptr && state == before)
        return;
    const SoundSet set = ChooseSet(wheeled, tracked, rotary);
    if (set == kNoSet)
        return;
    const char* const* names = kSoundNames[set];
    switch (state) {
    case kMotionStarting:
        SetLoop(*sounds, names[kIdleSound]);
        SetRamp(*sounds, names[kSpeedUpSound], before == kMotionStarting);
        // The full length makes RampFactor start at 0, so the loop rises from silence under the
        // ramp. A ramp that was not created gives 0 s and the loop its full level at once.
        mRampTimeLeft = mRampSound != nullptr ? mRampSound->GetDuration() : 0.0f;
        break;
    case kMotionStopping:
        SetLoop(*sounds, names[kMovingSound]);
        SetRamp(*sounds, names[kSlowDownSound], before == kMotionStopping);
        mRampTimeLeft = mRampSound != nullptr ? mRampSound->GetDuration() : 0.0f;
        break;
    case kMotionIdle:
        SetLoop(*sounds, names[kIdleSound]);
        break;
    case kMotionMoving:
        SetLoop(*sounds, names[kMovingSound]);
        break;
    }

    Vector3 place = reference;
    if (const Terrain* terrain = WorldTerrain())
        place.z = terrain->GetSurfaceHeight(reference);

    // A loop that SetLoop kept is normally still playing and is not restarted.
    if (mEngineSound != nullptr && !mEngineSound->IsPlaying()) {
        PlaceSound(mEngineSound, place, true, true);
        float volume = BaseVolume() * kLoopVolume;
        // Stored without the base volume and ramp factor, because Upkeep multiplies both in
        // afresh. The idle loop gets 0.95 x 0.67 = 0.6365.
        mEngineVolume = kLoopVolume;
        volume *= RampFactor();
        if (state == kMotionIdle) {
            volume *= kIdleVolume;
            mEngineVolume = kLoopVolume * kIdleVolume;
        }
        sounds->Play(mEngineSound, volume, true);
        ShowLine("Playing Unit Engine Sound: ", *mEngineSound);
    }
    if (mRampSound != nullptr && !mRampSound->IsPlaying()) {
        PlaceSound(mRampSound, place, true, true);
        sounds->Play(mRampSound, BaseVolume(), false);
        ShowLine("Playing Unit Ramping Sound: ", *mRampSound);
    }
    // Covers every occupied slot, not just the running vehicles, so no single engine is heard
    // beside the platoon's.
    for (Actor* vehicle : vehicles)
        if (vehicle != nullptr)
            vehicle->StopEngineSound();
}

void PlatoonEngineSound::Upkeep(float dt, const Vector3& reference)
{
    mRampTimeLeft -= dt;
    if (mEngineSound != nullptr) {
        PlaceSound(mEngineSound, reference, false, false);
        // With a base of 100, a non-idle loop halfway through its ramp gets 100 x 0.95 x 0.5 =
        // 47.5.
        mEngineSound->SetVolume(BaseVolume() * mEngineVolume * RampFactor());
    }
    // The ramp plays out by itself; the platoon only stops following it.
    if (mRampTimeLeft <= 0.0f)
        mRampSound = nullptr;
}
