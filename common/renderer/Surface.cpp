/*
 * Wraps a DirectDraw surface with its size, origin, transparency and error tracing. Init creates
 * the surface and GetSurfaceDesc copies its real size into mWidth and mHeight, which the blits
 * rely on for their rectangles. Setting a transparent colour converts it to the surface's pixel
 * format and turns on source colour keying for later blits from this surface. Lock and Unlock work
 * as a pair through mLockedBits. Failed DirectDraw calls mostly end in a trace and a false result,
 * so callers must check the return value.
 */
#include "common/renderer/Surface.h"

#include <algorithm>
#include <cstring>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "core/LogStream.h"
#include "platform/win32/Fonts.h"

namespace {

bool HasInterface(const Surface* surface)
{
    return surface != nullptr && surface->mSurface != nullptr;
}

} // namespace

Surface::Surface() : mFileName()
{
    std::memset(&mDesc, 0, sizeof(mDesc));
}

Surface::~Surface()
{
    Unload();
}

// Gives up both interface pointers and nulls them, so that a second call, such as the destructor's
// after an explicit Unload, releases nothing twice.
void Surface::Release()
{
    if (mSurface3 != nullptr)
        mSurface3->Release();
    mSurface3 = nullptr;
    if (mSurface != nullptr)
        mSurface->Release();
    mSurface = nullptr;
}

void Surface::Unload()
{
    mHasAlpha = false;
    mTransparent = false;
    Release();
}

bool Surface::Init(int width, int height)
{
    // Starting from the back buffer's description gives the new surface the same pixel format. The
    // flags name just the fields that count, and the size and capabilities are then replaced.
    DDSURFACEDESC desc = gRenderer.mBackBuffer.mDesc;
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = width > 0 ? static_cast<DWORD>(width) : 0;
    desc.dwHeight = height > 0 ? static_cast<DWORD>(height) : 0;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    const HRESULT hr = gRenderer.CreateSurface(&desc, *this);
    if (FAILED(hr)) {
        RendererTrace("CreateSurface for texture failed (Init).", hr);
        return false;
    }
    // Fills mWidth and mHeight from the surface that was actually created.
    GetSurfaceDesc();
    return true;
}

bool Surface::SetTransparentValue(uint32_t value)
{
    if (mSurface3 == nullptr)
        return false;
    // Equal low and high ends make the key a single value, which must already be in the surface's
    // own pixel format.
    DDCOLORKEY key{value, value};
    const HRESULT hr = mSurface3->SetColorKey(DDCKEY_SRCBLT, &key);
    if (FAILED(hr)) {
        RendererTrace("Surface::SetTransparentValue", hr);
        return false;
    }
    // Set only once the key is in place, since the blits ask for source keying whenever this flag
    // is on.
    mTransparent = true;
    return true;
}

bool Surface::SetTransparentColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (!SetTransparentValue(ColorToValue(red, green, blue, alpha)))
        return false;
    // Remembers the colour as 0xAARRGGBB, independent of the surface format: red 255, green 0,
    // blue 255 and alpha 0 give 0x00FF00FF.
    mColorKey.mValue = (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
                       (static_cast<uint32_t>(green) << 8) | blue;
    return true;
}

// ---- blits -----------------------------------------------------------------------

bool Surface::BlitNoScaleNoClip(Surface* target, int x, int y)
{
    if (!HasInterface(this) || !HasInterface(target))
        return false;
    const DWORD flags = DDBLTFAST_WAIT | (mTransparent ? DDBLTFAST_SRCCOLORKEY : 0);
    // Summed in 64 bits so that a large position plus the origin cannot overflow before the range
    // checks.
    const int64_t tx = static_cast<int64_t>(x) + target->mOriginX;
    const int64_t ty = static_cast<int64_t>(y) + target->mOriginY;
    // A position left of or above the target cannot be expressed; BltFast
    // refuses it as lying outside the surface.
    const DWORD px = tx < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(std::min<int64_t>(tx, 0xFFFFFFFF));
    const DWORD py = ty < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(std::min<int64_t>(ty, 0xFFFFFFFF));
    const HRESULT hr = target->mSurface->BltFast(px, py, mSurface, nullptr, flags);
    if (FAILED(hr)) {
        RendererTrace("Surface::BlitNoScaleNoClip", hr);
        return false;
    }
    return true;
}

