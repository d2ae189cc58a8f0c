// Textures and cached bitmaps across display switches, window rebuilds and
// lost surfaces: they come back with their images, keys and handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "TextureTestSupport.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/ScreenVertex.h"
#include "common/renderer/SurfaceCache.h"
#include "common/renderer/Texture.h"
#include "common/renderer/TextureManager.h"
#include "platform/ddraw/MemorySurface.h"

namespace
{
using namespace texture_test;
using renderer_test::HasLogLine;
using renderer_test::HasTrace;
using renderer_test::LogLines;

constexpr uint32_t kGreen565 = 0x07E0u;
constexpr uint32_t kBackground = 0x1234u;

class ResourceReloadTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Reloads read the source images themselves, not a converted copy.
        gRenderer.mUseConvertedImageCache = false;
        WriteFile("grass.bmp", Bmp24(8, 8, Solid(8, 8, Rgba{0, 255, 0, 255})));
        std::vector<Rgba> keyed = Solid(4, 3, Rgba{255, 0, 255, 255});
        keyed[5] = Rgba{0, 255, 0, 255}; // (1, 1)
        WriteFile("cursor.bmp", Bmp24(4, 3, keyed));
    }

    Texture* LoadGrass()
    {
        Texture* texture = gRenderer.mTextureManager->GetTexture(PathOf("grass.bmp").c_str(), false);
        EXPECT_NE(texture, nullptr);
        return texture;
    }

    Surface* LoadKeyedCursor()
    {
        Surface* cursor = gRenderer.LoadBitmapSurface(PathOf("cursor.bmp").c_str(), 0);
        EXPECT_NE(cursor, nullptr);
        if (cursor != nullptr) {
            EXPECT_TRUE(cursor->SetTransparentColor(255, 0, 255, 255));
        }
        return cursor;
    }

    // Draws the texture over the square (10, 10)-(30, 30) of a cleared back
    // buffer, white-lit so that the texture's own colour shows, and returns
    // the back buffer's pixel in the middle of it.
    uint32_t DrawTexturedSquare(Texture* texture)
    {
        gRenderer.mBackBuffer.Fill(nullptr, kBackground);
        EXPECT_TRUE(gRenderer.BeginScene());
        gRenderer.SelectViewport(gRenderer.mDefaultViewport);
        gRenderer.ClearZBuffer();
        EXPECT_TRUE(gRenderer.SetTexture(texture));
        auto corner = [](float x, float y, float u, float v) {
            return ScreenVertex{x, y, 0.5f, 1.0f, 0xFFFFFFFFu, 0u, u, v};
        };
        const ScreenVertex a = corner(10, 10, 0, 0), b = corner(30, 10, 1, 0), c = corner(30, 30, 1, 1),
                           d = corner(10, 30, 0, 1);
        // Both windings, so that culling keeps one of them.
        std::vector<ScreenVertex> list = {a, b, c, a, c, d, a, c, b, a, d, c};
        EXPECT_EQ(gRenderer.DrawPrimitive(4, 3, list.data(), static_cast<unsigned>(list.size()), 0), D3D_OK);
        EXPECT_TRUE(gRenderer.EndScene());
        gRenderer.SetTexture(nullptr);
        return PixelAt(gRenderer.mBackBuffer, 20, 20);
    }

    // The cursor keeps its size, pixels and colour key: a keyed blit leaves
    // the target where the key colour is.
    void ExpectCursorIntact(Surface* cursor, const char* when)
    {
        SCOPED_TRACE(when);
        ASSERT_NE(cursor->mSurface, nullptr);
        EXPECT_EQ(cursor->mSurface->IsLost(), DD_OK);
        EXPECT_EQ(WidthOf(*cursor), 4);
        EXPECT_EQ(HeightOf(*cursor), 3);
        ASSERT_TRUE(cursor->mTransparent);
        DDCOLORKEY key{};
        ASSERT_EQ(cursor->mSurface3->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        EXPECT_EQ(key.dwColorSpaceLowValue, 0xF81Fu);
        gRenderer.mBackBuffer.Fill(nullptr, kBackground);
        ASSERT_TRUE(cursor->BlitNoScaleNoClip(&gRenderer.mBackBuffer, 0, 0));
        EXPECT_EQ(PixelAt(gRenderer.mBackBuffer, 0, 0), kBackground);
        EXPECT_EQ(PixelAt(gRenderer.mBackBuffer, 1, 1), kGreen565);
    }

    void ExpectTextureIntact(Texture* texture, const char* when)
    {
        SCOPED_TRACE(when);
        ASSERT_NE(texture->mTexture, nullptr);
        EXPECT_EQ(texture->mSurface->IsLost(), DD_OK);
        EXPECT_NE(texture->mHandle, 0u);
        // Lighting by white costs the top bit of a channel at most.
        const uint32_t drawn = DrawTexturedSquare(texture);
        EXPECT_EQ(drawn & 0xF81Fu, 0u) << std::hex << drawn;
        EXPECT_GE((drawn >> 5) & 0x3Fu, 0x3Eu) << std::hex << drawn;
    }
};

