/*
 * Checks the conversion of 16-bit and palettised images to 32-bit pixels whose top byte is 0xFF.
 * Each test points a PresentImage at its own buffer, sets size, pitch and format, converts, and
 * compares the output. The image only holds pointers to pixels and palette, so those buffers must
 * live until the conversion returns. Pitches are in bytes on both sides.
 */
#include "platform/sdl/PresentConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(PresentConvertTest, SixteenBitChannelsWidenToFullRange)
{
    struct Case
    {
        PresentPixels format;
        uint16_t pixel;
        uint32_t expected;
    };
    // Worked by hand: 0x0821 has 1 in each 5-6-5 channel, which gives 8, 4 and 8 because green has
    // one bit more. 0x4210 has 16 in each 5-5-5 channel, giving 128 + 4 = 0x84. The top bit of
    // 0x8000 belongs to no channel, so it shows black.
    const Case cases[] = {
        {PresentPixels::k565, 0xFFFF, 0xFFFFFFFFu}, {PresentPixels::k565, 0x0000, 0xFF000000u},
        {PresentPixels::k565, 0xF800, 0xFFFF0000u}, {PresentPixels::k565, 0x07E0, 0xFF00FF00u},
        {PresentPixels::k565, 0x001F, 0xFF0000FFu}, {PresentPixels::k565, 0x0821, 0xFF080408u},
        {PresentPixels::k555, 0x7C00, 0xFFFF0000u}, {PresentPixels::k555, 0x03E0, 0xFF00FF00u},
        {PresentPixels::k555, 0x8000, 0xFF000000u}, {PresentPixels::k555, 0x4210, 0xFF848484u},
    };
    for (const Case& test : cases) {
        PresentImage image;
        image.pixels = &test.pixel;
        image.width = 1;
        image.height = 1;
        image.pitch = 2;
        image.format = test.format;
        uint32_t out = 0;
        ConvertToXrgb8888(image, &out, 4);
        EXPECT_EQ(out, test.expected) << std::hex << test.pixel;
    }
}

// Every 16-bit value against the channel formula: each channel's top bits
// repeated below it.
TEST(PresentConvertTest, EverySixteenBitValueMatchesTheChannelFormula)
{
    std::vector<uint16_t> all(65536);
    for (uint32_t i = 0; i < 65536; ++i)
        all[i] = static_cast<uint16_t>(i);
    std::vector<uint32_t> out(65536);
    PresentImage image;
    // The 256 x 256 image has no padding and holds each value at its own index, so out[p] is the
    // result for pixel value p.
    image.pixels = all.data();
    image.width = 256;
    image.height = 256;
    image.pitch = 512;
    // Shifts the channel to the top and fills the gap with its own high bits, so that full stays
    // full: 31 gives 248 | 7 = 255, and 63 gives 252 | 3 = 255.
    auto widen = [](uint32_t value, int bits) { return (value << (8 - bits)) | (value >> (2 * bits - 8)); };
    for (PresentPixels format : {PresentPixels::k565, PresentPixels::k555}) {
        image.format = format;
        ConvertToXrgb8888(image, out.data(), 1024);
        const bool is565 = format == PresentPixels::k565;
        for (uint32_t p = 0; p < 65536; ++p) {
            const uint32_t r = is565 ? widen((p >> 11) & 31, 5) : widen((p >> 10) & 31, 5);
            const uint32_t g = is565 ? widen((p >> 5) & 63, 6) : widen((p >> 5) & 31, 5);
            const uint32_t b = widen(p & 31, 5);
            const uint32_t expected = 0xFF000000u | (r << 16) | (g << 8) | b;
            // ASSERT stops at the first mismatch; a broken formula could otherwise report up to
            // 131072 failures.
            ASSERT_EQ(out[p], expected) << std::hex << p << (is565 ? " 565" : " 555");
        }
    }
}

TEST(PresentConvertTest, PitchesOnBothSidesAreHonoured)
{
    // 3 x 2 pixels in rows of 4 pixels; output rows of 5 pixels.
    const uint16_t source[8] = {0xF800, 0x07E0, 0x001F, 0xAAAA, 0xFFFF, 0x0000, 0xF800, 0xAAAA};
    // The output starts with a marker, and 0xAAAA fills the source padding. Converting a padding
    // pixel or writing beyond the third column would show up in the comparison.
    std::vector<uint32_t> out(10, 0x12345678u);
    PresentImage image;
    image.pixels = source;
    image.width = 3;
    image.height = 2;
    image.pitch = 8;
    image.format = PresentPixels::k565;
    // Source rows are 4 * 2 = 8 bytes apart, output rows 5 * 4 = 20.
    ConvertToXrgb8888(image, out.data(), 20);
    const std::vector<uint32_t> expected = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x12345678u, 0x12345678u,
                                            0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0x12345678u, 0x12345678u};
    EXPECT_EQ(out, expected);
}

TEST(PresentConvertTest, PalettisedImagesUseTheirPaletteOrShowBlack)
{
    const uint8_t source[2] = {0, 255};
    uint32_t palette[256] = {};
    palette[0] = 0x00102030u;
    palette[255] = 0x00FFEEDDu;
    PresentImage image;
    image.pixels = source;
    image.width = 2;
    image.height = 1;
    image.pitch = 2;
    image.format = PresentPixels::kPalette8;
    uint32_t out[2] = {};
    ConvertToXrgb8888(image, out, 8);
    // No palette is set yet. The output started at 0, so the 0xFF on top shows that black was
    // really written and the pixel not skipped.
    EXPECT_EQ(out[0], 0xFF000000u);
    image.palette = palette;
    ConvertToXrgb8888(image, out, 8);
    // The palette entries have a top byte of 0; the conversion sets it to 0xFF and keeps the rest.
    EXPECT_EQ(out[0], 0xFF102030u);
    EXPECT_EQ(out[1], 0xFFFFEEDDu);
}

} // namespace
