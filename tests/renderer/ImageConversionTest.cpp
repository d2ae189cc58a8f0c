// Pixel conversions of converted images: 5-6-5 and 4-4-4-4 planes, palette
// quantisation, shrinking, and the pixel-format helpers.
#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "fixtures/ImageWriter.h"
#include "common/renderer/BitmapImage.h"
#include "common/renderer/ConvertedImage.h"
#include "common/renderer/PixelConversion.h"
#include "common/renderer/TargaImage.h"

using fixtures::Rgba;

namespace
{
// Checks how source bytes become the 16-bit planes, palettes and index planes of a converted
// image. Tests describe pixels as Rgba lists, turn them into the byte order the conversion reads,
// and compare the results with values worked out by hand. An image is filled from raw bytes, from
// a decoded bitmap or Targa, or by setting its fields directly; Quantize and Shrink then work on
// that state. The free helpers for nearest colours, byte-wise shrinking, powers of two and pixel
// formats are tested without an image.
std::vector<uint8_t> Bgr(const std::vector<Rgba>& pixels)
{
    std::vector<uint8_t> out;
    for (const Rgba& p : pixels) {
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
    }
    return out;
}

// Packs 0x00RRGGBB, the form in which palette entries are compared: Rgb(0, 248, 8) is 0x0000F808.
// Nothing is masked, so arguments must lie between 0 and 255.
uint32_t Rgb(int r, int g, int b)
{
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Sets the pixel format alone; the rest of the descriptor stays zero.
DDSURFACEDESC FormatDesc(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a)
{
    DDSURFACEDESC desc{};
    desc.ddpfPixelFormat.dwFlags = flags;
    desc.ddpfPixelFormat.dwRGBBitCount = bits;
    desc.ddpfPixelFormat.dwRBitMask = r;
    desc.ddpfPixelFormat.dwGBitMask = g;
    desc.ddpfPixelFormat.dwBBitMask = b;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = a;
    return desc;
}
} // namespace

TEST(ImageConversion, FiveSixFiveAndFourFourFourFourPlanes)
{
    // The last two pixels sit on either side of the truncation limits. In 5-6-5, 8 >> 3, 4 >> 2
    // and 8 >> 3 are each 1, which packs to 0x0821, while 7, 3 and 7 all drop to 0.
    const std::vector<Rgba> pixels = {{255, 255, 255, 255}, {255, 0, 0, 0}, {8, 4, 8, 16}, {7, 3, 7, 15}};
    ConvertedImage image;
    ASSERT_TRUE(image.SetFrom565(Bgr(pixels).data(), 3, 2, 2));
    EXPECT_TRUE(image.Is565());
    EXPECT_EQ(image.mPixels, (std::vector<uint16_t>{0xFFFF, 0xF800, 0x0821, 0x0000}));

    // 4-byte pixels skip their first byte (alpha, blue, green, red).
    std::vector<uint8_t> abgr;
    for (const Rgba& p : pixels)
        abgr.insert(abgr.end(), {p.a, p.b, p.g, p.r});
    ASSERT_TRUE(image.SetFrom565(abgr.data(), 4, 2, 2));
    // Red is stored here as 0, 0, 0, 255; a conversion that started at the first byte would give
    // black instead of 0xF800.
    EXPECT_EQ(image.mPixels[1], 0xF800);
    ASSERT_TRUE(image.SetFrom4444(abgr.data(), 2, 2));
    EXPECT_FALSE(image.Is565());
    // Four bits are kept per channel, so alpha 16 becomes nibble 1 (0x1000) and alpha 15 becomes
    // 0.
    EXPECT_EQ(image.mPixels, (std::vector<uint16_t>{0xFFFF, 0x0F00, 0x1000, 0x0000}));
}

TEST(ImageConversion, PackAndUnpackFollowTheBitCounts)
{
    ConvertedImage image;
    image.mRedBits = 5, image.mGreenBits = 6, image.mBlueBits = 5, image.mAlphaBits = 0;
    // 255 >> 3 = 31, 128 >> 2 = 32 and 8 >> 3 = 1, placed at bits 11, 5 and 0: 0xF800 + 0x0400 +
    // 1.
    EXPECT_EQ(image.PackColor(255, 128, 8, 0), 0xFC01);
    int r, g, b, a;
    image.UnpackColor(0xFFFF, r, g, b, a);
    // Unpacking shifts the bits back up and leaves the low ones zero, so white returns as 0xF8,
    // 0xFC, 0xF8 and not as 255. A channel with no bits returns 0.
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0xF8, 0xFC, 0xF8, 0}));

    image.mRedBits = image.mGreenBits = image.mBlueBits = image.mAlphaBits = 4;
    EXPECT_EQ(image.PackColor(255, 128, 0, 0xA7), 0xAF80);
    image.UnpackColor(0xAF81, r, g, b, a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0xF0, 0x80, 0x10, 0xA0}));
}

