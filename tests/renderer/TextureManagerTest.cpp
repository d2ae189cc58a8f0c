// The texture manager: textures by base name, colour names, the red
// stand-in for missing files, format choice, fitting into a hardware
// device's memory and the memory report.
#include <gtest/gtest.h>

#include <fstream>

#include "TextureTestSupport.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/Texture.h"
#include "platform/ddraw/DDrawSettings.h"

namespace
{
using namespace texture_test;
using renderer_test::HasLogLine;
using renderer_test::LogLines;

DeviceOffer Device(bool hardware, DWORD maxTexture = 256)
{
    DeviceOffer offer;
    offer.guid = hardware ? IID_IDirect3DHALDevice : IID_IDirect3DRGBDevice;
    offer.description = hardware ? "Hardware" : "RGB";
    offer.name = offer.description;
    offer.hardware = hardware ? DDrawSettings::HardwareDeviceDesc() : DDrawSettings::SoftwareDeviceHardwareDesc();
    offer.emulation = DDrawSettings::SoftwareDeviceEmulationDesc();
    D3DDEVICEDESC& used = hardware ? offer.hardware : offer.emulation;
    used.dwMaxTextureWidth = maxTexture;
    used.dwMaxTextureHeight = maxTexture;
    return offer;
}

class TextureManagerTest : public TextureTest
{
protected:
    // Starts the renderer again on the devices (and the formats and memory
    // set before) that the test offers.
    void Start(const std::vector<DeviceOffer>& devices = {Device(false)})
    {
        DDrawSettings::Get().SetDevices(devices);
        Restart();
    }

    void Restart()
    {
        gRenderer.Release();
        StartRenderer();
        mManager = gRenderer.mTextureManager;
        ASSERT_TRUE(UseFormat(PixelFormat::Rgb565()));
    }

