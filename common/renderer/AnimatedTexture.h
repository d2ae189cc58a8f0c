// A texture whose content changes over time: a list of frame textures, of
// which the current one is copied into the texture when the renderer next
// binds it (Renderer::SetTexture calls BeforeDraw). The effects update
// before the frame is drawn, so many updates a tick copy only the last
// frame, and a texture nothing draws is never copied.
// Frames, timing and mode come from the texture's description in a
// materials file; the effects advance it as they update.
#pragma once

#include "common/renderer/Texture.h"
#include "core/DynamicArray.h"

class AnimatedTexture : public Texture
{
public:
    static constexpr int kModeLoop = 0;
    static constexpr int kModePingPong = 1;
    static constexpr float kDefaultFrameTime = 0.5f;

    AnimatedTexture();
    ~AnimatedTexture() override;

    // Drops every frame, then the texture itself.
    void Release() override;
    // Moves the animation on by the given seconds.
    virtual void Advance(float seconds);

    // Appends the surface's texture interface as the next frame; every
    // frame's surface but the first becomes owned (and is deleted at once
    // when it has no texture interface). False when nothing was added.
    bool AddFrame(Surface* surface);
    // Sets the time within the animation and picks the frame it falls on.
    void Update(float time);
    // Copies the picked frame in if it has not been copied yet; called on
    // every bind, so it costs one test when nothing changed.
    void BeforeDraw() override;
    // A frame time of 0 or less (or not a number) means the default.
    void SetFrameTime(float seconds);

    int FrameCount() const { return mFrames.mCount; }

    DynamicArray<IDirect3DTexture2*> mFrames;
    DynamicArray<Surface*> mFrameSurfaces;
    int32_t mMode = kModeLoop;
    int32_t mCurrentFrame = 0;
    float mTime = 0.0f;
    float mFrameTime = kDefaultFrameTime;
    bool mForward = true;
    // The picked frame still waits to be copied in.
    bool mFramePending = false;
};
