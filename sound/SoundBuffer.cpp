/*
 * Loads a whole WAVE file or memory block into a static DirectSound buffer and plays it, with
 * volume and pan remembered outside the device. Two flags carry the state: mLoaded says the sound
 * is prepared, mDataReleased that its samples are not in memory. A deferred Load and an Unload
 * both leave the second one set, and Play then calls EnsureLoaded, which takes the samples from a
 * loaded twin or from disk and sends pan and volume again.
 */
#include "sound/SoundBuffer.h"

#include <cmath>
#include <cstring>

#include "platform/dsound/SoundTempFiles.h"
#include "platform/win32/FileSystem.h"
#include "sound/WaveFile.h"

namespace
{
// Hundredths of a decibel for a volume in percent.
LONG VolumeToMillibels(float percent)
{
    // Written as a negated comparison so that a NaN also ends up silent. At 1 percent the formula
    // gives 5000 x -2 = -10000, which is DSBVOLUME_MIN itself, so the cut joins the curve without
    // a step.
    if (!(percent >= 1.0f))
        return DSBVOLUME_MIN;
    double p = percent > 100.0f ? 100.0 : static_cast<double>(percent);
    // For example 50 percent gives 5000 x -0.30103 = -1505.15, cut to -1505; 10 percent gives
    // -5000.
    return static_cast<LONG>(std::trunc(5000.0 * std::log10(p / 100.0)));
}
}

SoundBuffer::SoundBuffer() = default;

SoundBuffer::~SoundBuffer()
{
    // Virtual calls no longer reach derived classes here, so the base version is named outright; a
    // derived class drops its own part in its own destructor.
    SoundBuffer::Reset();
}

bool SoundBuffer::Load(const char* name, const char* folder, IDirectSound* directSound, bool deferred, DWORD flags)
{
    Reset();
    if (!name)
        return false;
    mDirectSound = directSound;
    mCreationFlags = flags;
    String path = folder ? String(folder) + name : String(name);
    if (deferred)
    {
        if (!FileExistsResolved(path))
            return false;
        // Marks the data as given back though it was never read, so the first Play goes through
        // EnsureLoaded like a play after Unload.
        mDataReleased = true;
    }
    else if (!ReadFile(path))
        return false;
    mName = name;
    mPath = path;
    mLoaded = true;
    return true;
}

bool SoundBuffer::ReadFile(const char* path)
{
    if (!mDirectSound || !path)
        return false;
    WaveFile file;
    WAVEFORMATEX format{};
    int32_t size = file.OpenRead(path, &format);
    if (size <= 0)
        return false;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC),
                      mCreationFlags | DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC | ExtraBufferFlags(),
                      static_cast<DWORD>(size), 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(mDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer)
        return false;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (FAILED(buffer->Lock(0, static_cast<DWORD>(size), &p1, &n1, &p2, &n2, 0)))
    {
        buffer->Release();
        return false;
    }
    int32_t got = file.Read(p1, static_cast<int32_t>(n1));
    buffer->Unlock(p1, n1, p2, n2);
    // A short read drops the new buffer and leaves the old one, if there is one, in place.
    if (got != size)
    {
        buffer->Release();
        return false;
    }
    file.Close();
    if (mBuffer)
        mBuffer->Release();
    mBuffer = buffer;
    mSize = size;
    // For example 88200 bytes at 44100 bytes per second last 2 seconds.
    mDuration = static_cast<float>(size) / static_cast<float>(format.nAvgBytesPerSec);
    mFrequency = static_cast<int32_t>(format.nSamplesPerSec);
    return true;
}

bool SoundBuffer::CreateFromMemory(const void* data, int32_t bytes, const WAVEFORMATEX& format,
                                   IDirectSound* directSound)
{
    Reset();
    mDirectSound = directSound;
    if (!directSound || !data || bytes <= 0)
        return false;
    WAVEFORMATEX f = format;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC),
                      DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_STATIC | ExtraBufferFlags(),
                      static_cast<DWORD>(bytes), 0, &f};
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(directSound->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer)
        return false;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (FAILED(buffer->Lock(0, static_cast<DWORD>(bytes), &p1, &n1, &p2, &n2, 0)))
    {
        buffer->Release();
        return false;
    }
    std::memcpy(p1, data, n1);
    buffer->Unlock(p1, n1, p2, n2);
    DWORD frequency = 0;
    if (FAILED(buffer->GetFrequency(&frequency)))
    {
        buffer->Release();
        return false;
    }
    mBuffer = buffer;
    mSize = bytes;
    mDuration = static_cast<float>(bytes) / static_cast<float>(format.nAvgBytesPerSec);
    mFrequency = static_cast<int32_t>(frequency);
    mLoaded = true;
    return true;
}

bool SoundBuffer::Duplicate(const SoundBuffer& other)
{
    Reset();
    if (!other.mDirectSound || !other.mBuffer)
        return false;
    IDirectSoundBuffer* copy = nullptr;
    if (FAILED(other.mDirectSound->DuplicateSoundBuffer(other.mBuffer, &copy)) || !copy)
        return false;
    // Volume and pan are not taken over; this sound keeps its own stored values.
    mDirectSound = other.mDirectSound;
    mBuffer = copy;
    mName = other.mName;
    mPath = other.mPath;
    mCreationFlags = other.mCreationFlags;
    mFrequency = other.mFrequency;
    mLoop = other.mLoop;
    mFadeTarget = other.mFadeTarget;
    mSize = other.mSize;
    mDuration = other.mDuration;
    mReleasable = other.mReleasable;
    mPriorityKey = other.mPriorityKey;
    mDataReleased = false;
    mLoaded = true;
    return true;
}

