/*
 * Implements a reference-counted Direct3D device that validates and stores state for later draw
 * calls. Create vets the target surface before the constructor takes references on the DirectDraw
 * object and the target, which the destructor gives back. A viewport has to be added before it can
 * be made current, and a draw is refused outside BeginScene and EndScene. Draw calls pass
 * CheckDraw and go to the pipeline, which reads the states, transforms, viewport and target back
 * through the device's accessors. Many entry points first ask FaultInjector, and a nonzero answer
 * is returned before any state changes.
 */
#include "platform/ddraw/SoftwareDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/DisplayState.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/MemoryDirectDraw.h"
#include "platform/ddraw/MemorySurface.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/ddraw/SoftwareDevicePipeline.h"
#include "platform/ddraw/SoftwareViewport.h"

namespace {

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

} // namespace

// The output is cleared before the remaining checks, so a failure after the first one leaves the
// caller with null. On success the device starts with one reference, which belongs to the caller.
// direct3D must not be null, since the constructor dereferences it.
HRESULT SoftwareDevice::Create(MemoryDirectDraw* direct3D, const GUID& guid, const D3DDEVICEDESC& hardware,
                               const D3DDEVICEDESC& emulation, MemorySurface* target, SoftwareDevice** device)
{
    if (device == nullptr)
        return DDERR_INVALIDPARAMS;
    *device = nullptr;
    if (target == nullptr)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("CreateDevice"))
        return fault;
    if (!(target->Caps() & DDSCAPS_3DDEVICE))
        return DDERR_INVALIDCAPS;
    if (target->Lost())
        return DDERR_SURFACELOST;
    // A zero colour model marks the hardware description as empty, and the bit depths are then
    // judged by the emulation description.
    const D3DDEVICEDESC& used = hardware.dwColorModel != 0 ? hardware : emulation;
    DWORD depthFlag = 0;
    switch (target->BitsPerPixel()) {
    case 8: depthFlag = DDBD_8; break;
    case 16: depthFlag = DDBD_16; break;
    case 24: depthFlag = DDBD_24; break;
    case 32: depthFlag = DDBD_32; break;
    default: break;
    }
    // Any other pixel size leaves depthFlag at 0, so the mask test fails: a 4-bit target ends here
    // with DDERR_INVALIDPIXELFORMAT. The palette flag is tested separately and refuses the surface
    // whatever its bit count.
    if ((used.dwDeviceRenderBitDepth & depthFlag) == 0 || (target->Format().dwFlags & DDPF_PALETTEINDEXED4))
        return DDERR_INVALIDPIXELFORMAT;
    *device = new SoftwareDevice(direct3D, guid, hardware, emulation, target);
    return D3D_OK;
}

// Yields null for a null pointer and for a device of another class, so callers have to test the
// result.
SoftwareDevice* SoftwareDevice::From(IDirect3DDevice2* device)
{
    return dynamic_cast<SoftwareDevice*>(device);
}

