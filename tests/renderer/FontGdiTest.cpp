// The GDI stand-in under the GDI-built font: face files, measuring, drawing
// into bitmaps and reading them back, and refusing bad handles.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/Fonts.h"

namespace {

// Restores the installed font folders after a test changed them.
struct FontFolderGuard
{
    // Running in a destructor, this resets the folders however the test ends, so later tests in
    // the same process find their fonts again.
    ~FontFolderGuard() { SetFontFolders({}); }
};

// Fixture for the tests that need a real face: a memory context with 8-point Arial selected. The
// expected heights in the tests rest on that size. Where no file for Arial is found, the tests are
// skipped rather than failed.
class GdiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here returns before mDC is set. The test body is then left out, but TearDown
        // still runs, which is why it checks mDC for null.
        if (FindFontFile("Arial", FW_NORMAL, false).empty())
            GTEST_SKIP() << "no installed font for Arial";
        mDC = CreateCompatibleDC(nullptr);
        ASSERT_NE(mDC, nullptr);
        LOGFONTA request{};
        // A negative lfHeight asks for the em height, a positive one for the cell height. At 96
        // dots per inch, 8 points give 8 * 96 / 72 = 10.67, rounded to 11, so the request is -11.
        request.lfHeight = -MulDiv(8, GetDeviceCaps(mDC, LOGPIXELSY), 72);
        request.lfWeight = FW_MEDIUM;
        std::strcpy(request.lfFaceName, "Arial");
        mFont = CreateFontIndirectA(&request);
        ASSERT_NE(mFont, nullptr);
        mOldFont = SelectObject(mDC, mFont);
    }
    void TearDown() override
    {
        if (mDC != nullptr) {
            // The font has to leave the context first: DeleteObject refuses a font that is still
            // selected, as HandlesAreChecked shows.
            SelectObject(mDC, mOldFont);
            EXPECT_TRUE(DeleteObject(mFont));
            EXPECT_TRUE(DeleteDC(mDC));
        }
    }

    // With DT_CALCRECT nothing is drawn; DrawTextA only grows the rectangle to the text. Because
    // the rectangle starts at 0,0, its bottom must equal the returned height.
    SIZE Measure(const char* text, UINT format = DT_SINGLELINE)
    {
        RECT rect{0, 0, 0, 0};
        const int height = DrawTextA(mDC, text, -1, &rect, format | DT_CALCRECT);
        EXPECT_EQ(height, rect.bottom);
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }

    // Draws text into a fresh top-down 24-bit DIB section (white) and
    // returns its pixels as 0x00RRGGBB values.
    std::vector<uint32_t> Render(const char* text, int width, int height, int bkMode, COLORREF text_color,
                                 COLORREF bk_color)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        // A negative height makes the section top-down, so row 0 in memory is the top row and the
        // loop below needs no flipping.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(mDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(section, nullptr);
        // Rows of a DIB are padded to a multiple of 4 bytes: a width of 14 needs 42 bytes and
        // takes 44.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
        // White marks every pixel that the drawing did not touch; the tests look for 0xFFFFFF
        // outside the text and between transparent strokes.
        std::memset(bits, 0xFF, stride * static_cast<size_t>(height));
        HGDIOBJ old = SelectObject(mDC, section);
        SetBkMode(mDC, bkMode);
        SetTextColor(mDC, text_color);
        SetBkColor(mDC, bk_color);
        RECT rect{0, 0, width, height};
        DrawTextA(mDC, text, -1, &rect, DT_SINGLELINE);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * stride + x * 3;
                // The bytes lie in the order blue, green, red. The result has red on top, unlike a
                // COLORREF, which has red in its lowest byte: RGB(255, 255, 0) is 0x00FFFF as a
                // COLORREF but reads back here as 0xFFFF00.
                pixels.push_back(static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0]);
            }
        // A selected bitmap cannot be deleted, so the old one goes back in first. The pixels are
        // already copied, since bits dies with the section.
        SelectObject(mDC, old);
        EXPECT_TRUE(DeleteObject(section));
        return pixels;
    }

    HDC mDC = nullptr;
    HFONT mFont = nullptr;
    HGDIOBJ mOldFont = nullptr;
};

