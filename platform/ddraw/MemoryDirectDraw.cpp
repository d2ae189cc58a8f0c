/*
 * Implements the DirectDraw and Direct3D entry points as a thin layer over a shared DisplayState
 * and the settings. Calls generally check their arguments first, then ask FaultInjector for a
 * planned failure, and only then act. Creation is delegated to the classes of the created objects,
 * while mode, cooperative level and video memory questions go to the display state. Display modes
 * and 3D devices are listed from DDrawSettings, which is also what SetDisplayMode and CreateDevice
 * match against.
 */
#include "platform/ddraw/MemoryDirectDraw.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/DisplayState.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/MemoryClipper.h"
#include "platform/ddraw/MemoryPalette.h"
#include "platform/ddraw/MemorySurface.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/ddraw/SoftwareDevice.h"
#include "platform/ddraw/SoftwareMaterial.h"
#include "platform/ddraw/SoftwareViewport.h"
#include "platform/sdl/Present.h"

MemoryDirectDraw::MemoryDirectDraw(bool has3D) : mDisplay(std::make_shared<DisplayState>(has3D))
{
    ObjectRegistry::ObjectCreated();
}

MemoryDirectDraw::~MemoryDirectDraw()
{
    // Releasing the object gives the desktop its mode back.
    mDisplay->RestoreDisplayMode();
    // Must follow the restore, which still uses this window to leave full screen.
    if (mDisplay->Window() != nullptr)
        PresentForget(mDisplay->Window());
    ObjectRegistry::ObjectDestroyed();
}

HRESULT MemoryDirectDraw::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // All three identifiers yield the same IDirectDraw2 pointer, so asking for IUnknown gives one
    // stable address. The class inherits IUnknown through two bases, so the cast has to name one
    // of them. A fault planned under this name hits all three.
    if (riid == IID_IUnknown || riid == IID_IDirectDraw || riid == IID_IDirectDraw2) {
        if (HRESULT fault = FaultInjector::Get().Check("QueryInterface(IDirectDraw2)"))
            return fault;
        *object = static_cast<IDirectDraw2*>(this);
        AddRef();
        return DD_OK;
    }
    // The Direct3D interface is a second base at another address within the object; the cast makes
    // that adjustment, and both interfaces share the one reference count.
    if (riid == IID_IDirect3D2) {
        if (HRESULT fault = FaultInjector::Get().Check("QueryInterface(IDirect3D2)"))
            return fault;
        *object = static_cast<IDirect3D2*>(this);
        AddRef();
        return DD_OK;
    }
    return E_NOINTERFACE;
}

ULONG MemoryDirectDraw::AddRef()
{
    return ++mRefs;
}

