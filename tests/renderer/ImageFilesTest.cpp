// BMP, Targa and converted-image (.CVB) readers and writers.
#include <gtest/gtest.h>

#include <sstream>

#include "ImageTestSupport.h"
#include "fixtures/ImageWriter.h"
#include "common/renderer/BitmapImage.h"
#include "common/renderer/ConvertedImage.h"
#include "common/renderer/TargaImage.h"

using fixtures::Rgba;
using imagetest::LogCapture;
using imagetest::StreamOf;

namespace
{
// Feeds the bitmap, Targa and converted-image readers with files built in memory and checks what
// they load and what they refuse. A test fills a layout, lets a fixture builder turn it into
// bytes, cuts or patches these where a malformed file is wanted, and passes them to Read as a
// stream. Two helpers bring the readers' different byte orders back to RGBA, so that one gradient
// serves both formats. The writers are checked by size, by reading their output back, and by
// refusals that must leave the output empty.
std::vector<Rgba> Gradient(int w, int h)
{
    std::vector<Rgba> pixels;
    // A step to the right changes red and a step down changes green, so misplaced rows or columns
    // show: pixel (1, 2) is 43, 107, 29, 252. The casts wrap at 256, as for y = 7, where 357
    // becomes 101.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(Rgba{static_cast<uint8_t>(x * 40 + 3), static_cast<uint8_t>(y * 50 + 7),
                                  static_cast<uint8_t>(x * 7 + y * 11), static_cast<uint8_t>(255 - x - y)});
    return pixels;
}

// The BGR bytes of a 24-bit bitmap's buffer row y, column x.
Rgba BmpPixel(const BitmapImage& bmp, int x, int y)
{
    // Rows in the buffer have no padding: at width 5, pixel (2, 1) starts at byte (5 + 2) * 3 =
    // 21. Alpha is reported as 255 because 24-bit pixels have none, so callers set the same in
    // what they expect.
    const size_t i = (static_cast<size_t>(y) * bmp.mInfoHeader.biWidth + x) * 3;
    return Rgba{bmp.mPixels[i + 2], bmp.mPixels[i + 1], bmp.mPixels[i], 255};
}

// Targa pixels are kept as alpha, blue, green, red.
Rgba TgaPixel(const TargaImage& tga, int x, int y)
{
    // Four bytes a pixel with alpha first, so red is the last byte of the group.
    const size_t i = (static_cast<size_t>(y) * tga.mWidth + x) * 4;
    return Rgba{tga.mPixels[i + 3], tga.mPixels[i + 2], tga.mPixels[i + 1], tga.mPixels[i]};
}
} // namespace

TEST(ImageBmp, Reads24BitRowsWithPaddingBottomRowFirst)
{
    // 5 pixels of 3 bytes: 15 bytes a row plus one byte of padding.
    const auto pixels = Gradient(5, 3);
    fixtures::BmpLayout layout;
    layout.width = 5;
    layout.height = 3;
    auto in = StreamOf(fixtures::BuildBmp(layout, pixels));
    BitmapImage bmp;
    ASSERT_EQ(bmp.Read(in), BitmapImage::kOk);
    EXPECT_TRUE(bmp.mLoaded);
    EXPECT_EQ(bmp.mInfoHeader.biSizeImage, 72u);   // ((5 + 3) & ~3) x 3 rows x 3 bytes
    // The buffer holds 5 x 3 x 3 bytes without padding, which is less than the size field above,
    // where the width is rounded up to 8.
    ASSERT_EQ(bmp.mPixels.size(), 45u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The buffer comes out with the top row first, so y * 5 + x finds the source pixel
            // without a flip.
            Rgba expected = pixels[static_cast<size_t>(y * 5 + x)];
            expected.a = 255;
            EXPECT_EQ(BmpPixel(bmp, x, y), expected) << x << "," << y;
        }
}

