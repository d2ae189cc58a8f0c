/*
 * Builds small maps in temporary folders and checks how TerrainAtlas opens them, caches the
 * quadrants round a position, and answers height and ground type queries. Map gives predictable
 * heights, and Opened writes such a map, opens it and holds the record and flag arrays that
 * successive UpdateCache calls share. Cache tests depend on call order, since a later update is
 * judged by the slots an earlier one filled or freed. The remaining tests cover refused maps and
 * packed twins: what Open returns, what it logs, and which unpacked copies remain on disk.
 */
#include "terrain/TerrainAtlas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/HuffmanWriter.h"
#include "fixtures/LogCapture.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/dsound/SoundTempFiles.h"

using fixtures::QuadrantWriter;

namespace {

// A map of n x n quadrants whose height byte is (column + row) / 4.
QuadrantWriter Map(int32_t n)
{
    QuadrantWriter writer(n, n);
    // Neighbouring quadrants share their edge samples, so c and r run from 0 to 64 * n. For n = 3
    // the far corner gives (192 + 192) / 4 = 96. The byte holds for n up to 7; at n = 8 the corner
    // would be 1024 / 4 = 256 and wrap to 0.
    writer.SetWorldHeights([](int32_t c, int32_t r) { return static_cast<uint8_t>((c + r) / 4); });
    return writer;
}

// Writes an n x n map and opens it in one step. The constructor cannot return Open's code, so it
// is kept in result and a test must assert that it is 0 before using the atlas. The ground types
// are moved on to the atlas, and bytes must tell their size because the pointer does not.
struct Opened
{
    explicit Opened(int32_t n, std::unique_ptr<uint8_t[]> types = nullptr, size_t bytes = 0)
    {
        Map(n).Write(folder.Path() / "map.tgf");
        result = atlas.Open(folder.Win("map.tgf").c_str(), std::move(types), bytes);
    }
    // Declared before the atlas so that it is destroyed after it: the atlas ends while the folder
    // holding its map is still there.
    TempFolder folder;
    TerrainAtlas atlas;
    int result = 1;
    // Both arrays are indexed by cache slot, not by quadrant, and must live across updates:
    // records keeps the pointers of slots that stay in use, while loaded tells only what the
    // latest update brought in.
    const uint8_t* records[TerrainAtlas::kSlots] = {};
    uint8_t loaded[TerrainAtlas::kSlots] = {};
};

} // namespace

TEST(TerrainAtlasTest, SmallMapCachesAllNineOnce)
{
    Opened map(3);
    ASSERT_EQ(map.result, 0);
    // x = 3000 lies in column 2 and y = 10 in row 0, yet a 3 x 3 map has only one quadrant with
    // neighbours on all sides, so the focus is pulled to (1,1) and all nine quadrants are loaded.
    EXPECT_TRUE(map.atlas.UpdateCache(Vector3(3000, 10, 0), map.records, map.loaded));
    for (int32_t qx = 0; qx < 3; ++qx)
        for (int32_t qy = 0; qy < 3; ++qy) {
            const int32_t slot = map.atlas.GetCacheSlot(qx, qy);
            ASSERT_GE(slot, 0);
            EXPECT_EQ(map.records[slot], map.atlas.GetQuadrantFile()->GetRecord(qx, qy));
            EXPECT_EQ(map.loaded[slot], 1);
        }
    int32_t qx, qy;
    map.atlas.GetFocusQuadrant(qx, qy);
    EXPECT_EQ(qx, 1);
    EXPECT_EQ(qy, 1);
    // This position also clamps to (1,1). The focus has not moved, so the update reports no change
    // and clears the flags left by the first call.
    EXPECT_FALSE(map.atlas.UpdateCache(Vector3(-50, 9999, 0), map.records, map.loaded));
    for (uint8_t flag : map.loaded)
        EXPECT_EQ(flag, 0);
}

