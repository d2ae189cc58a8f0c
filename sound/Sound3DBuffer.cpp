/*
 * Adds a DirectSound 3D interface to the plain sound buffer and ties it to the buffer's life:
 * whatever makes a buffer then acquires the interface, and whatever drops the buffer releases it.
 * The distance and position setters store their value before they touch the device, so
 * EnsureLoaded can send them again to a buffer that was just read back. Positions and velocities
 * pass through the axis conversion on their way to the device, and positions on their way back.
 */
#include "sound/Sound3DBuffer.h"

#include "sound/SoundAxes.h"

namespace
{
DWORD ApplyMode(bool immediate)
{
    return immediate ? DS3D_IMMEDIATE : DS3D_DEFERRED;
}
}

Sound3DBuffer::Sound3DBuffer() = default;

Sound3DBuffer::~Sound3DBuffer()
{
    Release3D();
}

void Sound3DBuffer::Release3D()
{
    if (mBuffer3D)
        mBuffer3D->Release();
    mBuffer3D = nullptr;
}

bool Sound3DBuffer::Acquire3D()
{
    // QueryInterface adds a reference to what it returns, so the old interface goes first or its
    // reference would leak.
    Release3D();
    if (!mBuffer)
        return false;
    if (FAILED(mBuffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&mBuffer3D))) ||
        !mBuffer3D)
    {
        mBuffer3D = nullptr;
        return false;
    }
    return SUCCEEDED(mBuffer3D->SetMode(DS3DMODE_NORMAL, DS3D_IMMEDIATE));
}

bool Sound3DBuffer::Load(const char* name, const char* folder, IDirectSound* directSound, bool deferred, DWORD flags)
{
    if (!SoundBuffer::Load(name, folder, directSound, deferred, flags))
        return false;
    // A deferred load has no buffer yet; EnsureLoaded acquires the interface on the first play.
    return deferred || Acquire3D();
}

bool Sound3DBuffer::CreateFromMemory(const void* data, int32_t bytes, const WAVEFORMATEX& format,
                                     IDirectSound* directSound)
{
    return SoundBuffer::CreateFromMemory(data, bytes, format, directSound) && Acquire3D();
}

bool Sound3DBuffer::Duplicate(const SoundBuffer& other)
{
    return SoundBuffer::Duplicate(other) && Acquire3D();
}

void Sound3DBuffer::Reset()
{
    // The 3D interface holds the buffer: it goes with it.
    Release3D();
    SoundBuffer::Reset();
}

bool Sound3DBuffer::Unload(bool keepTempCopy)
{
    // The base refuses while the sound plays; the interface must then stay, as the buffer does.
    if (!SoundBuffer::Unload(keepTempCopy))
        return false;
    Release3D();
    return true;
}

bool Sound3DBuffer::EnsureLoaded(const SoundBuffer* twin)
{
    // Read before the base call, which clears mDataReleased. A sound still in memory skips the
    // rest and keeps its device settings.
    bool wasReleased = mDataReleased || !mBuffer3D;
    if (!SoundBuffer::EnsureLoaded(twin))
        return false;
    if (!wasReleased)
        return true;
    if (!Acquire3D())
        return false;
    // A buffer lent by a twin starts with the twin's motion: still, as a
    // buffer read from the file does.
    mBuffer3D->SetVelocity(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
    SetMinDistance(mMinDistance, true);
    SetMaxDistance(mMaxDistance, true);
    SetPosition(mPosition, true);
    return true;
}

bool Sound3DBuffer::SetMinDistance(float distance, bool immediate)
{
    mMinDistance = distance;
    if (!mBuffer || !mBuffer3D)
        return false;
    return SUCCEEDED(mBuffer3D->SetMinDistance(distance, ApplyMode(immediate)));
}

bool Sound3DBuffer::SetMaxDistance(float distance, bool immediate)
{
    mMaxDistance = distance;
    if (!mBuffer || !mBuffer3D)
        return false;
    return SUCCEEDED(mBuffer3D->SetMaxDistance(distance, ApplyMode(immediate)));
}

bool Sound3DBuffer::SetPosition(const Vector3& position, bool immediate)
{
    mPosition = position;
    if (!mBuffer || !mBuffer3D)
        return false;
    DS3DVECTOR v = GameToSound(position, mAxisSwap);
    return SUCCEEDED(mBuffer3D->SetPosition(v.x, v.y, v.z, ApplyMode(immediate)));
}

bool Sound3DBuffer::SetVelocity(const Vector3& velocity, bool immediate)
{
    // Velocity has no stored copy: after a reload it is zero until set again.
    if (!mBuffer || !mBuffer3D)
        return false;
    DS3DVECTOR v = GameToSound(velocity, mAxisSwap);
    return SUCCEEDED(mBuffer3D->SetVelocity(v.x, v.y, v.z, ApplyMode(immediate)));
}

Vector3 Sound3DBuffer::GetPosition() const
{
    DS3DVECTOR v{};
    if (mBuffer3D && SUCCEEDED(mBuffer3D->GetPosition(&v)))
        return SoundToGame(v, mAxisSwap);
    return mPosition;
}
