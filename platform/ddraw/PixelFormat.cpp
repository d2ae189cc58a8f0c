/*
 * Builds pixel format records and derives per-pixel facts from them. BitsPerPixel acts as the
 * gate: it returns 0 for a record it does not accept. MaskShift and MaskBits split a channel mask
 * into position and width, and PackColor uses both to place 8-bit channels. Nothing here keeps
 * state.
 */
#include "platform/ddraw/PixelFormat.h"

#include <bit>

namespace PixelFormat {

namespace {

// The alpha flag follows from the mask, so Rgb555 and Argb1555 share their colour masks and differ
// only in alpha.
DDPIXELFORMAT MakeRgb(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha)
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = red;
    f.dwGBitMask = green;
    f.dwBBitMask = blue;
    f.dwRGBAlphaBitMask = alpha;
    return f;
}

bool MaskFits(DWORD mask, DWORD bits)
{
    // Shifting a 32-bit value by 32 is undefined, so that depth is answered first; any mask fits
    // it.
    return bits >= 32 || (mask >> bits) == 0;
}

} // namespace

DDPIXELFORMAT Rgb565() { return MakeRgb(16, 0xF800, 0x07E0, 0x001F, 0); }
DDPIXELFORMAT Rgb555() { return MakeRgb(16, 0x7C00, 0x03E0, 0x001F, 0); }
DDPIXELFORMAT Argb1555() { return MakeRgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
DDPIXELFORMAT Argb4444() { return MakeRgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
DDPIXELFORMAT Rgb888() { return MakeRgb(24, 0xFF0000, 0x00FF00, 0x0000FF, 0); }
DDPIXELFORMAT Xrgb8888() { return MakeRgb(32, 0xFF0000, 0x00FF00, 0x0000FF, 0); }

DDPIXELFORMAT Palette8()
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    f.dwRGBBitCount = 8;
    return f;
}

DDPIXELFORMAT Palette4()
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED4;
    f.dwRGBBitCount = 4;
    return f;
}

DDPIXELFORMAT ZBuffer(DWORD bits)
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_ZBUFFER;
    f.dwRGBBitCount = bits;
    return f;
}

DDPIXELFORMAT ForDisplayDepth(DWORD bits)
{
    // Any depth not listed, not just 16, gets 5-6-5.
    switch (bits) {
    case 8: return Palette8();
    case 24: return Rgb888();
    case 32: return Xrgb8888();
    default: return Rgb565();
    }
}

DWORD BitsPerPixel(const DDPIXELFORMAT& format)
{
    const DWORD bits = format.dwRGBBitCount;
    if (format.dwFlags & DDPF_ZBUFFER)
        return (bits == 8 || bits == 16 || bits == 24 || bits == 32) ? bits : 0;
    // Palette formats carry DDPF_RGB as well, so the index flags must be tested before the RGB
    // rules.
    if (format.dwFlags & DDPF_PALETTEINDEXED8)
        return bits == 8 ? 8 : 0;
    if (format.dwFlags & DDPF_PALETTEINDEXED4)
        return bits == 4 ? 4 : 0;
    if (!(format.dwFlags & DDPF_RGB))
        return 0;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    // Without the alpha flag the alpha mask is ignored, and a leftover value there does not reject
    // the format.
    const DWORD alpha = (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0;
    if (!MaskFits(format.dwRBitMask, bits) || !MaskFits(format.dwGBitMask, bits) ||
        !MaskFits(format.dwBBitMask, bits) || !MaskFits(alpha, bits))
        return 0;
    return bits;
}

bool IsPalettized(const DDPIXELFORMAT& format)
{
    return (format.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) != 0;
}

uint64_t RowBytes(DWORD width, DWORD bitsPerPixel)
{
    // Rounds up to whole bytes: 5 pixels of 4 bits need (20 + 7) / 8 = 3. The 64-bit product
    // cannot overflow.
    return (static_cast<uint64_t>(width) * bitsPerPixel + 7) / 8;
}

int MaskShift(DWORD mask)
{
    // countr_zero gives 32 for 0, which would be an invalid shift count for callers.
    return mask == 0 ? 0 : std::countr_zero(mask);
}

int MaskBits(DWORD mask)
{
    // The mask 0x07E0 shifted by 5 is 0x3F, so 6 bits.
    return mask == 0 ? 0 : std::countr_one(mask >> MaskShift(mask));
}

DWORD PackColor(const DDPIXELFORMAT& format, int red, int green, int blue, int alpha)
{
    if (IsPalettized(format))
        return 0;
    auto channel = [](DWORD mask, int value) -> DWORD {
        if (mask == 0)
            return 0;
        if (value < 0)
            value = 0;
        if (value > 255)
            value = 255;
        const int shift = MaskShift(mask);
        const int bits = MaskBits(mask);
        // Narrow channels keep the top bits, without rounding: green 200 in 5-6-5 becomes 200 >> 2
        // = 50, then 50 << 5 = 0x640. Channels wider than 8 bits get zeros below.
        const DWORD scaled = bits >= 8 ? static_cast<DWORD>(value) << (bits - 8)
                                       : static_cast<DWORD>(value) >> (8 - bits);
        return (scaled << shift) & mask;
    };
    DWORD value = channel(format.dwRBitMask, red) | channel(format.dwGBitMask, green) |
                  channel(format.dwBBitMask, blue);
    if (format.dwFlags & DDPF_ALPHAPIXELS)
        value |= channel(format.dwRGBAlphaBitMask, alpha);
    return value;
}

} // namespace PixelFormat
