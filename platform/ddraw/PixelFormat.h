// Helpers for DDPIXELFORMAT records: the formats the stand-in offers and the
// per-pixel facts every surface operation needs.
#pragma once

#include "platform/ddraw/DDraw.h"

namespace PixelFormat {

DDPIXELFORMAT Rgb565();
DDPIXELFORMAT Rgb555();
DDPIXELFORMAT Argb1555();
DDPIXELFORMAT Argb4444();
DDPIXELFORMAT Rgb888();     // 24 bits
DDPIXELFORMAT Xrgb8888();   // 32 bits
DDPIXELFORMAT Palette8();
DDPIXELFORMAT Palette4();
DDPIXELFORMAT ZBuffer(DWORD bits);

// The format of a display mode of this depth (16 bits: 5-6-5).
DDPIXELFORMAT ForDisplayDepth(DWORD bits);

// Bits per pixel of a valid format, 0 for a format the stand-in cannot
// store (unknown flags, odd bit counts, masks outside the pixel).
DWORD BitsPerPixel(const DDPIXELFORMAT& format);

bool IsPalettized(const DDPIXELFORMAT& format);

// Row length in bytes of a surface of this width and depth (rows are packed:
// the pitch is exactly the row length).
uint64_t RowBytes(DWORD width, DWORD bitsPerPixel);

// Number of trailing zero bits of a mask (0 for a mask of 0).
int MaskShift(DWORD mask);
// Length of the run of one bits after the trailing zeros.
int MaskBits(DWORD mask);

// The pixel value of an 8-bit-per-channel colour in an RGB format (alpha
// used when the format has an alpha mask). Palettised formats give 0.
DWORD PackColor(const DDPIXELFORMAT& format, int red, int green, int blue, int alpha);

} // namespace PixelFormat
