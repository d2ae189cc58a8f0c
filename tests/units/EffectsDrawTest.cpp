// Effects drawn through the renderer: reference images of an atlas cell, a
// blended sprite and a ground decal (device path), the decal on the
// software rasteriser, the render states the effects put back, and the
// cases that draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EffectsTestSupport.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/Material.h"
#include "common/renderer/TextureManager.h"
#include "common/renderer/RenderStateCache.h"
#include "common/renderer/Viewport.h"
#include "core/MathConstants.h"
#include "fixtures/ImageWriter.h"
#include "fixtures/TempFolder.h"
#include "renderer/DrawTestSupport.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "renderer/GoldenImage.h"
#include "tools/sample_data/SampleData.h"
#include "units/Bomb.h"
#include "units/EffectBlending.h"
#include "units/Explosion.h"
#include "units/Gibs.h"
#include "units/GroundSprite.h"
#include "units/ImpactEffect.h"
#include "units/Projectile.h"
#include "units/ShadowSprite.h"
#include "units/SmokeStack.h"
#include "units/TreadMark.h"
#include "units/Weapon.h"
#include "units/WorldSprite.h"
#include "world/PhysicalTestWorld.h"

namespace {

using fixtures::Rgba;

constexpr int kSize = 64;

// A 32-bit Targa of size x size, the colour of each pixel from a function.
void WriteTarga(const std::filesystem::path& path, int size, const std::function<Rgba(int x, int y)>& pixel)
{
    std::vector<Rgba> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(pixel(x, y));
    fixtures::TargaLayout layout;
    layout.width = size;
    layout.height = size;
    ASSERT_TRUE(fixtures::WriteImageFile(path, fixtures::BuildTarga(layout, pixels)));
}

class EffectsDrawTest : public draw_test::ReadyRendererTest
{
protected:
    void SetUp() override
    {
        draw_test::ReadyRendererTest::SetUp();
        // 2 x 2 atlas: red, green / blue, yellow.
        WriteTarga(mFolder.Path() / "atlas.tga", 16, [](int x, int y) {
            const Rgba cells[2][2] = {{{220, 30, 30, 255}, {30, 200, 40, 255}}, {{40, 60, 230, 255}, {240, 220, 30, 255}}};
            return cells[y / 8][x / 8];
        });
        // A round white glow whose alpha falls off towards the edge.
        WriteTarga(mFolder.Path() / "glow.tga", 16, [](int x, int y) {
            const float dx = static_cast<float>(x) - 7.5f;
            const float dy = static_cast<float>(y) - 7.5f;
            const float r = std::sqrt(dx * dx + dy * dy) / 8.0f;
            const int alpha = r >= 1.0f ? 0 : static_cast<int>((1.0f - r) * 255.0f);
            return Rgba{255, 255, 255, static_cast<uint8_t>(alpha)};
        });
        // A dark ring on a clear field.
        WriteTarga(mFolder.Path() / "scorch.tga", 16, [](int x, int y) {
            const float dx = static_cast<float>(x) - 7.5f;
            const float dy = static_cast<float>(y) - 7.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            return r < 6.0f ? Rgba{40, 30, 20, static_cast<uint8_t>(r < 3.0f ? 255 : 160)} : Rgba{0, 0, 0, 0};
        });
        for (const char* name : {"tread-summer.bmp", "tread-winter.bmp", "tread-desert.bmp"}) {
            fixtures::BmpLayout layout;
            layout.width = 8;
            layout.height = 8;
            std::vector<Rgba> pixels(64, Rgba{90, 80, 60, 255});
            ASSERT_TRUE(fixtures::WriteImageFile(mFolder.Path() / name, fixtures::BuildBmp(layout, pixels)));
        }
    }

    void TearDown() override
    {
        sScene = nullptr;
        gRenderer.mUseConvertedImageCache = true;
        draw_test::ReadyRendererTest::TearDown();
    }

    // Starts the device (flags 0) or the software path (7) in the scratch
    // folder, with a dark blue background and a camera at `eye` looking at
    // `target`.
    void StartView(int flags, const Vector3& eye, const Vector3& target, unsigned textureKind = 2)
    {
        Start(flags, kSize, kSize);
        gRenderer.mUseConvertedImageCache = false;
        unsigned kind = textureKind;
        ASSERT_TRUE(gRenderer.ChooseTextureFormat(&kind));
        gRenderer.mNearClip = 1.0f;
        gRenderer.mFarClip = 500.0f;
        gRenderer.mAspectRatio = 1.0f;
        ASSERT_TRUE(gRenderer.SetFieldOfView(1.0471976f));
        gRenderer.mDefaultViewport->SetBackgroundMaterial(gRenderer.GetColorMaterial(Color(0xFF203050u)));
        gRenderer.mRenderStateCache.SetFogEnable(1);
        // The game's display culls clockwise triangles (sprites face the
        // camera, decals face up).
        gRenderer.mRenderStateCache.SetCullMode(1);
        mEye = eye;
        mAhead = target - eye;
        mAhead.Normalize();
        mWorld.mCamera.mPosition = eye;
        mWorld.mCamera.mForward = mAhead;
    }

    // One frame whose scene is the function.
    void Frame(std::function<void()> scene)
    {
        mScene = std::move(scene);
        sScene = this;
        gRenderer.SetSceneCallback(&EffectsDrawTest::DrawScene);
        ASSERT_TRUE(gRenderer.RenderFrame());
    }

    std::vector<uint16_t> Image() { return Pixels(gRenderer.mBackBuffer); }

    // The ground of the height function over [-half, half] on x and y as the
    // terrain draws it: 32-unit cells, each a fan of its north-west,
    // north-east, south-east and south-west corners (split from north-west
    // to south-east), in the material given.
    static void DrawCellGround(Material* material, const std::function<float(float, float)>& height, int half)
    {
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
        for (int south = -half; south < half; south += 32)
            for (int west = -half; west < half; west += 32) {
                const auto first = static_cast<uint16_t>(vertices.size());
                const int corners[4][2] = {
                    {west, south + 32}, {west + 32, south + 32}, {west + 32, south}, {west, south}};
                for (const auto& c : corners) {
                    Vertex v;
                    const auto x = static_cast<float>(c[0]);
                    const auto y = static_cast<float>(c[1]);
                    v.Set(Vector3(x, y, height(x, y)), Vector2(0.5f, 0.5f), kColorWhite);
                    vertices.push_back(v);
                }
                const uint16_t device[6] = {0, 1, 2, 0, 2, 3};
                const uint16_t software[6] = {0, 2, 1, 0, 3, 2};
                for (uint16_t i : gRenderer.mSoftwareRasterizer ? software : device)
                    indices.push_back(static_cast<uint16_t>(first + i));
            }
        gRenderer.SetWorldMatrix(Transform());
        gRenderer.SetMaterial(material);
        const HRESULT drawn =
            gRenderer.DrawIndexedTriangles(vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                                           static_cast<int>(indices.size()), 0);
        ASSERT_TRUE(SUCCEEDED(drawn));
    }

