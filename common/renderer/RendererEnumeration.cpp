// The renderer's tables of display modes, Direct3D devices and texture
// formats, and the choice of device and mode.
#include <cstring>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/TextureFormat.h"
#include "core/LogStream.h"
#include "platform/ddraw/PixelFormat.h"

namespace {

// Copies at most size - 1 bytes and always terminates.
void CopyName(char* out, int size, const char* text)
{
    // Clearing the whole buffer supplies the terminator that strncpy omits when the text fills its
    // limit, and leaves an empty string for null text. The size must be at least 1.
    std::memset(out, 0, static_cast<size_t>(size));
    if (text != nullptr)
        std::strncpy(out, text, static_cast<size_t>(size - 1));
}

} // namespace

DWORD Renderer::BitDepthToFlag(int depth)
{
    switch (depth) {
    case 1: return DDBD_1;
    case 2: return DDBD_2;
    case 4: return DDBD_4;
    case 8: return DDBD_8;
    case 16: return DDBD_16;
    case 24: return DDBD_24;
    case 32: return DDBD_32;
    // An unknown depth gives no flag at all, so masking it against a device's supported depths
    // matches nothing and the device search fails.
    default: return 0;
    }
}

void Renderer::EnumerateDisplayModes()
{
    mDisplayModeCount = 0;
    // The callback is static, so this object travels as the context pointer. It is called for each
    // mode before EnumDisplayModes returns, and the table is complete when the result is checked.
    const HRESULT hr = mDirectDraw->EnumDisplayModes(0, nullptr, this, DisplayModeEnumCallback);
    if (FAILED(hr)) {
        // Drops whatever modes were stored before the failure, so no partial table is left behind
        // the error.
        mDisplayModeCount = 0;
        THROW_RENDERER_ERROR("EnumerateDisplayModes()", hr);
    }
    mCurrentModeIndex = 0;
    for (int i = 0; i < mDisplayModeCount; ++i) {
        const DisplayMode& mode = mDisplayModes[i];
        // The loop does not stop at a match, so the last 640x480 mode at 16 bits wins. Without
        // one, the choice stays at entry 0.
        if (mode.mWidth == 640 && mode.mHeight == 480 && mode.mBitDepth == 16)
            mCurrentModeIndex = i;
    }
    mCurrentMode = &mDisplayModes[mCurrentModeIndex];
}

HRESULT Renderer::DisplayModeEnumCallback(LPDDSURFACEDESC mode, LPVOID context)
{
    auto* renderer = static_cast<Renderer*>(context);
    if (renderer == nullptr || mode == nullptr)
        return DDENUMRET_CANCEL;
    if (renderer->mDisplayModeCount >= kMaxDisplayModes)
        return DDENUMRET_CANCEL;
    // Passing this limit is not enough to be stored: 1024x768 gets through here but is turned away
    // by the size list below.
    if (mode->dwWidth > 1024 || mode->dwHeight > 768)
        return DDENUMRET_OK;
    const bool wanted = (mode->dwWidth == 320 && mode->dwHeight == 240) ||
                        (mode->dwWidth == 640 && mode->dwHeight == 480) ||
                        (mode->dwWidth == 800 && mode->dwHeight == 600);
    if (!wanted)
        return DDENUMRET_OK;
    DisplayMode& entry = renderer->mDisplayModes[renderer->mDisplayModeCount];
    entry.mWidth = static_cast<int32_t>(mode->dwWidth);
    entry.mHeight = static_cast<int32_t>(mode->dwHeight);
    entry.mBitDepth = static_cast<int32_t>(mode->ddpfPixelFormat.dwRGBBitCount);
    entry.mFlag = false;
    ++renderer->mDisplayModeCount;
    // Ends the enumeration as soon as the last slot is used, without waiting for another mode to
    // arrive.
    return renderer->mDisplayModeCount >= kMaxDisplayModes ? DDENUMRET_CANCEL : DDENUMRET_OK;
}

void Renderer::EnumerateDirect3DDevices()
{
    mDeviceCount = 0;
    const HRESULT hr = mDirect3D->EnumDevices(DeviceEnumCallback, this);
    if (FAILED(hr))
        THROW_RENDERER_ERROR("EnumerateDirect3DDevices", hr);
    mCurrentDeviceIndex = 0;
}

