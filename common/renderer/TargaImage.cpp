/*
 * Turns a 32-bit Targa stream into a block of pixels in memory. Read first checks the header, and
 * the bytes left against the image size, and only then touches the members, so a refused header
 * leaves the object as it was. After that it stores the colour map, pulls the pixel stream into
 * one buffer and unpacks it row by row, with plain and run-length coded data sharing one loop.
 * Each refusal goes out through Fail, which logs the reason and returns false.
 */
#include "common/renderer/TargaImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/renderer/ImageStream.h"
#include "core/LogStream.h"

using namespace ImageStream;

namespace {

constexpr int kTrueColor = 2;
// Coded image types are the plain ones plus this offset: type 10 less 8 is type 2, so one test
// serves both.
constexpr int kRunLengthOffset = 8;
// The fewest file bytes that can fill 128 pixels: one run packet.
constexpr int64_t kMinRunBytes = 5;
constexpr int64_t kMaxRunPixels = 128;

} // namespace

TargaImage::TargaImage()
    : mWidth(0),
      mHeight(0),
      mRowKind(0),
      mCurrentRow(0),
      mPixelsDone(0),
      mPacketCount(0),
      mBytesPerPixel(0),
      mRunLengthCoded(false),
      mBottomUp(false),
      mColorMap{},
      mColorMapLength(0)
{
}

TargaImage::~TargaImage() = default;

bool TargaImage::Fail(const char* why)
{
    gLogStream << "TargaImage::Read() failed: " << why << "\n";
    gLogStream.Flush();
    return false;
}

