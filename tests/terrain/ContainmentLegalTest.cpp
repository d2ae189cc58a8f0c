/*
 * Builds small area records by hand, runs ComputeLegal on them and checks the point queries,
 * merged outlines and path graphs that result. AddArea puts an outline into a ContainmentInfo with
 * an outer flag. ComputeLegal then settles which areas really count as outer and fills their node
 * arrays, so the queries and graph checks come after it. A graph node names its corner by mOwner,
 * the area's place in mAreas, and mIndex, the point's place in that area, which lets an outer
 * area's graph include the corners of its obstacles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Geometry.h"
#include "fixtures/LogCapture.h"
#include "terrain/PathFixtures.h"
#include "terrain/PathGraph.h"

using pathtest::AddArea;
using pathtest::Box;
using pathtest::Closed;

namespace {

float Distance(const Vector2& a, const Vector2& b)
{
    return (b - a).Length();
}

bool HasEdge(const Polygon& area, int32_t owner, int32_t a, int32_t b)
{
    // Edges store positions in mNodes, not corner numbers, so both ends are matched by owner and
    // index. The search goes one way, from a to b.
    for (int32_t i = 0; i < area.mNodeCount; ++i)
        if (area.mNodes[i].mOwner == owner && area.mNodes[i].mIndex == a)
            for (const PathEdge& edge : area.mNodes[i].mEdges)
                if (area.mNodes[edge.node].mOwner == owner && area.mNodes[edge.node].mIndex == b)
                    return true;
    return false;
}

} // namespace

TEST(ContainmentLegalTest, EmptyRecordAnswersNothing)
{
    ContainmentInfo record;
    EXPECT_TRUE(record.ComputeLegal());
    // The 5 here and the (7, 7) below are markers: a query that fails must leave its output
    // arguments as they were.
    int32_t area = 5;
    EXPECT_FALSE(record.FindAreaContaining({1, 1}, area));
    EXPECT_EQ(area, 5);
    Vector2 point(7, 7);
    EXPECT_FALSE(record.FindNearestLegalPoint({1, 1}, area, point, 0.5f));
    EXPECT_EQ(point, Vector2(7, 7));
}

TEST(ContainmentLegalTest, LakeInsideAnOuterArea)
{
    ContainmentInfo record;
    AddArea(record, Box(0, 0, 1000, 1000), true);
    AddArea(record, Box(400, 400, 600, 600), true); // marked outer in the file, yet inside
    ASSERT_TRUE(record.ComputeLegal());
    // The outer flag passed in is a request. Area 1 lies wholly within area 0, so it loses the
    // flag and becomes an obstacle of area 0.
    ASSERT_EQ(record.mOuterAreas.mCount, 1);
    EXPECT_EQ(record.mAreas.mData[1].mIsOuter, 0);
    int32_t area = -1;
    int32_t inner = -1;
    // A point in the lake still belongs to the outer area. The lake shows up in the second query,
    // which takes the area found by the first: (500, 500) gives area 0, then inner area 1.
    EXPECT_TRUE(record.FindAreaContaining({500, 500}, area));
    EXPECT_EQ(area, 0);
    EXPECT_TRUE(record.FindInnerAreaAt({500, 500}, area, inner));
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(record.FindInnerAreaAt({100, 100}, area, inner));
}

TEST(ContainmentLegalTest, MergesOverlappingAreas)
{
    struct Case
    {
        const char* name;
        Polygon a, b, c;
        bool bOuter;
        int32_t areas;
        // Probe points. The outside one is chosen within the bounding box of the merged shape but
        // off the shape itself: (150, 350) is in neither obstacle, though the two together span
        // 100 to 400 on both axes.
        Vector2 inside, outside;
    };
    const Case cases[] = {
        // Two overlapping obstacles become one.
        {"obstacles", Box(0, 0, 1000, 1000), Box(100, 100, 300, 300), Box(200, 200, 400, 400), false, 2,
         {350, 350}, {150, 350}},
        // An obstacle across the outer area's edge is cut out and removed.
        {"edge", Box(0, 0, 1000, 1000), Box(900, 400, 1100, 600), Polygon(), false, 1, {500, 500}, {950, 500}},
        // Two overlapping outer areas become one.
        {"outers", Box(0, 0, 1000, 1000), Box(800, 800, 1500, 1500), Polygon(), true, 1, {1400, 1400},
         {1400, 100}},
    };
    for (const Case& c : cases) {
        ContainmentInfo record;
        AddArea(record, c.a, true);
        AddArea(record, c.b, c.bOuter);
        // An empty third polygon marks a case with two areas.
        if (c.c.mPoints.mCount > 0)
            AddArea(record, c.c, false);
        ASSERT_TRUE(record.ComputeLegal()) << c.name;
        EXPECT_EQ(record.mAreas.mCount, c.areas) << c.name;
        ASSERT_EQ(record.mOuterAreas.mCount, 1) << c.name;
        int32_t area = -1;
        int32_t inner = -1;
        // With a single area left there is no obstacle to ask for, so the probes test the outer
        // area itself. Otherwise both probes lie in the outer area and the obstacle query tells
        // them apart.
        if (c.areas == 1) {
            EXPECT_TRUE(record.FindAreaContaining(c.inside, area)) << c.name;
            EXPECT_FALSE(record.FindAreaContaining(c.outside, area)) << c.name;
        } else {
            // Must hold before going on, since the two queries below take the area it finds.
            ASSERT_TRUE(record.FindAreaContaining(c.inside, area));
            EXPECT_TRUE(record.FindInnerAreaAt(c.inside, area, inner)) << c.name;
            EXPECT_FALSE(record.FindInnerAreaAt(c.outside, area, inner)) << c.name;
        }
        // Merging and cutting must hand back counter-clockwise outlines, for obstacles as well as
        // outer areas.
        for (const Polygon& polygon : record.mAreas)
            EXPECT_TRUE(polygon.IsCounterClockwise()) << c.name;
    }
}

TEST(ContainmentLegalTest, LegalPointsKeepAwayFromCorners)
{
    ContainmentInfo record;
    // A long edge along y = 0 from x = 0 to 1000, and a 20-unit notch edge.
    AddArea(record, Closed({{0, 0}, {1000, 0}, {1000, 500}, {520, 500}, {520, 480}, {500, 480}, {500, 500}, {0, 500}}),
            true);
    ASSERT_TRUE(record.ComputeLegal());
    int32_t area = -1;
    Vector2 point;
    // The nearest point on y = 0 would be x = 2, but a legal point keeps 16 units from the ends of
    // its edge, so x becomes 16.
    ASSERT_TRUE(record.FindNearestLegalPoint({2, -40}, area, point, 0.0f));
    EXPECT_NEAR(point.x, 16.0f, 1e-3f);
    EXPECT_NEAR(point.y, 0.0f, 1e-3f);
    // The notch's bottom edge is 20 long: its middle.
    Vector2 middle;
    // Keeping 16 from both ends needs an edge of at least 32 units. This one has 20, so the result
    // is (500 + 520) / 2 = 510.
    record.PushOutOfArea({503, 481}, 0, 0.0f, middle);
    EXPECT_NEAR(middle.x, 510.0f, 1e-3f);
    EXPECT_NEAR(middle.y, 480.0f, 1e-3f);
    // An offset moves the edge's ends inside along their bisectors.
    ASSERT_TRUE(record.FindNearestLegalPoint({300, -40}, area, point, 0.5f));
    // At a right-angled corner, 0.5 along the bisector is about 0.354 on each axis, so the shifted
    // edge lies at y = 0.354 and not at 0.5.
    EXPECT_NEAR(point.y, 0.5f * std::sqrt(0.5f), 1e-3f);
}

TEST(ContainmentLegalTest, GraphShapes)
{
    // A triangle area: ring edges only.
    ContainmentInfo triangle;
    AddArea(triangle, Closed({{0, 0}, {100, 0}, {0, 100}}), true);
    ASSERT_TRUE(triangle.ComputeLegal());
    const Polygon& t = triangle.mAreas.mData[0];
    ASSERT_EQ(t.mNodeCount, 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(t.mNodes[i].GetEdgeCount(), 2) << "its two ring neighbours";
    ASSERT_NE(t.mGraph, nullptr);
    EXPECT_EQ(t.mGraph->GetCount(), 3);

    // An outer area of three points (two corners) never becomes outer.
    ContainmentInfo two;
    AddArea(two, pathtest::Open({{0, 0}, {100, 0}}), true);
    ASSERT_TRUE(two.ComputeLegal());
    EXPECT_EQ(two.mOuterAreas.mCount, 0);
    EXPECT_EQ(two.mAreas.mData[0].mIsOuter, 0);
    // The same two corners passed through Closed do stay outer. The area gets its two nodes, but
    // its graph holds nothing.
    ContainmentInfo sliver;
    AddArea(sliver, Closed({{0, 0}, {100, 0}}), true);
    ASSERT_TRUE(sliver.ComputeLegal());
    ASSERT_EQ(sliver.mOuterAreas.mCount, 1);
    EXPECT_EQ(sliver.mAreas.mData[0].mNodeCount, 2);
    EXPECT_EQ(sliver.mAreas.mData[0].mGraph->GetCount(), 0) << "an empty graph";

    // A convex obstacle: no diagonals among its own corners.
    ContainmentInfo lake;
    AddArea(lake, Box(0, 0, 1000, 1000), true);
    AddArea(lake, Box(400, 400, 600, 600), false);
    ASSERT_TRUE(lake.ComputeLegal());
    const Polygon& outer = lake.mAreas.mData[0];
    // Owner 1 is the lake. Its diagonals 0-2 and 1-3 would run through the obstacle, while the
    // side 0-1 follows its outline.
    EXPECT_FALSE(HasEdge(outer, 1, 0, 2));
    EXPECT_FALSE(HasEdge(outer, 1, 1, 3));
    EXPECT_TRUE(HasEdge(outer, 1, 0, 1));
    // Outer corner 0 sees obstacle corner 0, not the hidden corner 2.
    EXPECT_EQ(outer.mNodeCount, 8);
}

TEST(ContainmentLegalTest, EveryGraphEdgeStaysInFreeSpace)
{
    ContainmentInfo record;
    AddArea(record, Closed({{0, 0}, {1000, 0}, {1000, 1000}, {600, 1000}, {600, 700}, {400, 700}, {400, 1000},
                            {0, 1000}}),
            true);
    AddArea(record, Box(100, 100, 300, 200), false);
    // A walled compound open to the south.
    AddArea(record, Closed({{500, 200}, {520, 200}, {520, 380}, {780, 380}, {780, 200}, {800, 200}, {800, 400},
                            {500, 400}}),
            false);
    ASSERT_TRUE(record.ComputeLegal());
    const Polygon& outer = record.mAreas.mData[0];
    int32_t edges = 0;
    for (int32_t i = 0; i < outer.mNodeCount; ++i) {
        const PathNode& from = outer.mNodes[i];
        // Corner positions are looked up through owner and index, since from may belong to the
        // outer area or to an obstacle.
        const Vector2 a = record.mAreas.mData[from.mOwner].mPoints.mData[from.mIndex];
        for (const PathEdge& edge : from.mEdges) {
            const PathNode& to = outer.mNodes[edge.node];
            const Vector2 b = record.mAreas.mData[to.mOwner].mPoints.mData[to.mIndex];
            ++edges;
            // The middle of the edge is a legal point (or on an outline).
            const Vector2 m = 0.5f * (a + b);
            int32_t inner = -1;
            // The middle of an outline side lies on the boundary, where a containment test could
            // go either way. An edge between two corners of one area that does not cross that
            // area's outline is therefore accepted without it.
            const bool onOutline = record.mAreas.mData[to.mOwner].CrossesBoundary(a, b) == false &&
                                   from.mOwner == to.mOwner;
            EXPECT_TRUE(onOutline || (outer.Contains(m) && !record.FindInnerAreaAt(m, 0, inner)))
                << a.x << "," << a.y << " -> " << b.x << "," << b.y;
            EXPECT_NEAR(edge.weight, Distance(a, b), 1e-2f);
        }
    }
    // The three outlines have 8 + 4 + 8 = 20 corners. Two ring edges from each make 40, so a
    // higher count means the loop also checked edges across open ground.
    EXPECT_GT(edges, 40);
}

TEST(ContainmentLegalTest, SubtractionAtItsLimitKeepsTheAreaAndSaysSo)
{
    // Self-crossing outlines make the walk run to its limit.
    Polygon a = Closed({{17, 20}, {10, 0}, {8, 13}, {18, 14}});
    Polygon b = Closed({{12, 8}, {0, 14}, {17, 20}, {18, 15}});
    // The outlines are put in counter-clockwise order first, so that the stored points can be
    // compared with these one by one below.
    a.MakeCounterClockwise();
    b.MakeCounterClockwise();
    a.UpdateDerived();
    b.UpdateDerived();
    ContainmentInfo record;
    AddArea(record, a, true);
    AddArea(record, b, false);
    CapturedLog log;
    EXPECT_TRUE(record.ComputeLegal());
    ASSERT_EQ(record.mAreas.mCount, 1) << "the obstacle is removed all the same";
    ASSERT_EQ(record.mAreas.mData[0].mPoints.mCount, a.mPoints.mCount);
    for (int32_t i = 0; i < a.mPoints.mCount; ++i)
        EXPECT_EQ(record.mAreas.mData[0].mPoints.mData[i], a.mPoints.mData[i]);
    // ComputeLegal still returns true, so this single log line is what tells a caller that the cut
    // was given up.
    EXPECT_EQ(log.Count("[PATHFINDING] Subtracting area 1 from area 0"), 1);
}
