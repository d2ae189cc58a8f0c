// Bitmap fonts over a test-made font picture: glyph extents, widths and
// spacing, keyed drawing in any colour, the stops at characters that do not
// fit or lie outside the font, vertical text, and pictures too small for
// their cells.
#include "common/renderer/BitmapFont.h"

#include <gtest/gtest.h>

#include <set>

#include "FontTestSupport.h"
#include "common/renderer/Font.h"

namespace {

using namespace kit_test;

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 10;
constexpr int kFirst = 32;
constexpr int kLast = 168;
constexpr COLORREF kKey = 0x8000FF;

class FontBitmapTest : public RunningRendererTest
{
protected:
    uint16_t Value(COLORREF c)
    {
        return static_cast<uint16_t>(
            gRenderer.mBackBuffer.ColorToValue(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 0));
    }

    // A picture of `cells` cells, black, with strokes in the key colour:
    // 'A' fills columns 2 to 4 of its cell, 'B' columns 0 to 5 (one pixel
    // of it in white, which counts as glyph but is cleaned away), 'C'
    // column 7; the space and every other cell stay empty.
    void MakePicture(Surface& picture, int cells)
    {
        ASSERT_TRUE(MakeSurface(picture, kCellWidth, cells * kCellHeight));
        ASSERT_TRUE(picture.Fill(nullptr, 0));
        const uint16_t key = Value(kKey);
        auto stroke = [&](char c, int x0, int x1) {
            const int top = (c - kFirst) * kCellHeight;
            if (top >= cells * kCellHeight)
                return;
            for (int x = x0; x <= x1; ++x)
                for (int y = top + 2; y < top + 8; ++y)
                    WritePixel(picture, x, y, key);
        };
        stroke('A', 2, 4);
        stroke('B', 0, 5);
        stroke('C', 7, 7);
        if (('B' - kFirst) * kCellHeight < cells * kCellHeight)
            WritePixel(picture, 5, ('B' - kFirst) * kCellHeight + 9, Value(0xFFFFFF));
    }

    std::unique_ptr<BitmapFont> MakeFont(Surface& picture, int spacing = 1)
    {
        auto font = std::make_unique<BitmapFont>(&picture);
        EXPECT_TRUE(font->Init(kCellWidth, kCellHeight, kFirst, kLast, kKey, 0, -1, true));
        font->mSpacing = spacing;
        return font;
    }
};

TEST_F(FontBitmapTest, GlyphExtentsAndWidths)
{
    Surface picture;
    MakePicture(picture, kLast - kFirst + 1);
    auto font = MakeFont(picture);
    EXPECT_TRUE(font->mReady);
    const RECT a = font->mGlyphExtents['A' - kFirst];
    EXPECT_EQ(a.left, 2);
    EXPECT_EQ(a.right, 5);
    EXPECT_EQ(a.top, ('A' - kFirst) * kCellHeight);
    EXPECT_EQ(a.bottom, a.top + kCellHeight);
    // Strokes reaching column 0 give left 0.
    EXPECT_EQ(font->mGlyphExtents['B' - kFirst].left, 0);
    EXPECT_EQ(font->mWidestGlyph, kCellWidth);

    struct Case
    {
        char c;
        int width;
    } cases[] = {
        {'A', 3 + 1},
        {'B', 6 + 1},
        {'C', 1 + 1},
        {' ', kCellWidth + 1},      // an empty cell is as wide as the cell
        {'\xBF', 1},                // maps to slot 168: in the range but never measured
        {'\xA8', kCellWidth + 1},   // code 168 itself maps to the space
        {'\t', 0},                  // below the range
        {'\xE9', kCellWidth + 1},   // e-acute maps to 130, an empty cell here
    };
    for (const Case& k : cases)
        EXPECT_EQ(font->GetCharWidth(k.c), k.width) << int(k.c);
    EXPECT_EQ(font->GetStringWidth("A"), 3);
    EXPECT_EQ(font->GetStringWidth("AB"), 3 + 6 + 1);
    // A character below the range adds nothing; the rest still counts.
    EXPECT_EQ(font->GetStringWidth("A\tB"), 3 + 6 + 1);
    EXPECT_EQ(font->GetStringWidth(""), 0);
    EXPECT_EQ(font->GetStringWidth(nullptr), 0);
    EXPECT_EQ(font->GetHeight(), kCellHeight);
}

TEST_F(FontBitmapTest, TheCopyHoldsOnlyBlackAndTheKey)
{
    Surface picture;
    MakePicture(picture, kLast - kFirst + 1);
    auto font = MakeFont(picture);
    const std::vector<uint16_t> pixels = ReadPixels(*font->mCopy);
    EXPECT_EQ(std::set<uint16_t>(pixels.begin(), pixels.end()), (std::set<uint16_t>{0, Value(kKey)}));
    // The white pixel widened B's extent before it was cleaned.
    EXPECT_EQ(font->mGlyphExtents['B' - kFirst].right, 6);
}

TEST_F(FontBitmapTest, DrawTextColoursOnlyTheStrokes)
{
    Surface picture;
    MakePicture(picture, kLast - kFirst + 1);
    auto font = MakeFont(picture);
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 30, 14));
    const uint16_t blue = Value(0xFF0000);
    const uint16_t red = Value(0x0000FF);
    ASSERT_TRUE(target.Fill(nullptr, blue));
    EXPECT_EQ(font->DrawText("AB", 2, 1, 100, 100, &target, 0x0000FF), 3 + 1 + 6);
    const std::vector<uint16_t> pixels = ReadPixels(target);
    ExpectGolden("Font_Bitmap_AB.txt", Grid(pixels, 30, 0, 0, 30, 14, {{blue, '.'}, {red, '#'}}));

    // Another colour with the same font object.
    ASSERT_TRUE(target.Fill(nullptr, blue));
    font->DrawText("A", 0, 0, 100, 100, &target, 0x00FF00);
    const std::vector<uint16_t> green = ReadPixels(target);
    EXPECT_EQ(green[static_cast<size_t>(2) * 30 + 0], Value(0x00FF00));
    EXPECT_EQ(green[static_cast<size_t>(2) * 30 + 3], blue);
}