TEST(ImageBmp, EightBitReadsOnlyTheUsedPaletteEntries)
{
    std::vector<Rgba> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(Rgba{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 0});
    const std::vector<uint8_t> indices = {0, 1, 2, 15, 14, 13};
    fixtures::BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitCount = 8;
    // The file carries 16 palette entries. A reader that assumed 256 would take the index rows for
    // colours and run out of data.
    layout.clrUsed = 16;
    auto in = StreamOf(fixtures::BuildBmp(layout, {}, indices, palette));
    BitmapImage bmp;
    ASSERT_EQ(bmp.Read(in), BitmapImage::kOk);
    EXPECT_EQ(bmp.mPaletteCount, 16);
    EXPECT_EQ(bmp.mPalette[15].rgbRed, 240);
    EXPECT_EQ(bmp.mPalette[15].rgbGreen, 240);
    // A row of 3 indices takes 4 bytes in the file; the padding byte must not reach the buffer.
    ASSERT_EQ(bmp.mPixels.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(bmp.mPixels.begin(), bmp.mPixels.end()), indices);
}

TEST(ImageBmp, GapAfterHeadersIsReadAsPixels)
{
    // The offset field is not used: rows start right after the headers.
    fixtures::BmpLayout layout;
    layout.width = 4;
    layout.height = 1;
    layout.gapBytes = 3;
    layout.gapValue = 0xAB;
    auto in = StreamOf(fixtures::BuildBmp(layout, Gradient(4, 1)));
    BitmapImage bmp;
    ASSERT_EQ(bmp.Read(in), BitmapImage::kOk);
    // A single row is not moved by the row flip, so the three gap bytes stay at the front of the
    // buffer and the real pixels follow them.
    EXPECT_EQ(bmp.mPixels[0], 0xAB);
    EXPECT_EQ(bmp.mPixels[2], 0xAB);
}

TEST(ImageBmp, LargerHeadersPlaceTheRowsAtTheOffset)
{
    // The header's extra bytes and the gap hold values no pixel has, so any
    // shift shows.
    std::vector<Rgba> palette;
    for (int i = 0; i < 4; ++i)
        palette.push_back(Rgba{static_cast<uint8_t>(60 * i), 7, static_cast<uint8_t>(200 - i), 0});
    const std::vector<uint8_t> indices = {3, 0, 1, 2, 2, 1, 0, 3, 1, 1};
    struct Case
    {
        const char* name;
        int bitCount;
        uint32_t headerSize;
        uint32_t gapBytes;
    };
    const Case cases[] = {
        {"24 bits, 108-byte header", 24, 108, 0},
        {"24 bits, 124-byte header", 24, 124, 0},
        {"24 bits, 124-byte header, gap", 24, 124, 6},
        {"8 bits, 124-byte header", 8, 124, 0},
        {"8 bits, 124-byte header, gap", 8, 124, 5},
    };
    const auto pixels = Gradient(5, 2);
    for (const Case& c : cases) {
        fixtures::BmpLayout layout;
        layout.width = 5;
        layout.height = 2;
        layout.bitCount = c.bitCount;
        // Four entries suffice for indices 0 to 3; the 24-bit cases have no palette.
        layout.clrUsed = c.bitCount == 8 ? 4 : 0;
        layout.headerSize = c.headerSize;
        layout.headerFill = 0xCD;
        layout.gapBytes = c.gapBytes;
        layout.gapValue = 0xAB;
        auto in = StreamOf(fixtures::BuildBmp(layout, pixels, indices, palette));
        BitmapImage bmp;
        ASSERT_EQ(bmp.Read(in), BitmapImage::kOk) << c.name;
        // The header keeps the size given in the file, although the reader's structure holds just
        // the first 40 bytes.
        EXPECT_EQ(bmp.mInfoHeader.biSize, c.headerSize) << c.name;
        if (c.bitCount == 8) {
            ASSERT_EQ(bmp.mPaletteCount, 4) << c.name;
            // Entry 3 is 60 * 3 = 180 red and 200 - 3 = 197 blue. It comes out right only if the
            // palette is read after the full 124 bytes, past the filler.
            EXPECT_EQ(bmp.mPalette[3].rgbRed, 180) << c.name;
            EXPECT_EQ(bmp.mPalette[3].rgbBlue, 197) << c.name;
            EXPECT_EQ(std::vector<uint8_t>(bmp.mPixels.begin(), bmp.mPixels.end()), indices) << c.name;
            // An 8-bit buffer holds one index per pixel, so the BGR comparison below does not
            // apply to it.
            continue;
        }
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) {
                Rgba expected = pixels[static_cast<size_t>(y * 5 + x)];
                expected.a = 255;
                EXPECT_EQ(BmpPixel(bmp, x, y), expected) << c.name << " " << x << "," << y;
            }
    }
}

