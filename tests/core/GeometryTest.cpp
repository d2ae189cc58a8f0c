#include <gtest/gtest.h>

#include <cmath>

#include "MathTestSupport.h"
#include "core/BoundingBox.h"
#include "core/Geometry.h"
#include "core/MathConstants.h"
#include "core/Quat.h"

namespace {

TEST(GeometryTest, SegmentsIntersect)
{
    struct Case
    {
        Vector2 p1, p2, p3, p4;
        int expected;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},   // crossing
        {{0, 0}, {1, 0}, {1, 0}, {2, 5}, 1},   // touching at an end
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 2},   // collinear, overlapping
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 0},   // parallel apart
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, 0},   // collinear, boxes apart
        {{2, 2}, {0, 0}, {2, 0}, {0, 2}, 1},   // reversed directions
        {{0, 0}, {4, 0}, {1, 1}, {3, 3}, 0},   // boxes overlap, lines miss
        {{0, 0}, {4, 4}, {3, 0}, {3, 1}, 0},   // the line, not the segment, is crossed
        {{0, 0}, {0, 2}, {-1, 1}, {1, 1}, 1},  // vertical against horizontal
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentsIntersect(c.p1, c.p2, c.p3, c.p4), c.expected)
            << c.p1 << c.p2 << " against " << c.p3 << c.p4;
}

TEST(GeometryTest, IntersectSegments)
{
    Vector2 point(9, 9);
    float t = 9;
    EXPECT_EQ(IntersectSegments({0, 0}, {2, 0}, {1, -1}, {1, 1}, &point, &t), 1);
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(point, Vector2(1, 0));

    // The lines cross outside the first segment: point and t still written.
    EXPECT_EQ(IntersectSegments({0, 0}, {1, 0}, {2, -1}, {2, 1}, &point, &t), 0);
    EXPECT_EQ(t, 2.0f);
    EXPECT_EQ(point, Vector2(2, 0));

    // Outside the second segment only.
    EXPECT_EQ(IntersectSegments({0, 0}, {2, 0}, {1, 1}, {1, 3}, &point, &t), 0);
    EXPECT_EQ(t, 0.5f);

    // Parallel: nothing written.
    point = Vector2(9, 9);
    t = 9;
    EXPECT_EQ(IntersectSegments({0, 0}, {1, 0}, {0, 1}, {5, 1}, &point, &t), 2);
    EXPECT_EQ(point, Vector2(9, 9));
    EXPECT_EQ(t, 9.0f);
}

TEST(GeometryTest, PointSegmentDistanceSquared)
{
    EXPECT_EQ(PointSegmentDistanceSquared({1, 1}, {0, 0}, {2, 0}), 1.0f);
    EXPECT_EQ(PointSegmentDistanceSquared({3, 0}, {0, 0}, {2, 0}), 1.0f);
    EXPECT_EQ(PointSegmentDistanceSquared({-1, 0}, {0, 0}, {2, 0}), 1.0f);
    EXPECT_EQ(PointSegmentDistanceSquared({4, 4}, {0, 0}, {2, 0}), 20.0f);
    EXPECT_EQ(PointSegmentDistanceSquared({3, 4}, {1, 1}, {1, 1}), 13.0f);  // zero-length segment
    EXPECT_NEAR(PointSegmentDistanceSquared({0, 2}, {-1, -1}, {1, 1}), 2.0f, 1e-6f);
}

TEST(GeometryTest, ProjectPointOnLine)
{
    Vector2 foot;
    float t = 9;
    ProjectPointOnLine({1, 3}, {0, 0}, {4, 0}, &foot, &t);
    EXPECT_NEAR(t, 0.25f, 1e-5f);
    EXPECT_TRUE(Near2(foot, {1, 0}));

    ProjectPointOnLine({8, -2}, {0, 0}, {4, 0}, &foot, &t);  // beyond B: not clamped
    EXPECT_NEAR(t, 2.0f, 1e-5f);

    // P on A gives A and 0, whatever B is (even B = A).
    for (const Vector2& b : {Vector2(4, 0), Vector2(2, 2), Vector2(2, 2)})
    {
        ProjectPointOnLine({2, 2}, {2, 2}, b, &foot, &t);
        EXPECT_EQ(foot, Vector2(2, 2));
        EXPECT_EQ(t, 0.0f);
    }
}

TEST(GeometryTest, ProjectPointOnLineClamped)
{
    Vector2 foot;
    float t = 9;
    ProjectPointOnLineClamped({-3, 1}, {0, 0}, {10, 0}, &foot, &t, 0.1f, 0.9f);
    EXPECT_EQ(t, 0.1f);
    EXPECT_TRUE(Near2(foot, {1, 0}));
    ProjectPointOnLineClamped({30, 1}, {0, 0}, {10, 0}, &foot, &t, 0.1f, 0.9f);
    EXPECT_EQ(t, 0.9f);
    EXPECT_TRUE(Near2(foot, {9, 0}));
    ProjectPointOnLineClamped({5, 1}, {0, 0}, {10, 0}, &foot, &t, 0.1f, 0.9f);
    EXPECT_NEAR(t, 0.5f, 1e-5f);

    // P on A: the foot at tMin, t written as 0.
    ProjectPointOnLineClamped({0, 0}, {0, 0}, {10, 0}, &foot, &t, 0.1f, 0.9f);
    EXPECT_TRUE(Near2(foot, {1, 0}));
    EXPECT_EQ(t, 0.0f);
}

