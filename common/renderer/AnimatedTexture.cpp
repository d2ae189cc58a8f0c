/*
 * Steps through a list of frame textures over time and copies the current one into the base
 * texture at draw time. Advance adds elapsed seconds to the stored time and hands it to Update,
 * which picks a frame index and marks it pending. BeforeDraw later does the copy, so several
 * updates between draws cost one load.
 */
#include "common/renderer/AnimatedTexture.h"

#include <cmath>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"

AnimatedTexture::AnimatedTexture() : mFrames(1), mFrameSurfaces(1) {}

AnimatedTexture::~AnimatedTexture()
{
    Release();
}

void AnimatedTexture::Release()
{
    // Drops the reference that QueryInterface took in AddFrame, before the surfaces themselves are
    // deleted.
    for (IDirect3DTexture2* frame : mFrames)
        if (frame != nullptr)
            frame->Release();
    mFrames.Resize(0);
    for (Surface* surface : mFrameSurfaces)
        delete surface;
    mFrameSurfaces.Resize(0);
    mFramePending = false;
    Texture::Release();
}

void AnimatedTexture::Advance(float seconds)
{
    Update(mTime + seconds);
}

void AnimatedTexture::SetFrameTime(float seconds)
{
    // A zero frame time would never leave ping-pong mode's stepping loop
    // and divides by zero in loop mode.
    mFrameTime = (std::isfinite(seconds) && seconds > 0.0f) ? seconds : kDefaultFrameTime;
}

bool AnimatedTexture::AddFrame(Surface* surface)
{
    if (surface == nullptr)
        return false;
    const bool first = mFrames.mCount == 0;
    IDirect3DTexture2* frame = nullptr;
    if (surface->mSurface == nullptr ||
        FAILED(surface->mSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&frame))) ||
        frame == nullptr) {
        // A first surface is left to the caller even on failure, so only later ones are deleted
        // here.
        if (!first)
            delete surface;
        return false;
    }
    mFrames.At(mFrames.mCount) = frame;
    if (!first)
        mFrameSurfaces.At(mFrameSurfaces.mCount) = surface;
    return true;
}

void AnimatedTexture::Update(float t)
{
    const int count = mFrames.mCount;
    // With fewer than two frames nothing is ever marked pending, and the stored time stays as it
    // was.
    if (count < 2 || !std::isfinite(t))
        return;
    // The field is public and can bypass SetFrameTime; the negated test also catches NaN.
    if (!(mFrameTime > 0.0f))
        mFrameTime = kDefaultFrameTime;
    mTime = t;

    if (mMode == kModePingPong) {
        if (!(mTime > mFrameTime))
            return;
        // The walk 0, 1, ..., n-1, ..., 1 repeats every 2(n-1) steps: a
        // long pause does not make it step for ever.
        const float period = 2.0f * static_cast<float>(count - 1) * mFrameTime;
        // Whole periods are dropped, which leaves the frame and direction reached unchanged.
        if (mTime > mFrameTime + 2.0f * period)
            mTime = mFrameTime + std::fmod(mTime - mFrameTime, period) + period;
        do {
            if (mForward) {
                if (++mCurrentFrame >= count) {
                    // The end frame is not shown twice: with four frames, 3 steps to 4 and turns
                    // back to 2.
                    mCurrentFrame = count - 2 > 0 ? count - 2 : 0;
                    mForward = false;
                }
            } else {
                if (--mCurrentFrame < 0) {
                    mCurrentFrame = count > 1 ? 1 : 0;
                    mForward = true;
                }
            }
            mTime -= mFrameTime;
        } while (mTime > mFrameTime);
    } else {
        // Rounded to the nearest frame, ties to even.
        const double k = std::nearbyint(static_cast<double>(t) / mFrameTime);
        // With four frames of 0.5 s, t = 2.3 gives k = 5, frame 1 and a stored time of 0.3.
        double frame = std::fmod(k, static_cast<double>(count));
        if (frame < 0)
            frame += count;
        const double cycles = std::trunc(k / count);
        mTime = static_cast<float>(static_cast<double>(t) - cycles * count * mFrameTime);
        const int next = static_cast<int>(frame);
        if (next == mCurrentFrame)
            return;
        mCurrentFrame = next;
    }

    // A minimised window copies nothing; the next change of frame does.
    if (!gRenderer.mMinimized)
        mFramePending = true;
}

void AnimatedTexture::BeforeDraw()
{
    if (!mFramePending || gRenderer.mMinimized)
        return;
    // Cleared before the load, so a failed copy is not retried until the frame changes again.
    mFramePending = false;
    if (mCurrentFrame < 0 || mCurrentFrame >= mFrames.mCount)
        return;
    try {
        Texture::Load(mFrames.mData[mCurrentFrame]);
    } catch (const RendererError& error) {
        // A failed copy keeps the old frame.
        LogRendererError("AnimatedTexture::BeforeDraw() failed during ", error);
    }
}
