// Conversion of a presented frame into the 32-bit pixels of the window's
// texture. Kept apart from the SDL code so it runs (and is measured) without
// a display.
#pragma once

#include <cstdint>

enum class PresentPixels
{
    k565,        // 16-bit, red in bits 15-11
    k555,        // 16-bit, red in bits 14-10
    kXrgb8888,   // 32-bit
    kPalette8,   // 8-bit indices into `palette`
};

struct PresentImage
{
    const void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;   // bytes from one row to the next
    PresentPixels format = PresentPixels::k565;
    const uint32_t* palette = nullptr;   // 256 XRGB entries for kPalette8
};

// Writes width x height XRGB8888 pixels (alpha byte 0xFF) to `out`, rows
// `outPitch` bytes apart. Channels are widened by repeating their top bits,
// so full intensity stays full (31 -> 255). A palettised image without a
// palette comes out black.
void ConvertToXrgb8888(const PresentImage& image, uint32_t* out, int outPitch);
