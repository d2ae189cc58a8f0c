// Device contexts of MemorySurface, over the GDI stand-in.
#include <cstring>

#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/MemoryPalette.h"
#include "platform/ddraw/MemorySurface.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/win32/Fonts.h"

namespace {

// Lowest byte first, for pixels of one to four bytes; WriteValue stores them in the same order.
uint32_t ReadValue(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void WriteValue(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Channel of a pixel widened to 8 bits (rounded, so that packing it again
// gives the same value).
int Expand(uint32_t pixel, DWORD mask)
{
    // Also keeps the division below away from a maximum of 0.
    if (mask == 0)
        return 0;
    // The largest value the channel can hold, 31 for the mask 0xF800.
    const uint32_t max = mask >> PixelFormat::MaskShift(mask);
    const uint32_t value = (pixel & mask) >> PixelFormat::MaskShift(mask);
    // Adding half the maximum rounds to nearest: 16 of 31 gives (16 * 255 + 15) / 31 = 132. The
    // 64-bit product leaves room for wide masks.
    return static_cast<int>((static_cast<uint64_t>(value) * 255 + max / 2) / max);
}

} // namespace

// Works on a copy: the surface is converted into a 32-bit bitmap selected into a new context, and
// CloseDC converts it back on release. Until then drawing through the context does not reach the
// surface's own pixels. Only one context can be open at a time, and on every failure past the null
// check the caller's handle is null.
HRESULT MemorySurface::GetDC(HDC* dc)
{
    if (dc == nullptr)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (HRESULT fault = FaultInjector::Get().Check("GetDC"))
        return fault;
    if (Lost())
        return DDERR_SURFACELOST;
    if (mDC != nullptr)
        return DDERR_SURFACEBUSY;
    if (mBits < 8 || (mCaps & DDSCAPS_ZBUFFER))
        return DDERR_CANTCREATEDC;

    HDC context = ::CreateCompatibleDC(nullptr);
    if (context == nullptr)
        return DDERR_CANTCREATEDC;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(mWidth);
    // A negative height makes the bitmap top-down, so its row y is the surface's row y. At 32 bits
    // its rows have no padding, which lets pixels be addressed as y * mWidth + x.
    info.bmiHeader.biHeight = -static_cast<LONG>(mHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(context, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        // The section may exist without a bits pointer, so it is freed separately before the
        // context.
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        DeleteDC(context);
        return DDERR_CANTCREATEDC;
    }
    // Kept because CloseDC has to select it back before the bitmap can be deleted.
    HGDIOBJ old = SelectObject(context, bitmap);

    auto* out = static_cast<uint32_t*>(bits);
    const int bytes = static_cast<int>(mBits / 8);
    const bool indexed = PixelFormat::IsPalettized(mFormat);
    for (DWORD y = 0; y < mHeight; ++y) {
        const uint8_t* row = mPixels.get() + static_cast<uint64_t>(y) * mPitch;
        for (DWORD x = 0; x < mWidth; ++x) {
            const uint32_t pixel = ReadValue(row + x * bytes, bytes);
            uint32_t rgb = 0;
            if (indexed) {
                // Without a palette, or with an index past its end, the pixel shows as black.
                if (mPalette != nullptr && pixel < static_cast<uint32_t>(mPalette->Size())) {
                    const PALETTEENTRY& e = mPalette->Entries()[pixel];
                    rgb = (static_cast<uint32_t>(e.peRed) << 16) | (static_cast<uint32_t>(e.peGreen) << 8) | e.peBlue;
                }
            } else {
                rgb = (static_cast<uint32_t>(Expand(pixel, mFormat.dwRBitMask)) << 16) |
                      (static_cast<uint32_t>(Expand(pixel, mFormat.dwGBitMask)) << 8) |
                      static_cast<uint32_t>(Expand(pixel, mFormat.dwBBitMask));
            }
            out[static_cast<uint64_t>(y) * mWidth + x] = rgb;
        }
    }
    // Set only once everything has succeeded, so a failed call leaves mDC null and GetDC can be
    // tried again.
    mDC = context;
    mDCBitmap = bitmap;
    mDCOldBitmap = old;
    mDCBits = out;
    *dc = context;
    return DD_OK;
}

// Accepts only the context GetDC handed out. A second release fails, since CloseDC has cleared mDC
// by then. Present follows the write-back, because the surface holds the drawing only after it.
HRESULT MemorySurface::ReleaseDC(HDC dc)
{
    if (dc == nullptr || dc != mDC)
        return DDERR_INVALIDPARAMS;
    CloseDC(true);
    Present();
    return DD_OK;
}

// Does nothing when no context is open. With writeBack false the drawing is discarded and only the
// GDI objects are freed.
void MemorySurface::CloseDC(bool writeBack)
{
    if (mDC == nullptr)
        return;
    // Every pixel is converted back, drawn on or not, as the bitmap does not record what changed.
    if (writeBack && mDCBits != nullptr) {
        const int bytes = static_cast<int>(mBits / 8);
        const bool indexed = PixelFormat::IsPalettized(mFormat);
        for (DWORD y = 0; y < mHeight; ++y) {
            uint8_t* row = mPixels.get() + static_cast<uint64_t>(y) * mPitch;
            for (DWORD x = 0; x < mWidth; ++x) {
                const uint32_t rgb = mDCBits[static_cast<uint64_t>(y) * mWidth + x];
                const int red = static_cast<int>((rgb >> 16) & 0xFF);
                const int green = static_cast<int>((rgb >> 8) & 0xFF);
                const int blue = static_cast<int>(rgb & 0xFF);
                if (indexed) {
                    // There is no entry to match without a palette, so the pixel keeps its old
                    // index.
                    if (mPalette == nullptr)
                        continue;
                    // Nearest entry; the first of equals wins.
                    int best = 1 << 30;
                    uint32_t index = 0;
                    for (int i = 0; i < mPalette->Size(); ++i) {
                        const PALETTEENTRY& e = mPalette->Entries()[i];
                        const int dr = red - e.peRed, dg = green - e.peGreen, db = blue - e.peBlue;
                        // At most 3 * 255 * 255 = 195075, far below the starting value of best, so
                        // the first entry is always taken as a candidate. An empty palette gives
                        // index 0.
                        const int distance = dr * dr + dg * dg + db * db;
                        if (distance < best) {
                            best = distance;
                            index = static_cast<uint32_t>(i);
                        }
                    }
                    WriteValue(row + x * bytes, bytes, index);
                } else {
                    // Bits outside the colour masks (alpha) keep their value.
                    const uint32_t old = ReadValue(row + x * bytes, bytes);
                    const DWORD colourMask = mFormat.dwRBitMask | mFormat.dwGBitMask | mFormat.dwBBitMask;
                    // With the alpha flag cleared, PackColor fills the colour channels only, and
                    // the kept bits can be combined with its result without disturbing them.
                    DDPIXELFORMAT opaque = mFormat;
                    opaque.dwFlags &= ~DDPF_ALPHAPIXELS;
                    const uint32_t packed = PixelFormat::PackColor(opaque, red, green, blue, 0);
                    WriteValue(row + x * bytes, bytes, (old & ~colourMask) | packed);
                }
            }
        }
    }
    // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
    // first, then the bitmap and the context are deleted.
    SelectObject(mDC, static_cast<HGDIOBJ>(mDCOldBitmap));
    DeleteObject(static_cast<HGDIOBJ>(mDCBitmap));
    DeleteDC(mDC);
    mDC = nullptr;
    mDCBitmap = nullptr;
    mDCOldBitmap = nullptr;
    mDCBits = nullptr;
}