// Shared by the Blt-based methods. The caller must have checked that the target has an interface.
// Only option 1 passes an effects block, asking for a blit without tearing; other values add
// nothing.
HRESULT Surface::BltTo(Surface* target, RECT* dest, RECT* source, int option)
{
    DWORD flags = DDBLT_WAIT;
    if (mTransparent)
        flags |= DDBLT_KEYSRC;
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    if (option == 1) {
        flags |= DDBLT_DDFX;
        fx.dwDDFX = DDBLTFX_NOTEARING;
    }
    return target->mSurface->Blt(dest, mSurface, source, flags, option == 1 ? &fx : nullptr);
}

bool Surface::BlitNoScale(Surface* target, int x, int y, int option)
{
    if (!HasInterface(this) || !HasInterface(target))
        return false;
    RECT dest;
    dest.left = x + target->mOriginX;
    dest.top = y + target->mOriginY;
    // The destination has exactly this surface's size, so nothing is stretched. No clipping is
    // done here.
    dest.right = dest.left + mWidth;
    dest.bottom = dest.top + mHeight;
    const HRESULT hr = BltTo(target, &dest, nullptr, option);
    if (FAILED(hr)) {
        RendererTrace("Surface::BlitNoScale", hr);
        return false;
    }
    return true;
}

// Clips by hand, because BltFast does not clip. The steps run in order: fit the source rectangle
// to this surface, cut what falls left of or above the target, then trim the far edges. Here x and
// y are plain target pixels; neither surface's origin is added.
bool Surface::BlitFastClip(Surface* target, int x, int y, const RECT* sourceRect)
{
    if (!HasInterface(this) || !HasInterface(target))
        return false;
    int64_t left = 0, top = 0, right = mWidth, bottom = mHeight;
    if (sourceRect != nullptr) {
        left = sourceRect->left;
        top = sourceRect->top;
        right = sourceRect->right;
        bottom = sourceRect->bottom;
    }
    // The rectangle lies wholly left of or above this surface, or is empty there.
    if (right <= 0 || bottom <= 0)
        return false;
    int64_t px = x;
    int64_t py = y;
    // The source rectangle is kept inside this surface, and the part left of
    // or above the target is cut off, so the blit never reaches outside
    // either surface.
    if (left < 0) {
        // Moving the source edge in moves the destination by the same amount, so the remaining
        // pixels keep their place: left = -4 with x = 10 becomes left = 0 and px = 14.
        px -= left;
        left = 0;
    }
    if (top < 0) {
        py -= top;
        top = 0;
    }
    right = std::min<int64_t>(right, mWidth);
    bottom = std::min<int64_t>(bottom, mHeight);
    if (px < 0) {
        // Skips the source columns that would land left of the target: px = -5 with left = 0
        // becomes left = 5 and px = 0.
        left -= px;
        px = 0;
    }
    if (py < 0) {
        top -= py;
        py = 0;
    }
    if (left >= right || top >= bottom)
        return false;
    const int64_t targetWidth = target->mWidth;
    const int64_t targetHeight = target->mHeight;
    if (targetWidth <= 0 || targetHeight <= 0)
        return false;
    // Right and bottom: a blit starting at or beyond the far edge still
    // copies one column (row) at the last position.
    if (right - left + px > targetWidth) {
        right = targetWidth - px + left;
        if (right <= left)
            right = left + 1;
        if (px >= targetWidth)
            px = targetWidth - 1;
    }
    if (bottom - top + py > targetHeight) {
        bottom = targetHeight - py + top;
        if (bottom <= top)
            bottom = top + 1;
        if (py >= targetHeight)
            py = targetHeight - 1;
    }
    // By now the source is non-empty and inside this surface, and px and py lie inside the target,
    // so the narrowing casts lose nothing.
    RECT source{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                static_cast<LONG>(bottom)};
    const DWORD flags = DDBLTFAST_WAIT | (mTransparent ? DDBLTFAST_SRCCOLORKEY : 0);
    const HRESULT hr =
        target->mSurface->BltFast(static_cast<DWORD>(px), static_cast<DWORD>(py), mSurface, &source, flags);
    if (FAILED(hr)) {
        RendererTrace("Surface::BlitFastClip", hr);
        return false;
    }
    return true;
}

// Traces the failure and, when memory was lost, restores the target first and this surface only if
// that worked. The failed blit is not repeated, and restoring brings back the memory but not the
// picture.
void Surface::ReportBlitFailure(const char* text, HRESULT result, Surface* target)
{
    RendererTrace(text, result);
    if (result == DDERR_SURFACELOST && target->Restore())
        Restore();
}