TEST(ImageConversion, QuantizeKeepsTheMostFrequentColoursAndMapsTheRestToTheNearest)
{
    // 256 colours three times each, then 44 colours once.
    std::vector<Rgba> frequent;
    // Red and green are multiples of 16, so they lose nothing in the conversion and the palette
    // can be compared exactly. Index 0 is black, and index k below 16 is red 16 * k.
    for (int i = 0; i < 256; ++i)
        frequent.push_back(Rgba{static_cast<uint8_t>((i % 16) * 16), static_cast<uint8_t>((i / 16) * 16), 0, 255});
    std::vector<Rgba> pixels;
    for (int k = 0; k < 3; ++k)
        pixels.insert(pixels.end(), frequent.begin(), frequent.end());
    struct Rare
    {
        Rgba colour;
        int index;
    };
    std::vector<Rare> rare;
    // Blue 8 * k lies 8 * k from black, while the other palette entries add their red or green to
    // that same distance, so black wins for each k.
    for (int k = 1; k <= 31; ++k)
        rare.push_back({Rgba{0, 0, static_cast<uint8_t>(8 * k), 255}, 0});   // nearest: black
    // For k = 0, red 8 is 8 away from both red 0 and red 16, and index 0 is expected; k = 12 gives
    // red 200 between 192 and 208.
    for (int k = 0; k < 13; ++k)   // halfway between reds k and k + 1: the lower index wins
        rare.push_back({Rgba{static_cast<uint8_t>(8 + 16 * k), 0, 0, 255}, k});
    for (const Rare& r : rare)
        pixels.push_back(r.colour);
    ASSERT_EQ(pixels.size(), 256u * 3u + 44u);

    // A single row makes the position in the index plane equal to the position in the list.
    const int width = static_cast<int>(pixels.size());
    ConvertedImage image;
    const auto bgr = Bgr(pixels);
    ASSERT_TRUE(image.SetFrom565(bgr.data(), 3, width, 1));
    ASSERT_TRUE(image.Quantize(bgr.data(), 3, width, 1));
    EXPECT_EQ(image.mHasPalette, 1);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(image.mPalette[i], Rgb(frequent[static_cast<size_t>(i)].r, frequent[static_cast<size_t>(i)].g, 0)) << i;
    ASSERT_EQ(image.mIndices.size(), pixels.size());
    for (int i = 0; i < 256 * 3; ++i)
        ASSERT_EQ(image.mIndices[static_cast<size_t>(i)], i % 256) << i;
    for (size_t k = 0; k < rare.size(); ++k)
        EXPECT_EQ(image.mIndices[256 * 3 + k], rare[k].index) << k;
}

TEST(ImageConversion, NearestPaletteIndexUsesAbsoluteDifferences)
{
    // White filler is far from the test colours, 465 from the first one, so entries 3 and 7 alone
    // compete.
    uint32_t palette[256] = {};
    for (int i = 0; i < 256; ++i)
        palette[i] = Rgb(255, 255, 255);
    palette[3] = Rgb(100, 100, 100);
    palette[7] = Rgb(130, 90, 90);
    uint32_t colour = Rgb(110, 95, 95);   // to 3: 10+5+5 = 20; to 7: 20+5+5 = 30
    EXPECT_EQ(NearestPaletteIndex(palette, colour), 3);
    // The colour is passed by reference and comes back as the chosen palette entry, which is why
    // it is set anew before the next calls.
    EXPECT_EQ(colour, Rgb(100, 100, 100));
    colour = Rgb(115, 95, 95);   // 3: 25; 7: 25 -> the lower index
    EXPECT_EQ(NearestPaletteIndex(palette, colour), 3);
    colour = Rgb(255, 255, 255);
    EXPECT_EQ(NearestPaletteIndex(palette, colour), 0);
}