TEST(ImageBmp, LargerHeadersWithAnOffsetOutsideTheFileAreRefused)
{
    // 4 x 2 at 24 bits behind a 124-byte header: rows at 138, file 162 bytes.
    struct Case
    {
        const char* name;
        uint32_t offBits;
        uint32_t headerSize;
    };
    // The first row may start no earlier than 14 + 124 = 138, and 24 bytes of rows must fit before
    // 162. An offset of 140 would need 164 bytes. The last case keeps the right offset and breaks
    // the header size instead.
    const Case cases[] = {
        {"offset past the end", 100000, 124},
        {"offset at the end", 162, 124},
        {"rows run past the end", 140, 124},
        {"offset inside the header", 100, 124},
        {"offset before the header", 0, 124},
        {"header larger than the file", 138, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        fixtures::BmpLayout layout;
        layout.width = 4;
        layout.height = 2;
        layout.headerSize = 124;
        layout.offBitsGiven = true;
        layout.offBits = c.offBits;
        auto bytes = fixtures::BuildBmp(layout, Gradient(4, 2));
        // Guards the offsets in the table, which were worked out for exactly this file size.
        ASSERT_EQ(bytes.size(), 162u);
        // The header size sits right behind the 14-byte file header, low byte first. It is patched
        // in afterwards so that the file itself is still built with a 124-byte header.
        for (int i = 0; i < 4; ++i)
            bytes[14 + i] = static_cast<uint8_t>(c.headerSize >> (8 * i));
        LogCapture log;
        auto in = StreamOf(bytes);
        BitmapImage bmp;
        EXPECT_EQ(bmp.Read(in), BitmapImage::kBadStream) << c.name;
        // A refusal leaves neither a loaded flag nor pixels behind, and it is logged.
        EXPECT_FALSE(bmp.mLoaded) << c.name;
        EXPECT_TRUE(bmp.mPixels.empty()) << c.name;
        EXPECT_TRUE(log.Contains("BitmapImage::Read() failed")) << c.name;
    }
}

TEST(ImageBmp, MalformedFilesAreRefused)
{
    struct Case
    {
        const char* name;
        fixtures::BmpLayout layout;
        int cut;   // bytes taken off the end
        int result;
    };
    // Gives each case a layout that differs from a plain bitmap in size and depth; a further fault
    // is then set through cases.back().
    auto make = [](int w, int h, int bits) {
        fixtures::BmpLayout l;
        l.width = w;
        l.height = h;
        l.bitCount = bits;
        return l;
    };
    std::vector<Case> cases;
    cases.push_back({"planes 2", make(2, 2, 24), 0, BitmapImage::kBadStream});
    cases.back().layout.planes = 2;
    cases.push_back({"16 bits", make(2, 2, 16), 0, BitmapImage::kBadBitCount});
    cases.push_back({"compressed", make(2, 2, 8), 0, BitmapImage::kCompressed});
    cases.back().layout.compression = 1;
    // Indices of 8 bits reach 256 entries at most, so a count of 300 is refused.
    cases.push_back({"palette of 300", make(2, 2, 8), 0, BitmapImage::kBadStream});
    cases.back().layout.clrUsed = 300;
    cases.push_back({"height 0", make(2, 0, 24), 0, BitmapImage::kBadStream});
    cases.push_back({"negative height", make(2, -2, 24), 0, BitmapImage::kBadStream});
    cases.push_back({"width 0", make(0, 2, 24), 0, BitmapImage::kBadStream});
    // 100000 x 100000 x 3 is 30,000,000,000 bytes, more than 32 bits can count, so a size computed
    // in 32 bits would wrap.
    cases.push_back({"huge", make(100000, 100000, 24), 0, BitmapImage::kBadStream});
    cases.push_back({"claims more rows than it has", make(16, 16, 24), 0, BitmapImage::kBadStream});
    cases.push_back({"truncated rows", make(8, 8, 24), 10, BitmapImage::kBadStream});
    cases.push_back({"truncated palette", make(2, 2, 8), 1000, BitmapImage::kBadStream});
    for (Case& c : cases) {
        LogCapture log;
        std::vector<uint8_t> bytes;
        if (std::string(c.name) == "claims more rows than it has") {
            // A valid 16x1 file whose header says 16 rows.
            fixtures::BmpLayout one = c.layout;
            one.height = 1;
            bytes = fixtures::BuildBmp(one, Gradient(16, 1));
            // Byte 22 is the low byte of the height, so the header now claims 16 rows while one is
            // present.
            bytes[22] = 16;
        } else if (std::string(c.name) == "huge") {
            // Starts from a 1 x 1 file and patches the width at byte 18 and the height at byte 22,
            // which avoids building the claimed pixels. The bytes A0 86 01 are 0x0186A0, low byte
            // first.
            bytes = fixtures::BuildBmp(make(1, 1, 24), Gradient(1, 1));
            bytes[18] = 0xA0, bytes[19] = 0x86, bytes[20] = 0x01;   // 100000
            bytes[22] = 0xA0, bytes[23] = 0x86, bytes[24] = 0x01;
        } else {
            // The gradient and the index list need a positive row count, while the layout keeps
            // its negative height.
            const int w = c.layout.width, h = c.layout.height < 0 ? -c.layout.height : c.layout.height;
            bytes = fixtures::BuildBmp(c.layout, Gradient(w, h), std::vector<uint8_t>(static_cast<size_t>(w * h)));
        }
        // Without the comparison, a cut larger than the file would wrap in the unsigned
        // subtraction and ask for an enormous vector; here it leaves an empty file.
        bytes.resize(bytes.size() > static_cast<size_t>(c.cut) ? bytes.size() - c.cut : 0);
        auto in = StreamOf(bytes);
        BitmapImage bmp;
        EXPECT_EQ(bmp.Read(in), c.result) << c.name;
        EXPECT_FALSE(bmp.mLoaded) << c.name;
    }
}

TEST(ImageBmp, EmptyStreamIsRefused)
{
    std::istringstream in(std::string{}, std::ios::binary);
    BitmapImage bmp;
    EXPECT_EQ(bmp.Read(in), BitmapImage::kBadStream);
}

TEST(ImageBmp, WriteThenReadGivesTheSameImage)
{
    BitmapImage out;
    // 0x4D42 is written low byte first and so reads "BM". Pixels start at 54, after 14 + 40 header
    // bytes, and two rows of 4 x 3 = 12 bytes need no padding.
    out.mFileHeader = BITMAPFILEHEADER{0x4D42, 54 + 12 * 2, 0, 0, 54};
    out.mInfoHeader = BITMAPINFOHEADER{40, 4, 2, 1, 24, BI_RGB, 24, 0, 0, 0, 0};
    // The values run from 0 to 207 without repeating, so swapped rows or shifted bytes cannot go
    // unnoticed.
    for (int i = 0; i < 24; ++i)
        out.mPixels.push_back(static_cast<uint8_t>(i * 9));
    std::ostringstream file(std::ios::binary);
    ASSERT_EQ(out.Write(file), BitmapImage::kOk);
    EXPECT_EQ(file.str().size(), 54u + 24u);
    EXPECT_EQ(file.str().substr(0, 2), "BM");

    std::istringstream in(file.str(), std::ios::binary);
    BitmapImage back;
    ASSERT_EQ(back.Read(in), BitmapImage::kOk);
    // The writer keeps buffer order and the reader flips rows.
    EXPECT_EQ(std::vector<uint8_t>(back.mPixels.begin(), back.mPixels.begin() + 12),
              std::vector<uint8_t>(out.mPixels.begin() + 12, out.mPixels.end()));
}

TEST(ImageBmp, WriteRefusesHeadersLargerThanTheBuffer)
{
    BitmapImage out;
    // The header asks for 100 x 100 x 3 = 30000 bytes, but the buffer has 30.
    out.mInfoHeader = BITMAPINFOHEADER{40, 100, 100, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    out.mPixels.resize(30);
    std::ostringstream file(std::ios::binary);
    EXPECT_EQ(out.Write(file), BitmapImage::kBadStream);
    // The buffer is checked before the first byte goes out, so a refused image does not leave half
    // a file.
    EXPECT_TRUE(file.str().empty());

    std::ostringstream bad(std::ios::binary);
    bad.setstate(std::ios::badbit);
    // A 1 x 1 image fits the 30 bytes, which leaves the failed stream as the reason for this
    // refusal.
    out.mInfoHeader.biWidth = 1;
    out.mInfoHeader.biHeight = 1;
    EXPECT_EQ(out.Write(bad), BitmapImage::kBadStream);
}

TEST(ImageTarga, AcceptsOnlyThirtyTwoBitTrueColour)
{
    struct Case
    {
        const char* name;
        int imageType;
        int depth;
        int colorMapType;
        int colorMapLength;
        int entrySize;
        uint8_t descriptor;
        bool ok;
    };
    // Types 2 and 10 at depth 32 pass. The descriptor's low four bits give the alpha depth, 8, and
    // 0x40 in 0x48 marks interleaved rows. A colour map may accompany true-colour pixels if it has
    // entries of 24 bits.
    const Case cases[] = {
        {"type 2 depth 32", 2, 32, 0, 0, 24, 0x08, true},
        {"type 10 depth 32", 10, 32, 0, 0, 24, 0x08, true},
        {"type 2 depth 24", 2, 24, 0, 0, 24, 0x00, false},
        {"type 1 colour mapped", 1, 32, 1, 4, 24, 0x08, false},
        {"type 3 grey", 3, 32, 0, 0, 24, 0x08, false},
        {"type 11", 11, 32, 0, 0, 24, 0x08, false},
        {"colour map type 2", 2, 32, 2, 0, 24, 0x08, false},
        {"colour map without entries", 2, 32, 1, 0, 24, 0x08, false},
        {"16-bit colour map", 2, 32, 1, 4, 16, 0x08, false},
        {"24-bit colour map", 2, 32, 1, 4, 24, 0x08, true},
        {"interleaved", 2, 32, 0, 0, 24, 0x48, false},
        {"depth 31", 2, 31, 0, 0, 24, 0x08, false},
    };
    for (const Case& c : cases) {
        fixtures::TargaLayout layout;
        layout.width = 3;
        layout.height = 2;
        layout.imageType = c.imageType;
        layout.depth = c.depth;
        layout.colorMapType = c.colorMapType;
        layout.colorMapLength = c.colorMapLength;
        layout.colorMapEntrySize = c.entrySize;
        layout.descriptorExtra = c.descriptor;
        const auto pixels = Gradient(3, 2);
        auto in = StreamOf(fixtures::BuildTarga(layout, pixels));
        LogCapture log;
        TargaImage tga;
        EXPECT_EQ(tga.Read(in), c.ok) << c.name;
        if (c.ok) {
            // Pixel (2, 1) is number 1 * 3 + 2 = 5, the last one. In the case with a colour map it
            // is right only if the map's bytes were skipped.
            EXPECT_EQ(TgaPixel(tga, 2, 1), pixels[5]) << c.name;
        } else {
            EXPECT_TRUE(log.Contains("TargaImage::Read() failed")) << c.name;
        }
    }
}

TEST(ImageTarga, RowOrderFollowsTheDescriptor)
{
    const auto pixels = Gradient(4, 3);
    for (bool topDown : {false, true}) {
        for (int type : {2, 10}) {
            fixtures::TargaLayout layout;
            layout.width = 4;
            layout.height = 3;
            layout.imageType = type;
            layout.topDown = topDown;
            // Five bytes of image ID stand between the header and the pixels and must be passed
            // over.
            layout.idLength = 5;
            auto in = StreamOf(fixtures::BuildTarga(layout, pixels));
            TargaImage tga;
            ASSERT_TRUE(tga.Read(in));
            // The flag records the order in the file; the buffer has the top row first in both
            // cases, so the loop below needs no flip.
            EXPECT_EQ(tga.mBottomUp, !topDown);
            EXPECT_EQ(tga.mRunLengthCoded, type == 10);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(TgaPixel(tga, x, y), pixels[static_cast<size_t>(y * 4 + x)]) << topDown << type;
        }
    }
}

TEST(ImageTarga, RunAndRawPacketsFillTheirCounts)
{
    // Bottom-up 7x1: run header 0x83 with one pixel (4 pixels), raw header
    // 0x02 with three pixels.
    std::vector<uint8_t> bytes = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 1, 0, 32, 0x08};
    // The high bit marks a run and the low seven bits hold the count less one: 0x83 is 3 + 1 = 4
    // copies of the pixel that follows.
    const uint8_t run[] = {0x83, 1, 2, 3, 4};
    // With the high bit clear, 0x02 announces 2 + 1 = 3 separate pixels, which completes the width
    // of 4 + 3 = 7.
    const uint8_t raw[] = {0x02, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    bytes.insert(bytes.end(), std::begin(run), std::end(run));
    bytes.insert(bytes.end(), std::begin(raw), std::end(raw));
    auto in = StreamOf(bytes);
    TargaImage tga;
    ASSERT_TRUE(tga.Read(in));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(TgaPixel(tga, x, 0), (Rgba{3, 2, 1, 4}));
    // The file stores blue, green, red, alpha, so the bytes 10, 11, 12, 13 are red 12, green 11,
    // blue 10 and alpha 13.
    EXPECT_EQ(TgaPixel(tga, 4, 0), (Rgba{12, 11, 10, 13}));
    EXPECT_EQ(TgaPixel(tga, 6, 0), (Rgba{32, 31, 30, 33}));
}

TEST(ImageTarga, PacketsMayCrossRowsButNeverThePixelBuffer)
{
    // 2x2 image: one run of 3 pixels over two rows, then a run of 100 that
    // would run far past the last pixel.
    std::vector<uint8_t> bytes = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28};
    // 0x82 fills 3 pixels and 0xE3 asks for 0x63 + 1 = 100, of which one still has room. Bit 0x20
    // in the descriptor makes the file top-down, so the run ends at (0, 1) and the second colour
    // lands on (1, 1).
    const uint8_t packets[] = {0x82, 1, 2, 3, 4, 0xE3, 5, 6, 7, 8};
    bytes.insert(bytes.end(), std::begin(packets), std::end(packets));
    auto in = StreamOf(bytes);
    TargaImage tga;
    ASSERT_TRUE(tga.Read(in));
    ASSERT_EQ(tga.mPixels.size(), 16u);
    EXPECT_EQ(TgaPixel(tga, 0, 1), (Rgba{3, 2, 1, 4}));
    EXPECT_EQ(TgaPixel(tga, 1, 1), (Rgba{7, 6, 5, 8}));
}

TEST(ImageTarga, TruncatedAndOversizedFilesFail)
{
    fixtures::TargaLayout layout;
    layout.width = 8;
    layout.height = 8;
    const auto pixels = Gradient(8, 8);
    for (int type : {2, 10}) {
        layout.imageType = type;
        auto bytes = fixtures::BuildTarga(layout, pixels);
        // Three bytes are less than one pixel, so even an incomplete last pixel must fail the
        // read.
        bytes.resize(bytes.size() - 3);
        auto in = StreamOf(bytes);
        LogCapture log;
        TargaImage tga;
        EXPECT_FALSE(tga.Read(in)) << type;
        EXPECT_TRUE(log.Contains("TargaImage::Read() failed")) << type;
    }
    // A run-length file that claims 65535 x 65535 pixels in a few bytes.
    std::vector<uint8_t> huge = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32, 0x08, 0xFF, 1, 2, 3, 4};
    auto in = StreamOf(huge);
    TargaImage tga;
    EXPECT_FALSE(tga.Read(in));
    // The claim is refused without leaving a buffer, which would take 65535 x 65535 x 4 bytes,
    // about 17 GB.
    EXPECT_TRUE(tga.mPixels.empty());
    // 16000 x 16000 run-length coded needs at least 10 MB of packets.
    huge[12] = 0x80, huge[13] = 0x3E, huge[14] = 0x80, huge[15] = 0x3E;
    auto in1 = StreamOf(huge);
    // A packet covers at most 128 pixels and takes 5 bytes as a run, so 256,000,000 pixels need
    // 2,000,000 x 5 bytes. The stream has 5 bytes after its header.
    EXPECT_FALSE(tga.Read(in1));
    EXPECT_TRUE(tga.mPixels.empty());
    // Header only.
    std::vector<uint8_t> shortHeader = {0, 0, 2, 0, 0};
    auto in2 = StreamOf(shortHeader);
    // A Targa header has 18 bytes, and here the stream ends after 5.
    EXPECT_FALSE(tga.Read(in2));
}