TEST(GdiArithmeticTest, MulDivRoundsHalvesAwayFromZeroAndRefusesZeroDivisor)
{
    struct Case
    {
        int a, b, c, expected;
    } cases[] = {
        {8, 96, 72, 11}, {-8, 96, 72, -11}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {1, 1, -2, -1},
        {10, 1, 3, 3},   {5, 7, 0, -1},     {INT32_MAX, 4, 2, -1},        {INT32_MAX, 2, 2, INT32_MAX},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
}

// Medium weight still picks the regular file, and an unknown face falls back to the sans family
// instead of failing. Only the end of the path is compared, because the folder differs between
// machines.
TEST(GdiFaceTest, FaceNamesMapToLiberationFilesWhateverTheirCase)
{
    if (FindFontFile("Arial", FW_NORMAL, false).empty())
        GTEST_SKIP() << "no installed font for Arial";
    struct Case
    {
        const char* face;
        LONG weight;
        bool italic;
        const char* file;
    } cases[] = {
        {"Arial", FW_MEDIUM, false, "LiberationSans-Regular.ttf"},
        {"ARIAL", FW_BOLD, false, "LiberationSans-Bold.ttf"},
        {"Times New Roman", FW_NORMAL, true, "LiberationSerif-Italic.ttf"},
        {"Courier New", FW_BOLD, true, "LiberationMono-BoldItalic.ttf"},
        {"Arial Narrow", FW_NORMAL, false, "LiberationSansNarrow-Regular.ttf"},
        {"No Such Face", FW_NORMAL, false, "LiberationSans-Regular.ttf"},
    };
    for (const Case& k : cases) {
        const std::string path = FindFontFile(k.face, k.weight, k.italic);
        // Checked first because the subtraction below would wrap around for a path shorter than
        // the file name, and substr would throw.
        ASSERT_GE(path.size(), std::strlen(k.file)) << k.face;
        EXPECT_EQ(path.substr(path.size() - std::strlen(k.file)), k.file) << k.face;
    }
}

TEST(GdiFaceTest, WithoutFontFilesNoFontIsMadeAndNothingMeasures)
{
    FontFolderGuard guard;
    SetFontFolders({"/nonexistent-font-folder"});
    EXPECT_EQ(FindFontFile("Arial", FW_NORMAL, false), "");
    LOGFONTA request{};
    request.lfHeight = -11;
    std::strcpy(request.lfFaceName, "Arial");
    EXPECT_EQ(CreateFontIndirectA(&request), nullptr);
    // No font is ever selected into this context, so the call below measures with whatever the
    // context starts with. That too must give 0 and leave the rectangle empty.
    HDC dc = CreateCompatibleDC(nullptr);
    RECT rect{0, 0, 0, 0};
    EXPECT_EQ(DrawTextA(dc, "A", -1, &rect, DT_CALCRECT | DT_SINGLELINE), 0);
    EXPECT_EQ(rect.right, 0);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiTest, ExtentsAddUpAndHeightIsTheCell)
{
    const SIZE a = Measure("A");
    const SIZE b = Measure("B");
    const SIZE ab = Measure("AB");
    EXPECT_GT(a.cx, 0);
    // Holds only if the advances are summed without kerning or extra space between the letters.
    EXPECT_EQ(ab.cx, a.cx + b.cx);
    // 11 pixels to the em: ascent 10 and descent 2 of the sans face.
    EXPECT_EQ(a.cy, 12);
    EXPECT_EQ(ab.cy, a.cy);
    SIZE extent{};
    // The two measuring calls must agree, so that code may size a bitmap with one and draw with
    // the other.
    EXPECT_TRUE(GetTextExtentPoint32A(mDC, "AB", 2, &extent));
    EXPECT_EQ(extent.cx, ab.cx);
    EXPECT_EQ(extent.cy, ab.cy);
    EXPECT_EQ(Measure("").cx, 0);
}

TEST_F(GdiTest, PrefixCharactersFollowTheFormat)
{
    // Without DT_NOPREFIX an ampersand is a marker: a doubled one shows as a single character, one
    // before a letter adds no width, and a lone one at the end vanishes.
    EXPECT_EQ(Measure("&&").cx, Measure("&", DT_SINGLELINE | DT_NOPREFIX).cx);
    EXPECT_EQ(Measure("&A").cx, Measure("A").cx);
    EXPECT_GT(Measure("&A", DT_SINGLELINE | DT_NOPREFIX).cx, Measure("A").cx);
    EXPECT_EQ(Measure("&").cx, 0);
}

TEST_F(GdiTest, MultipleLinesStackUnlessSingleLine)
{
    const SIZE one = Measure("AB");
    // DT_LEFT is zero, so this simply leaves out DT_SINGLELINE and the newline breaks the text.
    // The width is that of the widest line, the height 2 * 12 = 24.
    const SIZE two = Measure("AB\nA", DT_LEFT);
    EXPECT_EQ(two.cx, one.cx);
    EXPECT_EQ(two.cy, 2 * one.cy);
}

TEST_F(GdiTest, BytesAreWindows1252Characters)
{
    // e-acute has the advance of e but not its pixels; the euro sign (128)
    // is a real glyph, not the missing-glyph box of an unassigned byte.
    EXPECT_EQ(Measure("\xE9").cx, Measure("e").cx);
    EXPECT_NE(Render("\xE9", 12, 12, OPAQUE, 0, 0xFFFFFF), Render("e", 12, 12, OPAQUE, 0, 0xFFFFFF));
    EXPECT_NE(Render("\x80", 12, 12, OPAQUE, 0, 0xFFFFFF), Render("\x81", 12, 12, OPAQUE, 0, 0xFFFFFF));
}

TEST_F(GdiTest, OpaqueTextHasOnlyTextAndBackgroundColours)
{
    const SIZE size = Measure("AB");
    // Four spare columns, and two spare rows in the call below, show that the opaque background
    // fills the text's extent and nothing beyond it.
    const int width = size.cx + 4;
    const std::vector<uint32_t> pixels = Render("AB", width, size.cy + 2, OPAQUE, RGB(255, 255, 0), RGB(255, 0, 255));
    std::set<uint32_t> inside;
    int textPixels = 0;
    for (int y = 0; y < size.cy + 2; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (x < size.cx && y < size.cy) {
                inside.insert(p);
                textPixels += p == 0xFFFF00;
            } else {
                EXPECT_EQ(p, 0xFFFFFFu) << "outside the text at " << x << "," << y;
            }
        }
    // No antialiasing: exactly the two colours, so a colour key stays exact.
    EXPECT_EQ(inside, (std::set<uint32_t>{0xFFFF00, 0xFF00FF}));
    EXPECT_GT(textPixels, 10);
}

TEST_F(GdiTest, TransparentTextLeavesTheBackgroundUntouched)
{
    // The magenta background colour is set but must not appear in transparent mode; the blue text
    // reads back as 0x0000FF.
    const std::vector<uint32_t> pixels = Render("AB", 20, 14, TRANSPARENT, RGB(0, 0, 255), RGB(255, 0, 255));
    const std::set<uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFFFFFF, 0x0000FF}));
}

