// The GDI-built font: the character-to-glyph mapping, glyphs rendered once
// from the installed face, widths, drawing and its transparent key.
#include "common/renderer/Font.h"

#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "platform/win32/Fonts.h"

namespace {

using namespace kit_test;

// Checks the GDI-built font in two layers: the character mapping, which is tested without a
// renderer, and built fonts, which draw into 16-bit surfaces that are read back as pixels. The
// fixture starts the renderer before it looks for the Arial face, because widths and shapes come
// from that installed file. A test then calls Create before it measures or draws, since Create
// fills the glyph table that widths and drawing use. The last test stays outside the fixture, as
// it needs a renderer that has no back buffer.
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kMagenta = 0xFF00FF;

TEST(FontMappingTest, CharactersMapToTheirGlyphSlots)
{
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ(MapCharToGlyph(static_cast<unsigned char>(c)), c);
    // Codes from 128 up are renumbered: 233 (e-acute) goes to slot 130. Codes without a glyph of
    // their own fall back to a plain letter, such as 223 to 's' and 156 to 'o', or to the blank.
    struct Case
    {
        int code;
        int slot;
    } cases[] = {{131, 159}, {161, 158}, {191, 168}, {196, 142}, {199, 128}, {209, 165}, {220, 154},
                 {233, 130}, {241, 164}, {252, 129}, {255, 152}, {223, 's'}, {156, 'o'}, {128, ' '},
                 {130, ' '}, {200, ' '}, {254, ' '}};
    for (const Case& k : cases)
        EXPECT_EQ(MapCharToGlyph(static_cast<unsigned char>(k.code)), k.slot) << k.code;
    // Whatever the code, the upper half must land on a printable slot, from the blank at 32 to
    // 168, the highest slot in the table above.
    for (int c = 128; c < 256; ++c) {
        const int slot = MapCharToGlyph(static_cast<unsigned char>(c));
        EXPECT_GE(slot, 32);
        EXPECT_LE(slot, 168);
    }
}

TEST(FontMappingTest, EverySlotHoldsTheCharacterThatMapsToIt)
{
    // Drawing character c uses slot MapCharToGlyph(c); that slot must have
    // been rendered from a character that maps to the same slot, so that
    // e-acute shows an e-acute and not code 130 of the Windows set.
    for (int c = 0; c < 256; ++c) {
        const unsigned char slot = MapCharToGlyph(static_cast<unsigned char>(c));
        // For c = 233 the slot is 130, its source character is 233 again, and that maps back to
        // 130.
        EXPECT_EQ(MapCharToGlyph(Font::GlyphSourceChar(slot)), slot) << c;
    }
    EXPECT_EQ(Font::GlyphSourceChar(130), 233);
    EXPECT_EQ(Font::GlyphSourceChar(168), 191);
    EXPECT_EQ(Font::GlyphSourceChar('s'), 's');
    // No character maps to slot 200, so the loop above never asks for it; such a slot answers with
    // its own number.
    EXPECT_EQ(Font::GlyphSourceChar(200), 200);
}

class FontTest : public RunningRendererTest
{
protected:
    void SetUp() override
    {
        RunningRendererTest::SetUp();
        // A skip raised in SetUp keeps the test body from running, so a machine without the face
        // reports a skip instead of wrong widths.
        if (FindFontFile("Arial", FW_MEDIUM, false).empty())
            GTEST_SKIP() << "no installed font for Arial";
    }
    void TearDown() override
    {
        // Drops the folder list that the test without font files sets through a free function; a
        // new fixture object would not reset it.
        SetFontFolders({});
        RunningRendererTest::TearDown();
    }
    // A COLORREF keeps red in its low byte, so kYellow, 0x00FFFF, splits into red 255, green 255
    // and blue 0 before it becomes a back buffer value.
    uint16_t Value(COLORREF c) { return static_cast<uint16_t>(gRenderer.mBackBuffer.ColorToValue(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 0)); }
};

TEST_F(FontTest, CreateBuildsGlyphsOfTheMeasuredSize)
{
    Font font("Arial");
    ASSERT_TRUE(font.Create(8, kYellow, kMagenta, true));
    EXPECT_TRUE(font.mBuilt);
    EXPECT_EQ(font.mGlyphs[0], nullptr);
    EXPECT_EQ(font.GetCharWidth('\0'), 0);
    // Size 8 gives cells 12 rows high; the test of opaque glyphs counts on the same 12.
    EXPECT_EQ(font.GetCharHeight('a'), 12);
    ASSERT_NE(font.mGlyphs[static_cast<int>('A')], nullptr);
    // The glyph surface is padded to four pixels; the recorded width is the
    // advance.
    EXPECT_EQ(font.mGlyphs[static_cast<int>('A')]->mDesc.dwWidth % 4, 0u);
    // An advance of 9 would give a surface 12 wide, a difference of 3. The subtraction is
    // unsigned, so a surface narrower than the advance wraps to a huge number and fails as well.
    EXPECT_LE(font.mGlyphs[static_cast<int>('A')]->mDesc.dwWidth - static_cast<DWORD>(font.GetCharWidth('A')), 3u);
    EXPECT_EQ(font.GetStringWidth("AB"), font.GetCharWidth('A') + font.GetCharWidth('B'));
    EXPECT_EQ(font.GetStringWidth(nullptr), 0);
}

TEST_F(FontTest, HighCharactersUseTheirMappedGlyphs)
{
    Font font("Arial");
    ASSERT_TRUE(font.Create(8, kYellow, kMagenta, true));
    ASSERT_NE(font.mGlyphs[130], nullptr);
    // Where char is signed, '\xE9' is negative, so the lookup has to treat it as 233 to reach slot
    // 130.
    EXPECT_EQ(font.GetCharWidth('\xE9'), font.mGlyphs[130]->mWidth);
    // Slot 130 holds e-acute, which has the advance of e.
    EXPECT_EQ(font.GetCharWidth('\xE9'), font.GetCharWidth('e'));
    EXPECT_EQ(font.GetCharWidth('\x9C'), font.GetCharWidth('o'));
    EXPECT_EQ(font.GetCharWidth('\x80'), font.GetCharWidth(' '));
    EXPECT_EQ(font.GetCharWidth('\xDF'), font.GetCharWidth('s'));
}

TEST_F(FontTest, DrawStringPlacesEachGlyphAfterThePrevious)
{
    Font font("Arial");
    ASSERT_TRUE(font.Create(8, kYellow, kMagenta, true));
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 60, 20));
    const uint16_t blue = static_cast<uint16_t>(target.ColorToValue(0, 0, 255, 0));
    ASSERT_TRUE(target.Fill(nullptr, blue));
    const int wa = font.GetCharWidth('a');
    // The result is the advance of the whole string, not the end position: the start at x = 10 is
    // not part of it.
    EXPECT_EQ(font.DrawString("ab", 10, 3, &target), wa + font.GetCharWidth('b'));

    // The same pixels as drawing each letter by itself at its place.
    Surface single;
    ASSERT_TRUE(MakeSurface(single, 60, 20));
    ASSERT_TRUE(single.Fill(nullptr, blue));
    EXPECT_EQ(font.DrawChar('a', &single, 10, 3), wa);
    EXPECT_EQ(font.DrawChar('b', &single, 10 + wa, 3), font.GetCharWidth('b'));
    EXPECT_EQ(ReadPixels(target), ReadPixels(single));

    EXPECT_EQ(font.DrawString(nullptr, 0, 0, &target), 0);
    EXPECT_EQ(font.DrawString("", 0, 0, &target), 0);
    EXPECT_EQ(font.DrawChar('\0', &target, 0, 0), 0);
}

