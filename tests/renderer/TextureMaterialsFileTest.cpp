// A materials file driving the texture manager: colour keys, black keys for
// "transparent", animated textures from frame files beside the texture, and
// the material each loaded texture gets.
#include <gtest/gtest.h>

#include <fstream>

#include "TextureTestSupport.h"
#include "common/renderer/AnimatedTexture.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Texture.h"

namespace
{
using namespace texture_test;
using renderer_test::LogLines;

// Writes small bitmaps and a materials file to disk, has the material library parse the file, and
// then checks what each of its blocks does to textures and materials made afterwards. SetUp leaves
// three parsed descriptions and no loaded texture, so a test decides what gets loaded and can
// change manager or device settings first. Textures come from the texture manager directly or
// through the library's GetMaterial; both ways apply the descriptions. The library, manager and
// device all hang off the global gRenderer, and the expected pixel values hold only for the 5-6-5
// format picked in SetUp.
class TextureMaterialsFile : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Has to come before the first load, because the tests compare raw 16-bit values: red is
        // 0xF800, green 0x07E0 and blue 0x001F.
        ASSERT_TRUE(UseFormat(PixelFormat::Rgb565()));
        mManager = gRenderer.mTextureManager;
        ASSERT_NE(gRenderer.mMaterialLibrary, nullptr);

        std::vector<Rgba> keyed = Solid(4, 4, Rgba{0, 0, 255, 255});
        // Pixels run row by row from the top left, so index 0 is the pixel read back at (0, 0).
        keyed[0] = Rgba{255, 0, 255, 255};
        WriteFile("tex/keyed.bmp", Bmp24(4, 4, keyed));
        std::vector<Rgba> glass = Solid(2, 2, Rgba{0, 0, 0, 255});
        glass[3] = Rgba{255, 255, 255, 255};
        WriteFile("tex/glass.bmp", Bmp24(2, 2, glass));
        WriteFile("tex/fire.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{255, 0, 0, 255})));
        WriteFile("tex/fire2.bmp", Bmp24(2, 2, Solid(2, 2, Rgba{0, 255, 0, 255})));
        // The name is in capitals on disk but in small letters in the materials file, so the third
        // frame is found only if the lookup ignores case.
        WriteFile("tex/FIRE3.BMP", Bmp24(2, 2, Solid(2, 2, Rgba{0, 0, 255, 255})));
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the library opens the file. The fire block names fire2.bmp in a folder that does not
        // exist, so that frame can only come from the folder of fire.bmp.
        std::ofstream(RealPath("Effects.cxp")) << "// effects\r\n"
                                                  "material Textures\\keyed.bmp colorkey 255 0 255 end\r\n"
                                                  "material glass.bmp transparent 80 light 10 20 30 end\r\n"
                                                  "material fire.bmp animated 0 0.5 2 other\\fire2.bmp fire3.bmp "
                                                  "illuminate 0.5 end\r\n";
        gRenderer.mMaterialLibrary->ReadMaterialFile(PathOf("effects.CXP").c_str());
        // One description per material block; the comment line at the top of the file adds none.
        ASSERT_EQ(gRenderer.mMaterialLibrary->mDescriptions.mCount, 3);
    }

    TextureManager* mManager = nullptr;
};

TEST_F(TextureMaterialsFile, ColourKeyAndTransparentBlocksKeyTheirTextures)
{
    Texture* keyed = mManager->GetTexture(PathOf("tex/keyed.bmp").c_str(), false);
    Texture* glass = mManager->GetTexture(PathOf("tex/glass.bmp").c_str(), false);
    ASSERT_NE(keyed, nullptr);
    ASSERT_NE(glass, nullptr);
    EXPECT_TRUE(keyed->mTransparent);
    EXPECT_TRUE(glass->mTransparent);
    DDCOLORKEY key{};
    ASSERT_EQ(keyed->mSurface3->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // Magenta in 5-6-5 is 31 << 11 plus 31, which is 0xF81F.
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xF81Fu);
    ASSERT_EQ(glass->mSurface3->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // The glass block names no key colour; transparent alone makes black, value 0, the key.
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);

    // A keyed blit leaves the target where the key colour is.
    gRenderer.mBackBuffer.Fill(nullptr, 0x1234);
    ASSERT_TRUE(keyed->BlitNoScaleNoClip(&gRenderer.mBackBuffer, 0, 0));
    EXPECT_EQ(PixelAt(gRenderer.mBackBuffer, 0, 0), 0x1234u);
    EXPECT_EQ(PixelAt(gRenderer.mBackBuffer, 1, 0), 0x001Fu);
}

TEST_F(TextureMaterialsFile, KeyedPixelsSurviveShrinking)
{
    // Must be set before the load, since the image is shrunk while the texture is made. The 4 x 4
    // image comes out 2 pixels wide, so each pixel left stands for a 2 x 2 block.
    mManager->mReduction = 2;
    Texture* keyed = mManager->GetTexture(PathOf("tex/keyed.bmp").c_str(), false);
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(WidthOf(*keyed), 2);
    // The block that held the key pixel is the key, not a blend with blue.
    EXPECT_EQ(PixelAt(*keyed, 0, 0), 0xF81Fu);
    // This block was blue throughout and stays plain blue.
    EXPECT_EQ(PixelAt(*keyed, 1, 1), 0x001Fu);
}

