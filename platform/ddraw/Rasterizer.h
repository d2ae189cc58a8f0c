// The software device's rasteriser: fills triangles, lines and points given
// in screen space into a 16-, 24- or 32-bit target with an optional depth
// buffer, through the pixel stages of the device (depth test, texture with
// colour key, texture blend, specular, fog, alpha test, alpha blending).
//
// Triangles are scan-converted from vertices snapped to 1/16 pixel with
// exact integer edge stepping and the top-left rule, so triangles sharing an
// edge neither overlap nor leave gaps. Colours, fog and depth are stepped in
// fixed point along each span; texture coordinates are divided by w every
// 16 pixels and stepped linearly between. The common state (5-6-5 target,
// 16-bit depth, 5-6-5 or palettised texture, modulate or decal, fog, no
// blending) has fused span loops, eight pixels at a time with SSE2;
// everything else goes through the general stages, which give the same
// pixels for the same state (16-bit textures with channel masks decode
// through a table, and source-alpha blending onto 5-6-5 has its own loop). Nothing is written outside the
// target's clip rectangle, and every value that turns into an address is
// bounded first.
#pragma once

#include <cstdint>

#include "platform/ddraw/RasterTexture.h"
#include "platform/ddraw/RasterTypes.h"

class Rasterizer
{
public:
    // Largest |x| or |y| of a vertex; primitives reaching beyond (or holding
    // a value that is not a number) are dropped.
    static constexpr float kMaxCoordinate = 1048576.0f;

    // Prepares the primitives that follow. False when nothing can be drawn
    // (no pixels, empty clip rectangle). texture may be null.
    bool Begin(const RasterTarget& target, const RasterState& state, const RasterTexture* texture);

    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    // A one-pixel line with both end pixels drawn.
    void DrawLine(const RasterVertex& a, const RasterVertex& b);
    void DrawPoint(const RasterVertex& a);

    // Pixels that passed every test and were written since Begin.
    uint64_t PixelsWritten() const { return mPixelsWritten; }

    // Fills a rectangle of a surface's rows with one pixel value (clears).
    // The rectangle must lie inside the surface.
    static void Fill(uint8_t* pixels, int pitch, int bytes, int left, int top, int right, int bottom, uint32_t value);

private:
    static constexpr int kChunk = 64;
    // Pixels between two divisions by w.
    static constexpr int kSegment = 16;

    // One run of pixels on a row with its start values and steps.
    struct Span
    {
        int x;
        int y;
        int count;
        int64_t z;    // depth, 16.16 of 0..65535
        int64_t dz;
        int32_t c[8];   // red, green, blue, alpha, specular red, green, blue, fog: 16.16 of 0..255
        int32_t dc[8];
        float s;   // texel coordinates times q, and q (1 without perspective)
        float t;
        float q;
        float ds;
        float dt;
        float dq;
    };

    // Texture sampling of the primitive being drawn.
    struct Sampling
    {
        const RasterTexture::Level* level = nullptr;
        bool linear = false;
        bool perspective = false;
        float uLow = 0;   // texel coordinates are kept inside these bounds
        float uHigh = 0;
        float vLow = 0;
        float vHigh = 0;
    };

    // A triangle's edges and planes, walked row by row.
    struct Rows;
    // What the fused loops read of the draw call.
    struct FastContext;

    using SpanFunction = void (Rasterizer::*)(const Span&);
    using RowsFunction = void (Rasterizer::*)(Rows&);

    // Calls rowFunction(row, left, right) for every row of the triangle,
    // left and right (exclusive) cut to the clip rectangle.
    template <typename RowFunction>
    void WalkRows(Rows& rows, const RowFunction& rowFunction) const;
    void ShadeSpan(const Span& span);
    void ShadeChunk(const Span& span, int start, int count);
    template <int kDepth, int kTexture, bool kFogged, bool kPalette>
    void FastSpan(const Span& span);
    // Every row of a triangle through the fused loop.
    template <int kDepth, int kTexture, bool kFogged, bool kPalette>
    void FastRows(Rows& rows);
    // Shades one span; the pixels written (some loops count them in the
    // context instead).
    template <int kDepth, int kTexture, bool kFogged, bool kPalette>
    static uint64_t FastPixels(FastContext& context, const Span& span);
    FastContext MakeFastContext() const;
    // Picks the span function for the primitive about to be drawn.
    void ChooseSpanFunction();
    // Texel coordinates (24.8 fixed point, inside the sampling bounds) of
    // pixels start .. start + count - 1 of a span.
    static void TexelCoordinates(const Sampling& sampling, const Span& span, int start, int count, int32_t* u,
                                 int32_t* v);
    // The exact texel coordinates of one pixel of a span.
    static void TexelAt(const Sampling& sampling, const Span& span, int pixel, int32_t* u, int32_t* v);
    int TestDepth(int x, int y, int count, int64_t z, int64_t dz, uint8_t* live, uint32_t* depth) const;
    int SampleTexture(const Span& span, int start, int count, uint8_t* live, int32_t* r, int32_t* g, int32_t* b,
                      int32_t* a) const;
    void WritePixels(int x, int y, int count, const uint8_t* live, const uint32_t* depth, const int32_t* r,
                     const int32_t* g, const int32_t* b, const int32_t* a);
    // Chooses the level and filter for a primitive with these texture
    // coordinates (level 0 texels per pixel given by ratio).
    void ChooseSampling(float ratio, const float* u, const float* v, int vertexCount, float* su, float* sv);

    RasterTarget mTarget;
    RasterState mState;
    const RasterTexture* mTexture = nullptr;
    bool mTextured = false;
    bool mUseDepth = false;
    bool mNeedColor = true;
    // The fused loops' cases for this draw call (-1: not usable).
    int mFastDepth = -1;
    int mFastTexture = -1;   // 0 none, 1 modulate, 3 decal (+1 for linear filtering)
    bool mFastPalette = false;   // the texels are 8-bit palette indices
    SpanFunction mSpanFunction = nullptr;
    RowsFunction mRowsFunction = nullptr;   // with mSpanFunction, for triangles
    Sampling mSampling;
    uint64_t mPixelsWritten = 0;
};
