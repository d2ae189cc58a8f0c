// The device path: the same lit, textured, fogged box drawn through the
// platform's Direct3D device.
#include <gtest/gtest.h>

#include "BoxScene.h"
#include "DrawTestSupport.h"
#include "GoldenImage.h"

namespace {

class DeviceSceneTest : public box_scene::SceneTest
{
};

} // namespace

TEST_F(DeviceSceneTest, LitTexturedFoggedBoxMatchesItsReferenceImage)
{
    Start(0, 64, 64);
    ASSERT_FALSE(gRenderer.mSoftwareRasterizer);
    ASSERT_TRUE(PrepareScene("device"));
    ASSERT_TRUE(gRenderer.RenderFrame());
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 12);
    golden::Check("Scene_DeviceBox", 64, 64, Pixels(gRenderer.mBackBuffer));
}