bool Surface::BlitToRect(Surface* target, const RECT* destRect, int option)
{
    if (!HasInterface(target))
        return false;
    // The source is a rectangle of this surface's full size, shifted by its origin. A destination
    // of another size makes Blt stretch the picture.
    RECT source{mOriginX, mOriginY, mOriginX + mWidth, mOriginY + mHeight};
    RECT dest{};
    if (destRect != nullptr)
        dest = RECT{destRect->left + target->mOriginX, destRect->top + target->mOriginY,
                    destRect->right + target->mOriginX, destRect->bottom + target->mOriginY};
    const HRESULT hr = BltTo(target, destRect != nullptr ? &dest : nullptr, &source, option);
    if (FAILED(hr)) {
        ReportBlitFailure("Surface::BlitToRect", hr, target);
        return false;
    }
    return true;
}

bool Surface::BlitFromRectToRect(const RECT* sourceRect, Surface* target, const RECT* destRect, int option)
{
    if (!HasInterface(this) || !HasInterface(target))
        return false;
    RECT source{};
    if (sourceRect != nullptr)
        source = RECT{sourceRect->left + mOriginX, sourceRect->top + mOriginY, sourceRect->right + mOriginX,
                      sourceRect->bottom + mOriginY};
    RECT dest{};
    if (destRect != nullptr)
        dest = RECT{destRect->left + target->mOriginX, destRect->top + target->mOriginY,
                    destRect->right + target->mOriginX, destRect->bottom + target->mOriginY};
    // A null rectangle stands for the whole surface on its side, and the origin then plays no
    // part. Differing sizes are stretched.
    const HRESULT hr =
        BltTo(target, destRect != nullptr ? &dest : nullptr, sourceRect != nullptr ? &source : nullptr, option);
    if (FAILED(hr)) {
        ReportBlitFailure("Surface::BlitFromRectToRect", hr, target);
        return false;
    }
    return true;
}

// ---- locks, descriptions, fills ----------------------------------------------------

bool Surface::Lock(void** bits, DDSURFACEDESC* desc)
{
    if (mSurface == nullptr)
        return false;
    DDSURFACEDESC local;
    DDSURFACEDESC* d = desc != nullptr ? desc : &local;
    // DirectDraw requires dwSize to be set before the call. The local description stands in when
    // the caller wants none.
    std::memset(d, 0, sizeof(DDSURFACEDESC));
    d->dwSize = sizeof(DDSURFACEDESC);
    const HRESULT hr = mSurface->Lock(nullptr, d, DDLOCK_WAIT, nullptr);
    if (FAILED(hr)) {
        RendererTrace("Surface::Lock", hr);
        return false;
    }
    // Kept for Unlock. There is room for one address, so a second Lock before Unlock replaces the
    // first.
    mLockedBits = d->lpSurface;
    if (bits != nullptr)
        *bits = d->lpSurface;
    return true;
}

bool Surface::Unlock()
{
    if (mSurface == nullptr)
        return false;
    const HRESULT hr = mSurface->Unlock(mLockedBits);
    if (FAILED(hr)) {
        RendererTrace("Surface::Unlock", hr);
        return false;
    }
    // Cleared only on success; after a failed unlock the address remains for another try.
    mLockedBits = nullptr;
    return true;
}

bool Surface::GetSurfaceDesc()
{
    if (mSurface == nullptr)
        return false;
    std::memset(&mDesc, 0, sizeof(mDesc));
    mDesc.dwSize = sizeof(DDSURFACEDESC);
    const HRESULT hr = mSurface->GetSurfaceDesc(&mDesc);
    if (FAILED(hr)) {
        RendererTrace("Surface::GetSurfaceDesc", hr);
        return false;
    }
    // Reached only when the query succeeds, so a failure leaves the previous width and height in
    // place.
    mWidth = static_cast<int32_t>(mDesc.dwWidth);
    mHeight = static_cast<int32_t>(mDesc.dwHeight);
    return true;
}

bool Surface::IsRGB()
{
    // A surface whose description cannot be read also counts as not RGB.
    return GetSurfaceDesc() && !(mDesc.ddpfPixelFormat.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4));
}

