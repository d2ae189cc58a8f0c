// The sample map (data/terrain/Sample.tgf) and its materials file
// (data/terrain.cxp) that make_sample_data writes, read back through the
// game's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "common/renderer/BitmapImage.h"
#include "common/renderer/MaterialFileReader.h"
#include "core/Geometry.h"
#include "fixtures/LogCapture.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/win32/FileSystem.h"
#include "terrain/TerrainAtlas.h"
#include "terrain/PathFinder.h"
#include "terrain/QuadrantFile.h"
#include "terrain/TerrainSurface.h"
#include "tools/sample_data/TerrainSample.h"

namespace {

namespace fs = std::filesystem;
using namespace sampledata;

// The data the tool writes, once for all tests; empty when the tool is not
// built.
const fs::path& ToolData()
{
    static const TempFolder folder("brannoch-sample-terrain-");
    static const bool written = [] {
        const fs::path tool = fs::path(BRANNOCH_BINARY_DIR) / "make_sample_data";
        const std::string command = "'" + tool.string() + "' '" + folder.Posix() + "' > /dev/null";
        return fs::exists(tool) && std::system(command.c_str()) == 0;
    }();
    static const fs::path none;
    return written ? folder.Path() : none;
}

class SampleTerrainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SampleQuadrantWriter().Write(mFolder.Path() / kSampleTerrainName);
        ASSERT_TRUE(mFile.Open(mFolder.Posix(kSampleTerrainName).c_str()));
    }

    // Whether a water tile of the point's quadrant covers the point.
    bool UnderWaterTile(float x, float y) const
    {
        const int32_t index = static_cast<int32_t>(y / 1024.0f) * kSampleQuadrants + static_cast<int32_t>(x / 1024.0f);
        const DynamicArray<WaterTile>* tiles = mFile.GetWaterTiles(index);
        for (int32_t i = 0; tiles != nullptr && i < tiles->mCount; ++i) {
            const WaterTile& tile = tiles->mData[i];
            const float size = 128.0f / static_cast<float>(1 << tile.kind);
            if (x >= tile.x && x < tile.x + size && y >= tile.y && y < tile.y + size)
                return true;
        }
        return false;
    }

    TempFolder mFolder{"brannoch-sample-map-"};
    QuadrantFile mFile;
};

} // namespace

