/*
 * Turns the vertices of a draw call into screen-space points, lines and triangles for a
 * rasteriser. Draw checks counts and indices, Prepare translates the device's states into raster
 * settings, fog and clip planes, and LoadVertices fills parallel arrays of clip-space vertices,
 * clip codes, reject codes and screen positions. The primitive methods then work by index into
 * those arrays. The order is fixed, because LoadVertices relies on the fog mode, planes and scales
 * that Prepare has just set. A screen position is valid only where the clip code is zero;
 * primitives with other vertices are cut in clip space and projected afresh.
 */
#include "platform/ddraw/SoftwareDevicePipeline.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ddraw/DisplayState.h"
#include "platform/ddraw/MemorySurface.h"
#include "platform/ddraw/SoftwareDevice.h"
#include "platform/ddraw/SoftwareMaterial.h"
#include "platform/ddraw/SoftwareViewport.h"

namespace {

// How far beyond the viewport (pixels) primitives are left to the
// rasteriser's clip rectangle instead of being cut.
constexpr float kGuardBand = 4096.0f;
// Smallest w kept: 1/w stays finite and bounded.
constexpr float kMinW = 1e-5f;
// A vertex with a coordinate that is not a number, or beyond any sensible
// size, is never drawn.
constexpr uint8_t kBadVertex = 0x80;
constexpr float kHugeCoordinate = 1e30f;

// Both matrices are read as 16 consecutive floats, row by row. Vertices are row vectors here, so
// the product applies a first and then b. Element _41, for example, is row 4 of a times column 1
// of b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    const float* x = &a._11;
    const float* y = &b._11;
    D3DMATRIX out;
    float* o = &out._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[i * 4 + j] = x[i * 4] * y[j] + x[i * 4 + 1] * y[4 + j] + x[i * 4 + 2] * y[8 + j] + x[i * 4 + 3] * y[12 + j];
    return out;
}

// Colours are packed as alpha, red, green, blue from the top byte down and stay in the range 0 to
// 255 as floats: 0x80FF4000 gives alpha 128, red 255, green 64, blue 0.
float Red(D3DCOLOR c) { return static_cast<float>((c >> 16) & 0xFF); }
float Green(D3DCOLOR c) { return static_cast<float>((c >> 8) & 0xFF); }
float Blue(D3DCOLOR c) { return static_cast<float>(c & 0xFF); }
float Alpha(D3DCOLOR c) { return static_cast<float>(c >> 24); }

// Clamps to 0..1. The first comparison is false for a value that is not a number, so that becomes
// 0.
float Unit(float value)
{
    value = value > 0.0f ? value : 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// A NaN fails the comparison as well, so this one test catches NaN, infinity and oversized values.
bool Finite(float value)
{
    return std::fabs(value) < kHugeCoordinate;
}

// Three decal-like modes share one blend, and an unknown value falls back to modulate, the
// device's default.
RasterTextureBlend TextureBlendOf(DWORD value)
{
    switch (value) {
    case D3DTBLEND_DECAL:
    case D3DTBLEND_DECALMASK:
    case D3DTBLEND_COPY: return RasterTextureBlend::kDecal;
    case D3DTBLEND_DECALALPHA: return RasterTextureBlend::kDecalAlpha;
    case D3DTBLEND_MODULATEALPHA: return RasterTextureBlend::kModulateAlpha;
    case D3DTBLEND_ADD: return RasterTextureBlend::kAdd;
    default: return RasterTextureBlend::kModulate;
    }
}

// Tells whether texels are blended within one mip level. D3DFILTER_LINEARMIPNEAREST is left out
// because its linear part lies between levels.
bool IsLinear(DWORD filter)
{
    return filter == D3DFILTER_LINEAR || filter == D3DFILTER_MIPLINEAR || filter == D3DFILTER_LINEARMIPLINEAR;
}

// Relies on the mip filters being consecutive in the enumeration, after the two plain ones.
bool IsMipFilter(DWORD filter)
{
    return filter >= D3DFILTER_MIPNEAREST && filter <= D3DFILTER_LINEARMIPLINEAR;
}

} // namespace

SoftwareDevicePipeline::SoftwareDevicePipeline()
{
    // Reserving the largest count Draw accepts means the resizes in LoadVertices need no
    // allocation while drawing.
    mClip.reserve(kMaxVertexCount);
    mScreen.reserve(kMaxVertexCount);
    mClipCodes.reserve(kMaxVertexCount);
    mRejectCodes.reserve(kMaxVertexCount);
}