TEST(GeometryTest, LinesAndPlanes)
{
    Vector3 result;
    float t = 9;
    // The plane z = 2 is N = (0, 0, 1), d = -2.
    EXPECT_EQ(IntersectLinePlane(&result, {1, 1, 0}, {0, 0, 4}, {0, 0, 1}, -2, &t), &result);
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(result, Vector3(1, 1, 2));

    t = 9;
    IntersectLinePlane(&result, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}, -2, &t);  // parallel
    EXPECT_EQ(result, Vector3(1, 1, 0));
    EXPECT_EQ(t, 9.0f);

    EXPECT_EQ(ClosestPointOnLine(&result, {3, 5, 0}, {0, 0, 0}, {2, 0, 0}, &t), &result);
    EXPECT_TRUE(Near3(result, {3, 0, 0}));
    EXPECT_NEAR(t, 1.5f, 1e-5f);
    t = 9;
    ClosestPointOnLine(&result, {3, 5, 0}, {1, 2, 3}, {0.00005f, 0, -0.00005f}, &t);
    EXPECT_EQ(result, Vector3(1, 2, 3));
    EXPECT_EQ(t, 9.0f);

    EXPECT_EQ(TripleProduct(Vector3::kXAxis, Vector3::kYAxis, Vector3::kZAxis), 1.0f);
    EXPECT_EQ(TripleProduct({1, 2, 3}, {4, 5, 6}, {7, 8, 10}), -3.0f);
}

TEST(GeometryTest, RaySphere)
{
    float t1 = 0, t2 = 0;
    EXPECT_TRUE(IntersectRaySphere({-10, 0, 0}, {1, 0, 0}, {0, 0, 0}, 2, &t1, &t2));
    EXPECT_NEAR(t1, 8.0f, 1e-3f);
    EXPECT_NEAR(t2, 12.0f, 1e-3f);

    // From the centre: the exit ahead first, the entry behind second.
    EXPECT_TRUE(IntersectRaySphere({0, 0, 0}, {2, 0, 0}, {0, 0, 0}, 3, &t1, &t2));
    EXPECT_NEAR(t1, 1.5f, 1e-4f);
    EXPECT_NEAR(t2, -1.5f, 1e-4f);

    EXPECT_FALSE(IntersectRaySphere({10, 0, 0}, {1, 0, 0}, {0, 0, 0}, 2, &t1, &t2));  // behind
    t1 = t2 = 9;
    EXPECT_FALSE(IntersectRaySphere({-10, 5, 0}, {1, 0, 0}, {0, 0, 0}, 2, &t1, &t2));  // miss
    EXPECT_EQ(t1, 9.0f);
    EXPECT_EQ(t2, 9.0f);
}

TEST(GeometryTest, RayBox)
{
    const BoundingBox unit({0, 0, 0}, {1, 1, 1});
    const Quat none;
    const Vector3 one(1, 1, 1);
    float tNear = 0, tFar = 0;
    EXPECT_TRUE(IntersectRayBox({-5, 0.5f, 0.5f}, {1, 0, 0}, unit, {0, 0, 0}, none, one, &tNear, &tFar));
    EXPECT_EQ(tNear, 5.0f);
    EXPECT_EQ(tFar, 6.0f);
    EXPECT_FALSE(IntersectRayBox({-5, 2, 0.5f}, {1, 0, 0}, unit, {0, 0, 0}, none, one, &tNear, &tFar));
    EXPECT_FALSE(IntersectRayBox({0.5f, 0.5f, 0.5f}, {0, 0, 0}, unit, {0, 0, 0}, none, one, &tNear, &tFar));

    // A box behind the origin is not rejected: both values negative.
    EXPECT_TRUE(IntersectRayBox({5, 0.5f, 0.5f}, {1, 0, 0}, unit, {0, 0, 0}, none, one, &tNear, &tFar));
    EXPECT_EQ(tNear, -5.0f);
    EXPECT_EQ(tFar, -4.0f);

    // Scaled to 3 x 2 x 1, turned a quarter about Z (local x becomes world
    // y, local y world -x) and placed at x 12: world x 10..12, y 0..3.
    const BoundingBox box({0, 0, 0}, {1, 1, 1});
    const Quat turn(Vector3::kZAxis, kHalfPi);
    EXPECT_TRUE(IntersectRayBox({0, 1.5f, 0.5f}, {2, 0, 0}, box, {12, 0, 0}, turn, {3, 2, 1}, &tNear, &tFar));
    EXPECT_NEAR(tNear, 5.0f, 1e-4f);  // parameters in units of D
    EXPECT_NEAR(tFar, 6.0f, 1e-4f);
    EXPECT_FALSE(IntersectRayBox({0, -1.5f, 0.5f}, {2, 0, 0}, box, {12, 0, 0}, turn, {3, 2, 1}, &tNear, &tFar));

    // A diagonal ray through the corner region.
    EXPECT_TRUE(IntersectRayBox({-1, -1, 0.5f}, {1, 1, 0}, unit, {0, 0, 0}, none, one, &tNear, &tFar));
    EXPECT_EQ(tNear, 1.0f);
    EXPECT_EQ(tFar, 2.0f);
    EXPECT_FALSE(IntersectRayBox({-1, -3, 0.5f}, {1, 1, 0}, unit, {0, 0, 0}, none, one, &tNear, &tFar));
}

}  // namespace
