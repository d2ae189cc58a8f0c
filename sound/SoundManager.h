// The one owner of DirectSound: opens the device, the primary buffer and the
// 3D listener, loads sounds by name through a cache that reuses idle copies,
// keeps the memory of loaded sounds near a budget, gives the voices of 3D
// sounds to the nearest ones and owns the CD-audio player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Transform.h"
#include "core/Vector3.h"
#include "platform/dsound/DirectSound.h"
#include "sound/CDAudio.h"
#include "sound/Sound3DListener.h"
#include "sound/SoundBuffer.h"
#include "sound/SoundNameTable.h"
#include "sound/StreamingSoundBuffer.h"

class SoundManager
{
public:
    static constexpr int kStreamSlots = 5;
    // Memory modes: release the data of sounds idle for a while, or release
    // old sounds' data while the budget is exceeded.
    static constexpr int kMemoryIdleRelease = 0;
    static constexpr int kMemoryBudgetRelease = 1;

    SoundManager();
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the device, the primary buffer and (threeD) the listener; the
    // table holds tableSize names.
    virtual bool Initialize(HWND window, bool threeD, int tableSize, DWORD primaryFlags);
    // The per-frame step: finished sounds, voices, memory, listener commit.
    virtual void Update(float dt, bool manageMemory);
    // A sound ready to play, or null (no name, not initialised, no file).
    // flags are DirectSound creation flags the caller needs; deferred only
    // checks that the file exists and reads the data on first play.
    virtual SoundBuffer* CreateSound(const char* name, DWORD flags, bool threeD, bool streamed, bool deferred);
    // Creates (2D, not streamed, deferred) and plays a sound by name.
    virtual bool PlayNamed(const char* name, float volume, bool loop);
    // Plays a sound made by CreateSound; a 3D sound waits for a voice.
    virtual bool Play(SoundBuffer* sound, float volume, bool loop);
    virtual void Shutdown();

    // Stops the sound and takes it out of the lists; it stays in the cache.
    void ReleaseSound(SoundBuffer* sound);
    void SetSoundFolder(const char* folder);
    const char* GetSoundFolder() const { return mSoundFolder; }
    void SetListenerPosition(const Vector3& position);
    void SetListenerOrientation(const Transform& transform);
    bool SetDistanceFactor(float factor);
    // Accepted for 0 to 10.
    bool SetDopplerFactor(float factor);
    bool SetRolloffFactor(float factor);
    // Bytes of sound data held by the cache (only data in memory unless
    // includeUnloaded).
    int64_t GetLoadedSoundBytes(bool includeUnloaded) const;
    void DeleteAllSounds();
    void DeleteStreamedSounds();

    // Settings the application makes.
    bool mEnumerateDevices = true;
    GUID mDeviceGuid{};
    bool mUseSoundFolder = true;
    bool mSoundsOnCd = true;
    int mMemoryBudget = 0;
    int mMemoryMode = kMemoryIdleRelease;
    float mIdleLimit = 15.0f;
    bool mAxisSwap = true;
    float mVolumeScale = 1.0f;
    bool mScaleVolume = true;
    int mMaxVoices = -1;
    int mSortByDistance = 1;
    float mAudibleDistance = 1000.0f;

    bool IsInitialized() const { return mInitialized; }
    bool IsDeviceFound() const { return mDeviceFound; }
    bool IsThreeD() const { return mThreeD; }
    bool IsEaxSupported() const { return mEaxSupported; }
    int64_t GetMemoryUsed() const { return mMemoryUsed; }
    float GetElapsed() const { return mElapsed; }
    CDAudio* GetCDAudio() const { return mCDAudio.get(); }
    IDirectSound* GetDirectSound() const { return mDirectSound; }
    Sound3DListener* GetListener() const { return mListener.get(); }
    const SoundNameTable* GetNameTable() const { return mNameTable.get(); }
    const std::vector<SoundBuffer*>& GetActiveVoices() const { return mActiveVoices; }
    const std::vector<SoundBuffer*>& GetWaitingVoices() const { return mWaitingVoices; }
    const std::vector<SoundBuffer*>& GetPlaying2D() const { return mPlaying2D; }
    StreamingSoundBuffer* GetStreamSlot(int slot) const;

protected:
    SoundBuffer* CreateSoundBuffer(const char* name, DWORD flags, bool threeD, bool streamed, bool deferred);
    // A new instance of the same kind sharing the sample data of source
    // (no file read); null when the device refuses.
    SoundBuffer* DuplicateBuffer(const SoundBuffer& source);
    // An empty buffer of either kind, a 3-D one facing as the listener's axes say.
    SoundBuffer* NewPlainOr3DBuffer(bool threeD) const;
    bool StartBuffer(SoundBuffer* sound, float volume, bool loop);
    // A released sound's data back in memory: from a loaded instance of the
    // same sound when there is one, else from the file.
    bool Reload(SoundBuffer* sound);
    void DetectEax();
    // Every sound is about to be deleted: pointers to them must be dropped.
    virtual void OnDeletingSounds() {}

private:
    bool OpenDevice(HWND window, DWORD primaryFlags, bool threeD);
    float DistanceSquared(SoundBuffer* sound) const;
    bool ComesBefore(SoundBuffer* a, SoundBuffer* b) const;
    void InsertByPriority(std::vector<SoundBuffer*>& list, SoundBuffer* sound);
    void ResortVoices();
    void Reap();
    void GiveVoices();
    void ManageMemory(float dt);
    // Stops a stream and keeps it, emptied, until the manager goes: whoever
    // still holds it holds a valid object.
    void RetireStream(int slot);
    // Logs once per name that the sound could not be loaded (no such file,
    // or one that is not a sound this manager plays).
    void ReportUnloadable(const char* name);

    bool mDeviceFound = false;
    bool mInitialized = false;
    IDirectSound* mDirectSound = nullptr;
    IDirectSoundBuffer* mPrimaryBuffer = nullptr;
    std::unique_ptr<Sound3DListener> mListener;
    bool mThreeD = false;
    char mSoundFolder[MAX_PATH] = {};
    std::unique_ptr<SoundNameTable> mNameTable;
    int64_t mMemoryUsed = 0;
    float mPurgeCountdown = 0.0f;
    float mElapsed = 0.0f;
    StreamingSoundBuffer* mStreamSlots[kStreamSlots] = {};
    std::vector<std::unique_ptr<StreamingSoundBuffer>> mRetiredStreams;
    std::vector<SoundBuffer*> mPlaying2D;
    std::vector<SoundBuffer*> mActiveVoices;
    std::vector<SoundBuffer*> mWaitingVoices;
    bool mEaxSupported = false;
    std::unique_ptr<CDAudio> mCDAudio;
    // Names ReportUnloadable has logged; at most kUnloadableLimit.
    static constexpr size_t kUnloadableLimit = 256;
    std::vector<std::string> mUnloadableLogged;
    Vector3 mListenerPosition{0.0f, 0.0f, 0.0f};
};
