/*
 * Reads an uncompressed BMP from a stream into headers, palette and tightly packed rows, and
 * writes those members out again. Read takes the 54 header bytes first, validates them, and works
 * out in 64 bits how much the palette, any gap and the rows need before it allocates the pixels.
 * mLoaded turns true only once the last row is in. Write relies on the headers and the pixel
 * buffer agreeing, and refuses when the buffer is smaller than the headers claim.
 */
#include "common/renderer/BitmapImage.h"

#include <cstring>
#include <new>

#include "common/renderer/ImageStream.h"
#include "core/LogStream.h"

using namespace ImageStream;

namespace {

// The file header and the classic info header.
constexpr int64_t kInfoHeaderSize = 40;
// bfOffBits counts from the start of the file; Read subtracts these 54 bytes to get an offset from
// the point it has reached.
constexpr int64_t kHeadersSize = 14 + kInfoHeaderSize;

// Hands the given code back after logging, so that a check can log and leave in a single return.
int Refuse(const char* why, int result)
{
    gLogStream << "BitmapImage::Read() failed: " << why << "\n";
    gLogStream.Flush();
    return result;
}

} // namespace

BitmapImage::BitmapImage() : mFileHeader{}, mInfoHeader{}, mPaletteCount(0), mPalette{}, mLoaded(false) {}

BitmapImage::~BitmapImage() = default;

int BitmapImage::Read(std::istream& in)
{
    // A stream that is bad or empty at entry changes nothing, not even mLoaded.
    if (!in.good() || in.peek() == std::char_traits<char>::eof())
        return kBadStream;
    mLoaded = false;

    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    // Fields are read one at a time in file order, so struct padding plays no part; the chain
    // stops at the first read that fails.
    bool ok = ReadU16(in, file.bfType) && ReadU32(in, file.bfSize) && ReadU16(in, file.bfReserved1) &&
              ReadU16(in, file.bfReserved2) && ReadU32(in, file.bfOffBits);
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t xPels = 0;
    uint32_t yPels = 0;
    ok = ok && ReadU32(in, info.biSize) && ReadU32(in, width) && ReadU32(in, height) &&
         ReadU16(in, info.biPlanes) && ReadU16(in, info.biBitCount) && ReadU32(in, info.biCompression) &&
         ReadU32(in, info.biSizeImage) && ReadU32(in, xPels) && ReadU32(in, yPels) &&
         ReadU32(in, info.biClrUsed) && ReadU32(in, info.biClrImportant);
    if (!ok)
        return Refuse("short header", kBadStream);
    info.biWidth = static_cast<LONG>(width);
    info.biHeight = static_cast<LONG>(height);
    info.biXPelsPerMeter = static_cast<LONG>(xPels);
    info.biYPelsPerMeter = static_cast<LONG>(yPels);
    // Stored before the checks below, so after a refusal the headers describe the refused file.
    // Only mLoaded tells whether the pixels belong to them.
    mFileHeader = file;
    mInfoHeader = info;

    if (info.biPlanes != 1)
        return kBadStream;
    if (info.biBitCount != 8 && info.biBitCount != 24)
        return kBadBitCount;
    if (info.biCompression != BI_RGB)
        return kCompressed;
    // Top-down files (negative height) and empty images are not taken.
    if (info.biWidth <= 0 || info.biHeight <= 0 || info.biWidth > kMaxImageSide ||
        info.biHeight > kMaxImageSide)
        return Refuse("image size not supported", kBadStream);

    const int64_t w = info.biWidth;
    const int64_t h = info.biHeight;
    const int64_t bytesPerPixel = info.biBitCount == 8 ? 1 : 3;
    if (info.biSizeImage == 0)
        mInfoHeader.biSizeImage = static_cast<DWORD>(((w + 3) & ~int64_t(3)) * h * bytesPerPixel);

    int64_t paletteCount = 0;
    if (info.biBitCount == 8) {
        // mPalette has 256 slots; a count of 0 in an 8-bit file stands for all of them.
        if (info.biClrUsed > 256)
            return Refuse("more than 256 palette entries", kBadStream);
        paletteCount = info.biClrUsed == 0 ? 256 : info.biClrUsed;
    }

    const int64_t rowBytes = w * bytesPerPixel;
    // The stride only decides whether rows are padded; the amount follows from the row length. An
    // 8-bit image of 5 x 2 with no biSizeImage gets 16, so stride 8 and padding 3. A stated
    // biSizeImage of 10 gives stride 5 and no padding.
    const int64_t stride = static_cast<int64_t>(mInfoHeader.biSizeImage) / h;
    const int64_t padding = stride > rowBytes ? (4 - rowBytes % 4) % 4 : 0;
    const int64_t remaining = RemainingBytes(in);
    if (remaining < 0)
        return Refuse("stream size unknown", kBadStream);
    int64_t extraHeader = 0;
    int64_t gap = 0;
    if (info.biSize > kInfoHeaderSize) {
        // Larger headers (108 and 124 bytes, as ImageMagick writes) are
        // followed by the palette, and the rows start at bfOffBits. A
        // 40-byte header keeps its rows right after the palette, whatever
        // bfOffBits says.
        extraHeader = static_cast<int64_t>(info.biSize) - kInfoHeaderSize;
        const int64_t rowsAt = static_cast<int64_t>(file.bfOffBits) - kHeadersSize;
        if (rowsAt > remaining)
            return Refuse("pixel offset outside the file", kBadStream);
        // With a 124-byte header, 256 colours and bfOffBits 1162, rowsAt is 1108 and 1108 - 84 -
        // 1024 leaves a gap of 0. An offset that points into the header or palette comes out
        // negative.
        gap = rowsAt - extraHeader - paletteCount * 4;
        if (gap < 0)
            return Refuse("pixel offset inside the headers", kBadStream);
    }
    // The last row's padding may be missing; everything else must be there.
    const int64_t needed = extraHeader + paletteCount * 4 + gap + h * rowBytes + (h - 1) * padding;
    // The padded 5 x 2 image with a full palette and a 40-byte header needs 1024 + 10 + 3 = 1037
    // bytes.
    if (remaining < needed)
        return Refuse("file too short for its header", kBadStream);
    in.ignore(static_cast<std::streamsize>(extraHeader));

    mPaletteCount = static_cast<int32_t>(paletteCount);
    std::memset(mPalette, 0, sizeof(mPalette));
    for (int64_t i = 0; i < paletteCount; ++i) {
        uint8_t quad[4];
        if (!ReadBytes(in, quad, 4))
            return Refuse("short palette", kBadStream);
        // The file order blue, green, red, reserved is also the member order of RGBQUAD.
        mPalette[i] = RGBQUAD{quad[0], quad[1], quad[2], quad[3]};
    }

    in.ignore(static_cast<std::streamsize>(gap));

    // The old buffer is given up first, so that the old and new pixels need not fit in memory
    // together.
    mPixels.clear();
    mPixels.shrink_to_fit();
    try {
        mPixels.resize(static_cast<size_t>(h * rowBytes));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }

    for (int64_t i = 0; i < h; ++i) {
        // The file stores the bottom row first, so row i goes to h - 1 - i: with two rows of 5
        // bytes the first one lands at offset 5.
        uint8_t* row = mPixels.data() + (h - 1 - i) * rowBytes;
        if (!ReadBytes(in, row, rowBytes)) {
            mPixels.clear();
            return Refuse("short pixel rows", kBadStream);
        }
        if (padding > 0 && i + 1 < h)
            in.ignore(padding);
    }
    // The last row's padding is skipped only if present, which leaves the stream just behind the
    // image.
    if (padding > 0 && in.peek() != std::char_traits<char>::eof())
        in.ignore(padding);

    mLoaded = true;
    return kOk;
}