TEST_F(GdiTest, ReadBackKeepsRowOrderAndChannelOrder)
{
    HBITMAP bitmap = CreateCompatibleBitmap(mDC, 8, 12);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(mDC, bitmap);
    SetBkMode(mDC, OPAQUE);
    SetBkColor(mDC, RGB(10, 20, 30));
    SetTextColor(mDC, RGB(200, 100, 50));
    RECT rect{0, 0, 8, 12};
    DrawTextA(mDC, "_", -1, &rect, DT_SINGLELINE);
    // GetDIBits requires that the bitmap is not selected into a context, so it is taken out before
    // the read.
    SelectObject(mDC, old);

    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -12;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // 8 pixels of 3 bytes make 24, already a multiple of 4, so rows carry no padding and row y
    // starts at y * 24.
    std::vector<uint8_t> topDown(8 * 12 * 3), bottomUp(8 * 12 * 3);
    ASSERT_EQ(GetDIBits(mDC, bitmap, 0, 12, topDown.data(), &info, DIB_RGB_COLORS), 12);
    // Only the sign of the height changes between the two reads; a positive one asks for the
    // bottom row first.
    info.bmiHeader.biHeight = 12;
    ASSERT_EQ(GetDIBits(mDC, bitmap, 0, 12, bottomUp.data(), &info, DIB_RGB_COLORS), 12);
    // Top-left is background, blue first.
    EXPECT_EQ(topDown[0], 30);
    EXPECT_EQ(topDown[1], 20);
    EXPECT_EQ(topDown[2], 10);
    // The underscore sits low: some row of the lower half holds text colour,
    // and the two orders hold the same rows reversed.
    bool underscore = false;
    // Offset 0 of a pixel is blue (50) and offset 2 is red (200), so swapped channels would fail
    // here.
    for (int y = 6; y < 12; ++y)
        for (int x = 0; x < 8; ++x)
            underscore |= topDown[(y * 8 + x) * 3] == 50 && topDown[(y * 8 + x) * 3 + 2] == 200;
    EXPECT_TRUE(underscore);
    // Row y of one buffer is row 11 - y of the other: the top row 0 matches the last row 11.
    for (int y = 0; y < 12; ++y)
        EXPECT_TRUE(std::equal(topDown.begin() + y * 24, topDown.begin() + y * 24 + 24,
                               bottomUp.begin() + (11 - y) * 24));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, HandlesAreChecked)
{
    HBITMAP bitmap = CreateCompatibleBitmap(mDC, 4, 4);
    HGDIOBJ old = SelectObject(mDC, bitmap);
    ASSERT_NE(old, nullptr);
    // Selected bitmaps cannot be deleted or selected into a second context.
    EXPECT_FALSE(DeleteObject(bitmap));
    HDC other = CreateCompatibleDC(mDC);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(other));
    // SelectObject returns what was selected before, here the bitmap itself, which is now free to
    // be deleted.
    EXPECT_EQ(SelectObject(mDC, old), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    // A deleted or foreign handle makes every call fail.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(mDC, bitmap), nullptr);
    int local = 0;
    // The address of a local variable was never handed out as a handle, so the calls must
    // recognise it as foreign and fail.
    HDC bogus = reinterpret_cast<HDC>(&local);
    EXPECT_EQ(SetTextColor(bogus, 0), CLR_INVALID);
    RECT rect{0, 0, 0, 0};
    EXPECT_EQ(DrawTextA(bogus, "A", -1, &rect, DT_CALCRECT), 0);
    EXPECT_FALSE(DeleteDC(bogus));
    // Must fail on the deleted bitmap before using the null info or writing to the buffer, which
    // is just one int.
    EXPECT_EQ(GetDIBits(mDC, bitmap, 0, 1, &local, nullptr, DIB_RGB_COLORS), 0);
    // The font is in use while selected.
    EXPECT_FALSE(DeleteObject(mFont));
}

TEST_F(GdiTest, OversizedOrUnsupportedBitmapsAreRefused)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Starts non-null so that the first refusal shows the call itself clearing the pointer.
    void* bits = reinterpret_cast<void*>(1);
    // Zero sizes, a negative width, a huge width and an 8-bit depth are refused. A negative height
    // alone is valid, but INT32_MIN has no positive counterpart in an int, so it must be caught
    // before it is negated.
    for (auto [w, h, bitCount] : {std::tuple{0, 4, 24}, {4, 0, 24}, {-4, 4, 24}, {100000, 4, 24}, {4, 4, 8},
                                  {4, INT32_MIN, 24}}) {
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
        EXPECT_EQ(CreateDIBSection(mDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << w << "x" << h;
        EXPECT_EQ(bits, nullptr);
    }
    EXPECT_EQ(CreateCompatibleBitmap(mDC, 1 << 20, 2), nullptr);
}

} // namespace
