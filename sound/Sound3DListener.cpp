/*
 * Wraps the DirectSound 3D listener obtained from the primary buffer. Attach must succeed first;
 * until then the device setters and Commit return false and the position reads as zero. The
 * setters use the apply mode stored by Attach, so in deferred mode their changes are not heard
 * until Commit.
 */
#include "sound/Sound3DListener.h"

#include "sound/SoundAxes.h"

Sound3DListener::~Sound3DListener()
{
    if (mListener)
        mListener->Release();
}

bool Sound3DListener::Attach(IDirectSoundBuffer* primaryBuffer, DWORD applyMode)
{
    // Released before the null check, so a failed Attach leaves no listener at all rather than the
    // old one.
    if (mListener)
        mListener->Release();
    mListener = nullptr;
    if (!primaryBuffer)
        return false;
    if (FAILED(primaryBuffer->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&mListener))) ||
        !mListener)
    {
        mListener = nullptr;
        return false;
    }
    mApplyMode = applyMode;
    return true;
}

bool Sound3DListener::Commit()
{
    // In immediate mode there is nothing to commit, and the answer is false.
    if (!mListener || mApplyMode != DS3D_DEFERRED)
        return false;
    return SUCCEEDED(mListener->CommitDeferredSettings());
}

bool Sound3DListener::SetDistanceFactor(float factor)
{
    return mListener && SUCCEEDED(mListener->SetDistanceFactor(factor, mApplyMode));
}

bool Sound3DListener::SetDopplerFactor(float factor)
{
    return mListener && SUCCEEDED(mListener->SetDopplerFactor(factor, mApplyMode));
}

bool Sound3DListener::SetRolloffFactor(float factor)
{
    return mListener && SUCCEEDED(mListener->SetRolloffFactor(factor, mApplyMode));
}

bool Sound3DListener::SetOrientation(const Transform& transform)
{
    if (!mListener)
        return false;
    // The vectors are kept in game coordinates, so the transform turns them first and the
    // conversion to DirectSound axes comes last.
    DS3DVECTOR front = GameToSound(transform.RotateVector(mFront), mAxisSwap);
    DS3DVECTOR top = GameToSound(transform.RotateVector(mTop), mAxisSwap);
    return SUCCEEDED(mListener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z, mApplyMode));
}

bool Sound3DListener::SetPosition(const Vector3& position)
{
    if (!mListener)
        return false;
    DS3DVECTOR v = GameToSound(position, mAxisSwap);
    return SUCCEEDED(mListener->SetPosition(v.x, v.y, v.z, mApplyMode));
}

Vector3 Sound3DListener::GetPosition() const
{
    DS3DVECTOR v{};
    if (mListener && SUCCEEDED(mListener->GetPosition(&v)))
        return SoundToGame(v, mAxisSwap);
    return Vector3(0.0f, 0.0f, 0.0f);
}
