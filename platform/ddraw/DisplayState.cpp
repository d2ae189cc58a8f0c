/*
 * Tracks one emulated display (cooperative level, mode, video memory use, primary surface and
 * handle tables) and copies the primary surface's pixels to a window. A mode change updates the
 * mode fields first, then raises the generation and loses the surfaces, and only then tells the
 * window side. Presentation runs on the thread that constructed the object; a call from another
 * thread leaves a pending flag, which PresentPendingPrimary later turns into a real presentation.
 * One mutex serves the memory count, the primary claim and the handle tables, while the separate
 * page mutex is held during presentation.
 */
#include "platform/ddraw/DisplayState.h"

#include <algorithm>
#include <vector>

#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/MemoryClipper.h"
#include "platform/ddraw/MemoryPalette.h"
#include "platform/ddraw/MemorySurface.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/sdl/Present.h"
#include "platform/win32/Window.h"

DisplayState::DisplayState(bool has3DHardware) : mHas3DHardware(has3DHardware)
{
}

DisplayState::~DisplayState() = default;

HRESULT DisplayState::SetCooperativeLevel(HWND window, DWORD flags)
{
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    // Exclusive and full screen must come together, and exactly one of exclusive and normal must
    // be given. Passing no flags fails too, because exclusive and normal are then both false and
    // so equal.
    if (exclusive != fullScreen || exclusive == normal)
        return DDERR_INVALIDPARAMS;
    if (exclusive && (window == nullptr || !IsWindow(window)))
        return DDERR_INVALIDPARAMS;
    // Exclusive mode was checked above, so a null window gets this far only with the normal level,
    // where it is accepted.
    if (window != nullptr && !IsWindow(window))
        return DDERR_INVALIDPARAMS;
    mCooperativeLevelSet = true;
    mExclusive = exclusive;
    mWindow = window;
    return DD_OK;
}

// Both callers store the new mode state before calling this, so whatever runs while surfaces are
// being lost already sees the new mode.
void DisplayState::ChangeMode()
{
    ++mModeGeneration;
    // Changing the display mode takes every surface's memory away.
    ObjectRegistry::LoseSurfaces(this);
}

HRESULT DisplayState::SetDisplayMode(DWORD width, DWORD height, DWORD bits)
{
    if (!mExclusive)
        return DDERR_NOEXCLUSIVEMODE;
    const std::vector<DisplayModeOffer> modes = DDrawSettings::Get().Modes();
    const bool offered = std::any_of(modes.begin(), modes.end(), [&](const DisplayModeOffer& m) {
        return m.width == width && m.height == height && m.bitsPerPixel == bits;
    });
    if (!offered)
        return DDERR_INVALIDMODE;
    // Setting the current mode again must stay without effect: going on would raise the generation
    // and take the memory of every surface for nothing.
    if (mModeSet && mModeWidth == width && mModeHeight == height && mModeBits == bits)
        return DD_OK;
    mModeSet = true;
    mModeWidth = width;
    mModeHeight = height;
    mModeBits = bits;
    ChangeMode();
    NotifyDisplayModeChanged(static_cast<int>(width), static_cast<int>(height));
    PresentSetFullScreen(mWindow, true, static_cast<int>(width), static_cast<int>(height));
    return DD_OK;
}

HRESULT DisplayState::RestoreDisplayMode()
{
    // With no mode set there is nothing to undo, so a second restore neither loses surfaces nor
    // touches the window.
    if (!mModeSet)
        return DD_OK;
    mModeSet = false;
    ChangeMode();
    NotifyDisplayModeChanged(0, 0);
    PresentSetFullScreen(mWindow, false, 0, 0);
    return DD_OK;
}

DWORD DisplayState::DisplayWidth() const
{
    return mModeSet ? mModeWidth : DDrawSettings::Get().DesktopWidth();
}

DWORD DisplayState::DisplayHeight() const
{
    return mModeSet ? mModeHeight : DDrawSettings::Get().DesktopHeight();
}

DDPIXELFORMAT DisplayState::DisplayFormat() const
{
    return mModeSet ? PixelFormat::ForDisplayDepth(mModeBits) : DDrawSettings::Get().DesktopFormat();
}

bool DisplayState::ReserveVideoMemory(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const uint64_t total = DDrawSettings::Get().VideoMemory();
    // Comparing with the remainder avoids a sum that could wrap, and the first test keeps the
    // subtraction from going below zero. With a total of 100 and 70 used, 30 more bytes fit and 31
    // are refused.
    if (mVideoMemoryUsed > total || bytes > total - mVideoMemoryUsed)
        return false;
    mVideoMemoryUsed += bytes;
    return true;
}

void DisplayState::ReturnVideoMemory(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Returning more than is reserved stops at zero instead of wrapping to a huge count.
    mVideoMemoryUsed = bytes > mVideoMemoryUsed ? 0 : mVideoMemoryUsed - bytes;
}

DWORD DisplayState::VideoMemoryTotal() const
{
    return DDrawSettings::Get().VideoMemory();
}

DWORD DisplayState::VideoMemoryFree() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const uint64_t total = DDrawSettings::Get().VideoMemory();
    // The total is read from the settings on each call, so it may be below the amount in use; that
    // reports 0 rather than a wrapped number.
    return mVideoMemoryUsed >= total ? 0 : static_cast<DWORD>(total - mVideoMemoryUsed);
}

bool DisplayState::ClaimPrimary(MemorySurface* surface)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The claim is exclusive until ReleasePrimary: even the surface that holds it gets false on a
    // second call.
    if (mPrimary != nullptr)
        return false;
    mPrimary = surface;
    return true;
}

void DisplayState::ReleasePrimary(MemorySurface* surface)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Only the holder clears the claim, so a surface that never obtained it can call this without
    // displacing the real primary.
    if (mPrimary == surface)
        mPrimary = nullptr;
}

