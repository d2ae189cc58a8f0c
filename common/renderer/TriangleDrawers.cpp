/*
 * Fills textured triangles into a 16-bit target, with depth, key, modulation and fog choices fixed
 * at compile time so that the pixel loop does not test them at run time. The public drawers hand
 * their three screen vertices to instantiations of one template, which sorts them by height,
 * follows a left and a right edge down the rows and interpolates linearly across each span,
 * without a perspective divide. Target, depth buffer, texture and key are read from the rasteriser
 * and have to be set before a drawer is called. The fogged variants are reached through the lookup
 * at the end, except that the default drawer picks its own from the state mask on each call.
 */
#include "common/renderer/TriangleDrawers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// When a pixel's depth is stored. With a colour key the choice shows: storing before the key also
// marks see-through texels, so a later triangle behind such a hole stays hidden, while
// kDepthWriteDrawnOnly leaves the hole's depth untouched.
enum DepthWrite
{
    kNoDepthWrite,
    kDepthWriteBeforeKey,
    kDepthWriteDrawnOnly,
};

// Besides the channel widths of the vertex colour, this fixes the layout in which texels are
// unpacked and pixels repacked, so texture and target have to share it.
enum Modulation
{
    kNoModulation,
    kModulate565,
    kModulate555,
};

// Working values of one edge: position and carried values with their
// change per scanline.
struct Edge
{
    // Units follow Values: z in depth-buffer steps, u and v in texels, r, g and b in steps of the
    // target's channels, f from 0 to 255.
    float x, z, u, v, r, g, b, f;
    float dx, dz, du, dv, dr, dg, db, df;
    // The sy of the edge's lower vertex; the first row below it needs the next edge.
    float endY;
};

// f: the vertex's fog factor (alpha of its specular colour, 0 all fog, 255
// none), carried only by the fogged drawers.
struct Carried
{
    float x, z, u, v, r, g, b, f;
};

// Coordinates far outside any target are pulled in before conversion so
// that the integer conversions stay defined.
constexpr float kCoordinateLimit = 1073741824.0f;   // 2^30

int NearestColumn(float x)
{
    // The negated comparison is also true for NaN, which therefore ends at the left limit instead
    // of reaching the conversion. With both results held within 2^30, the difference of two
    // columns still fits an int.
    if (!(x > -kCoordinateLimit))
        return -static_cast<int>(kCoordinateLimit);
    if (!(x < kCoordinateLimit))
        return static_cast<int>(kCoordinateLimit);
    // Under the default rounding mode ties go to the even column: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::lrint(x));
}

// nearest(x) as a fixed-point accumulator; values beyond the 32-bit range
// keep their low bits (the wrap masks only read those).
uint32_t ToFixed(float x)
{
    constexpr float kLimit = 4.0e18f;
    // NaN gives 0 as well. The limit stays below 2^63, so the 64-bit conversion cannot overflow.
    if (!(x > -kLimit) || !(x < kLimit))
        return 0;
    // Negative values wrap modulo 2^32, which makes textures repeat to the left too: u = -1
    // becomes 0xFFFF0000, its upper half is 65535, and a mask of 63 turns that into texel 63.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::llrint(x)));
}

// Scales a vertex to the units the edges step in. Both ends of an edge pass through here, so a
// change of scale has to be matched by the shifts in the pixel loop.
template <Modulation kModulate, bool kFog>
Carried Values(const ScreenVertex* p, float width, float height)
{
    Carried c;
    c.f = kFog ? static_cast<float>(p->specular >> 24) : 0.0f;
    c.x = p->sx;
    // An sz of 0 to 1 spans the full range of a 16-bit depth value.
    c.z = p->sz * 65535.0f;
    c.u = p->tu * width;
    c.v = p->tv * height;
    if constexpr (kModulate != kNoModulation) {
        // Keeps the top bits of each 8-bit channel. Colour 0xFF8040 gives red 31, green 32 and
        // blue 8 for 5-6-5; in 5-5-5 green is 16.
        c.r = static_cast<float>((p->color >> 19) & 31);
        c.g = kModulate == kModulate565 ? static_cast<float>((p->color >> 10) & 63)
                                        : static_cast<float>((p->color >> 11) & 31);
        c.b = static_cast<float>((p->color >> 3) & 31);
    } else {
        c.r = c.g = c.b = 0.0f;
    }
    return c;
}

