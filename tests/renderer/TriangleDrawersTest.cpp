// The software span drawers: fill rule, depth, colour key, texture wrap,
// modulation, bounds, and a reference image per drawer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "GoldenImage.h"
#include "PixelSurface.h"
#include "RasterTestSupport.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/TriangleDrawers.h"

using namespace raster_test;

namespace {

constexpr uint16_t kBackground = 0x18E3;

// A texture of one texel value.
std::unique_ptr<PixelSurface> FlatTexture(uint16_t value, DWORD size = 4)
{
    auto texture = std::make_unique<PixelSurface>(size, size);
    texture->Fill(value);
    return texture;
}

} // namespace

TEST(TriangleDrawers, EachDrawerMatchesItsReferenceImage)
{
    const struct
    {
        const char* name;
        uint32_t mask;
    } drawers[] = {
        {"Drawer0_Default", 8},        {"Drawer0_DefaultKeyed", 9}, {"Drawer1_Textured", 0},
        {"Drawer2_Keyed", 1},          {"Drawer3_ZTest", 16},       {"Drawer4_ZBuffer", 48},
        {"Drawer5_ZBufferKeyed", 49},  {"Drawer6_Modulated565", 56}, {"Drawer7_ModulatedKeyed565", 57},
        {"Drawer8_Modulated555", 184}, {"Drawer9_ModulatedKeyed555", 185},
    };
    for (const auto& d : drawers) {
        SCOPED_TRACE(d.name);
        RasterScene scene;
        // Far on the left half, a nearer wall on the right half.
        for (int y = 0; y < 32; ++y)
            for (int x = 16; x < 32; ++x)
                scene.depth.At(x, y) = 0x6000;
        SetMask(scene.rasterizer, d.mask);
        scene.Draw(V(2.0f, 1.0f, 0.1f, 0.0f, 0.0f, 0xFFFF0000u), V(30.0f, 6.4f, 0.9f, 2.0f, 0.25f, 0xFF00FF00u),
                   V(8.3f, 29.0f, 0.5f, 0.5f, 1.5f, 0xFFFFFFFFu));
        scene.Draw(V(29.5f, 14.2f, 0.3f, -0.75f, 0.1f, 0xFF0000FFu), V(20.3f, 31.0f, 0.2f, 0.2f, 0.9f, 0xFFFFFF00u),
                   V(12.7f, 18.6f, 0.6f, -0.3f, -0.5f, 0xFF808080u));
        golden::Check(d.name, 32, 32, scene.target.Rows(), (d.mask & SoftwareRasterizer::kRasterTarget555) != 0);
    }
}

TEST(TriangleDrawers, TriangleBetweenTwoScanlinesDrawsNothing)
{
    RasterScene scene;
    scene.Draw(V(1.0f, 3.2f), V(20.0f, 3.5f), V(5.0f, 3.8f));
    EXPECT_EQ(scene.DrawnCount(), 0);
}

TEST(TriangleDrawers, SpansCoverLeftInclusiveRightExclusiveAndBothRowEnds)
{
    RasterScene scene;
    scene.texture = FlatTexture(0x1234);
    scene.rasterizer.SetTexture(scene.texture.get());
    // Rows 2..6 inclusive (the bottom vertex's row is drawn), columns 3..9.
    scene.Draw(V(3.0f, 2.0f), V(10.0f, 2.0f), V(10.0f, 6.0f));
    scene.Draw(V(3.0f, 2.0f), V(10.0f, 6.0f), V(3.0f, 6.0f));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = y >= 2 && y <= 6 && x >= 3 && x < 10;
            EXPECT_EQ(scene.target.At(x, y), inside ? 0x1234 : kBackground) << x << "," << y;
        }
}

TEST(TriangleDrawers, TwoTrianglesSharingAnEdgeCoverEachPixelOnce)
{
    // Every pixel of the quad is drawn by exactly one of the two triangles
    // (the shared edge is diagonal, so no row lies on it).
    RasterScene first, second;
    const ScreenVertex a = V(1.3f, 0.7f), b = V(27.6f, 4.2f), c = V(22.1f, 29.4f), d = V(3.8f, 25.5f);
    first.Draw(a, b, c);
    second.Draw(a, c, d);
    int overlaps = 0;
    int covered = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool one = first.target.At(x, y) != kBackground;
            const bool two = second.target.At(x, y) != kBackground;
            overlaps += one && two;
            covered += one || two;
        }
    EXPECT_EQ(overlaps, 0);
    EXPECT_GT(covered, 400);
}

