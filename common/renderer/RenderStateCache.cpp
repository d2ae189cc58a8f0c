/*
 * Filters state changes on their way to the Direct3D device. A setter for states 0 to 20 passes
 * its value to Accept, which compares it with mValues, stores it and decides; the setter then
 * translates it by an offset, a table or a switch and hands it to SendRender or SendLight. The fog
 * colour, start and end skip Accept. The device is never read back, so InvalidateAll has to run
 * after the device is replaced, or a value equal to the cached one is not sent.
 */
#include "common/renderer/RenderStateCache.h"

#include <bit>

#include "common/renderer/Renderer.h"
#include "common/renderer/SoftwareRasterizer.h"

namespace {

// One past the largest valid program value of states 0 to 20.
constexpr int32_t kForgetValues[RenderStateCache::kFogColor] = {2, 2, 8, 2, 3, 6, 8, 3, 2, 2, 2,
                                                                   2, 4, 3, 2, 2, 2, 8, 6, 2, 2};

// Switches where 0 means on.
DWORD OnWhenZero(int32_t value)
{
    return value == 0 ? TRUE : FALSE;
}

} // namespace

RenderStateCache::RenderStateCache(Renderer& owner) : mOwner(owner)
{
    // InvalidateAll covers states 0 to 20 only, so this loop is what gives the three fog slots a
    // defined value until their setters run.
    for (int32_t& value : mValues)
        value = 0;
    // The owner is still under construction when it builds this member, so nothing here may read
    // mOwner; InvalidateAll touches mValues alone.
    InvalidateAll();
}

RenderStateCache::~RenderStateCache()
{
    InvalidateAll();
}

void RenderStateCache::InvalidateAll()
{
    // A forget value equals the validCount its setter passes, for example 8 for kZFunc, whose
    // values run from 0 to 7. No valid value can match it.
    for (int i = 0; i < kFogColor; ++i)
        mValues[i] = kForgetValues[i];
}

bool RenderStateCache::Accept(State state, int32_t value, int32_t validCount, bool needsZBuffer)
{
    // Equal values end here, valid or not: after InvalidateAll, SetZFunc(8) matches the forget
    // value and stops, while SetZFunc(3) goes on and is stored.
    if (mValues[state] == value)
        return false;
    // Stored before any check, so an out-of-range value stays cached.
    mValues[state] = value;
    // The value is already stored, so repeating the call once a device with a Z buffer is current
    // sends nothing unless InvalidateAll came in between.
    if (needsZBuffer && !mOwner.CurrentDeviceHasZBuffer())
        return false;
    return value >= 0 && value < validCount;
}

void RenderStateCache::SendRender(uint32_t renderState, uint32_t value)
{
    // The device's answer is not looked at: the cache keeps the new value.
    if (IDirect3DDevice2* device = mOwner.mDevice)
        device->SetRenderState(renderState, value);
}

void RenderStateCache::SendLight(uint32_t lightState, uint32_t value)
{
    if (IDirect3DDevice2* device = mOwner.mDevice)
        device->SetLightState(lightState, value);
}

void RenderStateCache::SetZEnable(int32_t value)
{
    if (!Accept(kZEnable, value, 2, true))
        return;
    const DWORD on = value == 1 ? TRUE : FALSE;
    SendRender(D3DRENDERSTATE_ZENABLE, on);
    // Depth write follows the depth test on the device, but the cached
    // depth-write value keeps what SetZWriteEnable last stored.
    SendRender(D3DRENDERSTATE_ZWRITEENABLE, on);
    // Goes by the kind of the current device, whereas SetColorKeyEnable goes by
    // mSoftwareRasterizer. With no current device Accept has already returned false.
    if (!mOwner.CurrentDeviceIsHardware() && mOwner.mRasterizer != nullptr) {
        mOwner.mRasterizer->SetZTestEnable(value == 1);
        mOwner.mRasterizer->SetZWriteEnable(value == 1);
    }
}

void RenderStateCache::SetZWriteEnable(int32_t value)
{
    if (Accept(kZWriteEnable, value, 2, true))
        SendRender(D3DRENDERSTATE_ZWRITEENABLE, value == 1 ? TRUE : FALSE);
}

void RenderStateCache::SetZFunc(int32_t value)
{
    // D3DCMP_NEVER is 1, so 0 to 7 become 1 to 8: a value of 3 sends 4, D3DCMP_LESSEQUAL.
    if (Accept(kZFunc, value, 8, true))
        SendRender(D3DRENDERSTATE_ZFUNC, static_cast<DWORD>(value) + D3DCMP_NEVER);
}

void RenderStateCache::SetTexturePerspective(int32_t value)
{
    if (Accept(kTexturePerspective, value, 2, false))
        SendRender(D3DRENDERSTATE_TEXTUREPERSPECTIVE, value == 1 ? TRUE : FALSE);
}

void RenderStateCache::SetShadeMode(int32_t value)
{
    if (Accept(kShadeMode, value, 3, false))
        SendRender(D3DRENDERSTATE_SHADEMODE, static_cast<DWORD>(value) + D3DSHADE_FLAT);
}

void RenderStateCache::SetTextureFilter(int32_t value)
{
    if (!Accept(kTextureFilter, value, 6, false))
        return;
    SendRender(D3DRENDERSTATE_TEXTUREMAG, static_cast<DWORD>(value) + D3DFILTER_NEAREST);
    SendRender(D3DRENDERSTATE_TEXTUREMIN, static_cast<DWORD>(value) + D3DFILTER_NEAREST);
}

void RenderStateCache::SetTextureMapBlend(int32_t value)
{
    if (Accept(kTextureMapBlend, value, 8, false))
        SendRender(D3DRENDERSTATE_TEXTUREMAPBLEND, static_cast<DWORD>(value) + D3DTBLEND_DECAL);
}

