// A Direct3D viewport: its rectangle and clip volume, a background material,
// and the clear of its device's render target and depth buffer.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ddraw/D3D.h"

class DisplayState;
class SoftwareDevice;

class SoftwareViewport final : public IDirect3DViewport2
{
public:
    static HRESULT Create(const std::shared_ptr<DisplayState>& display, SoftwareViewport** viewport);
    static SoftwareViewport* From(IDirect3DViewport2* viewport);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetViewport2(LPD3DVIEWPORT2 data) override;
    HRESULT SetViewport2(LPD3DVIEWPORT2 data) override;
    HRESULT SetBackground(D3DMATERIALHANDLE material) override;
    HRESULT GetBackground(D3DMATERIALHANDLE* material, BOOL* valid) override;
    // Fills the rectangles (device pixels, clipped to the target) with the
    // background material's diffuse colour (black without one) and/or the
    // depth buffer with its farthest value.
    HRESULT Clear(DWORD rectCount, LPD3DRECT rects, DWORD flags) override;

    const D3DVIEWPORT2& Data() const { return mData; }
    bool HasData() const { return mHasData; }
    SoftwareDevice* Device() const { return mDevice; }
    // Set by the device's AddViewport and DeleteViewport (no reference).
    void SetDevice(SoftwareDevice* device) { mDevice = device; }

private:
    explicit SoftwareViewport(const std::shared_ptr<DisplayState>& display);
    ~SoftwareViewport() override;

    std::atomic<ULONG> mRefs{1};
    std::shared_ptr<DisplayState> mDisplay;
    D3DVIEWPORT2 mData{};
    bool mHasData = false;
    D3DMATERIALHANDLE mBackground = 0;
    SoftwareDevice* mDevice = nullptr;
};