TEST(TerrainAtlasTest, MovingEastReusesTheWesternSlots)
{
    Opened map(6);
    ASSERT_EQ(map.result, 0);
    // 2500 / 1024 is 2.44, so the focus is (2,2) and the cache covers columns and rows 1 to 3.
    map.atlas.UpdateCache(Vector3(2500, 2500, 0), map.records, map.loaded);
    // Visiting order from the top of the free stack: (2,2) slot 8, ...,
    // (1,3) 7, (1,2) 6, (1,1) 5.
    EXPECT_EQ(map.atlas.GetCacheSlot(2, 2), 8);
    EXPECT_EQ(map.atlas.GetCacheSlot(1, 1), 5);
    // 3500 / 1024 is 3.42, so the focus moves to column 3. Column 1 leaves the cache, column 4
    // enters, and the six quadrants of columns 2 and 3 keep their slots.
    EXPECT_TRUE(map.atlas.UpdateCache(Vector3(3500, 2500, 0), map.records, map.loaded));
    EXPECT_EQ(map.atlas.GetCacheSlot(1, 2), -1);
    // Freed 5, 6, 7 in slot order; popped most recent first.
    EXPECT_EQ(map.atlas.GetCacheSlot(4, 3), 7);
    EXPECT_EQ(map.atlas.GetCacheSlot(4, 2), 6);
    EXPECT_EQ(map.atlas.GetCacheSlot(4, 1), 5);
    // Only the three reused slots may be flagged; a flag on any other slot would mean that a
    // quadrant already cached was loaded again.
    for (int32_t slot = 0; slot < TerrainAtlas::kSlots; ++slot)
        EXPECT_EQ(map.loaded[slot], slot >= 5 && slot <= 7 ? 1 : 0) << slot;
    // Slot 6 held (1,2) before the move, so its pointer must now have been replaced by the record
    // of (4,2).
    EXPECT_EQ(map.records[6], map.atlas.GetQuadrantFile()->GetRecord(4, 2));
}

TEST(TerrainAtlasTest, FocusIsClampedOntoTheMap)
{
    Opened map(6);
    ASSERT_EQ(map.result, 0);
    float minX, minY, maxX, maxY;
    // The focus needs a neighbour on each side, so on six quadrants it stays within 1 to 4: the
    // bounds run from 1 * 1024 to 5 * 1024.
    map.atlas.GetFocusBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 1024.0f);
    EXPECT_EQ(maxY, 5120.0f);
    // On the upper bound the focus quadrant would be 5, whose neighbours
    // lie off the map; the cache stays on 3..5.
    map.atlas.UpdateCache(Vector3(-500, 99999, 0), map.records, map.loaded);
    for (int32_t qy = 0; qy < 6; ++qy)
        for (int32_t qx = 0; qx < 6; ++qx)
            EXPECT_EQ(map.atlas.GetCacheSlot(qx, qy) >= 0, qx <= 2 && qy >= 3) << qx << "," << qy;
    // Row 6 and column -1 are off the map. They must answer -1 like an uncached quadrant, not
    // index outside the table.
    EXPECT_EQ(map.atlas.GetCacheSlot(0, 6), -1);
    EXPECT_EQ(map.atlas.GetCacheSlot(-1, 0), -1);
}

TEST(TerrainAtlasTest, HeightsAreClampedToTheMap)
{
    Opened map(3);
    ASSERT_EQ(map.result, 0);
    EXPECT_EQ(map.atlas.GetWorldSize(), 3072);
    EXPECT_FLOAT_EQ(map.atlas.GetHeight(-10, -10), map.atlas.GetHeight(0, 0));
    EXPECT_FLOAT_EQ(map.atlas.GetHeight(3072 + 50, 0), map.atlas.GetHeight(3072, 0));
    // Samples are 16 units apart, so x = 3072 is sample 192. Its byte is 192 / 4 = 48, and a
    // height is twice its byte: 96.
    EXPECT_FLOAT_EQ(map.atlas.GetHeight(3072, 0), 2.0f * (192 / 4));
}