    // Pixels that differ from the background's.
    int Covered()
    {
        const std::vector<uint16_t> image = Image();
        const uint16_t background = image.front();
        int covered = 0;
        for (uint16_t p : image)
            covered += p != background ? 1 : 0;
        return covered;
    }

    // The bundled effects, their pictures also where the renderer looks
    // for them (the current folder).
    bool WriteBundledEffectPictures()
    {
        if (!sampledata::WriteEffects(mFolder.Path()))
            return false;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path() / "Bitmaps" / "SpecialFX")) {
            std::error_code error;
            std::filesystem::copy_file(entry.path(), mFolder.Path() / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error)
                return false;
        }
        return true;
    }

    TempFolder mFolder{"brannoch-effects-"};
    CurrentFolderGuard mInFolder{mFolder.Path()};
    physicaltest::PhysicalWorld mWorld;
    Vector3 mEye;
    Vector3 mAhead;

private:
    static void DrawScene(Camera*)
    {
        gRenderer.SetViewFromPose(sScene->mEye, Quat(Vector3::kZAxis, sScene->mAhead));
        gRenderer.ClearViewport();
        sScene->mScene();
    }

    std::function<void()> mScene;
    static inline EffectsDrawTest* sScene = nullptr;
};

} // namespace

TEST_F(EffectsDrawTest, AtlasCellMatchesItsReferenceImage)
{
    // No ground or water near: the sprites hang in the air.
    mWorld.mTerrain.mGroundHeight = -1000.0f;
    mWorld.mTerrain.mWaterLevel = -1.0f;
    StartView(0, Vector3(0, -30, 0), Vector3(0, 0, 0));
    WorldSprite sprite;
    ASSERT_TRUE(sprite.Initialize("atlas.tga", Vector3(20, 20, 20), false, 0, 0));
    sprite.SetAnimation(1.0f, 2, 2, false);
    Frame([&] { sprite.DrawAt(Vector3(0, -1, 0), Vector3(0, 0, 0), 0.6f, 0.0f); }); // cell 2: blue
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 2);
    EXPECT_EQ(sprite.mFrame, 2);
    golden::Check("Effects_AtlasCell", kSize, kSize, Image());
}

TEST_F(EffectsDrawTest, BlendedSpriteMatchesItsReferenceImage)
{
    // No ground or water near: the sprites hang in the air.
    mWorld.mTerrain.mGroundHeight = -1000.0f;
    mWorld.mTerrain.mWaterLevel = -1.0f;
    // 4-4-4-4 textures keep the glow's alpha.
    StartView(0, Vector3(0, -30, 0), Vector3(0, 0, 0), 4);
    WorldSprite backdrop;
    ASSERT_TRUE(backdrop.Initialize("atlas.tga", Vector3(30, 30, 30), false, 0, 0));
    WorldSprite glow;
    ASSERT_TRUE(glow.Initialize("glow.tga", Vector3(24, 24, 24), false, 0, 0));
    Frame([&] {
        backdrop.Draw(Vector3(0, -1, 0), Vector3(0, 5, 0));
        EffectBlending blending(EffectBlending::ColorKey::kOn);
        WorldSprite::TintedDraw draw;
        draw.mFacing = Vector3(0, -1, 0);
        draw.mPosition = Vector3(4, 0, 2);
        draw.mColor.Set(255, 243, 166, 255);
        draw.mAlpha = 200;
        glow.DrawTinted(draw);
    });
    golden::Check("Effects_BlendedSprite", kSize, kSize, Image());
}

TEST_F(EffectsDrawTest, GroundDecalMatchesItsReferenceImage)
{
    mWorld.mTerrain.mHeight = [](float x, float y) { return 0.2f * x + 0.1f * y; };
    StartView(0, Vector3(0, -40, 45), Vector3(0, 0, 0), 4);
    GroundSprite decal;
    ASSERT_TRUE(decal.Initialize("scorch.tga", 20.0f, 14.0f, false, 0));
    Frame([&] { decal.Draw(Vector3(0, 0, 0), Quat(Vector3::kZAxis, 0.5f), 1.0f, 1.0f); });
    EXPECT_GT(Covered(), 100);
    // The fan: centre 1.5 and corners 0.75 above the ground.
    const Vertex* v = decal.GetVertices();
    EXPECT_FLOAT_EQ(v[0].z, 1.5f);
    for (int i = 1; i < 6; ++i)
        EXPECT_NEAR(v[i].z, 0.2f * v[i].x + 0.1f * v[i].y + 0.75f, 1e-4f) << i;
    EXPECT_EQ(v[5].x, v[1].x);
    golden::Check("Effects_GroundDecal", kSize, kSize, Image());
}

TEST_F(EffectsDrawTest, DecalCoversTwiceItsHalfExtents)
{
    StartView(0, Vector3(0, 0, 100), Vector3(0, 0, 0));
    GroundSprite decal;
    ASSERT_TRUE(decal.Initialize("scorch.tga", 25.0f, 25.0f, false, 0));
    ASSERT_TRUE(decal.BuildFan(Vector3(100, 100, 0), Quat(), 1.0f, 1.0f));
    const Vertex* v = decal.GetVertices();
    EXPECT_FLOAT_EQ(v[1].x - v[2].x, 50.0f);
    EXPECT_FLOAT_EQ(v[3].y - v[2].y, 50.0f);
    ASSERT_TRUE(decal.BuildFan(Vector3(100, 100, 0), Quat(), 2.0f, 0.5f));
    EXPECT_FLOAT_EQ(v[1].x - v[2].x, 100.0f);
    EXPECT_FLOAT_EQ(v[3].y - v[2].y, 25.0f);
}