TEST(TriangleDrawers, MiddleVertexOnAScanlineUsesTheUpperEdgeThere)
{
    RasterScene scene;
    scene.texture = FlatTexture(0x0001);
    scene.rasterizer.SetTexture(scene.texture.get());
    // Middle vertex exactly on row 10 at x 2: the left edge there is the
    // upper one (ending at x 2), from row 11 the lower one.
    scene.Draw(V(10.0f, 0.0f), V(2.0f, 10.0f), V(20.0f, 20.0f));
    EXPECT_EQ(scene.target.At(2, 10), 0x0001);
    EXPECT_EQ(scene.target.At(1, 10), kBackground);
    // Row 11 starts on the lower edge: x = 2 + 18 / 10 = 3.8 -> 4.
    EXPECT_EQ(scene.target.At(3, 11), kBackground);
    EXPECT_EQ(scene.target.At(4, 11), 0x0001);
}

TEST(TriangleDrawers, DepthEqualFailsAndKeyedTexelsDifferInDepthWrite)
{
    {
        RasterScene scene;
        SetMask(scene.rasterizer, 48);
        const uint16_t stored = static_cast<uint16_t>(std::lrint(0.5f * 65535.0f * 32768.0f) >> 15);
        scene.depth.Fill(stored);
        scene.Draw(V(0, 0, 0.5f), V(32, 0, 0.5f), V(0, 32, 0.5f));
        EXPECT_EQ(scene.DrawnCount(), 0);
        scene.depth.Fill(static_cast<uint16_t>(stored + 1));
        scene.Draw(V(0, 0, 0.5f), V(32, 0, 0.5f), V(0, 32, 0.5f));
        EXPECT_GT(scene.DrawnCount(), 0);
    }
    // A texture made of the key colour only: D5 leaves the depth alone, D7
    // (depth before the key) writes it, neither writes a pixel.
    for (uint32_t mask : {49u, 57u}) {
        RasterScene scene;
        scene.texture = FlatTexture(kKeyTexel);
        scene.rasterizer.SetTexture(scene.texture.get());
        SetMask(scene.rasterizer, mask);
        scene.Draw(V(0, 0, 0.25f), V(32, 0, 0.25f), V(0, 32, 0.25f));
        EXPECT_EQ(scene.DrawnCount(), 0) << mask;
        EXPECT_EQ(scene.depth.At(2, 2), mask == 49u ? 0xFFFF : 16383) << mask;
    }
}

TEST(TriangleDrawers, TextureCoordinatesWrap)
{
    RasterScene scene;
    // u from -1 to 1 over 16 pixels on an 8-texel texture: pixel i shows
    // column (i - 8) mod 8 = i mod 8; v fixed at row 1 (0.15 * 8 = 1.2).
    scene.Draw(V(0, 4, 0.5f, -1.0f, 0.15f), V(16, 4, 0.5f, 1.0f, 0.15f), V(16, 6, 0.5f, 1.0f, 0.15f));
    scene.Draw(V(0, 4, 0.5f, -1.0f, 0.15f), V(16, 6, 0.5f, 1.0f, 0.15f), V(0, 6, 0.5f, -1.0f, 0.15f));
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(scene.target.At(x, 5), scene.texture->At(x % 8, 1)) << x;
}

TEST(TriangleDrawers, ModulationNeverBrightens)
{
    RasterScene scene;
    scene.texture = FlatTexture(0xFFFF);
    scene.rasterizer.SetTexture(scene.texture.get());
    SetMask(scene.rasterizer, 56);
    // Full red, half green, no blue.
    const uint32_t color = 0xFFFF8000u;
    scene.Draw(V(0, 0, 0.5f, 0, 0, color), V(32, 0, 0.5f, 0, 0, color), V(0, 32, 0.5f, 0, 0, color));
    const uint16_t p = scene.target.At(2, 2);
    EXPECT_EQ(p >> 11, (31 * 31) >> 5);            // 30
    EXPECT_EQ((p >> 5) & 63, (63 * 32) >> 6);      // 31
    EXPECT_EQ(p & 31, 0);
}

