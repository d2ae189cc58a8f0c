// Materials and the material library: naming and sharing, flat-colour
// materials and their textures, removal, descriptions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DrawTestSupport.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/Texture.h"
#include "common/renderer/TextureManager.h"
#include "fixtures/ImageWriter.h"
#include "platform/win32/FileSystem.h"

namespace {

// Runs the renderer's material calls against two small image files that share a name but sit in
// different folders. SetUp picks the software device before Start, so flat-colour materials get
// textures, and the tests then compare what GetMaterial and GetColorMaterial return with the
// entries of the material library. The renderer is global: settings changed here have to be put
// back in TearDown, or they would carry over into later tests.
class MaterialTest : public draw_test::ReadyRendererTest
{
protected:
    void SetUp() override
    {
        ReadyRendererTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        mFolder = std::filesystem::temp_directory_path() / ("draw_materials_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder / "a");
        std::filesystem::create_directories(mFolder / "b");
        // 64 pixels fill the 8 x 8 image laid out below; the two sizes must change together.
        const std::vector<fixtures::Rgba> pixels(64, fixtures::Rgba{10, 200, 30, 255});
        fixtures::BmpLayout layout;
        layout.width = 8;
        layout.height = 8;
        ASSERT_TRUE(fixtures::WriteImageFile(mFolder / "a" / "Wall.BMP", fixtures::BuildBmp(layout, pixels)));
        ASSERT_TRUE(fixtures::WriteImageFile(mFolder / "b" / "wall.bmp", fixtures::BuildBmp(layout, pixels)));
        // The emulation device: flat-colour materials get their textures.
        DDrawSettings::Get().SetDevices({DDrawSettings::SoftwareDeviceOffer()});
        Start();
        gRenderer.mUseConvertedImageCache = false;
        unsigned kind = 2;
        ASSERT_TRUE(gRenderer.ChooseTextureFormat(&kind));
    }

    void TearDown() override
    {
        gRenderer.mUseConvertedImageCache = true;
        ReadyRendererTest::TearDown();
        std::filesystem::remove_all(mFolder);
    }

    // Takes the part below the folder with a backslash and returns the whole path in the program's
    // form.
    std::string PathOf(const std::string& name) const { return ToWindowsPath((mFolder / name).string()); }

    MaterialLibrary& Library() { return *gRenderer.mMaterialLibrary; }

    std::filesystem::path mFolder;
};

std::string Key(const MaterialLibrary& library, const Material* material)
{
    for (const auto& entry : library.mMaterials)
        if (entry.mValue == material)
            return std::string(entry.mKey);
    return "<none>";
}

} // namespace

TEST_F(MaterialTest, OneMaterialPerLowerCasedName)
{
    const std::string upper = PathOf("a\\Wall.BMP");
    std::string lower = upper;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and a plain char can be negative.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Material* first = gRenderer.GetMaterial(upper.c_str(), true);
    ASSERT_NE(first, nullptr);
    // A material that exists is returned whatever the texture flag says; the name alone decides.
    EXPECT_EQ(gRenderer.GetMaterial(lower.c_str(), false), first);
    EXPECT_EQ(Key(Library(), first), lower);
    EXPECT_EQ(std::string(first->mName), lower);
    ASSERT_NE(first->mTexture, nullptr);
    EXPECT_EQ(first->mTexture->mMaterial, first);
    EXPECT_EQ(first->GetDiffuseColor(), Color(0xFFFFFFFFu));
    // Textured materials get power 40 and ramp size 8, where the flat-colour ones in the next test
    // get 0 and 1.
    EXPECT_EQ(first->mRecord.power, 40.0f);
    EXPECT_EQ(first->mRecord.dwRampSize, 8u);
    EXPECT_EQ(first->mRecord.hTexture, first->mTexture->mHandle);

    // Another folder's file of the same name: a second material, one texture.
    Material* second = gRenderer.GetMaterial(PathOf("b\\wall.bmp").c_str(), true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Materials are told apart by their full path, textures by less than that: two folders, one
    // texture. Which file was loaded first therefore decides the picture for both.
    EXPECT_EQ(second->mTexture, first->mTexture);
    EXPECT_EQ(Library().mMaterials.mCount, 2);
}

TEST_F(MaterialTest, FlatColourMaterialsAreKeyedByTheirColour)
{
    Material* material = gRenderer.GetColorMaterial(Color(0xFF0080FFu));
    ASSERT_NE(material, nullptr);
    // The key is built from the channels in decimal, 0x00, 0x80 and 0xFF giving 0, 128 and 255. It
    // keeps its capital C while mName is lower-cased.
    EXPECT_EQ(Key(Library(), material), "Color0_128_255");
    EXPECT_EQ(std::string(material->mName), "color0_128_255");
    EXPECT_EQ(material->GetDiffuseColor(), Color(0xFF0080FFu));
    EXPECT_EQ(material->mRecord.power, 0.0f);
    EXPECT_EQ(material->mRecord.dwRampSize, 1u);
    // The material has a texture here, yet its record does not name it: the handle stays 0, unlike
    // that of a textured material.
    EXPECT_EQ(material->mRecord.hTexture, 0u);
    // Not a hardware device: an 8 x 8 texture of the colour.
    ASSERT_NE(material->mTexture, nullptr);
    EXPECT_EQ(material->mTexture->mWidth, 8);
    EXPECT_EQ(material->mTexture->mHeight, 8);
    EXPECT_EQ(material->mTexture->mMaterial, material);
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    ASSERT_TRUE(material->mTexture->Lock(&bits, &desc));
    // The surface has two bytes per pixel, so the first one is compared with the colour packed in
    // the back buffer's format. Unlock has to follow a Lock that worked.
    EXPECT_EQ(*static_cast<uint16_t*>(bits), gRenderer.mBackBuffer.ColorToValue(0, 128, 255, 255));
    material->mTexture->Unlock();

    EXPECT_EQ(gRenderer.GetColorMaterial(Color(0x000080FFu)), material);   // alpha is not in the name
    // The lower-case prefix marks a colour name, so this finds the flat material although its key
    // begins with a capital.
    EXPECT_EQ(gRenderer.GetMaterial("color0_128_255", true), material);
    // The prefix test is case-sensitive: a textured material of that name.
    Material* textured = gRenderer.GetMaterial("Color0_128_255", true);
    EXPECT_NE(textured, material);
    // Names of textured materials are lower-cased to make the key, so the library now holds two
    // keys that differ only in the case of one letter.
    EXPECT_EQ(Key(Library(), textured), "color0_128_255");
}

TEST_F(MaterialTest, HardwareDevicesGetNoColourTexture)
{
    // Both devices offered: the hardware one is chosen.
    DDrawSettings::Get().Reset();
    // SetUp has already started the renderer on the software device; it must be started again for
    // the device to be chosen from the new list.
    Start();
    ASSERT_TRUE(gRenderer.CurrentDeviceIsHardware());
    Material* material = gRenderer.GetColorMaterial(Color(0xFF102030u));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->mTexture, nullptr);
}

TEST_F(MaterialTest, ColourNamesReadEachChannelUpToTheUnderscore)
{
    // Asking by name creates the flat material, and asking by colour then finds the same one, so
    // both routes lead to one key.
    Material* material = gRenderer.GetMaterial("color255_0_7", false);
    EXPECT_EQ(material, gRenderer.GetColorMaterial(Color(0xFFFF0007u)));
    // Out-of-range and missing channels saturate and read as 0.
    EXPECT_EQ(gRenderer.GetMaterial("color999_x_", false), gRenderer.GetColorMaterial(Color(0xFFFF0000u)));
    EXPECT_EQ(gRenderer.GetMaterial(nullptr, false), nullptr);
}

TEST_F(MaterialTest, RemovingAMaterialClearsItsTexturesBackPointer)
{
    Material* material = gRenderer.GetMaterial(PathOf("a\\wall.bmp").c_str(), true);
    ASSERT_NE(material, nullptr);
    // Kept aside because the texture outlives its material and is looked at after the removal.
    Texture* texture = material->mTexture;
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(gRenderer.RemoveMaterial(material));
    EXPECT_EQ(texture->mMaterial, nullptr);
    EXPECT_EQ(Library().mMaterials.mCount, 0);
    // The material is no longer in the library, so the second call finds nothing and returns
    // false.
    EXPECT_FALSE(gRenderer.RemoveMaterial(material));

    // A flat-colour material takes its own texture with it, also out of the
    // rasteriser's hands.
    Material* flat = gRenderer.GetColorMaterial(kColorGreen);
    ASSERT_NE(flat->mTexture, nullptr);
    // Puts the texture in use in both places that remember one, the rasteriser and the renderer's
    // current texture. Removal must clear both, or they would go on pointing at a texture that is
    // gone.
    gRenderer.mRasterizer->SetTexture(flat->mTexture->mSurface3);
    gRenderer.mCurrentTexture = flat->mTexture;
    EXPECT_TRUE(gRenderer.RemoveMaterial(flat));
    EXPECT_EQ(gRenderer.mCurrentTexture, nullptr);
    EXPECT_EQ(gRenderer.mRasterizer->mTexels, nullptr);

    // A material that was never registered is refused, as is null.
    Material stranger;
    EXPECT_FALSE(gRenderer.RemoveMaterial(&stranger));
    EXPECT_FALSE(gRenderer.RemoveMaterial(nullptr));
}

TEST_F(MaterialTest, ColoursAndCreate)
{
    Material material;
    EXPECT_EQ(material.mRecord.dwSize, sizeof(D3DMATERIAL));
    EXPECT_EQ(material.mRecord.diffuse.r, 1.0f);
    EXPECT_EQ(material.mRecord.ambient.a, 1.0f);
    EXPECT_EQ(material.mAlpha, 255);
    EXPECT_EQ(material.mLightColor, Color(0xFF000000u));
    material.SetDiffuse(10, 20, 30, 255);
    EXPECT_EQ(material.GetDiffuseColor(), Color(0xFF0A141Eu));
    // Compared exactly, so the expected value is formed the same way, by multiplying with 1/255;
    // dividing by 255 could differ in the last bit.
    EXPECT_EQ(material.mRecord.diffuse.g, 20.0f * (1.0f / 255.0f));
    // Create starts the record afresh: earlier colours are lost.
    ASSERT_TRUE(material.Create());
    EXPECT_NE(material.mD3DMaterial, nullptr);
    EXPECT_NE(material.mHandle, 0u);
    // All four channels read 0, alpha included, so colours have to be set after Create and not
    // before it.
    EXPECT_EQ(material.GetDiffuseColor(), Color(0u));
    EXPECT_EQ(material.mRecord.dwRampSize, 1u);
    material.SetSpecular(255, 255, 255, 255);
    material.SetAmbient(1, 2, 3, 4);
    EXPECT_TRUE(material.Update());
    EXPECT_EQ(material.mRecord.specular.b, 1.0f);
}

TEST_F(MaterialTest, DescriptionsGiveLightAndIllumination)
{
    const std::filesystem::path cxp = mFolder / "test.cxp";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // library reads it. Both entries come down to the key "wall", once folder, extension and
    // capitals are dropped, and the first one wins: red is 200 below, not 1.
    std::ofstream(cxp) << "material Textures\\Wall.BMP light 200 100 50 illuminate 0.5 end\n"
                          "material wall light 1 2 3 end\n";
    Library().ReadMaterialFile(PathName(ToWindowsPath(cxp.string()).c_str()));
    TextureDescription description;
    ASSERT_TRUE(Library().FindTextureDescription("wall", description));
    EXPECT_EQ(description.mLightRed, 200);
    // Stored names are lower-case and the lookup does not convert, so the caller has to pass the
    // name in lower case.
    EXPECT_FALSE(Library().FindTextureDescription("Wall", description));

    Material* material = gRenderer.GetMaterial(PathOf("a\\wall.bmp").c_str(), true);
    ASSERT_NE(material, nullptr);
    // The light 200, 100, 50 of the description is C8, 64, 32 in hex, with full alpha.
    EXPECT_EQ(material->mLightColor, Color(0xFFC86432u));
    EXPECT_EQ(material->mIllumination, 0.5f);
    // Without its texture a material reads no description.
    Material* bare = gRenderer.GetMaterial(PathOf("b\\wall.bmp").c_str(), false);
    EXPECT_EQ(bare->mLightColor, Color(0xFF000000u));
    EXPECT_EQ(bare->mTexture, nullptr);
    EXPECT_EQ(bare->mRecord.hTexture, 0u);
}