// The software rasteriser blends no alpha: a shadow draws there as a hard
// one, its texture's key colour (black, where the shadow fades out) left
// out, in the grey of its texels.
TEST_F(EffectsDrawTest, SoftwareRasteriserShowsDecalsAndHardShadows)
{
    WriteTarga(mFolder.Path() / "shade.tga", 16, [](int x, int y) {
        const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
        return inside ? Rgba{40, 40, 40, 140} : Rgba{0, 0, 0, 0};
    });
    std::ofstream("shade.cxp") << "material shade.tga\n    colorkey 0 0 0\nend\n";
    StartView(7, Vector3(0, -40, 45), Vector3(0, 0, 0));
    ASSERT_TRUE(gRenderer.mSoftwareRasterizer);
    GroundSprite decal;
    ASSERT_TRUE(decal.Initialize("atlas.tga", 12.0f, 12.0f, false, 0));
    Frame([&] { decal.Draw(Vector3(0, 0, 0), Quat(), 1.0f, 1.0f); });
    const int decalCover = Covered();
    EXPECT_GT(decalCover, 100);
    ShadowSprite shadow;
    ASSERT_TRUE(shadow.Initialize("shade.tga", 12.0f, 12.0f, true, 1));
    Frame([&] { shadow.Draw(Vector3(0, 0, 0), Quat(), 1.0f, 1.0f); });
    const int shadowCover = Covered();
    EXPECT_GT(shadowCover, decalCover / 8);
    EXPECT_LT(shadowCover, decalCover / 2);
    const std::vector<uint16_t> image = Image();
    for (uint16_t p : image)
        if (p != image.front()) {
            ASSERT_EQ(p, 0x2104u) << "a shadow texel of 40, 40, 40 (read as 4-4-4-4)";
        }
    // Sprites that face the camera show there too.
    WorldSprite sprite;
    ASSERT_TRUE(sprite.Initialize("atlas.tga", Vector3(20, 20, 20), false, 0, 0));
    Frame([&] { sprite.Draw(-mAhead, Vector3(0, 0, 10)); });
    EXPECT_GT(Covered(), 100);
    // On the device path the shadow shows blended.
    StartView(0, Vector3(0, -40, 45), Vector3(0, 0, 0));
    ASSERT_TRUE(shadow.Initialize("atlas.tga", 12.0f, 12.0f, false, 1));
    Frame([&] { shadow.Draw(Vector3(0, 0, 0), Quat(), 1.0f, 1.0f); });
    EXPECT_GT(Covered(), 100);
}

TEST_F(EffectsDrawTest, EffectsPutTheRenderStatesBack)
{
    StartView(0, Vector3(0, -30, 0), Vector3(0, 0, 0));
    ASSERT_TRUE(gRenderer.CurrentDeviceCanDisableColorKey());
    RenderStateCache& states = gRenderer.mRenderStateCache;
    const RenderStateCache::State watched[] = {RenderStateCache::kAlphaBlendEnable, RenderStateCache::kSourceBlend,
                                               RenderStateCache::kDestBlend, RenderStateCache::kZWriteEnable,
                                               RenderStateCache::kColorKeyEnable, RenderStateCache::kDitherEnable};
    GroundSprite decal;
    ASSERT_TRUE(decal.Initialize("scorch.tga", 12.0f, 8.0f, false, 0));
    WorldSprite sprite;
    ASSERT_TRUE(sprite.Initialize("glow.tga", Vector3(5, 5, 5), false, 0, 0));
    Frame([&] {
        states.SetAlphaBlendEnable(1);
        states.SetSourceBlend(1);
        states.SetDestBlend(0);
        states.SetZWriteEnable(1);
        states.SetColorKeyEnable(1);
        states.SetDitherEnable(0);
        std::vector<int32_t> before;
        for (RenderStateCache::State s : watched)
            before.push_back(states.GetValue(s));
        {
            EffectBlending blending(EffectBlending::ColorKey::kOffWhereSupported);
            EXPECT_EQ(states.GetValue(RenderStateCache::kAlphaBlendEnable), 0);
            EXPECT_EQ(states.GetValue(RenderStateCache::kZWriteEnable), 0);
            EXPECT_EQ(states.GetValue(RenderStateCache::kColorKeyEnable), 1);
        }
        {
            EffectBlending blending(EffectBlending::ColorKey::kOn);
            EXPECT_EQ(states.GetValue(RenderStateCache::kColorKeyEnable), 0);
        }
        decal.Draw(Vector3(0, 0, 0), Quat(), 1.0f, 1.0f);
        sprite.Draw(Vector3(0, -1, 0), Vector3(0, 0, 0));
        for (size_t i = 0; i < std::size(watched); ++i)
            EXPECT_EQ(states.GetValue(watched[i]), before[i]) << i;
    });
}

TEST_F(EffectsDrawTest, SpritesPastTheirAnimationOrLifeDrawNothing)
{
    StartView(0, Vector3(0, -30, 0), Vector3(0, 0, 0));
    WorldSprite sprite;
    ASSERT_TRUE(sprite.Initialize("atlas.tga", Vector3(20, 20, 20), false, 0, 0));
    sprite.SetAnimation(1.0f, 2, 2, false);
    Frame([&] { sprite.DrawAt(Vector3(0, -1, 0), Vector3(0, 0, 0), 1.2f, 0.0f); });
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 0);

    // An impact shows for 0.2 s and is gone after, though it still exists.
    mWorld.mCamera.mForward = Vector3(0, 1, 0);
    ImpactEffect impact;
    impact.Setup(2.0f, 0, 0, 0);
    Frame([&] { impact.Draw(VisibleObject::kPassEffects); });
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 2);
    impact.Move(0.25f);
    Frame([&] { impact.Draw(VisibleObject::kPassEffects); });
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 0);

    // Sprite effects draw only in the effects pass.
    Explosion blast;
    Frame([&] { blast.Draw(VisibleObject::kPassModels); });
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 0);

    // A smoke stack of kind 1 shows nothing.
    SmokeStack stack;
    stack.Setup(3, 10, 1.0f, 1);
    stack.mLifetime = 20.0f;
    for (int i = 0; i < 10; ++i)
        stack.Move(0.1f);
    Frame([&] { stack.Draw(VisibleObject::kPassEffects); });
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 0);
}

