// The playback side of one DirectSound secondary buffer on an OpenAL source.
// Internal to platform/; every call expects the device mutex to be held.
//
// Static buffers play their whole sample from one AL buffer. Other buffers
// are rings: the memory is fed to the source as a queue of short segments
// copied a little ahead of the play cursor, so that the game can rewrite the
// part behind the cursor while it plays, and the notification positions are
// checked against the play cursor on every service step.
//
// 3D buffers are placed by OpenAL from their position, with a gain that
// keeps the louder channel at the buffer's volume (straight ahead at the
// minimum distance both channels play at it). Plain buffers follow
// DirectSound's pan law instead: the volume applies to both channels and a
// pan attenuates only the far one. They play a stereo copy of the samples
// (mono on both channels) with the pan's channel gains applied, straight to
// the output channels; a static buffer keeps its copy, a ring converts each
// segment as it is queued, so a new pan reaches a ring after the segments
// already queued (at most about 0.1 s).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dsound/AudioDevice.h"

// Sample memory, shared by a buffer and its duplicates.
struct AudioSampleData
{
    // A stereo copy for plain static buffers at one pan, shared by the
    // voices that play it.
    struct PlainCopy
    {
        uint32_t alBuffer;
        uint32_t version;
        LONG pan;
        int users;
    };

    std::vector<uint8_t> bytes;
    WAVEFORMATEX format{};
    uint32_t alBuffer = 0;    // static buffers: the uploaded copy
    uint32_t version = 1;     // bumped by every Unlock
    uint32_t uploaded = 0;    // version held by alBuffer
    // Copies in use, and at most one unused copy of the current samples.
    std::vector<PlainCopy> plainCopies;
};

class AudioVoice : public AudioClient
{
public:
    // 3D settings in DirectSound's frame.
    struct Params3D
    {
        DWORD mode = DS3DMODE_NORMAL;
        DS3DVECTOR position{0.0f, 0.0f, 0.0f};
        DS3DVECTOR velocity{0.0f, 0.0f, 0.0f};
        float minDistance = 1.0f;
        float maxDistance = 1.0e9f;
    };

    // Gains of the two output channels of a plain buffer at a pan.
    struct ChannelGains
    {
        float left;
        float right;
    };
    static ChannelGains PanGains(LONG pan);

    AudioVoice(AudioDevice& device, std::shared_ptr<AudioSampleData> data, DWORD flags);
    ~AudioVoice() override;
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    DWORD Flags() const { return mFlags; }
    bool Is3D() const { return (mFlags & DSBCAPS_CTRL3D) != 0; }
    bool IsRing() const { return mRing; }
    const std::shared_ptr<AudioSampleData>& Data() const { return mData; }
    DWORD Bytes() const { return static_cast<DWORD>(mData->bytes.size()); }

    HRESULT Play(bool looping);
    HRESULT Stop();
    bool IsPlaying();
    bool IsLooping() const { return mLooping; }
    DWORD PlayCursor();
    DWORD WriteCursor();
    HRESULT SetPosition(DWORD position);

    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes);
    HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes);

    LONG Volume() const { return mVolume; }
    void SetVolume(LONG volume);
    LONG Pan() const { return mPan; }
    void SetPan(LONG pan);
    DWORD Frequency() const { return mFrequency ? mFrequency : mData->format.nSamplesPerSec; }
    void SetFrequency(DWORD frequency);

    const Params3D& Applied3D() const { return mApplied; }
    const Params3D& Pending3D() const { return mPending; }
    // Changes the 3D settings: an immediate change is applied at once, a
    // deferred one waits for the listener's commit.
    void Change3D(const std::function<void(Params3D&)>& change, bool deferred);
    void CommitDeferred();
    // The listener changed: gains that depend on the distance are redone.
    void ListenerChanged();

    HRESULT SetNotifications(const std::vector<DSBPOSITIONNOTIFY>& positions);

    // Settings that a duplicate starts with.
    void CopySettingsFrom(const AudioVoice& other);

    void Service() override;

private:
    struct Segment
    {
        uint32_t buffer;
        uint32_t bytes;
    };

    bool AcquireSource();
    void ReleaseSource();
    void ApplyAll();
    void ApplyGain();
    void ApplyPlacement();
    void ApplyPitch();
    // The gain that brings the louder output channel of this 3D voice back
    // to its volume (AudioDevice::LouderChannelFactor for its direction).
    float LouderChannelFactor() const;
    bool UploadStatic();
    // A plain voice's stereo copy of the current samples at its pan, shared
    // with the other voices on the same samples and pan.
    bool TakePlainCopy();
    // Lets go of the plain copy; an unused copy that is stale or one too
    // many is deleted.
    void DropPlainCopy();
    uint32_t StaticBuffer() const { return mPlain ? mPlainBuffer : mData->alBuffer; }
    void ReplaceBuffer(uint32_t& slot, uint32_t fresh);
    uint32_t NewBuffer(const uint8_t* samples, size_t bytes);
    void RestartStatic();
    void QueueAhead();
    void UpdateCursor();
    void FireCrossed(uint64_t from, uint64_t to);
    void FireStop();
    void Finish();
    bool OverlapsLock(DWORD offset, DWORD bytes) const;

    AudioDevice& mDevice;
    std::shared_ptr<AudioSampleData> mData;
    DWORD mFlags;
    bool mRing;
    bool mPlain;

    // Plain static buffers: the stereo copy held and what it was made from.
    uint32_t mPlainBuffer = 0;
    uint32_t mPlainVersion = 0;
    LONG mPlainPan = 0;
    // Room for the stereo frames on their way to OpenAL.
    std::vector<int16_t> mConverted;

    LONG mVolume = 0;
    LONG mPan = 0;
    DWORD mFrequency = 0;
    Params3D mApplied;
    Params3D mPending;
    bool mHasPending = false;

    uint32_t mSource = 0;
    uint32_t mBoundBuffer = 0;
    bool mPlaying = false;
    bool mLooping = false;
    DWORD mStoppedPosition = 0;

    // Ring playback, in bytes counted from the start of play (ring offset =
    // value modulo the ring size).
    std::deque<Segment> mQueue;
    uint64_t mHeadAbs = 0;     // first byte of the oldest queued segment
    uint64_t mNextAbs = 0;     // first byte not queued yet
    uint64_t mCursorAbs = 0;   // play cursor at the last service
    uint64_t mEndAbs = 0;      // where a play without looping ends
    uint32_t mSegmentBytes = 0;

    std::vector<DSBPOSITIONNOTIFY> mNotifications;

    struct LockedRange
    {
        uint8_t* pointer;
        DWORD bytes;
    };
    std::vector<LockedRange> mLocked;
};
