// The font manager: its table, slot look-up, fonts over font bitmaps written
// by the test, shared bitmaps counted per slot, and what is left at its end.
#include "common/renderer/FontManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FontTestSupport.h"
#include "fixtures/ImageWriter.h"
#include "common/renderer/BitmapFont.h"
#include "common/renderer/SurfaceCache.h"

namespace {

using namespace kit_test;
using renderer_test::HasLogLine;

// Fixture with a manager whose font folder is a temporary one, so a font file exists only if the
// test wrote it with WriteFontBitmap.
class FontManagerTest : public RunningRendererTest
{
protected:
    void SetUp() override
    {
        RunningRendererTest::SetUp();
        // A cache is made only if the renderer has none. mOwnCache stays null otherwise, and
        // TearDown then leaves the renderer's own cache alone.
        if (gRenderer.mSurfaceCache == nullptr) {
            mOwnCache = new SurfaceCache();
            gRenderer.mSurfaceCache = mOwnCache;
        }
        mManager.mFontFolder = mFolder.Win().c_str();
        // Converted-image copies of the test's pictures stay in its folder.
        mSavedCacheFolder = gRenderer.mCacheFolder;
        gRenderer.mCacheFolder = mFolder.Win().c_str();
    }
    void TearDown() override
    {
        gRenderer.mCacheFolder = mSavedCacheFolder;
        if (mOwnCache != nullptr) {
            delete mOwnCache;
            // Cleared so that neither the base TearDown nor the next test's SetUp sees a pointer
            // to the deleted cache.
            gRenderer.mSurfaceCache = nullptr;
        }
        RunningRendererTest::TearDown();
    }

    // A font picture of the slot's cell size with one stroke in the key
    // colour: in the 'A' cell, columns 1 to 3.
    void WriteFontBitmap(int slot)
    {
        const FontTableEntry& row = FontManager::kFontTable[slot];
        // Both ends of the range count, hence the + 1. The cells are stacked in one column, so the
        // picture is one cell wide and all cells high.
        const int cells = row.mLast - row.mFirst + 1;
        fixtures::BmpLayout layout;
        layout.width = row.mCellWidth;
        layout.height = cells * row.mCellHeight;
        std::vector<fixtures::Rgba> pixels(static_cast<size_t>(layout.width) * layout.height, {0, 0, 0, 255});
        const int top = ('A' - row.mFirst) * row.mCellHeight;
        // Two rows stay free above and below the stroke. In slot 3, with cells 17 high, that
        // leaves 13 rows of 3 columns, 39 pixels for each 'A'; the pixel counts in the tests rest
        // on this.
        for (int y = top + 2; y < top + row.mCellHeight - 2; ++y)
            for (int x = 1; x <= 3; ++x)
                pixels[static_cast<size_t>(y) * layout.width + x] = {255, 0, 128, 255};
        ASSERT_TRUE(fixtures::WriteImageFile(mFolder.Path() / row.mFileName,
                                             fixtures::BuildBmp(layout, pixels)));
    }