void RenderStateCache::SetFillMode(int32_t value)
{
    if (Accept(kFillMode, value, 3, false))
        SendRender(D3DRENDERSTATE_FILLMODE, static_cast<DWORD>(value) + D3DFILL_POINT);
}

void RenderStateCache::SetDitherEnable(int32_t value)
{
    if (Accept(kDitherEnable, value, 2, false))
        SendRender(D3DRENDERSTATE_DITHERENABLE, OnWhenZero(value));
}

void RenderStateCache::SetSpecularEnable(int32_t value)
{
    if (Accept(kSpecularEnable, value, 2, false))
        SendRender(D3DRENDERSTATE_SPECULARENABLE, OnWhenZero(value));
}

void RenderStateCache::SetAntialias(int32_t value)
{
    if (Accept(kAntialias, value, 2, false))
        SendRender(D3DRENDERSTATE_ANTIALIAS, value == 0 ? D3DANTIALIAS_SORTDEPENDENT : D3DANTIALIAS_NONE);
}

void RenderStateCache::SetFogEnable(int32_t value)
{
    if (Accept(kFogEnable, value, 2, false))
        SendRender(D3DRENDERSTATE_FOGENABLE, OnWhenZero(value));
}

void RenderStateCache::SetFogMode(int32_t value)
{
    // Fog mode is a light state, unlike the fog switch. D3DFOG_NONE is 0, so the values pass
    // unchanged and 3 is linear fog.
    if (Accept(kFogMode, value, 4, false))
        SendLight(D3DLIGHTSTATE_FOGMODE, static_cast<DWORD>(value) + D3DFOG_NONE);
}

void RenderStateCache::SetCullMode(int32_t value)
{
    // The order differs from Direct3D's own, so an offset would not do. Accept must run before the
    // lookup, since it keeps the index within 0 to 2.
    static const DWORD kCull[3] = {D3DCULL_CCW, D3DCULL_CW, D3DCULL_NONE};
    if (Accept(kCullMode, value, 3, false))
        SendRender(D3DRENDERSTATE_CULLMODE, kCull[value]);
}

void RenderStateCache::SetWrapU(int32_t value)
{
    if (Accept(kWrapU, value, 2, false))
        SendRender(D3DRENDERSTATE_WRAPU, OnWhenZero(value));
}

void RenderStateCache::SetWrapV(int32_t value)
{
    if (Accept(kWrapV, value, 2, false))
        SendRender(D3DRENDERSTATE_WRAPV, OnWhenZero(value));
}

void RenderStateCache::SetAlphaBlendEnable(int32_t value)
{
    if (Accept(kAlphaBlendEnable, value, 2, false))
        SendRender(D3DRENDERSTATE_ALPHABLENDENABLE, OnWhenZero(value));
}

void RenderStateCache::SetSourceBlend(int32_t value)
{
    static const DWORD kSource[8] = {D3DBLEND_ZERO,      D3DBLEND_ONE,           D3DBLEND_SRCALPHA,
                                     D3DBLEND_INVSRCALPHA, D3DBLEND_DESTCOLOR,   D3DBLEND_BOTHSRCALPHA,
                                     D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_SRCALPHASAT};
    if (Accept(kSourceBlend, value, 8, false))
        SendRender(D3DRENDERSTATE_SRCBLEND, kSource[value]);
}

void RenderStateCache::SetDestBlend(int32_t value)
{
    // Not interchangeable with kSource: 4 means D3DBLEND_SRCCOLOR here but D3DBLEND_DESTCOLOR
    // there.
    static const DWORD kDest[6] = {D3DBLEND_ZERO,        D3DBLEND_ONE,      D3DBLEND_SRCALPHA,
                                   D3DBLEND_INVSRCALPHA, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR};
    if (Accept(kDestBlend, value, 6, false))
        SendRender(D3DRENDERSTATE_DESTBLEND, kDest[value]);
}

void RenderStateCache::SetColorKeyEnable(int32_t value)
{
    if (!Accept(kColorKeyEnable, value, 2, false))
        return;
    SendRender(D3DRENDERSTATE_COLORKEYENABLE, OnWhenZero(value));
    // mTextureUnkeyed is read only when the value passes Accept, so repeating the same value after
    // that flag changes does not reach the rasteriser.
    if (mOwner.mSoftwareRasterizer && mOwner.mRasterizer != nullptr)
        mOwner.mRasterizer->SetColorKeyEnable(value == 0 && !mOwner.mTextureUnkeyed);
}

void RenderStateCache::SetStippleEnable(int32_t value)
{
    if (Accept(kStippleEnable, value, 2, false))
        SendRender(D3DRENDERSTATE_STIPPLEENABLE, OnWhenZero(value));
}

void RenderStateCache::SetFogColor(uint32_t color)
{
    mValues[kFogColor] = static_cast<int32_t>(color);
    SendRender(D3DRENDERSTATE_FOGCOLOR, color);
}

void RenderStateCache::SetFogStart(float start)
{
    // The device takes a DWORD, so the float travels as its bit pattern: 1.0f goes out as
    // 0x3F800000, where a numeric cast would give 1.
    const uint32_t bits = std::bit_cast<uint32_t>(start);
    mValues[kFogStart] = static_cast<int32_t>(bits);
    SendLight(D3DLIGHTSTATE_FOGSTART, bits);
}

void RenderStateCache::SetFogEnd(float end)
{
    const uint32_t bits = std::bit_cast<uint32_t>(end);
    mValues[kFogEnd] = static_cast<int32_t>(bits);
    SendLight(D3DLIGHTSTATE_FOGEND, bits);
}
