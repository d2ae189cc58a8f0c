// Pixel helpers shared by the image loaders: the facts of a surface's pixel
// format, power-of-two sizes, shrinking raw pixels and palette look-up.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw/DDraw.h"

struct DecodedPixelFormat
{
    bool mPalettized = false;
    int mPaletteEntries = 0;     // 256 or 16 when palettised
    DWORD mPaletteCaps = 0;      // caps for the palette of such a surface
    int mBitsPerPixel = 0;
    // Per channel: trailing zero bits of the mask, and 255 / (mask >> shift);
    // both 0 for a mask of 0.
    int mRedShift = 0;
    int mRedScale = 0;
    int mGreenShift = 0;
    int mGreenScale = 0;
    int mBlueShift = 0;
    int mBlueScale = 0;
    int mAlphaShift = 0;
    int mAlphaScale = 0;
};

DecodedPixelFormat DecodePixelFormat(const DDSURFACEDESC& desc);

// The largest power of two not above n; 1 for n below 2.
uint32_t FloorPowerOfTwo(uint32_t n);

// Box-filters raw pixels (every byte of a pixel alike) to a size not larger
// than the source; empty when the size grows or is not positive.
std::vector<uint8_t> ShrinkPixels(const uint8_t* pixels, int bytesPerPixel, int width, int height, int newWidth,
                                  int newHeight);

// Repeats raw pixels up to a size not smaller than the source; empty when
// the size shrinks or is not positive.
std::vector<uint8_t> GrowPixels(const uint8_t* pixels, int bytesPerPixel, int width, int height, int newWidth,
                                int newHeight);

// Index of the palette entry nearest to colour (0x00RRGGBB) by the sum of
// absolute channel differences, the lower index on ties; colour becomes the
// chosen entry's colour.
int NearestPaletteIndex(const uint32_t* palette, uint32_t& colour);

// The source rows (or columns) that fall into each destination row when
// `from` rows are spread over `to` rows: floor((i+1)*from/to) - floor(i*from/to).
std::vector<int> BlockSpans(int from, int to);
