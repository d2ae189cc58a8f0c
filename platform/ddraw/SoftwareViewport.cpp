/*
 * Stores the viewport's data and background handle, and clears the surfaces of the device it is
 * attached to. SetViewport2 and Clear both fail until SetDevice has supplied a device. Clear
 * reaches the target through that device, takes the depth buffer from the target, and looks the
 * background material up in the display on each call, so a changed diffuse colour shows in the
 * next clear.
 */
#include "platform/ddraw/SoftwareViewport.h"

#include <algorithm>
#include <cstring>

#include "platform/ddraw/DisplayState.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/MemorySurface.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/ddraw/Rasterizer.h"
#include "platform/ddraw/SoftwareDevice.h"
#include "platform/ddraw/SoftwareMaterial.h"

namespace {

// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128. The negated test also
// sends NaN to 0, which must not reach the integer cast.
int ToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<int>(value * 255.0f + 0.5f);
}

// Cuts the rectangle to the surface before filling, as callers may pass any corners: x1 = -10 and
// x2 = 700 on a 640 wide surface become 0 and 640. An empty or inverted rectangle fills nothing.
void FillRect(MemorySurface* surface, const D3DRECT& rect, uint32_t value)
{
    const int64_t left = std::max<int64_t>(0, rect.x1);
    const int64_t top = std::max<int64_t>(0, rect.y1);
    const int64_t right = std::min<int64_t>(surface->Width(), rect.x2);
    const int64_t bottom = std::min<int64_t>(surface->Height(), rect.y2);
    if (left >= right || top >= bottom)
        return;
    const int bytes = static_cast<int>(surface->BitsPerPixel() / 8);
    if (bytes == 0)
        return;
    Rasterizer::Fill(surface->Pixels(), static_cast<int>(surface->Pitch()), bytes, static_cast<int>(left),
                     static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom), value);
}

} // namespace

HRESULT SoftwareViewport::Create(const std::shared_ptr<DisplayState>& display, SoftwareViewport** viewport)
{
    if (viewport == nullptr)
        return DDERR_INVALIDPARAMS;
    *viewport = nullptr;
    if (HRESULT fault = FaultInjector::Get().Check("CreateViewport"))
        return fault;
    *viewport = new SoftwareViewport(display);
    return D3D_OK;
}

SoftwareViewport* SoftwareViewport::From(IDirect3DViewport2* viewport)
{
    return dynamic_cast<SoftwareViewport*>(viewport);
}

SoftwareViewport::SoftwareViewport(const std::shared_ptr<DisplayState>& display) : mDisplay(display)
{
    mData.dwSize = sizeof(D3DVIEWPORT2);
    ObjectRegistry::ObjectCreated();
}

SoftwareViewport::~SoftwareViewport()
{
    ObjectRegistry::ObjectDestroyed();
}

HRESULT SoftwareViewport::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    if (riid == IID_IUnknown || riid == IID_IDirect3DViewport2) {
        *object = static_cast<IDirect3DViewport2*>(this);
        AddRef();
        return D3D_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG SoftwareViewport::AddRef()
{
    return ++mRefs;
}

ULONG SoftwareViewport::Release()
{
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT SoftwareViewport::GetViewport2(LPD3DVIEWPORT2 data)
{
    if (data == nullptr || data->dwSize != sizeof(D3DVIEWPORT2))
        return DDERR_INVALIDPARAMS;
    *data = mData;
    return D3D_OK;
}

HRESULT SoftwareViewport::SetViewport2(LPD3DVIEWPORT2 data)
{
    if (data == nullptr || data->dwSize != sizeof(D3DVIEWPORT2))
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("SetViewport2"))
        return fault;
    if (mDevice == nullptr)
        return D3DERR_SETVIEWPORTDATA_FAILED;
    // Written as negated comparisons so that a NaN fails too. Equal dvMinZ and dvMaxZ are
    // accepted. The old data stays in force when the new is refused.
    if (data->dwWidth == 0 || data->dwHeight == 0 || !(data->dvClipWidth > 0.0f) || !(data->dvClipHeight > 0.0f) ||
        !(data->dvMaxZ >= data->dvMinZ))
        return DDERR_INVALIDPARAMS;
    mData = *data;
    mHasData = true;
    return D3D_OK;
}

HRESULT SoftwareViewport::SetBackground(D3DMATERIALHANDLE material)
{
    if (HRESULT fault = FaultInjector::Get().Check("SetBackground"))
        return fault;
    // Zero is let through without a lookup: it takes the background away.
    if (material != 0 && mDisplay->MaterialFromHandle(material) == nullptr)
        return DDERR_INVALIDPARAMS;
    mBackground = material;
    return D3D_OK;
}

HRESULT SoftwareViewport::GetBackground(D3DMATERIALHANDLE* material, BOOL* valid)
{
    if (material == nullptr || valid == nullptr)
        return DDERR_INVALIDPARAMS;
    *material = mBackground;
    *valid = mBackground != 0 ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT SoftwareViewport::Clear(DWORD rectCount, LPD3DRECT rects, DWORD flags)
{
    if (rectCount == 0 || rects == nullptr)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("Clear"))
        return fault;
    if (mDevice == nullptr)
        return DDERR_INVALIDPARAMS;
    MemorySurface* target = mDevice->Target();
    if (target->Lost())
        return DDERR_SURFACELOST;
    // Both surfaces are checked before the first fill, so a lost one leaves neither half cleared.
    // A lost depth buffer matters only when its clear is asked for, while a lost target stops a
    // depth-only clear as well.
    MemorySurface* depth = target->AttachedZBuffer();
    if ((flags & D3DCLEAR_ZBUFFER) && depth != nullptr && depth->Lost())
        return DDERR_SURFACELOST;

    // Stays zero when the handle finds no material.
    uint32_t color = 0;
    if (SoftwareMaterial* background = mDisplay->MaterialFromHandle(mBackground)) {
        const D3DCOLORVALUE& c = background->Data().diffuse;
        color = PixelFormat::PackColor(target->Format(), ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    }
    for (DWORD i = 0; i < rectCount; ++i) {
        if (flags & D3DCLEAR_TARGET)
            FillRect(target, rects[i], color);
        // Without a depth buffer the flag is passed over and the call still succeeds. All bits set
        // is the largest depth value at whichever pixel size the buffer has.
        if ((flags & D3DCLEAR_ZBUFFER) && depth != nullptr)
            FillRect(depth, rects[i], 0xFFFFFFFFu);
    }
    return D3D_OK;
}
