// Projection, world and view transforms, projection to the screen, picking,
// clip planes and the gamma table.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawTestSupport.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "core/MathConstants.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/SoftwareDevice.h"

namespace {

// Starts the renderer before each test, so the bodies can use its device, default viewport and
// matrices at once. The renderer is a global, so a test that depends on a clip distance, aspect
// ratio or field of view sets it first.
class TransformTest : public draw_test::ReadyRendererTest
{
protected:
    void SetUp() override
    {
        ReadyRendererTest::SetUp();
        Start();
    }
};


} // namespace

TEST_F(TransformTest, ClipDistancesAreKeptApart)
{
    // Out-of-range distances are corrected, not refused: both setters return true. Near 0 becomes
    // 1, and far 0.5, which would lie in front of that near plane, becomes 2.
    EXPECT_TRUE(gRenderer.SetNearClip(0.0f));
    EXPECT_EQ(gRenderer.mNearClip, 1.0f);
    EXPECT_TRUE(gRenderer.SetFarClip(0.5f));
    EXPECT_EQ(gRenderer.mFarClip, 2.0f);
}

TEST_F(TransformTest, ProjectionMatrixOfANinetyDegreeView)
{
    // Written straight to the fields, these take effect only when SetFieldOfView() rebuilds the
    // matrix from them, so they must come first.
    gRenderer.mNearClip = 1.0f;
    gRenderer.mFarClip = 100.0f;
    gRenderer.mAspectRatio = 1.0f;
    ASSERT_TRUE(gRenderer.SetFieldOfView(kPi / 2.0f));
    const D3DMATRIX& m = gRenderer.mProjectionMatrix;
    EXPECT_NEAR(m._11, 1.0f, 1e-6f);
    EXPECT_NEAR(m._22, 1.0f, 1e-6f);
    // Depth is (z * _33 + _43) / z, as _34 copies z into w. Near z = 1 gives 100/99 - 100/99 = 0,
    // and far z = 100 gives (10000 - 100) / 99 / 100 = 1.
    EXPECT_NEAR(m._33, 100.0f / 99.0f, 1e-5f);
    EXPECT_NEAR(m._34, 1.0f, 1e-6f);
    EXPECT_NEAR(m._43, -100.0f / 99.0f, 1e-5f);
    EXPECT_EQ(m._12, 0.0f);
    EXPECT_EQ(m._44, 0.0f);
    // The device holds the same matrix.
    const D3DMATRIX& device = SoftwareDevice::From(gRenderer.mDevice)->Transform(D3DTRANSFORMSTATE_PROJECTION);
    EXPECT_EQ(device._33, m._33);
}

