/*
 * Checks the arithmetic of a colour packed into 32 bits, with alpha in the top byte, then red,
 * green and blue. Results are compared as whole packed values, so a change that spills into a
 * neighbouring channel fails as well. Modulate and Scale write to a separate output colour and
 * return a result that can be read directly.
 */
#include "common/renderer/Color.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorTest, SetClampsEachChannel)
{
    Color c;
    EXPECT_EQ(c.mValue, 0u);
    // 300 is cut to 255 and -5 to 0. Alpha is the last argument but the highest byte.
    EXPECT_EQ(c.Set(300, -5, 128, 255).mValue, 0xFFFF0080u);
    EXPECT_EQ(c.Set(0, 0, 0, -1).mValue, 0x00000000u);
}

TEST(ColorTest, SingleChannelSettersTouchOnlyTheirByte)
{
    struct Case
    {
        void (*apply)(Color&);
        uint32_t expected;
    };
    const Case cases[] = {
        {[](Color& c) { c.SetAlpha(-1); }, 0x00123456u},
        {[](Color& c) { c.SetAlpha(1000); }, 0xFF123456u},
        {[](Color& c) { c.SetRed(0); }, 0xFF003456u},
        {[](Color& c) { c.SetGreen(256); }, 0xFF12FF56u},
        {[](Color& c) { c.SetBlue(-7); }, 0xFF123400u},
    };
    for (const Case& test : cases) {
        // A fresh colour for each case, so the setters do not build on one another.
        Color c(0xFF123456u);
        test.apply(c);
        EXPECT_EQ(c.mValue, test.expected);
    }
}

TEST(ColorTest, NamedConstants)
{
    EXPECT_EQ(kColorWhite.mValue, 0xFFFFFFFFu);
    EXPECT_EQ(kColorRed.mValue, 0xFFFF0000u);
    EXPECT_EQ(kColorGreen.mValue, 0xFF00FF00u);
    EXPECT_EQ(kColorBlue.mValue, 0xFF0000FFu);
    EXPECT_EQ(kColorYellow.mValue, 0xFFFFFF00u);
    EXPECT_EQ(kColorCyan.mValue, 0xFF00FFFFu);
    EXPECT_EQ(kColorMagenta.mValue, 0xFFFF00FFu);
    EXPECT_EQ(kColorBlack.mValue, 0xFF000000u);
}

TEST(ColorTest, ModulateDividesBy256IncludingAlpha)
{
    Color out;
    // 255 * 255 / 256 is just over 254, so even white times white darkens to 0xFE.
    EXPECT_EQ(Color(0xFFFFFFFFu).Modulate(Color(0xFFFFFFFFu), out).mValue, 0xFEFEFEFEu);
    EXPECT_EQ(Color(0x80FF8040u).Modulate(Color(0xFF808080u), out).mValue, 0x7F7F4020u);
    EXPECT_EQ(Color(0x12345678u).Modulate(Color(0), out).mValue, 0u);
    // Neither operand changes.
    Color a(0x80FF8040u);
    Color b(0xFF808080u);
    a.Modulate(b, out);
    EXPECT_EQ(a.mValue, 0x80FF8040u);
    EXPECT_EQ(b.mValue, 0xFF808080u);
}

TEST(ColorTest, ScaleRoundsHalfToEvenClampsAndKeepsAlpha)
{
    Color source;
    source.Set(255, 255, 255, 200);
    Color out;
    // Alpha 200 is 0xC8 and stays out of the scaling.
    EXPECT_EQ(source.Scale(0.5f, out).mValue, 0xC8808080u);    // 127.5 -> 128
    EXPECT_EQ(source.Scale(2.0f, out).mValue, 0xC8FFFFFFu);
    EXPECT_EQ(source.Scale(-1.0f, out).mValue, 0xC8000000u);
    Color odd;
    odd.Set(5, 3, 1, 7);
    EXPECT_EQ(odd.Scale(0.5f, out).mValue, 0x07020200u);   // 2.5 -> 2, 1.5 -> 2, 0.5 -> 0
}

} // namespace