TEST_F(TextureMaterialsFile, AnimatedBlockMakesAnAnimatedTextureOfItsFrames)
{
    Texture* texture = mManager->GetTexture(PathOf("tex/fire.bmp").c_str(), false);
    // GetTexture returns the base type; the cast gives null unless the block made an animated
    // texture.
    auto* fire = dynamic_cast<AnimatedTexture*>(texture);
    ASSERT_NE(fire, nullptr);
    ASSERT_EQ(mManager->mAnimatedTextures.mCount, 1);
    EXPECT_EQ(mManager->mAnimatedTextures.mData[0], fire);
    // The texture's own bitmap is the first frame, so the two names in the block make three.
    EXPECT_EQ(fire->FrameCount(), 3);
    EXPECT_EQ(fire->mMode, AnimatedTexture::kModeLoop);
    EXPECT_FLOAT_EQ(fire->mFrameTime, 0.5f);
    EXPECT_EQ(PixelAt(*fire, 0, 0), 0xF800u);
    // The frame picked is copied in when the renderer binds the texture.
    fire->Advance(0.5f);
    gRenderer.SetTexture(fire);
    EXPECT_EQ(PixelAt(*fire, 0, 0), 0x07E0u);   // fire2, found beside fire.bmp
    fire->Advance(0.5f);
    gRenderer.SetTexture(fire);
    EXPECT_EQ(PixelAt(*fire, 0, 0), 0x001Fu);
    // The third step of 0.5 seconds runs past the last frame, and loop mode goes back to the red
    // first one.
    fire->Advance(0.5f);
    gRenderer.SetTexture(fire);
    EXPECT_EQ(PixelAt(*fire, 0, 0), 0xF800u);
    gRenderer.SetTexture(nullptr);
}

TEST_F(TextureMaterialsFile, MaterialsGetTheirTextureAndLightFromTheFile)
{
    // The block says glass.bmp, without a folder and in small letters, and must still match this
    // path.
    Material* glass = gRenderer.mMaterialLibrary->GetMaterial(PathOf("tex/GLASS.bmp").c_str(), true);
    ASSERT_NE(glass, nullptr);
    ASSERT_NE(glass->mTexture, nullptr);
    EXPECT_TRUE(glass->mTexture->mTransparent);
    // The block's light values 10 20 30 are red, green and blue in that order.
    EXPECT_EQ(glass->mLightColor.Red(), 10);
    EXPECT_EQ(glass->mLightColor.Blue(), 30);
    Material* fire = gRenderer.mMaterialLibrary->GetMaterial(PathOf("tex/fire.bmp").c_str(), true);
    ASSERT_NE(fire, nullptr);
    EXPECT_NE(dynamic_cast<AnimatedTexture*>(fire->mTexture), nullptr);
    EXPECT_FLOAT_EQ(fire->mIllumination, 0.5f);
}

TEST_F(TextureMaterialsFile, EachTextureKeepsOneMaterialAcrossLoads)
{
    Texture* keyed = mManager->GetTexture(PathOf("tex/keyed.bmp").c_str(), false);
    Texture* fire = mManager->GetTexture(PathOf("tex/fire.bmp").c_str(), false);
    ASSERT_TRUE(mManager->LoadAllTextures());
    // Read only after LoadAllTextures, the step this test relies on to give each texture its
    // material.
    Material* first = keyed->mMaterial;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->mHandle, 0u);
    EXPECT_EQ(first->mRecord.hTexture, keyed->mHandle);
    ASSERT_TRUE(mManager->LoadAllTextures());
    EXPECT_EQ(keyed->mMaterial, first);
    EXPECT_NE(fire->mMaterial, first);
    // Compared with the texture's present handle, not one remembered from the first load: a reload
    // may change the handle, but the material's record must follow it.
    EXPECT_EQ(first->mRecord.hTexture, keyed->mHandle);
}

TEST_F(TextureMaterialsFile, DeviceWithoutTexturesKeepsTexturesAsUnloadedObjects)
{
    Material* material = gRenderer.mMaterialLibrary->GetMaterial(PathOf("tex/keyed.bmp").c_str(), true);
    ASSERT_NE(material->mTexture, nullptr);
    Texture* texture = material->mTexture;
    // Without texture support LoadAllTextures still succeeds. It drops the surface but keeps the
    // Texture object, so the material's pointer stays good.
    gRenderer.mCurrentDevice->mHasTextures = false;
    ASSERT_TRUE(mManager->LoadAllTextures());
    EXPECT_EQ(mManager->mTextures.mCount, 1);
    EXPECT_EQ(material->mTexture, texture);
    EXPECT_EQ(texture->mSurface, nullptr);
    gRenderer.mCurrentDevice->mHasTextures = true;
    ASSERT_TRUE(mManager->LoadAllTextures());
    EXPECT_NE(texture->mSurface, nullptr);
    // The blue pixel shows that the image itself was loaded again, not just an empty surface made.
    EXPECT_EQ(PixelAt(*texture, 1, 0), 0x001Fu);
}

TEST_F(TextureMaterialsFile, DumpInfoListsTheLoadedTextures)
{
    mManager->GetTexture(PathOf("tex/keyed.bmp").c_str(), false);
    mManager->GetTexture(PathOf("tex/glass.bmp").c_str(), false);
    // Drops what the loads logged, so the indexes below count from the start of the report.
    LogLines().clear();
    mManager->DumpInfo();
    ASSERT_EQ(LogLines().size(), 10u);
    EXPECT_EQ(LogLines()[1], "DumpInfo() report: ");
    // rfind with position 0 matches only at the start of the line, so the figures after the name
    // are left open.
    EXPECT_EQ(LogLines()[2].rfind("     keyed : ", 0), 0u) << LogLines()[2];
    EXPECT_EQ(LogLines()[3].rfind("     glass : ", 0), 0u) << LogLines()[3];
    EXPECT_EQ(LogLines()[8], "     Total number of textures : 2");
}
} // namespace