TEST_F(TransformTest, AFailedSetTransformLogsAndReturnsFalse)
{
    FaultInjector::Get().Fail("SetTransform", E_FAIL);
    EXPECT_FALSE(gRenderer.SetAspectRatio(2.0f));
    // The new ratio is stored even though the device refused the matrix, so a false return does
    // not mean that the old value is kept.
    EXPECT_EQ(gRenderer.mAspectRatio, 2.0f);
    bool logged = false;
    for (const std::string& line : renderer_test::LogLines())
        logged |= line.rfind("Renderer::SetProjectionMatrix() failed during Renderer::SetMatrix4", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(TransformTest, ASingularPoseGivesAZeroView)
{
    // An all-zero quaternion describes no rotation, yet the call succeeds. The view then has zero
    // rotation and translation, with _44 still 1, instead of infinities or NaNs.
    ASSERT_TRUE(gRenderer.SetViewFromPose(Vector3(1.0f, 2.0f, 3.0f), Quat(0.0f, 0.0f, 0.0f, 0.0f)));
    const D3DMATRIX& v = gRenderer.mViewMatrix;
    for (float value : {v._11, v._12, v._13, v._21, v._22, v._23, v._31, v._32, v._33, v._41, v._42, v._43})
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(v._44, 1.0f);
}

TEST_F(TransformTest, APointStraightAheadProjectsToTheViewportCentre)
{
    Viewport* viewport = gRenderer.mDefaultViewport;
    ASSERT_NE(viewport, nullptr);
    const Quat turn(Vector3(0.0f, 1.0f, 0.0f), 0.7f);
    const Vector3 eye(5.0f, -3.0f, 2.0f);
    ASSERT_TRUE(gRenderer.SetViewFromPose(eye, turn));
    // Turning the camera's forward axis +z by the pose puts the point 10 units down the line of
    // sight, which must land in the middle of 640 x 480 whatever the eye and turn.
    const Vector3 ahead = turn.Rotate(Vector3(0.0f, 0.0f, 10.0f));
    float screen[2];
    gRenderer.ProjectToScreen(*viewport, Vector3(eye.x + ahead.x, eye.y + ahead.y, eye.z + ahead.z), screen);
    EXPECT_NEAR(screen[0], 320.0f, 1e-3f);
    EXPECT_NEAR(screen[1], 240.0f, 1e-3f);
}

TEST_F(TransformTest, TheCentrePixelLooksDownTheViewAxis)
{
    Viewport* viewport = gRenderer.mDefaultViewport;
    gRenderer.SetAspectRatio(640.0f / 480.0f);
    ASSERT_TRUE(gRenderer.SetViewFromPose(Vector3(0.0f, 0.0f, 0.0f), Quat()));
    const float centre[2] = {320.0f, 240.0f};
    const Vector3 d = gRenderer.ScreenToWorldDirection(*viewport, centre);
    // Half a pixel off the axis, towards the right and the bottom (camera y
    // points up).
    const float t = std::tan(gRenderer.mFieldOfView / 2.0f);
    // Picking goes through the pixel's middle: 320.5 of 640 is 2 * 320.5 / 640 - 1 = 1/640 in the
    // -1 to 1 range. The field of view spans the width, so only y is divided by the aspect ratio.
    EXPECT_NEAR(d.x, t * (1.0f / 640.0f), 1e-5f);
    EXPECT_NEAR(d.y, -t * (1.0f / 480.0f) / (640.0f / 480.0f), 1e-5f);
    EXPECT_NEAR(d.z, 1.0f, 1e-4f);
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
}

TEST_F(TransformTest, PickedDirectionsProjectBackOntoTheirPixels)
{
    Viewport* viewport = gRenderer.CreateViewport(40, 30, 400, 300);
    ASSERT_NE(viewport, nullptr);
    gRenderer.SetFieldOfView(1.0471976f);
    gRenderer.SetAspectRatio(4.0f / 3.0f);
    const Vector3 eye(100.0f, 50.0f, 20.0f);
    gRenderer.SetViewFromPose(eye, Quat(Vector3(0.3f, 1.0f, 0.2f), 0.9f));
    // The viewport covers x 40 to 439 and y 30 to 329, so the first and third entries are its
    // opposite corner pixels. The last has a fractional x.
    const float pixels[][2] = {{40.0f, 30.0f}, {200.0f, 100.0f}, {439.0f, 329.0f}, {100.5f, 300.0f}};
    for (const auto& p : pixels) {
        const Vector3 d = gRenderer.ScreenToWorldDirection(*viewport, p);
        float screen[2];
        gRenderer.ProjectToScreen(*viewport, Vector3(eye.x + 50 * d.x, eye.y + 50 * d.y, eye.z + 50 * d.z), screen);
        // ScreenToWorldDirection() adds half a pixel and ProjectToScreen() does not take it off,
        // so pixel 40 comes back as 40.5.
        EXPECT_NEAR(screen[0], p[0] + 0.5f, 2e-3f);
        EXPECT_NEAR(screen[1], p[1] + 0.5f, 2e-3f);
    }
    // A viewport without area picks along its centre line, never a NaN.
    Viewport empty(gRenderer);
    const Vector3 d = gRenderer.ScreenToWorldDirection(empty, pixels[0]);
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
    gRenderer.DeleteViewport(viewport);
}

TEST_F(TransformTest, WorldViewProjectionIsTheProductInOrder)
{
    Transform world;
    world.Rotate(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
    world.Translate(Vector3(1.0f, 2.0f, 3.0f));
    Transform view;
    view.LookAt(Vector3(0.0f, -20.0f, 5.0f), Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(gRenderer.SetViewMatrix(view));
    ASSERT_TRUE(gRenderer.SetWorldMatrix(world));
    const Vector3 p(0.5f, -1.0f, 2.0f);
    // The expected value goes step by step, world first, then view, then projection. Swapping
    // world and view in the combined matrix would give another result.
    const Vector3 camera = view.TransformPoint(world.TransformPoint(p));
    const D3DMATRIX& proj = gRenderer.mProjectionMatrix;
    const float expected[4] = {camera.x * proj._11 + camera.z * proj._31, camera.y * proj._22 + camera.z * proj._32,
                               camera.z * proj._33 + proj._43, camera.z * proj._34};
    const D3DMATRIX& m = gRenderer.mWorldViewProjectionMatrix;
    // Points are row vectors with w = 1, so the translation sits in the fourth row and each sum
    // runs down a column.
    const float got[4] = {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                          p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43, p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-3f) << i;
}

TEST_F(TransformTest, ClipPlanesHoldTheViewVolume)
{
    gRenderer.mAspectRatio = 1.0f;
    gRenderer.SetFieldOfView(kPi / 2.0f);
    Viewport* viewport = gRenderer.mDefaultViewport;
    viewport->ComputeClipPlanes();
    // Signed side of a plane, positive towards the inside of the view. Only the sign is tested, so
    // the planes need not be normalised.
    auto side = [&](int plane, const Vector3& p) {
        const float* c = viewport->mClipPlanes[plane];
        return c[0] * p.x + c[1] * p.y + c[2] * p.z + c[3];
    };
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_GT(side(plane, Vector3(0.0f, 0.0f, 10.0f)), 0.0f) << plane;
    // At 90 degrees and aspect 1 the view reaches as far sideways as it is deep, so at z = 1 the
    // edges are at -1 and 1, and 100 is far outside.
    EXPECT_LT(side(0, Vector3(-100.0f, 0.0f, 1.0f)), 0.0f);   // left
    EXPECT_LT(side(1, Vector3(100.0f, 0.0f, 1.0f)), 0.0f);    // right
    EXPECT_LT(side(2, Vector3(0.0f, -100.0f, 1.0f)), 0.0f);
    EXPECT_LT(side(3, Vector3(0.0f, 100.0f, 1.0f)), 0.0f);
}

TEST_F(TransformTest, GammaTable)
{
    gRenderer.SetGamma(1.0f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(gRenderer.mGammaTable[i], i);
    gRenderer.SetGamma(2.0f);
    // 255 * sqrt(64 / 255) is about 127.75, so entries are cut down to whole numbers, not rounded.
    EXPECT_EQ(gRenderer.mGammaTable[64], 127);
    EXPECT_EQ(gRenderer.mGammaTable[255], 255);
    EXPECT_EQ(gRenderer.mGamma, 2.0f);
    // Gamma 0 or below would divide by zero: the table stays.
    for (float bad : {0.0f, -1.0f, std::nanf("")}) {
        // NaN fails every ordered comparison, so a plain "gamma <= 0" check would let it through.
        gRenderer.SetGamma(bad);
        EXPECT_EQ(gRenderer.mGamma, 2.0f);
        EXPECT_EQ(gRenderer.mGammaTable[64], 127);
    }
    // The exponent 1 / gamma is a million here: 254/255 raised to it vanishes, while full white
    // stays 255 because 1 to any power is 1.
    gRenderer.SetGamma(1e-6f);
    EXPECT_EQ(gRenderer.mGammaTable[254], 0);
    EXPECT_EQ(gRenderer.mGammaTable[255], 255);
    gRenderer.SetGamma(1.0f);
}