HRESULT Renderer::DeviceEnumCallback(GUID* guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardwareDesc,
                                     LPD3DDEVICEDESC emulationDesc, LPVOID context)
{
    auto* renderer = static_cast<Renderer*>(context);
    if (renderer == nullptr)
        return D3DENUMRET_CANCEL;
    if (renderer->mDeviceCount >= kMaxDevices)
        return D3DENUMRET_CANCEL;
    // Direct3D fills in a colour model in the hardware description only for a device that has
    // hardware support, so a non-zero value marks a hardware device.
    const bool hardware = hardwareDesc != nullptr && hardwareDesc->dwColorModel != 0;
    // With the software rasteriser selected, hardware devices are left out of the table entirely,
    // so later searches cannot return one.
    if (hardware && renderer->mSoftwareRasterizer)
        return D3DENUMRET_OK;

    DeviceInfo& entry = renderer->mDevices[renderer->mDeviceCount];
    // Slots are reused when devices are enumerated again. Resetting the entry keeps old values
    // from showing through where the GUID or description is missing.
    entry = DeviceInfo();
    if (guid != nullptr)
        entry.mGuid = *guid;
    CopyName(entry.mName, DeviceInfo::kNameSize, name);
    CopyName(entry.mDescription, DeviceInfo::kDescriptionSize, description);
    entry.mIsHardware = hardware;
    const LPD3DDEVICEDESC used = hardware ? hardwareDesc : emulationDesc;
    if (used != nullptr)
        entry.mDesc = *used;
    // All the capability flags below come from the description chosen above, so a device without
    // one ends up with none of them. Textures count as supported only when they can be
    // perspective-corrected.
    entry.mHasTextures = (entry.mDesc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) != 0;
    entry.mHasZBuffer = entry.mDesc.dwDeviceZBufferBitDepth != 0;
    entry.mCanDisableColorKey = (entry.mDesc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_TRANSPARENCY) != 0;
    // Rendering to the desktop needs two things: the device supports the desktop's depth, and the
    // DirectDraw device is the primary one.
    entry.mCanRenderToDesktop =
        (entry.mDesc.dwDeviceRenderBitDepth & BitDepthToFlag(renderer->mDesktopDepth)) != 0 && renderer->mIsPrimary;
    ++renderer->mDeviceCount;
    return renderer->mDeviceCount >= kMaxDevices ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
}

// Appends one format per call to the table in the context. The caller must start the count at 0
// and preferred at -1 for the selection below to work.
HRESULT Renderer::TextureFormatEnumCallback(LPDDSURFACEDESC format, LPVOID context)
{
    auto* enumContext = static_cast<TextureFormatEnumContext*>(context);
    if (enumContext == nullptr || enumContext->table == nullptr || enumContext->count == nullptr)
        return D3DENUMRET_CANCEL;
    if (format == nullptr)
        return D3DENUMRET_OK;
    // The table is full: further formats are not taken.
    if (*enumContext->count >= enumContext->capacity)
        return D3DENUMRET_CANCEL;
    const int index = *enumContext->count;
    TextureFormat& entry = enumContext->table[index];
    entry = TextureFormat();
    entry.mDesc = *format;
    const DDPIXELFORMAT& pixels = format->ddpfPixelFormat;
    if (pixels.dwFlags & DDPF_PALETTEINDEXED8) {
        entry.mPalettized = true;
        entry.mIndexBits = 8;
    } else if (pixels.dwFlags & DDPF_PALETTEINDEXED4) {
        entry.mPalettized = true;
        entry.mIndexBits = 4;
    } else {
        // Only direct-colour formats have channel masks worth reading. The alpha mask is
        // meaningful only when the pixel-format flag says so; otherwise mAlphaBits keeps its
        // default.
        entry.mRedBits = PixelFormat::MaskBits(pixels.dwRBitMask);
        entry.mGreenBits = PixelFormat::MaskBits(pixels.dwGBitMask);
        entry.mBlueBits = PixelFormat::MaskBits(pixels.dwBBitMask);
        if (pixels.dwFlags & DDPF_ALPHAPIXELS)
            entry.mAlphaBits = PixelFormat::MaskBits(pixels.dwRGBAlphaBitMask);
    }
    // The first format is the fallback and each palettised one replaces the choice, so the last
    // palettised format wins. For formats 16-bit, 8-bit indexed, 16-bit, the value goes 0, 1, 1.
    if (enumContext->preferred == -1 || entry.mPalettized)
        enumContext->preferred = index;
    ++*enumContext->count;
    return D3DENUMRET_OK;
}