TEST_F(FontTest, TransparentGlyphsLeaveThePictureAroundTheLetters)
{
    Font font("Arial");
    ASSERT_TRUE(font.Create(8, kYellow, kMagenta, true));
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 40, 16));
    const uint16_t green = Value(0x00FF00);
    ASSERT_TRUE(target.Fill(nullptr, green));
    ASSERT_GT(font.DrawString("AB", 2, 2, &target), 0);
    const std::vector<uint16_t> pixels = ReadPixels(target);
    int yellow = 0;
    for (uint16_t p : pixels) {
        // Two values are allowed, so neither the magenta key nor a blended edge colour may reach
        // the target.
        EXPECT_TRUE(p == green || p == Value(kYellow)) << std::hex << p;
        yellow += p == Value(kYellow);
    }
    // A target on which nothing was drawn would pass the loop above; the count rules that out.
    EXPECT_GT(yellow, 20);
    ExpectGolden("Font_Arial8_AB.txt",
                 Grid(pixels, 40, 0, 0, 40, 16, {{green, '.'}, {Value(kYellow), '#'}}));
}

TEST_F(FontTest, OpaqueGlyphsCarryTheirBackground)
{
    Font font("Arial");
    ASSERT_TRUE(font.Create(8, kYellow, kMagenta, false));
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 40, 16));
    // Black is neither of the glyph colours, so it marks the pixels that drawing left alone.
    ASSERT_TRUE(target.Fill(nullptr, 0));
    const int width = font.DrawString("A", 0, 0, &target);
    const std::vector<uint16_t> pixels = ReadPixels(target);
    // The cell of the letter is yellow on magenta.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[static_cast<size_t>(y) * 40 + x];
            EXPECT_TRUE(p == Value(kYellow) || p == Value(kMagenta)) << x << "," << y;
        }
    // Row 12 is the first below the cell and must still be black.
    EXPECT_EQ(pixels[static_cast<size_t>(12) * 40], 0);
}

TEST_F(FontTest, CreatingTwiceReplacesTheGlyphs)
{
    Font font("Arial");
    ASSERT_TRUE(font.Create(8, kYellow, kMagenta, true));
    // Measured before the second Create, which replaces the glyphs this width comes from.
    const int narrow = font.GetCharWidth('W');
    ASSERT_TRUE(font.Create(16, kYellow, kMagenta, true));
    EXPECT_GT(font.GetCharWidth('W'), narrow);
}

TEST_F(FontTest, WithoutFontFilesEveryCharacterIsEmpty)
{
    SetFontFolders({"/nonexistent-font-folder"});
    Font font("Arial");
    // A missing face is no error: Create succeeds, leaves the glyph slots null, and text then has
    // no width.
    EXPECT_TRUE(font.Create(8, kYellow, kMagenta, true));
    for (int c = 0; c < Font::kGlyphCount; ++c)
        EXPECT_EQ(font.mGlyphs[c], nullptr);
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 8, 8));
    EXPECT_EQ(font.DrawString("AB", 0, 0, &target), 0);
    EXPECT_EQ(font.GetStringWidth("AB"), 0);
}

TEST(FontWithoutRendererTest, CreateFailsWithoutABackBuffer)
{
    Font font("Arial");
    EXPECT_FALSE(font.Create(8, kYellow, kMagenta, true));
    EXPECT_FALSE(font.mBuilt);
    // The refusal comes before the colours are stored, so the yellow passed in leaves no trace.
    EXPECT_EQ(font.mTextColor, 0u);
}

} // namespace