// Prepares the edge from p down to q for row y0, which need not be the first row below p. The
// slopes are per scanline, so StepEdge has to run exactly once for each row after y0.
template <Modulation kModulate, bool kFog>
void SetupEdge(Edge& e, const ScreenVertex* p, const ScreenVertex* q, float y0, float width, float height)
{
    const Carried from = Values<kModulate, kFog>(p, width, height);
    const Carried to = Values<kModulate, kFog>(q, width, height);
    const float span = q->sy - p->sy;
    // A horizontal edge carries its start values unchanged.
    const float inv = span != 0.0f ? 1.0f / span : 0.0f;
    // Moves the start from the vertex to the row itself. With p->sy = 2.3 and y0 = 3 the values
    // advance by 0.7 of a row; with p->sy = -10 and y0 = 0 they skip ten rows at once.
    const float dy = y0 - p->sy;
    e.dx = (to.x - from.x) * inv;
    e.x = from.x + e.dx * dy;
    e.dz = (to.z - from.z) * inv;
    e.z = from.z + e.dz * dy;
    e.du = (to.u - from.u) * inv;
    e.u = from.u + e.du * dy;
    e.dv = (to.v - from.v) * inv;
    e.v = from.v + e.dv * dy;
    if constexpr (kModulate != kNoModulation) {
        e.dr = (to.r - from.r) * inv;
        e.r = from.r + e.dr * dy;
        e.dg = (to.g - from.g) * inv;
        e.g = from.g + e.dg * dy;
        e.db = (to.b - from.b) * inv;
        e.b = from.b + e.db * dy;
    } else {
        e.r = e.g = e.b = e.dr = e.dg = e.db = 0.0f;
    }
    e.df = (to.f - from.f) * inv;
    e.f = from.f + e.df * dy;
    e.endY = q->sy;
}

template <Modulation kModulate, bool kFog>
void StepEdge(Edge& e)
{
    if constexpr (kFog)
        e.f += e.df;
    e.x += e.dx;
    e.z += e.dz;
    e.u += e.du;
    e.v += e.dv;
    if constexpr (kModulate != kNoModulation) {
        e.r += e.dr;
        e.g += e.dg;
        e.b += e.db;
    }
}

// A 16-bit pixel blended towards the fog colour (channels in the target's
// layout): weight 0..256 from the fog factor, 256 keeping the pixel.
uint16_t Fogged(uint32_t pixel, uint32_t factor, bool target555, const uint32_t fog[3])
{
    // Adding the top bit stretches 0..255 to 0..256, so that 255 keeps the pixel exactly and 0
    // gives exactly the fog colour. Factor 128 gives weight 129: red 31 over fog red 0 becomes 31
    // * 129 >> 8 = 15.
    const uint32_t w = factor + (factor >> 7);
    const uint32_t greenBits = target555 ? 31u : 63u;
    const uint32_t redShift = target555 ? 10u : 11u;
    const uint32_t red = (((pixel >> redShift) & 31u) * w + fog[0] * (256u - w)) >> 8;
    const uint32_t green = (((pixel >> 5) & greenBits) * w + fog[1] * (256u - w)) >> 8;
    const uint32_t blue = ((pixel & 31u) * w + fog[2] * (256u - w)) >> 8;
    return static_cast<uint16_t>(red << redShift | green << 5 | blue);
}