// Counts and indices are checked before anything is prepared, so a malformed call returns an error
// with nothing drawn.
HRESULT SoftwareDevicePipeline::Draw(SoftwareDevice& device, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                                     const void* vertices, DWORD vertexCount, const WORD* indices, DWORD indexCount)
{
    if (vertexCount == 0 || vertexCount > kMaxVertexCount)
        return DDERR_INVALIDPARAMS;
    const DWORD count = indices != nullptr ? indexCount : vertexCount;
    // Lists need whole primitives, strips and fans just a minimum: 7 elements are refused as a
    // triangle list, since 7 % 3 is 1, but make 5 triangles as a strip.
    switch (type) {
    case D3DPT_POINTLIST:
        if (count < 1)
            return DDERR_INVALIDPARAMS;
        break;
    case D3DPT_LINELIST:
        if (count < 2 || count % 2 != 0)
            return DDERR_INVALIDPARAMS;
        break;
    case D3DPT_LINESTRIP:
        if (count < 2)
            return DDERR_INVALIDPARAMS;
        break;
    case D3DPT_TRIANGLELIST:
        if (count < 3 || count % 3 != 0)
            return DDERR_INVALIDPARAMS;
        break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        if (count < 3)
            return DDERR_INVALIDPARAMS;
        break;
    default: return DDERR_INVALIDPARAMS;
    }
    // The drawing methods index the vertex arrays without a bounds check, so an index out of range
    // has to be refused here.
    if (indices != nullptr)
        for (DWORD i = 0; i < indexCount; ++i)
            if (indices[i] >= vertexCount)
                return DDERR_INVALIDPARAMS;

    // S_FALSE is Prepare's private signal that the rasteriser declined to start. The caller sees
    // success with nothing drawn, and the vertices are not loaded.
    if (HRESULT hr = Prepare(device, vertexType); hr != D3D_OK)
        return hr == S_FALSE ? D3D_OK : hr;
    LoadVertices(device, vertexType, vertices, vertexCount);

    auto at = [indices](DWORD k) -> int { return indices != nullptr ? indices[k] : static_cast<int>(k); };
    switch (type) {
    case D3DPT_POINTLIST:
        for (DWORD k = 0; k < count; ++k)
            DrawVertexPoint(at(k));
        break;
    case D3DPT_LINELIST:
        // The third argument names the vertex that gives the flat-shaded colour, here the first of
        // the segment.
        for (DWORD k = 0; k + 1 < count; k += 2)
            DrawEdge(at(k), at(k + 1), at(k));
        break;
    case D3DPT_LINESTRIP:
        for (DWORD k = 0; k + 1 < count; ++k)
            DrawEdge(at(k), at(k + 1), at(k));
        break;
    case D3DPT_TRIANGLELIST:
        for (DWORD k = 0; k + 2 < count; k += 3)
            DrawTriangle(at(k), at(k + 1), at(k + 2));
        break;
    case D3DPT_TRIANGLESTRIP:
        // Every other triangle turned round so that all keep one winding.
        for (DWORD k = 0; k + 2 < count; ++k) {
            // Elements 0 to 3 give (0, 1, 2) and then (1, 3, 2). Swapping the last two and not the
            // first keeps element k in front, where flat shading takes its colour.
            if (k % 2 == 0)
                DrawTriangle(at(k), at(k + 1), at(k + 2));
            else
                DrawTriangle(at(k), at(k + 2), at(k + 1));
        }
        break;
    // Five elements give (1, 2, 0), (2, 3, 0) and (3, 4, 0). Rotating the corners does not alter
    // the winding.
    case D3DPT_TRIANGLEFAN:
        // (0, k, k + 1) started at k, the vertex whose colour flat shading uses.
        for (DWORD k = 1; k + 1 < count; ++k)
            DrawTriangle(at(k), at(k + 1), at(0));
        break;
    default: break;
    }
    return D3D_OK;
}

