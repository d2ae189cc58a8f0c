/*
 * Checks swamps from mission record to their effect on the ground. ReadTemplate joins the record's
 * position and its used corners into a closed outline in mArea, with extra points along long edges
 * and y mirrored against the map extent. The first tests look at that outline alone; the last one
 * binds a swamp to a loaded terrain and compares the terrain's answers inside and outside it. The
 * extent has to be set before a record is read, since the outline is computed from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/FastSqrt.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/ScenarioFeatureRecords.h"
#include "fixtures/TempFolder.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "world/ObjectClassRegistry.h"
#include "world/PhysicalTestWorld.h"
#include "world/RecordFile.h"
#include "world/Swamp.h"

namespace {

// A stored y of 1000 becomes 3072 - 1000 = 2072 in the world.
constexpr int32_t kSwampExtent = 3072;

class SwampTest : public ::testing::Test
{
protected:

    // A swamp record at file position (x, y) with the corners as stored.
    static std::vector<uint8_t> Record(float x, float y, std::vector<std::array<float, 2>> corners, float value = 3.0f)
    {
        // The value given here is what mArea.mCost holds after the read.
        fixtures::SwampRecord record;
        record.object.position = {x, y, 0.0f};
        record.corners = std::move(corners);
        record.value = value;
        fixtures::MissionWriter w;
        fixtures::WriteSwampData(w, record);
        return w.Data();
    }

    recordfile::ExtentScope mExtent{kSwampExtent};
};

TEST_F(SwampTest, OneCornerGivesPointsEveryHundredUnitsThereAndBack)
{
    Swamp swamp;
    ASSERT_TRUE(swamp.ReadTemplate(recordfile::Open(Record(1000.0f, 1000.0f, {{1250.0f, 1000.0f}})).get()));
    const float y = kSwampExtent - 1000.0f;
    std::vector<float> xs;
    for (const Vector2& p : swamp.mArea.mPoints) {
        EXPECT_FLOAT_EQ(p.y, y);
        xs.push_back(p.x);
    }
    // Steps of 100 are counted from the start of each edge. The way out passes 1100 and 1200 to
    // the corner at 1250, and the way back counts from there to 1150 and 1050. The last point
    // repeats the first to close the outline.
    const std::vector<float> expected = {1000.0f, 1100.0f, 1200.0f, 1250.0f, 1150.0f, 1050.0f, 1000.0f};
    ASSERT_EQ(xs.size(), expected.size());
    // The outline has no area, so either winding may be kept.
    if (std::fabs(xs[1] - 1050.0f) < 1.0f)
        std::reverse(xs.begin(), xs.end());
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], expected[i], 0.01f) << i;
    EXPECT_EQ(swamp.mArea.mCost, 3.0f);
}

TEST_F(SwampTest, UnusedCornersAndSentinels)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<float, 2>> corners;
        int32_t points;
    };
    // A skipped corner does not end the list: in the square, the corners after it still count. Its
    // edges of 50 are too short for extra points, so four corners and the closing point make 5.
    // With no usable corner the position alone gives no outline.
    const Case cases[] = {
        {"all unused", {}, 0},
        {"x of -1 and y of 1 are both skipped", {{-1.0f, 5.0f}, {3.0f, 1.0f}}, 0},
        {"a square of 50 next to skipped corners",
         {{1050.0f, 1000.0f}, {-1.0f, 5.0f}, {1050.0f, 950.0f}, {1000.0f, 950.0f}},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Swamp swamp;
        ASSERT_TRUE(swamp.ReadTemplate(recordfile::Open(Record(1000.0f, 1000.0f, c.corners)).get()));
        EXPECT_EQ(swamp.mArea.mPoints.mCount, c.points);
        // The probe is the middle of the square, whose mirrored y runs from 2072 to 2122.
        EXPECT_EQ(swamp.mArea.Contains(Vector2(1025.0f, kSwampExtent - 975.0f)), c.points > 0);
    }
}

TEST_F(SwampTest, ShortRecordsFailAndFarCornersAreClipped)
{
    const std::vector<uint8_t> bytes = Record(1000.0f, 1000.0f, {{1250.0f, 1000.0f}});
    // The last length lacks a single byte, so a record cut inside its final field has to fail as
    // well.
    for (size_t keep : {size_t{72}, size_t{80}, bytes.size() - 1}) {
        SCOPED_TRACE(keep);
        Swamp swamp;
        EXPECT_FALSE(swamp.ReadTemplate(recordfile::Open(bytes, keep).get()));
    }
    // A corner far beyond the map is pulled onto it: the outline stays
    // within the map and of bounded size.
    Swamp far;
    ASSERT_TRUE(far.ReadTemplate(recordfile::Open(Record(10.0f, 10.0f, {{1e30f, -1e30f}, {5.0f, 4e9f}})).get()));
    // Three edges, none longer than the map's diagonal of about 4344, give some 130 points at one
    // per 100 units. With the corner left at 1e30 the outline would grow without a useful end.
    EXPECT_LT(far.mArea.mPoints.mCount, 200);
    for (const Vector2& p : far.mArea.mPoints) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, static_cast<float>(kSwampExtent));
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, static_cast<float>(kSwampExtent));
    }
}

// Bound to a real terrain, the swamp lowers deep ground to just below the
// water and leaves ground outside it alone.
TEST_F(SwampTest, BoundSwampSinksTheGroundBelowTheWater)
{
    fixtures::QuadrantWriter writer(3, 3);
    // Ground height depends on the column alone, so it varies with x and is the same along y.
    writer.SetWorldHeights([](int32_t c, int32_t) { return static_cast<uint8_t>(c); });
    writer.waterLevel = 100.0f;
    writer.tiles.assign(9, {});
    TempFolder folder;
    writer.Write(folder.Path() / "map.tgf");
    physicaltest::PhysicalWorld world;
    // The world's own object manager reads the swamp: the extent goes there.
    recordfile::ExtentScope extent{kSwampExtent};
    Terrain terrain;
    ASSERT_EQ(terrain.Load(folder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
    // Binding and height queries have to reach the loaded terrain and not the test world's own
    // one.
    world.mApp.mTerrain = &terrain;

    // World rectangle x 0 .. 3062, y 10 .. 1000.
    std::unique_ptr<GameObject> made(CreateObjectByClassName("Swamp"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->ReadTemplate(
        recordfile::Open(Record(0.0f, kSwampExtent - 10.0f,
                                {{3062.0f, kSwampExtent - 10.0f}, {3062.0f, kSwampExtent - 1000.0f}, {0.0f, kSwampExtent - 1000.0f}}))
            .get()));
    made->BindResources(nullptr);
    const Vector3 deep(768.0f, 500.0f, 0.0f);
    // The bare ground is lower than 97.5 here, yet GetHeight answers 97.5, which is 2.5 under the
    // water level of 100. GetTerrainHeight leaves the swamp out.
    ASSERT_LT(terrain.GetTerrainHeight(deep), 97.5f);
    EXPECT_FLOAT_EQ(terrain.GetHeight(deep), 97.5f);
    EXPECT_EQ(terrain.GetSurfaceKind(deep), 2);
    Vector3 normal;
    terrain.GetSurfaceNormal(deep, normal);
    // The swamp's surface is flat, so its normal points straight up whatever the slope below.
    EXPECT_EQ(normal, Vector3(0.0f, 0.0f, 1.0f));
    // Same x as the point inside, but y 1500 lies past the swamp's edge at 1000.
    const Vector3 outside(768.0f, 1500.0f, 0.0f);
    EXPECT_EQ(terrain.GetHeight(outside), terrain.GetTerrainHeight(outside));
    EXPECT_EQ(terrain.GetSurfaceKind(outside), 0);
    // The local terrain is destroyed before the world, so the world must not keep a pointer to it.
    world.mApp.mTerrain = &world.mTerrain;
}

} // namespace
