// The software device's rasteriser on its own: the fused loops and the
// general pixel stages agree on the pixels, the depth buffer and the count
// of pixels written, for every depth mode of the fused loops, with spans
// longer than a chunk, spans of a pixel or two and a clip rectangle inside
// the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ddraw/D3D.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/ddraw/RasterTexture.h"
#include "platform/ddraw/Rasterizer.h"

namespace raster_paths_test {

constexpr int kWidth = 203;
constexpr int kHeight = 97;

struct Frame
{
    std::vector<uint16_t> color = std::vector<uint16_t>(kWidth * kHeight, 0x1234);
    std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight, 0xC000);
    uint64_t written = 0;
};

RasterVertex Vertex(float x, float y, float z, float r, float g, float b, float fog)
{
    return RasterVertex{x, y, z, 1.0f, r, g, b, 255.0f, 0.0f, 0.0f, 0.0f, fog, 0.0f, 0.0f};
}

// Overlapping triangles: wide ones (rows far longer than 64 pixels), thin
// slivers and one reaching past every side of the clip rectangle.
const std::vector<RasterVertex>& Triangles()
{
    static const std::vector<RasterVertex> triangles = {
        Vertex(-20.0f, 5.3f, 0.3f, 255.0f, 10.0f, 40.0f, 255.0f),
        Vertex(230.0f, 12.7f, 0.9f, 20.0f, 250.0f, 90.0f, 0.0f),
        Vertex(90.4f, 120.0f, 0.6f, 128.0f, 128.0f, 255.0f, 130.0f),

        Vertex(3.5f, 40.2f, 0.1f, 255.0f, 255.0f, 255.0f, 255.0f),
        Vertex(190.0f, 44.9f, 0.95f, 0.0f, 0.0f, 0.0f, 200.0f),
        Vertex(150.2f, 47.1f, 0.5f, 90.0f, 200.0f, 30.0f, 20.0f),

        Vertex(60.1f, 2.0f, 0.05f, 250.0f, 250.0f, 0.0f, 255.0f),
        Vertex(61.9f, 95.0f, 0.05f, 0.0f, 250.0f, 250.0f, 255.0f),
        Vertex(60.6f, 95.5f, 0.05f, 250.0f, 0.0f, 250.0f, 0.0f),

        Vertex(120.0f, 30.0f, 0.7f, 10.0f, 20.0f, 30.0f, 100.0f),
        Vertex(124.0f, 33.0f, 0.2f, 200.0f, 100.0f, 50.0f, 255.0f),
        Vertex(118.0f, 36.0f, 0.4f, 60.0f, 160.0f, 250.0f, 50.0f),
    };
    return triangles;
}

Frame Draw(const RasterState& state)
{
    Frame frame;
    RasterTarget target;
    target.pixels = reinterpret_cast<uint8_t*>(frame.color.data());
    target.pitch = kWidth * 2;
    target.width = kWidth;
    target.height = kHeight;
    EXPECT_TRUE(RasterTexture::DescribeChannels(PixelFormat::Rgb565(), &target.channels));
    target.rgb565 = true;
    target.depth = reinterpret_cast<uint8_t*>(frame.depth.data());
    target.depthPitch = kWidth * 2;
    target.depthBytes = 2;
    target.clipLeft = 3;
    target.clipTop = 2;
    target.clipRight = kWidth - 5;
    target.clipBottom = kHeight - 4;
    Rasterizer rasterizer;
    EXPECT_TRUE(rasterizer.Begin(target, state, nullptr));
    const std::vector<RasterVertex>& triangles = Triangles();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        rasterizer.DrawTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
    frame.written = rasterizer.PixelsWritten();
    return frame;
}

TEST(RasterizerPathsTest, FusedLoopsAgreeWithTheGeneralStages)
{
    struct Case
    {
        const char* name;
        bool zTest;
        bool zWrite;
        bool fog;
    };
    const Case cases[] = {
        {"test and write", true, true, true},
        {"test only", true, false, true},
        {"no depth", false, false, true},
        {"test and write, no fog", true, true, false},
    };
    for (const Case& c : cases) {
        RasterState state;
        state.zTest = c.zTest;
        state.zWrite = c.zWrite;
        state.zFunc = D3DCMP_LESSEQUAL;
        state.fog = c.fog;
        state.fogRed = 200;
        state.fogGreen = 180;
        state.fogBlue = 40;
        const Frame fused = Draw(state);
        // An alpha test that always passes takes the general stages.
        state.alphaTest = true;
        state.alphaFunc = D3DCMP_ALWAYS;
        const Frame general = Draw(state);
        EXPECT_GT(general.written, 5000u) << c.name;
        EXPECT_EQ(fused.written, general.written) << c.name;
        EXPECT_TRUE(fused.color == general.color) << c.name;
        EXPECT_TRUE(fused.depth == general.depth) << c.name;
    }
}

} // namespace raster_paths_test
