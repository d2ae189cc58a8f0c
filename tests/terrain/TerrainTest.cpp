/*
 * Drives a terrain over small generated maps and compares what it returns with values that can be
 * worked out by hand. Tests that need ground build a ramp whose height depends on x alone, write
 * it to a temporary folder and load it from there; swamps and bridges are then registered by
 * pointer on top. The tests of clouds and environment settings work on a terrain without a map.
 * The renderer and the shared random generator are globals, so the tests that use them put them
 * into a known state first.
 */
#include "terrain/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/renderer/Material.h"
#include "common/renderer/Renderer.h"
#include "core/SimpleRandom.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MissionWriter.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "terrain/PathFixtures.h"
#include "world/Swamp.h"

using fixtures::QuadrantWriter;

namespace {

// World to camera for a camera at position looking straight down (x right,
// y up on the screen, z pointing back).
Matrix4 LookingStraightDown(const Vector3& position)
{
    // The rows are the camera's right, up and back axes in world space, then its position, which
    // makes this a camera-to-world pose. The view needs the opposite direction, so the pose is
    // inverted before it is returned.
    Matrix4 pose(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, position.x, position.y,
                 position.z, 1.0f);
    pose.InvertRigid();
    return pose;
}

// An n x n map rising to the east: height byte = column (x / 8 units),
// with the water at the given level.
QuadrantWriter Ramp(int32_t n, float waterLevel)
{
    // The size counts quadrants, each 1024 units on a side: a 3 x 3 ramp spans 3072 units. A water
    // level of -1 lies below the ramp's lowest height of 0, so no ground is under water.
    QuadrantWriter writer(n, n);
    // The cast keeps only the low eight bits. Heights climb to 255 and start again from 0 at
    // column 256, which is x = 2048, so expected values worked out as x / 8 hold only west of
    // that.
    writer.SetWorldHeights([](int32_t c, int32_t) { return static_cast<uint8_t>(c); });
    writer.waterLevel = waterLevel;
    // One list of water tiles per quadrant, all empty here. On a 3 x 3 map index 0 is the
    // south-west quadrant and index 4 the centre one.
    writer.tiles.assign(static_cast<size_t>(n * n), {});
    return writer;
}

// Writes a map and loads it in one step. A constructor cannot use the fatal assertions, so the
// outcome is kept in result and each test asserts that it is 0 before relying on the terrain.
struct LoadedTerrain
{
    explicit LoadedTerrain(const QuadrantWriter& writer)
    {
        writer.Write(folder.Path() / "map.tgf");
        result = terrain.Load(folder.Win("map.tgf").c_str(), nullptr, 0, 0);
    }
    // Declared before the terrain, so it is destroyed after it: the map file's folder outlives the
    // terrain that was loaded from it.
    TempFolder folder;
    Terrain terrain;
    // Starts at the value a failed load returns, so only a successful Load can turn it into 0.
    int result = 1;
};

// Builds the swamp but does not register it. The terrain is handed a pointer, so the caller keeps
// the returned swamp in a variable of its own for as long as heights are asked for.
Swamp MakeSwamp(float x0, float y0, float x1, float y1)
{
    Swamp swamp;
    swamp.mArea = pathtest::Box(x0, y0, x1, y1);
    return swamp;
}

} // namespace

TEST(TerrainTest, LoadOpensTheMapAndAnswersTheBareGround)
{
    LoadedTerrain loaded(Ramp(3, 100.0f));
    ASSERT_EQ(loaded.result, 0);
    Terrain& terrain = loaded.terrain;
    float width = 0.0f;
    float height = 0.0f;
    ASSERT_TRUE(terrain.GetWorldSize(width, height));
    EXPECT_EQ(width, 3072.0f);
    EXPECT_EQ(height, 3072.0f);
    EXPECT_EQ(terrain.GetWaterLevel(), 100.0f);
    // The ramp gives x / 8, so 800 / 8 = 100.
    EXPECT_FLOAT_EQ(terrain.GetTerrainHeight(800.0f, 500.0f), 100.0f);
    // Clamped onto the map.
    EXPECT_FLOAT_EQ(terrain.GetTerrainHeight(-50.0f, 500.0f), 0.0f);
    // Without bridges or swamps the surface is the ground.
    EXPECT_EQ(terrain.GetHeight(Vector3(700.0f, 300.0f, 0.0f)), terrain.GetTerrainHeight(700.0f, 300.0f));
    EXPECT_EQ(terrain.GetSurfaceHeight(Vector3(700.0f, 300.0f, 0.0f)), terrain.GetTerrainHeight(700.0f, 300.0f));
    // The pathfinder sees the file's records.
    EXPECT_EQ(terrain.mPathFinder.GetRecord(false), &terrain.GetQuadrantFile()->GetLandContainment());
}