// The common body of the drawers. Features that are switched off drop out through if constexpr,
// including the need for a depth buffer.
template <bool kZTest, DepthWrite kZWrite, bool kKey, Modulation kModulate, bool kFog = false>
void DrawTriangle(SoftwareRasterizer* rs, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c)
{
    if (rs == nullptr || a == nullptr || b == nullptr || c == nullptr)
        return;
    if (rs->mTargetPixels == nullptr || rs->mTexels == nullptr || rs->mWidth <= 0 || rs->mHeight <= 0)
        return;
    if constexpr (kZTest || kZWrite != kNoDepthWrite) {
        if (rs->mZPixels == nullptr)
            return;
    }
    // A NaN would pass the row comparisons below, since each of them is false for it, and then
    // reach the integer conversions.
    if (!std::isfinite(a->sx) || !std::isfinite(a->sy) || !std::isfinite(b->sx) || !std::isfinite(b->sy) ||
        !std::isfinite(c->sx) || !std::isfinite(c->sy))
        return;

    // Sort by sy; equal values keep their order.
    const ScreenVertex* top = a;
    const ScreenVertex* mid = b;
    const ScreenVertex* bottom = c;
    // Three exchanges give top->sy <= mid->sy <= bottom->sy, on which the spans, the slopes and
    // the change of edge below rely.
    if (top->sy > mid->sy)
        std::swap(top, mid);
    if (top->sy > bottom->sy)
        std::swap(top, bottom);
    if (mid->sy > bottom->sy)
        std::swap(mid, bottom);

    // Only whole rows are drawn, both ends included: sy from 2.3 to 5.8 covers rows 3 to 5, and
    // 2.3 to 2.8 covers none. A horizontal edge lying exactly on a row is drawn by the triangles
    // on both sides of it.
    double ystart = std::ceil(static_cast<double>(top->sy));
    double yend = std::floor(static_cast<double>(bottom->sy));
    if (ystart > yend)
        return;
    const double lastRow = static_cast<double>(rs->mLastRow);
    if (yend < 0.0 || ystart > lastRow)
        return;

    const float width = static_cast<float>(rs->mTextureWidth);
    const float height = static_cast<float>(rs->mTextureHeight);
    // Rows above the target are not stepped through one by one: the edges
    // start at the first visible row.
    const float firstRow = static_cast<float>(ystart < 0.0 ? 0.0 : ystart);
    const float lastDrawn = static_cast<float>(yend > lastRow ? lastRow : yend);

    Edge left, right;
    bool pending;
    // A row lies above mid, so the short edge top-mid is needed first. The test also makes both
    // height differences below positive, so neither slope divides by zero.
    if (static_cast<double>(mid->sy) > ystart) {
        const float longSlope = (bottom->sx - top->sx) / (bottom->sy - top->sy);
        const float shortSlope = (mid->sx - top->sx) / (mid->sy - top->sy);
        // The edge that moves right faster is the right one. For top (0,0), mid (10,5) and bottom
        // (4,10) the long slope is 0.4 and the short one 2, so the long edge is on the left.
        if (longSlope > shortSlope) {
            SetupEdge<kModulate, kFog>(left, top, mid, firstRow, width, height);
            SetupEdge<kModulate, kFog>(right, top, bottom, firstRow, width, height);
        } else {
            SetupEdge<kModulate, kFog>(left, top, bottom, firstRow, width, height);
            SetupEdge<kModulate, kFog>(right, top, mid, firstRow, width, height);
        }
        pending = true;
    } else {
        // No row lies above mid, so the edge top-mid is left out: both edges run to the bottom
        // vertex from the start and no change is pending.
        if (top->sx < mid->sx) {
            SetupEdge<kModulate, kFog>(left, top, bottom, firstRow, width, height);
            SetupEdge<kModulate, kFog>(right, mid, bottom, firstRow, width, height);
        } else {
            SetupEdge<kModulate, kFog>(left, mid, bottom, firstRow, width, height);
            SetupEdge<kModulate, kFog>(right, top, bottom, firstRow, width, height);
        }
        pending = false;
    }

    const int32_t targetWidth = rs->mWidth;
    const uint32_t widthMask = rs->mTextureWidthMask;
    const uint32_t heightMask = rs->mTextureHeightMask;
    const int32_t texturePitch = rs->mTexturePitch;
    const uint16_t* texels = rs->mTexels;
    const uint16_t key = rs->mColorKey;
    const bool target555 = (rs->mStateMask & SoftwareRasterizer::kRasterTarget555) != 0;
    // The fog colour is cut to the target's channel widths once per triangle, since Fogged mixes
    // it with unpacked channels. Green follows the target's layout from the state mask, not the
    // modulation.
    uint32_t fogColour[3] = {0, 0, 0};
    if constexpr (kFog) {
        const uint32_t fog = rs->mFogColor;
        fogColour[0] = (fog >> 19) & 31u;
        fogColour[1] = target555 ? (fog >> 11) & 31u : (fog >> 10) & 63u;
        fogColour[2] = (fog >> 3) & 31u;
    }

    for (float y = firstRow; y <= lastDrawn; y += 1.0f) {
        // While the bottom vertex is still below y, the long edge cannot have ended, so whichever
        // edge has is the short one and mid-bottom takes its place. At y equal to mid->sy the
        // short edge still serves. With mid->sy = 4.5 the change comes at row 5, with the new edge
        // advanced by half a row.
        if (pending && bottom->sy > y) {
            if (left.endY < y) {
                SetupEdge<kModulate, kFog>(left, mid, bottom, y, width, height);
                pending = false;
            } else if (right.endY < y) {
                SetupEdge<kModulate, kFog>(right, mid, bottom, y, width, height);
                pending = false;
            }
        }

        // As an unsigned number a negative row would be huge, so the one comparison guards both
        // ends of the target.
        const uint32_t row = static_cast<uint32_t>(static_cast<int32_t>(y));
        if (row <= rs->mLastRow) {
            int xl = NearestColumn(left.x);
            int xr = NearestColumn(right.x);
            if (xr > targetWidth)
                xr = targetWidth;
            const int n = xr - xl;
            // Leaves out spans that are empty, reversed or wholly off either side, and keeps the
            // reciprocals below from being asked for a width of zero or less.
            if (n > 0 && xr > 0) {
                uint32_t zAcc = 0, zStep = 0;
                if constexpr (kZTest || kZWrite != kNoDepthWrite) {
                    // Depth takes 15 fraction bits instead of 16 so that the largest value, 65535
                    // * 32768, leaves the top bit free. The reciprocals here and below have to
                    // contain the fixed-point scale, because the differences are not scaled.
                    zAcc = ToFixed(left.z * 32768.0f);
                    zStep = ToFixed((right.z - left.z) * rs->DepthReciprocal(n));
                }
                const float spanReciprocal = rs->SpanReciprocal(n);
                uint32_t uAcc = ToFixed(left.u * 65536.0f);
                const uint32_t uStep = ToFixed((right.u - left.u) * spanReciprocal);
                uint32_t vAcc = ToFixed(left.v * 65536.0f);
                const uint32_t vStep = ToFixed((right.v - left.v) * spanReciprocal);
                uint32_t fAcc = 0, fStep = 0;
                if constexpr (kFog) {
                    fAcc = ToFixed(left.f * 65536.0f);
                    fStep = ToFixed((right.f - left.f) * spanReciprocal);
                }
                uint32_t rAcc = 0, gAcc = 0, bAcc = 0, rStep = 0, gStep = 0, bStep = 0;
                if constexpr (kModulate != kNoModulation) {
                    rAcc = ToFixed(left.r * 65536.0f);
                    rStep = ToFixed((right.r - left.r) * spanReciprocal);
                    gAcc = ToFixed(left.g * 65536.0f);
                    gStep = ToFixed((right.g - left.g) * spanReciprocal);
                    bAcc = ToFixed(left.b * 65536.0f);
                    bStep = ToFixed((right.b - left.b) * spanReciprocal);
                }
                // A span starting left of the target starts at column 0
                // with its accumulators where they would have reached.
                if (xl < 0) {
                    // Unsigned multiplication wraps just as repeated addition would, so the result
                    // equals stepping through the hidden columns. With xl = -3 and a step of half
                    // a texel, u moves on by 1.5 texels.
                    const uint32_t skip = static_cast<uint32_t>(-xl);
                    zAcc += zStep * skip;
                    uAcc += uStep * skip;
                    vAcc += vStep * skip;
                    fAcc += fStep * skip;
                    rAcc += rStep * skip;
                    gAcc += gStep * skip;
                    bAcc += bStep * skip;
                    xl = 0;
                }
                // Pitches count 16-bit elements, not bytes, because they are added to uint16_t
                // pointers.
                uint16_t* pixel = rs->mTargetPixels + static_cast<size_t>(row) * static_cast<size_t>(rs->mTargetPitch) +
                                  static_cast<size_t>(xl);
                uint16_t* depth = nullptr;
                if constexpr (kZTest || kZWrite != kNoDepthWrite)
                    depth = rs->mZPixels + static_cast<size_t>(row) * static_cast<size_t>(rs->mZPitch) +
                            static_cast<size_t>(xl);
                for (int i = xl; i < xr; ++i) {
                    [[maybe_unused]] uint32_t d = 0;
                    bool draw = true;
                    if constexpr (kZTest) {
                        // Smaller is nearer, and equal depth is rejected, so the pixel drawn first
                        // stays. An accumulator that has slipped just below zero reads as 131071
                        // and fails against any 16-bit depth.
                        d = zAcc >> 15;
                        if (d >= *depth)
                            draw = false;
                        else if constexpr (kZWrite == kDepthWriteBeforeKey)
                            *depth = static_cast<uint16_t>(d);
                    } else if constexpr (kZWrite != kNoDepthWrite) {
                        d = zAcc >> 15;
                        if constexpr (kZWrite == kDepthWriteBeforeKey)
                            *depth = static_cast<uint16_t>(d);
                    }
                    if (draw) {
                        // The upper halves of the accumulators are the whole texel coordinates;
                        // the masks wrap them, so u and v may leave the texture.
                        const uint16_t t = texels[static_cast<size_t>((vAcc >> 16) & heightMask) *
                                                      static_cast<size_t>(texturePitch) +
                                                  ((uAcc >> 16) & widthMask)];
                        // The key is compared with the stored texel, before modulation or fog can
                        // change it.
                        if (!kKey || t != key) {
                            if constexpr (kZWrite == kDepthWriteDrawnOnly)
                                *depth = static_cast<uint16_t>(d);
                            if constexpr (kModulate == kModulate565) {
                                // The product is shifted by the channel's full width, so the
                                // brightest vertex colour still darkens slightly: 31 * 31 >> 5 =
                                // 30, and for green 63 * 63 >> 6 = 62.
                                const uint32_t red = ((t >> 11) * (rAcc >> 16)) >> 5;
                                const uint32_t green = (((t >> 5) & 63u) * (gAcc >> 16)) >> 6;
                                const uint32_t blue = ((t & 31u) * (bAcc >> 16)) >> 5;
                                *pixel = static_cast<uint16_t>(red << 11 | green << 5 | blue);
                            } else if constexpr (kModulate == kModulate555) {
                                // Unlike in 5-6-5, red needs a mask here, because bit 15 of a
                                // 5-5-5 texel is not part of it.
                                const uint32_t red = (((t >> 10) & 31u) * (rAcc >> 16)) >> 5;
                                const uint32_t green = (((t >> 5) & 31u) * (gAcc >> 16)) >> 5;
                                const uint32_t blue = ((t & 31u) * (bAcc >> 16)) >> 5;
                                *pixel = static_cast<uint16_t>(red << 10 | green << 5 | blue);
                            } else {
                                *pixel = t;
                            }
                            // Fog comes last, over the modulated colour. The limit of 255 keeps
                            // the weight at 256 or less; beyond that, 256 - w in Fogged would
                            // wrap.
                            if constexpr (kFog)
                                *pixel = Fogged(*pixel, std::min<uint32_t>(fAcc >> 16, 255u), target555, fogColour);
                        }
                    }
                    // Everything from here on advances for rejected pixels too; otherwise texture,
                    // depth and colour would slip against the columns after a hole.
                    ++pixel;
                    if constexpr (kZTest || kZWrite != kNoDepthWrite) {
                        ++depth;
                        zAcc += zStep;
                    }
                    uAcc += uStep;
                    vAcc += vStep;
                    if constexpr (kFog)
                        fAcc += fStep;
                    if constexpr (kModulate != kNoModulation) {
                        rAcc += rStep;
                        gAcc += gStep;
                        bAcc += bStep;
                    }
                }
            }
        }
        // Both edges step even when the row drew nothing, which keeps them in line with y.
        StepEdge<kModulate, kFog>(left);
        StepEdge<kModulate, kFog>(right);
    }
}

} // namespace

