/*
 * Checks how QuadrantFile opens a terrain map, refuses damaged ones and works out heights and
 * normals. QuadrantWriter builds a file from a 124-byte header, a 60604-byte record per quadrant
 * and a tail with containment areas and water tiles. Tests spoil a field, cut the file or patch
 * bytes at offsets worked out from that layout, then call Open and look at what it let through.
 * The height tests instead fill the whole map's sample grid from a function and compare with
 * values worked out by hand.
 */
#include "terrain/QuadrantFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>
#include <string>

#include "fixtures/LogCapture.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "terrain/ByteReader.h"

using fixtures::QuadrantArea;
using fixtures::QuadrantWriter;

namespace {

// A 3 x 3 map with a land record holding an outer square and a lake inside.
QuadrantWriter SmallMap()
{
    QuadrantWriter writer(3, 3);
    writer.waterLevel = 20.0f;
    writer.land.areas = {QuadrantWriter::Square(0, 0, 3072, 3072, 1), QuadrantWriter::Square(100, 100, 200, 200, 0)};
    // The inner and outer lists hold indices into areas: 0 is the square, 1 the lake. An outer
    // index of 2, past these two, makes Open fail in DamagedFilesFailOpen.
    writer.land.areas[0].inner = {1};
    writer.land.outer = {0};
    writer.air.areas = {QuadrantWriter::Square(0, 0, 3072, 3072, -1)};
    writer.air.outer = {0};
    // Quadrant 4 is the middle one, row 1 x 3 + column 1, and its ground starts at (1024, 1024). A
    // tile is given as x, y and kind.
    writer.tiles[4] = {{1024.0f, 1024.0f, 2}, {1040.0f, 1024.0f, 0}};
    return writer;
}

bool OpenWritten(QuadrantFile& file, const TempFolder& folder, const QuadrantWriter& writer,
                 size_t keep = SIZE_MAX)
{
    writer.Write(folder.Path() / "map.tgf", keep);
    return file.Open(folder.Posix("map.tgf").c_str());
}

} // namespace

TEST(QuadrantFileTest, HeaderChecks)
{
    struct Case
    {
        const char* name;
        int32_t perRow, rows, quadrantSize, recordSize;
        float version;
        // Messages expected in the log; an empty list means that the file must open.
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"valid", 3, 3, 64, 60604, 1.2f, {}},
        {"quadrant size 32", 3, 3, 32, 60604, 1.2f, {"quadrant size has changed since this file was created"}},
        {"record size", 3, 3, 64, 60000, 1.2f, {"quadrant format has changed since this file was created"}},
        {"version 1.25", 3, 3, 64, 60604, 1.25f, {"this file was created from version number 1.25"}},
        {"counts out of range", 2, 70, 64, 60604, 1.2f, {" this file has 2 quadrants per row ", " this file has 70 rows"}},
        {"perRow 65", 65, 3, 64, 60604, 1.2f, {" this file has 65 quadrants per row "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        QuadrantWriter writer(c.perRow, c.rows);
        writer.quadrantSize = c.quadrantSize;
        writer.recordSize = c.recordSize;
        writer.version = c.version;
        CapturedLog log;
        QuadrantFile file;
        EXPECT_EQ(OpenWritten(file, folder, writer), c.lines.empty());
        EXPECT_EQ(file.IsLoaded(), c.lines.empty());
        // Each expected line must be followed at once by a line end, so the spaces that close some
        // of the texts count too.
        const std::string text = log.Joined();
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line + "\n"), std::string::npos) << text;
        if (!c.lines.empty()) {
            // All messages go out as one entry.
            EXPECT_NE(log.Get().back().find(c.lines.front()), std::string::npos);
            EXPECT_EQ(file.GetRecord(0, 0), nullptr);
        }
    }
}

