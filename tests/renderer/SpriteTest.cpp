// The screen-space sprite: its quad at angles 0 and a quarter turn, the
// texture coordinates, the render states and counters around a draw, and a
// sprite whose material is missing.
#include "common/renderer/Sprite2D.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "FontTestSupport.h"
#include "common/renderer/Material.h"
#include "common/renderer/Texture.h"
#include "fixtures/ImageWriter.h"

namespace {

using namespace kit_test;

// Holds the vertices of the latest draw. A function static lets the capture-free hooks reach it.
std::vector<Vertex>& Drawn()
{
    static std::vector<Vertex> drawn;
    return drawn;
}

// Despite the name this adds up vertex counts, not calls: one quad adds 4.
int& AfterCalls()
{
    static int calls = 0;
    return calls;
}

class SpriteTest : public RunningRendererTest
{
protected:
    void SetUp() override
    {
        RunningRendererTest::SetUp();
        // The working folder belongs to the whole process, so it is saved here and put back in
        // TearDown.
        mSavedFolder = std::filesystem::current_path();
        // The sprites name their image by a relative path, which now resolves inside the temporary
        // folder.
        std::filesystem::current_path(mFolder.Path());
        fixtures::BmpLayout layout;
        layout.width = 32;
        layout.height = 16;
        std::vector<fixtures::Rgba> pixels(32 * 16, {200, 100, 50, 255});
        ASSERT_TRUE(fixtures::WriteImageFile(mFolder.Path() / "marker.bmp", fixtures::BuildBmp(layout, pixels)));
        // These statics survive from one test to the next and must start empty.
        Drawn().clear();
        AfterCalls() = 0;
        // Copies the vertices during the call, so the tests do not depend on the renderer's
        // pointer afterwards.
        gRenderer.mBeforeScreenDraw = [](void* vertices, int count) {
            Drawn().assign(static_cast<Vertex*>(vertices), static_cast<Vertex*>(vertices) + count);
        };
        gRenderer.mAfterScreenDraw = [](void*, int count) { AfterCalls() += count; };
    }
    void TearDown() override
    {
        gRenderer.mBeforeScreenDraw = nullptr;
        gRenderer.mAfterScreenDraw = nullptr;
        std::error_code ec;
        // Leaves the temporary folder before the fixture's members are destroyed. The error_code
        // form reports a failure without throwing.
        std::filesystem::current_path(mSavedFolder, ec);
        RunningRendererTest::TearDown();
    }

    // Position allows for rounding in the rotation; every corner must keep the fixed depth of 0.1.
    static void ExpectCorner(const Vertex& v, float x, float y)
    {
        EXPECT_NEAR(v.x, x, 1e-4f);
        EXPECT_NEAR(v.y, y, 1e-4f);
        EXPECT_FLOAT_EQ(v.z, 0.1f);
    }