TEST(TriangleDrawers, SpansStayInsideTheTargetRowsAndColumns)
{
    // A pitch wider than the width leaves padding columns that must stay
    // untouched; the triangle reaches past every side.
    RasterScene scene(20, 12, 26);
    for (uint16_t& p : scene.target.pixels)
        p = 0xDEAD;
    for (DWORD y = 0; y < 12; ++y)
        for (DWORD x = 0; x < 20; ++x)
            scene.target.At(static_cast<int>(x), static_cast<int>(y)) = kBackground;
    for (uint32_t mask : {0u, 48u, 57u}) {
        SetMask(scene.rasterizer, mask);
        scene.depth.Fill(0xFFFF);
        scene.Draw(V(-30.0f, -7.0f, 0.2f, 0.0f, 0.0f), V(45.0f, 3.0f, 0.2f, 3.0f, 0.0f),
                   V(-12.0f, 30.0f, 0.2f, 0.0f, 3.0f));
        // Entirely left of the target: a negative right end draws nothing.
        scene.Draw(V(-30.0f, 0.0f), V(-2.0f, 0.0f), V(-2.0f, 11.0f));
    }
    for (DWORD y = 0; y < 12; ++y)
        for (DWORD x = 20; x < 26; ++x)
            EXPECT_EQ(scene.target.At(static_cast<int>(x), static_cast<int>(y)), 0xDEAD) << x << "," << y;
    EXPECT_EQ(scene.target.pixels.back(), 0xDEAD);
    // Column 0 and the last column are both reached.
    EXPECT_NE(scene.target.At(0, 5), kBackground);
    EXPECT_NE(scene.target.At(19, 2), kBackground);
}

TEST(TriangleDrawers, ClippedSpanKeepsItsTextureMapping)
{
    // The same triangle drawn whole and shifted half off the left side: the
    // visible columns show the same texels.
    RasterScene whole(64, 8), cut(64, 8);
    whole.Draw(V(10, 0, 0.5f, 0, 0.1f), V(42, 0, 0.5f, 4, 0.1f), V(42, 8, 0.5f, 4, 0.1f));
    cut.Draw(V(-6, 0, 0.5f, 0, 0.1f), V(26, 0, 0.5f, 4, 0.1f), V(26, 8, 0.5f, 4, 0.1f));
    for (int x = 0; x < 26; ++x)
        EXPECT_EQ(cut.target.At(x, 0), whole.target.At(x + 16, 0)) << x;
}

TEST(TriangleDrawers, BadVerticesDrawNothingAndWriteNothingOutside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ScreenVertex cases[][3] = {
        {V(nan, 1, 0.5f), V(10, 1, 0.5f), V(5, 9, 0.5f)},
        {V(1, nan, 0.5f), V(10, 1, 0.5f), V(5, 9, 0.5f)},
        {V(1, 1, 0.5f), V(inf, 1, 0.5f), V(5, 9, 0.5f)},
        {V(1, 1, 0.5f), V(10, 1, 0.5f), V(5, -inf, 0.5f)},
        // Huge but finite: only the visible part is walked.
        {V(-1e30f, -1e30f, 0.5f), V(1e30f, -1e30f, 0.5f), V(0, 1e30f, 0.5f)},
        // Degenerate: all three on one point, on one row, on one column.
        {V(5, 5), V(5, 5), V(5, 5)},
        {V(1, 5), V(9, 5), V(20, 5)},
        {V(7, 1), V(7, 9), V(7, 20)},
    };
    for (uint32_t mask : {0u, 16u, 49u, 56u, 185u}) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            RasterScene scene(16, 16, 18);
            for (DWORD y = 0; y < 16; ++y)
                for (DWORD x = 16; x < 18; ++x)
                    scene.target.At(static_cast<int>(x), static_cast<int>(y)) = 0;
            scene.target.pixels.back() = 0xBEEF;
            SetMask(scene.rasterizer, mask);
            ScreenVertex a = cases[i][0], b = cases[i][1], c = cases[i][2];
            a.tu = 1e20f;   // texture coordinates far out of range wrap
            b.sz = nan;
            scene.Draw(a, b, c);
            for (DWORD y = 0; y < 16; ++y)
                for (DWORD x = 16; x < 18; ++x)
                    ASSERT_EQ(scene.target.At(static_cast<int>(x), static_cast<int>(y)), 0) << mask << " " << i;
            ASSERT_EQ(scene.target.pixels.back(), 0xBEEF);
            if (i < 4) {
                EXPECT_EQ(scene.DrawnCount(), 0) << mask << " " << i;
            }
        }
    }
}

TEST(TriangleDrawers, TexturesOfOneTexelAndOddSizesStayInside)
{
    for (DWORD size : {1u, 3u}) {
        RasterScene scene;
        scene.texture = std::make_unique<PixelSurface>(size, size);
        scene.texture->Fill(0x0F0F);
        scene.rasterizer.SetTexture(scene.texture.get());
        scene.Draw(V(0, 0, 0.5f, -3.0f, -2.0f), V(32, 0, 0.5f, 5.0f, 0.0f), V(0, 32, 0.5f, 0.0f, 7.0f));
        EXPECT_EQ(scene.target.At(1, 1), 0x0F0F);
    }
}
