// Tread marks: the ribbon built from the centre line, its mitred joints,
// texture runs and the shrinking in the last seconds of its life.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "terrain/Polygon.h"
#include "units/TreadMark.h"
#include "world/PhysicalTestWorld.h"

namespace {

// Feeds centre-line points to a tread mark and checks the triangle-strip-like ribbon of vertex
// pairs it builds: positions, texture coordinates, heights and the extra pair at sharp corners.
// The ribbon grows as points are added, taking its heights from the terrain at that time, so tests
// shape the ground first. Later tests set the remaining lifetime by hand to see where drawing
// would start, and check what a clone carries over and when drawing does nothing.
constexpr float kEps = 1e-4f;

class TreadMarkTest : public ::testing::Test
{
protected:
    // Points are appended to the fixture's one mark, so a second call in the same test would
    // extend the line rather than start a new one.
    TreadMark& MarkThrough(const std::vector<Vector2>& points)
    {
        for (const Vector2& p : points)
            mMark.AddPoint(p);
        return mMark;
    }

    physicaltest::PhysicalWorld mWorld;
    // Declared after the world, so it is built later and destroyed earlier than the terrain it
    // reads.
    TreadMark mMark;
};

// The angle is counted from the +x axis, which equals the bend only because the segment before it
// runs along +x.
Vector2 Turned(float degrees, float length, const Vector2& from)
{
    const float a = degrees * 3.14159265f / 180.0f;
    return Vector2(from.x + std::cos(a) * length, from.y + std::sin(a) * length);
}

} // namespace

TEST_F(TreadMarkTest, TwoPointsMakeTheStartAndEndPairs)
{
    mWorld.mTerrain.mGroundHeight = 3.0f;
    // The line runs along +x, so the half-unit offsets fall on y, and u at the end equals the 8
    // units travelled.
    TreadMark& mark = MarkThrough({Vector2(10, 20), Vector2(18, 20)});
    ASSERT_EQ(mark.GetVertexCount(), 4);
    const Vertex* v = mark.mVertices.mData;
    struct Expected
    {
        float x, y, u, v;
    };
    // Minus side first (v = 1), half a unit either side, 0.95 above ground.
    const Expected expected[4] = {{10, 19.5f, 0, 1}, {10, 20.5f, 0, 0}, {18, 19.5f, 8, 1}, {18, 20.5f, 8, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, expected[i].x, kEps);
        EXPECT_NEAR(v[i].y, expected[i].y, kEps);
        EXPECT_NEAR(v[i].z, 3.95f, kEps);
        EXPECT_NEAR(v[i].u, expected[i].u, kEps);
        EXPECT_NEAR(v[i].v, expected[i].v, kEps);
        EXPECT_EQ(v[i].color, kColorWhite);
    }
    EXPECT_FLOAT_EQ(mark.GetCentreLine().mLength, 8.0f);
    EXPECT_EQ(mark.GetCentreLine().mMaxX, 18.0f);
}

TEST_F(TreadMarkTest, OnePointMakesNoRibbon)
{
    TreadMark& mark = MarkThrough({Vector2(10, 20)});
    EXPECT_EQ(mark.GetVertexCount(), 0);
}