TEST(TerrainAtlasTest, GroundTypesRoundHalfToEven)
{
    // 32 ground cells for each of the three quadrants in a row; 3072 / 96 makes a cell 32 units
    // wide.
    const size_t g = 96;
    auto types = std::make_unique<uint8_t[]>(g * g);
    // Row 0 (the southern row) is the last stored row.
    for (size_t column = 0; column < g; ++column)
        types[(g - 1) * g + column] = static_cast<uint8_t>(column + 1);
    // A stored 0 marks the case where taking one off wraps round to 255.
    types[(g - 1) * g + 5] = 0;
    Opened map(3, std::move(types), g * g);
    ASSERT_EQ(map.result, 0);
    struct Case
    {
        float x;
        uint8_t type;
    };
    // The column is x / 32 rounded, and the answer is the stored byte less one. 80 / 32 = 2.5
    // rounds to column 2, which stores 3 and gives 2; 112 / 32 = 3.5 rounds to column 4, which
    // stores 5 and gives 4. -500 and 9000 clamp to columns 0 and 95, and 160 meets the zero in
    // column 5.
    for (const Case& c : {Case{48, 2}, Case{80, 2}, Case{112, 4}, Case{-500, 0}, Case{160, 255}, Case{9000, 95}})
        EXPECT_EQ(map.atlas.GetGroundType(Vector3(c.x, 10, 0)), c.type) << c.x;

    CapturedLog log;
    // Ten bytes do not fit the 96 x 96 cells of this map. The map still opens, but the types are
    // dropped with a log line and each query then answers 0.
    Opened wrong(3, std::make_unique<uint8_t[]>(10), 10);
    ASSERT_EQ(wrong.result, 0);
    EXPECT_EQ(wrong.atlas.GetGroundTypes(), nullptr);
    EXPECT_EQ(wrong.atlas.GetGroundType(Vector3(48, 48, 0)), 0);
    EXPECT_NE(log.Joined().find("ground types unused"), std::string::npos);
}

TEST(TerrainAtlasTest, RefusedMaps)
{
    struct Case
    {
        const char* name;
        // A perRow of 0 means that no map is written at all.
        int32_t perRow, rows;
        // Null where the log is not checked.
        const char* line;
    };
    const Case cases[] = {
        {"not square", 4, 3, "ERROR: map is not square."},
        {"no file", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.perRow > 0)
            QuadrantWriter(c.perRow, c.rows).Write(folder.Path() / "map.tgf");
        CapturedLog log;
        TerrainAtlas atlas;
        EXPECT_EQ(atlas.Open(folder.Win("map.tgf").c_str(), nullptr, 0), 1);
        EXPECT_FALSE(atlas.IsInitialized());
        if (c.line != nullptr) {
            EXPECT_NE(log.Joined().find(c.line), std::string::npos);
        }
        const uint8_t* records[TerrainAtlas::kSlots] = {};
        uint8_t loaded[TerrainAtlas::kSlots] = {};
        // An atlas that refused its map must still take an update call and report no change.
        EXPECT_FALSE(atlas.UpdateCache(Vector3(0, 0, 0), records, loaded));
    }
}