// Converts a colour to the raw pixel value of this surface: the nearest palette index for
// palettised formats, packed bits otherwise. A failure returns 0, which is also a valid value, so
// the caller cannot tell the two apart.
uint32_t Surface::ColorToValue(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (!GetSurfaceDesc())
        return 0;
    const DDPIXELFORMAT& format = mDesc.ddpfPixelFormat;
    if (format.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) {
        IDirectDrawPalette* palette = nullptr;
        if (FAILED(mSurface->GetPalette(&palette)) || palette == nullptr)
            return 0;
        DWORD caps = 0;
        palette->GetCaps(&caps);
        const DWORD count = (caps & DDPCAPS_8BIT) ? 256 : 16;
        PALETTEENTRY entries[256];
        const HRESULT hr = palette->GetEntries(0, 0, count, entries);
        palette->Release();
        if (FAILED(hr))
            return 0;
        // One more than the largest possible squared distance, 3 * 255 * 255 = 195075, so the
        // first entry is always accepted. The strict comparison below keeps the lowest index on a
        // tie.
        int32_t best = 195076;
        uint32_t index = 0;
        for (DWORD i = 0; i < count; ++i) {
            const int32_t dr = static_cast<int32_t>(red) - entries[i].peRed;
            const int32_t dg = static_cast<int32_t>(green) - entries[i].peGreen;
            const int32_t db = static_cast<int32_t>(blue) - entries[i].peBlue;
            const int32_t distance = dr * dr + dg * dg + db * db;
            if (distance < best) {
                best = distance;
                index = i;
            }
        }
        return index;
    }
    switch (format.dwRGBBitCount) {
    case 8:
        // Packs three bits of red, three of green and two of blue; white gives 224 + 28 + 3 = 255.
        return (red & 0xE0u) + ((static_cast<uint32_t>(green) >> 5) << 2) + (static_cast<uint32_t>(blue) >> 6);
    case 16: {
        auto channel = [](DWORD mask, uint8_t value) -> uint32_t {
            // An empty mask has no set bit, so the search below would never find one.
            if (mask == 0)
                return 0;
            int shift = 0;
            while (((mask >> shift) & 1u) == 0)
                ++shift;
            // A channel wider than 8 bits would make the scale 0.
            const uint32_t scale = std::max<uint32_t>(1, 255u / (mask >> shift));
            // For a green mask of 0x07E0 the shift is 5 and the scale 255 / 63 = 4, so 200 becomes
            // 50 and is stored as 50 << 5 = 1600. With a one-bit alpha the scale is 255, so only
            // alpha 255 sets the bit.
            return (value / scale) << shift;
        };
        uint32_t value = channel(format.dwRBitMask, red) + channel(format.dwGBitMask, green) +
                         channel(format.dwBBitMask, blue);
        if (format.dwRGBAlphaBitMask != 0)
            value += channel(format.dwRGBAlphaBitMask, alpha);
        return value;
    }
    case 24:
        return (static_cast<uint32_t>(red) << 16) + (static_cast<uint32_t>(green) << 8) + blue;
    default:
        gLogStream << "ColorToValue() : Unknown bit depth (" << format.dwRGBBitCount << ")" << "\n";
        gLogStream.Flush();
        return 0;
    }
}

// The value must be in the surface's own format, as ColorToValue returns it. A null rectangle
// fills the whole surface, and the origin is not added.
bool Surface::Fill(const RECT* rect, uint32_t value)
{
    if (mSurface == nullptr)
        return false;
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = value;
    RECT area{};
    if (rect != nullptr)
        area = *rect;
    const HRESULT hr = mSurface->Blt(rect != nullptr ? &area : nullptr, nullptr, nullptr,
                                     DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_WAIT, &fx);
    if (FAILED(hr)) {
        RendererTrace("Surface::Fill", hr);
        return false;
    }
    return true;
}

bool Surface::Restore()
{
    if (mSurface == nullptr)
        return false;
    const HRESULT hr = mSurface->Restore();
    if (FAILED(hr)) {
        RendererTrace("Surface::Restore", hr);
        return false;
    }
    return true;
}

// Returns a memory device context matching the surface, which the caller must delete. The
// surface's own context is needed only as a model and is released at once, since the surface stays
// locked while it is held.
HDC Surface::CreateCompatibleDC()
{
    if (mSurface == nullptr)
        return nullptr;
    HDC surfaceDC = nullptr;
    if (FAILED(mSurface->GetDC(&surfaceDC)) || surfaceDC == nullptr)
        return nullptr;
    // The leading colons pick the Windows function; without them the name would find this method.
    HDC dc = ::CreateCompatibleDC(surfaceDC);
    mSurface->ReleaseDC(surfaceDC);
    return dc;
}
