// The camera's view matrix through the software renderer: looking north
// and down at a flat quad, east shows on the right, and a quad wound
// north-west, north-east, south-east, south-west from above faces the
// viewer while the reversed one is culled.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/renderer/Color.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Vertex.h"
#include "common/renderer/Viewport.h"
#include "core/MathConstants.h"
#include "core/Transform.h"
#include "renderer/DrawTestSupport.h"
#include "world/Observer.h"

namespace {

constexpr int kSize = 64;

// The quad x -20..20, y 0..40 on the ground: west half green, east half red.
bool sReversed = false;
// The renderer's scene callback takes just a Camera*, so the fixture hands its observer to
// DrawQuad through this pointer. SetUp sets it and TearDown clears it; DrawQuad dereferences it
// unchecked.
const Observer* sCamera = nullptr;

void DrawHalf(float west, float east, const Color& color)
{
    Vertex corners[4];
    const float x[4] = {west, east, east, west};
    const float y[4] = {40.0f, 40.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        // Reversing maps 0, 1, 2, 3 to 3, 2, 1, 0, so the corners run south-west, south-east,
        // north-east, north-west: the same outline and colour with the opposite winding.
        const int c = sReversed ? 3 - i : i;
        corners[i].SetPosition(x[c], y[c], 0.0f);
        corners[i].SetColor(color);
    }
    gRenderer.SetMaterial(gRenderer.GetColorMaterial(color));
    gRenderer.DrawPrimitive(6, 2, corners, 4, 0);
}

void DrawQuad(Camera*)
{
    Transform view;
    sCamera->BuildViewMatrix(view);
    // BuildViewMatrix puts points ahead at negative z. Negating the third component of all four
    // rows gives the look-at form, where a point one unit ahead has z = +1.
    for (int row = 0; row < 4; ++row)
        view.Row(row).z = -view.Row(row).z;
    gRenderer.SetViewMatrix(view);
    gRenderer.SetWorldMatrix(Transform());
    gRenderer.ClearViewport();
    DrawHalf(-20.0f, 0.0f, kColorGreen);
    DrawHalf(0.0f, 20.0f, kColorRed);
}

struct Counts
{
    int redLeft = 0;
    int redRight = 0;
    int greenLeft = 0;
    int greenRight = 0;
};

// 5-6-5 pixels: clearly red or clearly green, by screen half.
Counts Classify(const std::vector<uint16_t>& pixels)
{
    Counts counts;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int red = (pixels[i] >> 11) & 31;
        const int green = (pixels[i] >> 5) & 63;
        // The index modulo 64 is the column, so columns 0 to 31 are left and 32 to 63 right. This
        // needs tightly packed rows of exactly kSize pixels.
        const bool right = static_cast<int>(i % kSize) >= kSize / 2;
        // Red has 5 bits (0 to 31) and green 6 (0 to 63), hence the different limits. 0xF800 gives
        // red 31 and green 0 and counts as red; black counts as neither.
        if (red > 24 && green < 16)
            (right ? counts.redRight : counts.redLeft)++;
        if (green > 48 && red < 8)
            (right ? counts.greenRight : counts.greenLeft)++;
    }
    return counts;
}

class ObserverViewTest : public draw_test::ReadyRendererTest
{
protected:
    void SetUp() override
    {
        draw_test::ReadyRendererTest::SetUp();
        mCamera.SetMapLimits(Vector2(-1000.0f, -1000.0f), Vector2(1000.0f, 1000.0f));
        Quat north;
        // The heading of a quarter turn faces +y and 0.3 radians, about 17 degrees, tilts the view
        // down. From y = -30 and height 25 the quad lies about 20 to 40 degrees below the horizon,
        // inside the 60-degree field of view.
        north.FromEulerAngles(Vector3(kPi / 2.0f, 0.3f, 0.0f));
        mCamera.PlaceAt(Vector3(0.0f, -30.0f, 25.0f), north);
        sCamera = &mCamera;
    }
    void TearDown() override
    {
        sCamera = nullptr;
        sReversed = false;
        draw_test::ReadyRendererTest::TearDown();
    }

    // Renders one frame with the chosen winding and counts its pixels. The test must have called
    // Start first, with a kSize-wide screen.
    Counts Frame(bool reversed)
    {
        sReversed = reversed;
        gRenderer.mNearClip = 1.0f;
        gRenderer.mFarClip = 500.0f;
        gRenderer.mAspectRatio = 1.0f;
        EXPECT_TRUE(gRenderer.SetFieldOfView(1.0471976f));
        gRenderer.mDefaultViewport->SetBackgroundMaterial(gRenderer.GetColorMaterial(kColorBlack));
        gRenderer.SetSceneCallback(DrawQuad);
        EXPECT_TRUE(gRenderer.RenderFrame());
        return Classify(Pixels(gRenderer.mBackBuffer));
    }

    Observer mCamera;
};

} // namespace

TEST_F(ObserverViewTest, ItsMatrixWithZNegatedIsTheLookAtMatrix)
{
    Transform view;
    mCamera.BuildViewMatrix(view);
    Vector3 target;
    mCamera.GetLookAtPoint(target);
    Transform lookAt;
    lookAt.LookAt(mCamera.mPosition, target, Vector3(0.0f, 0.0f, 1.0f));
    for (int row = 0; row < 4; ++row) {
        EXPECT_NEAR(view.Row(row).x, lookAt.Row(row).x, 1e-5f) << row;
        EXPECT_NEAR(view.Row(row).y, lookAt.Row(row).y, 1e-5f) << row;
        EXPECT_NEAR(-view.Row(row).z, lookAt.Row(row).z, 1e-5f) << row;
    }
    // The eye goes to the origin, the look-at point one unit down -z.
    const Vector3 eye = view.TransformPoint(mCamera.mPosition);
    const Vector3 ahead = view.TransformPoint(target);
    EXPECT_NEAR(eye.Dot(eye), 0.0f, 1e-6f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, -1.0f, 1e-5f);
}

TEST_F(ObserverViewTest, EastShowsOnTheRightAndTheReversedQuadIsCulled)
{
    Start(7, kSize, kSize);
    const Counts drawn = Frame(false);
    EXPECT_GT(drawn.redRight, 200);
    EXPECT_GT(drawn.greenLeft, 200);
    EXPECT_EQ(drawn.redLeft, 0);
    EXPECT_EQ(drawn.greenRight, 0);

    const Counts reversed = Frame(true);
    // The counts are never negative, so a zero sum means four zeros. The first frame showed the
    // same quad from the same camera, so winding alone explains the empty picture.
    EXPECT_EQ(reversed.redLeft + reversed.redRight + reversed.greenLeft + reversed.greenRight, 0);
}
