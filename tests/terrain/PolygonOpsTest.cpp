/*
 * Pins down the geometry that pathfinding builds on: segment crossings, winding, duplicate
 * removal, vertex offsets, union, subtraction and containment, then the text and binary forms of a
 * polygon and of a tree of polygons. Inputs come from the Box, Closed and Open helpers, which
 * compute the derived values before a polygon is used. Results are checked corner by corner in a
 * fixed order, so a correct outline that starts at another corner fails. The reading tests also
 * feed damaged input and expect a failed stream, an empty polygon and one log entry for each
 * failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/RBTree.h"
#include "fixtures/LogCapture.h"
#include "terrain/PathFixtures.h"
#include "terrain/PathGraph.h"

using pathtest::Box;
using pathtest::Closed;
using pathtest::Open;

namespace {

// Compares count, order and starting corner, with 0.001 of slack per coordinate. A closed outline
// has to list its repeated first point too, so a box needs five points here.
bool SamePoints(const Polygon& polygon, std::initializer_list<Vector2> points)
{
    if (polygon.mPoints.mCount != static_cast<int32_t>(points.size()))
        return false;
    int32_t i = 0;
    for (const Vector2& p : points) {
        if (std::fabs(polygon.mPoints.mData[i].x - p.x) > 1e-3f || std::fabs(polygon.mPoints.mData[i].y - p.y) > 1e-3f)
            return false;
        ++i;
    }
    return true;
}

// Sums the cross products of neighbouring points and halves the total: positive for
// counter-clockwise, negative for clockwise. There is no wrap from the last point to the first, so
// the outline must already be closed. Box(0, 0, 10, 10) gives 100.
float SignedArea(const Polygon& polygon)
{
    float area = 0.0f;
    for (int32_t i = 0; i + 1 < polygon.mPoints.mCount; ++i) {
        const Vector2& a = polygon.mPoints.mData[i];
        const Vector2& b = polygon.mPoints.mData[i + 1];
        area += a.x * b.y - b.x * a.y;
    }
    return 0.5f * area;
}

} // namespace

TEST(PolygonOpsTest, SegmentsCrossResults)
{
    struct Case
    {
        Vector2 p1, p2, q1, q2;
        int result;
        float t;
    };
    // The result is 0 for no contact, 1 for a single crossing and 2 for a collinear overlap. In
    // the second case the crossing (5, 0) lies 5 of 20 units up from q1, so t is 0.25. In the last
    // one the lines meet at (5, 5), which is t = 1.25 on the second segment and therefore no hit.
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, 0.5f},   // an X
        {{0, 0}, {10, 0}, {5, -5}, {5, 15}, 1, 0.25f},   // t along the second segment
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, 2, 0.0f},     // collinear, overlapping
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, 0, 0.0f},     // parallel, apart
        {{0, 0}, {10, 0}, {20, -5}, {20, 5}, 0, 0.0f},   // boxes apart
        {{0, 0}, {10, 10}, {10, 0}, {6, 4}, 0, 0.0f},    // lines cross beyond q2
    };
    for (const Case& c : cases) {
        Vector2 point(-1, -1);
        float t = -1.0f;
        EXPECT_EQ(SegmentsCross(c.p1, c.p2, c.q1, c.q2, point, t), c.result) << c.q1.x << "," << c.q1.y;
        // The point and t are compared for a single crossing alone; for 0 and 2 the test makes no
        // demand on them.
        if (c.result == 1) {
            EXPECT_NEAR(t, c.t, 1e-5f);
            EXPECT_NEAR(point.x, c.q1.x + (c.q2.x - c.q1.x) * c.t, 1e-4f);
        }
    }
}

TEST(PolygonOpsTest, OrientationAndDuplicates)
{
    Polygon clockwise = Closed({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_FALSE(clockwise.IsCounterClockwise());
    clockwise.MakeCounterClockwise();
    EXPECT_TRUE(clockwise.IsCounterClockwise());
    EXPECT_GT(SignedArea(clockwise), 0.0f);

    // A clockwise triangle of 4 points is reversed; 3 points are left alone.
    Polygon triangle = Closed({{0, 0}, {0, 10}, {10, 0}});
    // The closing point equals the first, so reversing the whole list keeps (0, 0) in front and
    // swaps the two corners between.
    triangle.MakeCounterClockwise();
    EXPECT_TRUE(SamePoints(triangle, {{0, 0}, {10, 0}, {0, 10}, {0, 0}}));
    Polygon three = Open({{0, 0}, {0, 10}, {10, 0}});
    three.MakeCounterClockwise();
    EXPECT_TRUE(SamePoints(three, {{0, 0}, {0, 10}, {10, 0}}));

    // P, P, Q, R, P keeps both leading copies of P.
    Polygon duplicates = Open({{1, 1}, {1, 1}, {5, 1}, {5, 5}, {1, 1}});
    duplicates.RemoveDuplicatePoints();
    EXPECT_TRUE(SamePoints(duplicates, {{1, 1}, {1, 1}, {5, 1}, {5, 5}, {1, 1}}));
    Polygon later = Open({{1, 1}, {5, 1}, {5, 1.00005f}, {5, 5}, {5, 5}, {1, 1}});
    // Points 0.00005 apart count as the same, and so does the exact repeat of (5, 5). The closing
    // (1, 1) survives although it equals the first point, so the outline stays closed.
    later.RemoveDuplicatePoints();
    EXPECT_TRUE(SamePoints(later, {{1, 1}, {5, 1}, {5, 5}, {1, 1}}));
}

TEST(PolygonOpsTest, CrossingsAndOffsets)
{
    const Polygon square = Box(0, 0, 10, 10);
    float t = 0.0f;
    int32_t edge = -1;
    Vector2 point;
    // The segment meets the bottom edge at t = 0.25 and the top edge at 0.75; the smaller one is
    // reported. Edge i starts at point i, so the bottom is 0 and the left side is 3.
    ASSERT_TRUE(square.NearestCrossing({5, -5}, {5, 15}, t, edge, point));
    EXPECT_EQ(edge, 0);
    EXPECT_NEAR(t, 0.25f, 1e-5f);
    // Through a corner both edges give the same parameter: the higher edge stays.
    ASSERT_TRUE(square.NearestCrossing({-5, -5}, {5, 5}, t, edge, point));
    EXPECT_EQ(edge, 3);
    // A segment that lies wholly inside touches no edge, so there is no crossing to report.
    EXPECT_FALSE(square.NearestCrossing({2, 2}, {8, 8}, t, edge, point));

    // Contacts at the ends of a-b do not count; a crossing in the middle does.
    EXPECT_FALSE(square.CrossesBoundary({10, 5}, {20, 5}));
    EXPECT_FALSE(square.CrossesBoundary({5, 5}, {10, 5}));
    EXPECT_TRUE(square.CrossesBoundary({5, 5}, {15, 5}));

    // Offsets: into an outer area, out of an obstacle.
    Polygon outer = Box(0, 0, 10, 10);
    outer.mIsOuter = 1;
    // The shift runs along the corner's diagonal, so a distance of sqrt(2) moves a right-angled
    // corner by 1 in x and 1 in y. mIsOuter decides the side: (0, 0) goes in to (1, 1), while (10,
    // 10) of the obstacle goes out to (11, 11).
    const Vector2 in = outer.OffsetVertex(0, std::sqrt(2.0f));
    EXPECT_NEAR(in.x, 1.0f, 1e-4f);
    EXPECT_NEAR(in.y, 1.0f, 1e-4f);
    const Vector2 out = square.OffsetVertex(2, std::sqrt(2.0f));
    EXPECT_NEAR(out.x, 11.0f, 1e-4f);
    EXPECT_NEAR(out.y, 11.0f, 1e-4f);

    // Interior angle: convex corner needs both sides, a reflex one either.
    EXPECT_TRUE(square.IsDirectionInsideAngle(0, {0.7071f, 0.7071f}));
    EXPECT_FALSE(square.IsDirectionInsideAngle(0, {-0.7071f, 0.7071f}));
    const Polygon l = Closed({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
    // Corner 3 is the inward corner (10, 10). Going left leads into the body of the L, going up
    // runs along the edge to (10, 20) and still counts, and the diagonal leads into the notch
    // outside.
    EXPECT_TRUE(l.IsDirectionInsideAngle(3, {-1, 0}));
    EXPECT_TRUE(l.IsDirectionInsideAngle(3, {0, 1}));
    EXPECT_FALSE(l.IsDirectionInsideAngle(3, {0.7071f, 0.7071f}));
}

TEST(PolygonOpsTest, UnionAndSubtraction)
{
    Polygon a = Box(0, 0, 10, 10);
    // The two boxes overlap in a 5 by 5 square, so the area is 100 + 100 - 25 = 175. Checking
    // mMaxX and mLength shows that the derived values follow the new outline.
    ASSERT_TRUE(a.Union(Box(5, 5, 15, 15)));
    EXPECT_TRUE(SamePoints(a, {{0, 0}, {10, 0}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {0, 10}, {0, 0}}));
    EXPECT_FLOAT_EQ(SignedArea(a), 175.0f);
    EXPECT_FLOAT_EQ(a.mMaxX, 15.0f);
    EXPECT_FLOAT_EQ(a.mLength, 60.0f);

    // A corner cut out of a square.
    Polygon b = Box(0, 0, 10, 10);
    Polygon cut = Box(5, 5, 15, 15);
    // Subtract takes its argument by non-const reference, so the test checks that the cutter has
    // its old corners and winding again afterwards.
    ASSERT_TRUE(b.Subtract(cut));
    EXPECT_FLOAT_EQ(SignedArea(b), 75.0f);
    EXPECT_TRUE(b.IsCounterClockwise());
    EXPECT_TRUE(SamePoints(cut, {{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}})) << "restored";
    EXPECT_FALSE(b.Contains({7, 7}));
    EXPECT_TRUE(b.Contains({2, 7}));

    // Every corner inside the other: nothing changes.
    Polygon inside = Box(2, 2, 4, 4);
    // True does not mean that the polygon grew: the small box stays as it was and does not take
    // over the larger outline.
    EXPECT_TRUE(inside.Union(Box(0, 0, 10, 10)));
    EXPECT_TRUE(SamePoints(inside, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}));
}

TEST(PolygonOpsTest, RunawayUnionBecomesTheBoundsRectangle)
{
    // Self-crossing outlines: the walk never returns to its start corner.
    Polygon a = Closed({{16, 3}, {1, 15}, {7, 12}, {11, 16}});
    Polygon b = Closed({{13, 12}, {10, 20}, {11, 7}, {20, 10}});
    a.MakeCounterClockwise();
    b.MakeCounterClockwise();
    // False does not leave the polygon untouched. The outline is replaced by the box around both
    // inputs: x from 1 (a) to 20 (b), y from 3 (a) to 20 (b).
    EXPECT_FALSE(a.Union(b));
    EXPECT_TRUE(SamePoints(a, {{1, 3}, {20, 3}, {20, 20}, {1, 20}, {1, 3}}));
}

TEST(PolygonOpsTest, AddIfContained)
{
    Polygon outer = Box(0, 0, 100, 100);
    // The result alone does not tell whether the area was recorded: one that lies wholly apart
    // also returns true. False marks an area that straddles the outline, and an empty polygon
    // counts as contained.
    EXPECT_TRUE(outer.AddIfContained(3, Box(10, 10, 20, 20)));
    EXPECT_TRUE(outer.HasInnerArea(3));
    EXPECT_TRUE(outer.AddIfContained(4, Box(200, 200, 210, 210)));
    EXPECT_FALSE(outer.HasInnerArea(4));
    EXPECT_FALSE(outer.AddIfContained(5, Box(90, 90, 110, 110)));
    EXPECT_TRUE(outer.AddIfContained(6, Polygon()));
    EXPECT_TRUE(outer.HasInnerArea(6));
}

TEST(PolygonOpsTest, TextFormRoundTripAndBadInput)
{
    const Polygon path = Open({{1.5f, 2}, {30, -4.25f}, {7, 8}});
    std::stringstream text;
    WritePolygonText(text, path);
    EXPECT_EQ(text.str().substr(0, 2), "3\n");
    Polygon back;
    ASSERT_TRUE(ReadPolygonText(text, back));
    EXPECT_TRUE(SamePoints(back, {{1.5f, 2}, {30, -4.25f}, {7, 8}}));
    EXPECT_FLOAT_EQ(back.mLength, path.mLength);

    for (const char* bad : {"-1\n", "1048577\n", "2\n<1, 2>\n<oops>\n", "2\n<1, 2>\n"}) {
        CapturedLog log;
        std::istringstream in(bad);
        // Starts out filled, so a count of 0 afterwards proves that a failed read clears the
        // polygon.
        Polygon polygon = Box(0, 0, 1, 1);
        ReadPolygonText(in, polygon);
        EXPECT_TRUE(in.fail()) << bad;
        EXPECT_EQ(polygon.mPoints.mCount, 0) << bad;
        EXPECT_EQ(log.Count("Polygon: text form"), 1) << bad;
    }
}

TEST(PolygonOpsTest, BinaryStreamFormAndNodeRecords)
{
    Polygon area = Box(0, 0, 10, 10);
    area.mIsOuter = 1;
    PathNode* nodes = new PathNode[2];
    nodes[0] = PathNode(0, 0);
    nodes[0].AddEdge(1, 2.5f);
    nodes[1] = PathNode(0, 1);
    area.mNodes = nodes;
    area.mNodeCount = 2;
    std::stringstream bytes;
    WritePolygonBinary(bytes, area);
    // Field 3 of an outer area without inner areas is -1.
    const std::string stored = bytes.str();
    // The offset skips a 4-byte count and five points of 8 bytes each, which puts the field at
    // byte 44.
    EXPECT_EQ(stored.substr(4 + 5 * 8, 4), std::string("\xff\xff\xff\xff", 4));
    Polygon back;
    ASSERT_TRUE(ReadPolygonBinary(bytes, back));
    EXPECT_EQ(back.mIsOuter, 1);
    EXPECT_EQ(back.mNodeCount, 2);
    EXPECT_EQ(back.mNodes[0].GetWeight(1), 2.5f);
    EXPECT_EQ(back.mGraph, nullptr) << "stored nodes are never searched";

    CapturedLog log;
    std::string huge = stored;
    // Byte 3 is the high byte of the point count, so 5 becomes 0x7f000005, far more points than
    // the stream holds. The read has to fail and empty the polygon that the earlier read filled.
    huge[3] = 0x7f;
    std::istringstream in(huge);
    EXPECT_TRUE(ReadPolygonBinary(in, back).fail());
    EXPECT_EQ(back.mPoints.mCount, 0);
    // Thirty bytes hold the count and three whole points (4 + 24 = 28) and end two bytes into the
    // fourth.
    std::istringstream cut(stored.substr(0, 30));
    EXPECT_TRUE(ReadPolygonBinary(cut, back).fail());
    EXPECT_EQ(log.Count("Polygon: binary form"), 2);
}

// Uses a negative key and fractional coordinates so that signs and decimals have to survive both
// forms. The length 35 is 10 + 25 along the open path, with no closing edge.
TEST(PolygonOpsTest, PathCacheTreeRoundTripsInBothForms)
{
    RBTree<int32_t, Polygon> tree;
    tree.Insert(6, Open({{0, 0}, {10, 0}, {10, 25}}));
    tree.Insert(-3, Open({{5, 5}, {-7.5f, 2}}));

    std::stringstream binary;
    WriteRBTreeBinary(binary, tree);
    RBTree<int32_t, Polygon> fromBinary;
    ASSERT_TRUE(ReadRBTreeBinary(binary, fromBinary));
    ASSERT_EQ(fromBinary.Count(), 2);
    EXPECT_TRUE(SamePoints(fromBinary.Find(6)->mValue, {{0, 0}, {10, 0}, {10, 25}}));
    EXPECT_FLOAT_EQ(fromBinary.Find(6)->mValue.mLength, 35.0f);

    std::stringstream text;
    WriteRBTreeText(text, tree);
    RBTree<int32_t, Polygon> fromText;
    CapturedLog log;
    ASSERT_TRUE(ReadRBTreeText(text, fromText)) << text.str();
    ASSERT_EQ(fromText.Count(), 2);
    EXPECT_TRUE(SamePoints(fromText.Find(-3)->mValue, {{5, 5}, {-7.5f, 2}}));
    EXPECT_TRUE(SamePoints(fromText.Find(6)->mValue, {{0, 0}, {10, 0}, {10, 25}}));
    EXPECT_TRUE(log.Get().empty());
}
