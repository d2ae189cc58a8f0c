// The DirectDraw object of the stand-in, also answering as IDirect3D2.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ddraw/D3D.h"

class DisplayState;

// One heap object with two interfaces over a single reference count. What must survive it is kept
// in the shared DisplayState.
class MemoryDirectDraw final : public IDirectDraw2, public IDirect3D2
{
public:
    // has3D: the driver reports DDCAPS_3D (a secondary 3D card).
    explicit MemoryDirectDraw(bool has3D);

    // IUnknown (shared by both interfaces)
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDirectDraw
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                          IUnknown* outer) override;
    HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) override;
    HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                             LPDDENUMMODESCALLBACK callback) override;
    // At least one structure is required, with dwSize already filled in.
    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    // Needs the exclusive cooperative level first, otherwise it returns DDERR_NOEXCLUSIVEMODE. All
    // three values together must match an offered mode.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;

    // IDirectDraw2
    HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) override;

    // IDirect3D2
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override;
    HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* material, IUnknown* outer) override;
    HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* viewport, IUnknown* outer) override;
    HRESULT CreateDevice(REFCLSID deviceGuid, LPDIRECTDRAWSURFACE target, LPDIRECT3DDEVICE2* device) override;

    // The reference is valid only while this object lives; copy the pointer to keep the display
    // state longer.
    const std::shared_ptr<DisplayState>& Display() const { return mDisplay; }

private:
    // Private, so the object can only be created with new and ends through Release.
    ~MemoryDirectDraw() override;

    // Starts at one: the creator owns the first reference and must release it.
    std::atomic<ULONG> mRefs{1};
    // Shared with created surfaces, so it may outlive this object.
    std::shared_ptr<DisplayState> mDisplay;
};