ULONG MemoryDirectDraw::Release()
{
    // The result is held in a local, since the object and its counter no longer exist after the
    // delete.
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT MemoryDirectDraw::CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer)
{
    if (clipper == nullptr || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    MemoryClipper* made = nullptr;
    // The planned-failure check for this operation sits inside MemoryClipper::Create. On failure
    // it leaves the pointer null, so the caller's output is cleared as well.
    const HRESULT hr = MemoryClipper::Create(&made);
    *clipper = made;
    return hr;
}

HRESULT MemoryDirectDraw::CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                        IUnknown* outer)
{
    if (palette == nullptr || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    MemoryPalette* made = nullptr;
    // As with the clipper, MemoryPalette::Create checks for planned failures and the flags, and
    // the caller receives null when it fails.
    const HRESULT hr = MemoryPalette::Create(flags, entries, &made);
    *palette = made;
    return hr;
}

HRESULT MemoryDirectDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer)
{
    if (surface == nullptr || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    MemorySurface* made = nullptr;
    // The surface is given the shared display state rather than this object, so it does not depend
    // on this object staying alive.
    const HRESULT hr = MemorySurface::Create(mDisplay, desc, &made);
    *surface = made != nullptr ? static_cast<IDirectDrawSurface3*>(made) : nullptr;
    return hr;
}

HRESULT MemoryDirectDraw::EnumDisplayModes(DWORD, LPDDSURFACEDESC filter, LPVOID context,
                                           LPDDENUMMODESCALLBACK callback)
{
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("EnumDisplayModes"))
        return fault;
    for (const DisplayModeOffer& mode : DDrawSettings::Get().Modes()) {
        // Only fields whose flag is set narrow the list, and the pixel format is compared by bit
        // count alone. A filter with just a width of 640 passes every offered mode of that width,
        // at any height and depth.
        if (filter != nullptr) {
            if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != mode.width)
                continue;
            if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != mode.height)
                continue;
            if ((filter->dwFlags & DDSD_PIXELFORMAT) && filter->ddpfPixelFormat.dwRGBBitCount != mode.bitsPerPixel)
                continue;
        }
        // Built anew for each mode, so whatever the callback writes into it does not carry over to
        // the next one.
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(DDSURFACEDESC);
        desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
        desc.dwWidth = mode.width;
        desc.dwHeight = mode.height;
        desc.ddpfPixelFormat = PixelFormat::ForDisplayDepth(mode.bitsPerPixel);
        desc.lPitch = static_cast<LONG>(PixelFormat::RowBytes(mode.width, mode.bitsPerPixel));
        desc.dwRefreshRate = 60;
        // Stopping early is the callback's choice and not an error, so the method still returns
        // DD_OK.
        if (callback(&desc, context) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT MemoryDirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps)
{
    if (driverCaps == nullptr && emulationCaps == nullptr)
        return DDERR_INVALIDPARAMS;
    // Both structures are checked before either is written, so a wrong size in one leaves the
    // other untouched too. The caller must fill in dwSize beforehand.
    if ((driverCaps != nullptr && driverCaps->dwSize != sizeof(DDCAPS)) ||
        (emulationCaps != nullptr && emulationCaps->dwSize != sizeof(DDCAPS)))
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("GetCaps"))
        return fault;
    const DWORD common = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_PALETTE;
    for (LPDDCAPS caps : {driverCaps, emulationCaps}) {
        if (caps == nullptr)
            continue;
        // This wipes the caller's dwSize as well, which is why it is set again right after.
        std::memset(caps, 0, sizeof(DDCAPS));
        caps->dwSize = sizeof(DDCAPS);
        caps->dwCaps = common;
        caps->dwVidMemTotal = mDisplay->VideoMemoryTotal();
        caps->dwVidMemFree = mDisplay->VideoMemoryFree();
    }
    // The 3D bit goes into the driver's capabilities only; the emulation structure never gets it.
    if (driverCaps != nullptr && mDisplay->Has3DHardware())
        driverCaps->dwCaps |= DDCAPS_3D;
    return DD_OK;
}

HRESULT MemoryDirectDraw::GetDisplayMode(LPDDSURFACEDESC desc)
{
    // The size is an input here and has to be tested before the structure is cleared.
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("GetDisplayMode"))
        return fault;
    std::memset(desc, 0, sizeof(DDSURFACEDESC));
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    // These are the values of the mode that was set, or of the desktop when none is.
    desc->dwWidth = mDisplay->DisplayWidth();
    desc->dwHeight = mDisplay->DisplayHeight();
    desc->ddpfPixelFormat = mDisplay->DisplayFormat();
    // Computed from the width and format just stored, so it has to come after them.
    desc->lPitch =
        static_cast<LONG>(PixelFormat::RowBytes(desc->dwWidth, PixelFormat::BitsPerPixel(desc->ddpfPixelFormat)));
    desc->dwRefreshRate = 60;
    return DD_OK;
}