// Rebuilds everything from the device on each draw, so a state change takes effect at the next
// call. Returns S_FALSE when the rasteriser has nothing to do, and an error when the target, the
// viewport or a depth buffer in use is not ready.
HRESULT SoftwareDevicePipeline::Prepare(SoftwareDevice& device, D3DVERTEXTYPE vertexType)
{
    MemorySurface* target = device.Target();
    if (target->Lost())
        return DDERR_SURFACELOST;
    SoftwareViewport* viewport = device.CurrentViewport();
    if (viewport == nullptr)
        return D3DERR_NOCURRENTVIEWPORT;
    if (!viewport->HasData())
        return D3DERR_VIEWPORTDATANOTSET;
    const D3DVIEWPORT2& view = viewport->Data();

    RasterTarget out;
    if (!RasterTexture::DescribeChannels(target->Format(), &out.channels) || target->Pixels() == nullptr)
        return DDERR_INVALIDPIXELFORMAT;
    out.pixels = target->Pixels();
    out.pitch = static_cast<int>(target->Pitch());
    out.width = static_cast<int>(target->Width());
    out.height = static_cast<int>(target->Height());
    // Recognises exactly the 5-6-5 layout: 0xF800 is five bits of red, 0x07E0 six of green and
    // 0x001F five of blue, with mask[0] empty.
    out.rgb565 = out.channels.bytes == 2 && out.channels.mask[0] == 0 && out.channels.mask[1] == 0xF800 &&
                 out.channels.mask[2] == 0x07E0 && out.channels.mask[3] == 0x001F;
    MemorySurface* depth = target->AttachedZBuffer();
    const bool zEnable = device.RenderState(D3DRENDERSTATE_ZENABLE) != 0;
    if (depth != nullptr && zEnable) {
        if (depth->Lost())
            return DDERR_SURFACELOST;
        const DWORD bits = depth->BitsPerPixel();
        // A lost depth buffer fails the call, but one that is smaller than the target or of
        // another bit depth is just not attached, and drawing goes on without an error.
        if (depth->Pixels() != nullptr && depth->Width() >= target->Width() && depth->Height() >= target->Height() &&
            (bits == 16 || bits == 24 || bits == 32)) {
            out.depth = depth->Pixels();
            out.depthPitch = static_cast<int>(depth->Pitch());
            out.depthBytes = static_cast<int>(bits / 8);
        }
    }
    // The viewport is cut down to the target. On a 640-pixel-wide target, dwX 600 with dwWidth 100
    // gives 600 to 640, and dwX 700 gives 640 to 640, an empty range. The sums use 64 bits so that
    // large unsigned values cannot wrap round.
    const int64_t left = std::min<int64_t>(view.dwX, out.width);
    const int64_t top = std::min<int64_t>(view.dwY, out.height);
    out.clipLeft = static_cast<int>(left);
    out.clipTop = static_cast<int>(top);
    out.clipRight = static_cast<int>(std::min<int64_t>(left + view.dwWidth, out.width));
    out.clipBottom = static_cast<int>(std::min<int64_t>(top + view.dwHeight, out.height));

    RasterState state;
    state.zTest = out.depth != nullptr;
    // Depth is written only where it is also tested, so turning ZENABLE off stops the writes too.
    state.zWrite = state.zTest && device.RenderState(D3DRENDERSTATE_ZWRITEENABLE) != 0;
    const DWORD zFunc = device.RenderState(D3DRENDERSTATE_ZFUNC);
    // States are stored unchecked, so values outside the enumeration are replaced here before they
    // reach the rasteriser.
    state.zFunc = static_cast<uint8_t>(zFunc >= D3DCMP_NEVER && zFunc <= D3DCMP_ALWAYS ? zFunc : D3DCMP_LESSEQUAL);
    state.perspective = device.RenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE) != 0;
    const DWORD mag = device.RenderState(D3DRENDERSTATE_TEXTUREMAG);
    const DWORD min = device.RenderState(D3DRENDERSTATE_TEXTUREMIN);
    state.linearMag = IsLinear(mag);
    state.linearMin = IsLinear(min);
    // Mip levels follow the minifying filter alone; a mip filter set for magnification has no
    // effect on this flag.
    state.mipMaps = IsMipFilter(min);
    state.colorKey = device.RenderState(D3DRENDERSTATE_COLORKEYENABLE) != 0;
    state.alphaBlend = device.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE) != 0;
    const DWORD source = device.RenderState(D3DRENDERSTATE_SRCBLEND);
    const DWORD dest = device.RenderState(D3DRENDERSTATE_DESTBLEND);
    state.sourceBlend = static_cast<uint8_t>(source >= D3DBLEND_ZERO && source <= D3DBLEND_BOTHINVSRCALPHA ? source
                                                                                                          : D3DBLEND_ONE);
    state.destBlend = static_cast<uint8_t>(dest >= D3DBLEND_ZERO && dest <= D3DBLEND_BOTHINVSRCALPHA ? dest
                                                                                                    : D3DBLEND_ZERO);
    state.alphaTest = device.RenderState(D3DRENDERSTATE_ALPHATESTENABLE) != 0;
    const DWORD alphaFunc = device.RenderState(D3DRENDERSTATE_ALPHAFUNC);
    // The device leaves ALPHAFUNC at zero until it is set, and zero is outside the enumeration, so
    // the test then passes everything.
    state.alphaFunc =
        static_cast<uint8_t>(alphaFunc >= D3DCMP_NEVER && alphaFunc <= D3DCMP_ALWAYS ? alphaFunc : D3DCMP_ALWAYS);
    // Capped to the 8-bit alpha range: a reference of 300 becomes 255.
    state.alphaRef = static_cast<int>(std::min<DWORD>(device.RenderState(D3DRENDERSTATE_ALPHAREF), 255));
    state.fog = device.RenderState(D3DRENDERSTATE_FOGENABLE) != 0;
    const D3DCOLOR fogColor = device.RenderState(D3DRENDERSTATE_FOGCOLOR);
    state.fogRed = static_cast<uint8_t>(fogColor >> 16);
    state.fogGreen = static_cast<uint8_t>(fogColor >> 8);
    state.fogBlue = static_cast<uint8_t>(fogColor);
    state.specular = device.RenderState(D3DRENDERSTATE_SPECULARENABLE) != 0;

    // Where the fog factor comes from: a fog mode makes the device compute
    // it from the depth (the table mode first), otherwise the vertices carry
    // it in their specular alpha.
    mFogMode = D3DFOG_NONE;
    if (state.fog) {
        const DWORD table = device.RenderState(D3DRENDERSTATE_FOGTABLEMODE);
        if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR) {
            mFogMode = table;
            // Float states travel as raw bits in a DWORD, so they are reinterpreted and not
            // converted: 0x3F800000 is 1.0.
            mFogStart = std::bit_cast<float>(device.RenderState(D3DRENDERSTATE_FOGTABLESTART));
            mFogEnd = std::bit_cast<float>(device.RenderState(D3DRENDERSTATE_FOGTABLEEND));
            mFogDensity = std::bit_cast<float>(device.RenderState(D3DRENDERSTATE_FOGTABLEDENSITY));
        } else {
            const DWORD mode = device.LightState(D3DLIGHTSTATE_FOGMODE);
            // Transformed vertices bring their own fog unless the table mode is on.
            if (mode >= D3DFOG_EXP && mode <= D3DFOG_LINEAR && vertexType != D3DVT_TLVERTEX) {
                mFogMode = mode;
                mFogStart = std::bit_cast<float>(device.LightState(D3DLIGHTSTATE_FOGSTART));
                mFogEnd = std::bit_cast<float>(device.LightState(D3DLIGHTSTATE_FOGEND));
                mFogDensity = std::bit_cast<float>(device.LightState(D3DLIGHTSTATE_FOGDENSITY));
            }
        }
    }

    // Cleared first so that the previous draw's texture cannot linger when the handle is zero or
    // unknown.
    mTexture.Clear();
    const DWORD handle = device.RenderState(D3DRENDERSTATE_TEXTUREHANDLE);
    if (handle != 0) {
        if (MemorySurface* surface = device.Display()->TextureFromHandle(handle))
            mTexture.Bind(surface, state.mipMaps);
    }
    // The choice depends on what was actually bound, not on the handle, so a handle without a
    // surface draws untextured.
    state.textureBlend = mTexture.Bound() ? TextureBlendOf(device.RenderState(D3DRENDERSTATE_TEXTUREMAPBLEND))
                                          : RasterTextureBlend::kNone;

    mFlat = device.RenderState(D3DRENDERSTATE_SHADEMODE) == D3DSHADE_FLAT;
    mCull = device.RenderState(D3DRENDERSTATE_CULLMODE);
    mFill = device.RenderState(D3DRENDERSTATE_FILLMODE);

    // Declining here leaves the planes and scales below at their old values, which is why Draw
    // must not load vertices after S_FALSE.
    if (!mRasterizer.Begin(out, state, mTexture.Bound() ? &mTexture : nullptr))
        return S_FALSE;

    // Clip planes and the mapping to pixels.
    if (vertexType == D3DVT_TLVERTEX) {
        const float l = static_cast<float>(out.clipLeft), r = static_cast<float>(out.clipRight);
        const float t = static_cast<float>(out.clipTop), b = static_cast<float>(out.clipBottom);
        const float g = kGuardBand;
        // A plane's distance is a*x + b*y + c*z + d*w + e, and a point is inside at zero or more,
        // so this one reads x >= l * w. Reject planes are the real clip rectangle and clip planes
        // lie a guard band further out. For a rectangle from 0 to 640, a vertex at x = 700 has a
        // reject bit but no clip bit: it is not cut, and the rasteriser's rectangle trims the
        // result.
        mRejectPlanes[0] = {1, 0, 0, -l, 0};
        mRejectPlanes[1] = {-1, 0, 0, r, 0};
        mRejectPlanes[2] = {0, 1, 0, -t, 0};
        mRejectPlanes[3] = {0, -1, 0, b, 0};
        mClipPlanes[0] = {1, 0, 0, -(l - g), 0};
        mClipPlanes[1] = {-1, 0, 0, r + g, 0};
        mClipPlanes[2] = {0, 1, 0, -(t - g), 0};
        mClipPlanes[3] = {0, -1, 0, b + g, 0};
        // No near or far plane for transformed vertices.
        mRejectPlanes[4] = mRejectPlanes[5] = mClipPlanes[4] = mClipPlanes[5] = {0, 0, 0, 0, 1};
        // These positions are already in pixels, so projection has nothing left to do but divide
        // by w.
        mScaleX = mScaleY = mScaleZ = 1.0f;
        mOffsetX = mOffsetY = mOffsetZ = 0.0f;
    } else {
        // Clip-space y runs up, so the bottom edge is the top minus the height. A clip volume at
        // (-1, 1) of size 2 by 2 spans -1 to 1 both ways.
        const float xl = view.dvClipX, xr = view.dvClipX + view.dvClipWidth;
        const float yt = view.dvClipY, yb = view.dvClipY - view.dvClipHeight;
        // The guard band is given in pixels and converted to clip units here: for 640 pixels
        // across a clip width of 2 it is 4096 * 2 / 640 = 12.8.
        const float gx = kGuardBand * view.dvClipWidth / static_cast<float>(view.dwWidth);
        const float gy = kGuardBand * view.dvClipHeight / static_cast<float>(view.dwHeight);
        mRejectPlanes[0] = {1, 0, 0, -xl, 0};
        mRejectPlanes[1] = {-1, 0, 0, xr, 0};
        mRejectPlanes[2] = {0, 1, 0, -yb, 0};
        mRejectPlanes[3] = {0, -1, 0, yt, 0};
        mClipPlanes[0] = {1, 0, 0, -(xl - gx), 0};
        mClipPlanes[1] = {-1, 0, 0, xr + gx, 0};
        mClipPlanes[2] = {0, 1, 0, -(yb - gy), 0};
        mClipPlanes[3] = {0, -1, 0, yt + gy, 0};
        // Depth gets no guard band, so both sets share the near and far planes and geometry is cut
        // exactly there.
        mRejectPlanes[4] = mClipPlanes[4] = {0, 0, 1, -view.dvMinZ, 0};
        mRejectPlanes[5] = mClipPlanes[5] = {0, 0, -1, view.dvMaxZ, 0};
        // With 640 pixels, dwX 0 and clip x from -1 to 1, the scale is 320 and the offset 320, so
        // -1 maps to pixel 0 and 1 to 640.
        mScaleX = static_cast<float>(view.dwWidth) / view.dvClipWidth;
        mOffsetX = static_cast<float>(view.dwX) - xl * mScaleX;
        // The negative scale turns y round, as screen y runs down. With 480 pixels and a clip top
        // of 1 and height of 2, the scale is -240 and the offset 240, so 1 maps to 0 and -1 to
        // 480.
        mScaleY = -static_cast<float>(view.dwHeight) / view.dvClipHeight;
        mOffsetY = static_cast<float>(view.dwY) + yt * static_cast<float>(view.dwHeight) / view.dvClipHeight;
        const float depthRange = view.dvMaxZ - view.dvMinZ;
        // An empty or inverted depth range gets a zero scale in place of a division by zero, and
        // each depth then maps to 0.
        mScaleZ = depthRange > 0.0f ? 1.0f / depthRange : 0.0f;
        mOffsetZ = -view.dvMinZ * mScaleZ;
    }
    // Set for both kinds of vertex, because Project divides by w. It keeps w at kMinW or above.
    mRejectPlanes[6] = mClipPlanes[6] = {0, 0, 0, 1, -kMinW};
    return D3D_OK;
}

