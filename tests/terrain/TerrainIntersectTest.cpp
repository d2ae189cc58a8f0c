/*
 * Checks the search for the point where a segment meets the ground or the water, from its two
 * building blocks up to whole segments. QuadrantExitEdge and RayHitsTriangle are tested alone
 * first, then IntersectGroundSegment runs over GridSamples, a flat grid held in memory whose
 * quadrants can be raised into walls. GridSamples also records the quadrants asked for, so tests
 * can check the path of the walk as well as its result. The last test repeats the search on a map
 * file read through QuadrantFileGround.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "terrain/QuadrantFile.h"
#include "terrain/TerrainIntersect.h"

namespace {

// n x n quadrants of 65 x 65 height bytes; remembers which were asked for.
class GridSamples : public GroundSamples
{
public:
    explicit GridSamples(int32_t perRow, uint8_t height = 0)
        : mPerRow(perRow), mHeights(static_cast<size_t>(perRow * perRow), Record(height))
    {
    }

    int32_t GetQuadrantsPerRow() const override { return mPerRow; }
    const uint8_t* GetHeightSamples(int32_t q) const override
    {
        // Noted before the range check, so that a request off the map shows up in mAsked too.
        mAsked.insert(q);
        if (q < 0 || q >= mPerRow * mPerRow)
            return nullptr;
        return mHeights[static_cast<size_t>(q)].data();
    }
    // Replaces the whole record, so a sample pointer fetched earlier for this quadrant is no
    // longer valid. q must be on the grid.
    void Fill(int32_t q, uint8_t height) { mHeights[static_cast<size_t>(q)] = Record(height); }

    // Mutable because the const query above fills it. It gathers over all searches on the same
    // grid and is not cleared between them.
    mutable std::set<int32_t> mAsked;

private:
    static std::vector<uint8_t> Record(uint8_t height)
    {
        return std::vector<uint8_t>(kSamplesPerSide * kSamplesPerSide, height);
    }

    int32_t mPerRow;
    std::vector<std::vector<uint8_t>> mHeights;
};

} // namespace

TEST(TerrainIntersectTest, QuadrantExitEdge)
{
    const Vector3 sw{0, 0, 0}, se{1024, 0, 0}, ne{1024, 1024, 0}, nw{0, 1024, 0};
    const Vector3 centre{512, 512, 0};
    const float diagonal = std::sqrt(0.5f);
    const struct
    {
        const char* mName;
        Vector3 mStart;
        float mDx, mDy;
        // 0 south, 1 east, 2 north, 3 west, or -1 when no edge is found.
        int32_t mEdge;
        float mT;
    } cases[] = {
        {"east", centre, 1, 0, 1, 512},
        {"north", centre, 0, 1, 2, 512},
        {"west", centre, -1, 0, 3, 512},
        {"south", centre, 0, -1, 0, 512},
        {"steep north-east leaves north", {512, 900, 0}, 0.6f, 0.8f, 2, 155},
        {"shallow north-east leaves east", {900, 512, 0}, 0.8f, 0.6f, 1, 155},
        {"through the corner finds none", centre, diagonal, diagonal, -1, -1},
    };
    for (const auto& c : cases)
    {
        float t = -1.0f;
        EXPECT_EQ(QuadrantExitEdge(c.mStart, c.mDx, c.mDy, sw, se, ne, nw, t), c.mEdge) << c.mName;
        EXPECT_NEAR(t, c.mT, 0.01f) << c.mName;
    }
}

TEST(TerrainIntersectTest, RayHitsTriangle)
{
    // The half of a 16-unit cell on and below its diagonal, lying flat at height 10. Hence (12,4)
    // is inside and (4,12) is not.
    const Vector3 a{0, 0, 10}, b{16, 0, 10}, c{16, 16, 10};
    const Vector3 down{0, 0, -1};
    const struct
    {
        const char* mName;
        Vector3 mStart, mDirection;
        float mNearest;
        bool mHit;
        float mT;
    } cases[] = {
        {"inside", {12, 4, 30}, down, 100, true, 20},
        {"on an edge", {8, 0, 30}, down, 100, true, 20},
        {"outside the diagonal", {4, 12, 30}, down, 100, false, 100},
        {"behind the start", {12, 4, 5}, down, 100, false, 100},
        {"beyond the nearest hit", {12, 4, 30}, down, 15, false, 15},
        {"parallel to the plane", {12, 4, 10}, {1, 0, 0}, 100, false, 100},
    };
    for (const auto& k : cases)
    {
        // t goes in as the nearest hit so far and comes out changed only by a closer one. From z =
        // 30 the plane is 20 away: it beats 100 but not 15, and on a miss the given value stays.
        float t = k.mNearest;
        EXPECT_EQ(RayHitsTriangle(k.mStart, k.mDirection, a, b, c, t), k.mHit) << k.mName;
        EXPECT_NEAR(t, k.mT, 1e-3f) << k.mName;
    }
}

TEST(TerrainIntersectTest, Segments)
{
    // A value that no case hits, so a miss also proves that the point was left untouched.
    const Vector3 none{-7, -7, -7};
    const struct
    {
        const char* mName;
        uint8_t mGround; // byte: height 2 x this
        // -1 lies below the lowest possible ground height, 0, which keeps water out of the cases
        // that are not about it.
        float mWater;
        Vector3 mStart, mEnd;
        bool mHit;
        Vector3 mPoint;
    } cases[] = {
        {"crosses flat ground", 50, -1, {100, 100, 110}, {150, 100, 90}, true, {125, 100, 100}},
        {"wholly above", 50, -1, {100, 100, 150}, {150, 100, 120}, false, none},
        {"water crossing", 0, 20, {100, 100, 50}, {200, 100, -10}, true, {150, 100, 20}},
        {"inside one cell", 50, -1, {100, 100, 110}, {104, 100, 90}, false, none},
        // Under flat ground no triangle is met: the nearest sample answers.
        {"start below the ground", 50, -1, {500, 500, 50}, {700, 500, 50}, true, {496, 496, 100}},
        {"shorter than 0.001", 50, -1, {100, 100, 110}, {100, 100, 110.0005f}, false, none},
        {"start beyond the east edge", 0, -1, {2100, 100, 10}, {1900, 100, -10}, false, none},
    };
    for (const auto& c : cases)
    {
        GridSamples ground(2, c.mGround);
        Vector3 hit = none;
        EXPECT_EQ(IntersectGroundSegment(ground, c.mWater, c.mStart, c.mEnd, hit), c.mHit) << c.mName;
        EXPECT_NEAR(hit.x, c.mPoint.x, 0.5f) << c.mName;
        EXPECT_NEAR(hit.y, c.mPoint.y, 0.5f) << c.mName;
        EXPECT_NEAR(hit.z, c.mPoint.z, 0.5f) << c.mName;
    }
}

// The segment is walked into the next quadrant: a wall just across the
// boundary is found, at the boundary.
TEST(TerrainIntersectTest, NextQuadrant)
{
    const struct
    {
        const char* mName;
        int32_t mWall;
        Vector3 mStart, mEnd;
        Vector3 mPoint;
    } cases[] = {
        {"east", 1, {900, 500, 150}, {1200, 500, 150}, {1024, 500, 150}},
        {"north", 2, {500, 900, 150}, {500, 1200, 150}, {500, 1024, 150}},
        {"west", 0, {1200, 500, 150}, {900, 500, 150}, {1024, 500, 150}},
        {"south", 1, {1500, 1200, 150}, {1500, 900, 150}, {1500, 1024, 150}},
    };
    for (const auto& c : cases)
    {
        GridSamples ground(2);
        // Byte 100 makes the wall 200 high, above the segment at 150, while the other quadrants
        // stay at 0.
        ground.Fill(c.mWall, 100);
        Vector3 hit{};
        ASSERT_TRUE(IntersectGroundSegment(ground, -1, c.mStart, c.mEnd, hit)) << c.mName;
        // One cell of tolerance, as the hit may be placed anywhere in the cell at the boundary.
        EXPECT_NEAR(hit.x, c.mPoint.x, 16.0f) << c.mName;
        EXPECT_NEAR(hit.y, c.mPoint.y, 16.0f) << c.mName;
    }
}

// Leaving the map east or north ends the search: nothing wraps into the next
// row or reads past the last record.
TEST(TerrainIntersectTest, StopsAtTheMapEdge)
{
    const struct
    {
        const char* mName;
        Vector3 mStart, mEnd;
        std::set<int32_t> mAsked;
    } cases[] = {
        {"east edge", {1500, 500, 100}, {3500, 500, 100}, {1}},
        {"north edge", {1500, 1500, 100}, {1500, 3500, 100}, {3}},
        {"through a corner", {1536, 1536, 100}, {3000, 3000, 100}, {3}},
    };
    for (const auto& c : cases)
    {
        GridSamples ground(2);
        ground.Fill(2, 255); // where a wrap or a turn west would land
        Vector3 hit{};
        EXPECT_FALSE(IntersectGroundSegment(ground, -1, c.mStart, c.mEnd, hit)) << c.mName;
        EXPECT_EQ(ground.mAsked, c.mAsked) << c.mName;
    }
}

// Only three quadrants are examined along a long segment.
TEST(TerrainIntersectTest, AtMostThreeQuadrants)
{
    GridSamples ground(5);
    // The segment spans columns 0 to 4. The wall in column 3 stands in its way but is the fourth
    // quadrant, so it is never asked for.
    ground.Fill(3, 200);
    Vector3 hit{};
    EXPECT_FALSE(IntersectGroundSegment(ground, -1, {100, 500, 100}, {5000, 500, 100}, hit));
    EXPECT_EQ(ground.mAsked, (std::set<int32_t>{0, 1, 2}));
    // A wall in the third quadrant, which starts at 2 * 1024 = 2048, is still found.
    ground.Fill(2, 200);
    EXPECT_TRUE(IntersectGroundSegment(ground, -1, {100, 500, 100}, {5000, 500, 100}, hit));
    EXPECT_NEAR(hit.x, 2048, 16);
}

// Through a written quadrant file: a wall at world column 100 (x = 1600)
// and one at world row 120 (y = 1920) are met where they stand.
TEST(TerrainIntersectTest, QuadrantFileGround)
{
    TempFolder folder;
    fixtures::QuadrantWriter writer(3, 3);
    writer.SetWorldHeights([](int32_t column, int32_t row) -> uint8_t {
        return column >= 100 || row >= 120 ? 100 : 0;
    });
    writer.Write(folder.Path() / "map.tgf");
    QuadrantFile file;
    // Refers to the file before it is opened. The first search must therefore miss, and the same
    // object must serve the map once Open has succeeded.
    QuadrantFileGround ground(file);
    Vector3 hit{};
    EXPECT_FALSE(IntersectGroundSegment(ground, -1, {1500, 1500, 100}, {1800, 1500, 100}, hit));
    ASSERT_TRUE(file.Open(folder.Posix("map.tgf").c_str()));

    const struct
    {
        const char* mName;
        Vector3 mStart, mEnd, mPoint;
    } cases[] = {
        {"east wall", {1500, 1500, 100}, {1800, 1500, 100}, {1592, 1500, 100}},
        {"north wall", {1500, 1800, 100}, {1500, 2100, 100}, {1500, 1912, 100}},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(IntersectGroundSegment(ground, -1, c.mStart, c.mEnd, hit)) << c.mName;
        EXPECT_NEAR(hit.x, c.mPoint.x, 8.0f) << c.mName;
        EXPECT_NEAR(hit.y, c.mPoint.y, 8.0f) << c.mName;
    }
    // Nine quadrants are numbered 0 to 8, so 9 and -1 are the first indices outside on either
    // side.
    EXPECT_EQ(ground.GetHeightSamples(9), nullptr);
    EXPECT_EQ(ground.GetHeightSamples(-1), nullptr);
}