TEST(ImageConversion, ShrinkWithKeyKeepsKeyedBlocksAndAveragesTheOthers)
{
    ConvertedImage image;
    std::vector<Rgba> pixels(16, Rgba{0, 0, 0, 255});
    for (int i = 0; i < 16; ++i)
        pixels[static_cast<size_t>(i)] = Rgba{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16), 64, 255};
    // Pixel 5 is row 1, column 1. It is the one keyed pixel among 0, 1, 4 and 5, and it is enough
    // to key the whole block.
    pixels[5] = Rgba{255, 0, 255, 255};   // key, in the top-left block
    ASSERT_TRUE(image.SetFrom565(Bgr(pixels).data(), 3, 4, 4));
    const uint16_t key = image.PackColor(255, 0, 255, 255);

    // Works on a copy, because the unshrunk image is still needed for the expected average and for
    // the run without a key.
    ConvertedImage keyed = image;
    ASSERT_TRUE(keyed.Shrink(2, 2, true, 0xFFFF00FFu));
    ASSERT_EQ(keyed.mWidth, 2);
    ASSERT_EQ(keyed.mHeight, 2);
    EXPECT_EQ(keyed.mPixels[0], key);
    // The bottom-right block: source pixels 10, 11, 14, 15.
    int sr = 0, sg = 0, sb = 0;
    for (int i : {10, 11, 14, 15}) {
        int r, g, b, a;
        image.UnpackColor(image.mPixels[static_cast<size_t>(i)], r, g, b, a);
        sr += r, sg += g, sb += b;
    }
    // The average is taken over unpacked 5-6-5 values, not the source bytes: green is (92 + 76 +
    // 28 + 12) / 4 = 52 and red 800 / 4 = 200.
    EXPECT_EQ(keyed.mPixels[3], image.PackColor(sr / 4, sg / 4, sb / 4, 0));

    // Without the key the block is averaged like the others.
    ConvertedImage plain = image;
    ASSERT_TRUE(plain.Shrink(2, 2, false, 0));
    EXPECT_NE(plain.mPixels[0], key);
    EXPECT_EQ(plain.mPixels[3], keyed.mPixels[3]);

    // Never larger.
    EXPECT_FALSE(plain.Shrink(4, 1, false, 0));
    EXPECT_FALSE(plain.Shrink(0, 1, false, 0));
    // A refused size, larger than the image or zero, leaves the image as it was.
    EXPECT_EQ(plain.mWidth, 2);
}

TEST(ImageConversion, ShrinkSpreadsUnevenBlocks)
{
    // 5 columns over 2: blocks of 2 and 3 columns.
    ConvertedImage image;
    image.mRedBits = image.mGreenBits = image.mBlueBits = image.mAlphaBits = 4;
    image.mWidth = 5;
    image.mHeight = 1;
    image.mPixels = {0x0100, 0x0300, 0x0F00, 0x0F00, 0x0200};
    ASSERT_TRUE(image.Shrink(2, 1, false, 0));
    // Red nibbles 1,3 -> (16+48)/2 = 32 -> 2; 15,15,2 -> (240+240+32)/3 = 170 -> 10.
    EXPECT_EQ(image.mPixels, (std::vector<uint16_t>{0x0200, 0x0A00}));
}

TEST(ImageConversion, ShrinkRemakesTheIndexPlane)
{
    std::vector<Rgba> pixels(16, Rgba{200, 0, 0, 255});
    for (int i = 8; i < 16; ++i)
        pixels[static_cast<size_t>(i)] = Rgba{0, 0, 200, 255};
    const auto bgr = Bgr(pixels);
    ConvertedImage image;
    ASSERT_TRUE(image.SetFrom565(bgr.data(), 3, 4, 4));
    // Quantize has to run before Shrink, since it makes the index plane that Shrink is to remake.
    ASSERT_TRUE(image.Quantize(bgr.data(), 3, 4, 4));
    ASSERT_TRUE(image.Shrink(2, 2, false, 0));
    ASSERT_EQ(image.mIndices.size(), 4u);
    // Looks colours up through the index, so the test does not depend on which of two equally
    // frequent colours comes first in the palette.
    EXPECT_EQ(image.mPalette[image.mIndices[0]], Rgb(200, 0, 0));
    EXPECT_EQ(image.mPalette[image.mIndices[3]], Rgb(0, 0, 200));
}

TEST(ImageConversion, ShrinkPixelsTruncatesEachShareOfABlock)
{
    // 2x1 to 1x1: each byte is the sum of byte / 2.
    const uint8_t pixels[] = {1, 10, 255, 3, 11, 255};
    const auto out = ShrinkPixels(pixels, 3, 2, 1, 1, 1);
    // The halves are truncated before they are added: 0 + 1 = 1 and 127 + 127 = 254, where
    // averaging the sums would give 2 and 255.
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 10, 254}));
    EXPECT_TRUE(ShrinkPixels(pixels, 3, 2, 1, 3, 1).empty());
    EXPECT_TRUE(ShrinkPixels(pixels, 3, 2, 1, 0, 1).empty());
}

TEST(ImageConversion, FloorPowerOfTwo)
{
    // Zero has no power of two below it and gives 1, so the result is never 0.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {255, 128}, {256, 256}, {200, 128}};
    for (auto [n, expected] : cases)
        EXPECT_EQ(FloorPowerOfTwo(n), expected) << n;
}