// Turns a distance into a factor from 0 (full fog) to 255 (none). In linear mode with start 10 and
// end 50, a distance of 20 gives (50 - 20) / 40 = 0.75, returned as 191.25.
float SoftwareDevicePipeline::FogFactor(float distance) const
{
    float f = 1.0f;
    switch (mFogMode) {
    case D3DFOG_LINEAR:
        // Equal start and end would divide by zero, so the fog becomes a hard step at that
        // distance.
        if (mFogEnd != mFogStart)
            f = (mFogEnd - distance) / (mFogEnd - mFogStart);
        else
            f = distance < mFogEnd ? 1.0f : 0.0f;
        break;
    case D3DFOG_EXP: f = std::exp(-mFogDensity * distance); break;
    case D3DFOG_EXP2: {
        const float d = mFogDensity * distance;
        f = std::exp(-d * d);
        break;
    }
    default: break;
    }
    return Unit(f) * 255.0f;
}

// Brings each vertex kind into one clip-space form, then classifies it against the planes, so the
// drawing methods need not know the vertex type. Prepare must have succeeded first.
void SoftwareDevicePipeline::LoadVertices(SoftwareDevice& device, D3DVERTEXTYPE vertexType, const void* vertices,
                                          DWORD count)
{
    mClip.resize(count);
    mScreen.resize(count);
    mClipCodes.resize(count);
    mRejectCodes.resize(count);

    if (vertexType == D3DVT_TLVERTEX) {
        const auto* in = static_cast<const D3DTLVERTEX*>(vertices);
        for (DWORD i = 0; i < count; ++i) {
            const D3DTLVERTEX& s = in[i];
            // Without a usable 1/w the vertex is taken as at w = 1.
            const float rhw = (s.rhw > 1e-20f && s.rhw < 1e20f) ? s.rhw : 1.0f;
            const float w = 1.0f / rhw;
            ClipVertex& c = mClip[i];
            // Undoes the perspective divide, so that transformed vertices can share the clipping
            // and projection code. With sx 100 and rhw 0.5, w is 2 and x becomes 200; Project
            // multiplies by 0.5 again and returns 100.
            c.x = s.sx * w;
            c.y = s.sy * w;
            c.z = s.sz * w;
            c.w = w;
            c.r = Red(s.color);
            c.g = Green(s.color);
            c.b = Blue(s.color);
            c.a = Alpha(s.color);
            c.sr = Red(s.specular);
            c.sg = Green(s.specular);
            c.sb = Blue(s.specular);
            // These vertices carry no eye-space position, so w stands in as the fog distance.
            c.fog = mFogMode != D3DFOG_NONE ? FogFactor(w) : Alpha(s.specular);
            c.u = s.tu;
            c.v = s.tv;
        }
    } else {
        // World times view is kept separately because the fog distance below needs eye-space z,
        // before the projection changes it.
        const D3DMATRIX eye = Multiply(device.Transform(D3DTRANSFORMSTATE_WORLD), device.Transform(D3DTRANSFORMSTATE_VIEW));
        const D3DMATRIX m = Multiply(eye, device.Transform(D3DTRANSFORMSTATE_PROJECTION));
        // Unlit vertices: no lights exist, so their colour is the material's
        // emissive colour plus its ambient colour lit by the ambient light.
        float litR = 0, litG = 0, litB = 0, litA = 255;
        if (vertexType == D3DVT_VERTEX) {
            const D3DCOLOR ambient = device.LightState(D3DLIGHTSTATE_AMBIENT);
            // Without a material the colour stays black with full alpha.
            if (SoftwareMaterial* material = device.Display()->MaterialFromHandle(device.LightState(D3DLIGHTSTATE_MATERIAL))) {
                const D3DMATERIAL& d = material->Data();
                // With emissive 0.1, ambient 0.5 and an ambient light of 128, the sum is 0.1 + 0.5
                // * 128 / 255, about 0.351, or 89.5 on the 0 to 255 scale. Unit caps sums above 1.
                litR = Unit(d.emissive.r + d.ambient.r * Red(ambient) / 255.0f) * 255.0f;
                litG = Unit(d.emissive.g + d.ambient.g * Green(ambient) / 255.0f) * 255.0f;
                litB = Unit(d.emissive.b + d.ambient.b * Blue(ambient) / 255.0f) * 255.0f;
                litA = Unit(d.diffuse.a) * 255.0f;
            }
        }
        for (DWORD i = 0; i < count; ++i) {
            // Both pointers are formed from the same array, but just the one that matches
            // vertexType is read.
            const auto* lit = static_cast<const D3DLVERTEX*>(vertices) + i;
            const auto* unlit = static_cast<const D3DVERTEX*>(vertices) + i;
            float x, y, z;
            if (vertexType == D3DVT_VERTEX) {
                x = unlit->x;
                y = unlit->y;
                z = unlit->z;
            } else {
                x = lit->x;
                y = lit->y;
                z = lit->z;
            }
            ClipVertex& c = mClip[i];
            // The position is a row vector with w taken as 1, so the fourth row of m adds the
            // translation.
            c.x = x * m._11 + y * m._21 + z * m._31 + m._41;
            c.y = x * m._12 + y * m._22 + z * m._32 + m._42;
            c.z = x * m._13 + y * m._23 + z * m._33 + m._43;
            c.w = x * m._14 + y * m._24 + z * m._34 + m._44;
            float fog;
            if (vertexType == D3DVT_VERTEX) {
                c.r = litR;
                c.g = litG;
                c.b = litB;
                c.a = litA;
                c.sr = c.sg = c.sb = 0.0f;
                // Unlit vertices have no specular alpha to carry fog, so they start with none.
                fog = 255.0f;
                c.u = unlit->tu;
                c.v = unlit->tv;
            } else {
                c.r = Red(lit->color);
                c.g = Green(lit->color);
                c.b = Blue(lit->color);
                c.a = Alpha(lit->color);
                c.sr = Red(lit->specular);
                c.sg = Green(lit->specular);
                c.sb = Blue(lit->specular);
                fog = Alpha(lit->specular);
                c.u = lit->tu;
                c.v = lit->tv;
            }
            // An active fog mode overrides the vertex's own fog with one computed from eye-space
            // z, the third column of eye.
            if (mFogMode != D3DFOG_NONE)
                fog = FogFactor(x * eye._13 + y * eye._23 + z * eye._33 + eye._43);
            c.fog = fog;
        }
    }

#if defined(__SSE2__)
    // Four planes a lane group, with Plane::Distance's products and sums in
    // its order (the same values); the eighth plane is always inside.
    static_assert(kPlaneCount <= 8);
    struct Planes4
    {
        __m128 a, b, c, d, e;
    };
    // Regroups four planes by coefficient, so that one register holds the same coefficient of
    // each. Slots past the last plane get a constant distance of 1, which never counts as outside.
    auto gather = [](const Plane* planes, int first) {
        float k[5][4];
        for (int lane = 0; lane < 4; ++lane) {
            const int p = first + lane;
            const Plane plane = p < kPlaneCount ? planes[p] : Plane{0, 0, 0, 0, 1};
            k[0][lane] = plane.a;
            k[1][lane] = plane.b;
            k[2][lane] = plane.c;
            k[3][lane] = plane.d;
            k[4][lane] = plane.e;
        }
        return Planes4{_mm_loadu_ps(k[0]), _mm_loadu_ps(k[1]), _mm_loadu_ps(k[2]), _mm_loadu_ps(k[3]),
                       _mm_loadu_ps(k[4])};
    };
    const Planes4 clipPlanes[2] = {gather(mClipPlanes, 0), gather(mClipPlanes, 4)};
    const Planes4 rejectPlanes[2] = {gather(mRejectPlanes, 0), gather(mRejectPlanes, 4)};
    // Returns four bits, one for each plane the point lies outside of. A distance of exactly zero
    // counts as inside, as in the scalar branch and the clipper.
    auto outside = [](const Planes4& planes, __m128 x, __m128 y, __m128 z, __m128 w) {
        __m128 distance = _mm_add_ps(_mm_mul_ps(planes.a, x), _mm_mul_ps(planes.b, y));
        distance = _mm_add_ps(distance, _mm_mul_ps(planes.c, z));
        distance = _mm_add_ps(distance, _mm_mul_ps(planes.d, w));
        distance = _mm_add_ps(distance, planes.e);
        return _mm_movemask_ps(_mm_cmplt_ps(distance, _mm_setzero_ps()));
    };
    // Keeps just the bits of real planes. With the seven planes set in Prepare this is 0x7F, which
    // leaves 0x80 free for kBadVertex.
    constexpr int kPlaneBits = (1 << kPlaneCount) - 1;
#endif
    for (DWORD i = 0; i < count; ++i) {
        const ClipVertex& c = mClip[i];
        uint8_t clip = 0, reject = 0;
        // Both codes are marked, so the triangle, line and point methods can drop such a vertex
        // from either code without any plane arithmetic.
        if (!Finite(c.x) || !Finite(c.y) || !Finite(c.z) || !Finite(c.w)) {
            clip = reject = kBadVertex;
        } else {
#if defined(__SSE2__)
            const __m128 x = _mm_set1_ps(c.x), y = _mm_set1_ps(c.y), z = _mm_set1_ps(c.z), w = _mm_set1_ps(c.w);
            // Planes 0 to 3 fill the low four bits and the next group is shifted above them, so
            // bit p stands for plane p as in the scalar branch.
            clip = static_cast<uint8_t>(
                (outside(clipPlanes[0], x, y, z, w) | outside(clipPlanes[1], x, y, z, w) << 4) & kPlaneBits);
            reject = static_cast<uint8_t>(
                (outside(rejectPlanes[0], x, y, z, w) | outside(rejectPlanes[1], x, y, z, w) << 4) & kPlaneBits);
#else
            for (int p = 0; p < kPlaneCount; ++p) {
                if (mClipPlanes[p].Distance(c) < 0.0f)
                    clip |= static_cast<uint8_t>(1u << p);
                if (mRejectPlanes[p].Distance(c) < 0.0f)
                    reject |= static_cast<uint8_t>(1u << p);
            }
#endif
        }
        mClipCodes[i] = clip;
        mRejectCodes[i] = reject;
        // A clear clip code guarantees w of at least kMinW, so the division is bounded. For other
        // vertices mScreen may hold a value from an earlier draw and must not be read.
        if (clip == 0)
            mScreen[i] = Project(c);
    }
}

