/*
 * Holds, in one process-wide object, what the emulated display claims to offer, and builds the
 * Direct3D device descriptions that go with it. Reset fills in the defaults, setters replace a
 * part, and getters return copies, with one mutex guarding the shared state. The desktop size is
 * the exception to plain storage: unless it was fixed, the presentation layer is asked first. The
 * device descriptions are static and build on each other, the hardware one starting as a copy of
 * the software emulation one, so a change to the software values also reaches the hardware device.
 */
#include "platform/ddraw/DDrawSettings.h"

#include "platform/ddraw/PixelFormat.h"
#include "platform/sdl/Present.h"

namespace {

// Used only while no desktop has been fixed and the presentation layer reports no usable size.
constexpr DWORD kDefaultDesktopWidth = 1024;
constexpr DWORD kDefaultDesktopHeight = 768;
// What a 3D card of its time offered for frame buffers and textures together.
constexpr DWORD kDefaultVideoMemory = 64u * 1024 * 1024;
// Largest texture side the hardware device takes.
constexpr DWORD kHardwareMaxTextureSide = 2048;

D3DPRIMCAPS SoftwarePrimCaps()
{
    // Value-initialised, so capabilities not set below read as absent; dwMiscCaps and
    // dwAlphaCmpCaps stay zero for the software device.
    D3DPRIMCAPS caps{};
    caps.dwSize = sizeof(D3DPRIMCAPS);
    caps.dwRasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_SUBPIXEL;
    caps.dwZCmpCaps = 0xFF;
    caps.dwSrcBlendCaps = 0x1FFF;
    caps.dwDestBlendCaps = 0x1FFF;
    caps.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_FOGGOURAUD |
                       D3DPSHADECAPS_ALPHAFLATBLEND;
    caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_TRANSPARENCY;
    caps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
    caps.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_COPY;
    return caps;
}

// Everything the pipeline draws: all culling, depth and alpha tests, blend
// factors, shading, fog and texture filters and blends.
D3DPRIMCAPS HardwarePrimCaps()
{
    // Starting from the software set and adding bits keeps the hardware device a superset of it.
    // The fields assigned with a plain "=" are those the software set leaves at zero.
    D3DPRIMCAPS caps = SoftwarePrimCaps();
    caps.dwMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps.dwRasterCaps |= D3DPRASTERCAPS_FOGTABLE;
    caps.dwAlphaCmpCaps = 0xFF;
    caps.dwShadeCaps |= D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_SPECULARGOURAUDRGB;
    caps.dwTextureCaps |= D3DPTEXTURECAPS_ALPHA;
    caps.dwTextureFilterCaps |= D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR |
                                D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR;
    caps.dwTextureBlendCaps |= D3DPTBLENDCAPS_DECALALPHA | D3DPTBLENDCAPS_MODULATEALPHA | D3DPTBLENDCAPS_ADD;
    return caps;
}

} // namespace

DeviceOffer DDrawSettings::SoftwareDeviceOffer()
{
    // The initialiser follows the member order of DeviceOffer, hardware description before
    // emulation. Both have the same type, so the compiler would not notice them swapped.
    return DeviceOffer{IID_IDirect3DRGBDevice, "Software rasterizer, RGB colour model", "RGB Emulation",
                       SoftwareDeviceHardwareDesc(), SoftwareDeviceEmulationDesc()};
}

DeviceOffer DDrawSettings::HardwareDeviceOffer()
{
    // A hardware device emulates nothing: its emulation description is empty.
    return DeviceOffer{IID_IDirect3DHALDevice, "Memory pipeline, hardware class", "Hardware", HardwareDeviceDesc(),
                       SoftwareDeviceHardwareDesc()};
}

DDrawSettings& DDrawSettings::Get()
{
    // Never destroyed, so that objects released at exit can still ask.
    static auto* instance = new DDrawSettings;
    // The static local is initialised once even if several threads arrive together, and its
    // constructor has applied the defaults by then.
    return *instance;
}

DDrawSettings::DDrawSettings()
{
    Reset();
}

void DDrawSettings::Reset()
{
    // Held for the whole refill, so no getter sees a half-reset list. The mutex is not recursive:
    // only functions that do not lock it, such as the static device offers, may be called from
    // here.
    std::lock_guard<std::mutex> lock(mMutex);
    mModes = {{320, 240, 16},  {640, 480, 16},   {800, 600, 16},
              {1024, 768, 16}, {1280, 1024, 16}, {1920, 1080, 16}};
    mDesktopWidth = kDefaultDesktopWidth;
    mDesktopHeight = kDefaultDesktopHeight;
    // Lets the desktop size follow the screen again after an earlier SetDesktop.
    mDesktopFixed = false;
    mDesktopFormat = PixelFormat::Rgb565();
    // With no further drivers, DirectDrawEnumerateA reports just the primary display and
    // DirectDrawCreate accepts only a null guid.
    mDrivers.clear();
    // In the order a driver lists them: emulation first, hardware last.
    mDevices = {SoftwareDeviceOffer(), HardwareDeviceOffer()};
    mTextureFormats = {PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Argb1555(),
                       PixelFormat::Argb4444(), PixelFormat::Palette8()};
    mVideoMemory = kDefaultVideoMemory;
}

