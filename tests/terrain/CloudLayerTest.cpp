#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <sstream>

#include "terrain/CloudLayer.h"

TEST(CloudLayerTest, Drift)
{
    const struct
    {
        const char* mName;
        float mStartU, mVelocityU, mSeconds, mU;
    } cases[] = {
        {"10 s at speed 1 wraps to 5", 0, 1, 10, 5},
        {"60 s at speed 1 passes 50 and resets", 0, 1, 60, 0},
        {"12.5 s wraps twice", 0, 1, 12.5f, 2.5f},
        {"exactly 5 stays", 0, 1, 5, 5},
        {"negative offsets are kept", 0, -1, 7, -7},
        {"infinite drift resets", 0, std::numeric_limits<float>::infinity(), 1, 0},
    };
    for (const auto& c : cases)
    {
        CloudLayer clouds;
        clouds.mOffsetU = c.mStartU;
        clouds.mVelocityU = c.mVelocityU;
        clouds.mVelocityV = 0.5f;
        clouds.Update(c.mSeconds);
        EXPECT_FLOAT_EQ(clouds.mOffsetU, c.mU) << c.mName;
    }
}

TEST(CloudLayerTest, EnvironInfoRoundTripIsBitExact)
{
    CloudLayer written;
    written.mOffsetU = std::nextafter(1.0f / 3.0f, 1.0f);
    written.mOffsetV = -std::numeric_limits<float>::denorm_min();
    std::ostringstream out;
    written.WriteEnvironInfo(out);
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 8u);
    uint32_t first = 0;
    std::memcpy(&first, bytes.data(), 4);
    uint32_t expected = 0;
    std::memcpy(&expected, &written.mOffsetU, 4);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), expected & 0xFF); // little-endian
    EXPECT_EQ(first, expected);

    CloudLayer read;
    std::istringstream in(bytes);
    ASSERT_TRUE(read.ReadEnvironInfo(in));
    EXPECT_EQ(std::memcmp(&read.mOffsetU, &written.mOffsetU, 4), 0);
    EXPECT_EQ(std::memcmp(&read.mOffsetV, &written.mOffsetV, 4), 0);

    // A short body changes nothing.
    CloudLayer shortRead;
    shortRead.mOffsetU = 2.0f;
    std::istringstream cut(bytes.substr(0, 6));
    EXPECT_FALSE(shortRead.ReadEnvironInfo(cut));
    EXPECT_EQ(shortRead.mOffsetU, 2.0f);
    EXPECT_EQ(shortRead.mOffsetV, 0.0f);
}

TEST(CloudLayerTest, BandBottom)
{
    const float halfFov = std::numbers::pi_v<float> / 6.0f; // 60 degrees wide
    const float aspect = 4.0f / 3.0f;
    const float a = std::atan2(std::tan(halfFov), aspect);
    const struct
    {
        const char* mName;
        Vector3 mD;
        bool mDrawn;
        float mBottom;
    } cases[] = {
        {"horizon", {1, 0, 0}, true, 240},
        {"straight down", {0.001f, 0, -1}, false, 0},
        {"straight up", {0, 0.005f, 1}, false, 0},
        {"above the view", {std::cos(a + 0.1f), 0, std::sin(a + 0.1f)}, true, 480},
        {"below the view", {std::cos(a + 0.1f), 0, -std::sin(a + 0.1f)}, false, 0},
        {"horizon at the top edge", {std::cos(a), 0, -std::sin(a) * 0.9999f}, false, 0},
        {"half way up", {std::cos(a / 2), 0, std::sin(a / 2)},
         true, 240 + std::tan(a / 2) * 240 / std::tan(a)},
    };
    for (const auto& c : cases)
    {
        float bottom = -1.0f;
        EXPECT_EQ(CloudLayer::GetBandBottom(c.mD, halfFov, aspect, 480, bottom), c.mDrawn) << c.mName;
        if (c.mDrawn)
        {
            EXPECT_NEAR(bottom, c.mBottom, 0.01f) << c.mName;
        }
    }
}

// The strip has 2n vertices for any band: a 1200-pixel band needs 37 rows,
// more than a fixed 30-vertex buffer holds.
TEST(CloudLayerTest, Rows)
{
    const struct
    {
        float mBottom;
        int32_t mRows;
    } cases[] = {{1.5f, 2}, {63.9f, 2}, {96, 3}, {240, 7}, {1200, 37}};
    for (const auto& c : cases)
    {
        const int32_t n = CloudLayer::GetRowCount(c.mBottom);
        EXPECT_EQ(n, c.mRows) << c.mBottom;
        EXPECT_FLOAT_EQ(CloudLayer::GetRowY(0, n, c.mBottom), 1.01f) << c.mBottom;
        EXPECT_FLOAT_EQ(CloudLayer::GetRowY(n - 1, n, c.mBottom), c.mBottom - 1.01f) << c.mBottom;
    }
    EXPECT_FLOAT_EQ(CloudLayer::GetRowY(1, 7, 240), 40.0f);
}