    TextureManager* mManager = nullptr;
};

TEST_F(TextureManagerTest, OneTexturePerBaseName)
{
    Start();
    WriteFile("one/grass.bmp", Bmp24(4, 4, Solid(4, 4, Rgba{0, 255, 0, 255})));
    WriteFile("two/grass.tga", Tga32(4, 4, Solid(4, 4, Rgba{255, 0, 0, 255})));
    Texture* grass = mManager->GetTexture(PathOf("one/grass.bmp").c_str(), false);
    ASSERT_NE(grass, nullptr);
    EXPECT_NE(grass->mHandle, 0u);
    EXPECT_NE(grass->mTexture, nullptr);
    EXPECT_EQ(mManager->GetTexture(PathOf("two/grass.tga").c_str(), false), grass);
    EXPECT_EQ(PixelAt(*grass, 0, 0), 0x07E0u);
    // Always new: a second texture of the same name.
    Texture* again = mManager->GetTexture(PathOf("one/grass.bmp").c_str(), true);
    EXPECT_NE(again, grass);
    EXPECT_EQ(mManager->mTextures.mCount, 2);
}

TEST_F(TextureManagerTest, ColourNamesAndTheRedStandInForMissingFiles)
{
    Start();
    for (const char* name : {"Color_0_128_255", "Color0_128_255"}) {
        Texture* texture = mManager->GetTexture(name, false);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(WidthOf(*texture), 1) << name;
        EXPECT_EQ(HeightOf(*texture), 1) << name;
        EXPECT_EQ(PixelAt(*texture, 0, 0), (0u << 11) | (32u << 5) | 31u) << name;
    }
    Texture* missing = mManager->GetTexture(PathOf("textures/nothere.bmp").c_str(), false);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(PixelAt(*missing, 0, 0), 0xF800u);
    EXPECT_EQ(std::string(missing->mFileName), "Color_255_0_0");
    EXPECT_NE(FindMapping(mManager->mTextures, String("nothere")), nullptr);
}

// A picture the data lacks is named in the log once, however often it is
// asked for (each request reads it afresh); another missing one gets its own
// line, and the converted-image names the battle looks for on the chance
// that they exist get none.
TEST_F(TextureManagerTest, AMissingPictureIsLoggedOnceByName)
{
    Start();
    for (int i = 0; i < 3; ++i) {
        Texture* missing = mManager->GetTexture(PathOf("textures/nothere.bmp").c_str(), false);
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(std::string(missing->mFileName), "Color_255_0_0");
    }
    mManager->GetTexture(PathOf("textures/alsogone.tga").c_str(), true);
    mManager->GetTexture(PathOf("textures/marker.CVB").c_str(), false);
    int nothere = 0;
    int alsogone = 0;
    for (const std::string& line : LogLines()) {
        if (line.find("cannot read the picture") == std::string::npos)
            continue;
        EXPECT_EQ(line.find("marker"), std::string::npos) << line;
        nothere += line.find("nothere.bmp: it shows red") != std::string::npos ? 1 : 0;
        alsogone += line.find("alsogone.tga: it shows red") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(nothere, 1);
    EXPECT_EQ(alsogone, 1);
}

// The battle preloads converted-image names that the data may not hold: the
// red stand-in they leave does not hide the picture of the same base name
// asked for later, which loads into the same texture.
TEST_F(TextureManagerTest, AStandInGivesWayToAReadableFileOfTheSameBaseName)
{
    Start();
    Texture* preloaded = mManager->GetTexture(PathOf("textures/marker.CVB").c_str(), false);
    ASSERT_NE(preloaded, nullptr);
    EXPECT_EQ(PixelAt(*preloaded, 0, 0), 0xF800u);
    WriteFile("textures/marker.bmp", Bmp24(8, 8, Solid(8, 8, Rgba{0, 255, 0, 255})));
    Texture* marker = mManager->GetTexture(PathOf("textures/marker.bmp").c_str(), false);
    EXPECT_EQ(marker, preloaded);
    EXPECT_EQ(WidthOf(*marker), 8);
    EXPECT_EQ(PixelAt(*marker, 0, 0), 0x07E0u);
    EXPECT_EQ(mManager->mTextures.mCount, 1);
    // A readable texture stays as it is.
    EXPECT_EQ(mManager->GetTexture(PathOf("textures/marker.CVB").c_str(), false), marker);
    EXPECT_EQ(WidthOf(*marker), 8);
}

TEST_F(TextureManagerTest, DeviceLimitsAndReductionSizeTextures)
{
    Start({Device(false, 64)});
    std::vector<Rgba> pixels(256 * 128, Rgba{200, 100, 50, 255});
    WriteFile("wide.bmp", Bmp24(256, 128, pixels));
    Texture* wide = mManager->GetTexture(PathOf("wide.bmp").c_str(), false);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(WidthOf(*wide), 64);
    EXPECT_EQ(HeightOf(*wide), 64);

    // Reduction 2 halves before the limits apply.
    mManager->mReduction = 2;
    WriteFile("small.bmp", Bmp24(64, 32, std::vector<Rgba>(64 * 32, Rgba{1, 2, 3, 255})));
    Texture* small = mManager->GetTexture(PathOf("small.bmp").c_str(), false);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(WidthOf(*small), 32);
    EXPECT_EQ(HeightOf(*small), 16);
}

TEST_F(TextureManagerTest, DumpInfoReportsEveryTextureAndTheSums)
{
    Start();
    Texture* a = mManager->GetTexture("Color_1_2_3", false);
    Texture* b = mManager->GetTexture("Color_4_5_6", false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->mTextureMemory = 32768;
    b->mTextureMemory = 8192;
    LogLines().clear();
    mManager->DumpInfo();
    unsigned total = 0, free = 0;
    gRenderer.GetAvailableTextureMemory(&total, &free, 0);
    const std::vector<std::string> expected = {
        "",
        "DumpInfo() report: ",
        "     Color_1_2_3 : 32768",
        "     Color_4_5_6 : 8192",
        "     Total texture memory     : " + std::to_string(total),
        "     Free texture memory      : " + std::to_string(free),
        "     Used texture memory      : " + std::to_string(total - free),
        "     Sum of texture sizes     : 40960",
        "     Total number of textures : 2",
        "",
    };
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(TextureManagerTest, ChoosingAFormatTheDeviceLacksChangesNothing)
{
    DDrawSettings::Get().SetTextureFormats({PixelFormat::Rgb565(), PixelFormat::Rgb555()});
    Start();
    const int before = mManager->mCurrentFormatIndex;
    EXPECT_FALSE(mManager->ChooseTextureFormat(TextureManager::kKindPalette8));
    EXPECT_FALSE(mManager->ChooseTextureFormat(TextureManager::kKind4444));
    EXPECT_FALSE(mManager->ChooseTextureFormat(42));
    EXPECT_EQ(mManager->mCurrentFormatIndex, before);
    EXPECT_TRUE(gRenderer.mReady);

    // Choosing one it has reloads every texture in that format.
    Texture* white = mManager->GetTexture("Color_255_255_255", false);
    ASSERT_TRUE(mManager->ChooseTextureFormat(TextureManager::kKind555));
    EXPECT_EQ(mManager->mCurrentFormatIndex, 1);
    EXPECT_TRUE(gRenderer.mReady);
    EXPECT_EQ(PixelAt(*white, 0, 0), 0x7FFFu);
    EXPECT_EQ(mManager->FindTextureFormat(false, 5, 5, 5, 0), 1);
    EXPECT_EQ(mManager->FindTextureFormat(true, 0, 0, 0, 0), -1);
}

TEST_F(TextureManagerTest, HardwareDeviceHalvesTexturesUntilTheyFit)
{
    Start({Device(true)});
    std::vector<Rgba> pixels(128 * 128, Rgba{9, 9, 9, 255});
    WriteFile("big.bmp", Bmp24(128, 128, pixels));
    Texture* big = mManager->GetTexture(PathOf("big.bmp").c_str(), false);
    ASSERT_NE(big, nullptr);
    // Room for 64 x 64 at 16 bits, not for 128 x 128.
    unsigned total = 0, free = 0;
    ASSERT_TRUE(gRenderer.GetAvailableTextureMemory(&total, &free, 0));
    mManager->ReleaseAllTextures();
    ASSERT_TRUE(gRenderer.GetAvailableTextureMemory(&total, &free, 0));
    const unsigned used = total - free;
    DDrawSettings::Get().SetVideoMemory(used + 64 * 64 * 2 + 100);
    Restart();
    big = mManager->GetTexture(PathOf("big.bmp").c_str(), false);
    ASSERT_NE(big, nullptr);
    ASSERT_TRUE(mManager->LoadAllTextures());
    EXPECT_EQ(WidthOf(*big), 64);
    EXPECT_TRUE(big->mDesc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    EXPECT_NE(big->mHandle, 0u);
}

TEST_F(TextureManagerTest, FittingEndsWhenNothingEverFits)
{
    Start({Device(true)});
    unsigned total = 0, free = 0;
    ASSERT_TRUE(gRenderer.GetAvailableTextureMemory(&total, &free, 0));
    // No room for even a 1 x 1 texture.
    DDrawSettings::Get().SetVideoMemory(total - free);
    Restart();
    WriteFile("any.bmp", Bmp24(8, 8, std::vector<Rgba>(64, Rgba{1, 1, 1, 255})));
    Texture* any = mManager->GetTexture(PathOf("any.bmp").c_str(), false);
    ASSERT_NE(any, nullptr);   // made, but left unloaded until it fits
    EXPECT_EQ(any->mSurface, nullptr);
    EXPECT_THROW(mManager->LoadAllTextures(), RendererError);
    EXPECT_EQ(any->mSurface, nullptr);
    // Through the format change the failure is a false result.
    LogLines().clear();
    EXPECT_FALSE(mManager->ChangeTextureFormats(mManager->mCurrentFormatIndex));
    EXPECT_FALSE(gRenderer.mReady);
    bool reported = false;
    for (const std::string& line : LogLines())
        reported = reported || line.rfind("TextureManager::ChangeTextureFormats() failed during LoadAllTextures()", 0) == 0;
    EXPECT_TRUE(reported);
}

TEST_F(TextureManagerTest, ReloadAfterALostSurfaceBringsTheImageBack)
{
    Start();
    WriteFile("road.bmp", Bmp24(4, 4, Solid(4, 4, Rgba{255, 255, 0, 255})));
    Texture* road = mManager->GetTexture(PathOf("road.bmp").c_str(), false);
    Texture* colour = mManager->GetTexture("Color_0_0_255", false);
    ASSERT_NE(road, nullptr);
    ASSERT_NE(colour, nullptr);
    road->Fill(nullptr, 0);
    colour->Fill(nullptr, 0);
    EXPECT_TRUE(mManager->ReloadTextureSurface(road));
    EXPECT_TRUE(mManager->ReloadTextureSurface(colour));
    EXPECT_EQ(PixelAt(*road, 2, 2), 0xFFE0u);
    EXPECT_EQ(PixelAt(*colour, 0, 0), 0x001Fu);
    EXPECT_FALSE(mManager->ReloadTextureSurface(nullptr));
}

// A Targa with see-through pixels keeps its alpha whatever plain format
// the device's textures use, also after a lost surface; an opaque one and a
// bitmap stay in the current format. The software rasteriser copies texels into the display's
// layout as they are and reads no alpha: there the Targa stays plain.
TEST_F(TextureManagerTest, ATargaWithAlphaGoesIntoAFormatWithAlpha)
{
    struct Case
    {
        const char* name;
        DDPIXELFORMAT current;
        bool softwareRasterizer;
        bool alpha;
        uint32_t opaqueRed;
    };
    const Case cases[] = {
        {"5-6-5", PixelFormat::Rgb565(), false, true, 0xFF00u},
        {"5-5-5", PixelFormat::Rgb555(), false, true, 0xFF00u},
        {"palette", PixelFormat::Palette8(), false, true, 0xFF00u},
        {"5-6-5 on the software rasteriser", PixelFormat::Rgb565(), true, false, 0xF000u},
    };
    std::vector<Rgba> pixels = Solid(4, 4, Rgba{255, 0, 0, 255});
    pixels[5] = Rgba{0, 255, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        WriteFile("flash.tga", Tga32(4, 4, pixels));
        ASSERT_TRUE(UseFormat(c.current));
        gRenderer.mSoftwareRasterizer = c.softwareRasterizer;
        Texture* flash = mManager->GetTexture(PathOf("flash.tga").c_str(), false);
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(flash->mHasAlpha, c.alpha);
        for (int pass = 0; pass < 2; ++pass) {
            int seeThrough = 0, red = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const uint32_t pixel = PixelAt(*flash, x, y);
                    seeThrough += pixel == 0x00F0u ? 1 : 0;
                    red += pixel == c.opaqueRed ? 1 : 0;
                }
            EXPECT_EQ(seeThrough, c.alpha ? 1 : 0) << "pass " << pass;
            EXPECT_EQ(red, 15) << "pass " << pass;
            // The content lost and restored.
            flash->Fill(nullptr, 0);
            EXPECT_TRUE(mManager->ReloadTextureSurface(flash));
        }
        // A format named in the materials file is kept, except on the
        // software rasteriser.
        WriteFile("dial.tga", Tga32(4, 4, pixels));
        {
            std::ofstream(RealPath("dial.cxp")) << "material dial.tga textureformat 0 4 4 4 4 end\n";
        }
        gRenderer.mMaterialLibrary->ReadMaterialFile(PathName(PathOf("dial.cxp").c_str()));
        Texture* dial = mManager->GetTexture(PathOf("dial.tga").c_str(), false);
        ASSERT_NE(dial, nullptr);
        EXPECT_EQ(dial->mHasAlpha, c.alpha);
        EXPECT_EQ(PixelAt(*dial, 0, 0), c.opaqueRed);
        // Without a see-through pixel a Targa keeps the current format, as
        // a bitmap does.
        WriteFile("opaque.tga", Tga32(4, 4, Solid(4, 4, Rgba{255, 0, 0, 255})));
        WriteFile("wall.bmp", Bmp24(4, 4, Solid(4, 4, Rgba{255, 0, 0, 255})));
        for (const char* plain : {"opaque.tga", "wall.bmp"}) {
            Texture* texture = mManager->GetTexture(PathOf(plain).c_str(), false);
            ASSERT_NE(texture, nullptr) << plain;
            EXPECT_FALSE(texture->mHasAlpha) << plain;
            EXPECT_EQ(texture->mDesc.ddpfPixelFormat.dwRGBBitCount, c.current.dwRGBBitCount) << plain;
            EXPECT_EQ(texture->mDesc.ddpfPixelFormat.dwRGBAlphaBitMask, 0u) << plain;
        }
        gRenderer.mSoftwareRasterizer = false;
    }
}
} // namespace
