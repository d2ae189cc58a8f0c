// The listener of the 3D sounds, on the primary buffer. Its settings are
// applied in the mode given at Attach: at once, or with the next Commit.
#pragma once

#include "core/Transform.h"
#include "core/Vector3.h"
#include "platform/dsound/DirectSound.h"

class Sound3DListener
{
public:
    Sound3DListener() = default;
    ~Sound3DListener();
    Sound3DListener(const Sound3DListener&) = delete;
    Sound3DListener& operator=(const Sound3DListener&) = delete;

    // Gets the listener of the primary buffer; applyMode is DS3D_IMMEDIATE or
    // DS3D_DEFERRED.
    bool Attach(IDirectSoundBuffer* primaryBuffer, DWORD applyMode);
    // Applies the deferred settings (deferred mode only).
    bool Commit();
    bool SetDistanceFactor(float factor);
    bool SetDopplerFactor(float factor);
    bool SetRolloffFactor(float factor);
    // Turns the front and top vectors by the transform's rotation.
    bool SetOrientation(const Transform& transform);
    bool SetPosition(const Vector3& position);
    Vector3 GetPosition() const;

    void SetAxisSwap(bool axisSwap) { mAxisSwap = axisSwap; }
    // The front and top vectors in game coordinates, before any turn.
    void SetVectors(const Vector3& front, const Vector3& top)
    {
        mFront = front;
        mTop = top;
    }
    const Vector3& GetFront() const { return mFront; }
    const Vector3& GetTop() const { return mTop; }
    DWORD GetApplyMode() const { return mApplyMode; }

private:
    IDirectSound3DListener* mListener = nullptr;
    DWORD mApplyMode = DS3D_IMMEDIATE;
    Vector3 mTop{0.0f, 1.0f, 0.0f};
    Vector3 mFront{0.0f, 0.0f, 1.0f};
    bool mAxisSwap = false;
};