TEST(CloudLayerTest, SkyAndFog)
{
    CloudLayer clouds;
    clouds.mHeight = 1000.0f;
    float t = 0.0f;
    ASSERT_TRUE(clouds.IntersectSky({0, 0, 1}, t));
    EXPECT_NEAR(t, 1000.0f, 0.01f);
    // Level rays meet the sphere far out: sqrt(R^2 - (R - h)^2).
    ASSERT_TRUE(clouds.IntersectSky({1, 0, 0}, t));
    EXPECT_NEAR(t, std::sqrt(1e10 - 99000.0 * 99000.0), 1.0f);
    // Below the sphere's top the camera is inside it: every ray hits.
    EXPECT_TRUE(clouds.IntersectSky({0, 0, -1}, t));
    // Above it, looking away, nothing is met.
    clouds.mHeight = -10.0f;
    EXPECT_FALSE(clouds.IntersectSky({0, 0, 1}, t));

    const Vector3 d{1, 0, 0};
    EXPECT_EQ(CloudLayer::GetFogAlpha(false, d, d, 99999, 150, 800), 255);
    EXPECT_EQ(CloudLayer::GetFogAlpha(true, d, d, 100, 150, 800), 255);
    EXPECT_EQ(CloudLayer::GetFogAlpha(true, d, d, 99999, 150, 800), 0);
    EXPECT_EQ(CloudLayer::GetFogAlpha(true, d, d, 150 + 7850.0f / 2, 150, 800), 127);
    EXPECT_EQ(CloudLayer::GetFogAlpha(true, d, d, std::nanf(""), 150, 800), 255);

    clouds.mScale = 0.001f;
    clouds.mOffsetU = 0.5f;
    clouds.mOffsetV = 0.25f;
    float tu = 0, tv = 0;
    clouds.GetTextureCoordinates({1000, 2000, 5}, tu, tv);
    EXPECT_FLOAT_EQ(tu, 1.5f);
    EXPECT_FLOAT_EQ(tv, 2.25f);
}

namespace {

// A level view east over a band; screen rays fan out from the view
// direction, up at the top of the screen, level at row height / 2.
CloudView EastView(float height, float pitch)
{
    CloudView view{};
    view.eye = {100, 200, 50};
    view.direction = {std::cos(pitch), 0, std::sin(pitch)};
    view.left = 10;
    view.width = 640;
    view.height = height;
    view.halfFov = std::numbers::pi_v<float> / 4.0f;
    view.aspect = 1.0f;
    view.viewProjection.m[3][3] = 4.0f;
    view.screenToWorld = [height, pitch](float x, float y) {
        const float up = pitch + (height / 2.0f - y) / height;
        return Vector3{std::cos(up), (x - 330.0f) / 640.0f, std::sin(up)};
    };
    view.fogRed = 10;
    view.fogGreen = 20;
    view.fogBlue = 30;
    view.fogOn = false;
    view.fogNear = 150;
    view.fogFar = 800;
    return view;
}

} // namespace

TEST(CloudLayerTest, Strip)
{
    CloudLayer clouds;
    clouds.mHeight = 2000.0f;
    clouds.mScale = 0.001f;
    clouds.mOffsetU = 0.5f;
    std::vector<ScreenVertex> strip;

    ASSERT_TRUE(clouds.BuildStrip(EastView(480, 0), strip));
    ASSERT_EQ(strip.size(), 14u); // 240 pixels: 7 rows
    EXPECT_FLOAT_EQ(strip[0].sx, 11.01f);
    EXPECT_FLOAT_EQ(strip[1].sx, 648.99f);
    EXPECT_FLOAT_EQ(strip[0].sy, 1.01f);
    EXPECT_FLOAT_EQ(strip[13].sy, 238.99f);
    for (const ScreenVertex& v : strip)
    {
        EXPECT_FLOAT_EQ(v.sz, 0.99f);
        EXPECT_FLOAT_EQ(v.rhw, 0.25f);
        EXPECT_EQ(v.color, 0xFF0A141Eu);
        EXPECT_EQ(v.specular, 0xFF0A141Eu); // no fog: opaque
    }
    // The top-left texture coordinates name a point along its ray that lies
    // on the sky sphere (centre 2000 - 100000 above the eye).
    const double a = 0.5 - 1.01 / 480.0;
    const double rx = std::cos(a), ry = (11.01 - 330.0) / 640.0, rz = std::sin(a);
    const double px = (strip[0].tu - 0.5) / 0.001 - 100.0;
    const double py = strip[0].tv / 0.001 - 200.0;
    EXPECT_NEAR(py / px, ry / rx, 1e-3);
    const double pz = px / rx * rz;
    const double below = pz - (2000.0 - 100000.0);
    EXPECT_NEAR(std::sqrt(px * px + py * py + below * below), 100000.0, 20.0);
    EXPECT_GT(pz, 1900.0);

    // A tall screen looking up fills the whole band: 75 rows, 150 vertices.
    ASSERT_TRUE(clouds.BuildStrip(EastView(2400, 1.0f), strip));
    EXPECT_EQ(strip.size(), 150u);

    // Looking straight down, or with the layer off, nothing.
    EXPECT_FALSE(clouds.BuildStrip(EastView(480, -1.5f), strip));
    EXPECT_TRUE(strip.empty());
    clouds.mHeight = -1.0f;
    EXPECT_FALSE(clouds.BuildStrip(EastView(480, 0), strip));
}

// With fog the far clouds fade: the horizon row is more transparent than
// the top row.
TEST(CloudLayerTest, StripFog)
{
    CloudLayer clouds;
    clouds.mHeight = 2000.0f;
    CloudView view = EastView(480, 0);
    view.fogOn = true;
    std::vector<ScreenVertex> strip;
    ASSERT_TRUE(clouds.BuildStrip(view, strip));
    EXPECT_GT(strip.front().specular >> 24, strip.back().specular >> 24);
    EXPECT_EQ(strip.front().specular & 0xFFFFFFu, 0x0A141Eu);
}