TEST(QuadrantFileTest, TailIsReadInOrder)
{
    TempFolder folder;
    QuadrantFile file;
    ASSERT_TRUE(OpenWritten(file, folder, SmallMap()));
    EXPECT_FLOAT_EQ(file.GetWaterLevel(), 20.0f);
    EXPECT_EQ(file.GetColumnCells(), 192);
    EXPECT_EQ(file.GetRowCells(), 192);
    ASSERT_EQ(file.GetAirContainment().GetAreaCount(), 1);
    EXPECT_EQ(file.GetAirContainment().GetArea(0).mIsOuter, 1);
    ContainmentInfo& land = file.GetLandContainment();
    ASSERT_EQ(land.GetAreaCount(), 2);
    EXPECT_TRUE(land.GetArea(0).HasInnerArea(1));
    EXPECT_EQ(land.GetArea(1).mIsOuter, 0);
    EXPECT_FLOAT_EQ(land.GetArea(1).mMaxX, 200.0f);
    const DynamicArray<WaterTile>* tiles = file.GetWaterTiles(4);
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->mCount, 2);
    EXPECT_FLOAT_EQ(tiles->mData[1].x, 1040.0f);
    EXPECT_EQ(tiles->mData[0].kind, 2);
    // A quadrant without tiles gives an empty list, while an index outside 0 to 8 gives null.
    // Record lookups differ: they clamp.
    EXPECT_EQ(file.GetWaterTiles(0)->mCount, 0);
    EXPECT_EQ(file.GetWaterTiles(9), nullptr);
    EXPECT_EQ(file.GetWaterTiles(-1), nullptr);
    // Record indices clamp to the map.
    EXPECT_EQ(file.GetRecord(-5, 1), file.GetRecord(0, 1));
    EXPECT_EQ(file.GetRecord(7, 9), file.GetRecord(2, 2));
    // After this GetRecord gives null instead of clamping, and the areas are gone.
    file.Close(true);
    EXPECT_EQ(file.GetRecord(0, 0), nullptr);
    EXPECT_EQ(file.GetLandContainment().GetAreaCount(), 0);
}

// Every cut of a valid file, and every damaged count, fails Open cleanly.
TEST(QuadrantFileTest, DamagedFilesFailOpen)
{
    TempFolder folder;
    const QuadrantWriter good = SmallMap();
    const size_t size = good.Bytes().size();
    // A header of 124 bytes and 9 records of 60604 put the tail at 545560.
    const size_t tail = 124 + 9 * 60604;
    // The cuts fall inside the header, right after it, after one record, one byte before the tail,
    // at its start and at several places inside it.
    for (size_t keep : {size_t(0), size_t(100), size_t(124), size_t(124 + 60604), tail - 1, tail, tail + 3, tail + 20,
                        size - 30, size - 9, size - 1}) {
        SCOPED_TRACE(keep);
        CapturedLog log;
        QuadrantFile file;
        EXPECT_FALSE(OpenWritten(file, folder, good, keep));
        EXPECT_FALSE(file.IsLoaded());
    }

    struct Case
    {
        const char* name;
        void (*damage)(QuadrantWriter&);
    };
    // An override pairs a quadrant index with the count to write, so 8 is the last of the nine
    // lists. INT_MAX is a count whose size in bytes no longer fits 32 bits. Kind 3 is refused,
    // while the kinds 0 and 2 in SmallMap load.
    const Case cases[] = {
        {"last tile count 2^31-1", [](QuadrantWriter& w) { w.tileCountOverrides = {{8, INT_MAX}}; }},
        {"tile count 2^31-1", [](QuadrantWriter& w) { w.tileCountOverrides = {{0, INT_MAX}}; }},
        {"tile kind 3", [](QuadrantWriter& w) { w.tiles[2] = {{0, 0, 3}}; }},
        {"outer index past areas", [](QuadrantWriter& w) { w.land.outer = {2}; }},
        {"outer index -1", [](QuadrantWriter& w) { w.air.outer = {-1}; }},
        {"inner word 2^31-1", [](QuadrantWriter& w) { w.land.areas[0].innerWord = INT_MAX; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadrantWriter writer = SmallMap();
        c.damage(writer);
        CapturedLog log;
        QuadrantFile file;
        EXPECT_FALSE(OpenWritten(file, folder, writer)) << c.name;
        // Header and records are whole in these cases, so the message has to blame the tail.
        EXPECT_NE(log.Joined().find("tail is damaged"), std::string::npos);
    }
}

// Counts patched into the tail: negative counts hold nothing, counts past
// the bytes left fail.
TEST(QuadrantFileTest, TailCounts)
{
    struct Case
    {
        const char* name;
        size_t offset; // from the tail's start
        // A negative count reads as an empty list, but the list's bytes are still there. With -1
        // air areas, the first polygon's point count is taken for the next field and Open fails
        // further on.
        int32_t value;
        bool opens;
    };
    // Tail: spare float, air area count, first air polygon's point count.
    const Case cases[] = {
        {"air area count 2^31-1", 4, INT_MAX, false},
        {"air point count 2^31-1", 8, INT_MAX, false},
        {"air area count -1 reads no areas, then misreads", 4, -1, false},
    };
    TempFolder folder;
    const size_t tail = 124 + 9 * 60604;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = SmallMap().Bytes();
        // Overwrites one int, lowest byte first; the value is made unsigned before the shifts, so
        // -1 becomes four FF bytes.
        for (int i = 0; i < 4; ++i)
            bytes[tail + c.offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.value) >> (8 * i));
        QuadrantWriter::SaveBytes(folder.Path() / "map.tgf", bytes);
        CapturedLog log;
        QuadrantFile file;
        EXPECT_EQ(file.Open(folder.Posix("map.tgf").c_str()), c.opens);
    }

    // Empty lists and a tile count of -1 are both empty.
    QuadrantWriter writer = SmallMap();
    // Quadrant 3 has no tiles in SmallMap, so no bytes are left over after the -1 and the rest of
    // the tail still lines up.
    writer.tileCountOverrides = {{3, -1}};
    QuadrantFile file;
    ASSERT_TRUE(OpenWritten(file, folder, writer));
    EXPECT_EQ(file.GetWaterTiles(3)->mCount, 0);
}

