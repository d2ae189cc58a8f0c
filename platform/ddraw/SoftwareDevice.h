// The Direct3D device the device list offers under the RGB emulation
// device's identifier and under the hardware device's: a device of our own
// drawing into memory surfaces. The two differ only in the descriptions
// they report; the hardware one draws into video-memory surfaces.
//
// Its objects and state are complete: render and light states, the three
// transforms, scenes, viewports (with Clear), texture and material handles,
// texture formats. DrawPrimitive and DrawIndexedPrimitive draw points,
// lines and triangles of all three vertex kinds through
// SoftwareDevicePipeline into the render target and its depth buffer.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/ddraw/D3D.h"

class DisplayState;
class MemoryDirectDraw;
class MemorySurface;
class SoftwareDevicePipeline;
class SoftwareViewport;

inline constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeDDResult(770);
inline constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeDDResult(771);
// Drawing without a current viewport, or with one never given its data.
inline constexpr HRESULT D3DERR_VIEWPORTDATANOTSET = MakeDDResult(785);
inline constexpr HRESULT D3DERR_NOCURRENTVIEWPORT = MakeDDResult(787);

class SoftwareDevice final : public IDirect3DDevice2
{
public:
    static HRESULT Create(MemoryDirectDraw* direct3D, const GUID& guid, const D3DDEVICEDESC& hardware,
                          const D3DDEVICEDESC& emulation, MemorySurface* target, SoftwareDevice** device);
    static SoftwareDevice* From(IDirect3DDevice2* device);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCaps(LPD3DDEVICEDESC hardwareDesc, LPD3DDEVICEDESC emulationDesc) override;
    HRESULT AddViewport(LPDIRECT3DVIEWPORT2 viewport) override;
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT2 viewport) override;
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetDirect3D(LPDIRECT3D2* direct3D) override;
    HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 viewport) override;
    HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT2* viewport) override;
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE* target) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override;
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) override;
    HRESULT GetLightState(D3DLIGHTSTATETYPE state, LPDWORD value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices, DWORD vertexCount,
                          DWORD flags) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                 DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags) override;

    const std::shared_ptr<DisplayState>& Display() const { return mDisplay; }
    MemorySurface* Target() const { return mTarget; }
    const GUID& Guid() const { return mGuid; }
    bool InScene() const { return mInScene; }
    SoftwareViewport* CurrentViewport() const { return mCurrentViewport; }
    // The stored value of a render or light state (0 when out of range).
    DWORD RenderState(D3DRENDERSTATETYPE state) const;
    DWORD LightState(D3DLIGHTSTATETYPE state) const;
    const D3DMATRIX& Transform(D3DTRANSFORMSTATETYPE state) const;

private:
    SoftwareDevice(MemoryDirectDraw* direct3D, const GUID& guid, const D3DDEVICEDESC& hardware,
                   const D3DDEVICEDESC& emulation, MemorySurface* target);
    ~SoftwareDevice() override;

    // Argument checks shared by both draw calls.
    HRESULT CheckDraw(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices, DWORD vertexCount) const;

    std::atomic<ULONG> mRefs{1};
    MemoryDirectDraw* mDirect3D;   // owned reference
    std::shared_ptr<DisplayState> mDisplay;
    GUID mGuid;
    D3DDEVICEDESC mHardware;
    D3DDEVICEDESC mEmulation;
    MemorySurface* mTarget;   // owned reference
    std::vector<SoftwareViewport*> mViewports;   // owned references
    SoftwareViewport* mCurrentViewport = nullptr;   // one of mViewports
    bool mInScene = false;
    DWORD mRenderStates[kD3DRenderStateCount] = {};
    DWORD mLightStates[kD3DLightStateCount] = {};
    D3DMATRIX mTransforms[3];
    std::unique_ptr<SoftwareDevicePipeline> mPipeline;
};