bool DisplayState::PresentPendingPrimary()
{
    // On a foreign thread the flag is left set, so the request still waits for the presenting
    // thread.
    if (std::this_thread::get_id() != mPresentThread || !mPresentPending.load())
        return false;
    MemorySurface* primary = mPrimary;
    // The primary went away after the request was made; drop the request, or it would stay pending
    // with nothing to show.
    if (primary == nullptr) {
        mPresentPending.store(false);
        return false;
    }
    PresentPrimary(primary);
    return true;
}

void DisplayState::PresentPrimary(MemorySurface* primary)
{
    // This test comes before the page lock, so another thread only leaves its mark and does not
    // wait here for a presentation to end.
    if (std::this_thread::get_id() != mPresentThread) {
        mPresentPending.store(true);
        return;
    }
    std::lock_guard<std::recursive_mutex> pages(mPageMutex);
    // Cleared before the pixels are read: a change marked by another thread during the copy sets
    // the flag again and gets its own presentation instead of being lost.
    mPresentPending.store(false);
    HWND window = mWindow;
    // A window bound through the primary's clipper takes precedence over the one given to
    // SetCooperativeLevel.
    if (primary->Clipper() != nullptr && primary->Clipper()->Window() != nullptr)
        window = primary->Clipper()->Window();
    if (window == nullptr || !IsWindow(window))
        return;

    PresentImage image;
    const DDPIXELFORMAT& format = primary->Format();
    // Entries that the palette does not fill stay 0, which is black. That covers indices 16 to 255
    // of a 16-entry palette, and the whole table when the surface has no palette.
    uint32_t palette[256] = {};
    int bytesPerPixel = 2;
    switch (primary->BitsPerPixel()) {
    case 16:
        // A red mask of 0x7C00 covers bits 10 to 14, the 5-5-5 layout; any other 16-bit mask is
        // treated as 5-6-5.
        image.format = format.dwRBitMask == 0x7C00 ? PresentPixels::k555 : PresentPixels::k565;
        break;
    case 32:
        image.format = PresentPixels::kXrgb8888;
        bytesPerPixel = 4;
        break;
    case 8:
        image.format = PresentPixels::kPalette8;
        bytesPerPixel = 1;
        if (MemoryPalette* p = primary->Palette()) {
            for (int i = 0; i < p->Size(); ++i) {
                const PALETTEENTRY& e = p->Entries()[i];
                // Packs each entry as 0x00RRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
                palette[i] = (static_cast<uint32_t>(e.peRed) << 16) | (static_cast<uint32_t>(e.peGreen) << 8) |
                             e.peBlue;
            }
        }
        image.palette = palette;
        break;
    default:
        return;   // 24-bit displays are not offered
    }
    image.pitch = primary->Pitch();

    if (mExclusive && mModeSet) {
        image.pixels = primary->Pixels();
        image.width = static_cast<int>(primary->Width());
        image.height = static_cast<int>(primary->Height());
        PresentFrame(window, image, image.width, image.height, 0, 0);
        return;
    }
    // Windowed: the primary surface is the whole desktop; show the part that
    // lies under the window's client area.
    RECT client{};
    POINT origin{0, 0};
    // The primary covers the desktop, so the client area's screen position is also its position
    // within the primary's pixels.
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return;
    // Clips the client area to the primary. A 640x480 client at (-100, 50) on an 800x600 primary
    // gives left 0, right 540, top 50 and bottom 530, so a 540x480 image is shown.
    const int64_t left = std::max<int64_t>(0, origin.x);
    const int64_t top = std::max<int64_t>(0, origin.y);
    const int64_t right = std::min<int64_t>(primary->Width(), static_cast<int64_t>(origin.x) + client.right);
    const int64_t bottom = std::min<int64_t>(primary->Height(), static_cast<int64_t>(origin.y) + client.bottom);
    // The client area lies wholly off the primary or is empty, so there is nothing to draw.
    if (left >= right || top >= bottom)
        return;
    // Rows are stepped by the pitch, not by width times pixel size, since the two may differ; the
    // column offset is in bytes.
    image.pixels = primary->Pixels() + top * primary->Pitch() + left * bytesPerPixel;
    image.width = static_cast<int>(right - left);
    image.height = static_cast<int>(bottom - top);
    // The full client size goes along with the clipped image, plus the image's offset inside the
    // client area: (100, 0) in the example above.
    PresentFrame(window, image, client.right, client.bottom, static_cast<int>(left - origin.x),
                 static_cast<int>(top - origin.y));
}

DWORD DisplayState::AddTextureHandle(MemorySurface* surface)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Textures and materials draw from the same counter, so a number issued for one is not found
    // in the other's table. The table keeps a plain pointer, so the handle must be removed before
    // the surface is destroyed.
    const DWORD handle = mNextHandle++;
    mTextures[handle] = surface;
    return handle;
}

void DisplayState::RemoveTextureHandle(DWORD handle)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTextures.erase(handle);
}

MemorySurface* DisplayState::TextureFromHandle(DWORD handle) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mTextures.find(handle);
    // Handle 0, a removed handle and a material's handle all end up here as null.
    return it == mTextures.end() ? nullptr : it->second;
}

DWORD DisplayState::AddMaterialHandle(SoftwareMaterial* material)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const DWORD handle = mNextHandle++;
    mMaterials[handle] = material;
    return handle;
}

void DisplayState::RemoveMaterialHandle(DWORD handle)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mMaterials.erase(handle);
}

SoftwareMaterial* DisplayState::MaterialFromHandle(DWORD handle) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mMaterials.find(handle);
    return it == mMaterials.end() ? nullptr : it->second;
}
