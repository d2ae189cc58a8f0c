// The bitmap-surface cache: one surface per base name, surfaces that stay
// valid for their users, and release and restore around display switches.
#include <gtest/gtest.h>

#include "TextureTestSupport.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/SurfaceCache.h"

namespace
{
using namespace texture_test;

// Loads small images through a cache of its own and checks which Surface object comes back and
// what state it is in. The cache hands out plain pointers that its users keep, so the tests follow
// the same pointers through repeated loads, Release, ReleaseAll and RestoreAll. The renderer must
// be running before the first Load, because images take the back buffer's format, and the cache
// has to go before the base fixture is torn down.
class TextureSurfaceCache : public TextureTest
{
protected:
    void TearDown() override
    {
        // Members are destroyed only after TearDown has returned, so without this reset the cache
        // would outlive the base teardown. mCache must not be used after it.
        mCacheObject.reset();
        TextureTest::TearDown();
    }

    // Declared before mCache, because members are initialised in this order and the reference
    // binds to the object made here.
    std::unique_ptr<SurfaceCache> mCacheObject = std::make_unique<SurfaceCache>();
    SurfaceCache& mCache = *mCacheObject;
};

TEST_F(TextureSurfaceCache, OneSurfacePerBaseNameWhateverFolderExtensionOrMemory)
{
    WriteFile("a/panel.bmp", Bmp24(4, 2, Solid(4, 2, Rgba{255, 0, 0, 255})));
    WriteFile("b/panel.tga", Tga32(8, 8, Solid(8, 8, Rgba{0, 255, 0, 255})));
    // Differs from a/panel.bmp only in case, and both files must exist at once, so the test needs
    // a case-sensitive file system.
    WriteFile("a/Panel.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{0, 0, 255, 255})));
    Surface* first = mCache.Load(PathOf("a/panel.bmp").c_str(), false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->mSurface, nullptr);
    EXPECT_EQ(WidthOf(*first), 4);
    // The second file has another size and colour, but its base name is already cached, so the
    // first surface comes back unchanged.
    EXPECT_EQ(mCache.Load(PathOf("b/panel.tga").c_str(), false), first);
    // Asking for system memory does not move or duplicate a surface that is already cached.
    EXPECT_EQ(mCache.Load(PathOf("a/panel.bmp").c_str(), true), first);
    // Keys keep their case.
    Surface* other = mCache.Load(PathOf("a/Panel.bmp").c_str(), false);
    EXPECT_NE(other, first);
    EXPECT_EQ(mCache.mEntries.mCount, 2);
    // The image took the back buffer's format.
    EXPECT_EQ(first->mDesc.ddpfPixelFormat.dwRBitMask, gRenderer.mBackBuffer.mDesc.ddpfPixelFormat.dwRBitMask);
    EXPECT_EQ(PixelAt(*first, 3, 1), 0xF800u);
}

TEST_F(TextureSurfaceCache, MissingFileGivesASurfaceWithoutInterface)
{
    Surface* missing = mCache.Load(PathOf("nothere.bmp").c_str(), false);
    // A failed load still returns an object and keeps its entry. Callers have to look at mSurface,
    // not at the returned pointer, to see the failure.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->mSurface, nullptr);
    EXPECT_FALSE(missing->BlitNoScaleNoClip(&gRenderer.mBackBuffer, 0, 0));
    EXPECT_EQ(mCache.mEntries.mCount, 1);
}

TEST_F(TextureSurfaceCache, ReleaseLeavesCachedSurfacesUsable)
{
    WriteFile("cursor.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{9, 9, 9, 255})));
    Surface* surface = mCache.Load(PathOf("cursor.bmp").c_str(), false);
    ASSERT_NE(surface, nullptr);
    // Release neither removes the entry nor frees the interface; other users may hold the same
    // pointer.
    mCache.Release(surface);
    EXPECT_EQ(mCache.mEntries.mCount, 1);
    EXPECT_NE(surface->mSurface, nullptr);
    EXPECT_EQ(mCache.Load(PathOf("cursor.bmp").c_str(), false), surface);
}

TEST_F(TextureSurfaceCache, RestoreAllBringsEverySurfaceBackWithItsColourKey)
{
    std::vector<Rgba> pixels = Solid(4, 3, Rgba{255, 0, 255, 255});
    // In a 4-pixel-wide image index 5 is column 1 of row 1, the pixel read back at (1, 1) below.
    pixels[5] = Rgba{0, 255, 0, 255};
    WriteFile("keyed.bmp", Bmp24(4, 3, pixels));
    WriteFile("plain.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{1, 1, 1, 255})));
    Surface* keyed = mCache.Load(PathOf("keyed.bmp").c_str(), true);
    Surface* plain = mCache.Load(PathOf("plain.bmp").c_str(), false);
    ASSERT_TRUE(keyed->SetTransparentColor(255, 0, 255, 255));

    // Gives up the interfaces but keeps the Surface objects and entries, so both pointers stay
    // valid until RestoreAll fills them again.
    mCache.ReleaseAll();
    EXPECT_EQ(keyed->mSurface, nullptr);
    EXPECT_EQ(plain->mSurface, nullptr);
    EXPECT_EQ(mCache.mEntries.mCount, 2);
    EXPECT_TRUE(mCache.RestoreAll());
    ASSERT_NE(keyed->mSurface, nullptr);
    ASSERT_NE(plain->mSurface, nullptr);
    EXPECT_EQ(WidthOf(*keyed), 4);
    EXPECT_EQ(HeightOf(*keyed), 3);
    // The memory choice made at Load survives the round trip too.
    EXPECT_TRUE(keyed->mDesc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_FALSE(plain->mTransparent);

    // The key is set on the new surface: a keyed blit leaves the target's
    // pixels where the key colour is.
    ASSERT_TRUE(keyed->mTransparent);
    DDCOLORKEY key{};
    ASSERT_EQ(keyed->mSurface3->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xF81Fu);
    gRenderer.mBackBuffer.Fill(nullptr, 0x1234);
    ASSERT_TRUE(keyed->BlitNoScaleNoClip(&gRenderer.mBackBuffer, 0, 0));
    EXPECT_EQ(PixelAt(gRenderer.mBackBuffer, 0, 0), 0x1234u);
    EXPECT_EQ(PixelAt(gRenderer.mBackBuffer, 1, 1), 0x07E0u);
}
} // namespace