    // Members are destroyed in reverse order, so the folder outlives the manager that points to
    // it.
    TempFolder mFolder;
    FontManager mManager;
    SurfaceCache* mOwnCache = nullptr;
    String mSavedCacheFolder;
};

TEST_F(FontManagerTest, SlotsOutsideTheTableAreRefusedWithALogLine)
{
    // Both ends of the range are tried, and Release must refuse a bad slot just as Get does.
    EXPECT_EQ(mManager.Get(17), nullptr);
    EXPECT_TRUE(HasLogLine("FONTMANAGER: Get failed; font #17 out of range."));
    EXPECT_EQ(mManager.Get(-1), nullptr);
    EXPECT_TRUE(HasLogLine("FONTMANAGER: Get failed; font #-1 out of range."));
    mManager.Release(40);
    EXPECT_TRUE(HasLogLine("FONTMANAGER: Release failed; font #40 out of range."));
}

TEST_F(FontManagerTest, FindFontIgnoresCase)
{
    EXPECT_EQ(mManager.FindFont("IMPACT12.BMP"), 7);
    EXPECT_EQ(mManager.FindFont("default.bmp"), 0);
    EXPECT_EQ(mManager.FindFont("Ocra18.bmp"), 6);
    // The extension is part of the name, so a bare name is not found. Slot 0 is a valid result;
    // only -1 means no match.
    EXPECT_EQ(mManager.FindFont("impact12"), -1);
    EXPECT_EQ(mManager.FindFont("arial.bmp"), -1);
    EXPECT_EQ(mManager.FindFont(nullptr), -1);
}

TEST_F(FontManagerTest, FontsOfOneSlotShareTheBitmapUntilTheLastIsGone)
{
    WriteFontBitmap(3);
    BitmapFont* first = mManager.Get(3);
    BitmapFont* second = mManager.Get(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // One prepared copy of the picture serves the whole slot.
    EXPECT_EQ(first->mCopy, second->mCopy);
    // The count is of fonts handed out, not of bitmaps loaded: two calls to Get give two font
    // objects over one surface.
    EXPECT_EQ(mManager.mSlots[3].mCount, 2);
    Surface* bitmap = mManager.mSlots[3].mSurface;
    ASSERT_NE(bitmap, nullptr);
    // 137 cells of 17 rows, 2329 in all: the whole picture was loaded.
    EXPECT_EQ(bitmap->mHeight, 137 * 17);

    EXPECT_TRUE(first->mReady);
    EXPECT_EQ(first->mSpacing, 1);
    EXPECT_EQ(first->GetHeight(), 17);
    EXPECT_EQ(first->GetCharWidth('A'), 3 + 1);
    // An empty cell counts with its full width of 14, plus the spacing of 1.
    EXPECT_EQ(first->GetCharWidth(' '), 14 + 1);

    // Deleting the font is enough to lower its slot's count; the test never calls Release. The
    // surface stays until the count reaches 0.
    delete first;
    EXPECT_EQ(mManager.mSlots[3].mCount, 1);
    EXPECT_EQ(mManager.mSlots[3].mSurface, bitmap);
    delete second;
    EXPECT_EQ(mManager.mSlots[3].mCount, 0);
    EXPECT_EQ(mManager.mSlots[3].mSurface, nullptr);
}

// Counts the pixels of one value.
int CountValue(const std::vector<uint16_t>& pixels, uint16_t value)
{
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), value));
}