// Text after a longer text in another colour shows none of the old colour,
// whatever the spacing: it is drawn as a fresh font draws it.
TEST_F(FontBitmapTest, TextAfterLongerTextOfAnotherColourLooksAsFromAFreshFont)
{
    Surface picture;
    MakePicture(picture, kLast - kFirst + 1);
    for (int spacing : {-2, 0, 1, 3}) {
        SCOPED_TRACE(spacing);
        auto used = MakeFont(picture, spacing);
        auto fresh = MakeFont(picture, spacing);
        Surface first;
        Surface second;
        ASSERT_TRUE(MakeSurface(first, 80, 14));
        ASSERT_TRUE(MakeSurface(second, 80, 14));
        ASSERT_TRUE(first.Fill(nullptr, 0));
        used->DrawText("BBBBBBBB", 0, 0, 80, 100, &first, 0x0000FF);
        ASSERT_TRUE(first.Fill(nullptr, 0x1234));
        ASSERT_TRUE(second.Fill(nullptr, 0x1234));
        EXPECT_EQ(used->DrawText("ACBA", 1, 1, 80, 100, &first, 0x00FF00),
                  fresh->DrawText("ACBA", 1, 1, 80, 100, &second, 0x00FF00));
        EXPECT_EQ(ReadPixels(first), ReadPixels(second));
    }
}

TEST_F(FontBitmapTest, BlackTextIsDrawnNotKeyedAway)
{
    // A button's drop shadow is drawn in black, the scratch's own
    // transparent colour: it must still reach the target, nearly black.
    Surface picture;
    MakePicture(picture, kLast - kFirst + 1);
    auto font = MakeFont(picture);
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 30, 14));
    const uint16_t white = Value(0xFFFFFF);
    ASSERT_TRUE(target.Fill(nullptr, white));
    EXPECT_GT(font->DrawText("A", 0, 0, 100, 100, &target, 0x000000), 0);
    const std::vector<uint16_t> pixels = ReadPixels(target);
    const uint16_t stroke = pixels[static_cast<size_t>(2) * 30 + 0];
    EXPECT_NE(stroke, white);
    EXPECT_LE(stroke, 1u);
    // Around the stroke the target is untouched.
    EXPECT_EQ(pixels[static_cast<size_t>(2) * 30 + 3], white);
}

TEST_F(FontBitmapTest, DrawingStopsWhereTheTextNoLongerFits)
{
    Surface picture;
    MakePicture(picture, kLast - kFirst + 1);
    auto font = MakeFont(picture);
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 30, 14));
    ASSERT_TRUE(target.Fill(nullptr, 0x1234));
    const std::vector<uint16_t> before = ReadPixels(target);
    struct Case
    {
        const char* text;
        int maxWidth;
        int maxHeight;
        int drawn;
    } cases[] = {
        {"AB", 2, 100, 0},            // narrower than the first glyph
        {"AB", 100, kCellHeight - 1, 0},
        {"AB", 5, 100, 3},            // A and its gap fit, B does not
        {"A\tB", 100, 100, 3},        // a tab ends the text
        {"", 100, 100, 0},
        {nullptr, 100, 100, 0},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(target.Fill(nullptr, 0x1234));
        EXPECT_EQ(font->DrawText(k.text, 0, 0, k.maxWidth, k.maxHeight, &target, 0x0000FF), k.drawn)
            << (k.text ? k.text : "(null)") << " " << k.maxWidth;
        if (k.drawn == 0) {
            EXPECT_EQ(ReadPixels(target), before);
        }
    }
}

