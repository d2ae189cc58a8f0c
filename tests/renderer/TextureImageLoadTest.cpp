// Loading image files into surfaces: the ".CVB" cache (where it is written,
// when it is fresh), sizing rules, conversion into each surface format, mip
// levels and raw pixels.
#include <gtest/gtest.h>

#include <fstream>

#include "TextureTestSupport.h"
#include "common/renderer/ConvertedImage.h"
#include "common/renderer/Renderer.h"
#include "core/DirectoryCache.h"

namespace
{
using namespace texture_test;
using renderer_test::HasTrace;
using renderer_test::LogLines;

// Writes small pictures into a test folder, loads them with Surface::Load or LoadFromPixels, and
// checks the resulting pixels, sizes, recorded file names and the files left on disk. A first load
// decodes the source and may write a ".CVB" file, and a later load of the same name can take its
// pixels from that file, so the order of writes and loads within a test matters. The cache
// settings and the folder list belong to the shared gRenderer, and tests change them before the
// load they affect. Expected pixel values are worked out from the 16-bit layout the cache holds,
// not from the 8-bit source colours.
class TextureImageLoad : public TextureTest
{
protected:
    // Load with the texture rules given and no limits.
    bool LoadPlain(Surface& surface, const std::string& name, const DDPIXELFORMAT& format, int paletteMode = 0)
    {
        const DDSURFACEDESC desc = Describe(format);
        // After the palette mode come reduction 1, minimum and maximum width, minimum and maximum
        // height (0 sets no limit), the power-of-two and square rules, both off, and a mip level
        // count of 0.
        return surface.Load(PathOf(name).c_str(), DDSCAPS_SYSTEMMEMORY, &desc, paletteMode, 1, 0, 0, 0, 0, false,
                            false, 0, true);
    }

