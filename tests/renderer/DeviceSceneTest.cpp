// The device path: the same lit, textured, fogged box drawn through the
// platform's Direct3D device.
#include <gtest/gtest.h>

#include "BoxScene.h"
#include "DrawTestSupport.h"
#include "GoldenImage.h"

namespace {

box_scene::Scene* gScene = nullptr;

void DrawBox(Camera*)
{
    box_scene::Draw(*gScene);
}

class DeviceSceneTest : public draw_test::ReadyRendererTest
{
protected:
    void TearDown() override
    {
        if (gScene != nullptr)
            box_scene::Finish(*gScene);
        gScene = nullptr;
        ReadyRendererTest::TearDown();
    }
};

} // namespace

TEST_F(DeviceSceneTest, LitTexturedFoggedBoxMatchesItsReferenceImage)
{
    Start(0, 64, 64);
    ASSERT_FALSE(gRenderer.mSoftwareRasterizer);
    box_scene::Scene scene;
    gScene = &scene;
    ASSERT_TRUE(box_scene::Prepare(scene, "device"));
    gRenderer.SetSceneCallback(DrawBox);
    ASSERT_TRUE(gRenderer.RenderFrame());
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 12);
    golden::Check("Scene_DeviceBox", 64, 64, Pixels(gRenderer.mBackBuffer));
}
