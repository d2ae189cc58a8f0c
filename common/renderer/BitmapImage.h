// A Windows BMP file in memory: 8-bit palettised or 24-bit, uncompressed.
// Read for textures, bitmaps and fonts; written for screenshots and surface
// dumps. Pixels are kept without row padding, top row first.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "platform/win32/WinTypes.h"

class BitmapImage
{
public:
    // Results of Read (and 1 also of Write).
    static constexpr int kOk = 0;
    static constexpr int kBadStream = 1;        // also bad planes, sizes, palette, truncation
    static constexpr int kBadBitCount = 2;
    static constexpr int kCompressed = 3;
    static constexpr int kNoMemory = 4;

    BitmapImage();
    ~BitmapImage();

    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;

    // Reads headers, palette (8-bit) and the rows that follow them; with an
    // info header larger than 40 bytes the palette follows the whole header
    // and the rows start at bfOffBits. Every header is checked against the
    // bytes the stream holds before anything is allocated; a file that
    // cannot hold what it claims is refused.
    int Read(std::istream& in);
    // Writes the headers as held, the palette (8-bit) and the pixel buffer
    // in buffer order; the caller fills the headers and orders the rows.
    int Write(std::ostream& out) const;

    // Bytes per pixel of the buffer: 1 for 8 bits, else 3.
    int BytesPerPixel() const { return mInfoHeader.biBitCount == 8 ? 1 : 3; }

    BITMAPFILEHEADER mFileHeader;
    BITMAPINFOHEADER mInfoHeader;
    int32_t mPaletteCount;
    RGBQUAD mPalette[256];
    // width x height x (1 or 3) bytes; 24-bit pixels as blue, green, red.
    std::vector<uint8_t> mPixels;
    bool mLoaded;
};