bool TargaImage::Read(std::istream& in)
{
    uint8_t header[18];
    if (!in.good() || !ReadBytes(in, header, sizeof(header)))
        return Fail("short header");

    const int idLength = header[0];
    const int colorMapType = header[1];
    int imageType = header[2];
    const int firstEntry = header[3] | (header[4] << 8);
    const int mapLength = header[5] | (header[6] << 8);
    const int entrySize = header[7];
    const int width = header[12] | (header[13] << 8);
    const int height = header[14] | (header[15] << 8);
    const int depth = header[16];
    const int descriptor = header[17];

    if (colorMapType > 1 || (colorMapType == 1 && mapLength == 0))
        return Fail("bad colour map type");
    bool runLength = false;
    if (imageType > kRunLengthOffset) {
        runLength = true;
        imageType -= kRunLengthOffset;
    }
    if (imageType != kTrueColor)
        return Fail("not a true-colour image");
    // mColorMap has 256 rows; the limit keeps the fill loop below inside it.
    if (mapLength > 256)
        return Fail("colour map too long");
    // Only a depth of 32 gets past this, and the decoding loop relies on it by stepping four bytes
    // a pixel.
    if (depth % 8 != 0 || depth / 8 < 1 || depth / 8 > 4 || depth / 8 != 4)
        return Fail("pixel depth is not 32 bits");
    if ((descriptor & 0xC0) != 0)
        return Fail("interleaved rows");
    if (mapLength > 0 && (firstEntry != 0 || entrySize != 24))
        return Fail("colour map entries are not 24 bits");
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return Fail("image size not supported");

    const int64_t pixelCount = static_cast<int64_t>(width) * height;
    const int64_t remaining = RemainingBytes(in);
    const int64_t prefix = idLength + static_cast<int64_t>(mapLength) * 3;
    if (remaining < prefix)
        return Fail("file too short for its header");
    // A coded image of 300 pixels rounds up to three packets, so fewer than 15 bytes cannot fill
    // it; a plain one needs at least 1200.
    const int64_t dataBytes = remaining - prefix;
    // A coded file needs at least one run packet per 128 pixels.
    const int64_t leastBytes =
        runLength ? (pixelCount + kMaxRunPixels - 1) / kMaxRunPixels * kMinRunBytes : pixelCount * 4;
    if (dataBytes < leastBytes)
        return Fail("file too short for its image size");

    mWidth = width;
    mHeight = height;
    mRowKind = 3;
    mBytesPerPixel = depth / 8;
    mRunLengthCoded = runLength;
    // A clear 0x20 bit means the file starts with the bottom row.
    mBottomUp = (descriptor & 0x20) == 0;
    mColorMapLength = mapLength;
    mCurrentRow = 0;
    mPixelsDone = 0;
    mPacketCount = 0;

    in.ignore(idLength);
    std::memset(mColorMap, 0, sizeof(mColorMap));
    for (int i = 0; i < mapLength; ++i) {
        uint8_t bgr[3];
        if (!ReadBytes(in, bgr, 3))
            return Fail("short colour map");
        mColorMap[i][0] = bgr[2];
        mColorMap[i][1] = bgr[1];
        mColorMap[i][2] = bgr[0];
        mColorMap[i][3] = 0;
    }

    // The pixel stream, at most as long as the image can use.
    const int64_t streamBytes = std::min(dataBytes, runLength ? pixelCount * 5 : pixelCount * 4);
    // Coded data is longest when each pixel has a packet of its own, five bytes apiece, hence the
    // cap: 100 pixels take at most 500 bytes, and whatever follows stays unread.
    std::vector<uint8_t> data;
    try {
        mPixels.assign(static_cast<size_t>(pixelCount * 4), 0);
        data.resize(static_cast<size_t>(streamBytes));
    } catch (const std::bad_alloc&) {
        mPixels.clear();
        return Fail("out of memory");
    }
    if (!ReadBytes(in, data.data(), streamBytes)) {
        mPixels.clear();
        return Fail("short pixel data");
    }

    const uint8_t* src = data.data();
    const uint8_t* const srcEnd = src + data.size();
    // Kept outside the row loop together with runPixel, because a run that crosses a row end must
    // still know its colour.
    bool run = false;
    uint8_t runPixel[4] = {};
    for (mCurrentRow = 0; mCurrentRow < height; ++mCurrentRow) {
        // With four rows stored bottom first, file row 0 goes to memory row 3 and file row 3 to
        // memory row 0.
        const int memoryRow = mBottomUp ? height - 1 - mCurrentRow : mCurrentRow;
        uint8_t* dst = mPixels.data() + static_cast<size_t>(memoryRow) * width * 4;
        for (mPixelsDone = 0; mPixelsDone < width; ++mPixelsDone) {
            const uint8_t* pixel;
            if (runLength) {
                // A packet may carry on into the next row; it never runs past
                // the image, whose end stops it.
                if (mPacketCount == 0) {
                    if (src >= srcEnd) {
                        mPixels.clear();
                        return Fail("pixel data ends early");
                    }
                    const uint8_t h = *src++;
                    // The low seven bits hold the count less one and the top bit marks a run: 0x83
                    // repeats one pixel four times, 0x03 is followed by four separate pixels.
                    mPacketCount = (h & 0x7F) + 1;
                    run = (h & 0x80) != 0;
                    if (run) {
                        if (srcEnd - src < 4) {
                            mPixels.clear();
                            return Fail("pixel data ends early");
                        }
                        std::memcpy(runPixel, src, 4);
                        src += 4;
                    }
                }
                if (run) {
                    pixel = runPixel;
                } else {
                    if (srcEnd - src < 4) {
                        mPixels.clear();
                        return Fail("pixel data ends early");
                    }
                    pixel = src;
                    src += 4;
                }
                --mPacketCount;
            } else {
                // No end check is needed here: a plain file was refused earlier unless it held
                // four bytes for each pixel.
                pixel = src;
                src += 4;
            }
            // File order blue, green, red, alpha; kept as alpha, blue, green, red.
            dst[0] = pixel[3];
            dst[1] = pixel[0];
            dst[2] = pixel[1];
            dst[3] = pixel[2];
            dst += 4;
        }
    }
    return true;
}