TEST(QuadrantFileTest, StoredNodesAreReadBounded)
{
    QuadrantWriter writer = SmallMap();
    // A reference into the writer, so the nodes set through it are part of both files written
    // below.
    QuadrantArea& area = writer.land.areas[0];
    area.nodes = {{0, 0, {{1, 2.5f}}}, {0, 1, {}}};
    TempFolder folder;
    QuadrantFile file;
    ASSERT_TRUE(OpenWritten(file, folder, writer));
    Polygon& read = file.GetLandContainment().GetArea(0);
    ASSERT_EQ(read.GetNodeCount(), 2);
    EXPECT_FLOAT_EQ(read.GetNodes()[0].GetWeight(1), 2.5f);
    // The node has no edge to 7, and a missing edge weighs 1e10, not 0.
    EXPECT_FLOAT_EQ(read.GetNodes()[0].GetWeight(7), 1e10f);
    file.GetLandContainment().ClearAllGraphs();
    EXPECT_EQ(read.GetNodeCount(), 0);

    // An edge count past the bytes left fails the read.
    area.nodes[1].edges.clear();
    std::vector<uint8_t> bytes = writer.Bytes();
    // Skips the tail's first float, the air area count, the air square (its count, 5 points of 8
    // bytes, two more words) and three words after it. The land area count is then at 545632.
    const size_t landAt = 124 + 9 * 60604 + 4 + 4 + (4 + 5 * 8 + 4 + 4) + 4 + 4 + 4;
    // The outer land square is one word longer than the air one, for its inner index. The first
    // node takes 12 bytes and its edge 8, and the second node's edge count lies 8 bytes into that
    // node, at 545720.
    const size_t secondEdgeCount = landAt + 4 + (4 + 5 * 8 + 4 + 4 + 4) + (12 + 8) + 8;
    // Guards the sums above: the second node has no edges, so its count must read 0 here.
    ASSERT_EQ(bytes[secondEdgeCount], 0);
    // Byte 3 is the highest one, so the count becomes 0x7F000000, over two billion edges.
    bytes[secondEdgeCount + 3] = 0x7F;
    QuadrantWriter::SaveBytes(folder.Path() / "map.tgf", bytes);
    CapturedLog log;
    EXPECT_FALSE(file.Open(folder.Posix("map.tgf").c_str()));
}

namespace {

// Heights of a 3 x 3 map given over the whole map's sample grid.
struct OpenMap
{
    explicit OpenMap(std::function<uint8_t(int32_t, int32_t)> world)
    {
        QuadrantWriter writer(3, 3);
        writer.SetWorldHeights(std::move(world));
        // The result is kept because a constructor can't use ASSERT_TRUE; tests check ok before
        // they ask for heights.
        ok = OpenWritten(file, folder, writer);
    }
    TempFolder folder;
    QuadrantFile file;
    bool ok = false;
};

} // namespace

