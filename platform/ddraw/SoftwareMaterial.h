// A Direct3D material: a D3DMATERIAL record and its handle.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ddraw/D3D.h"

// Shares ownership of its display, so the display is still there when the destructor withdraws the
// handle. Callers hold the material by reference count.
class DisplayState;

class SoftwareMaterial final : public IDirect3DMaterial2
{
public:
    static HRESULT Create(const std::shared_ptr<DisplayState>& display, SoftwareMaterial** material);
    static SoftwareMaterial* From(IDirect3DMaterial2* material);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT SetMaterial(LPD3DMATERIAL data) override;
    HRESULT GetMaterial(LPD3DMATERIAL data) override;
    HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DMATERIALHANDLE* handle) override;

    const D3DMATERIAL& Data() const { return mData; }

private:
    explicit SoftwareMaterial(const std::shared_ptr<DisplayState>& display);
    // Private, so that outside code has to let go through Release.
    ~SoftwareMaterial() override;

    // Starts at one: the reference Create hands to its caller.
    std::atomic<ULONG> mRefs{1};
    std::shared_ptr<DisplayState> mDisplay;
    D3DMATERIAL mData{};
    DWORD mHandle = 0;
};