TEST_F(TreadMarkTest, OnlyModerateBendsAreMitred)
{
    struct Case
    {
        const char* name;
        float turn; // degrees at the middle point
        // Three points give three pairs, so 6; a mitred bend repeats its middle pair and gives 8.
        // The |k| in the names is 1 / cos(turn / 2): 90 degrees gives 1 / cos 45 = 1.414.
        int vertices;
    };
    const Case cases[] = {
        {"straight", 0.0f, 6},
        {"30 degrees (|k| 1.035)", 30.0f, 6},
        {"right angle (|k| 1.414)", 90.0f, 8},
        {"right angle the other way", -90.0f, 8},
        {"150 degrees (|k| 3.9)", 150.0f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mark for each case, since points would pile up on the fixture's.
        TreadMark mark;
        const Vector2 a(100, 100);
        const Vector2 b(108, 100);
        mark.AddPoint(a);
        mark.AddPoint(b);
        mark.AddPoint(Turned(c.turn, 8.0f, b));
        ASSERT_EQ(mark.GetVertexCount(), c.vertices);
        if (c.vertices == 8) {
            // Pairs in order: start 0-1, mitred 2-3, its duplicate 4-5, end 6-7.
            const Vertex* v = mark.mVertices.mData;
            // The duplicated pair restarts u and sits on the mitred pair.
            EXPECT_EQ(v[4].u, 0.0f);
            EXPECT_EQ(v[5].u, 0.0f);
            EXPECT_EQ(v[4].x, v[2].x);
            EXPECT_EQ(v[5].y, v[3].y);
            // The mitred corners lie a half-diagonal off the bend point.
            EXPECT_NEAR(std::hypot(v[2].x - b.x, v[2].y - b.y), std::sqrt(0.5f), kEps);
            EXPECT_NEAR(std::hypot(v[3].x - b.x, v[3].y - b.y), std::sqrt(0.5f), kEps);
        }
    }
}

TEST_F(TreadMarkTest, RightAngleCornerTexturesRunOnFromEachPairsOwnSide)
{
    TreadMark& mark = MarkThrough({Vector2(0, 0), Vector2(8, 0), Vector2(8, 8)});
    ASSERT_EQ(mark.GetVertexCount(), 8);
    const Vertex* v = mark.mVertices.mData;
    // Outer corner (8.5, -0.5), inner (7.5, 0.5).
    EXPECT_NEAR(v[2].x, 8.5f, kEps);
    EXPECT_NEAR(v[2].y, -0.5f, kEps);
    EXPECT_NEAR(v[3].x, 7.5f, kEps);
    EXPECT_NEAR(v[3].y, 0.5f, kEps);
    // Each side measures from its own start vertex: the outer from (0, -0.5) to x 8.5, the inner
    // from (0, 0.5) to x 7.5.
    EXPECT_NEAR(v[2].u, std::hypot(8.5f, 0.0f), kEps);
    EXPECT_NEAR(v[3].u, std::hypot(7.5f, 0.0f), kEps);
    // After the restart the next pair measures from the duplicated one.
    EXPECT_NEAR(v[6].x, 8.5f, kEps);
    EXPECT_NEAR(v[6].y, 8.0f, kEps);
    EXPECT_NEAR(v[6].u, 8.5f, kEps);
    // Both end vertices share the outer side's 8.5, though the inner edge from (7.5, 0.5) to (7.5,
    // 8) is 7.5 long.
    EXPECT_NEAR(v[7].u, v[6].u, kEps);
    EXPECT_EQ(v[7].v, 0.0f);
}

TEST_F(TreadMarkTest, RibbonFollowsTheGroundHeights)
{
    // A slope along x makes a height taken at the wrong point show up: at x = 8 the vertex must
    // lie at 4 + 0.95.
    mWorld.mTerrain.mHeight = [](float x, float) { return x * 0.5f; };
    TreadMark& mark = MarkThrough({Vector2(0, 0), Vector2(8, 0), Vector2(16, 0)});
    ASSERT_EQ(mark.GetVertexCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(mark.mVertices.mData[i].z, mark.mVertices.mData[i].x * 0.5f + 0.95f, kEps) << i;
}

TEST_F(TreadMarkTest, LastSecondsDropOnePairASecond)
{
    // With 10 pairs, the first drawn pair is f = 10 - lifetime, rounded, and the vertex is 2 * f.
    // 2.6 s gives 7.4, so 7 and vertex 14; 0.4 s gives 9.6, so 10, which is past the last pair and
    // returns -1.
    struct Case
    {
        const char* name;
        // A negative lifetime stands for a mark still growing, which is drawn whole.
        float lifetime;
        int32_t first;
    };
    // 20 vertices: the last 10 s of life shrink it.
    const Case cases[] = {
        {"growing", -1.0f, 0},
        {"60 s left", 60.0f, 0},
        {"exactly half the count", 10.0f, 0},
        {"3 s left: from vertex 14", 3.0f, 14},
        {"2.6 s left rounds to f = 7", 2.6f, 14},
        {"0.4 s left: nothing", 0.4f, -1},
        {"none left", 0.0f, -1},
    };
    std::vector<Vector2> points;
    // Ten points on a straight line give exactly 20 vertices, as no bend adds a duplicate pair.
    for (int i = 0; i < 10; ++i)
        points.push_back(Vector2(static_cast<float>(8 * i), 0.0f));
    TreadMark& mark = MarkThrough(points);
    ASSERT_EQ(mark.GetVertexCount(), 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark.mLifetime = c.lifetime;
        EXPECT_EQ(mark.FirstDrawnVertex(), c.first);
    }
}

TEST_F(TreadMarkTest, CloneKeepsThePointsButNotTheRibbon)
{
    TreadMark& mark = MarkThrough({Vector2(0, 0), Vector2(8, 0)});
    // Set away from its initial value so that a false on the clone shows it was reset, not copied.
    mark.mDraped = true;
    std::unique_ptr<GameObject> copy(mark.Clone());
    auto* clone = dynamic_cast<TreadMark*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetCentreLine().mPoints.mCount, 2);
    EXPECT_FLOAT_EQ(clone->GetCentreLine().mLength, 8.0f);
    EXPECT_EQ(clone->GetVertexCount(), 0);
    EXPECT_EQ(clone->mMaterial, nullptr);
    EXPECT_FALSE(clone->mDraped);
    // Its own line: adding to the copy leaves the original alone.
    clone->AddPoint(Vector2(16, 0));
    EXPECT_EQ(mark.GetCentreLine().mPoints.mCount, 2);
    // The clone began with no vertices, so 6 after one new point means the ribbon was rebuilt from
    // all three points.
    EXPECT_EQ(clone->GetVertexCount(), 6);
}

TEST_F(TreadMarkTest, MarkWithoutMaterialOrPointsDrawsNothing)
{
    // Nothing to draw is decided before the renderer is touched.
    TreadMark& mark = MarkThrough({Vector2(0, 0), Vector2(8, 0)});
    mark.Draw(VisibleObject::kPassModels);
    // mDraped staying false shows that Draw returned before draping; this mark has points but no
    // material.
    EXPECT_FALSE(mark.mDraped);
    TreadMark empty;
    empty.Draw(VisibleObject::kPassModels);
    EXPECT_FALSE(empty.mDraped);
}
