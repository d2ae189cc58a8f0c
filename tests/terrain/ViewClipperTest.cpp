/*
 * Checks how an outline in homogeneous coordinates is cut to a box whose bounds are multiplied by
 * each point's w. A helper copies the outline into a working buffer, runs the clipper and returns
 * its verdict with the points that remain. The cases run from outlines that need no cut, through
 * ones lying wholly beyond a plane, to ones that gain new points where edges cross a plane.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "terrain/ViewClipper.h"

namespace {

using Point = ViewClipper::Point;

struct ClipResult
{
    bool kept = false;
    std::vector<Point> points;
};

ClipResult Clip(const ViewClipper& clipper, std::vector<Point> outline)
{
    // Both buffers get kExtraPoints of spare room, because cutting off a corner replaces one point
    // with two and the outline can grow.
    std::vector<Point> a(outline.size() + ViewClipper::kExtraPoints);
    std::vector<Point> b(outline.size() + ViewClipper::kExtraPoints);
    std::copy(outline.begin(), outline.end(), a.begin());
    int32_t countA = static_cast<int32_t>(outline.size());
    // Not a valid count: ClipPolygon has to set it even when it drops the outline, since the copy
    // below uses it as its length. For a dropped outline that length must be 0.
    int32_t countB = -1;
    ClipResult result;
    result.kept = clipper.ClipPolygon(countA, a.data(), countB, b.data());
    result.points.assign(b.begin(), b.begin() + countB);
    return result;
}

// The bounds come in pairs for x, y and z: x and y from -w to w, z from 0 to w.
const ViewClipper kDevice(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f);

TEST(ViewClipperTest, OutlineInsideComesBackUnchanged)
{
    // w = 2 scales the box: x = 1.5 lies inside.
    const std::vector<Point> outline = {
        {{-0.5f, -0.5f, 0.5f, 1.0f}}, {{1.5f, -0.5f, 0.5f, 2.0f}}, {{0.5f, 0.5f, 0.25f, 1.0f}}};
    const ClipResult result = Clip(kDevice, outline);
    ASSERT_TRUE(result.kept);
    // Exact equality, so the order, the starting point and the bits must all survive.
    EXPECT_EQ(result.points, outline);
}

TEST(ViewClipperTest, OutlineBeyondOnePlaneIsDropped)
{
    struct Case
    {
        const char* name;
        std::vector<Point> outline;
    };
    // Each outline lies wholly outside one plane. Some points miss by little, such as z = -0.1
    // against 0 and z = 1.1 against 1.
    const Case cases[] = {
        {"west", {{{-3.0f, 0.0f, 0.5f, 1.0f}}, {{-2.0f, 0.0f, 0.5f, 1.0f}}, {{-2.0f, 0.5f, 0.5f, 1.0f}}}},
        {"north", {{{0.0f, 2.0f, 0.5f, 1.0f}}, {{0.5f, 3.0f, 0.5f, 1.0f}}, {{0.0f, 3.0f, 0.5f, 1.0f}}}},
        {"behind", {{{0.0f, 0.0f, -0.5f, 1.0f}}, {{0.5f, 0.0f, -0.5f, 1.0f}}, {{0.0f, 0.5f, -0.1f, 1.0f}}}},
        {"beyond far", {{{0.0f, 0.0f, 1.5f, 1.0f}}, {{0.5f, 0.0f, 2.0f, 1.0f}}, {{0.0f, 0.5f, 1.1f, 1.0f}}}},
    };
    for (const Case& c : cases) {
        const ClipResult result = Clip(kDevice, c.outline);
        EXPECT_FALSE(result.kept) << c.name;
        EXPECT_TRUE(result.points.empty()) << c.name;
    }
}

TEST(ViewClipperTest, CornerBeyondXMaxBecomesTwoPointsOnThePlane)
{
    const ClipResult result =
        Clip(kDevice, {{{0.0f, -0.5f, 0.5f, 1.0f}}, {{3.0f, 0.0f, 0.5f, 1.0f}}, {{0.0f, 0.5f, 0.5f, 1.0f}}});
    ASSERT_TRUE(result.kept);
    // The two corners inside stay and the third gives way to two crossings.
    ASSERT_EQ(result.points.size(), 4u);
    int onPlane = 0;
    for (const Point& p : result.points) {
        EXPECT_LE(p[0], p[3] + 1e-6f);
        if (std::abs(p[0] - p[3]) < 1e-6f) {
            ++onPlane;
            // Crossings of the edges from (0, -0.5) and (0, 0.5) at a third of the way.
            EXPECT_NEAR(std::abs(p[1]), 0.5f - 0.5f / 3.0f, 1e-5f);
        }
    }
    EXPECT_EQ(onPlane, 2);
}

TEST(ViewClipperTest, PointOnAPlaneIsKeptWithoutACrossing)
{
    // The first point has x equal to w. The bound counts as inside, so no crossing is added and no
    // point is doubled.
    const std::vector<Point> outline = {
        {{1.0f, 0.0f, 0.5f, 1.0f}}, {{-0.5f, 0.5f, 0.5f, 1.0f}}, {{-0.5f, -0.5f, 0.5f, 1.0f}}};
    const ClipResult result = Clip(kDevice, outline);
    ASSERT_TRUE(result.kept);
    EXPECT_EQ(result.points, outline);
}

TEST(ViewClipperTest, ScreenBoxScalesWithW)
{
    const ViewClipper screen(0.0f, 640.0f, 0.0f, 480.0f, 0.0f, 1.0f);
    // A quad from -100 to 700 in x at w = 1 is cut to 0 .. 640.
    const ClipResult result = Clip(screen, {{{-100.0f, 10.0f, 0.1f, 1.0f}},
                                            {{700.0f, 10.0f, 0.1f, 1.0f}},
                                            {{700.0f, 100.0f, 0.1f, 1.0f}},
                                            {{-100.0f, 100.0f, 0.1f, 1.0f}}});
    ASSERT_TRUE(result.kept);
    // Each side plane removes two corners and adds two crossings, so the quad still has four
    // points.
    ASSERT_EQ(result.points.size(), 4u);
    float minX = 1e9f;
    float maxX = -1e9f;
    for (const Point& p : result.points) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
    }
    EXPECT_FLOAT_EQ(minX, 0.0f);
    EXPECT_FLOAT_EQ(maxX, 640.0f);
}

} // namespace
