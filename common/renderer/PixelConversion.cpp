/*
 * Turns surface format masks into shifts and scales, resizes raw pixel blocks and matches colours
 * to a palette. Shrinking averages blocks whose sizes come from BlockSpans, while growing repeats
 * source pixels. Both resizers treat a pixel as plain bytes, so they suit formats with whole-byte
 * channels, and both return an empty vector for unusable sizes or when memory runs out.
 */
#include "common/renderer/PixelConversion.h"

#include <bit>
#include <cstdlib>
#include <new>

namespace {

// The scale widens a channel towards 0..255. A red mask of 0xF800 gives shift 11 and a field
// maximum of 31, so the scale is 255 / 31 = 8 and full red becomes 248. An 8-bit channel gets
// scale 1.
void DecodeMask(DWORD mask, int& shift, int& scale)
{
    // A zero mask has 32 trailing zeros, which would make both the shift and the division below
    // undefined.
    if (mask == 0) {
        shift = 0;
        scale = 0;
        return;
    }
    shift = std::countr_zero(mask);
    scale = static_cast<int>(255u / (mask >> shift));
}

} // namespace

DecodedPixelFormat DecodePixelFormat(const DDSURFACEDESC& desc)
{
    DecodedPixelFormat f;
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
        f.mPalettized = true;
        f.mPaletteEntries = 256;
        f.mPaletteCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;
    } else if (pf.dwFlags & DDPF_PALETTEINDEXED4) {
        f.mPalettized = true;
        f.mPaletteEntries = 16;
        f.mPaletteCaps = DDPCAPS_4BIT;
    }
    f.mBitsPerPixel = static_cast<int>(pf.dwRGBBitCount);
    // Palettised formats keep shifts and scales of 0, since their pixels are indices rather than
    // channels.
    if (!f.mPalettized) {
        DecodeMask(pf.dwRBitMask, f.mRedShift, f.mRedScale);
        DecodeMask(pf.dwGBitMask, f.mGreenShift, f.mGreenScale);
        DecodeMask(pf.dwBBitMask, f.mBlueShift, f.mBlueScale);
        DecodeMask(pf.dwRGBAlphaBitMask, f.mAlphaShift, f.mAlphaScale);
    }
    return f;
}

uint32_t FloorPowerOfTwo(uint32_t n)
{
    // Covers 0, for which bit_floor would return 0.
    if (n < 2)
        return 1;
    return std::bit_floor(n);
}

std::vector<int> BlockSpans(int from, int to)
{
    std::vector<int> spans(static_cast<size_t>(to > 0 ? to : 0));
    // Integer accumulation: each destination row takes the source rows that
    // bring the accumulator past the next multiple of `to`.
    int64_t taken = 0;
    for (int i = 0; i < to; ++i) {
        // Spreading 5 rows over 3 gives running ends of 1, 3 and 5, so spans of 1, 2 and 2. The
        // last end equals `from`, so the spans add up to the source size. The 64-bit product
        // avoids overflow.
        const int64_t next = (static_cast<int64_t>(i) + 1) * from / to;
        spans[static_cast<size_t>(i)] = static_cast<int>(next - taken);
        taken = next;
    }
    return spans;
}

std::vector<uint8_t> ShrinkPixels(const uint8_t* pixels, int bytesPerPixel, int width, int height, int newWidth,
                                  int newHeight)
{
    std::vector<uint8_t> out;
    // Refusing larger sizes also means each span is at least 1, so blockSize below is never 0.
    if (!pixels || bytesPerPixel <= 0 || newWidth <= 0 || newHeight <= 0 || newWidth > width ||
        newHeight > height)
        return out;
    try {
        out.resize(static_cast<size_t>(newWidth) * newHeight * bytesPerPixel);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const std::vector<int> rows = BlockSpans(height, newHeight);
    const std::vector<int> cols = BlockSpans(width, newWidth);
    const size_t srcPitch = static_cast<size_t>(width) * bytesPerPixel;
    size_t sy = 0;
    uint8_t* dst = out.data();
    for (int y = 0; y < newHeight; ++y) {
        const int blockRows = rows[static_cast<size_t>(y)];
        size_t sx = 0;
        for (int x = 0; x < newWidth; ++x) {
            const int blockCols = cols[static_cast<size_t>(x)];
            const unsigned blockSize = static_cast<unsigned>(blockRows) * static_cast<unsigned>(blockCols);
            for (int c = 0; c < bytesPerPixel; ++c) {
                // Each sample is divided before it is added, so the sum cannot pass 255. The
                // divisions round down: four samples of 255 give 4 * 63 = 252.
                unsigned sum = 0;
                for (int by = 0; by < blockRows; ++by) {
                    const uint8_t* p = pixels + (sy + by) * srcPitch + (sx * bytesPerPixel) + c;
                    for (int bx = 0; bx < blockCols; ++bx, p += bytesPerPixel)
                        sum += *p / blockSize;
                }
                *dst++ = static_cast<uint8_t>(sum);
            }
            sx += static_cast<size_t>(blockCols);
        }
        sy += static_cast<size_t>(blockRows);
    }
    return out;
}

std::vector<uint8_t> GrowPixels(const uint8_t* pixels, int bytesPerPixel, int width, int height, int newWidth,
                                int newHeight)
{
    std::vector<uint8_t> out;
    if (!pixels || bytesPerPixel <= 0 || width <= 0 || height <= 0 || newWidth < width || newHeight < height)
        return out;
    try {
        out.resize(static_cast<size_t>(newWidth) * newHeight * bytesPerPixel);
    } catch (const std::bad_alloc&) {
        return {};
    }
    uint8_t* dst = out.data();
    for (int y = 0; y < newHeight; ++y) {
        // Rounding down picks the source row and stays below height. Growing 2 rows to 5 reads
        // rows 0, 0, 0, 1, 1.
        const int64_t sy = static_cast<int64_t>(y) * height / newHeight;
        for (int x = 0; x < newWidth; ++x) {
            const int64_t sx = static_cast<int64_t>(x) * width / newWidth;
            const uint8_t* src = pixels + (sy * width + sx) * bytesPerPixel;
            for (int c = 0; c < bytesPerPixel; ++c)
                *dst++ = src[c];
        }
    }
    return out;
}

int NearestPaletteIndex(const uint32_t* palette, uint32_t& colour)
{
    // The lambda keeps its own copy of the wanted colour. The top byte is ignored: 0x102030
    // against 0x112233 differs by 1 + 2 + 3 = 6.
    auto distance = [colour](uint32_t entry) {
        return std::abs(static_cast<int>((entry >> 16) & 0xFF) - static_cast<int>((colour >> 16) & 0xFF)) +
               std::abs(static_cast<int>((entry >> 8) & 0xFF) - static_cast<int>((colour >> 8) & 0xFF)) +
               std::abs(static_cast<int>(entry & 0xFF) - static_cast<int>(colour & 0xFF));
    };
    int best = 0;
    int bestDistance = distance(palette[0]);
    // The palette must have 256 entries. The search ends early on an exact match, and the strict
    // comparison below keeps the lower index on ties.
    for (int i = 1; i < 256 && bestDistance != 0; ++i) {
        const int d = distance(palette[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    // The whole entry is copied, including its top byte, which played no part in the match.
    colour = palette[best];
    return best;
}