// The tool writes the generator's map where missions look for it.
TEST(SampleTerrainFileTest, ToolWritesTheMap)
{
    if (ToolData().empty())
        GTEST_SKIP() << "make_sample_data is not built";
    std::ifstream in(ToolData() / kSampleTerrainFolder / kSampleTerrainName, std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(written == SampleQuadrantWriter().Bytes());
}

TEST_F(SampleTerrainTest, HeaderAndWaterLevel)
{
    EXPECT_EQ(mFile.GetQuadrantsPerRow(), 5);
    EXPECT_EQ(mFile.GetRows(), 5);
    EXPECT_FLOAT_EQ(mFile.GetWaterLevel(), kSampleWaterLevel);
}

// Lake and river lie below the water level under water tiles; land around
// them stands above it, with no tile.
TEST_F(SampleTerrainTest, WaterWhereTheGroundIsBelowTheLevel)
{
    struct Case
    {
        const char* name;
        float x, y;
        bool wet;
    };
    const Case cases[] = {
        {"lake centre", 1600.0f, 3440.0f, true},
        {"lake near its shore", 1600.0f + 250.0f, 3440.0f, true},
        {"river at the south", 3300.0f, 40.0f, true},
        {"river in the middle", 3300.0f, 2560.0f, true},
        {"river at the north", 3250.0f, 5080.0f, true},
        {"ford", 3193.0f, 3925.0f, true},
        {"west of the river", 3000.0f, 2560.0f, false},
        {"east of the river", 3600.0f, 2560.0f, false},
        {"track", 1500.0f, 2200.0f, false},
        {"courtyard", 2100.0f, 1612.0f, false},
        {"ridge", 4250.0f, 2600.0f, false},
        {"hill", 700.0f, 4400.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float h = mFile.GetHeight({c.x, c.y, 0.0f});
        EXPECT_EQ(h < kSampleWaterLevel, c.wet) << h;
        EXPECT_EQ(UnderWaterTile(c.x, c.y), c.wet);
    }
    EXPECT_GT(mFile.GetHeight({4250.0f, 2600.0f, 0.0f}), 200.0f);   // the ridge stands high
    // The ford is shallow, the river south of it deep.
    EXPECT_GT(mFile.GetHeight({3193.0f, 3925.0f, 0.0f}), kSampleWaterLevel - 6.0f);
    EXPECT_LT(mFile.GetHeight({3219.0f, 3600.0f, 0.0f}), kSampleWaterLevel - 20.0f);
}

// Every tile lies inside its own quadrant and has a corner below the level.
TEST_F(SampleTerrainTest, TilesSitInTheirQuadrantOverWater)
{
    int32_t count = 0;
    for (int32_t index = 0; index < 25; ++index) {
        const DynamicArray<WaterTile>* tiles = mFile.GetWaterTiles(index);
        ASSERT_NE(tiles, nullptr);
        for (int32_t i = 0; i < tiles->mCount; ++i, ++count) {
            const WaterTile& tile = tiles->mData[i];
            const float size = 128.0f / static_cast<float>(1 << tile.kind);
            EXPECT_EQ(static_cast<int32_t>(tile.x / 1024.0f) + 5 * static_cast<int32_t>(tile.y / 1024.0f), index);
            float lowest = 1e9f;
            for (float dy : {0.0f, size})
                for (float dx : {0.0f, size})
                    lowest = std::min(lowest, mFile.GetHeight({tile.x + dx, tile.y + dy, 0.0f}));
            EXPECT_LT(lowest, kSampleWaterLevel) << tile.x << "," << tile.y;
        }
    }
    EXPECT_GT(count, 100);
}

// Land: one outer area inside the square the camera keeps to, the river's
// banks joined only at the ford; the lake and the walled compound are its
// obstacles. Air: the whole map.
TEST_F(SampleTerrainTest, ContainmentAreas)
{
    ContainmentInfo& land = mFile.GetLandContainment();
    ASSERT_EQ(land.GetAreaCount(), 5);
    ASSERT_EQ(land.mOuterAreas.mCount, 1);
    struct Case
    {
        const char* name;
        float x, y;
        int32_t area;    // -1: in no outer area
        int32_t inner;   // -1: in no obstacle
    };
    const Case cases[] = {
        {"west field", 1300.0f, 2000.0f, 0, -1}, {"east field", 3900.0f, 3000.0f, 0, -1},
        {"river", 3300.0f, 2560.0f, -1, -1},     {"lake", 1600.0f, 3440.0f, 0, 1},
        {"wall", 1858.0f, 1612.0f, 0, 2},        {"courtyard", 2100.0f, 1612.0f, 0, -1},
        {"gate", 2100.0f, 1360.0f, 0, -1},       {"ford", 3193.0f, 3925.0f, 0, -1},
        {"river north of the ford", 3250.0f, 4950.0f, -1, -1},
        {"beyond the west edge", kSampleLandMin - 20.0f, 2200.0f, -1, -1},
        {"beyond the south edge", 2100.0f, kSampleLandMin - 20.0f, -1, -1},
        {"beyond the east edge", kSampleLandMax + 20.0f, 3000.0f, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t area = -1;
        const bool inArea = land.FindAreaContaining({c.x, c.y}, area);
        ASSERT_EQ(inArea, c.area >= 0);
        if (!inArea)
            continue;
        EXPECT_EQ(area, c.area);
        int32_t inner = -1;
        EXPECT_EQ(land.FindInnerAreaAt({c.x, c.y}, area, inner), c.inner >= 0);
        if (c.inner >= 0) {
            EXPECT_EQ(inner, c.inner);
        }
    }
    // The compound's outline is concave: its hull leaves out corners.
    const Polygon& compound = land.GetArea(2);
    EXPECT_LT(compound.mHull.mCount, compound.mPoints.mCount);

    ContainmentInfo& air = mFile.GetAirContainment();
    int32_t area = -1;
    for (const Vector2& p : {Vector2{10.0f, 10.0f}, Vector2{3300.0f, 2560.0f}, Vector2{5100.0f, 5100.0f}})
        EXPECT_TRUE(air.FindAreaContaining(p, area));
}

// The gap between the two land areas: 220 wide on the stretch far north of
// the placed bridge, so that a bridgelayer's 250-unit search from the west
// shore finds the east shore there, and too wide for it elsewhere.
TEST_F(SampleTerrainTest, RiverNarrowsFarNorthOfTheBridge)
{
    const ContainmentInfo& land = mFile.GetLandContainment();
    struct Case
    {
        const char* name;
        float y;
        bool spanned;
    };
    const Case cases[] = {
        {"narrow stretch", 3475.0f, true},
        {"its south end", 3210.0f, true},
        {"its north end", 3690.0f, true},
        {"at the placed bridge", 1500.0f, false},
        {"south of the stretch", 3000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The west shore: the last point of the west area going east.
        int32_t area = -1;
        float shore = 2900.0f;
        while (shore < 3400.0f && land.FindAreaContaining({shore + 1.0f, c.y}, area))
            shore += 1.0f;
        ASSERT_LT(shore, 3400.0f);
        Vector2 crossing;
        const bool found =
            land.FindFirstCrossing({shore + 1.0f, c.y}, {shore + 251.0f, c.y}, area, crossing, 0.0f);
        EXPECT_EQ(found, c.spanned);
        if (found) {
            EXPECT_EQ(area, 0); // the far bank of the one land area
            EXPECT_GE(crossing.x - shore, 100.0f);
            EXPECT_LE(crossing.x - shore, 250.0f);
        }
    }
}

// Paths on the land record as at battle start: out of the walled compound
// only through its gate, and across the river (no bridge yet) only by the
// ford far north.
TEST_F(SampleTerrainTest, PathsGoAroundTheCompoundAndCrossTheRiverAtTheFord)
{
    PathFinder paths;
    paths.SetRecords(&mFile.GetAirContainment(), &mFile.GetLandContainment());
    paths.SetMapSize(kSampleExtent, kSampleExtent);
    paths.PreparePathfinding(nullptr);
    ASSERT_EQ(mFile.GetLandContainment().mOuterAreas.mCount, 1);

    const Vector2 courtyard(2100.0f, 1612.0f), north(2100.0f, 2012.0f);
    Polygon path;
    ASSERT_TRUE(paths.FindPath(courtyard, north, path, false, 1));
    EXPECT_GT(path.mLength, 2.0f * 400.0f) << "leaves by the gate in the south";
    const Polygon& walls = mFile.GetLandContainment().GetArea(2);
    ASSERT_GT(walls.GetCornerCount(), 4);
    for (int32_t i = 0; i + 1 < path.mPoints.mCount; ++i)
        EXPECT_FALSE(walls.CrossesBoundary(path.mPoints.mData[i], path.mPoints.mData[i + 1])) << i;

    Polygon across;
    ASSERT_TRUE(paths.FindPath(Vector2(2800.0f, 2600.0f), Vector2(3800.0f, 2600.0f), across, false, 1));
    float furthest = 0.0f;
    for (int32_t i = 0; i < across.mPoints.mCount; ++i)
        furthest = std::max(furthest, across.mPoints.mData[i].y);
    EXPECT_GT(furthest, kSampleFordSouth);
    EXPECT_LT(furthest, kSampleFordNorth);
    Polygon flying;
    EXPECT_TRUE(paths.FindPath(Vector2(2800.0f, 2600.0f), Vector2(3800.0f, 2600.0f), flying, true, 1));
    paths.SetRecords(nullptr, nullptr);
}

namespace {

Polygon Outline(const std::vector<std::pair<float, float>>& points)
{
    Polygon polygon;
    for (const auto& [x, y] : points)
        polygon.mPoints.At(polygon.mPoints.mCount) = Vector2(x, y);
    polygon.UpdateDerived();
    return polygon;
}

bool PathCrosses(const Polygon& path, const Polygon& outline)
{
    for (int32_t i = 0; i + 1 < path.mPoints.mCount; ++i)
        if (outline.CrossesBoundary(path.mPoints.mData[i], path.mPoints.mData[i + 1]))
            return true;
    return false;
}

} // namespace

// The lake's bay and the lake have overlapping obstacle areas, and the
// rocky knob's area reaches over the river beyond the land area: at battle
// start the bay is merged into the lake's outline and the knob cut out of
// the land area, with no overlap left. Paths then go round the lake and bay
// as one obstacle (no gap where the two outlines met) and round the knob.
TEST_F(SampleTerrainTest, OverlappingAreasAreMergedAndPathsGoRoundThem)
{
    ContainmentInfo& land = mFile.GetLandContainment();
    const SampleOutlines outlines = SampleAreaOutlines();
    const Polygon lake = Outline(outlines.lake), bay = Outline(outlines.bay), knob = Outline(outlines.knob);
    PathFinder paths;
    paths.SetRecords(&mFile.GetAirContainment(), &land);
    paths.SetMapSize(kSampleExtent, kSampleExtent);
    {
        CapturedLog log;
        paths.PreparePathfinding(nullptr);
        EXPECT_FALSE(log.Contains("Could not compute legal")) << log.Joined();
        EXPECT_FALSE(log.Contains("ran past its limit")) << log.Joined();
    }
    // The outer land, the lake with its bay, the compound.
    ASSERT_EQ(land.GetAreaCount(), 3);
    ASSERT_EQ(land.mOuterAreas.mCount, 1);
    int32_t area = -1;
    int32_t inLake = -1, inBay = -1;
    ASSERT_TRUE(land.FindAreaContaining({1600.0f, 3440.0f}, area));
    ASSERT_TRUE(land.FindInnerAreaAt({1600.0f, 3440.0f}, area, inLake));
    ASSERT_TRUE(land.FindInnerAreaAt({kSampleBayX + 100.0f, kSampleBayY + 60.0f}, area, inBay));
    EXPECT_EQ(inBay, inLake);
    // The knob's middle and its river side are no land; west of it is.
    EXPECT_FALSE(land.FindAreaContaining({3060.0f, 1304.0f}, area));
    EXPECT_FALSE(land.FindAreaContaining({3110.0f, 1344.0f}, area));
    EXPECT_TRUE(land.FindAreaContaining({2950.0f, 1304.0f}, area));

    struct Case
    {
        const char* name;
        Vector2 from, to;
        const Polygon* obstacles[2];
    };
    const Case cases[] = {
        {"between the lake and its bay", {2100.0f, 3490.0f}, {1750.0f, 3890.0f}, {&lake, &bay}},
        {"past the knob", {3000.0f, 1170.0f}, {3000.0f, 1450.0f}, {&knob, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The straight way runs through the obstacle.
        Polygon straight;
        straight.mPoints.At(0) = c.from;
        straight.mPoints.At(1) = c.to;
        straight.UpdateDerived();
        EXPECT_TRUE(PathCrosses(straight, *c.obstacles[0]) ||
                    (c.obstacles[1] != nullptr && PathCrosses(straight, *c.obstacles[1])));
        Polygon path;
        ASSERT_TRUE(paths.FindPath(c.from, c.to, path, false, 1));
        EXPECT_GT(path.mPoints.mCount, 2);
        std::string corners;
        for (int32_t i = 0; i < path.mPoints.mCount; ++i)
            corners += " (" + std::to_string(path.mPoints.mData[i].x) + ", " +
                       std::to_string(path.mPoints.mData[i].y) + ")";
        for (const Polygon* obstacle : c.obstacles) {
            if (obstacle != nullptr) {
                EXPECT_FALSE(PathCrosses(path, *obstacle)) << corners;
            }
        }
    }
    paths.SetRecords(nullptr, nullptr);
}

namespace {

// How far the point lies from the closed outline's nearest edge.
float DistanceToOutline(const Polygon& outline, const Vector2& p)
{
    float nearest = 1.0e30f;
    for (int32_t i = 0; i + 1 < outline.mPoints.mCount; ++i)
        nearest = std::min(nearest,
                           PointSegmentDistanceSquared(p, outline.mPoints.mData[i], outline.mPoints.mData[i + 1]));
    return std::sqrt(nearest);
}

} // namespace

// The obstacles that raise the ground, the compound's walls and the rocky
// knob, raise it only inside their outlines in the land record, and not in
// the first sample inside either: where a path may lead a vehicle (outside
// the outline, grazing it or cutting a corner across it by less than 16),
// the ground is that of the land around, no higher than the level land (80),
// and where the compound stands, level: heights of 80 and an upright normal,
// as the vehicles stand and lean by them. Inside, the wall and the knob still
// stand high.
TEST_F(SampleTerrainTest, RaisedObstaclesRiseOnlyInsideTheirOutlines)
{
    const SampleOutlines outlines = SampleAreaOutlines();
    struct Case
    {
        const char* name;
        const std::vector<std::pair<float, float>>* outline;
        bool level; // stands on level ground
    };
    const Case cases[] = {
        {"the compound's walls", &outlines.compound, true},
        {"the rocky knob", &outlines.knob, false},
    };
    constexpr float kLand = 80.0f;  // the level land's height
    constexpr float kLevelInside = 16.0f;
    constexpr float kBand = 64.0f;  // how far out the ground is looked at
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Polygon outline = Outline(*c.outline);
        // Samples, 16 apart: none round the outline stands above the level
        // land, and the feature itself stands high.
        float highest = 0.0f;
        for (float y = outline.mMinY - kBand; y <= outline.mMaxY + kBand; y += 16.0f) {
            for (float x = outline.mMinX - kBand; x <= outline.mMaxX + kBand; x += 16.0f) {
                const Vector2 p(x, y);
                const float sample = 2.0f * SampleHeightByte(static_cast<int32_t>(x / 16.0f), static_cast<int32_t>(y / 16.0f));
                const float distance = DistanceToOutline(outline, p);
                const bool inside = outline.Contains(p) && distance > 0.0f;
                if (inside && distance >= 48.0f)
                    highest = std::max(highest, sample);
                if (inside && distance > kLevelInside)
                    continue;
                if (c.level) {
                    ASSERT_EQ(sample, kLand) << "sample at " << x << ", " << y;
                } else {
                    ASSERT_LE(sample, kLand) << "sample at " << x << ", " << y;
                }
            }
        }
        EXPECT_GE(highest, kLand + 40.0f);
        // The ground as a vehicle stands on it (its centre outside the
        // outline) and leans by it (its corners up to 16 inside), every 4.
        for (float y = outline.mMinY - kBand; y <= outline.mMaxY + kBand; y += 4.0f) {
            for (float x = outline.mMinX - kBand; x <= outline.mMaxX + kBand; x += 4.0f) {
                const Vector2 p(x, y);
                const float distance = DistanceToOutline(outline, p);
                const bool inside = outline.Contains(p) && distance > 0.0f;
                if (inside && distance >= kLevelInside)
                    continue;
                const Vector3 point(x, y, 0.0f);
                const float height = mFile.GetHeight(point);
                if (!inside) {
                    if (c.level) {
                        ASSERT_EQ(height, kLand) << "at " << x << ", " << y;
                    } else {
                        ASSERT_LE(height, kLand) << "at " << x << ", " << y;
                    }
                }
                if (c.level) {
                    Vector3 normal;
                    mFile.GetNormal(point, normal);
                    ASSERT_EQ(normal, Vector3(0.0f, 0.0f, 1.0f)) << "at " << x << ", " << y;
                }
            }
        }
    }
}

// The snowing missions' map ships only packed: the game's own decoder
// unpacks it into the program's folder, and the ground it gives is the
// plain map's, byte for byte.
TEST(SampleTerrainFileTest, PackedWinterMapUnpacksToTheSameGround)
{
    if (ToolData().empty())
        GTEST_SKIP() << "make_sample_data is not built";
    const fs::path folder = ToolData() / kSampleTerrainFolder;
    ASSERT_FALSE(fs::exists(folder / kSampleWinterTerrainName));
    ASSERT_TRUE(fs::exists(folder / kSampleWinterPackedName));
    EXPECT_LT(fs::file_size(folder / kSampleWinterPackedName), fs::file_size(folder / kSampleTerrainName));
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    TerrainAtlas atlas;
    std::string unpacked;
    ASSERT_TRUE(atlas.LocateQuadrantFile(ToWindowsPath((folder / kSampleWinterTerrainName).string()).c_str(), unpacked));
    const std::vector<uint8_t> plain = read(folder / kSampleTerrainName);
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(read(ResolvePath(unpacked)) == plain);
    atlas.DeleteUnpackedFile();

    TerrainAtlas plainAtlas, packedAtlas;
    ASSERT_EQ(plainAtlas.Open(ToWindowsPath((folder / kSampleTerrainName).string()).c_str(), nullptr, 0), 0);
    ASSERT_EQ(packedAtlas.Open(ToWindowsPath((folder / kSampleWinterTerrainName).string()).c_str(), nullptr, 0), 0);
    for (float y = 8.0f; y < kSampleExtent; y += 301.0f)
        for (float x = 8.0f; x < kSampleExtent; x += 257.0f)
            ASSERT_EQ(packedAtlas.GetQuadrantFile()->GetHeight(Vector3(x, y, 0.0f)),
                      plainAtlas.GetQuadrantFile()->GetHeight(Vector3(x, y, 0.0f)))
                << x << " " << y;
}

// Every cell whose corners differ finds a transition texture: no cell
// mixes rock with dirt, and every grass/rock and grass/dirt pattern has one.
TEST(SampleTerrainMaterialsTest, EveryMixedCellHasATransition)
{
    std::set<uint32_t> keys;
    for (const SampleTransition& t : SampleTransitions())
        EXPECT_TRUE(keys.insert(TerrainSurface::TransitionKey(t.code)).second) << t.texture;
    const std::vector<uint8_t> map = SampleMaterialMap();
    const int32_t g = kSampleCells / 2;
    ASSERT_EQ(map.size(), static_cast<size_t>(kSampleCells) * kSampleCells / 4);
    // As the atlas reads it: rows from the north edge.
    const auto type = [&](int32_t c, int32_t r) { return map[static_cast<size_t>(g - 1 - r) * g + c] - 1; };
    int32_t mixed = 0;
    for (int32_t r = 0; r + 1 < g; ++r)
        for (int32_t c = 0; c + 1 < g; ++c) {
            const int32_t sw = type(c, r), se = type(c + 1, r), ne = type(c + 1, r + 1), nw = type(c, r + 1);
            EXPECT_EQ(sw, SampleGroundType(c, r));
            if (sw == se && sw == ne && sw == nw)
                continue;
            ++mixed;
            EXPECT_EQ(keys.count(TerrainSurface::CellCode(sw, se, ne, nw)), 1u) << c << "," << r;
        }
    EXPECT_GT(mixed, 100);
}

// terrain.cxp describes every texture the sample map and missions name, and
// each is a picture the renderer's reader accepts.
TEST(SampleTerrainMaterialsTest, MaterialsFileNamesEveryTexture)
{
    if (ToolData().empty())
        GTEST_SKIP() << "make_sample_data is not built";
    std::ifstream in(ToolData() / "terrain.cxp");
    ASSERT_TRUE(in);
    std::set<std::string> described;
    MaterialFileReader::Read(
        in, [&](const String& name, const TextureDescription&) { described.insert(static_cast<const char*>(name)); }, nullptr, false);

    std::vector<std::string> expected;
    for (const bool winter : {false, true}) {
        for (const SampleGroundMaterial& m : winter ? kSampleWinterGroundMaterials : kSampleGroundMaterials)
            for (const char* variant : {"", "a", "b", "c"})
                expected.push_back(std::string(m.texture) + variant);
        for (const SampleTransition& t : SampleTransitions(winter))
            expected.push_back(t.texture.substr(0, t.texture.size() - 4));
    }
    expected.push_back(kSampleCloudTexture);
    for (const char* water : kSampleWaterTextures)
        expected.push_back(water);
    EXPECT_EQ(described.size(), expected.size());
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(described.count(name), 1u);
        std::ifstream picture(ToolData() / "Bitmaps" / (name + ".bmp"), std::ios::binary);
        BitmapImage image;
        ASSERT_TRUE(picture);
        EXPECT_EQ(image.Read(picture), BitmapImage::kOk);
    }
}

// The viewer draws the sample map headless from its default eye point and
// saves a picture: sky above, lit ground below, through the device and
// through the software rasteriser.
TEST(TerrainViewTest, DrawsTheSampleMapIntoAPicture)
{
    const fs::path viewer = fs::path(BRANNOCH_BINARY_DIR) / "terrain_view";
    if (ToolData().empty() || !fs::exists(viewer))
        GTEST_SKIP() << "make_sample_data or terrain_view is not built";
    for (const char* mode : {"", " --software"}) {
        SCOPED_TRACE(mode);
        const TempFolder folder("brannoch-terrain-view-");
        const std::string command = "'" + viewer.string() + "' '" +
                                    (ToolData() / kSampleTerrainFolder / kSampleTerrainName).string() +
                                    "' --headless" + mode + " --shot '" + folder.Posix("view.bmp") + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);

        std::ifstream in(folder.Path() / "view.bmp", std::ios::binary);
        BitmapImage image;
        ASSERT_EQ(image.Read(in), BitmapImage::kOk);
        const int width = image.mInfoHeader.biWidth;
        const int height = image.mInfoHeader.biHeight;
        ASSERT_EQ(width, 640);
        ASSERT_EQ(height, 480);
        ASSERT_EQ(image.BytesPerPixel(), 3);
        // Mean blue, green and red of a band of rows (the reader keeps them top
        // row first).
        const auto band = [&](int first, int count) {
            std::array<double, 3> sum{};
            for (int y = first; y < first + count; ++y)
                for (int x = 0; x < width; ++x)
                    for (int k = 0; k < 3; ++k)
                        sum[static_cast<size_t>(k)] += image.mPixels[(static_cast<size_t>(y) * width + x) * 3 + k];
            for (double& s : sum)
                s /= static_cast<double>(count) * width;
            return sum;
        };
        const std::array<double, 3> top = band(0, 40), bottom = band(height - 40, 40);
        EXPECT_GT(top[0], top[2] + 30.0) << "the sky is blue";
        EXPECT_GT(bottom[1], bottom[0]) << "the ground is green";
        EXPECT_GT(bottom[1], bottom[2]);
    }
}