void SoundBuffer::Reset()
{
    if (mBuffer)
        mBuffer->Release();
    mBuffer = nullptr;
    mName = static_cast<const char*>(nullptr);
    mPath = static_cast<const char*>(nullptr);
    if (mTempPath[0])
    {
        DeleteSoundTempFile(mTempPath);
        mTempPath[0] = '\0';
    }
    mLoop = false;
    mDataReleased = false;
    mLoaded = false;
    mReleasable = true;
}

bool SoundBuffer::Unload(bool keepTempCopy)
{
    if (!mBuffer)
        return false;
    if (IsPlaying())
    {
        // A sound still playing is not idle: its count starts over.
        mIdleTime = 0.0f;
        return false;
    }
    // A copy made earlier is used again. If copying fails the buffer stays loaded, because the
    // data might not be readable later.
    if (keepTempCopy && !mTempPath[0])
    {
        char temp[MAX_PATH] = {};
        if (!CreateSoundTempFile(temp, sizeof(temp)))
            return false;
        if (!WaveFile::Copy(temp, mPath))
        {
            DeleteSoundTempFile(temp);
            return false;
        }
        std::memcpy(mTempPath, temp, sizeof(mTempPath));
    }
    mBuffer->Release();
    mBuffer = nullptr;
    mDataReleased = true;
    return true;
}

bool SoundBuffer::CanShareFrom(const SoundBuffer* twin) const
{
    // A device can only duplicate its own buffers, and the duplicate has the kind and creation
    // flags of its source, so these must agree as well as the path.
    return twin != nullptr && twin != this && mDirectSound != nullptr && twin->mDirectSound == mDirectSound &&
           twin->mBuffer != nullptr && !twin->mDataReleased && twin->Is3D() == Is3D() &&
           twin->mCreationFlags == mCreationFlags && twin->mPath == mPath;
}

bool SoundBuffer::ShareData(const SoundBuffer* twin)
{
    if (!CanShareFrom(twin))
        return false;
    IDirectSoundBuffer* copy = nullptr;
    if (FAILED(mDirectSound->DuplicateSoundBuffer(twin->mBuffer, &copy)) || !copy)
        return false;
    if (mBuffer)
        mBuffer->Release();
    mBuffer = copy;
    mSize = twin->mSize;
    mDuration = twin->mDuration;
    mFrequency = twin->mFrequency;
    return true;
}

bool SoundBuffer::EnsureLoaded(const SoundBuffer* twin)
{
    if (!mDataReleased && mBuffer)
        return true;
    // Cheapest source first: a loaded twin, then the temporary copy, then the original file.
    if (!ShareData(twin) && !ReadFile(mTempPath[0] ? mTempPath : static_cast<const char*>(mPath)))
        return false;
    mIdleTime = 0.0f;
    // Cleared before the setters below, which only store their value while it is set.
    mDataReleased = false;
    SetPan(mPan);
    // SetVolume skips the device when the value is unchanged, but the new buffer has not been told
    // the stored one. Moving mVolume to 100 first lets the call through: a stored 40 differs from
    // 100 and goes out as -1989.
    float volume = mVolume;
    mVolume = 100.0f;
    SetVolume(volume);
    return true;
}

bool SoundBuffer::Play(float volume, bool loop)
{
    // EnsureLoaded is virtual, so a 3D sound also gets its interface and settings back here.
    if (mDataReleased && !EnsureLoaded())
        return false;
    if (!mBuffer)
        return false;
    if (FAILED(mBuffer->SetCurrentPosition(0)))
        return false;
    mLoop = loop;
    SetVolume(volume);
    if (FAILED(mBuffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0)))
        return false;
    mIdleTime = 0.0f;
    return true;
}

bool SoundBuffer::Stop()
{
    return mBuffer && SUCCEEDED(mBuffer->Stop());
}

bool SoundBuffer::SetVolume(float percent)
{
    // Equality spelled as two comparisons; a NaN fails both and changes nothing.
    if (!(percent < mVolume) && !(percent > mVolume))
        return true;
    mVolume = percent;
    if (mDataReleased || !mBuffer)
        return false;
    return SUCCEEDED(mBuffer->SetVolume(VolumeToMillibels(percent)));
}

bool SoundBuffer::SetPan(int value)
{
    mPan = value;
    if (mDataReleased || !mBuffer)
        return false;
    return SUCCEEDED(mBuffer->SetPan(value));
}

bool SoundBuffer::IsPlaying() const
{
    DWORD status = 0;
    return mBuffer && SUCCEEDED(mBuffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

void SoundBuffer::FadeVolume(float step)
{
    // A negative target switches fading off.
    if (mFadeTarget < 0.0f || !(mFadeTarget < mVolume || mFadeTarget > mVolume))
        return;
    // The last move lands exactly on the target: with target 100 and step 10, 85 goes to 95 and
    // then to 100.
    if (std::fabs(mFadeTarget - mVolume) > step)
        SetVolume(mFadeTarget > mVolume ? mVolume + step : mVolume - step);
    else
        SetVolume(mFadeTarget);
}