TEST_F(FontBitmapTest, VerticalText)
{
    Surface picture;
    MakePicture(picture, kLast - kFirst + 1);
    auto font = MakeFont(picture);
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 20, 60));
    ASSERT_TRUE(target.Fill(nullptr, 0));
    EXPECT_EQ(font->GetVerticalTextHeight("ABCA"), 4 * (kCellHeight + 1));
    EXPECT_EQ(font->GetVerticalTextHeight(nullptr), 0);
    EXPECT_EQ(font->DrawTextVertical("ABCA", 3, 2, 100, 100, &target, 0x0000FF, 0), 4 * kCellHeight);
    const std::vector<uint16_t> pixels = ReadPixels(target);
    const uint16_t red = Value(0x0000FF);
    // The whole cell width is copied: A's strokes at columns 2-4 of its
    // cell, C's at column 7, each cell a cell height below the previous.
    EXPECT_EQ(pixels[static_cast<size_t>(2 + 2) * 20 + 3 + 2], red);
    EXPECT_EQ(pixels[static_cast<size_t>(2 + 2) * 20 + 3 + 0], 0);
    EXPECT_EQ(pixels[static_cast<size_t>(2 + 2 * kCellHeight + 2) * 20 + 3 + 7], red);
    EXPECT_EQ(pixels[static_cast<size_t>(2 + 3 * kCellHeight + 2) * 20 + 3 + 2], red);
    EXPECT_EQ(font->DrawTextVertical(nullptr, 0, 0, 100, 100, &target, 0x0000FF, 0), 0);
}

TEST_F(FontBitmapTest, APictureSmallerThanItsCellsIsNeverReadPast)
{
    // Only the cells up to 'A' exist ('A' is cell 33).
    Surface picture;
    MakePicture(picture, 'A' - kFirst + 1);
    auto font = MakeFont(picture);
    EXPECT_TRUE(font->mReady);
    EXPECT_EQ(font->GetCharWidth('A'), 3 + 1);
    // Cells past the picture's end have no glyph: spacing only.
    EXPECT_EQ(font->GetCharWidth('B'), 1);
    EXPECT_EQ(font->GetCharWidth('z'), 1);
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 30, 14));
    ASSERT_TRUE(target.Fill(nullptr, 0));
    EXPECT_EQ(font->DrawText("ABA", 0, 0, 100, 100, &target, 0x0000FF), 4 + 1 + 3);
    font->DrawTextVertical("BA", 0, 0, 100, 100, &target, 0x0000FF, 0);

    // A picture narrower than a cell.
    Surface narrow;
    ASSERT_TRUE(MakeSurface(narrow, 3, 200 * kCellHeight));
    ASSERT_TRUE(narrow.Fill(nullptr, 0));
    BitmapFont thin(&narrow);
    EXPECT_TRUE(thin.Init(kCellWidth, kCellHeight, kFirst, kLast, kKey, 0, -1, true));
    EXPECT_EQ(thin.GetCharWidth(' '), 3);
    EXPECT_GT(thin.DrawText("  ", 0, 0, 100, 100, &target, 0x0000FF), 0);
    thin.DrawTextVertical("  ", 0, 0, 100, 100, &target, 0x0000FF, 0);
}

TEST_F(FontBitmapTest, AFontWithoutPictureIsHarmless)
{
    Surface empty; // no DirectDraw surface, as a bitmap that failed to load
    for (Surface* bitmap : {static_cast<Surface*>(nullptr), &empty}) {
        BitmapFont font(bitmap);
        EXPECT_FALSE(font.Init(kCellWidth, kCellHeight, kFirst, kLast, kKey, 0, -1, true));
        EXPECT_FALSE(font.mReady);
        Surface target;
        ASSERT_TRUE(MakeSurface(target, 8, 8));
        EXPECT_EQ(font.DrawText("A", 0, 0, 100, 100, &target, 0xFF), 0);
        EXPECT_EQ(font.DrawTextVertical("A", 0, 0, 100, 100, &target, 0xFF, 0), 0);
        EXPECT_EQ(font.GetStringWidth("AB"), 0);
    }
    Surface picture;
    MakePicture(picture, 4);
    BitmapFont bad(&picture);
    EXPECT_FALSE(bad.Init(0, kCellHeight, kFirst, kLast, kKey, 0, -1, true));
    EXPECT_EQ(bad.GetCharWidth('A'), 0);
}

} // namespace
