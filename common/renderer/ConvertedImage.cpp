/*
 * Turns decoded bitmaps and Targa pictures into a 16-bit plane, optionally adds a 256-colour
 * palette with an index plane, and stores or reloads the result. FromBitmap and FromTarga drive
 * the conversion: SetFrom565 or SetFrom4444 fills mPixels and fixes the size and channel depths,
 * then Quantize builds palette and indices from the source pixels. Shrink, Grow and KeySeeThrough
 * later rework that plane and either keep the indices in step or drop them. The channel depths
 * steer PackColor and UnpackColor, so they must be set before the plane's colours are read.
 */
#include "common/renderer/ConvertedImage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "common/renderer/BitmapImage.h"
#include "common/renderer/ImageStream.h"
#include "common/renderer/PixelConversion.h"
#include "common/renderer/TargaImage.h"
#include "core/LogStream.h"

using namespace ImageStream;

namespace {

// One table slot for each 15-bit colour, five bits a channel: 32 x 32 x 32.
constexpr int kColorKeys = 32768;
// 256 entries of four bytes each.
constexpr int32_t kPaletteBytes = 1024;

// Logs the reason and always returns false, so a caller can report and leave in one statement.
bool Refuse(const char* what, const char* why)
{
    gLogStream << "ConvertedImage::" << what << "() failed: " << why << "\n";
    gLogStream.Flush();
    return false;
}

// Rejects zero and negative sides as well as large ones, so the products of width and height taken
// after it are positive.
bool ValidSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

// One colour of the quantiser's table: its slot in the list of colours
// during counting, its palette index afterwards; -1 when unassigned.
struct ColorEntry
{
    int32_t index = -1;
    uint32_t colour = 0;
};

// The key is kept with the count because sorting moves the entries, and the key is then the only
// way back to the colour's slot in the table.
struct ColorCount
{
    int32_t key;
    int32_t count;
};

// Blue, green, red of the pixel at p (a 4-byte pixel's first byte skipped).
inline void PixelRgb(const uint8_t* p, int bytesPerPixel, int& red, int& green, int& blue)
{
    if (bytesPerPixel == 4)
        ++p;
    blue = p[0];
    green = p[1];
    red = p[2];
}

} // namespace

ConvertedImage::ConvertedImage()
    : mKind(0),
      mWidth(0),
      mHeight(0),
      mHasPalette(0),
      mPalette{},
      mRedBits(0),
      mGreenBits(0),
      mBlueBits(0),
      mAlphaBits(0)
{
}

ConvertedImage::~ConvertedImage() = default;

bool ConvertedImage::Is565() const
{
    return mRedBits == 5 && mGreenBits == 6 && mBlueBits == 5 && mAlphaBits == 0;
}