TEST(ImageCvb, RoundTripsWithAndWithoutPalette)
{
    ConvertedImage image;
    image.mWidth = 3;
    image.mHeight = 2;
    image.mRedBits = 5;
    image.mGreenBits = 6;
    image.mBlueBits = 5;
    image.mPixels = {1, 2, 3, 0xFFFF, 0x8000, 0x1234};
    // The case without a palette runs first, while the index plane of the shared image is still
    // empty.
    for (bool palette : {false, true}) {
        image.mHasPalette = palette ? 1 : 0;
        if (palette) {
            image.mPalette[0] = 0x00FF8040;
            image.mPalette[255] = 0x00010203;
            image.mIndices = {0, 255, 7, 8, 9, 1};
        }
        std::ostringstream out(std::ios::binary);
        ASSERT_TRUE(image.Write(out));
        // Without palette: 32 + 2wh; with: 1056 + 3wh.
        EXPECT_EQ(out.str().size(), palette ? 1056u + 18u : 32u + 12u);
        std::istringstream in(out.str(), std::ios::binary);
        ConvertedImage back;
        ASSERT_TRUE(back.Read(in));
        EXPECT_EQ(back.mWidth, 3);
        EXPECT_EQ(back.mHeight, 2);
        EXPECT_EQ(back.mPixels, image.mPixels);
        EXPECT_TRUE(back.Is565());
        EXPECT_EQ(back.mHasPalette, image.mHasPalette);
        if (palette) {
            EXPECT_EQ(back.mIndices, image.mIndices);
            EXPECT_EQ(back.mPalette[0], 0x00FF8040u);
            EXPECT_EQ(back.mPalette[255], 0x00010203u);
        }
    }
}

