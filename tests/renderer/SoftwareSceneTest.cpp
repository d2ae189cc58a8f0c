// The whole software path: a lit, textured box drawn through the renderer's
// frame, transforms, clipper and span drawers into the back buffer.
#include <gtest/gtest.h>

#include <limits>

#include "BoxScene.h"
#include "DrawTestSupport.h"
#include "GoldenImage.h"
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