TEST_F(ResourceReloadTest, TexturesAndCachedBitmapsSurviveFullScreenAndWindowSwitches)
{
    Texture* grass = LoadGrass();
    Surface* cursor = LoadKeyedCursor();
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(cursor, nullptr);
    ExpectTextureIntact(grass, "in the first window");

    // The mode change takes every surface of the display away.
    ASSERT_TRUE(gRenderer.Fullscreen(640, 480, 16));
    ExpectTextureIntact(grass, "full screen");
    ExpectCursorIntact(cursor, "full screen");
    // The cache reloads into system memory; pointers held by callers stay.
    EXPECT_TRUE(cursor->mDesc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(gRenderer.LoadBitmapSurface(PathOf("cursor.bmp").c_str(), 0), cursor);
    EXPECT_EQ(gRenderer.mTextureManager->GetTexture(PathOf("grass.bmp").c_str(), false), grass);

    ASSERT_TRUE(gRenderer.Window(320, 240));
    ExpectTextureIntact(grass, "back in a window");
    ExpectCursorIntact(cursor, "back in a window");
}

TEST_F(ResourceReloadTest, AFailedSwitchLeavesTexturesAndCachedBitmapsReleased)
{
    Texture* grass = LoadGrass();
    Surface* cursor = LoadKeyedCursor();
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(cursor, nullptr);
    FaultInjector::Get().Fail("CreateClipper", E_FAIL);
    EXPECT_FALSE(gRenderer.Window(320, 240));
    EXPECT_EQ(grass->mSurface, nullptr);
    EXPECT_EQ(grass->mTexture, nullptr);
    EXPECT_EQ(grass->mHandle, 0u);
    EXPECT_EQ(cursor->mSurface, nullptr);

    // The next switch brings both back, the key included.
    ASSERT_TRUE(gRenderer.Window(320, 240));
    ExpectTextureIntact(grass, "after the retry");
    ExpectCursorIntact(cursor, "after the retry");
}

TEST_F(ResourceReloadTest, ATextureThatDoesNotLoadFailsTheSwitch)
{
    Texture* grass = LoadGrass();
    ASSERT_NE(grass, nullptr);
    FaultInjector::Get().Fail("GetHandle", E_FAIL);
    EXPECT_FALSE(gRenderer.Fullscreen(640, 480, 16));
    EXPECT_FALSE(gRenderer.mReady);
    EXPECT_TRUE(HasLogLine("Texture [" + std::string(static_cast<const char*>(grass->mFileName)) + "] failed in DetermineHandle"));
    bool reported = false;
    for (const std::string& line : LogLines())
        reported = reported || line.rfind("Renderer::Fullscreen() failed during LoadAllTextures() in file ", 0) == 0;
    EXPECT_TRUE(reported);
    EXPECT_EQ(grass->mTexture, nullptr);
}

TEST_F(ResourceReloadTest, WindowRebuildFetchesEveryTextureHandleForTheNewDevice)
{
    Texture* grass = LoadGrass();
    ASSERT_NE(grass, nullptr);
    // A stale handle would stay 0: only a fetch for the new device mends it.
    grass->mHandle = 0;
    LRESULT result = 0;
    ASSERT_TRUE(gRenderer.HandleWM_SIZE(&result, WM_SIZE, SIZE_RESTORED, MAKELONG(700, 480)));
    ASSERT_TRUE(gRenderer.mReady);
    D3DTEXTUREHANDLE expected = 0;
    ASSERT_EQ(grass->mTexture->GetHandle(gRenderer.mDevice, &expected), D3D_OK);
    EXPECT_NE(grass->mHandle, 0u);
    EXPECT_EQ(grass->mHandle, expected);
    ExpectTextureIntact(grass, "after the rebuild");

    // A resize that keeps the buffers keeps the device: nothing is fetched.
    grass->mHandle = 0;
    ASSERT_TRUE(gRenderer.HandleWM_SIZE(&result, WM_SIZE, SIZE_RESTORED, MAKELONG(600, 400)));
    EXPECT_EQ(grass->mHandle, 0u);
}

TEST_F(ResourceReloadTest, WindowRebuildFailsCleanlyWhenAHandleCannotBeFetched)
{
    Texture* grass = LoadGrass();
    ASSERT_NE(grass, nullptr);
    FaultInjector::Get().Fail("GetHandle", E_FAIL);
    LRESULT result = 0;
    EXPECT_FALSE(gRenderer.HandleWM_SIZE(&result, WM_SIZE, SIZE_RESTORED, MAKELONG(700, 480)));
    EXPECT_FALSE(gRenderer.mReady);
    EXPECT_TRUE(HasLogLine("Texture [" + std::string(static_cast<const char*>(grass->mFileName)) + "] failed in DetermineHandle"));
    bool reported = false;
    for (const std::string& line : LogLines())
        reported = reported || line.rfind("Renderer::HandleWM_SIZE() failed during GetHandle() in file ", 0) == 0;
    EXPECT_TRUE(reported);
}

TEST_F(ResourceReloadTest, WindowRebuildSkipsTexturesThatAreNotLoaded)
{
    Texture* grass = LoadGrass();
    ASSERT_NE(grass, nullptr);
    // As a texture that did not fit into a hardware device's memory.
    grass->Release();
    LRESULT result = 0;
    ASSERT_TRUE(gRenderer.HandleWM_SIZE(&result, WM_SIZE, SIZE_RESTORED, MAKELONG(700, 480)));
    EXPECT_TRUE(gRenderer.mReady);
    EXPECT_EQ(grass->mTexture, nullptr);
    EXPECT_EQ(grass->mHandle, 0u);
}

TEST_F(ResourceReloadTest, LostTexturesAreRestoredAndReloaded)
{
    Texture* grass = LoadGrass();
    Texture* blue = gRenderer.mTextureManager->GetTexture("Color_0_0_255", false);
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(blue, nullptr);
    ObjectRegistry::LoseSurfaces(nullptr);
    ASSERT_TRUE(gRenderer.RestoreLostSurfaces());
    // A restored surface holds junk until its image is loaded again.
    ExpectTextureIntact(grass, "after the loss");
    EXPECT_EQ(blue->mSurface->IsLost(), DD_OK);
    const uint32_t drawn = DrawTexturedSquare(blue);
    EXPECT_EQ(drawn & 0xFFE0u, 0u) << std::hex << drawn;
    EXPECT_GE(drawn & 0x1Fu, 0x1Eu) << std::hex << drawn;

    // A frame after a loss does the same.
    ObjectRegistry::LoseSurfaces(nullptr);
    EXPECT_TRUE(gRenderer.RenderFrame());
    ExpectTextureIntact(grass, "after a frame");
}

TEST_F(ResourceReloadTest, TextureRestoreAndReloadFailuresAreReported)
{
    Texture* grass = LoadGrass();
    ASSERT_NE(grass, nullptr);

    MemorySurface::From(grass->mSurface)->MarkLost();
    FaultInjector::Get().Fail("Restore", DDERR_WRONGMODE);
    EXPECT_FALSE(gRenderer.RestoreLostSurfaces());
    EXPECT_TRUE(HasTrace("Restoring texture failed."));
    EXPECT_EQ(gRenderer.mLastResult, DDERR_WRONGMODE);
    EXPECT_EQ(grass->mSurface->IsLost(), DDERR_SURFACELOST);

    // The image has gone from the disk: the restored surface cannot be
    // filled again.
    std::filesystem::remove(RealPath("grass.bmp"));
    EXPECT_FALSE(gRenderer.RestoreLostSurfaces());
    EXPECT_TRUE(HasLogLine("ReloadTextureSurface() failed for texture " + std::string(static_cast<const char*>(grass->mFileName))));
}
} // namespace