TEST(TerrainTest, MissingMapFailsTheLoad)
{
    TempFolder folder;
    Terrain terrain;
    CapturedLog log;
    // A failed load returns 1 and leaves the terrain answering with defaults: water at -1, height
    // 0, no path record.
    EXPECT_EQ(terrain.Load(folder.Win("none.tgf").c_str(), nullptr, 0, 0), 1);
    EXPECT_EQ(terrain.GetWaterLevel(), -1.0f);
    EXPECT_EQ(terrain.GetHeight(100.0f, 100.0f), 0.0f);
    EXPECT_EQ(terrain.mPathFinder.GetRecord(false), nullptr);
    Vector3 hit;
    // The segment falls from 500 to -500 and would cross ground at height 0, so the miss shows
    // that there is no ground to hit at all, even though GetHeight answers 0.
    EXPECT_FALSE(terrain.IntersectSegment({10.0f, 10.0f, 500.0f}, {20.0f, 20.0f, -500.0f}, hit));
}

TEST(TerrainTest, SwampWaterAndGroundHeights)
{
    LoadedTerrain loaded(Ramp(3, 100.0f));
    ASSERT_EQ(loaded.result, 0);
    Terrain& terrain = loaded.terrain;
    // Covers the whole width of the map but only y up to 1000, which leaves y = 1500 as the dry
    // counterpart for the checks after the loop.
    Swamp swamp = MakeSwamp(0.0f, 0.0f, 3072.0f, 1000.0f);
    terrain.RegisterSwamp(&swamp);

    struct Case
    {
        const char* name;
        Vector3 point;
        bool deep; // ground more than 2.5 below the water
    };
    // With the water at 100 the swamp floor is 97.5. The ramp is 96 at x = 768, so the height is
    // raised to 97.5; it is 99 at x = 792 and 250 at x = 2000, both above the floor, so the ground
    // counts there.
    const Case cases[] = {
        {"ground 4 below the water", {768.0f, 500.0f, 0.0f}, true},
        {"ground 1 below the water", {792.0f, 500.0f, 0.0f}, false},
        {"ground above the water", {2000.0f, 500.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float ground = terrain.GetTerrainHeight(c.point);
        // Checks the table against the map itself, so that a changed ramp or water level fails
        // here rather than through a confusing height further down.
        ASSERT_EQ(ground < 100.0f - 2.5f, c.deep);
        Vector3 normal;
        Vector3 groundNormal;
        terrain.GetSurfaceNormal(c.point, normal);
        terrain.GetTerrainNormal(c.point, groundNormal);
        if (c.deep) {
            EXPECT_FLOAT_EQ(terrain.GetHeight(c.point), 97.5f);
            // A raised point stands on a level floor, so its normal points straight up instead of
            // following the slope.
            EXPECT_EQ(normal, Vector3(0.0f, 0.0f, 1.0f));
        } else {
            EXPECT_EQ(terrain.GetHeight(c.point), ground);
            EXPECT_EQ(normal, groundNormal);
        }
        EXPECT_EQ(terrain.GetSurfaceHeight(c.point), terrain.GetHeight(c.point));
    }
    // Outside the swamp the deep ground stays as it is.
    EXPECT_EQ(terrain.GetHeight(Vector3(768.0f, 1500.0f, 0.0f)), terrain.GetTerrainHeight(768.0f, 1500.0f));
    Vector3 normal;
    terrain.GetSurfaceNormal(Vector3(768.0f, 1500.0f, 0.0f), normal);
    // The ramp climbs 1 in 8 to the east, so its normal leans west with x of about -0.124. The
    // level swamp floor would give 0.
    EXPECT_LT(normal.x, -0.1f);
}

TEST(TerrainTest, BridgeDeckHeights)
{
    LoadedTerrain loaded(Ramp(3, 100.0f));
    ASSERT_EQ(loaded.result, 0);
    Terrain& terrain = loaded.terrain;
    // A deck along y from (1000, 900) to (1000, 1100), 20 wide.
    pathtest::TestBridge bridge({1000.0f, 900.0f}, {1000.0f, 1100.0f});
    terrain.mPathFinder.RegisterBridge(&bridge);
    // A swamp under it: the deck still wins.
    Swamp swamp = MakeSwamp(0.0f, 0.0f, 3072.0f, 3072.0f);
    terrain.RegisterSwamp(&swamp);
    // Four units east of the deck's centre line, inside its half width of 10. The offset matters
    // for the tilted case, since on the centre line a tilt would not change the height.
    const Vector3 onDeck(1004.0f, 1000.0f, 0.0f);
    const float ground = terrain.GetTerrainHeight(onDeck);

    struct Case
    {
        const char* name;
        float deckZ;
        float tiltDegrees; // about the y axis: the deck rises to the west
        float expected;    // NaN: the ground
    };
    const float tilt = std::tan(10.0f * 3.14159265f / 180.0f);
    // The ground at x = 1004 is 125.5. The tilted deck drops 4 * tan(10 degrees), about 0.71,
    // below its centre height of 155.5, which gives about 154.8.
    const Case cases[] = {
        {"deck above the ground", ground + 30.0f, 0.0f, ground + 30.0f},
        {"deck below the ground", ground - 30.0f, 0.0f, NAN},
        {"tilted deck follows its plane", ground + 30.0f, 10.0f, ground + 30.0f - 4.0f * tilt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge.mPosition.z = c.deckZ;
        bridge.mOrientation = Quat(Vector3(0.0f, 1.0f, 0.0f), c.tiltDegrees * 3.14159265f / 180.0f);
        // The bridge is found by its outline alone, so it is returned even when its deck lies
        // below the ground.
        EXPECT_EQ(terrain.FindBridgeAt(onDeck), &bridge);
        // NaN never compares equal, not even to itself, so the marker has to be recognised with
        // isnan.
        const float expected = std::isnan(c.expected) ? ground : c.expected;
        EXPECT_NEAR(terrain.GetHeight(onDeck), expected, 1e-3f);
        Vector3 normal;
        terrain.GetSurfaceNormal(onDeck, normal);
        // The expected normal is the deck's own up axis in all three cases. With the deck buried,
        // GetHeight falls back to the ground while GetSurfaceNormal still answers for the deck.
        const Vector3 up = bridge.mOrientation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(normal.x, up.x, 1e-6f);
        EXPECT_NEAR(normal.z, up.z, 1e-6f);
    }
    // Off the deck (outside its 20-unit width) the swamp rule applies again.
    EXPECT_EQ(terrain.FindBridgeAt(Vector3(1020.0f, 1000.0f, 0.0f)), nullptr);
    // A taken-up bridge carries nothing.
    bridge.mIsActive = false;
    EXPECT_EQ(terrain.FindBridgeAt(onDeck), nullptr);
}

TEST(TerrainTest, ViewMovesTheCacheAndTheCullingImage)
{
    LoadedTerrain loaded(Ramp(5, -1.0f));
    ASSERT_EQ(loaded.result, 0);
    Terrain& terrain = loaded.terrain;
    struct Case
    {
        Vector3 eye;
        Vector2 origin;
    };
    // The origin is the corner of the quadrant one step south-west of the focus. An eye at 3000 is
    // over quadrant 2, so the origin is 1 * 1024; at 5000 it is over quadrant 4, clamped to 3,
    // which gives 2 * 1024 = 2048.
    const Case cases[] = {
        {{3000.0f, 3000.0f, 400.0f}, {1024.0f, 1024.0f}},
        // Focus clamped onto the map: quadrant (1, 1) at most south-west.
        {{100.0f, 100.0f, 400.0f}, {0.0f, 0.0f}},
        // And at most (3, 3) north-east, whose neighbours exist.
        {{5000.0f, 5000.0f, 400.0f}, {2048.0f, 2048.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eye.x);
        terrain.SetView(c.eye, LookingStraightDown(c.eye));
        EXPECT_EQ(terrain.mCullingOrigin.x, c.origin.x);
        EXPECT_EQ(terrain.mCullingOrigin.y, c.origin.y);
        EXPECT_TRUE(terrain.IsPointInCullingImage(Vector3(c.eye.x, c.eye.y, 0.0f)));
        EXPECT_FALSE(terrain.IsPointInCullingImage(Vector3(c.origin.x - 40.0f, c.origin.y - 40.0f, 0.0f)));
        // The lit grid follows the ground.
        EXPECT_EQ(terrain.mVertexGrid[0].z, terrain.GetTerrainHeight(c.origin.x, c.origin.y));
    }
}

TEST(TerrainTest, SegmentsAndPickRay)
{
    LoadedTerrain loaded(Ramp(3, -1.0f));
    ASSERT_EQ(loaded.result, 0);
    Terrain& terrain = loaded.terrain;
    const float ground = terrain.GetTerrainHeight(1500.0f, 1500.0f);
    Vector3 hit(-1.0f, -1.0f, -1.0f);
    // Starts 200 above the ground and ends 200 below it. The ramp does not change along y, so the
    // segment must cross it, and the hit has to lie on the ground within one unit.
    ASSERT_TRUE(terrain.IntersectSegment({1500.0f, 1500.0f, ground + 200.0f}, {1500.0f, 1600.0f, ground - 200.0f}, hit));
    EXPECT_NEAR(hit.z, terrain.GetTerrainHeight(hit.x, hit.y), 1.0f);
    EXPECT_EQ(terrain.mLastHit, hit);
    // Too short to test: nothing found and the last hit kept.
    Vector3 other(7.0f, 7.0f, 7.0f);
    // Only 0.0005 units long. The rejected segment must leave mLastHit at the earlier hit instead
    // of clearing it.
    EXPECT_FALSE(terrain.IntersectSegment({1500.0f, 1500.0f, 0.0f}, {1500.0f, 1500.0f, 0.0005f}, other));
    EXPECT_EQ(terrain.mLastHit, hit);

    const Vector3 eye(1500.0f, 1500.0f, ground + 300.0f);
    // The view has to be set before the pick ray, because the ray starts at the eye that SetView
    // received.
    terrain.SetView(eye, LookingStraightDown(eye));
    // A unit vector: 0.36 + 0.64 = 1. From 300 above the ground it lands 300 * 0.6 / 0.8 = 225
    // units north, which is why the hit's y must exceed the eye's.
    const Vector3 down(0.0f, 0.6f, -0.8f);
    terrain.SetPickRay(down);
    EXPECT_EQ(terrain.mPickOrigin, eye);
    EXPECT_EQ(terrain.mPickDirection, down);
    Vector3 below;
    ASSERT_TRUE(terrain.IntersectRayFromEye(down, below));
    EXPECT_NEAR(below.z, terrain.GetTerrainHeight(below.x, below.y), 1.0f);
    EXPECT_GT(below.y, eye.y);
    // Looking up misses everything.
    EXPECT_FALSE(terrain.IntersectRayFromEye({0.0f, 0.6f, 0.8f}, below));
}

TEST(TerrainTest, UpdateDriftsTheCloudsAndSetsTheDefaultSky)
{
    Terrain terrain;
    terrain.mClouds.mVelocityU = 1.0f;
    terrain.Update(10.0f);
    // With velocity 1, a step of 10 leaves the offset at 5, not 10.
    EXPECT_EQ(terrain.mClouds.mOffsetU, 5.0f);
    uint8_t r = 0, g = 0, b = 0;
    terrain.GetFogColor(r, g, b);
    EXPECT_EQ(r, 192);
    EXPECT_EQ(g, 192);
    EXPECT_EQ(b, 255);

    std::stringstream journal;
    // A tenth has no exact binary form, so writing the offset as rounded text would change its
    // bits. The comparisons below are bitwise and would catch that.
    terrain.mClouds.mOffsetV = 0.1f;
    terrain.WriteEnvironInfo(journal);
    Terrain restored;
    ASSERT_TRUE(restored.ReadEnvironInfo(journal));
    EXPECT_EQ(std::memcmp(&restored.mClouds.mOffsetU, &terrain.mClouds.mOffsetU, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&restored.mClouds.mOffsetV, &terrain.mClouds.mOffsetV, sizeof(float)), 0);
}

TEST(TerrainTest, WaterSurfacesLeaveTheSharedGeneratorAlone)
{
    // The noise tables have a generator of their own: making the water in
    // the middle of a battle must not change what the battle draws next.
    gSimpleRandom.Seed(12345);
    // The first draw after the seed is the reference. The same seed is set again, and the water is
    // made and destroyed before the next draw, so one number taken by either step would shift the
    // result.
    const int32_t expected = RandomNext();
    gSimpleRandom.Seed(12345);
    {
        Terrain terrain;
        terrain.CreateWaterSurfaces();
    }
    EXPECT_EQ(RandomNext(), expected);
    EXPECT_NE(Terrain().mWater.mNoiseSeed, 0u);
}

TEST(TerrainTest, SunAngleFromTheTimeOfDay)
{
    struct Case
    {
        int32_t time, day;
        float angle;
    };
    // The angle is 360 * time / day less 90 degrees, wrapped into 0 to 360. Six o'clock gives 0
    // and noon 90; midnight gives -90, which wraps to 270, and a time of two whole days wraps to
    // the same 270.
    const Case cases[] = {
        {21600, 86400, 0.0f},  {64800, 86400, 180.0f}, {43200, 86400, 90.0f},
        {0, 86400, 270.0f},    {86400, 86400, 270.0f}, {172800, 86400, 270.0f},
        {100, 0, 0.0f}, // no day length: no angle rather than a division by zero
    };
    for (const Case& c : cases) {
        EnvironInfo record;
        record.SetInt(EnvironInfo::kTimeOfDay, c.time);
        record.SetInt(EnvironInfo::kDayLength, c.day);
        EXPECT_FLOAT_EQ(record.SunAngle(), c.angle) << c.time << " of " << c.day;
    }
}

TEST(TerrainTest, EnvironmentSetsSeasonSoundsFogCloudsWaterAndLight)
{
    fixtures::EnvironmentRecord fields;
    fields.season = Terrain::kSeasonWinter;
    fields.ambientSound = std::string(32, 'w'); // fills its field: no terminator
    fields.fogColor = {0x1A0, 0x1B1, 0x2C2};    // only the low bytes count
    fixtures::MissionWriter writer;
    writer.WriteEnvironment("Environment", 3, fields);
    // The written block holds 36 bytes in front of the record's own data, hence the offset of the
    // copy below. This check fails if that layout changes.
    ASSERT_EQ(writer.Size(), 32u + 4u + EnvironInfo::kBytes);
    EnvironInfo record;
    std::memcpy(record.bytes.data(), writer.Data().data() + 36, EnvironInfo::kBytes);

    Terrain terrain;
    terrain.ApplyEnvironment(record);
    EXPECT_EQ(terrain.mSeason, Terrain::kSeasonWinter);
    const EnvironmentSoundSettings& sounds = terrain.mEnvironmentSounds;
    // All 32 characters must come back with nothing after them, so the settings need room for a
    // terminator that the record does not supply.
    EXPECT_EQ(std::string(static_cast<const char*>(sounds.ambientName)), std::string(32, 'w'));
    EXPECT_EQ(sounds.ambientVolume, fields.ambientVolume);
    EXPECT_EQ(std::string(static_cast<const char*>(sounds.soundName[1])), fields.sounds[1]);
    EXPECT_EQ(sounds.soundVolume[1], fields.soundVolumes[1]);
    EXPECT_EQ(sounds.interval, fields.soundInterval);
    EXPECT_EQ(sounds.spread, fields.soundSpread);

    uint8_t r = 0, g = 0, b = 0;
    terrain.GetFogColor(r, g, b);
    EXPECT_EQ(r, 0xA0);
    EXPECT_EQ(g, 0xB1);
    EXPECT_EQ(b, 0xC2);
    EXPECT_EQ(terrain.mFogNear, 400.0f);
    EXPECT_EQ(terrain.mFogFar, 1500.0f);
    // The drift in the record is multiplied by the cloud scale, so changing the scale changes the
    // speed as well.
    EXPECT_EQ(terrain.mClouds.mVelocityU, fields.cloudDrift[0] * fields.cloudScale);
    EXPECT_EQ(terrain.mClouds.mVelocityV, fields.cloudDrift[1] * fields.cloudScale);
    EXPECT_EQ(terrain.mClouds.mScale, fields.cloudScale);
    EXPECT_EQ(terrain.mClouds.mHeight, fields.cloudHeight);
    EXPECT_EQ(terrain.mWater.mTextureStep, fields.waterStep);
    EXPECT_EQ(terrain.mWater.mScrollV, fields.waterScrollV);
    EXPECT_EQ(terrain.mWater.mWaves[2][1], fields.waves[2][1]);
    // Nothing in this test creates the water surfaces directly: applying the environment does it.
    ASSERT_NE(terrain.mWater.GetSurface(0), nullptr);
    // Noon: the sun stands at 90 degrees from the zenith.
    EXPECT_NEAR(terrain.mSunAzimuth, 3.14159265f / 2.0f, 1e-6f);
    EXPECT_EQ(terrain.mDirectional[1], 250.0f);
    EXPECT_EQ(terrain.mAmbient[2], 120.0f);
}

TEST(TerrainTest, DebugPolylinesFloatAboveTheGroundInCycledColours)
{
    LoadedTerrain loaded(Ramp(3, -1.0f));
    ASSERT_EQ(loaded.result, 0);
    Terrain& terrain = loaded.terrain;
    // Eight outlines against a cycle of seven colours, so the last one has to start again with the
    // first colour.
    const std::vector<std::vector<Vector2>> outlines(8, {{800.0f, 100.0f}, {1600.0f, 100.0f}, {1600.0f, 900.0f}});
    terrain.AddAreaOutlines(outlines);
    ASSERT_EQ(terrain.mDebugPolylines.size(), 8u);
    EXPECT_TRUE(terrain.mShowOutlines);
    const Vertex& first = terrain.mDebugPolylines[0][0];
    // The ramp is 100 high at x = 800, so the line floats at 102.
    EXPECT_FLOAT_EQ(first.z, terrain.GetTerrainHeight(800.0f, 100.0f) + 2.0f);
    const uint32_t cycle[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                              0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu, 0xFFFF0000u};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(terrain.mDebugPolylines[i][1].GetColorValue().mValue, cycle[i]) << i;
    // One point empties its slot.
    terrain.AddDebugPolyline(3, 1, outlines[0].data());
    EXPECT_TRUE(terrain.mDebugPolylines[3].empty());

    // Slots run out after 1000.
    terrain.ClearDebugPolylines();
    EXPECT_FALSE(terrain.mShowOutlines);
    EXPECT_TRUE(terrain.mDebugPolylines.empty());
    // Asking for a slot uses it up even if no line is ever stored, and clearing has set the count
    // back to 0. After the last slot the answer is -1, and adding outlines then stores nothing.
    for (int32_t i = 0; i < Terrain::kMaxDebugPolylines; ++i)
        ASSERT_EQ(terrain.NextDebugPolylineSlot(), i);
    EXPECT_EQ(terrain.NextDebugPolylineSlot(), -1);
    terrain.AddAreaOutlines(outlines);
    EXPECT_TRUE(terrain.mDebugPolylines.empty());
}

namespace {

// Vertex counts of the lit draws of one frame.
std::vector<int> gLitDraws;

void RecordLitDraw(void*, int count)
{
    gLitDraws.push_back(count);
}

} // namespace

TEST(TerrainTest, DrawShowsCellsThenTheVisibleWaterTiles)
{
    QuadrantWriter writer = Ramp(3, 150.0f);
    // Centre quadrant: a 128-unit and a 32-unit tile under the camera; the
    // south-west quadrant's tile lies outside the view.
    writer.tiles[4] = {{1408.0f, 1408.0f, 0}, {1600.0f, 1600.0f, 2}};
    writer.tiles[0] = {{100.0f, 100.0f, 1}};
    LoadedTerrain loaded(writer);
    ASSERT_EQ(loaded.result, 0);
    Terrain& terrain = loaded.terrain;
    // Owns the materials, while the table passes on raw pointers; both must last until the final
    // Draw.
    std::vector<std::unique_ptr<Material>> owned;
    std::vector<Material*> table;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(std::make_unique<Material>());
        table.push_back(owned.back().get());
    }
    terrain.mGround.groundType = [](float, float) { return 0; };
    terrain.SetGroundMaterialTable(table);
    // The materials are set before CreateWaterSurfaces, so that the surfaces are built with them.
    terrain.mWater.mMaterials = {table[0], nullptr, nullptr};
    terrain.mWater.mMaterialCount = 1;
    terrain.CreateWaterSurfaces();
    // The eye is 900 above height 0 and looks straight down, so the ground is at most 900 deep in
    // the view and stays inside the far plane at 1000.
    terrain.SetProjection(60.0f, gRenderer.mAspectRatio, 1.0f, 1000.0f);
    const Vector3 eye(1536.0f, 1536.0f, 900.0f);
    terrain.SetView(eye, LookingStraightDown(eye));

    Terrain::DrawSettings settings;
    settings.waterOn = true;
    const int32_t cells = static_cast<int32_t>(terrain.CellsToDraw(settings).size());
    ASSERT_GT(cells, 0);
    gLitDraws.clear();
    gRenderer.mBeforeLitDraw = RecordLitDraw;
    const int32_t triangles = terrain.Draw(settings);
    // The renderer is global, so the hook is removed at once; otherwise later draws would go on
    // recording.
    gRenderer.mBeforeLitDraw = nullptr;
    // Two triangles per ground cell. The water's triangles are left out of the returned count,
    // although its draws are recorded.
    EXPECT_EQ(triangles, 2 * cells);
    // The cells' fans, then the two visible tiles' grids (9 x 9 and 3 x 3).
    ASSERT_EQ(gLitDraws.size(), static_cast<size_t>(cells) + 2);
    EXPECT_EQ(gLitDraws[static_cast<size_t>(cells)], 81);
    EXPECT_EQ(gLitDraws[static_cast<size_t>(cells) + 1], 9);

    // No water drawn when the water is off.
    terrain.mDrawWater = false;
    gLitDraws.clear();
    gRenderer.mBeforeLitDraw = RecordLitDraw;
    terrain.Draw(settings);
    gRenderer.mBeforeLitDraw = nullptr;
    EXPECT_EQ(gLitDraws.size(), static_cast<size_t>(cells));
}

TEST(TerrainTest, FeatureMaskKeepsHeightsIdentical)
{
    LoadedTerrain loaded(Ramp(3, 100.0f));
    ASSERT_EQ(loaded.result, 0);
    Terrain& terrain = loaded.terrain;
    PathFinder& finder = terrain.mPathFinder;
    std::vector<std::unique_ptr<pathtest::TestBridge>> bridges;
    // The bridges start at x = 400, 1300 and 2200 and run 150 east and 300 north, so the first has
    // its centre at (475, 650), the point probed below.
    for (int i = 0; i < 3; ++i) {
        const float x = 400.0f + 900.0f * static_cast<float>(i);
        bridges.push_back(std::make_unique<pathtest::TestBridge>(Vector2(x, 500.0f), Vector2(x + 150.0f, 800.0f)));
        bridges.back()->mPosition.z = 900.0f;
        finder.RegisterBridge(bridges.back().get());
    }
    // A deck below the ground and a swamp whose water lies above it.
    bridges[1]->mPosition.z = -50.0f;
    Swamp swamp = MakeSwamp(100.0f, 2000.0f, 700.0f, 2600.0f);
    terrain.RegisterSwamp(&swamp);

    // Dense points around every feature, spread points everywhere else,
    // some off the map.
    std::vector<Vector3> points;
    // 90 rows of 81 points, 7290 in all, reaching 100 units off the map to the south and west.
    for (float y = -100.0f; y < 3200.0f; y += 37.0f)
        for (float x = -100.0f; x < 3200.0f; x += 41.0f)
            points.emplace_back(x, y, 0.0f);
    SimpleRandom random;
    // A fixed seed on a generator of its own makes the points the same on each run, so a
    // difference can be reproduced.
    random.Seed(17);
    auto around = [&](const Vector2& centre, float reach) {
        for (int k = 0; k < 3000; ++k)
            points.emplace_back(centre.x + random.RandomUniformFloat(-reach, reach),
                                centre.y + random.RandomUniformFloat(-reach, reach), 0.0f);
    };
    // Takes each height twice, with the mask on and then off, and compares the bits, so even a
    // rounding difference counts. The points are captured by reference: those added between two
    // calls take part in the later one.
    auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        std::vector<float> masked;
        for (const Vector3& p : points)
            masked.push_back(terrain.GetHeight(p));
        // A map of no size switches the mask off.
        float width = 0.0f;
        float height = 0.0f;
        ASSERT_TRUE(terrain.GetWorldSize(width, height));
        finder.SetMapSize(0.0f, 0.0f);
        // This point is far from any feature and is false under the mask, so a true answer proves
        // that the mask is really off for the second pass.
        ASSERT_TRUE(finder.MayHaveFeatureAt(2900.0f, 2900.0f));
        int32_t differences = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const float full = terrain.GetHeight(points[i]);
            differences += std::memcmp(&full, &masked[i], sizeof full) != 0 ? 1 : 0;
        }
        // Puts the real size back, without which the following steps would compare two unmasked
        // passes.
        finder.SetMapSize(width, height);
        EXPECT_EQ(differences, 0);
    };
    for (const auto& bridge : bridges)
        around(bridge->mCentre, 200.0f);
    around(Vector2(400.0f, 2300.0f), 500.0f);

    // The mask answers early far from every feature, never on one.
    EXPECT_FALSE(finder.MayHaveFeatureAt(2900.0f, 2900.0f));
    EXPECT_FALSE(finder.MayHaveFeatureAt(1500.0f, 2000.0f));
    EXPECT_TRUE(finder.MayHaveFeatureAt(475.0f, 650.0f));
    EXPECT_TRUE(finder.MayHaveFeatureAt(700.0f, 2600.0f));
    // The ramp is 37.5 high at x = 300, well below the swamp floor of 97.5.
    EXPECT_FLOAT_EQ(terrain.GetHeight(Vector3(300.0f, 2300.0f, 0.0f)), 100.0f - Terrain::kSwampDepth);
    // Off the map the mask gives no early answer: it says that a feature may be there and leaves
    // the decision to the full lookup.
    EXPECT_TRUE(finder.MayHaveFeatureAt(-5.0f, 100.0f));
    const Vector3 onFirst(475.0f, 650.0f, 0.0f);
    EXPECT_FLOAT_EQ(terrain.GetHeight(onFirst), 900.0f);
    compare("registered");

    // The first bridge's extent changes and it registers again: its old
    // place is ground, its new one deck.
    bridges[0]->SetEnds(Vector2(2600.0f, 200.0f), Vector2(2900.0f, 200.0f));
    bridges[0]->mPosition.z = 900.0f;
    finder.RegisterBridge(bridges[0].get());
    // Registering a known bridge again replaces its entry, so the count stays at 3.
    EXPECT_EQ(finder.GetBridgeNetwork().GetBridgeCount(), 3);
    EXPECT_FLOAT_EQ(terrain.GetHeight(onFirst), terrain.GetTerrainHeight(onFirst));
    EXPECT_FLOAT_EQ(terrain.GetHeight(Vector3(2750.0f, 204.0f, 0.0f)), 900.0f);
    // Adds points at the new place. Those around the old place are still in the list, so the next
    // comparison covers both.
    around(bridges[0]->mCentre, 200.0f);
    compare("re-registered");

    // Taken up: still registered, no deck.
    bridges[2]->mIsActive = false;
    compare("taken up");
    finder.RebuildBridgeNetwork();
    compare("network rebuilt");
}