SoftwareDevice::SoftwareDevice(MemoryDirectDraw* direct3D, const GUID& guid, const D3DDEVICEDESC& hardware,
                               const D3DDEVICEDESC& emulation, MemorySurface* target)
    : mDirect3D(direct3D), mDisplay(direct3D->Display()), mGuid(guid), mHardware(hardware),
      mEmulation(emulation), mTarget(target), mPipeline(std::make_unique<SoftwareDevicePipeline>())
{
    // Taken through the same interface as the matching Release in the destructor.
    static_cast<IDirectDraw2*>(mDirect3D)->AddRef();
    mTarget->AddRef();
    mTransforms[0] = mTransforms[1] = mTransforms[2] = Identity();
    // The documented defaults of the states the game relies on.
    mRenderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    // States not set here keep the zero from the array's initialiser, so alpha blending, alpha
    // test and fog start off and the texture handle starts as none.
    mRenderStates[D3DRENDERSTATE_ZENABLE] = TRUE;
    mRenderStates[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    mRenderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    mRenderStates[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    mRenderStates[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    mRenderStates[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    mRenderStates[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    mRenderStates[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    mRenderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    mRenderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    mRenderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    ObjectRegistry::ObjectCreated();
}

// A client may still hold references to viewports after the device is gone. Each one is detached
// before its release, so it keeps no pointer to the dead device and AddViewport of another device
// will accept it.
SoftwareDevice::~SoftwareDevice()
{
    for (SoftwareViewport* viewport : mViewports) {
        viewport->SetDevice(nullptr);
        viewport->Release();
    }
    mViewports.clear();
    mTarget->Release();
    static_cast<IDirectDraw2*>(mDirect3D)->Release();
    ObjectRegistry::ObjectDestroyed();
}

// Success hands out a new reference that the caller must release; an unknown identifier nulls the
// output.
HRESULT SoftwareDevice::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice2) {
        *object = static_cast<IDirect3DDevice2*>(this);
        AddRef();
        return D3D_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG SoftwareDevice::AddRef()
{
    return ++mRefs;
}

ULONG SoftwareDevice::Release()
{
    // The count is copied to a local because the object may be gone by the time it is returned.
    // The atomic decrement lets just one caller see zero.
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

// Either pointer may be null, but not both. The whole structure is copied, so the caller's dwSize
// is overwritten and not consulted.
HRESULT SoftwareDevice::GetCaps(LPD3DDEVICEDESC hardwareDesc, LPD3DDEVICEDESC emulationDesc)
{
    if (hardwareDesc == nullptr && emulationDesc == nullptr)
        return DDERR_INVALIDPARAMS;
    if (hardwareDesc != nullptr)
        *hardwareDesc = mHardware;
    if (emulationDesc != nullptr)
        *emulationDesc = mEmulation;
    return D3D_OK;
}

HRESULT SoftwareDevice::AddViewport(LPDIRECT3DVIEWPORT2 viewport)
{
    if (HRESULT fault = FaultInjector::Get().Check("AddViewport"))
        return fault;
    SoftwareViewport* ours = SoftwareViewport::From(viewport);
    // A viewport attached to any device is refused, this one included, which keeps duplicates out
    // of mViewports.
    if (ours == nullptr || ours->Device() != nullptr)
        return DDERR_INVALIDPARAMS;
    // This reference belongs to the list and is given back by DeleteViewport or the destructor.
    ours->AddRef();
    ours->SetDevice(this);
    mViewports.push_back(ours);
    return D3D_OK;
}

HRESULT SoftwareDevice::DeleteViewport(LPDIRECT3DVIEWPORT2 viewport)
{
    SoftwareViewport* ours = SoftwareViewport::From(viewport);
    // ours may still be null here. The list holds no nulls, so the search just finds nothing.
    auto it = std::find(mViewports.begin(), mViewports.end(), ours);
    if (ours == nullptr || it == mViewports.end())
        return DDERR_INVALIDPARAMS;
    // mCurrentViewport holds no reference of its own, so it must be dropped before the Release
    // below can free the viewport.
    if (mCurrentViewport == ours)
        mCurrentViewport = nullptr;
    mViewports.erase(it);
    ours->SetDevice(nullptr);
    ours->Release();
    return D3D_OK;
}

// The description is built afresh for each format, so changes made by the callback do not carry
// over. Cancelling ends the loop early but still counts as success.
HRESULT SoftwareDevice::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context)
{
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("EnumTextureFormats"))
        return fault;
    for (const DDPIXELFORMAT& format : DDrawSettings::Get().TextureFormats()) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(DDSURFACEDESC);
        desc.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.ddpfPixelFormat = format;
        if (callback(&desc, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT SoftwareDevice::BeginScene()
{
    if (HRESULT fault = FaultInjector::Get().Check("BeginScene"))
        return fault;
    // Scenes do not nest: a second BeginScene fails and leaves the open scene open.
    if (mInScene)
        return D3DERR_SCENE_IN_SCENE;
    mInScene = true;
    return D3D_OK;
}

HRESULT SoftwareDevice::EndScene()
{
    if (HRESULT fault = FaultInjector::Get().Check("EndScene"))
        return fault;
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    mInScene = false;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetDirect3D(LPDIRECT3D2* direct3D)
{
    if (direct3D == nullptr)
        return DDERR_INVALIDPARAMS;
    // This reference is for the caller, who must release it.
    static_cast<IDirect3D2*>(mDirect3D)->AddRef();
    *direct3D = mDirect3D;
    return D3D_OK;
}

// The viewport must already be in mViewports. No reference is added, because the list's own keeps
// it alive.
HRESULT SoftwareDevice::SetCurrentViewport(LPDIRECT3DVIEWPORT2 viewport)
{
    if (HRESULT fault = FaultInjector::Get().Check("SetCurrentViewport"))
        return fault;
    SoftwareViewport* ours = SoftwareViewport::From(viewport);
    if (ours == nullptr || std::find(mViewports.begin(), mViewports.end(), ours) == mViewports.end())
        return DDERR_INVALIDPARAMS;
    mCurrentViewport = ours;
    return D3D_OK;
}

// With no current viewport the output is still written, as null, before DDERR_NOTFOUND is
// returned.
HRESULT SoftwareDevice::GetCurrentViewport(LPDIRECT3DVIEWPORT2* viewport)
{
    if (viewport == nullptr)
        return DDERR_INVALIDPARAMS;
    *viewport = mCurrentViewport;
    if (mCurrentViewport == nullptr)
        return DDERR_NOTFOUND;
    mCurrentViewport->AddRef();
    return D3D_OK;
}

HRESULT SoftwareDevice::GetRenderTarget(LPDIRECTDRAWSURFACE* target)
{
    if (target == nullptr)
        return DDERR_INVALIDPARAMS;
    mTarget->AddRef();
    *target = static_cast<IDirectDrawSurface3*>(mTarget);
    return D3D_OK;
}

// The index is checked but the value is stored as given. The pipeline replaces unusable comparison
// and blend values when it draws.
HRESULT SoftwareDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state == 0 || state >= kD3DRenderStateCount)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("SetRenderState"))
        return fault;
    mRenderStates[state] = value;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value)
{
    if (value == nullptr || state == 0 || state >= kD3DRenderStateCount)
        return DDERR_INVALIDPARAMS;
    *value = mRenderStates[state];
    return D3D_OK;
}

HRESULT SoftwareDevice::SetLightState(D3DLIGHTSTATETYPE state, DWORD value)
{
    if (state == 0 || state >= kD3DLightStateCount)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("SetLightState"))
        return fault;
    mLightStates[state] = value;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetLightState(D3DLIGHTSTATETYPE state, LPDWORD value)
{
    if (value == nullptr || state == 0 || state >= kD3DLightStateCount)
        return DDERR_INVALIDPARAMS;
    *value = mLightStates[state];
    return D3D_OK;
}

HRESULT SoftwareDevice::SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix)
{
    if (matrix == nullptr || state < D3DTRANSFORMSTATE_WORLD || state > D3DTRANSFORMSTATE_PROJECTION)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("SetTransform"))
        return fault;
    // The world, view and projection states are numbered 1 to 3, so they land in slots 0 to 2.
    mTransforms[state - 1] = *matrix;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix)
{
    if (matrix == nullptr || state < D3DTRANSFORMSTATE_WORLD || state > D3DTRANSFORMSTATE_PROJECTION)
        return DDERR_INVALIDPARAMS;
    *matrix = mTransforms[state - 1];
    return D3D_OK;
}

DWORD SoftwareDevice::RenderState(D3DRENDERSTATETYPE state) const
{
    return state < kD3DRenderStateCount ? mRenderStates[state] : 0;
}

DWORD SoftwareDevice::LightState(D3DLIGHTSTATETYPE state) const
{
    return state < kD3DLightStateCount ? mLightStates[state] : 0;
}

// A reference has to refer to something, so a state out of range yields the world matrix in slot
// 0.
const D3DMATRIX& SoftwareDevice::Transform(D3DTRANSFORMSTATETYPE state) const
{
    const DWORD index = (state >= D3DTRANSFORMSTATE_WORLD && state <= D3DTRANSFORMSTATE_PROJECTION) ? state - 1 : 0;
    return mTransforms[index];
}

// Bad arguments are reported ahead of a missing scene. How many vertices a primitive type needs,
// and the upper limit, are checked later by the pipeline's Draw.
HRESULT SoftwareDevice::CheckDraw(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                  DWORD vertexCount) const
{
    if (vertices == nullptr || vertexCount == 0 || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN ||
        vertexType < D3DVT_VERTEX || vertexType > D3DVT_TLVERTEX)
        return DDERR_INVALIDPARAMS;
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    return D3D_OK;
}

HRESULT SoftwareDevice::DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                      DWORD vertexCount, DWORD)
{
    if (HRESULT hr = CheckDraw(type, vertexType, vertices, vertexCount))
        return hr;
    if (HRESULT fault = FaultInjector::Get().Check("DrawPrimitive"))
        return fault;
    // Null indices tell the pipeline to take the vertices in order. The flags argument is ignored.
    return mPipeline->Draw(*this, type, vertexType, vertices, vertexCount, nullptr, 0);
}

HRESULT SoftwareDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                             DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD)
{
    if (HRESULT hr = CheckDraw(type, vertexType, vertices, vertexCount))
        return hr;
    // Null must be stopped here, since the pipeline would take it as a request for unindexed
    // drawing. The index values themselves are checked there against vertexCount.
    if (indices == nullptr || indexCount == 0)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("DrawIndexedPrimitive"))
        return fault;
    return mPipeline->Draw(*this, type, vertexType, vertices, vertexCount, indices, indexCount);
}