// Returns the first device with this GUID that supports at least one of the given depths. The
// index may be null, and is left untouched when nothing matches.
bool Renderer::FindDevice(const GUID& guid, unsigned depthFlags, int* index)
{
    for (int i = 0; i < mDeviceCount; ++i) {
        if (mDevices[i].mGuid == guid && (mDevices[i].mDesc.dwDeviceRenderBitDepth & depthFlags) != 0) {
            if (index != nullptr)
                *index = i;
            return true;
        }
    }
    return false;
}

bool Renderer::ChooseDevice(int* index, unsigned depthFlags)
{
    // Tried in order of preference: hardware, then the RGB software device, then the ramp device.
    // A hardware device that lacks the depth falls through to the next.
    if (!mSoftwareRasterizer && FindDevice(IID_IDirect3DHALDevice, depthFlags, index))
        return true;
    if (FindDevice(IID_IDirect3DRGBDevice, depthFlags, index))
        return true;
    return FindDevice(IID_IDirect3DRampDevice, depthFlags, index);
}

bool Renderer::FindDisplayMode(int* index, int width, int height, int depth)
{
    for (int i = 0; i < mDisplayModeCount; ++i) {
        const DisplayMode& mode = mDisplayModes[i];
        if (mode.mBitDepth == depth && mode.mWidth == width && mode.mHeight == height) {
            if (index != nullptr)
                *index = i;
            return true;
        }
    }
    return false;
}

// Depends on the tables filled by EnumerateDisplayModes and EnumerateDirect3DDevices; with empty
// tables every request ends in an error. Either output pointer may be null.
void Renderer::PickDriverAndMode(int* device, int* mode, bool window, int width, int height, int depth)
{
    int deviceIndex = 0;
    if (window) {
        if (!mIsPrimary) {
            LogLine("Cannot render to a window when the DirectDraw device is not the primary.");
            THROW_RENDERER_ERROR("PickDriverAndMode()", 0);
        }
        // A window shares the desktop's pixel format, so the desktop depth decides and the
        // requested width, height and depth are ignored. The mode output is not written in this
        // case.
        if (!ChooseDevice(&deviceIndex, BitDepthToFlag(mDesktopDepth))) {
            LogLine("Cannot find a Direct3D device driver which is compatible with the current display depth.");
            THROW_RENDERER_ERROR("PickDriverAndMode()", 0);
        }
        if (device != nullptr)
            *device = deviceIndex;
        mCurrentDeviceIndex = deviceIndex;
        return;
    }
    if (!ChooseDevice(&deviceIndex, BitDepthToFlag(depth))) {
        LogLine("Cannot find a Direct3D device driver which is compatible with the requested display depth for "
                "fullscreen mode.");
        THROW_RENDERER_ERROR("PickDriverAndMode()", 0);
    }
    int modeIndex = 0;
    // The size and depth must match exactly; no nearest mode is tried. Outputs and
    // mCurrentDeviceIndex are set only after both searches succeed, so a failed request leaves the
    // earlier choice in place.
    if (!FindDisplayMode(&modeIndex, width, height, depth)) {
        LogLine("Cannot use the given display mode with the specified driver.");
        THROW_RENDERER_ERROR("PickDriverAndMode()", 0);
    }
    if (device != nullptr)
        *device = deviceIndex;
    if (mode != nullptr)
        *mode = modeIndex;
    // Only the device choice is stored here. The mode goes back through the pointer, and
    // mCurrentModeIndex is not changed.
    mCurrentDeviceIndex = deviceIndex;
}