// Runs from a at t = 0 to b at t = 1. It mixes clip-space values before the divide by w, where
// attributes vary linearly along an edge.
SoftwareDevicePipeline::ClipVertex SoftwareDevicePipeline::Lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    ClipVertex v;
    v.x = mix(a.x, b.x);
    v.y = mix(a.y, b.y);
    v.z = mix(a.z, b.z);
    v.w = mix(a.w, b.w);
    v.r = mix(a.r, b.r);
    v.g = mix(a.g, b.g);
    v.b = mix(a.b, b.b);
    v.a = mix(a.a, b.a);
    v.sr = mix(a.sr, b.sr);
    v.sg = mix(a.sg, b.sg);
    v.sb = mix(a.sb, b.sb);
    v.fog = mix(a.fog, b.fog);
    v.u = mix(a.u, b.u);
    v.v = mix(a.v, b.v);
    return v;
}

// The vertex must lie within the w plane. Colours and texture coordinates are handed on undivided,
// with rhw beside them for the rasteriser.
RasterVertex SoftwareDevicePipeline::Project(const ClipVertex& c) const
{
    const float rhw = 1.0f / c.w;
    RasterVertex v;
    v.x = c.x * rhw * mScaleX + mOffsetX;
    v.y = c.y * rhw * mScaleY + mOffsetY;
    v.z = c.z * rhw * mScaleZ + mOffsetZ;
    v.rhw = rhw;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
    v.sr = c.sr;
    v.sg = c.sg;
    v.sb = c.sb;
    v.fog = c.fog;
    v.u = c.u;
    v.v = c.v;
    return v;
}

