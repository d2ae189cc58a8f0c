// A Direct3D device double that records the render and light states it is
// sent, for the render-state cache's tests.
#pragma once

#include <utility>
#include <vector>

#include "platform/ddraw/D3D.h"

class RecordingDevice final : public IDirect3DDevice2
{
public:
    struct Call
    {
        bool light;
        DWORD state;
        DWORD value;
        bool operator==(const Call& other) const
        {
            return light == other.light && state == other.state && value == other.value;
        }
    };

    std::vector<Call> calls;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetCaps(LPD3DDEVICEDESC, LPD3DDEVICEDESC) override { return D3D_OK; }
    HRESULT AddViewport(LPDIRECT3DVIEWPORT2) override { return D3D_OK; }
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT2) override { return D3D_OK; }
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK, LPVOID) override { return D3D_OK; }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT GetDirect3D(LPDIRECT3D2*) override { return E_NOTIMPL; }
    HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2) override { return D3D_OK; }
    HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT2*) override { return E_NOTIMPL; }
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE*) override { return E_NOTIMPL; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        calls.push_back(Call{false, state, value});
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, LPDWORD) override { return E_NOTIMPL; }
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) override
    {
        calls.push_back(Call{true, state, value});
        return D3D_OK;
    }
    HRESULT GetLightState(D3DLIGHTSTATETYPE, LPDWORD) override { return E_NOTIMPL; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, LPD3DMATRIX) override { return D3D_OK; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, LPD3DMATRIX) override { return D3D_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, D3DVERTEXTYPE, LPVOID, DWORD, DWORD) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, D3DVERTEXTYPE, LPVOID, DWORD, WORD*, DWORD, DWORD) override
    {
        return D3D_OK;
    }
};