TEST(ImageConversion, DecodePixelFormat)
{
    auto f = DecodePixelFormat(FormatDesc(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0));
    EXPECT_FALSE(f.mPalettized);
    EXPECT_EQ(f.mBitsPerPixel, 16);
    EXPECT_EQ((std::vector<int>{f.mRedShift, f.mGreenShift, f.mBlueShift, f.mAlphaShift}), (std::vector<int>{11, 5, 0, 0}));
    // The scale takes a channel's largest value towards 255 in whole numbers: 255 / 31 = 8 and 255
    // / 63 = 4. An empty mask gives scale 0 instead of a division by zero.
    EXPECT_EQ((std::vector<int>{f.mRedScale, f.mGreenScale, f.mBlueScale, f.mAlphaScale}), (std::vector<int>{8, 4, 8, 0}));

    f = DecodePixelFormat(FormatDesc(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000));
    EXPECT_EQ((std::vector<int>{f.mRedShift, f.mGreenShift, f.mBlueShift, f.mAlphaShift}), (std::vector<int>{8, 4, 0, 12}));
    // Four-bit channels scale exactly, as 15 * 17 = 255.
    EXPECT_EQ((std::vector<int>{f.mRedScale, f.mGreenScale, f.mBlueScale, f.mAlphaScale}), (std::vector<int>{17, 17, 17, 17}));

    f = DecodePixelFormat(FormatDesc(DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0));
    // The palette flag decides even though the RGB flag is set beside it.
    EXPECT_TRUE(f.mPalettized);
    EXPECT_EQ(f.mPaletteEntries, 256);
    EXPECT_EQ(f.mPaletteCaps, DDPCAPS_8BIT | DDPCAPS_ALLOW256);
    f = DecodePixelFormat(FormatDesc(DDPF_PALETTEINDEXED4 | DDPF_RGB, 4, 0, 0, 0, 0));
    EXPECT_EQ(f.mPaletteEntries, 16);
    EXPECT_EQ(f.mPaletteCaps, DDPCAPS_4BIT);
}

TEST(ImageConversion, EightBitBitmapIsExpandedThroughItsPalette)
{
    std::vector<Rgba> palette(256, Rgba{0, 0, 0, 0});
    palette[1] = Rgba{255, 0, 0, 0};
    palette[200] = Rgba{0, 255, 8, 0};
    const std::vector<uint8_t> indices = {1, 200, 200, 0, 1, 1};
    fixtures::BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitCount = 8;
    auto in = imagetest::StreamOf(fixtures::BuildBmp(layout, {}, indices, palette));
    BitmapImage bmp;
    ASSERT_EQ(bmp.Read(in), BitmapImage::kOk);
    ConvertedImage image;
    ASSERT_TRUE(image.FromBitmap(bmp, true));
    EXPECT_EQ(image.mPixels, (std::vector<uint16_t>{0xF800, 0x07E1, 0x07E1, 0x0000, 0xF800, 0xF800}));
    ASSERT_EQ(image.mIndices.size(), 6u);
    // The plane keeps six bits of green, but the palette entry shows 248, which is 255 with its
    // low three bits cleared.
    EXPECT_EQ(image.mPalette[image.mIndices[1]], Rgb(0, 248, 8));
    // The index plane is made anew and need not repeat the file's indices; what must hold is that
    // equal colours share an index.
    EXPECT_EQ(image.mIndices[0], image.mIndices[4]);

    ConvertedImage noPalette;
    ASSERT_TRUE(noPalette.FromBitmap(bmp, false));
    EXPECT_EQ(noPalette.mHasPalette, 0);
    EXPECT_TRUE(noPalette.mIndices.empty());
}

TEST(ImageConversion, TargaBecomesFourFourFourFour)
{
    fixtures::TargaLayout layout;
    layout.width = 2;
    layout.height = 1;
    const std::vector<Rgba> pixels = {{0xF0, 0x80, 0x10, 0x20}, {1, 2, 3, 0xFF}};
    auto in = imagetest::StreamOf(fixtures::BuildTarga(layout, pixels));
    TargaImage tga;
    ASSERT_TRUE(tga.Read(in));
    ConvertedImage image;
    ASSERT_TRUE(image.FromTarga(tga, true));
    // The top nibbles of alpha, red, green and blue are 2, F, 8 and 1, hence 0x2F81. In the second
    // pixel alpha alone is large enough to survive.
    EXPECT_EQ(image.mPixels, (std::vector<uint16_t>{0x2F81, 0xF000}));
    EXPECT_EQ(image.mHasPalette, 1);
    EXPECT_EQ(image.mPalette[image.mIndices[0]], Rgb(0xF0, 0x80, 0x10));
}