// Zero area is dropped whatever the cull mode, and as both callers ask before DrawOutline,
// wireframe and point fills lose such triangles too. The corners (0, 0), (10, 0), (0, 10) give
// +100, which D3DCULL_CCW keeps and D3DCULL_CW drops.
bool SoftwareDevicePipeline::CullsArea(float area) const
{
    // Screen y runs down: a positive area is clockwise on screen.
    if (!(area != 0.0f))
        return true;
    switch (mCull) {
    case D3DCULL_CCW: return area < 0.0f;
    case D3DCULL_CW: return area > 0.0f;
    default: return false;
    }
}

void SoftwareDevicePipeline::DrawTriangle(int i0, int i1, int i2)
{
    const uint8_t c0 = mClipCodes[i0], c1 = mClipCodes[i1], c2 = mClipCodes[i2];
    if ((c0 | c1 | c2) & kBadVertex)
        return;
    // The triangle is surely out of view only if its corners share a reject plane. Codes 1, 5 and
    // 1 have bit 0 in common and are dropped; codes 1, 2 and 0 share none, as the triangle may
    // still cross the view.
    if (mRejectCodes[i0] & mRejectCodes[i1] & mRejectCodes[i2])
        return;
    if ((c0 | c1 | c2) != 0) {
        DrawClippedTriangle(i0, i1, i2);
        return;
    }
    const RasterVertex& a = mScreen[i0];
    const RasterVertex& b = mScreen[i1];
    const RasterVertex& c = mScreen[i2];
    // This cross product is twice the signed area in pixels, the same measure that the clipped
    // path sums up.
    if (CullsArea((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)))
        return;
    if (!DrawOutline(i0, i1, i2))
        RasterizeTriangle(a, b, c, i0);
}