    TempFolder mFolder;
    std::filesystem::path mSavedFolder;
};

TEST_F(SpriteTest, TheQuadTakesItsTexturesSize)
{
    Sprite2D sprite("marker.bmp");
    ASSERT_TRUE(sprite.mReady);
    ASSERT_NE(sprite.mMaterial, nullptr);
    EXPECT_EQ(sprite.mWidth, 32.0f);
    EXPECT_EQ(sprite.mHeight, 16.0f);
    // The two triangles share the edge between corners 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    EXPECT_TRUE(std::equal(indices, indices + 6, sprite.mIndices));
    struct Corner
    {
        float x, y, u, v;
    } corners[4] = {{32, 16, 0.99f, 0.99f}, {0, 16, 0, 0.99f}, {32, 0, 0.99f, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        const Vertex& v = sprite.mVertices[i];
        ExpectCorner(v, corners[i].x, corners[i].y);
        EXPECT_EQ(v.u, corners[i].u);
        EXPECT_EQ(v.v, corners[i].v);
        // The reserved field carries the bits of a float, so it is reinterpreted, not converted.
        EXPECT_EQ(std::bit_cast<float>(v.reserved), 1.0f);
        EXPECT_EQ(v.color.mValue, 0x80FFFFFFu);
        EXPECT_EQ(v.specular.mValue, 0x80FFFFFFu);
    }
}

TEST_F(SpriteTest, CornersAtAnglesZeroAndAQuarterTurn)
{
    Sprite2D sprite("marker.bmp");
    sprite.Draw(100, 50);
    ASSERT_EQ(Drawn().size(), 4u);
    // The stored quad is turned by half a turn about its centre. Corner 0 is stored at (32, 16),
    // which is (16, 8) from the centre; negated and added to the drawn centre (116, 58) it gives
    // (100, 50).
    ExpectCorner(Drawn()[0], 100, 50);
    ExpectCorner(Drawn()[1], 132, 50);
    ExpectCorner(Drawn()[2], 100, 66);
    ExpectCorner(Drawn()[3], 132, 66);
    // The texture is shown turned by half a turn: (x, y) carries (0.99, 0.99).
    EXPECT_EQ(Drawn()[0].u, 0.99f);
    EXPECT_EQ(Drawn()[3].u, 0.0f);

    sprite.SetAngle(std::numbers::pi_v<float> / 2);
    sprite.Draw(100, 50);
    // The centre stays at (116, 58) and an offset (x, y) becomes (-y, x): (-16, -8) turns into (8,
    // -16), so corner 0 lands at (124, 42). The 32x16 quad now covers 16x32.
    ExpectCorner(Drawn()[0], 124, 42);
    ExpectCorner(Drawn()[1], 124, 74);
    ExpectCorner(Drawn()[2], 108, 42);
    ExpectCorner(Drawn()[3], 108, 74);
    // Two draws of four vertices each.
    EXPECT_EQ(AfterCalls(), 8);
}

TEST_F(SpriteTest, StatesAreRestoredAndTheDrawIsCounted)
{
    Sprite2D sprite("marker.bmp");
    RenderStateCache& states = gRenderer.mRenderStateCache;
    // Filter 1 and fog 0 are the opposite of what the draw sets, so a missing restore would show.
    // A fog value of 0 means fog is on.
    states.SetTextureFilter(1);
    states.SetFogEnable(0);
    gRenderer.mTrianglesDrawn = 10;
    gRenderer.mVerticesDrawn = 20;
    // -1 matches neither expected value, so a hook that never ran fails the test.
    int32_t filterDuring = -1;
    int32_t fogDuring = -1;
    static int32_t* filterOut;
    static int32_t* fogOut;
    filterOut = &filterDuring;
    fogOut = &fogDuring;
    // Replaces the fixture's hook for this test, so Drawn() stays empty here.
    gRenderer.mBeforeScreenDraw = [](void*, int) {
        *filterOut = gRenderer.mRenderStateCache.GetValue(RenderStateCache::kTextureFilter);
        *fogOut = gRenderer.mRenderStateCache.GetValue(RenderStateCache::kFogEnable);
    };
    sprite.Draw(0, 0);
    // Nearest filtering and no fog while the quad is drawn.
    EXPECT_EQ(filterDuring, 0);
    EXPECT_EQ(fogDuring, 1);
    EXPECT_EQ(states.GetValue(RenderStateCache::kTextureFilter), 1);
    EXPECT_EQ(states.GetValue(RenderStateCache::kFogEnable), 0);
    // The counters are added to, not reset: 10 + 2 triangles and 20 + 4 vertices.
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 12);
    EXPECT_EQ(gRenderer.mVerticesDrawn, 24);
    EXPECT_EQ(gRenderer.mCurrentMaterial, sprite.mMaterial);
}

TEST_F(SpriteTest, WithoutItsMaterialASpriteDoesNothing)
{
    Sprite2D sprite(nullptr);
    EXPECT_FALSE(sprite.mReady);
    sprite.SetAngle(1.0f);
    // The angle is ignored without a material; cosine 1 and sine 0 are the values for angle 0.
    EXPECT_EQ(sprite.mCos, 1.0f);
    EXPECT_EQ(sprite.mSin, 0.0f);
    const int32_t triangles = gRenderer.mTrianglesDrawn;
    EXPECT_FALSE(sprite.Draw(10, 10));
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(gRenderer.mTrianglesDrawn, triangles);
}

} // namespace