// A missing file is unpacked from its twin into the private folder and
// removed with the map; a twin that stops early leaves nothing behind.
TEST(TerrainAtlasTest, TwinIsUnpackedPrivatelyAndRemoved)
{
    TempFolder folder;
    const QuadrantWriter writer = Map(3);
    writer.WriteTwin(folder.Path() / "map.tgz");
    {
        // Held by pointer so that the test can end the atlas while the scope goes on and then look
        // at the disk. The reference below must not be used after the reset.
        auto owned = std::make_unique<TerrainAtlas>();
        TerrainAtlas& atlas = *owned;
        ASSERT_EQ(atlas.Open(folder.Win("map.tgf").c_str(), nullptr, 0), 0);
        const std::string unpacked = atlas.GetUnpackedFile();
        ASSERT_FALSE(unpacked.empty());
        EXPECT_EQ(std::filesystem::path(unpacked).parent_path().string(), GetSoundTempFolder());
        EXPECT_TRUE(std::filesystem::exists(unpacked));
        EXPECT_FALSE(folder.Exists("map.tgf"));
        // The far corner reads sample (192,192), whose byte is 384 / 4 = 96, so the copy was
        // unpacked to its last record.
        EXPECT_FLOAT_EQ(atlas.GetHeight(3072, 3072), 2.0f * (384 / 4));

        // Opening another map removes the first one's copy.
        writer.Write(folder.Path() / "other.tgf");
        ASSERT_EQ(atlas.Open(folder.Win("other.tgf").c_str(), nullptr, 0), 0);
        EXPECT_FALSE(std::filesystem::exists(unpacked));
        EXPECT_TRUE(folder.Exists("other.tgf"));
        ASSERT_EQ(atlas.Open(folder.Win("map.tgf").c_str(), nullptr, 0), 0);
        ASSERT_FALSE(atlas.GetUnpackedFile().empty());
        // Copied into a string of its own, because the name is needed after the atlas is gone.
        const std::string second = atlas.GetUnpackedFile();
        // So does the atlas's end.
        owned.reset();
        EXPECT_FALSE(std::filesystem::exists(second));
    }
    const size_t packedSize = std::filesystem::file_size(folder.Path() / "map.tgz");
    // Writes the twin again at half its packed size, so unpacking starts but cannot finish.
    writer.WriteTwin(folder.Path() / "map.tgz", packedSize / 2);
    CapturedLog log;
    TerrainAtlas atlas;
    EXPECT_EQ(atlas.Open(folder.Win("map.tgf").c_str(), nullptr, 0), 1);
    EXPECT_TRUE(atlas.GetUnpackedFile().empty());
    for (const auto& entry : std::filesystem::directory_iterator(GetSoundTempFolder()))
        ADD_FAILURE() << "left behind: " << entry.path();
}

// A packed twin that cannot be a map is refused with a line that names the
// twin itself: a folder of that name, an empty file (both told in that one
// line, never by the private copy's name), a twin cut short, or one that
// unpacks to what is no map. Nothing is left in the private folder.
TEST(TerrainAtlasTest, ATwinThatIsNoMapIsRefusedByItsName)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas below must capture nothing.
        void (*make)(const std::filesystem::path& twin);
        const char* before; // the twin's line: before and after its name
        const char* after;
        bool alone; // the only line
    };
    const char* packed = "Terrain: packed map ";
    const Case cases[] = {
        {"a folder", [](const std::filesystem::path& twin) { std::filesystem::create_directory(twin); }, packed,
         " is a folder, not a file", true},
        {"an empty file", [](const std::filesystem::path& twin) { std::ofstream(twin, std::ios::binary).flush(); },
         packed, " is empty", true},
        {"cut short", [](const std::filesystem::path& twin) { Map(3).WriteTwin(twin, 40); }, packed,
         " does not unpack", false},
        {"no map inside",
         [](const std::filesystem::path& twin) {
             // This local hides the outer log prefix of the same name. The bytes are validly
             // packed, so the twin unpacks and the failure comes only when the result is opened as
             // a map.
             const std::vector<uint8_t> packed = HuffmanWriter::Encode(std::vector<uint8_t>(16, 'x'));
             std::ofstream(twin, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()),
                                                         static_cast<std::streamsize>(packed.size()));
         },
         "Terrain: the map unpacked from ", " does not open", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.make(folder.Path() / "map.tgz");
        CapturedLog log;
        TerrainAtlas atlas;
        EXPECT_EQ(atlas.Open(folder.Win("map.tgf").c_str(), nullptr, 0), 1);
        EXPECT_TRUE(atlas.GetUnpackedFile().empty());
        // Paths show with '/' in the log.
        const std::string line = c.before + folder.Posix("map.tgz") + c.after + "\n";
        // Comparing the whole log also proves that no second line was written; the other cases may
        // log further lines around the expected one.
        if (c.alone) {
            EXPECT_EQ(log.Joined(), line);
        } else {
            EXPECT_NE(log.Joined().find(line), std::string::npos) << log.Joined();
        }
        const std::string privateFolder = GetSoundTempFolder();
        // A case may be refused before a private folder exists, and directory_iterator throws on a
        // missing folder.
        if (privateFolder.empty() || !std::filesystem::exists(privateFolder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(privateFolder))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}