// Cuts the triangle against one plane after another, with the polygon moving between two buffers.
// One corner outside a plane turns three points into four, while two corners outside leave three.
void SoftwareDevicePipeline::DrawClippedTriangle(int i0, int i1, int i2)
{
    ClipVertex buffers[2][kMaxPolygon];
    ClipVertex* in = buffers[0];
    ClipVertex* out = buffers[1];
    in[0] = mClip[i0];
    in[1] = mClip[i1];
    in[2] = mClip[i2];
    int n = 3;
    const uint8_t codes = mClipCodes[i0] | mClipCodes[i1] | mClipCodes[i2];
    for (int p = 0; p < kPlaneCount && n >= 3; ++p) {
        // Cut points lie between existing corners, so a plane that no corner was outside of needs
        // no pass.
        if (!(codes & (1u << p)))
            continue;
        const Plane& plane = mClipPlanes[p];
        int m = 0;
        for (int k = 0; k < n; ++k) {
            const ClipVertex& s = in[k];
            const ClipVertex& e = in[(k + 1) % n];
            const float ds = plane.Distance(s), de = plane.Distance(e);
            const bool sIn = ds >= 0.0f, eIn = de >= 0.0f;
            if (sIn) {
                // Running out of room abandons the triangle, so nothing is written past the
                // buffer.
                if (m >= kMaxPolygon)
                    return;
                out[m++] = s;
            }
            if (sIn != eIn) {
                // Cut from the inside end so that neighbours sharing the
                // edge get the same point.
                const ClipVertex& inside = sIn ? s : e;
                const ClipVertex& outside = sIn ? e : s;
                const float di = sIn ? ds : de, dout = sIn ? de : ds;
                // di is zero or more and dout is negative, so the divisor is positive. Distances
                // of 3 and -1 give t = 0.75, measured from the inside end.
                const float t = di / (di - dout);
                if (m >= kMaxPolygon)
                    return;
                out[m++] = Lerp(inside, outside, t);
            }
        }
        n = m;
        // The result just written becomes the input of the next plane. Skipped planes do not swap,
        // so in holds the latest polygon when the loop ends.
        std::swap(in, out);
    }
    if (n < 3)
        return;
    RasterVertex screen[kMaxPolygon];
    float area = 0.0f;
    for (int k = 0; k < n; ++k)
        screen[k] = Project(in[k]);
    for (int k = 0; k < n; ++k) {
        const RasterVertex& p = screen[k];
        const RasterVertex& q = screen[(k + 1) % n];
        // The cull test uses the cut polygon, since an original corner may have a w that cannot be
        // projected. This sum is twice the signed area, with the same sign as the formula in
        // DrawTriangle.
        area += p.x * q.y - q.x * p.y;
    }
    if (CullsArea(area))
        return;
    // Outlines start again from the original corners, so the edges made by cutting are not drawn
    // as lines. DrawEdge does its own clipping.
    if (DrawOutline(i0, i1, i2))
        return;
    // The cut polygon is convex, so a fan from its first point covers it: five points give (0, 1,
    // 2), (0, 2, 3) and (0, 3, 4). The flat colour still comes from i0, even if that corner was
    // cut away.
    for (int k = 1; k + 1 < n; ++k)
        RasterizeTriangle(screen[0], screen[k], screen[k + 1], i0);
}

