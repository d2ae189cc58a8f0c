// A sound with a place in space: position, velocity and the distances at
// which it starts to fade and at which it falls silent. The settings are
// kept so that they come back with the data after an Unload.
#pragma once

#include "core/Vector3.h"
#include "sound/SoundBuffer.h"

class Sound3DBuffer : public SoundBuffer
{
public:
    Sound3DBuffer();
    ~Sound3DBuffer() override;

    bool Load(const char* name, const char* folder, IDirectSound* directSound, bool deferred, DWORD flags) override;
    bool CreateFromMemory(const void* data, int32_t bytes, const WAVEFORMATEX& format,
                          IDirectSound* directSound) override;
    bool Duplicate(const SoundBuffer& other) override;
    void Reset() override;
    bool Unload(bool keepTempCopy) override;
    bool EnsureLoaded(const SoundBuffer* twin = nullptr) override;
    bool Is3D() const override { return true; }

    // Each setter keeps the value; immediate true applies it at once, false
    // with the listener's next commit. False while there is no buffer.
    bool SetMinDistance(float distance, bool immediate);
    bool SetMaxDistance(float distance, bool immediate);
    bool SetPosition(const Vector3& position, bool immediate);
    bool SetVelocity(const Vector3& velocity, bool immediate);
    // From DirectSound when the buffer exists, else the kept position.
    Vector3 GetPosition() const;

    float GetMinDistance() const { return mMinDistance; }
    float GetMaxDistance() const { return mMaxDistance; }
    void SetAxisSwap(bool axisSwap) { mAxisSwap = axisSwap; }
    bool GetAxisSwap() const { return mAxisSwap; }
    void SetFacing(const Vector3& facing) { mFacing = facing; }
    const Vector3& GetFacing() const { return mFacing; }

protected:
    DWORD ExtraBufferFlags() const override { return DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE; }

private:
    // Gets the 3D interface of the buffer and sets the normal mode.
    bool Acquire3D();
    void Release3D();

    IDirectSound3DBuffer* mBuffer3D = nullptr;
    bool mAxisSwap = false;
    Vector3 mFacing{0.0f, 0.0f, 1.0f};
    float mMinDistance = 500.0f;
    float mMaxDistance = 2000.0f;
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
};