    ConvertedImage ReadCvbFile(const std::string& name)
    {
        ConvertedImage image;
        std::ifstream in(RealPath(name), std::ios::binary);
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns an image. A failed read marks the test as failed and the caller still runs
        // on.
        EXPECT_TRUE(image.Read(in)) << name;
        return image;
    }
};

TEST_F(TextureImageLoad, TargaCacheIsWrittenBesideTheSourceAndReadNextTime)
{
    WriteFile("tex/wall.tga", Tga32(4, 4, Solid(4, 4, Rgba{255, 0, 0, 255})));
    Surface first;
    ASSERT_TRUE(LoadPlain(first, "tex/wall.tga", PixelFormat::Rgb565()));
    EXPECT_TRUE(std::filesystem::exists(RealPath("tex/TGAwall.CVB")));
    EXPECT_EQ(std::string(first.mFileName), PathOf("tex/wall.tga"));
    // The Targa passes through 4 bits per channel, so full red arrives as 30 of 31 and not as
    // 0xF800.
    EXPECT_EQ(PixelAt(first, 0, 0), 0xF000u);   // 4-4-4-4 red into 5-6-5 red: 15 << 1 << 11

    // Second load: the cache file is read; the recorded name is the Targa
    // beside it, so that a reload finds it again.
    const auto written = fixtures::ReadImageFile(RealPath("tex/TGAwall.CVB"));
    Surface second;
    ASSERT_TRUE(LoadPlain(second, "tex/wall.tga", PixelFormat::Rgb565()));
    // A bitmap read from its cache records the ".CVB" name instead, as the tests below check.
    EXPECT_EQ(std::string(second.mFileName), PathOf("tex/wall.tga"));
    EXPECT_EQ(fixtures::ReadImageFile(RealPath("tex/TGAwall.CVB")), written);
}

// Without the "TGA" prefix both sources would share wall.CVB, and the second load could return the
// picture of the first.
TEST_F(TextureImageLoad, BitmapAndTargaOfOneNameKeepSeparateCaches)
{
    WriteFile("wall.tga", Tga32(2, 2, Solid(2, 2, Rgba{0, 255, 0, 255})));
    WriteFile("wall.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{0, 0, 255, 255})));
    Surface a, b;
    ASSERT_TRUE(LoadPlain(a, "wall.tga", PixelFormat::Rgb565()));
    ASSERT_TRUE(LoadPlain(b, "wall.bmp", PixelFormat::Rgb565()));
    EXPECT_TRUE(std::filesystem::exists(RealPath("TGAwall.CVB")));
    EXPECT_TRUE(std::filesystem::exists(RealPath("wall.CVB")));
    // A bitmap is cached in 5-6-5, so full blue keeps all 5 bits, unlike the green of the Targa
    // below.
    EXPECT_EQ(PixelAt(b, 1, 1), 0x001Fu);
    EXPECT_EQ(PixelAt(a, 1, 1), 0x0780u);   // green nibble 15 shifted into 6 bits: 60 << 5
}

TEST_F(TextureImageLoad, StaleCacheIsDecodedAgainAndEqualTimesCountAsFresh)
{
    WriteFile("grass.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{255, 255, 255, 255})));
    Surface s;
    ASSERT_TRUE(LoadPlain(s, "grass.bmp", PixelFormat::Rgb565()));
    ASSERT_TRUE(std::filesystem::exists(RealPath("grass.CVB")));

    // A cache file that says black, as old as its source: it is used.
    WriteFile("grass.CVB", fixtures::BuildCvb(2, 2, std::vector<uint16_t>(4, 0), 5, 6, 5, 0));
    // Both times are set by hand so that they are exactly equal, whatever the clock gave when the
    // files were written.
    SetTime("grass.bmp", 100);
    SetTime("grass.CVB", 100);
    ASSERT_TRUE(LoadPlain(s, "grass.bmp", PixelFormat::Rgb565()));
    // The bitmap is white, so black can only have come from the cache file.
    EXPECT_EQ(PixelAt(s, 0, 0), 0u);
    EXPECT_EQ(std::string(s.mFileName), PathOf("grass.CVB"));

    // The source touched after the cache was written: decoded and rewritten.
    SetTime("grass.bmp", 200);
    ASSERT_TRUE(LoadPlain(s, "grass.bmp", PixelFormat::Rgb565()));
    EXPECT_EQ(PixelAt(s, 0, 0), 0xFFFFu);
    EXPECT_EQ(std::string(s.mFileName), PathOf("grass.bmp"));
    // The stale zeros are gone from disk too: white in 5-6-5 is 0xFFFF.
    EXPECT_EQ(ReadCvbFile("grass.CVB").mPixels[0], 0xFFFF);
}

TEST_F(TextureImageLoad, CacheGoesToTheCacheFolderWhenNotBesideAndABadFolderIsSilent)
{
    // The source lies in "src" and the cache folder is "cache", so the two places a cache file
    // could go are told apart by the checks below.
    gRenderer.mWriteCacheBesideSource = false;
    std::filesystem::create_directories(RealPath("cache"));
    gRenderer.mCacheFolder = PathOf("cache").c_str();
    WriteFile("src/rock.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{10, 20, 30, 255})));
    Surface s;
    ASSERT_TRUE(LoadPlain(s, "src/rock.bmp", PixelFormat::Rgb565()));
    EXPECT_TRUE(std::filesystem::exists(RealPath("cache/rock.CVB")));
    EXPECT_FALSE(std::filesystem::exists(RealPath("src/rock.CVB")));
    // Found in the cache folder on the next load.
    ASSERT_TRUE(LoadPlain(s, "src/rock.bmp", PixelFormat::Rgb565()));
    EXPECT_EQ(std::string(s.mFileName), PathOf("cache/rock.CVB"));

    // A cache folder that cannot hold files (it is a file): the load works,
    // nothing is logged or traced about the cache.
    WriteFile("notafolder", {1, 2, 3});
    gRenderer.mCacheFolder = PathOf("notafolder").c_str();
    // Both records are emptied after the earlier loads, so the emptiness checks cover only the
    // load of sand.bmp.
    LogLines().clear();
    renderer_test::TraceCalls().clear();
    WriteFile("src/sand.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{1, 2, 3, 255})));
    ASSERT_TRUE(LoadPlain(s, "src/sand.bmp", PixelFormat::Rgb565()));
    EXPECT_TRUE(LogLines().empty());
    EXPECT_TRUE(renderer_test::TraceCalls().empty());
}

TEST_F(TextureImageLoad, NamesAreFoundWhateverTheirCase)
{
    WriteFile("Textures/Tree.BMP", Bmp24(2, 1, Solid(2, 1, Rgba{255, 255, 255, 255})));
    Surface s;
    // The folder and the file name both differ in case from what was written, so each part of the
    // path has to be matched without regard to case.
    ASSERT_TRUE(LoadPlain(s, "TEXTURES/tree.bmp", PixelFormat::Rgb565()));
    EXPECT_EQ(PixelAt(s, 1, 0), 0xFFFFu);
}

TEST_F(TextureImageLoad, NamesWithoutFolderAreFoundInTheRegisteredFolders)
{
    WriteFile("data/Stone.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{0, 255, 0, 255})));
    DirectoryCache folders;
    // The folder "elsewhere" is never created and is registered first, so the search has to go on
    // past a folder that does not hold the file.
    folders.AddDirectory(PathOf("elsewhere").c_str());
    folders.AddDirectory(PathOf("data").c_str());
    gRenderer.mDirectoryCache = &folders;
    Surface s;
    const DDSURFACEDESC desc = Describe(PixelFormat::Rgb565());
    // LoadPlain would put the test folder in front of the name, so Load is called directly with a
    // bare file name.
    ASSERT_TRUE(s.Load("stone.bmp", DDSCAPS_SYSTEMMEMORY, &desc, 0, 1, 0, 0, 0, 0, false, false, 0, true));
    EXPECT_EQ(PixelAt(s, 0, 0), 0x07E0u);
    // The cache file goes beside the file that was found, and is found there.
    EXPECT_TRUE(std::filesystem::exists(RealPath("data/stone.CVB")));
    Surface again;
    ASSERT_TRUE(again.Load("stone.bmp", DDSCAPS_SYSTEMMEMORY, &desc, 0, 1, 0, 0, 0, 0, false, false, 0, true));
    EXPECT_EQ(std::string(PathName(again.mFileName).GetFileName()), "stone.CVB");
    // The folder list is a local of this test, and the renderer must not keep a pointer to it once
    // the test returns.
    gRenderer.mDirectoryCache = nullptr;
}

TEST_F(TextureImageLoad, WithoutTheCacheNothingIsWritten)
{
    gRenderer.mUseConvertedImageCache = false;
    WriteFile("plain.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{1, 2, 3, 255})));
    Surface s;
    ASSERT_TRUE(LoadPlain(s, "plain.bmp", PixelFormat::Rgb565()));
    EXPECT_FALSE(std::filesystem::exists(RealPath("plain.CVB")));
}

TEST_F(TextureImageLoad, BadNamesAndFilesFail)
{
    // The signature is right but the file ends after five bytes, inside the 14-byte file header.
    // The Targa below likewise stops inside its 18-byte header.
    WriteFile("broken.bmp", {'B', 'M', 1, 2, 3});
    WriteFile("broken.tga", {0, 0, 2, 0});
    WriteFile("damaged.cvb", {0, 0, 0, 0, 5});
    WriteFile("picture.png", {1});
    // Two of these names, missing.bmp and noextension, are never written. The other four exist but
    // are too short to hold a picture.
    for (const char* name : {"missing.bmp", "broken.bmp", "broken.tga", "damaged.cvb", "picture.png", "noextension"}) {
        Surface s;
        EXPECT_FALSE(LoadPlain(s, name, PixelFormat::Rgb565())) << name;
        // A failed load must leave no DirectDraw surface behind on a surface that had none.
        EXPECT_EQ(s.mSurface, nullptr) << name;
    }
    // No cache file was written for a file that could not be read.
    EXPECT_FALSE(std::filesystem::exists(RealPath("broken.CVB")));
    EXPECT_FALSE(std::filesystem::exists(RealPath("TGAbroken.CVB")));
}

TEST_F(TextureImageLoad, SizeRules)
{
    struct Case
    {
        int width, height, reduction, minW, maxW, minH, maxH;
        bool pow2, square;
        int expectW, expectH;
    };
    // In the first row 256 x 128 is halved to 128 x 64 and the square rule takes the shorter side,
    // 64. In the second, 200 and 100 go down to the powers of two below them, 128 and 64. In the
    // third each side is cut to 64 on its own, so the proportions are not kept.
    const Case cases[] = {
        {256, 128, 2, 0, 256, 0, 256, true, true, 64, 64},
        {200, 100, 1, 0, 0, 0, 0, true, false, 128, 64},
        {256, 128, 1, 0, 64, 0, 64, false, false, 64, 64},
        {8, 8, 16, 0, 0, 0, 0, false, false, 1, 1},     // never below 1 x 1
        {2, 3, 1, 8, 0, 8, 0, false, false, 8, 8},      // minimum larger than the image
        {16, 2, 1, 0, 8, 4, 0, false, false, 8, 4},     // shrink one way, grow the other
        {5, 5, 0, 0, 0, 0, 0, false, false, 5, 5},      // reduction 0 counts as 1
    };
    for (const Case& c : cases) {
        std::vector<Rgba> pixels;
        for (int i = 0; i < c.width * c.height; ++i)
            pixels.push_back(Rgba{static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i * 7), 99, 255});
        WriteFile("size.bmp", Bmp24(c.width, c.height, pixels));
        // Each case writes size.bmp again. A cache file left by the case before could have the
        // same time, which counts as fresh, and its picture would be loaded in place of the new
        // one. In the first case there is nothing to remove, which is no error.
        std::filesystem::remove(RealPath("size.CVB"));
        const DDSURFACEDESC desc = Describe(PixelFormat::Rgb565());
        Surface s;
        ASSERT_TRUE(s.Load(PathOf("size.bmp").c_str(), DDSCAPS_SYSTEMMEMORY, &desc, 0, c.reduction, c.minW, c.maxW,
                           c.minH, c.maxH, c.pow2, c.square, 0, true))
            << c.width << "x" << c.height;
        EXPECT_EQ(WidthOf(s), c.expectW) << c.width << "x" << c.height;
        EXPECT_EQ(HeightOf(s), c.expectH) << c.width << "x" << c.height;
    }
}

TEST_F(TextureImageLoad, GrownImageRepeatsItsPixels)
{
    const std::vector<Rgba> pixels = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    WriteFile("two.bmp", Bmp24(2, 1, pixels));
    const DDSURFACEDESC desc = Describe(PixelFormat::Rgb565());
    Surface s;
    // Minimum sizes 8 and 4 stretch the 2 x 1 image four times each way: columns 0 to 3 repeat the
    // red pixel, 4 to 7 the blue one, and all four rows repeat the single source row. The checks
    // sit on both sides of the colour change.
    ASSERT_TRUE(s.Load(PathOf("two.bmp").c_str(), DDSCAPS_SYSTEMMEMORY, &desc, 0, 1, 8, 0, 4, 0, false, false, 0, true));
    EXPECT_EQ(PixelAt(s, 0, 0), 0xF800u);
    EXPECT_EQ(PixelAt(s, 3, 3), 0xF800u);
    EXPECT_EQ(PixelAt(s, 4, 0), 0x001Fu);
    EXPECT_EQ(PixelAt(s, 7, 3), 0x001Fu);
}

TEST_F(TextureImageLoad, ConversionIntoEachSurfaceFormat)
{
    // 5-6-5 white into 5-5-5: 0x7FFF.
    WriteFile("white.bmp", Bmp24(1, 1, Solid(1, 1, Rgba{255, 255, 255, 255})));
    Surface s;
    ASSERT_TRUE(LoadPlain(s, "white.bmp", PixelFormat::Rgb555()));
    // Green drops from 6 bits to 5, so 63 becomes 31, and the unused top bit stays 0.
    EXPECT_EQ(PixelAt(s, 0, 0), 0x7FFFu);
    EXPECT_FALSE(s.mHasAlpha);

    // A Targa with alpha: into 1-5-5-5 the alpha is lost; into 4-4-4-4 the
    // pixels are copied unchanged and the surface has alpha.
    WriteFile("glass.tga", Tga32(1, 1, Solid(1, 1, Rgba{0xF0, 0x80, 0x10, 0x80})));
    Surface noAlpha;
    ASSERT_TRUE(LoadPlain(noAlpha, "glass.tga", PixelFormat::Argb1555()));
    EXPECT_EQ(PixelAt(noAlpha, 0, 0) & 0x8000u, 0u);
    // The cached nibbles are red 15, green 8 and blue 1. Each is shifted left by one to fill 5
    // bits, which gives 30, 16 and 2.
    EXPECT_EQ(PixelAt(noAlpha, 0, 0), (30u << 10) | (16u << 5) | 2u);
    EXPECT_FALSE(noAlpha.mHasAlpha);
    Surface alpha;
    ASSERT_TRUE(LoadPlain(alpha, "glass.tga", PixelFormat::Argb4444()));
    // Each source channel has a low nibble of 0, so taking the top four bits loses nothing: alpha
    // 8, red F, green 8, blue 1.
    EXPECT_EQ(PixelAt(alpha, 0, 0), 0x8F81u);
    EXPECT_TRUE(alpha.mHasAlpha);
}

TEST_F(TextureImageLoad, EightBitBitmapIsExpandedThroughItsPalette)
{
    std::vector<Rgba> palette(256, Rgba{0, 0, 0, 0});
    // All other entries are black, so a pixel looked up at a wrong index would not show red or
    // blue.
    palette[7] = Rgba{255, 0, 0, 0};
    palette[9] = Rgba{0, 0, 255, 0};
    fixtures::BmpLayout layout;
    layout.width = 3;
    layout.height = 1;
    layout.bitCount = 8;
    WriteFile("indexed.bmp", fixtures::BuildBmp(layout, {}, {7, 9, 7}, palette));
    Surface s;
    ASSERT_TRUE(LoadPlain(s, "indexed.bmp", PixelFormat::Rgb565()));
    EXPECT_EQ(PixelAt(s, 0, 0), 0xF800u);
    EXPECT_EQ(PixelAt(s, 1, 0), 0x001Fu);
    EXPECT_EQ(PixelAt(s, 2, 0), 0xF800u);
}

TEST_F(TextureImageLoad, PalettisedSurfaceGetsIndicesAndPaletteEvenFromACacheWithoutOne)
{
    const std::vector<Rgba> pixels = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 248, 255}};
    WriteFile("four.bmp", Bmp24(2, 2, pixels));
    // Palette mode 0 writes a cache file without palette ...
    Surface first;
    ASSERT_TRUE(LoadPlain(first, "four.bmp", PixelFormat::Rgb565(), 0));
    EXPECT_EQ(ReadCvbFile("four.CVB").mHasPalette, 0);
    // ... which a palettised surface then reads: quantised before copying.
    Surface s;
    // The name and time still match the cache file written above, so the palette has to be built
    // from its 5-6-5 pixels.
    ASSERT_TRUE(LoadPlain(s, "four.bmp", PixelFormat::Palette8(), 1));
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(s.mSurface->GetPalette(&palette), DD_OK);
    PALETTEENTRY entries[256];
    ASSERT_EQ(palette->GetEntries(0, 0, 256, entries), DD_OK);
    // GetPalette added a reference, which is given back here. The entries were copied into the
    // local array, so they stay readable.
    palette->Release();
    for (int i = 0; i < 4; ++i) {
        const uint32_t index = PixelAt(s, i % 2, i / 2);
        const Rgba& p = pixels[static_cast<size_t>(i)];
        // Colours are compared at 5 bits per channel: 255 becomes 31 and then 31 << 3 = 248, which
        // equals 255 & 0xF8. The last pixel's blue, 248, is unchanged.
        EXPECT_EQ(entries[index].peRed, p.r & 0xF8) << i;
        EXPECT_EQ(entries[index].peGreen, p.g & 0xFC & 0xF8) << i;
        EXPECT_EQ(entries[index].peBlue, p.b & 0xF8) << i;
    }
    // These are the first and third pixels of the list, both red: equal colours share one index.
    EXPECT_EQ(PixelAt(s, 0, 0), PixelAt(s, 0, 1));
}

TEST_F(TextureImageLoad, MipLevelsEachGetTheImageHalvedAgain)
{
    // 8 x 8: left half red, right half blue.
    std::vector<Rgba> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back(x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255});
    WriteFile("mip.bmp", Bmp24(8, 8, pixels));
    const DDSURFACEDESC desc = Describe(PixelFormat::Rgb565());
    Surface s;
    ASSERT_TRUE(s.Load(PathOf("mip.bmp").c_str(), DDSCAPS_SYSTEMMEMORY, &desc, 0, 1, 0, 0, 0, 0, false, false, 3, true));
    ASSERT_TRUE(s.GetSurfaceDesc());
    EXPECT_EQ(s.mDesc.dwMipMapCount, 3u);
    IDirectDrawSurface* level = s.mSurface;
    // The loop releases each level after use. The first one belongs to s, so it needs a reference
    // of its own, while GetAttachedSurface adds one for each level after it.
    level->AddRef();
    for (int expected : {8, 4, 2}) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof(d);
        ASSERT_EQ(level->Lock(nullptr, &d, 0, nullptr), DD_OK);
        EXPECT_EQ(static_cast<int>(d.dwWidth), expected);
        // Only the first row is read, so the pitch of the locked surface is not needed.
        const uint16_t* row = static_cast<const uint16_t*>(d.lpSurface);
        EXPECT_EQ(row[0], 0xF800u) << expected;
        // Halving merges pairs of columns of one colour only, so the edge between red and blue
        // stays in the middle at widths 8, 4 and 2 and no mixed colour appears.
        EXPECT_EQ(row[expected - 1], 0x001Fu) << expected;
        level->Unlock(d.lpSurface);
        DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
        IDirectDrawSurface* next = nullptr;
        const HRESULT hr = level->GetAttachedSurface(&caps, &next);
        level->Release();
        level = SUCCEEDED(hr) ? next : nullptr;
        // The 8 and 4 levels must each have a smaller one attached. After the 2 level the chain
        // may end, and level is then null.
        if (expected > 2) {
            ASSERT_NE(level, nullptr);
        }
    }
    if (level != nullptr)
        level->Release();
}

TEST_F(TextureImageLoad, PixelsFromMemoryInEachFormat)
{
    const uint8_t bgr[] = {0, 0, 255, 255, 0, 0};            // red, blue
    // Alpha comes first in memory, followed by blue, green and red, so a 4-byte pixel is the
    // 3-byte one with alpha put in front.
    const uint8_t abgr[] = {0x80, 0, 0, 255, 0xFF, 255, 0, 0}; // half-alpha red, opaque blue
    struct Case
    {
        const char* name;
        DDPIXELFORMAT format;
        const uint8_t* pixels;
        int bytesPerPixel;
        uint32_t first;
        uint32_t second;
    };
    // Half alpha, 0x80, gives 7 of 15 in 4-4-4-4 and 0 of 1 in 1-5-5-5. That fits scaling rounded
    // down, 128 * 15 / 255 = 7.5 and 128 / 255 = 0.5; taking the top bits would give 8 and 1. The
    // Targa test above does get 8 for the same alpha.
    const Case cases[] = {
        {"565 from 24", PixelFormat::Rgb565(), bgr, 3, 0xF800, 0x001F},
        {"555 from 24", PixelFormat::Rgb555(), bgr, 3, 0x7C00, 0x001F},
        {"4444 from 32", PixelFormat::Argb4444(), abgr, 4, 0x7F00, 0xF00F},
        {"1555 from 32", PixelFormat::Argb1555(), abgr, 4, 0x7C00, 0x801F},
    };
    for (const Case& c : cases) {
        const DDSURFACEDESC desc = Describe(c.format);
        Surface s;
        ASSERT_TRUE(s.LoadFromPixels(c.pixels, c.bytesPerPixel, 2, 1, &desc, DDSCAPS_SYSTEMMEMORY, 1, 0, 0, 0, 0,
                                     false, false))
            << c.name;
        EXPECT_EQ(PixelAt(s, 0, 0), c.first) << c.name;
        EXPECT_EQ(PixelAt(s, 1, 0), c.second) << c.name;
    }
    // Palettised: indices into an attached palette of the colours.
    const DDSURFACEDESC desc = Describe(PixelFormat::Palette8());
    Surface s;
    ASSERT_TRUE(s.LoadFromPixels(bgr, 3, 2, 1, &desc, DDSCAPS_SYSTEMMEMORY, 1, 0, 0, 0, 0, false, false));
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(s.mSurface->GetPalette(&palette), DD_OK);
    PALETTEENTRY entries[256];
    palette->GetEntries(0, 0, 256, entries);
    palette->Release();
    // The palette holds colours cut to 5 bits, so 255 comes back as 248.
    EXPECT_EQ(entries[PixelAt(s, 0, 0)].peRed, 248);
    EXPECT_EQ(entries[PixelAt(s, 1, 0)].peBlue, 248);
    // The picture has only two colours, so entry 2 holds neither of them and is marked as
    // reserved.
    EXPECT_EQ(entries[2].peFlags, D3DPAL_RESERVED);
}

TEST_F(TextureImageLoad, ReloadReadsTheRecordedFileIntoTheSameSurface)
{
    WriteFile("panel.bmp", Bmp24(4, 4, Solid(4, 4, Rgba{255, 255, 255, 255})));
    Surface s;
    // The format is taken from the back buffer and not from a description built by the test.
    ASSERT_TRUE(s.Load(PathOf("panel.bmp").c_str(), DDSCAPS_SYSTEMMEMORY, &gRenderer.mBackBuffer.mDesc, 0, 1, 0, 0, 0,
                       0, false, false, 0, true));
    IDirectDrawSurface* before = s.mSurface;
    // Painting the surface black stands for lost content, so the white seen after Reload must have
    // been read from the file.
    s.Fill(nullptr, 0);
    EXPECT_EQ(PixelAt(s, 0, 0), 0u);
    ASSERT_TRUE(s.Reload());
    // Reload must fill the existing DirectDraw surface, since a new one would leave pointers held
    // elsewhere on the old one.
    EXPECT_EQ(s.mSurface, before);
    EXPECT_EQ(PixelAt(s, 0, 0), 0xFFFFu);
}
} // namespace