std::vector<DisplayModeOffer> DDrawSettings::Modes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A copy, so the caller can walk it without the lock while SetModes replaces the list.
    return mModes;
}

void DDrawSettings::SetModes(std::vector<DisplayModeOffer> modes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mModes = std::move(modes);
}

DWORD DDrawSettings::DesktopWidth() const
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A fixed size wins over the real screen. After SetDesktop with 640 by 480 this returns
        // 640 even on a 1920 by 1080 screen.
        if (mDesktopFixed)
            return mDesktopWidth;
    }
    // The lock has been released by now, so the mutex is not held during the call into the
    // presentation layer.
    int width = 0, height = 0;
    // Both sides are checked though one is returned, so width and height fall back under the same
    // condition: a reported 1920 by 0 gives 1024 here and 768 from DesktopHeight, not a mixture.
    if (PresentGetDesktopSize(&width, &height) && width > 0 && height > 0)
        return static_cast<DWORD>(width);
    std::lock_guard<std::mutex> lock(mMutex);
    return mDesktopWidth;
}

DWORD DDrawSettings::DesktopHeight() const
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mDesktopFixed)
            return mDesktopHeight;
    }
    int width = 0, height = 0;
    if (PresentGetDesktopSize(&width, &height) && width > 0 && height > 0)
        return static_cast<DWORD>(height);
    std::lock_guard<std::mutex> lock(mMutex);
    return mDesktopHeight;
}

DDPIXELFORMAT DDrawSettings::DesktopFormat() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDesktopFormat;
}

void DDrawSettings::SetDesktop(DWORD width, DWORD height, const DDPIXELFORMAT& format)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDesktopWidth = width;
    mDesktopHeight = height;
    mDesktopFormat = format;
    // Stays set until Reset.
    mDesktopFixed = true;
}

std::vector<DriverOffer> DDrawSettings::Drivers() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDrivers;
}

void DDrawSettings::SetDrivers(std::vector<DriverOffer> drivers)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDrivers = std::move(drivers);
}

std::vector<DeviceOffer> DDrawSettings::Devices() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDevices;
}

void DDrawSettings::SetDevices(std::vector<DeviceOffer> devices)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDevices = std::move(devices);
}

std::vector<DDPIXELFORMAT> DDrawSettings::TextureFormats() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTextureFormats;
}

void DDrawSettings::SetTextureFormats(std::vector<DDPIXELFORMAT> formats)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTextureFormats = std::move(formats);
}

DWORD DDrawSettings::VideoMemory() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mVideoMemory;
}

void DDrawSettings::SetVideoMemory(DWORD bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mVideoMemory = bytes;
}

D3DDEVICEDESC DDrawSettings::SoftwareDeviceHardwareDesc()
{
    D3DDEVICEDESC desc{};
    desc.dwSize = sizeof(D3DDEVICEDESC);
    // Apart from its size the description is all zero; the zero colour model is what marks a
    // software device.
    return desc;
}

D3DDEVICEDESC DDrawSettings::SoftwareDeviceEmulationDesc()
{
    D3DDEVICEDESC desc{};
    desc.dwSize = sizeof(D3DDEVICEDESC);
    // Names the fields of the description that hold valid values; a field filled in below under a
    // D3DDD_ bit needs that bit here.
    desc.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRICAPS | D3DDD_LINECAPS |
                   D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH | D3DDD_MAXVERTEXCOUNT;
    desc.dwColorModel = D3DCOLOR_RGB;
    desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                     D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                     D3DDEVCAPS_DRAWPRIMTLVERTEX;
    // Nested records carry their own size, separate from the outer dwSize.
    desc.dtcTransformCaps.dwSize = sizeof(D3DTRANSFORMCAPS);
    desc.bClipping = TRUE;
    desc.dlcLightingCaps.dwSize = sizeof(D3DLIGHTINGCAPS);
    desc.dpcLineCaps = SoftwarePrimCaps();
    desc.dpcTriCaps = SoftwarePrimCaps();
    desc.dwDeviceRenderBitDepth = DDBD_16;
    desc.dwDeviceZBufferBitDepth = DDBD_16;
    desc.dwMaxVertexCount = 1024;
    desc.dwMinTextureWidth = 1;
    desc.dwMinTextureHeight = 1;
    desc.dwMaxTextureWidth = 256;
    desc.dwMaxTextureHeight = 256;
    return desc;
}

D3DDEVICEDESC DDrawSettings::HardwareDeviceDesc()
{
    D3DDEVICEDESC desc = SoftwareDeviceEmulationDesc();
    // Assigned, not added to, because the texture memory bit must change from system to video
    // memory. Colour model, flags, Z depth and the 1024-vertex limit stay as copied.
    desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                     D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX;
    desc.dpcLineCaps = HardwarePrimCaps();
    desc.dpcTriCaps = HardwarePrimCaps();
    // Replaces the single 16-bit flag with two, 0x0400 | 0x0100 = 0x0500.
    desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    desc.dwMaxTextureWidth = kHardwareMaxTextureSide;
    desc.dwMaxTextureHeight = kHardwareMaxTextureSide;
    return desc;
}