TEST_F(FontManagerTest, FontsSharingASlotKeepTheirOwnSpacingAndColourAndOutliveEachOther)
{
    WriteFontBitmap(3);
    BitmapFont* first = mManager.Get(3);
    BitmapFont* second = mManager.Get(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    second->mSpacing = 4;
    // Spacing counts between characters but not after the last: 3 + 1 + 3 = 7 here, and 3 + 4 + 3
    // = 10 for the other font.
    EXPECT_EQ(first->GetStringWidth("AA"), 3 + 1 + 3);
    EXPECT_EQ(second->GetStringWidth("AA"), 3 + 4 + 3);

    Surface a;
    Surface b;
    ASSERT_TRUE(MakeSurface(a, 40, 20));
    ASSERT_TRUE(MakeSurface(b, 40, 20));
    // Colours are converted by the surface, so the comparisons hold for whichever 16-bit format it
    // has. The draws below take a COLORREF instead, where 0x0000FF is red.
    const auto blue = static_cast<uint16_t>(a.ColorToValue(0, 0, 255, 0));
    const auto red = static_cast<uint16_t>(a.ColorToValue(255, 0, 0, 0));
    const auto green = static_cast<uint16_t>(a.ColorToValue(0, 255, 0, 0));
    ASSERT_TRUE(a.Fill(nullptr, blue));
    ASSERT_TRUE(b.Fill(nullptr, blue));
    // The scratch surfaces are shared: each draw colours only its own text.
    EXPECT_EQ(first->DrawText("AA", 0, 0, 100, 100, &a, 0x0000FF), 7);
    EXPECT_EQ(second->DrawText("AA", 0, 0, 100, 100, &b, 0x00FF00), 10);
    // Two strokes of 3 columns by 13 rows each.
    const std::vector<uint16_t> pa = ReadPixels(a);
    const std::vector<uint16_t> pb = ReadPixels(b);
    // 2 * 3 * 13 = 78. Any leftover of the other font's colour in the shared scratch surfaces
    // would show up in the zero counts.
    EXPECT_EQ(CountValue(pa, red), 78);
    EXPECT_EQ(CountValue(pa, green), 0);
    EXPECT_EQ(CountValue(pb, green), 78);
    EXPECT_EQ(CountValue(pb, red), 0);
    // The second stroke starts after the font's own spacing.
    EXPECT_EQ(pa[static_cast<size_t>(5) * 40 + 4], red);
    EXPECT_EQ(pb[static_cast<size_t>(5) * 40 + 4], blue);
    EXPECT_EQ(pb[static_cast<size_t>(5) * 40 + 7], green);

    // The first font gone, the second still draws from the shared copy.
    delete first;
    ASSERT_TRUE(b.Fill(nullptr, blue));
    EXPECT_EQ(second->DrawText("A", 0, 0, 100, 100, &b, 0x0000FF), 3);
    EXPECT_EQ(CountValue(ReadPixels(b), red), 39);
    delete second;
    EXPECT_EQ(mManager.mSlots[3].mCount, 0);
    // The shared face goes with the last font, not with the first.
    EXPECT_EQ(mManager.mSlots[3].mFace, nullptr);
}

TEST_F(FontManagerTest, AMissingFontFileGivesAFontThatDrawsNothing)
{
    BitmapFont* font = mManager.Get(5);
    // Get returns null for a slot out of range but a font object for a missing file, so callers
    // learn of the missing picture from mReady. The object still counts in its slot and has to be
    // deleted.
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->mReady);
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 20, 20));
    EXPECT_EQ(font->DrawText("A", 0, 0, 100, 100, &target, 0xFF), 0);
    EXPECT_EQ(font->GetStringWidth("AB"), 0);
    delete font;
    EXPECT_EQ(mManager.mSlots[5].mCount, 0);
}

TEST_F(FontManagerTest, ReleaseAllForgetsEveryCount)
{
    WriteFontBitmap(0);
    BitmapFont* font = mManager.Get(0);
    // Called while a font is still alive: the slot is emptied at once, without waiting for that
    // font.
    mManager.ReleaseAll();
    EXPECT_EQ(mManager.mSlots[0].mCount, 0);
    EXPECT_EQ(mManager.mSlots[0].mSurface, nullptr);
    // The font keeps its own copy of the picture.
    EXPECT_EQ(font->GetCharWidth('A'), 3 + 1);
    delete font;
    // The late delete must not take the count, already 0, down to -1.
    EXPECT_EQ(mManager.mSlots[0].mCount, 0);
}

TEST_F(FontManagerTest, FontsMayOutliveTheirManager)
{
    WriteFontBitmap(3);
    // Made on the heap, apart from the fixture's manager, so that it can be destroyed before its
    // font.
    auto* manager = new FontManager();
    manager->mFontFolder = mFolder.Win().c_str();
    BitmapFont* font = manager->Get(3);
    ASSERT_NE(font, nullptr);
    delete manager;
    // The destructor reports a slot that still has fonts, naming its file and count.
    EXPECT_TRUE(HasLogLine("FONTMANAGER: Reference count of 1 for font ocrb16.bmp"));
    Surface target;
    ASSERT_TRUE(MakeSurface(target, 20, 20));
    EXPECT_EQ(font->DrawText("A", 0, 0, 100, 100, &target, 0xFF), 3);
    // The manager is gone by now, so the font's destructor must not reach back into it to lower
    // the count.
    delete font;
}

} // namespace