HRESULT MemoryDirectDraw::RestoreDisplayMode()
{
    // The check belongs to the public call only: the destructor goes straight to the display
    // state, so a planned failure cannot keep the desktop mode from coming back.
    if (HRESULT fault = FaultInjector::Get().Check("RestoreDisplayMode"))
        return fault;
    return mDisplay->RestoreDisplayMode();
}

HRESULT MemoryDirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    // Asked before the display state is touched, so a planned failure leaves the previous level
    // and window in force.
    if (HRESULT fault = FaultInjector::Get().Check("SetCooperativeLevel"))
        return fault;
    return mDisplay->SetCooperativeLevel(window, flags);
}

HRESULT MemoryDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    // A planned failure returns before any surface is lost or the window changes.
    if (HRESULT fault = FaultInjector::Get().Check("SetDisplayMode"))
        return fault;
    return mDisplay->SetDisplayMode(width, height, bitsPerPixel);
}

HRESULT MemoryDirectDraw::GetAvailableVidMem(LPDDSCAPS, LPDWORD total, LPDWORD free)
{
    // Either output may be null, but not both.
    if (total == nullptr && free == nullptr)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("GetAvailableVidMem"))
        return fault;
    if (total != nullptr)
        *total = mDisplay->VideoMemoryTotal();
    if (free != nullptr)
        *free = mDisplay->VideoMemoryFree();
    return DD_OK;
}

HRESULT MemoryDirectDraw::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context)
{
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("EnumDevices"))
        return fault;
    for (const DeviceOffer& offer : DDrawSettings::Get().Devices()) {
        // The callback gets copies it may keep or change.
        GUID guid = offer.guid;
        // Copied by range, so the terminating zero has to be added by hand: a three-letter text
        // becomes four bytes.
        std::vector<char> description(offer.description.begin(), offer.description.end());
        description.push_back('\0');
        std::vector<char> name(offer.name.begin(), offer.name.end());
        name.push_back('\0');
        D3DDEVICEDESC hardware = offer.hardware;
        D3DDEVICEDESC emulation = offer.emulation;
        if (callback(&guid, description.data(), name.data(), &hardware, &emulation, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT MemoryDirectDraw::CreateMaterial(LPDIRECT3DMATERIAL2* material, IUnknown* outer)
{
    if (material == nullptr || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    SoftwareMaterial* made = nullptr;
    // Materials receive the shared display state, which holds the table their handles are looked
    // up in.
    const HRESULT hr = SoftwareMaterial::Create(mDisplay, &made);
    *material = made;
    return hr;
}

HRESULT MemoryDirectDraw::CreateViewport(LPDIRECT3DVIEWPORT2* viewport, IUnknown* outer)
{
    if (viewport == nullptr || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    SoftwareViewport* made = nullptr;
    const HRESULT hr = SoftwareViewport::Create(mDisplay, &made);
    *viewport = made;
    return hr;
}

HRESULT MemoryDirectDraw::CreateDevice(REFCLSID deviceGuid, LPDIRECTDRAWSURFACE target, LPDIRECT3DDEVICE2* device)
{
    if (device == nullptr)
        return DDERR_INVALIDPARAMS;
    *device = nullptr;
    MemorySurface* surface = MemorySurface::From(target);
    // Each DirectDraw object makes its own display state, so a target surface created by another
    // one is refused even if both run the same mode.
    if (surface == nullptr || surface->Display() != mDisplay)
        return DDERR_INVALIDPARAMS;
    for (const DeviceOffer& offer : DDrawSettings::Get().Devices()) {
        // Only identifiers that EnumDevices would report are accepted, and the matching offer
        // supplies the hardware and emulation descriptions. An unknown one falls out of the loop
        // to the error below.
        if (offer.guid != deviceGuid)
            continue;
        SoftwareDevice* made = nullptr;
        const HRESULT hr = SoftwareDevice::Create(this, offer.guid, offer.hardware, offer.emulation, surface, &made);
        *device = made;
        return hr;
    }
    return DDERR_INVALIDPARAMS;
}
