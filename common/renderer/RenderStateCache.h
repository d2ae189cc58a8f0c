// The one place the drawing code changes the device's render and light
// states. The cache keeps the last value given for each of 24 states in the
// program's own small enumerations and sends a state only when it changes.
// For the depth states and perspective texturing 1 means on; for every other
// switch 0 means on and 1 off.
#pragma once

#include <cstdint>

class Renderer;

class RenderStateCache
{
public:
    enum State
    {
        kZEnable,
        kZWriteEnable,
        kZFunc,
        kTexturePerspective,
        kShadeMode,
        kTextureFilter,
        kTextureMapBlend,
        kFillMode,
        kDitherEnable,
        kSpecularEnable,
        kAntialias,
        kFogEnable,
        kFogMode,
        kCullMode,
        kWrapU,
        kWrapV,
        kAlphaBlendEnable,
        kSourceBlend,
        kDestBlend,
        kColorKeyEnable,
        kStippleEnable,
        kFogColor,
        kFogStart,
        kFogEnd,
        kStateCount
    };

    // The cache asks its renderer, at each call, for the device, whether the
    // device has a Z buffer or is a hardware device, whether the software
    // path runs, and for the software rasteriser.
    explicit RenderStateCache(Renderer& owner);
    ~RenderStateCache();

    RenderStateCache(const RenderStateCache&) = delete;
    RenderStateCache& operator=(const RenderStateCache&) = delete;

    // Stores the forget value in states 0 to 20, so the next setter call of
    // each sends; fog colour, start and end keep theirs.
    void InvalidateAll();

    void SetZEnable(int32_t value);
    void SetZWriteEnable(int32_t value);
    void SetZFunc(int32_t value);
    void SetTexturePerspective(int32_t value);
    void SetShadeMode(int32_t value);
    void SetTextureFilter(int32_t value);
    void SetTextureMapBlend(int32_t value);
    void SetFillMode(int32_t value);
    void SetDitherEnable(int32_t value);
    void SetSpecularEnable(int32_t value);
    void SetAntialias(int32_t value);
    void SetFogEnable(int32_t value);
    void SetFogMode(int32_t value);
    void SetCullMode(int32_t value);
    void SetWrapU(int32_t value);
    void SetWrapV(int32_t value);
    void SetAlphaBlendEnable(int32_t value);
    void SetSourceBlend(int32_t value);
    void SetDestBlend(int32_t value);
    void SetColorKeyEnable(int32_t value);
    void SetStippleEnable(int32_t value);
    // Sent every time, with no comparison.
    void SetFogColor(uint32_t color);
    void SetFogStart(float start);
    void SetFogEnd(float end);

    // The cached value (fog start and end: the bits of the float).
    int32_t GetValue(State state) const { return mValues[state]; }

private:
    // Steps 1 to 4 of every cached setter; true when the value is to be sent.
    bool Accept(State state, int32_t value, int32_t validCount, bool needsZBuffer);
    void SendRender(uint32_t renderState, uint32_t value);
    void SendLight(uint32_t lightState, uint32_t value);

    int32_t mValues[kStateCount];
    Renderer& mOwner;
};
