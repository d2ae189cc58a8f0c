// The bundled effects data: every texture the effects, snow, shadows, the
// drive-to marker and the tread marks ask for loads as an image of its own
// (the Targas with their alpha), and the debris kits load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/renderer/KitLibrary.h"
#include "common/renderer/Material.h"
#include "common/renderer/Texture.h"
#include "fixtures/TempFolder.h"
#include "renderer/DrawTestSupport.h"
#include "tools/sample_data/SampleData.h"
#include "units/Gibs.h"

namespace {

class BundledEffectsDataTest : public draw_test::ReadyRendererTest
{
protected:
    TempFolder mFolder{"brannoch-effects-data-"};
};

} // namespace

TEST_F(BundledEffectsDataTest, EveryNamedTextureAndKitLoads)
{
    ASSERT_TRUE(sampledata::WriteEffects(mFolder.Path()));
    const std::filesystem::path effects = mFolder.Path() / "Bitmaps" / "SpecialFX";
    CurrentFolderGuard inFolder(effects);
    Start(0, 64, 64);
    gRenderer.mUseConvertedImageCache = false;
    unsigned kind = 4; // 4-4-4-4 keeps the alpha
    ASSERT_TRUE(gRenderer.ChooseTextureFormat(&kind));
    const char* const targas[] = {
        "tankmuzzleflash-group1.tga", "explosion.tga",      "smoke1-group.tga",  "mgimpactgroup1.tga",
        "fire1.tga",                  "mgflash1.tga",       "mgflash2.tga",      "mgflash3.tga",
        "light_star.tga",             "light_star_rot.tga", "snowflake.tga",     "tankshadow.tga",
        "scorchmark.tga",             "scorchmark2.tga",    "scorchmark3.tga",   "scorchmark4.tga",
        "scorchmark5.tga",            "explodeflash1.tga",  "explodeflash2.tga", "explodeflash3.tga",
        "explodeflash4.tga",          "explodering1.tga",   "explodering2.tga",  "explodering3.tga",
        "explodering4.tga"};
    for (const char* name : targas) {
        SCOPED_TRACE(name);
        Material* material = gRenderer.GetMaterial(name, true);
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->mTexture, nullptr);
        // A file that cannot be read would show as the red stand-in.
        EXPECT_NE(std::string(material->mTexture->mFileName), "Color_255_0_0");
        EXPECT_TRUE(material->mTexture->mHasAlpha);
    }
    for (const char* name : {"driveto.bmp", "tread-summer.bmp", "tread-winter.bmp", "tread-desert.bmp"}) {
        Material* material = gRenderer.GetMaterial(name, true);
        ASSERT_NE(material, nullptr) << name;
        ASSERT_NE(material->mTexture, nullptr) << name;
        EXPECT_NE(std::string(material->mTexture->mFileName), "Color_255_0_0") << name;
    }

    CurrentFolderGuard atRoot(mFolder.Path());
    KitLibrary kits;
    Gibs::PreloadModels(kits);
    for (const char* name : Gibs::kDebrisKits)
        EXPECT_NE(kits.GetModelKit(name), nullptr) << name;
    EXPECT_NE(kits.GetModelKit(Gibs::kSphereKit), nullptr);
}