TEST_F(EffectsDrawTest, TreadMarkTakesItsSeasonsTextureAndDrapesOnce)
{
    StartView(0, Vector3(50, -30, 40), Vector3(50, 10, 0));
    effectstest::ViewWholeMap(mWorld.mTerrain);
    struct Case
    {
        int32_t season;
        const char* texture;
    };
    const Case cases[] = {{Terrain::kSeasonSummer, "tread-summer.bmp"},
                          {Terrain::kSeasonWinter, "tread-winter.bmp"},
                          {Terrain::kSeasonDesert, "tread-desert.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        mWorld.mTerrain.mSeason = c.season;
        TreadMark mark;
        mark.BindResources(nullptr);
        ASSERT_NE(mark.mMaterial, nullptr);
        EXPECT_EQ(mark.mMaterial, gRenderer.GetMaterial(c.texture, true));
    }
    TreadMark mark;
    mark.BindResources(nullptr);
    for (int i = 0; i < 4; ++i)
        mark.AddPoint(Vector2(static_cast<float>(30 + 8 * i), 10.0f));
    mWorld.mTerrain.mGroundHeight = 2.0f;
    Frame([&] { mark.Draw(VisibleObject::kPassEffects); });
    EXPECT_FALSE(mark.mDraped);
    Frame([&] { mark.Draw(VisibleObject::kPassModels); });
    EXPECT_TRUE(mark.mDraped);
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 6);
    EXPECT_GT(Covered(), 0);
    EXPECT_FLOAT_EQ(mark.mVertices.mData[0].z, 2.95f);
    // Later points take their heights from the ground again; no new drape.
    mWorld.mTerrain.mGroundHeight = 5.0f;
    mark.AddPoint(Vector2(70, 10));
    EXPECT_FLOAT_EQ(mark.mVertices.mData[0].z, 5.95f);
    mWorld.mTerrain.mGroundHeight = 9.0f;
    Frame([&] { mark.Draw(VisibleObject::kPassModels); });
    EXPECT_FLOAT_EQ(mark.mVertices.mData[0].z, 5.95f);
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 8);
    // Finished and in its last seconds: it shrinks from its start.
    mark.mLifetime = 3.0f; // 10 vertices: from f = 2
    Frame([&] { mark.Draw(VisibleObject::kPassModels); });
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 4);
}