bool ConvertedImage::Read(std::istream& in)
{
    // An empty or already failed stream is turned down without a log line; the later refusals go
    // through Refuse.
    if (!in.good() || in.peek() == std::char_traits<char>::eof())
        return false;
    int32_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t hasPalette = 0;
    if (!ReadI32(in, kind) || !ReadI32(in, width) || !ReadI32(in, height) || !ReadI32(in, hasPalette))
        return Refuse("Read", "short header");
    if (!ValidSize(width, height))
        return Refuse("Read", "image size not supported");
    if (hasPalette != 0 && hasPalette != 1)
        return Refuse("Read", "bad palette flag");
    const int64_t count = static_cast<int64_t>(width) * height;
    // What must still follow the 16-byte header: palette and indices if flagged, four channel
    // depths, then two bytes a pixel. A 64 x 64 image with a palette needs 1024 + 4096 + 16 + 8192
    // = 13328 bytes. The sum is 64-bit so that it cannot wrap for large sides.
    const int64_t needed = (hasPalette ? kPaletteBytes + count : 0) + 16 + count * 2;
    if (RemainingBytes(in) < needed)
        return Refuse("Read", "file too short for its header");

    // Everything is read into a local image and moved over this one only at the end, so a failed
    // read leaves the current contents as they were.
    ConvertedImage image;
    image.mKind = kind;
    image.mWidth = width;
    image.mHeight = height;
    image.mHasPalette = hasPalette;
    try {
        if (hasPalette) {
            uint8_t raw[kPaletteBytes];
            ReadBytes(in, raw, kPaletteBytes);
            // Entries are stored low byte first and are assembled by shifts, which gives the same
            // value on a machine of either byte order.
            for (int i = 0; i < 256; ++i)
                image.mPalette[i] = static_cast<uint32_t>(raw[4 * i]) | (static_cast<uint32_t>(raw[4 * i + 1]) << 8) |
                                    (static_cast<uint32_t>(raw[4 * i + 2]) << 16) |
                                    (static_cast<uint32_t>(raw[4 * i + 3]) << 24);
            image.mIndices.resize(static_cast<size_t>(count));
            ReadBytes(in, image.mIndices.data(), count);
        }
        ReadI32(in, image.mRedBits);
        ReadI32(in, image.mGreenBits);
        ReadI32(in, image.mBlueBits);
        ReadI32(in, image.mAlphaBits);
        image.mPixels.resize(static_cast<size_t>(count));
        // The stored pixels are little-endian, as this machine's memory.
        ReadBytes(in, image.mPixels.data(), count * 2);
        if constexpr (std::endian::native != std::endian::little) {
            for (uint16_t& v : image.mPixels)
                v = static_cast<uint16_t>((v >> 8) | (v << 8));
        }
    } catch (const std::bad_alloc&) {
        return Refuse("Read", "out of memory");
    }
    // The results of the reads since the header are ignored above, so the stream's state decides
    // here whether they all succeeded.
    if (!in.good())
        return Refuse("Read", "short file");
    *this = std::move(image);
    return true;
}

bool ConvertedImage::Write(std::ostream& out) const
{
    if (!out.good())
        return false;
    const int64_t count = static_cast<int64_t>(mWidth) * mHeight;
    // The planes are written by raw pointer for width x height elements, so shorter buffers must
    // be refused first. Longer ones pass, and only their first part is written.
    if (mWidth < 0 || mHeight < 0 || static_cast<int64_t>(mPixels.size()) < count ||
        (mHasPalette && static_cast<int64_t>(mIndices.size()) < count))
        return Refuse("Write", "image buffers do not match its size");
    // The field order must match Read exactly. The first field is written as 0 whatever mKind
    // holds.
    WriteI32(out, 0);
    WriteI32(out, mWidth);
    WriteI32(out, mHeight);
    WriteI32(out, mHasPalette ? 1 : 0);
    if (mHasPalette) {
        for (uint32_t entry : mPalette)
            WriteU32(out, entry);
        out.write(reinterpret_cast<const char*>(mIndices.data()), static_cast<std::streamsize>(count));
    }
    WriteI32(out, mRedBits);
    WriteI32(out, mGreenBits);
    WriteI32(out, mBlueBits);
    WriteI32(out, mAlphaBits);
    if constexpr (std::endian::native == std::endian::little) {
        out.write(reinterpret_cast<const char*>(mPixels.data()), static_cast<std::streamsize>(count * 2));
    } else {
        for (int64_t i = 0; i < count; ++i) {
            const uint16_t v = mPixels[static_cast<size_t>(i)];
            const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
            out.write(b, 2);
        }
    }
    return out.good();
}

