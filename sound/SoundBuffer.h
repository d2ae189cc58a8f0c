// One playable copy of one sound: a DirectSound secondary buffer holding the
// whole sample of a RIFF WAVE file. The data can be given back to save
// memory and is read again on the next play without the caller noticing.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "platform/dsound/DirectSound.h"
#include "platform/win32/WinTypes.h"

class SoundBuffer
{
public:
    SoundBuffer();
    virtual ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Prepares the sound of folder + name (name alone without a folder).
    // Deferred: only checks that the file exists; the data is read on the
    // first play. flags are the DirectSound creation flags the caller needs.
    virtual bool Load(const char* name, const char* folder, IDirectSound* directSound, bool deferred, DWORD flags);
    // A sound from samples in memory.
    virtual bool CreateFromMemory(const void* data, int32_t bytes, const WAVEFORMATEX& format,
                                  IDirectSound* directSound);
    // A second copy playing the same sample data as other.
    virtual bool Duplicate(const SoundBuffer& other);
    // Back to an empty sound; a temporary copy of the data is deleted.
    virtual void Reset();
    // Gives the sample data back. keepTempCopy first copies the file to a
    // temporary file (sounds from the CD). A playing sound refuses.
    virtual bool Unload(bool keepTempCopy);
    // Reads the data again after Unload; true when it is in memory. A loaded
    // copy of the same sound (twin: same file, kind and flags) lends its
    // samples instead of the file being read again.
    virtual bool EnsureLoaded(const SoundBuffer* twin = nullptr);
    // True when twin is a loaded copy of this sound (the same file, kind and
    // flags on the same device) whose data this sound can share.
    bool CanShareFrom(const SoundBuffer* twin) const;
    virtual bool Is3D() const { return false; }
    // Plays from the start at the volume (percent), looping or once.
    virtual bool Play(float volume, bool loop);
    virtual bool Stop();

    // Volume in percent: 5000 x log10(percent / 100) hundredths of a
    // decibel, 100 at most, silent below 1. The same value twice makes one
    // call to DirectSound.
    bool SetVolume(float percent);
    bool SetPan(int value);
    bool IsPlaying() const;
    // Moves the volume by step towards the fade target.
    void FadeVolume(float step);
    // True when every bit of flags was asked for at Load.
    bool FlagsMatch(DWORD flags) const { return (mCreationFlags & flags) == flags; }

    const String& GetName() const { return mName; }
    const String& GetPath() const { return mPath; }
    const char* GetTempPath() const { return mTempPath; }
    bool IsLoaded() const { return mLoaded; }
    bool IsDataReleased() const { return mDataReleased; }
    int32_t GetSize() const { return mSize; }
    float GetDuration() const { return mDuration; }
    int32_t GetFrequency() const { return mFrequency; }
    float GetVolume() const { return mVolume; }
    int GetPan() const { return mPan; }
    bool GetLoop() const { return mLoop; }
    void SetLoop(bool loop) { mLoop = loop; }
    DWORD GetCreationFlags() const { return mCreationFlags; }
    IDirectSoundBuffer* GetBuffer() const { return mBuffer; }

    // Cleared by the world objects on sounds they keep, so that the data of
    // those is never given back.
    bool mReleasable = true;
    // Seconds since the last play, counted by the sound manager.
    float mIdleTime = 0.0f;
    // The sound manager's ordering key (squared distance to the listener).
    float mPriorityKey = 0.0f;
    float mFadeTarget = 100.0f;
    // Handed out by the sound manager and not yet found finished.
    bool mInUse = false;

protected:
    // Opens the WAVE file at path and reads it whole into a new buffer.
    bool ReadFile(const char* path);
    // A duplicate of a loaded twin's buffer as this sound's buffer; false,
    // nothing changed, when twin is null or not a copy of this sound.
    bool ShareData(const SoundBuffer* twin);
    // Creation flags a buffer of this kind always adds.
    virtual DWORD ExtraBufferFlags() const { return 0; }

    IDirectSound* mDirectSound = nullptr;
    IDirectSoundBuffer* mBuffer = nullptr;
    bool mLoaded = false;
    String mName;
    String mPath;
    char mTempPath[MAX_PATH] = {};
    int32_t mFrequency = 0;
    float mDuration = 0.0f;
    int32_t mSize = 0;
    bool mLoop = false;
    bool mDataReleased = false;
    int mPan = 0;
    float mVolume = 1.0f;
    DWORD mCreationFlags = 0;
};
