// The game's software rasteriser: draws screen-space triangles into a
// 16-bit colour target with a 16-bit depth surface, optionally fogged. An
// 8-bit render-state mask selects one of 256 triangle drawers whenever a
// state bit changes, so
// drawing a triangle is one indirect call (mDrawer) with no state decoding.
// The polygon clipper calls the drawer for every visible triangle.
//
// Surface memory is addressed row by row through each surface's pitch; a
// target, depth surface or texture that cannot be locked or is not 16-bit
// leaves its address null, and the drawers then draw nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "common/renderer/ScreenVertex.h"
#include "platform/ddraw/DDraw.h"

class SoftwareRasterizer;

using TriangleDrawer = void (*)(SoftwareRasterizer* rasterizer, const ScreenVertex* a, const ScreenVertex* b,
                                const ScreenVertex* c);

class SoftwareRasterizer
{
public:
    static constexpr uint32_t kRasterColorKey = 1;
    static constexpr uint32_t kRasterModulate = 8;
    static constexpr uint32_t kRasterZTest = 16;
    static constexpr uint32_t kRasterZWrite = 32;
    // Pixels blend towards the fog colour by the vertices' fog factor.
    static constexpr uint32_t kRasterFog = 64;
    static constexpr uint32_t kRasterTarget555 = 128;
    static constexpr int kDrawerCount = 256;

    SoftwareRasterizer();
    virtual ~SoftwareRasterizer();

    SoftwareRasterizer(const SoftwareRasterizer&) = delete;
    SoftwareRasterizer& operator=(const SoftwareRasterizer&) = delete;

    // The back buffer and the depth surface of the frame (depth may be null).
    void SetRenderTargets(IDirectDrawSurface3* target, IDirectDrawSurface3* depth);
    void ReleaseRenderTargets();
    void SetTexture(IDirectDrawSurface3* texture);
    void ClearTexture();
    void SetColorKey(uint16_t key) { mColorKey = key; }

    void SetColorKeyEnable(bool on) { SetBit(kRasterColorKey, on); }
    void SetModulateEnable(bool on) { SetBit(kRasterModulate, on); }
    void SetZTestEnable(bool on) { SetBit(kRasterZTest, on); }
    void SetZWriteEnable(bool on) { SetBit(kRasterZWrite, on); }
    void SetTarget555(bool on) { SetBit(kRasterTarget555, on); }
    void SetFogEnable(bool on)
    {
        if (((mStateMask & kRasterFog) != 0) != on)
            SetBit(kRasterFog, on);
    }
    // A8R8G8B8.
    void SetFogColor(uint32_t color) { mFogColor = color; }

    // 32768 / n and 65536 / n for a span of n pixels (n >= 1); the tables
    // cover the target's width, longer spans divide.
    float DepthReciprocal(int n) const
    {
        return n < static_cast<int>(mDepthReciprocals.size()) ? mDepthReciprocals[static_cast<size_t>(n)]
                                                               : 32768.0f / static_cast<float>(n);
    }
    float SpanReciprocal(int n) const
    {
        return n < static_cast<int>(mSpanReciprocals.size()) ? mSpanReciprocals[static_cast<size_t>(n)]
                                                              : 65536.0f / static_cast<float>(n);
    }

    // ---- the frame's target ----
    IDirectDrawSurface3* mTargetSurface = nullptr;
    DDSURFACEDESC mTargetDesc;
    uint16_t* mTargetPixels = nullptr;
    IDirectDrawSurface3* mZSurface = nullptr;
    DDSURFACEDESC mZDesc;
    uint16_t* mZPixels = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mLastRow = 0;
    // Row lengths in 16-bit units of the target and the depth surface.
    int32_t mTargetPitch = 0;
    int32_t mZPitch = 0;

    // ---- the current texture ----
    IDirectDrawSurface3* mTextureSurface = nullptr;
    DDSURFACEDESC mTextureDesc;
    const uint16_t* mTexels = nullptr;
    int32_t mTextureWidth = 0;
    int32_t mTextureHeight = 0;
    uint32_t mTextureWidthMask = 0;
    uint32_t mTextureHeightMask = 0;
    int32_t mTexturePitch = 0;
    uint16_t mColorKey = 0;
    uint32_t mFogColor = 0;

    // ---- drawer selection ----
    TriangleDrawer mDrawer = nullptr;
    uint32_t mStateMask = 0;
    TriangleDrawer mDrawers[kDrawerCount];

private:
    void SetBit(uint32_t bit, bool on);
    void BuildReciprocals(int width);

    std::vector<float> mDepthReciprocals;
    std::vector<float> mSpanReciprocals;
};