TEST(ImageCvb, MatchesTheStoredLayout)
{
    const std::vector<uint16_t> pixels = {0x0F00, 0xF0F0};
    // These bytes come from the fixture builder and not from Write, so a layout error made alike
    // in Write and Read, which a round trip would hide, shows here.
    auto bytes = fixtures::BuildCvb(2, 1, pixels, 4, 4, 4, 4);
    auto in = StreamOf(bytes);
    ConvertedImage image;
    ASSERT_TRUE(image.Read(in));
    EXPECT_FALSE(image.Is565());
    EXPECT_EQ(image.mPixels, pixels);
    EXPECT_EQ(image.mAlphaBits, 4);
}

TEST(ImageCvb, BadHeadersAndShortFilesFail)
{
    const std::vector<uint16_t> pixels(4, 0x1111);
    const std::vector<uint32_t> palette(256, 0x00102030);
    const std::vector<uint8_t> indices(4, 1);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated pixels", fixtures::BuildCvb(2, 2, pixels, 5, 6, 5, 0)});
    // Removes half of the last 16-bit pixel.
    cases.back().bytes.pop_back();
    cases.push_back({"truncated indices", fixtures::BuildCvb(2, 2, {}, 5, 6, 5, 0, &palette, &indices)});
    // Keeps the 16 leading bytes, the 1024 bytes of palette and two of the four indices.
    cases.back().bytes.resize(16 + 1024 + 2);
    cases.push_back({"width 0", fixtures::BuildCvb(0, 2, pixels, 5, 6, 5, 0)});
    cases.push_back({"negative height", fixtures::BuildCvb(2, -2, pixels, 5, 6, 5, 0)});
    // The product of these sides does not fit in 32 bits, so the size has to be refused before it
    // is used to allocate.
    cases.push_back({"huge", fixtures::BuildCvb(0x7FFFFFFF, 0x7FFFFFFF, pixels, 5, 6, 5, 0)});
    cases.push_back({"palette flag 2", fixtures::BuildCvb(2, 2, pixels, 5, 6, 5, 0)});
    // Byte 12 holds the palette flag, for which 2 is not an accepted value.
    cases.back().bytes[12] = 2;
    cases.push_back({"header only", std::vector<uint8_t>(10, 0)});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        auto in = StreamOf(c.bytes);
        ConvertedImage image;
        EXPECT_FALSE(image.Read(in)) << c.name;
        // The pixel plane must be empty after a failure, even when the file broke off inside the
        // pixels.
        EXPECT_TRUE(image.mPixels.empty()) << c.name;
    }
}

TEST(ImageCvb, WriteRefusesBuffersShorterThanTheImage)
{
    ConvertedImage image;
    image.mWidth = 4;
    image.mHeight = 4;
    // A 4 x 4 image needs 16 values. Write has to notice the 3 before it puts out a header, as the
    // empty stream below shows.
    image.mPixels.resize(3);
    std::ostringstream out(std::ios::binary);
    EXPECT_FALSE(image.Write(out));
    EXPECT_TRUE(out.str().empty());
}