// A heavy gun's shell and a bomb each burst into a flash and a scorch mark,
// with no debris thrown: the scorch shows after the flash has faded and goes
// with the burst when its lifetime runs out.
TEST_F(EffectsDrawTest, MunitionBurstsLeaveAScorchThatGoesWithThem)
{
    for (const char* name :
         {"scorchmark.tga", "scorchmark2.tga", "scorchmark3.tga", "scorchmark4.tga", "scorchmark5.tga"})
        std::filesystem::copy_file(mFolder.Path() / "scorch.tga", mFolder.Path() / name);
    mWorld.AddEffectTemplate<Gibs>("Gibs");
    auto& gun = mWorld.Add<Weapon>(Vector3(900, 0, 0));
    gun.mGameName = "155mm_Gun";
    struct Case
    {
        const char* name;
        float lifetime;
        std::function<void()> burst;
    };
    const Case cases[] = {
        {"a 155mm shell lands", 10.0f,
         [&] {
             auto& shell = mWorld.Add<Projectile>(Vector3(0, 0, 0));
             MessageArg launcher(gun.mId);
             shell.HandleMessage(kMsgSetLauncher, &launcher, nullptr);
             MessageArg point(Vector3(0, 0, 0));
             MessageArg error(Vector3(0, 0, 0));
             shell.HandleMessage(kMsgSetMunitionTargetPoint, &point, &error);
             shell.mTimeToImpact = 0.0f;
             shell.Update(0.1f);
         }},
        {"a bomb is hit", 5.0f,
         [&] {
             auto& bomb = mWorld.Add<Bomb>(Vector3(0, 0, 0));
             MessageArg shooter(gun.mId);
             bomb.HandleMessage(kMsgHit, &shooter, nullptr);
         }},
    };
    StartView(0, Vector3(0, -40, 45), Vector3(0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame([&] { mWorld.Objects().DrawObjects(); });
        ASSERT_EQ(Covered(), 0) << "nothing before the burst";
        c.burst();
        ASSERT_EQ(mWorld.All<Gibs>().size(), 1u);
        const auto play = [&](float seconds) {
            for (int tick = 0; tick < static_cast<int>(std::lround(seconds * 10.0f)); ++tick)
                mWorld.Objects().Update(0.1f);
        };
        // Past the flash, the ring and the fireball: only the scorch is left.
        play(0.6f);
        Frame([&] { mWorld.Objects().DrawObjects(); });
        EXPECT_GT(Covered(), 100) << "the scorch mark after the flash";
        play(c.lifetime - 1.0f);
        Frame([&] { mWorld.Objects().DrawObjects(); });
        EXPECT_GT(Covered(), 100) << "the scorch mark near the burst's end";
        play(0.6f);
        Frame([&] { mWorld.Objects().DrawObjects(); });
        EXPECT_EQ(Covered(), 0) << "the scorch mark goes with the burst";
        EXPECT_TRUE(mWorld.All<Gibs>().empty());
    }
}

// The burst's fireball is the bundled sphere kit drawn with alpha 50: over
// the ground it tints it orange and the ground still shows through, on the
// default device with each texture format the game may choose.
TEST_F(EffectsDrawTest, BurstSphereIsAFaintOrangeTintOverTheGround)
{
    ASSERT_TRUE(sampledata::WriteEffects(mFolder.Path()));
    WriteTarga(mFolder.Path() / "grass.tga", 8, [](int, int) { return Rgba{40, 150, 60, 255}; });
    struct Case
    {
        const char* name;
        unsigned textureKind;
    };
    const Case cases[] = {{"8-bit palette", TextureManager::kKindPalette8},
                          {"5-6-5", TextureManager::kKind565},
                          {"4-4-4-4", TextureManager::kKind4444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartView(0, Vector3(0, -30, 0), Vector3(0, 0, 0), c.textureKind);
        KitLibrary kits;
        ModelKit* sphere = kits.GetModelKit(Gibs::kSphereKit);
        ASSERT_NE(sphere, nullptr);
        WorldSprite ground;
        ASSERT_TRUE(ground.Initialize("grass.tga", Vector3(40, 40, 40), false, 0, 0));
        Gibs burst;
        burst.mSphere = sphere;
        burst.mAge = 0.2f; // the sphere is 0.4 of its full size
        const auto unpack = [](uint16_t p) {
            return std::array<int, 3>{((p >> 11) & 31) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31};
        };
        const size_t middle = kSize / 2 * kSize + kSize / 2;
        Frame([&] { ground.Draw(Vector3(0, -1, 0), Vector3(0, 10, 0)); });
        const std::array<int, 3> behind = unpack(Image()[middle]);
        Frame([&] {
            ground.Draw(Vector3(0, -1, 0), Vector3(0, 10, 0));
            burst.Draw(VisibleObject::kPassEffects);
        });
        const std::array<int, 3> seen = unpack(Image()[middle]);
        // Orange over green: red rises, blue does not.
        const int redRise = seen[0] - behind[0];
        EXPECT_GT(redRise, 15) << seen[0] << " " << seen[1] << " " << seen[2];
        EXPECT_LE(seen[2], behind[2] + 8) << seen[0] << " " << seen[1] << " " << seen[2];
        // Faint: the ground's colour moves less than half way to full red,
        // and it stays greener than red.
        EXPECT_LT(redRise, (255 - behind[0]) / 2) << seen[0] << " " << seen[1] << " " << seen[2];
        EXPECT_GT(seen[1], seen[0]) << seen[0] << " " << seen[1] << " " << seen[2];
    }
}

// The bundled fireball looks round from the side: it fills about as much of
// its outline's bounding square as a disc does (a box would fill it all).
// A burst turns its sphere by a random angle when it is made; the 80-faced
// ball's outline is a few pixels wider or taller at some angles, so the test
// sets the turn itself.
TEST_F(EffectsDrawTest, BurstSphereLooksRound)
{
    ASSERT_TRUE(sampledata::WriteEffects(mFolder.Path()));
    StartView(0, Vector3(0, -15, 0), Vector3(0, 0, 0));
    KitLibrary kits;
    Gibs burst;
    burst.mSphere = kits.GetModelKit(Gibs::kSphereKit);
    ASSERT_NE(burst.mSphere, nullptr);
    burst.mSphereOrientation = Quat();
    burst.mAge = 0.24f; // nearly its full size
    Frame([&] { burst.Draw(VisibleObject::kPassEffects); });
    const std::vector<uint16_t> image = Image();
    int left = kSize, right = -1, top = kSize, bottom = -1, covered = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (image[static_cast<size_t>(y * kSize + x)] != image.front()) {
                ++covered;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(covered, 200);
    const int width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(width, height, 3);
    const double filled = static_cast<double>(covered) / (width * height);
    EXPECT_GT(filled, 0.65) << filled;
    EXPECT_LT(filled, 0.85);
}

// A burst seen from straight above on each device the game draws with (the
// default device in the texture formats it picks, and the software
// rasteriser, which blends no alpha): its flat ring, flash and scorch are
// round as their pictures, not the squares the pictures lie in. After 0.1 s
// the ring's square is 40 units wide (the ring itself 32 across), the
// scorch's 50 (the scorch at most 48): in the corners of their squares,
// clear of the round pictures, the ground shows.
TEST_F(EffectsDrawTest, BurstSeenFromAboveIsRoundOnEveryDevice)
{
    ASSERT_TRUE(WriteBundledEffectPictures());
    struct Device
    {
        const char* name;
        int flags;
        unsigned textureKind;
    };
    const Device devices[] = {{"default device, 8-bit palette", 0, TextureManager::kKindPalette8},
                              {"default device, 5-6-5", 0, TextureManager::kKind565},
                              {"software rasteriser", 7, TextureManager::kKind565}};
    struct Burst
    {
        const char* name;
        int style;
        int flags;
        float halfSquare; // half the widest picture's square, in units
    };
    const Burst bursts[] = {{"a wreck's flash and ring", 0, 0, 20.0f},
                            {"a wreck's burst with its scorch", 0, Gibs::kDrawScorchAndDebris, 25.0f},
                            {"a shell's burst with its scorch", 2, Gibs::kDrawScorchAndDebris, 25.0f}};
    const Vector3 eye(0, 0.01f, 70);
    for (const Device& device : devices) {
        SCOPED_TRACE(device.name);
        // Pixels a unit on the ground: an opaque 40-unit square laid there.
        StartView(device.flags, eye, Vector3(0, 0, 0), device.textureKind);
        WorldSprite square;
        ASSERT_TRUE(square.Initialize("atlas.tga", Vector3(40, 40, 40), false, 0, 1));
        Frame([&] { square.Draw(Vector3::kZAxis, Vector3(0, 0, 0)); });
        int across = 0;
        for (int x = 0; x < kSize; ++x)
            across += Image()[static_cast<size_t>(kSize / 2 * kSize + x)] != Image().front() ? 1 : 0;
        ASSERT_GT(across, 20);
        const float perUnit = static_cast<float>(across) / 40.0f;

        for (const Burst& burst : bursts) {
            SCOPED_TRACE(burst.name);
            StartView(device.flags, eye, Vector3(0, 0, 0), device.textureKind);
            Gibs gibs;
            gibs.Launch(0, Vector3(0, 0, 0), 1.0f, burst.flags, burst.style);
            gibs.Update(0.1f);
            Frame([&] { gibs.Draw(VisibleObject::kPassEffects); });
            const std::vector<uint16_t> image = Image();
            const uint16_t ground = image.front();
            int covered = 0;
            int cornersTinted = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const bool tinted = image[static_cast<size_t>(y * kSize + x)] != ground;
                    covered += tinted ? 1 : 0;
                    // Units from the middle: beyond the round pictures,
                    // inside their squares' corners.
                    const float r = std::hypot(static_cast<float>(x) + 0.5f - kSize / 2.0f,
                                               static_cast<float>(y) + 0.5f - kSize / 2.0f) / perUnit;
                    if (tinted && r > 1.12f * burst.halfSquare && r < 1.38f * burst.halfSquare)
                        ++cornersTinted;
                }
            EXPECT_GT(covered, 100) << "the burst was not drawn";
            EXPECT_EQ(cornersTinted, 0) << "of " << covered << " pixels drawn";
        }
    }
}

// On the software rasteriser a picture without a colour key keeps all its
// texels with keying on, whatever key the picture drawn before it had: a
// black-and-white board drawn after a keyed glow (whose see-through pixels
// took black, the first colour it does not use) shows its black squares.
TEST_F(EffectsDrawTest, SoftwareRasteriserKeysOnlyPicturesWithAKey)
{
    WriteTarga(mFolder.Path() / "board.tga", 16, [](int x, int y) {
        const uint8_t v = ((x / 4 + y / 4) % 2) != 0 ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
    StartView(7, Vector3(0, -30, 0), Vector3(0, 0, 0));
    WorldSprite glow;
    ASSERT_TRUE(glow.Initialize("glow.tga", Vector3(20, 20, 20), false, 0, 0));
    WorldSprite board;
    ASSERT_TRUE(board.Initialize("board.tga", Vector3(20, 20, 20), false, 0, 0));
    Frame([&] { board.Draw(Vector3(0, -1, 0), Vector3(0, 0, 0)); });
    const int alone = Covered();
    ASSERT_GT(alone, 200);
    Frame([&] {
        EffectBlending blending(EffectBlending::ColorKey::kOn);
        glow.Draw(Vector3(0, -1, 0), Vector3(100, 0, 0)); // out of view
        board.Draw(Vector3(0, -1, 0), Vector3(0, 0, 0));
    });
    EXPECT_EQ(Covered(), alone);
}

// A burst's flat ring lies on the ground round the burst as its picture
// shows it, on level, sloping and twisted ground alike and on each device:
// seen from above it is a whole ring with the ground showing in the
// picture's see-through corners, not a half cut off along a straight line
// where the ground rises through it; seen from aside the ground hides none
// of it and shows through it nowhere (no stripes where the two lie at one
// depth), while a sprite standing in front of it still hides it. After
// 0.25 s the ring's picture is 100 units wide, the ring itself from 31 to
// 44 units out. (The flash is left out: as an upright picture at the burst
// it stands half in the ground.)
TEST_F(EffectsDrawTest, BurstRingLiesRoundOnAnyGround)
{
    ASSERT_TRUE(WriteBundledEffectPictures());
    WriteTarga(mFolder.Path() / "grass.tga", 8, [](int, int) { return Rgba{40, 120, 50, 255}; });
    struct Device
    {
        const char* name;
        int flags;
        unsigned textureKind;
    };
    const Device devices[] = {{"default device, 5-6-5", 0, TextureManager::kKind565},
                              {"default device, 4-4-4-4", 0, TextureManager::kKind4444},
                              {"software rasteriser", 7, TextureManager::kKind565}};
    struct Ground
    {
        const char* name;
        std::function<float(float, float)> height;
    };
    const Ground grounds[] = {
        {"level ground", [](float, float) { return 40.0f; }},
        // Where ring and ground lie nearly at one depth, the ground shows
        // through in stripes.
        {"a gentle slope", [](float x, float y) { return 40.0f + 0.025f * x + 0.01f * y; }},
        {"a slope", [](float x, float y) { return 40.0f + 0.5f * x + 0.25f * y; }},
        // Every cell twisted: split the other way its middle would lie 3
        // units higher or lower.
        {"a twisted slope", [](float x, float y) { return 40.0f + 0.3f * x + x * y / 160.0f; }},
    };
    mWorld.mTerrain.mWaterLevel = -1.0f;
    for (const Device& device : devices) {
        SCOPED_TRACE(device.name);
        for (const Ground& ground : grounds) {
            SCOPED_TRACE(ground.name);
            mWorld.mTerrain.mHeight = ground.height;
            const Vector3 centre(0, 0, ground.height(0, 0));
            const auto burst = [&] {
                auto gibs = std::make_unique<Gibs>();
                gibs->mPosition = centre;
                gibs->Launch(0, Vector3(0, 0, 0), 1.0f, 0, 0);
                gibs->Update(0.25f);
                gibs->mFlash.mMaterial = nullptr;
                return gibs;
            };

            // From high above, in a narrow view (near and far parts of the
            // ring alike in size): covered pixels in each eighth round the
            // middle.
            StartView(device.flags, centre + Vector3(0, 0.01f, 400), centre, device.textureKind);
            ASSERT_TRUE(gRenderer.SetFieldOfView(0.3f));
            Material* grass = gRenderer.GetMaterial("grass.tga", true);
            ASSERT_NE(grass, nullptr);
            const auto groundOnly = [&] { DrawCellGround(grass, ground.height, 128); };
            Frame(groundOnly);
            const std::vector<uint16_t> bare = Image();
            std::unique_ptr<Gibs> seenFromAbove = burst();
            Frame([&] {
                groundOnly();
                seenFromAbove->Draw(VisibleObject::kPassEffects);
            });
            const std::vector<uint16_t> above = Image();
            std::array<int, 8> eighths{};
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const size_t i = static_cast<size_t>(y * kSize + x);
                    if (above[i] == bare[i])
                        continue;
                    const float angle = std::atan2(static_cast<float>(y) + 0.5f - kSize / 2.0f,
                                                   static_cast<float>(x) + 0.5f - kSize / 2.0f);
                    const int eighth = static_cast<int>(std::floor((angle + kPi) / (kPi / 4.0f))) % 8;
                    ++eighths[static_cast<size_t>(eighth)];
                }
            const auto [fewest, most] = std::minmax_element(eighths.begin(), eighths.end());
            EXPECT_GT(*most, 20) << "the ring was not drawn";
            EXPECT_GT(*fewest, *most * 2 / 3)
                << "an eighth of the ring is missing: " << *fewest << " of " << *most;
            // The picture's see-through corners, beyond the ring: the ground.
            for (const Vector2 corner : {Vector2(1, 1), Vector2(-1, 1), Vector2(-1, -1), Vector2(1, -1)}) {
                const float x = corner.x * 42.0f;
                const float y = corner.y * 42.0f;
                float screen[2];
                const Vector3 point(x, y, ground.height(x, y));
                gRenderer.ProjectToScreen(*gRenderer.mDefaultViewport, point, screen);
                const int px = static_cast<int>(screen[0]);
                const int py = static_cast<int>(screen[1]);
                ASSERT_TRUE(px >= 1 && px < kSize - 1 && py >= 1 && py < kSize - 1) << px << " " << py;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const size_t i = static_cast<size_t>((py + dy) * kSize + px + dx);
                        EXPECT_EQ(above[i], bare[i]) << "corner " << corner.x << ", " << corner.y;
                    }
            }

            // From aside and afar, where a step of the depth buffer is some
            // units deep, with a sprite standing before the ring's near side.
            StartView(device.flags, centre + Vector3(0, -320, 240), centre, device.textureKind);
            ASSERT_TRUE(gRenderer.SetFieldOfView(0.4f));
            grass = gRenderer.GetMaterial("grass.tga", true);
            WorldSprite post;
            ASSERT_TRUE(post.Initialize("atlas.tga", Vector3(24, 24, 24), false, 0, 0));
            const Vector3 postAt(0, -50, ground.height(0, -50) + 12);
            const auto groundAndPost = [&] {
                groundOnly();
                post.Draw(Vector3(0, -1, 0), postAt);
            };
            Frame(groundOnly);
            const std::vector<uint16_t> plain = Image();
            Frame(groundAndPost);
            const std::vector<uint16_t> withPost = Image();
            std::unique_ptr<Gibs> onGround = burst();
            Frame([&] {
                groundAndPost();
                onGround->Draw(VisibleObject::kPassEffects);
            });
            const std::vector<uint16_t> seen = Image();
            std::unique_ptr<Gibs> unhidden = burst();
            Frame([&] {
                groundAndPost();
                ASSERT_TRUE(gRenderer.ClearZBuffer());
                unhidden->Draw(VisibleObject::kPassEffects);
            });
            const std::vector<uint16_t> whole = Image();
            int ring = 0, hiddenByGround = 0, behindPost = 0, overPost = 0;
            for (size_t i = 0; i < seen.size(); ++i) {
                if (withPost[i] != plain[i]) {
                    behindPost += whole[i] != withPost[i] ? 1 : 0;
                    overPost += seen[i] != withPost[i] ? 1 : 0;
                    continue;
                }
                ring += whole[i] != withPost[i] ? 1 : 0;
                hiddenByGround += seen[i] != whole[i] ? 1 : 0;
            }
            EXPECT_GT(ring, 50) << "the ring was not drawn";
            EXPECT_EQ(hiddenByGround, 0) << "of " << ring << " pixels of the ring, the ground hid or striped";
            EXPECT_GT(behindPost, 5) << "the sprite stands before no part of the ring";
            EXPECT_EQ(overPost, 0) << "the ring shows over the sprite before it";
        }
    }
}

// An aircraft bursts high above the ground: its ring stays level at the
// burst's height, as a ring facing up there, and is not laid on the ground
// below. Where a hillside rises into it the ring lies on the hillside: seen
// from above it is whole.
TEST_F(EffectsDrawTest, BurstRingInTheAirStaysAtItsHeight)
{
    ASSERT_TRUE(WriteBundledEffectPictures());
    WriteTarga(mFolder.Path() / "grass.tga", 8, [](int, int) { return Rgba{40, 120, 50, 255}; });
    mWorld.mTerrain.mWaterLevel = -1.0f;
    const Vector3 burstAt(0, 0, 60);
    const auto burst = [&] {
        auto gibs = std::make_unique<Gibs>();
        gibs->mPosition = burstAt;
        gibs->Launch(0, Vector3(0, 0, 0), 1.0f, 0, 0);
        gibs->Update(0.25f);
        gibs->mFlash.mMaterial = nullptr;
        return gibs;
    };
    // The rows the ring covers that the ground alone does not, and their
    // middle.
    const auto ringRows = [&](const std::function<float(float, float)>& height, float& middle) {
        Material* grass = gRenderer.GetMaterial("grass.tga", true);
        Frame([&] { DrawCellGround(grass, height, 128); });
        const std::vector<uint16_t> bare = Image();
        std::unique_ptr<Gibs> gibs = burst();
        Frame([&] {
            DrawCellGround(grass, height, 128);
            gibs->Draw(VisibleObject::kPassEffects);
        });
        const std::vector<uint16_t> seen = Image();
        int covered = 0;
        float rows = 0.0f;
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] != bare[i]) {
                ++covered;
                rows += static_cast<float>(i / kSize);
            }
        middle = covered > 0 ? rows / static_cast<float>(covered) : -1.0f;
        return covered;
    };

    mWorld.mTerrain.mHeight = [](float, float) { return 0.0f; };
    StartView(0, burstAt + Vector3(0, -320, 240), burstAt, TextureManager::kKind565);
    ASSERT_TRUE(gRenderer.SetFieldOfView(0.6f));
    float middle = 0.0f;
    ASSERT_GT(ringRows(mWorld.mTerrain.mHeight, middle), 50);
    float atBurst[2];
    float below[2];
    gRenderer.ProjectToScreen(*gRenderer.mDefaultViewport, burstAt, atBurst);
    gRenderer.ProjectToScreen(*gRenderer.mDefaultViewport, Vector3(0, 0, 0), below);
    ASSERT_GT(std::fabs(below[1] - atBurst[1]), 10.0f);
    EXPECT_NEAR(middle, atBurst[1], 3.0f) << "the ground's row " << below[1];

    // A hillside that rises above the burst 24 units out.
    const auto hillside = [](float x, float) { return 2.5f * x; };
    mWorld.mTerrain.mHeight = hillside;
    StartView(0, burstAt + Vector3(0, 0.01f, 400), burstAt, TextureManager::kKind565);
    ASSERT_TRUE(gRenderer.SetFieldOfView(0.3f));
    // The whole ring: the ground drawn far below it hides nothing.
    const int whole = ringRows([](float, float) { return -100.0f; }, middle);
    ASSERT_GT(whole, 200);
    EXPECT_GT(ringRows(hillside, middle), whole * 9 / 10) << "of " << whole;
}