// Replaces colour, alpha and specular but leaves fog and texture coordinates, which still vary
// across a flat primitive.
void SoftwareDevicePipeline::TakeFlatColour(RasterVertex& v, const ClipVertex& from)
{
    v.r = from.r;
    v.g = from.g;
    v.b = from.b;
    v.a = from.a;
    v.sr = from.sr;
    v.sg = from.sg;
    v.sb = from.sb;
}

// Returns true when the fill mode was wireframe or point and the triangle is dealt with; false
// tells the caller to fill it. The edges share i0 as their colour source, so a flat triangle has
// one outline colour.
bool SoftwareDevicePipeline::DrawOutline(int i0, int i1, int i2)
{
    if (mFill == D3DFILL_WIREFRAME) {
        DrawEdge(i0, i1, i0);
        DrawEdge(i1, i2, i0);
        DrawEdge(i2, i0, i0);
        return true;
    }
    if (mFill == D3DFILL_POINT) {
        DrawVertexPoint(i0);
        DrawVertexPoint(i1);
        DrawVertexPoint(i2);
        return true;
    }
    return false;
}

void SoftwareDevicePipeline::RasterizeTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                               int colorFrom)
{
    if (!mFlat) {
        mRasterizer.DrawTriangle(a, b, c);
        return;
    }
    const ClipVertex& from = mClip[colorFrom];
    // Works on copies, because the inputs may be entries of mScreen that neighbouring triangles
    // use with their own colours.
    RasterVertex v[3] = {a, b, c};
    for (RasterVertex& p : v)
        TakeFlatColour(p, from);
    mRasterizer.DrawTriangle(v[0], v[1], v[2]);
}

void SoftwareDevicePipeline::DrawEdge(int i0, int i1, int colorFrom)
{
    const uint8_t c0 = mClipCodes[i0], c1 = mClipCodes[i1];
    if ((c0 | c1) & kBadVertex)
        return;
    if (mRejectCodes[i0] & mRejectCodes[i1])
        return;
    RasterVertex a, b;
    if ((c0 | c1) == 0) {
        a = mScreen[i0];
        b = mScreen[i1];
    } else {
        const ClipVertex& s = mClip[i0];
        const ClipVertex& e = mClip[i1];
        // t0 and t1 bound the visible part of the edge, and each crossed plane can only narrow it.
        float t0 = 0.0f, t1 = 1.0f;
        const uint8_t codes = c0 | c1;
        for (int p = 0; p < kPlaneCount; ++p) {
            if (!(codes & (1u << p)))
                continue;
            const float ds = mClipPlanes[p].Distance(s), de = mClipPlanes[p].Distance(e);
            if (ds < 0.0f && de < 0.0f)
                return;
            // Distances of -1 and 3 enter at -1 / -4 = 0.25 and raise t0; distances of 3 and -1
            // leave at 3 / 4 = 0.75 and lower t1.
            if (ds < 0.0f)
                t0 = std::max(t0, ds / (ds - de));
            else if (de < 0.0f)
                t1 = std::min(t1, ds / (ds - de));
        }
        // The interval is empty when the edge leaves through one plane before it enters through
        // another, passing outside a corner of the view.
        if (!(t0 <= t1))
            return;
        // Both ends are mixed from the original vertices, so the second cut does not build on the
        // rounding of the first.
        a = Project(Lerp(s, e, t0));
        b = Project(Lerp(s, e, t1));
    }
    if (mFlat) {
        const ClipVertex& from = mClip[colorFrom];
        TakeFlatColour(a, from);
        TakeFlatColour(b, from);
    }
    mRasterizer.DrawLine(a, b);
}

// A point cannot be cut, so it is drawn only when its centre is inside the real view. The clip
// code test also ensures that mScreen was filled for this vertex.
void SoftwareDevicePipeline::DrawVertexPoint(int index)
{
    if (mRejectCodes[index] != 0 || mClipCodes[index] != 0)
        return;
    mRasterizer.DrawPoint(mScreen[index]);
}