bool ConvertedImage::SetFrom565(const uint8_t* pixels, int bytesPerPixel, int width, int height)
{
    // The buffer's length is not known here: the caller must supply width x height x bytesPerPixel
    // bytes with no padding between rows.
    if (!pixels || (bytesPerPixel != 3 && bytesPerPixel != 4) || !ValidSize(width, height))
        return false;
    try {
        mPixels.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    mWidth = width;
    mHeight = height;
    const uint8_t* p = pixels;
    for (uint16_t& v : mPixels) {
        int red, green, blue;
        PixelRgb(p, bytesPerPixel, red, green, blue);
        // Keeps the top 5, 6 and 5 bits. Red 255, green 128, blue 8 become 31, 32 and 1, packed as
        // 0xFC01.
        v = static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
        p += bytesPerPixel;
    }
    // Is565 tests exactly these four depths, so setting them is what switches PackColor and
    // UnpackColor to this layout.
    mRedBits = 5;
    mGreenBits = 6;
    mBlueBits = 5;
    mAlphaBits = 0;
    return true;
}

bool ConvertedImage::SetFrom4444(const uint8_t* pixels, int width, int height)
{
    if (!pixels || !ValidSize(width, height))
        return false;
    try {
        mPixels.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    mWidth = width;
    mHeight = height;
    const uint8_t* p = pixels;
    for (uint16_t& v : mPixels) {
        const int alpha = p[0], blue = p[1], green = p[2], red = p[3];
        // Keeps the top four bits of each channel, alpha highest. Alpha 255, red 128, green 32,
        // blue 16 pack to 0xF821.
        v = static_cast<uint16_t>(((alpha >> 4) << 12) | ((red >> 4) << 8) | ((green >> 4) << 4) | (blue >> 4));
        p += 4;
    }
    mRedBits = 4;
    mGreenBits = 4;
    mBlueBits = 4;
    mAlphaBits = 4;
    return true;
}

// Works in two passes over the pixels: the first counts the distinct 15-bit colours, the second
// writes an index for each pixel. It sets neither mWidth nor mHeight, so the 16-bit plane must
// already have the same size for the two planes to agree.
bool ConvertedImage::Quantize(const uint8_t* pixels, int bytesPerPixel, int width, int height, int* colours)
{
    if (!pixels || (bytesPerPixel != 3 && bytesPerPixel != 4) || !ValidSize(width, height))
        return false;
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<ColorEntry> table;
    std::vector<ColorCount> counts;
    try {
        mIndices.assign(count, 0);
        table.resize(kColorKeys);
    } catch (const std::bad_alloc&) {
        return false;
    }

    auto keyOf = [](int red, int green, int blue) { return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3); };

    const uint8_t* p = pixels;
    for (size_t i = 0; i < count; ++i, p += bytesPerPixel) {
        int red, green, blue;
        PixelRgb(p, bytesPerPixel, red, green, blue);
        ColorEntry& entry = table[static_cast<size_t>(keyOf(red, green, blue))];
        if (entry.index == -1) {
            // The palette holds the colour with its low three bits cleared, so a pixel of 255,
            // 255, 255 is entered as 0xF8F8F8.
            entry.colour = (static_cast<uint32_t>(red & 0xF8) << 16) | (static_cast<uint32_t>(green & 0xF8) << 8) |
                           static_cast<uint32_t>(blue & 0xF8);
            // For now the index is the colour's position in counts, which lets later pixels of the
            // same colour find their counter directly.
            entry.index = static_cast<int32_t>(counts.size());
            counts.push_back(ColorCount{keyOf(red, green, blue), 1});
        } else {
            ++counts[static_cast<size_t>(entry.index)].count;
        }
    }

    // Most frequent first; equal counts keep the order they were met in.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const ColorCount& a, const ColorCount& b) { return a.count > b.count; });
    // The sort has made the counting positions meaningless. They are cleared so that from here on
    // -1 means the colour has no palette entry.
    for (const ColorCount& c : counts)
        table[static_cast<size_t>(c.key)].index = -1;
    const size_t used = std::min<size_t>(counts.size(), 256);
    if (colours)
        *colours = static_cast<int>(used);
    for (size_t i = 0; i < used; ++i) {
        ColorEntry& entry = table[static_cast<size_t>(counts[i].key)];
        mPalette[i] = entry.colour;
        entry.index = static_cast<int32_t>(i);
    }

    p = pixels;
    for (size_t i = 0; i < count; ++i, p += bytesPerPixel) {
        int red, green, blue;
        PixelRgb(p, bytesPerPixel, red, green, blue);
        ColorEntry& entry = table[static_cast<size_t>(keyOf(red, green, blue))];
        // Reached only when there are more than 256 colours, so the whole palette has just been
        // filled. The nearest match is stored in the table, and further pixels of that colour skip
        // the search.
        if (entry.index == -1)
            entry.index = NearestPaletteIndex(mPalette, entry.colour);
        mIndices[i] = static_cast<uint8_t>(entry.index);
    }
    mHasPalette = 1;
    return true;
}

bool ConvertedImage::QuantizePlane()
{
    if (!ValidSize(mWidth, mHeight) || mPixels.size() != static_cast<size_t>(mWidth) * mHeight)
        return false;
    // Expanded to blue, green, red triples because Quantize reads that order. Alpha is dropped,
    // and with 5-6-5 pixels the sixth green bit is lost in the 15-bit key.
    std::vector<uint8_t> bgr;
    try {
        bgr.resize(mPixels.size() * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < mPixels.size(); ++i) {
        int red, green, blue, alpha;
        UnpackColor(mPixels[i], red, green, blue, alpha);
        bgr[3 * i] = static_cast<uint8_t>(blue);
        bgr[3 * i + 1] = static_cast<uint8_t>(green);
        bgr[3 * i + 2] = static_cast<uint8_t>(red);
    }
    return Quantize(bgr.data(), 3, mWidth, mHeight);
}

// Keeps the palette as it is and matches the pixels to it, unlike Quantize, which makes a new one.
// Shrink needs this because averaging can produce colours that no old index stands for.
void ConvertedImage::Requantize()
{
    const size_t count = mPixels.size();
    mIndices.assign(count, 0);
    // Each 16-bit value is looked up once.
    std::vector<int16_t> cache(65536, -1);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t v = mPixels[i];
        if (cache[v] < 0) {
            int red, green, blue, alpha;
            UnpackColor(v, red, green, blue, alpha);
            uint32_t colour = (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
                              static_cast<uint32_t>(blue);
            cache[v] = static_cast<int16_t>(NearestPaletteIndex(mPalette, colour));
        }
        mIndices[i] = static_cast<uint8_t>(cache[v]);
    }
}

bool ConvertedImage::KeySeeThrough(uint32_t& keyColor)
{
    if (Is565())
        return false;
    // Compared with the 4-bit alpha, so values 0 to 7 count as see-through and 8 to 15 as staying.
    constexpr unsigned kHalfOpaque = 8;
    // The 4-bit colours of the pixels that stay.
    std::vector<bool> used(4096, false);
    bool seeThrough = false;
    for (uint16_t v : mPixels) {
        if ((v >> 12) < kHalfOpaque)
            seeThrough = true;
        else
            used[v & 0xFFF] = true;
    }
    if (!seeThrough)
        return false;
    // Takes the lowest free colour. Nothing has been changed up to here, which is how each refusal
    // leaves the image untouched.
    const auto spare = std::find(used.begin(), used.end(), false);
    if (spare == used.end())
        return false;
    const auto colour = static_cast<uint16_t>(spare - used.begin());
    const auto key = static_cast<uint16_t>(0xF000 | colour);
    for (uint16_t& v : mPixels)
        if ((v >> 12) < kHalfOpaque)
            v = key;
    // A palette made before no longer matches; a palettised target makes
    // its own again.
    mHasPalette = 0;
    mIndices.clear();
    int red, green, blue, alpha;
    UnpackColor(key, red, green, blue, alpha);
    // If 0x000 is taken and 0x001 is free, the key pixel is 0xF001 and keyColor is 0xFF000010.
    // PackColor turns that back into 0xF001, so Shrink can recognise these pixels when given
    // keyColor.
    keyColor = 0xFF000000u | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
               static_cast<uint32_t>(blue);
    return true;
}

// Channels must lie in 0 to 255, since larger values would spill into the neighbouring bits. The
// 5-6-5 form ignores alpha.
uint16_t ConvertedImage::PackColor(int red, int green, int blue, int alpha) const
{
    if (Is565())
        return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
    return static_cast<uint16_t>(((alpha & 0xF0) << 8) | ((red >> 4) << 8) | ((green >> 4) << 4) | (blue >> 4));
}

// The inverse of PackColor on packed values: the lost low bits come back as zero, so full 5-bit
// red reads as 248, not 255, and packing the result again gives the same pixel.
void ConvertedImage::UnpackColor(uint16_t v, int& red, int& green, int& blue, int& alpha) const
{
    if (Is565()) {
        red = (v >> 8) & 0xF8;
        green = (v >> 3) & 0xFC;
        blue = (v & 0x1F) << 3;
        alpha = 0;
    } else {
        alpha = (v >> 8) & 0xF0;
        red = (v >> 4) & 0xF0;
        green = v & 0xF0;
        blue = (v & 0xF) << 4;
    }
}

bool ConvertedImage::Shrink(int newWidth, int newHeight, bool useKey, uint32_t keyColor)
{
    if (newWidth <= 0 || newHeight <= 0 || newWidth > mWidth || newHeight > mHeight ||
        mPixels.size() != static_cast<size_t>(mWidth) * mHeight)
        return false;
    // The key is packed in the image's own layout, so pixels are compared after the loss of
    // precision: source colours that pack alike all count as the key.
    const uint16_t key = PackColor(static_cast<int>((keyColor >> 16) & 0xFF), static_cast<int>((keyColor >> 8) & 0xFF),
                                   static_cast<int>(keyColor & 0xFF), static_cast<int>(keyColor >> 24));
    std::vector<uint16_t> plane;
    try {
        plane.resize(static_cast<size_t>(newWidth) * newHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The spans say how many source rows and columns each new pixel covers. The walk below relies
    // on each being at least 1 and on their adding up to the old size.
    const std::vector<int> rows = BlockSpans(mHeight, newHeight);
    const std::vector<int> cols = BlockSpans(mWidth, newWidth);
    size_t sy = 0;
    uint16_t* dst = plane.data();
    for (int y = 0; y < newHeight; ++y) {
        const int blockRows = rows[static_cast<size_t>(y)];
        size_t sx = 0;
        for (int x = 0; x < newWidth; ++x) {
            const int blockCols = cols[static_cast<size_t>(x)];
            uint64_t sumR = 0, sumG = 0, sumB = 0, sumA = 0, n = 0;
            for (int by = 0; by < blockRows; ++by) {
                const uint16_t* p = mPixels.data() + (sy + by) * static_cast<size_t>(mWidth) + sx;
                for (int bx = 0; bx < blockCols; ++bx) {
                    const uint16_t v = p[bx];
                    if (useKey && v == key)
                        continue;
                    int red, green, blue, alpha;
                    UnpackColor(v, red, green, blue, alpha);
                    sumR += static_cast<uint64_t>(red);
                    sumG += static_cast<uint64_t>(green);
                    sumB += static_cast<uint64_t>(blue);
                    sumA += static_cast<uint64_t>(alpha);
                    ++n;
                }
            }
            const uint64_t blockSize = static_cast<uint64_t>(blockRows) * static_cast<uint64_t>(blockCols);
            // n counts the pixels that were not skipped as the key, so falling short of the block
            // means at least one was. Without useKey the two are always equal, and the division
            // below is by the full block.
            if (n < blockSize)
                *dst++ = key;
            else
                *dst++ = PackColor(static_cast<int>(sumR / n), static_cast<int>(sumG / n), static_cast<int>(sumB / n),
                                   static_cast<int>(sumA / n));
            sx += static_cast<size_t>(blockCols);
        }
        sy += static_cast<size_t>(blockRows);
    }
    mPixels = std::move(plane);
    mWidth = newWidth;
    mHeight = newHeight;
    // Must follow the plane swap, because Requantize takes both its length and its colours from
    // mPixels.
    if (mHasPalette)
        Requantize();
    return true;
}

bool ConvertedImage::Grow(int newWidth, int newHeight)
{
    // The index plane is read at the same positions as the pixels, so with a palette it must have
    // exactly their size.
    if (newWidth < mWidth || newHeight < mHeight || !ValidSize(newWidth, newHeight) || mWidth <= 0 || mHeight <= 0 ||
        mPixels.size() != static_cast<size_t>(mWidth) * mHeight ||
        (mHasPalette && mIndices.size() != mPixels.size()))
        return false;
    std::vector<uint16_t> plane;
    std::vector<uint8_t> indices;
    try {
        plane.resize(static_cast<size_t>(newWidth) * newHeight);
        if (mHasPalette)
            indices.resize(plane.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < newHeight; ++y) {
        const size_t sy = static_cast<size_t>(static_cast<int64_t>(y) * mHeight / newHeight);
        for (int x = 0; x < newWidth; ++x) {
            // Rounds down, so the result stays below the old width. Going from 3 to 4 columns, x =
            // 0, 1, 2, 3 reads columns 0, 0, 1, 2. The product is 64-bit to avoid overflow.
            const size_t sx = static_cast<size_t>(static_cast<int64_t>(x) * mWidth / newWidth);
            const size_t from = sy * static_cast<size_t>(mWidth) + sx;
            const size_t to = static_cast<size_t>(y) * newWidth + x;
            plane[to] = mPixels[from];
            // Repeating pixels brings in no new colours, so indices can be copied and no palette
            // search is needed.
            if (mHasPalette)
                indices[to] = mIndices[from];
        }
    }
    mPixels = std::move(plane);
    if (mHasPalette)
        mIndices = std::move(indices);
    mWidth = newWidth;
    mHeight = newHeight;
    return true;
}

bool ConvertedImage::FromBitmap(const BitmapImage& bitmap, bool quantise)
{
    const int width = bitmap.mInfoHeader.biWidth;
    const int height = bitmap.mInfoHeader.biHeight;
    if (!ValidSize(width, height))
        return false;
    const size_t count = static_cast<size_t>(width) * height;
    const uint8_t* pixels = bitmap.mPixels.data();
    // Declared at this level because pixels may point into it until both conversions below are
    // done.
    std::vector<uint8_t> expanded;
    if (bitmap.mInfoHeader.biBitCount == 8) {
        // Palette indices become blue, green, red through the palette.
        if (bitmap.mPixels.size() < count)
            return false;
        try {
            expanded.resize(count * 3);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            const RGBQUAD& q = bitmap.mPalette[bitmap.mPixels[i]];
            expanded[3 * i] = q.rgbBlue;
            expanded[3 * i + 1] = q.rgbGreen;
            expanded[3 * i + 2] = q.rgbRed;
        }
        pixels = expanded.data();
    } else if (bitmap.mPixels.size() < count * 3) {
        return false;
    }
    if (!SetFrom565(pixels, 3, width, height))
        return false;
    // Quantises from the 24-bit pixels, not the 5-6-5 plane just made. If it fails, the plane has
    // already been replaced.
    if (quantise)
        return Quantize(pixels, 3, width, height);
    // The object may hold a palette from an earlier image, whose indices would not fit the new
    // pixels.
    mHasPalette = 0;
    mIndices.clear();
    return true;
}

bool ConvertedImage::FromTarga(const TargaImage& targa, bool quantise)
{
    if (!ValidSize(targa.mWidth, targa.mHeight) ||
        targa.mPixels.size() < static_cast<size_t>(targa.mWidth) * targa.mHeight * 4)
        return false;
    if (!SetFrom4444(targa.mPixels.data(), targa.mWidth, targa.mHeight))
        return false;
    // With four bytes a pixel the leading alpha byte is skipped, so see-through pixels are counted
    // by their colour like the others and can take up palette entries.
    if (quantise)
        return Quantize(targa.mPixels.data(), 4, targa.mWidth, targa.mHeight);
    mHasPalette = 0;
    mIndices.clear();
    return true;
}