// A shell lands beside a vehicle: the burst's flash and the explosion stand
// at the landing point on the ground, seen from a follow camera 250 units
// off and 20 degrees down. Each glow shows round, as its picture is: its
// covered rows narrow towards the bottom as towards the top (the ground
// does not cut it along a straight line), and a sprite standing well before
// it still hides it.
TEST_F(EffectsDrawTest, GlowsAtTheGroundDrawRoundAndBehindWhatStandsBefore)
{
    ASSERT_TRUE(WriteBundledEffectPictures());
    WriteTarga(mFolder.Path() / "grass.tga", 8, [](int, int) { return Rgba{40, 120, 50, 255}; });
    struct Device
    {
        const char* name;
        int flags;
    };
    const Device devices[] = {{"default device", 0}, {"software rasteriser", 7}};
    struct Ground
    {
        const char* name;
        std::function<float(float, float)> height;
    };
    const Ground grounds[] = {
        {"level ground", [](float, float) { return 40.0f; }},
        {"a slope rising away from the eye", [](float, float y) { return 40.0f + 0.3f * y; }},
        {"a slope across the view", [](float x, float) { return 40.0f + 0.3f * x; }},
        {"a slope falling away from the eye", [](float x, float y) { return 40.0f - 0.15f * y + 0.1f * x; }},
    };
    struct Effect
    {
        const char* name;
        std::function<std::unique_ptr<VisibleObject>(const Vector3&)> make;
        // The software rasteriser leaves out faint pixels: too few are left
        // of a fading glow to judge its shape.
        bool onSoftware = true;
    };
    const Effect effects[] = {
        {"the burst's flash",
         [](const Vector3& at) -> std::unique_ptr<VisibleObject> {
             auto gibs = std::make_unique<Gibs>();
             gibs->mPosition = at;
             gibs->Launch(0, Vector3(0, 0, 0), 1.0f, 0, 0);
             gibs->Update(0.25f);
             gibs->mRing.mMaterial = nullptr;
             return gibs;
         }},
        {"the explosion",
         [](const Vector3& at) -> std::unique_ptr<VisibleObject> {
             auto explosion = std::make_unique<Explosion>();
             explosion->mPosition = at;
             explosion->Move(0.05f);
             return explosion;
         }},
        {"the explosion fading, its picture's faint rim wide",
         [](const Vector3& at) -> std::unique_ptr<VisibleObject> {
             auto explosion = std::make_unique<Explosion>();
             explosion->mPosition = at;
             explosion->Move(0.5f);
             return explosion;
         },
         false},
    };
    mWorld.mTerrain.mWaterLevel = -1.0f;
    constexpr float kPitch = 20.0f * kPi / 180.0f;
    constexpr float kDistance = 250.0f;
    for (const Device& device : devices) {
        SCOPED_TRACE(device.name);
        for (const Ground& ground : grounds) {
            SCOPED_TRACE(ground.name);
            mWorld.mTerrain.mHeight = ground.height;
            const Vector3 landing(0, 0, ground.height(0, 0));
            const Vector3 eye = landing + Vector3(0, -kDistance * std::cos(kPitch), kDistance * std::sin(kPitch));
            for (const Effect& effect : effects) {
                SCOPED_TRACE(effect.name);
                if (device.flags != 0 && !effect.onSoftware)
                    continue;
                StartView(device.flags, eye, landing + Vector3(0, 0, 25), TextureManager::kKind565);
                ASSERT_TRUE(gRenderer.SetFieldOfView(0.25f));
                Material* grass = gRenderer.GetMaterial("grass.tga", true);
                ASSERT_NE(grass, nullptr);
                WorldSprite post;
                ASSERT_TRUE(post.Initialize("atlas.tga", Vector3(24, 56, 24), false, 0, 0));
                const Vector3 postAt(0, -40, ground.height(0, -40) + 28);
                const auto groundOnly = [&] { DrawCellGround(grass, ground.height, 160); };
                const auto groundAndPost = [&] {
                    groundOnly();
                    post.Draw(Vector3(0, -1, 0), postAt);
                };
                Frame(groundOnly);
                const std::vector<uint16_t> plain = Image();
                Frame(groundAndPost);
                const std::vector<uint16_t> withPost = Image();
                // Over the ground alone: the rows it covers.
                std::unique_ptr<VisibleObject> alone = effect.make(landing);
                Frame([&] {
                    groundOnly();
                    alone->Draw(VisibleObject::kPassEffects);
                });
                const std::vector<uint16_t> seen = Image();
                std::vector<int> widths;
                int top = -1, bottom = -1, widest = 0;
                for (int y = 0; y < kSize; ++y) {
                    int first = -1, last = -1;
                    for (int x = 0; x < kSize; ++x) {
                        const size_t i = static_cast<size_t>(y * kSize + x);
                        if (seen[i] == plain[i])
                            continue;
                        first = first < 0 ? x : first;
                        last = x;
                    }
                    widths.push_back(first < 0 ? 0 : last - first + 1);
                    widest = std::max(widest, widths.back());
                    if (first >= 0) {
                        top = top < 0 ? y : top;
                        bottom = y;
                    }
                }
                ASSERT_GE(top, 0) << "nothing was drawn";
                ASSERT_TRUE(top > 0 && bottom < kSize - 1) << "the glow reaches past the view";
                const int rows = bottom - top + 1;
                ASSERT_GE(rows, 8) << "the glow is too small to judge";
                // Mean widths over the quarter of its rows nearest the ground
                // and the quarter farthest: a round glow narrows alike at
                // both; one the ground cuts is widest at its straight edge
                // along the ground.
                float atLanding[2], above[2];
                gRenderer.ProjectToScreen(*gRenderer.mDefaultViewport, landing, atLanding);
                gRenderer.ProjectToScreen(*gRenderer.mDefaultViewport, landing + Vector3(0, 0, 20), above);
                const bool groundFirst = atLanding[1] < above[1];
                const int quarter = std::max(2, rows / 4);
                float groundWidth = 0.0f, skyWidth = 0.0f;
                for (int r = 0; r < quarter; ++r) {
                    const float first = static_cast<float>(widths[static_cast<size_t>(top + r)]);
                    const float last = static_cast<float>(widths[static_cast<size_t>(bottom - r)]);
                    groundWidth += groundFirst ? first : last;
                    skyWidth += groundFirst ? last : first;
                }
                groundWidth /= static_cast<float>(quarter);
                skyWidth /= static_cast<float>(quarter);
                EXPECT_LT(groundWidth, 0.8f * static_cast<float>(widest))
                    << "cut along the ground: rows " << top << " to " << bottom << ", widest " << widest;
                EXPECT_NEAR(groundWidth, skyWidth, 0.2f * static_cast<float>(widest) + 1.0f)
                    << "rows " << top << " to " << bottom;
                EXPECT_GT(widest, rows * 2 / 3) << "rows " << top << " to " << bottom;

                // Behind the post: hidden where the post stands.
                std::unique_ptr<VisibleObject> behind = effect.make(landing);
                Frame([&] {
                    groundAndPost();
                    behind->Draw(VisibleObject::kPassEffects);
                });
                const std::vector<uint16_t> hidden = Image();
                std::unique_ptr<VisibleObject> unhidden = effect.make(landing);
                Frame([&] {
                    groundAndPost();
                    ASSERT_TRUE(gRenderer.ClearZBuffer());
                    unhidden->Draw(VisibleObject::kPassEffects);
                });
                const std::vector<uint16_t> whole = Image();
                int behindPost = 0, overPost = 0;
                for (size_t i = 0; i < hidden.size(); ++i)
                    if (withPost[i] != plain[i]) {
                        behindPost += whole[i] != withPost[i] ? 1 : 0;
                        overPost += hidden[i] != withPost[i] ? 1 : 0;
                    }
                EXPECT_GT(behindPost, 5) << "the post stands before no part of the glow";
                EXPECT_EQ(overPost, 0) << "the glow shows over the post before it";
            }
        }
    }
}