TEST(QuadrantFileTest, HeightsUseTheEvenSamples)
{
    // The square whose south-west sample is world sample (66, 2), in
    // quadrant (1, 0): corner heights SW 0, SE 10, NE 20, NW 40.
    OpenMap map([](int32_t c, int32_t r) -> uint8_t {
        if (c == 68 && r == 2)
            return 5;
        if (c == 68 && r == 4)
            return 10;
        if (c == 66 && r == 4)
            return 20;
        if (c == 67 || r == 3)
            return 100; // odd samples never enter heights
        return 0;
    });
    ASSERT_TRUE(map.ok);
    // Samples lie 16 apart and heights use every second one, so the square is 32 wide.
    const float x0 = 16.0f * 66;
    const float y0 = 16.0f * 2;
    struct Case
    {
        const char* name;
        float x, y, height;
    };
    // In the south-east half z = (10 fx + 10 fy) / 32, so (31, 1) gives 10. In the north-west half
    // z = (-20 fx + 40 fy) / 32, so (1, 31) gives 38.125. Both give 10 at (16, 16), so the halves
    // meet without a step.
    const Case cases[] = {
        {"south-east triangle", x0 + 31, y0 + 1, 10.0f},
        {"north-west triangle", x0 + 1, y0 + 31, (-20.0f + 40.0f * 31.0f) / 32.0f},
        {"on the diagonal", x0 + 16, y0 + 16, 10.0f},
        {"corner", x0, y0, 0.0f},
        {"north-east corner", x0 + 32, y0 + 32, 20.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(map.file.GetHeight(Vector3(c.x, c.y, 0)), c.height, 1e-3f) << c.name;
    // Odd samples change the normal.
    Vector3 normal;
    // The point lies between samples 66 and 67, where the ground climbs from 0 to 200 within 16
    // units. The even samples alone would give no eastward slope here.
    map.file.GetNormal(Vector3(16.0f * 67 - 8, 16.0f * 5 + 1, 0), normal);
    EXPECT_LT(normal.x, -0.5f);
}

TEST(QuadrantFileTest, EdgesAndFlatGround)
{
    OpenMap flat([](int32_t, int32_t) -> uint8_t { return 7; });
    ASSERT_TRUE(flat.ok);
    // The far corner (3072, 3072) has no square beyond it, yet must answer like any inner point.
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1500, 2999, 0), Vector3(3072, 3072, 0)}) {
        EXPECT_FLOAT_EQ(flat.file.GetHeight(p), 14.0f);
        Vector3 n;
        flat.file.GetNormal(p, n);
        EXPECT_NEAR(n.x, 0.0f, 1e-6f);
        EXPECT_NEAR(n.y, 0.0f, 1e-6f);
        EXPECT_NEAR(n.z, 1.0f, 1e-3f);
    }

    // A ramp rising one byte per sample eastwards: z = x / 8.
    OpenMap ramp([](int32_t c, int32_t) { return static_cast<uint8_t>(c); });
    ASSERT_TRUE(ramp.ok);
    // The east edge uses the last quadrant and cell 62 with fx = 32.
    EXPECT_NEAR(ramp.file.GetHeight(Vector3(3072, 500, 0)), 2.0f * (192 % 256), 1e-3f);
    EXPECT_NEAR(ramp.file.GetHeight(Vector3(1000, 500, 0)), 125.0f, 1e-3f);
    Vector3 n;
    ramp.file.GetNormal(Vector3(1000, 500, 0), n);
    // Ground that rises 1 in 8 to the east leans the normal west, so x / z is -1 / 8.
    EXPECT_NEAR(n.x / n.z, -0.125f, 2e-3f);
    EXPECT_NEAR(n.y, 0.0f, 1e-6f);
    Vector3 vertex;
    // Column 3 and row 4 of quadrant 1, whose west edge is at 1024. The offsets are 3 x 16 = 48
    // and 4 x 16 = 64, and the height comes from column 64 + 3 = 67 of the whole map.
    ramp.file.GetVertex(vertex, 3, 4, 1);
    EXPECT_FLOAT_EQ(vertex.x, 1024.0f + 48.0f);
    EXPECT_FLOAT_EQ(vertex.y, 64.0f);
    EXPECT_FLOAT_EQ(vertex.z, 2.0f * 67);
}
