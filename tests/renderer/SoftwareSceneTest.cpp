// The whole software path: a lit, textured box drawn through the renderer's
// frame, transforms, clipper and span drawers into the back buffer.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "BoxScene.h"
#include "DrawTestSupport.h"
#include "GoldenImage.h"
#include "common/renderer/RenderStateCache.h"
#include "common/renderer/ScreenVertex.h"
#include "common/renderer/SoftwareRasterizer.h"

namespace {

class SoftwareSceneTest : public box_scene::SceneTest
{
};

} // namespace

TEST_F(SoftwareSceneTest, LitTexturedBoxMatchesItsReferenceImage)
{
    Start(7, 64, 64);
    ASSERT_TRUE(gRenderer.mSoftwareRasterizer);
    ASSERT_TRUE(PrepareScene("software"));
    // Vertex colours carry the light: the modulating drawers show it.
    gRenderer.mRasterizer->SetModulateEnable(true);
    ASSERT_TRUE(gRenderer.RenderFrame());
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 12);
    EXPECT_EQ(gRenderer.mVerticesDrawn, 36);
    golden::Check("Scene_SoftwareBox", 64, 64, Pixels(gRenderer.mBackBuffer));
}

namespace {

void DrawBadTriangles(Camera*)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    gRenderer.SetMaterial(gRenderer.GetColorMaterial(kColorRed));
    gRenderer.SetWorldMatrix(Transform());
    gRenderer.SetViewFromPose(Vector3(0.0f, 0.0f, -5.0f), Quat());
    const float cases[][9] = {
        {nan, 0, 0, 1, 1, 0, 0, 1, 0},
        {0, 0, inf, 1e30f, -1e30f, 0, -1e30f, 1e30f, 1e30f},
        {1e30f, 1e30f, 1e30f, -1e30f, 1e30f, -1e30f, 0, -1e30f, 1e30f},
        {0, 0, -5, 1, 0, -5, 0, 1, -5},   // in the eye's plane
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {-1e4f, -1e4f, 1, 1e4f, -1e4f, 1, 0, 1e4f, 1},
    };
    for (const auto& c : cases) {
        Vertex v[3];
        for (int i = 0; i < 3; ++i) {
            v[i].SetPosition(c[3 * i], c[3 * i + 1], c[3 * i + 2]);
            v[i].SetTextureCoords(c[3 * i] * 1e6f, nan);
        }
        gRenderer.DrawPrimitive(4, 2, v, 3, 0);
        gRenderer.DrawPrimitive(6, 2, v, 3, 0);
    }
    // Screen vertices far outside, with rhw 0 and NaN.
    ScreenVertex s[3] = {{-1e9f, -1e9f, 0.5f, 0.0f, 0, 0, 0, 0},
                         {1e9f, 5.0f, 0.5f, 1.0f, 0, 0, 0, 0},
                         {5.0f, 1e9f, nan, 1.0f, 0, 0, 0, 0}};
    gRenderer.DrawPrimitive(4, 3, s, 3, 0);
}

} // namespace

TEST_F(SoftwareSceneTest, BadTrianglesNeverWriteOutsideTheBuffers)
{
    Start(7, 64, 48);
    for (uint32_t mask : {0u, 49u, 57u, 8u}) {
        gRenderer.mRasterizer->mStateMask = mask;
        gRenderer.mRasterizer->mDrawer = gRenderer.mRasterizer->mDrawers[mask];
        gRenderer.SetSceneCallback(DrawBadTriangles);
        EXPECT_TRUE(gRenderer.RenderFrame());
    }
}

namespace {

struct FogCase
{
    const char* name;
    float depth;
    bool fog;
    uint16_t centre;
};

const FogCase* gFogCase = nullptr;

// A white square filling the view at the case's depth, under linear blue
// fog from 10 to 30.
void DrawFoggedSquare(Camera*)
{
    RenderStateCache& states = gRenderer.mRenderStateCache;
    states.SetFogEnable(gFogCase->fog ? 0 : 1);
    states.SetFogMode(3);
    states.SetFogColor(0xFF0000FFu);
    states.SetFogStart(10.0f);
    states.SetFogEnd(30.0f);
    gRenderer.SetMaterial(gRenderer.GetColorMaterial(kColorWhite));
    gRenderer.SetWorldMatrix(Transform());
    gRenderer.SetViewFromPose(Vector3(0.0f, 0.0f, 0.0f), Quat());
    const float d = gFogCase->depth;
    Vertex v[4];
    v[0].SetPosition(-2.0f * d, -2.0f * d, d);
    v[1].SetPosition(2.0f * d, -2.0f * d, d);
    v[2].SetPosition(2.0f * d, 2.0f * d, d);
    v[3].SetPosition(-2.0f * d, 2.0f * d, d);
    for (Vertex& vertex : v)
        vertex.SetSpecular(kColorBlack);
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    gRenderer.DrawIndexedPrimitive(4, 2, v, 4, indices, 12, 0);
}

} // namespace

// The fog the render states ask for: the software path blends each pixel
// towards the fog colour by its depth between the fog's start and end.
TEST_F(SoftwareSceneTest, LinearFogBlendsTowardsTheFogColourWithDistance)
{
    Start(7, 64, 64);
    ASSERT_TRUE(gRenderer.mSoftwareRasterizer);
    gRenderer.mNearClip = 1.0f;
    gRenderer.mFarClip = 100.0f;
    gRenderer.mAspectRatio = 1.0f;
    ASSERT_TRUE(gRenderer.SetFieldOfView(1.0471976f));
    const FogCase cases[] = {
        {"before the fog starts", 5.0f, true, 0xFFFF},
        {"half way", 20.0f, true, 0x7BFF},   // red 31 -> 15, green 63 -> 31, blue stays
        {"past its end", 40.0f, true, 0x001F},
        {"fog off", 40.0f, false, 0xFFFF},
    };
    for (const FogCase& c : cases) {
        SCOPED_TRACE(c.name);
        gFogCase = &c;
        gRenderer.SetSceneCallback(DrawFoggedSquare);
        ASSERT_TRUE(gRenderer.RenderFrame());
        const std::vector<uint16_t> pixels = Pixels(gRenderer.mBackBuffer);
        ASSERT_EQ(pixels.size(), 64u * 64u);
        EXPECT_EQ(pixels[32 * 64 + 32], c.centre);
        EXPECT_EQ(pixels[4 * 64 + 60], c.centre);
    }
    gFogCase = nullptr;
}