namespace {

// Chooses by the key bit at run time. Vertex colours are not applied, whatever the mask says, and
// a keyed texel still leaves its depth behind.
template <bool kFog>
void Default(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c)
{
    if (r == nullptr)
        return;
    if (r->mStateMask & SoftwareRasterizer::kRasterColorKey)
        DrawTriangle<true, kDepthWriteBeforeKey, true, kNoModulation, kFog>(r, a, b, c);
    else
        DrawTriangle<true, kDepthWriteBeforeKey, false, kNoModulation, kFog>(r, a, b, c);
}

} // namespace

void DrawTriangleDefault(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c)
{
    // A null rasteriser has no mask to read; it takes the plain path, which returns at once.
    if (r != nullptr && (r->mStateMask & SoftwareRasterizer::kRasterFog))
        Default<true>(r, a, b, c);
    else
        Default<false>(r, a, b, c);
}

// Defines a drawer and its fogged twin from one set of features, so the two differ in fog alone.
// The twin sits in an unnamed namespace and is handed out by FoggedDrawer.
#define BRANNOCH_DRAWER(name, ztest, zwrite, key, modulate)                                                         \
    void name(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c)        \
    {                                                                                                             \
        DrawTriangle<ztest, zwrite, key, modulate, false>(r, a, b, c);                                            \
    }                                                                                                             \
    namespace {                                                                                                   \
    void name##Fogged(SoftwareRasterizer* r, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) \
    {                                                                                                             \
        DrawTriangle<ztest, zwrite, key, modulate, true>(r, a, b, c);                                             \
    }                                                                                                             \
    }