int BitmapImage::Write(std::ostream& out) const
{
    if (!out.good())
        return kBadStream;
    const BITMAPINFOHEADER& info = mInfoHeader;
    if (info.biWidth < 0 || info.biHeight < 0 || mPaletteCount < 0 || mPaletteCount > 256)
        return kBadStream;
    // Two factors below 2^31 and one of at most 3 stay under 2^64, so the product cannot wrap and
    // slip past the size test.
    const uint64_t pixelBytes = static_cast<uint64_t>(info.biWidth) * static_cast<uint64_t>(info.biHeight) *
                                static_cast<uint64_t>(BytesPerPixel());
    // Never write past the buffer, whatever the headers say.
    if (pixelBytes > mPixels.size())
        return kBadStream;

    // Stream errors stick, so the one check at the end covers all the writes from here on.
    WriteU16(out, mFileHeader.bfType);
    WriteU32(out, mFileHeader.bfSize);
    WriteU16(out, mFileHeader.bfReserved1);
    WriteU16(out, mFileHeader.bfReserved2);
    WriteU32(out, mFileHeader.bfOffBits);

    WriteU32(out, info.biSize);
    WriteI32(out, info.biWidth);
    WriteI32(out, info.biHeight);
    WriteU16(out, info.biPlanes);
    WriteU16(out, info.biBitCount);
    WriteU32(out, info.biCompression);
    WriteU32(out, info.biSizeImage);
    WriteI32(out, info.biXPelsPerMeter);
    WriteI32(out, info.biYPelsPerMeter);
    WriteU32(out, info.biClrUsed);
    WriteU32(out, info.biClrImportant);

    if (info.biBitCount == 8) {
        // Counted by mPaletteCount, since Read leaves a biClrUsed of 0 in the header while holding
        // 256 entries.
        for (int32_t i = 0; i < mPaletteCount; ++i) {
            const RGBQUAD& q = mPalette[i];
            const char quad[4] = {static_cast<char>(q.rgbBlue), static_cast<char>(q.rgbGreen),
                                  static_cast<char>(q.rgbRed), static_cast<char>(q.rgbReserved)};
            out.write(quad, 4);
        }
    }
    if (pixelBytes > 0)
        out.write(reinterpret_cast<const char*>(mPixels.data()), static_cast<std::streamsize>(pixelBytes));
    // A failed write is a failure, not a success.
    return out.good() ? kOk : kBadStream;
}