// The arguments are depth test, depth write, key and modulation. DrawTriangleZBufferKeyed alone
// spares the depth of see-through texels; the modulated keyed drawers store it before the key.
BRANNOCH_DRAWER(DrawTriangleTextured, false, kNoDepthWrite, false, kNoModulation)
BRANNOCH_DRAWER(DrawTriangleKeyed, false, kNoDepthWrite, true, kNoModulation)
BRANNOCH_DRAWER(DrawTriangleZTest, true, kNoDepthWrite, false, kNoModulation)
BRANNOCH_DRAWER(DrawTriangleZBuffer, true, kDepthWriteBeforeKey, false, kNoModulation)
BRANNOCH_DRAWER(DrawTriangleZBufferKeyed, true, kDepthWriteDrawnOnly, true, kNoModulation)
BRANNOCH_DRAWER(DrawTriangleModulated565, true, kDepthWriteBeforeKey, false, kModulate565)
BRANNOCH_DRAWER(DrawTriangleModulated555, true, kDepthWriteBeforeKey, false, kModulate555)
BRANNOCH_DRAWER(DrawTriangleModulatedKeyed565, true, kDepthWriteBeforeKey, true, kModulate565)
BRANNOCH_DRAWER(DrawTriangleModulatedKeyed555, true, kDepthWriteBeforeKey, true, kModulate555)

#undef BRANNOCH_DRAWER

TriangleDrawer FoggedDrawer(TriangleDrawer drawer)
{
    // A drawer added above needs a row here too. Without one the search falls through and returns
    // the drawer itself, which then draws without fog; DrawTriangleDefault takes that way out on
    // purpose.
    const struct
    {
        TriangleDrawer plain;
        TriangleDrawer fogged;
    } twins[] = {
        {DrawTriangleTextured, DrawTriangleTexturedFogged},
        {DrawTriangleKeyed, DrawTriangleKeyedFogged},
        {DrawTriangleZTest, DrawTriangleZTestFogged},
        {DrawTriangleZBuffer, DrawTriangleZBufferFogged},
        {DrawTriangleZBufferKeyed, DrawTriangleZBufferKeyedFogged},
        {DrawTriangleModulated565, DrawTriangleModulated565Fogged},
        {DrawTriangleModulated555, DrawTriangleModulated555Fogged},
        {DrawTriangleModulatedKeyed565, DrawTriangleModulatedKeyed565Fogged},
        {DrawTriangleModulatedKeyed555, DrawTriangleModulatedKeyed555Fogged},
    };
    for (const auto& twin : twins)
        if (twin.plain == drawer)
            return twin.fogged;
    return drawer;
}
