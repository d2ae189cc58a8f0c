/*
 * Checks how a forest turns a stored record into an outline and trees, binds its kits, blocks
 * ground and draws, and how structures lay their footprints. Records are built in memory and pass
 * through a temporary file into ReadTemplate, which fills mOutline in cells and mTreePositions in
 * world units. BindResources comes after that: it sets the trees on the terrain's surface and
 * offers the outline to the land and air records. Draw then works from those positions and the kit
 * slots. An ExtentScope has to be alive before a record is read, because stored y is mirrored
 * against the map's extent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "fixtures/FeatureWriter.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MapExtentScope.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Polygon.h"
#include "terrain/QVEFile.h"
#include "world/Foliage.h"
#include "world/Forest.h"
#include "world/ObjectClassRegistry.h"
#include "world/PhysicalTestWorld.h"
#include "world/RecordFile.h"
#include "world/Structure.h"

namespace {

using physicaltest::BoxKit;
using physicaltest::PhysicalWorld;

// In world units. With cells of 50 units the map is 20 cells wide, and a stored y of 1000 becomes
// cell row 0: (1000 - 1000) / 50.
constexpr int32_t kForestExtent = 1000;

using recordfile::File;

// std::tmpfile opens in binary update mode, so the bytes come back unaltered and the file
// disappears once closed. The rewind is needed because writing leaves the position at the end,
// where a reader would find nothing.
File OpenBytes(const std::vector<uint8_t>& bytes)
{
    File file(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    std::rewind(file.get());
    return file;
}

File OpenText(const std::string& text)
{
    return OpenBytes(std::vector<uint8_t>(text.begin(), text.end()));
}

// A forest record whose first corner is (x, y) as stored.
std::vector<uint8_t> ForestRecord(float x, float y, const fixtures::ForestOutline& outline)
{
    // The object's position doubles as the first corner of the outline. The pairs in the outline
    // argument are therefore the second corner onward, and an empty list still yields one corner.
    fixtures::GameObjectRecord g;
    g.position = {x, y, 0.0f};
    fixtures::MissionWriter w;
    fixtures::WriteForestData(w, g, fixtures::VisibleObjectRecord{}, outline);
    return w.Data();
}

// The 6 x 5 cell rectangle from the cell origin (stored y = extent - 50 y).
fixtures::ForestOutline Rectangle6x5()
{
    // With a first corner of (0, 1000) and an extent of 1000, these three pairs become cells (6,
    // 0), (6, 5) and (0, 5): 300 / 50 = 6 across and (1000 - 750) / 50 = 5 down.
    return {{{300.0f, 1000.0f}, {300.0f, 750.0f}, {0.0f, 750.0f}}};
}

using ExtentScope = fixtures::MapExtentScope;

// One call yields both the outline and the tree positions, with no terrain involved. The result is
// false when the record is cut short or holds a corner that is not a number.
bool ReadForest(Forest& forest, const std::vector<uint8_t>& record)
{
    File file = OpenBytes(record);
    return forest.ReadTemplate(file.get());
}

std::vector<Vector2> Points(const Polygon& polygon)
{
    return std::vector<Vector2>(polygon.mPoints.begin(), polygon.mPoints.end());
}

// A record with one outer area: the square from 0 to size.
void MakeOpenGround(ContainmentInfo& record, float size)
{
    // The ring repeats its first point to close, and runs counter-clockwise. The area takes index
    // 0, so whatever a forest or structure adds afterwards is found at index 1.
    Polygon& area = record.GetArea(0);
    const Vector2 corners[] = {{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}};
    for (int i = 0; i < 5; ++i)
        area.mPoints.At(i) = corners[i];
    area.mIsOuter = 1;
    // Runs after the points are in place, since derived values such as the bounds can be right
    // only for the finished ring.
    area.UpdateDerived();
    record.mOuterAreas.At(0) = 0;
}

} // namespace

// ---- template and tree placement ----

TEST(ForestTest, TemplateGivesTheOutlineInCellsAndSkipsSentinelPairs)
{
    // Must precede the reads below: the expected rows come from 1000 minus the stored y. The same
    // stored corners would give other rows under another extent.
    ExtentScope extent(kForestExtent);
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> pairs;
        std::vector<Vector2> outline;
    };
    // In the second case (-1, 5) is dropped for its x and (7, 1) for its y, which leaves (100,
    // 900) as cell (2, 2). In the third, -2 / 50 = -0.04 and (1000 - 2) / 50 = 19.96, so being
    // negative does not make a value a sentinel.
    const Case cases[] = {
        {"rectangle", Rectangle6x5().corners, {{0, 0}, {6, 0}, {6, 5}, {0, 5}}},
        {"x -1 and y 1 are unused", {{-1.0f, 5.0f}, {7.0f, 1.0f}, {100.0f, 900.0f}}, {{0, 0}, {2, 2}}},
        {"other negatives are kept", {{-2.0f, 2.0f}}, {{0, 0}, {-0.04f, 19.96f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forest forest;
        ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, 1000.0f, {c.pairs})));
        const std::vector<Vector2> points = Points(*forest.mOutline);
        ASSERT_EQ(points.size(), c.outline.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.outline[i].x, 1e-5f) << i;
            EXPECT_NEAR(points[i].y, c.outline[i].y, 1e-5f) << i;
        }
    }
}

// A failed read still leaves the forest in a defined state: the complete corners remain, and no
// trees are placed from a partial outline.
TEST(ForestTest, ACutRecordFailsAndKeepsTheCornersReadSoFar)
{
    ExtentScope extent(kForestExtent);
    const std::vector<uint8_t> whole = ForestRecord(0.0f, 1000.0f, Rectangle6x5());
    // Cut inside the third pair, inside the fifth, and inside the visible
    // object's data.
    const struct
    {
        // Counted back from the end, where the pairs take 8 bytes each. Dropping 20 bytes leaves
        // two of five pairs whole, and with the first corner that makes 3. Dropping one byte
        // spoils just the fifth pair; the fourth is whole but unused, so 4 corners remain.
        size_t cut;
        int corners;
    } cases[] = {{whole.size() - 20, 3}, {whole.size() - 1, 4}, {100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        Forest forest;
        EXPECT_FALSE(ReadForest(forest, std::vector<uint8_t>(whole.begin(), whole.begin() + c.cut)));
        EXPECT_EQ(forest.mOutline->mPoints.mCount, c.corners);
        EXPECT_EQ(forest.mTreePositions.mCount, 0);
    }
    // The uncut record passes, so the failures above come from the cuts and not from the record
    // itself.
    Forest forest;
    EXPECT_TRUE(ReadForest(forest, whole));
}

TEST(ForestTest, TreesFillTheInnerCellsWithTheSeededSpread)
{
    ExtentScope extent(kForestExtent);
    Forest forest;
    ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, 1000.0f, Rectangle6x5())));
    // Rows 0 and 4 and columns 0 and 5 stay empty: rows 1-3, columns 1-4.
    ASSERT_EQ(forest.mTreePositions.mCount, 12);
    // A separate generator with the forest's own seed replays the placement. The loops below must
    // visit the cells in the forest's order, row by row, or the numbers would go to other trees.
    RandomGenerator expected(Forest::kTreeSeed);
    int i = 0;
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 4; ++column, ++i) {
            // The y shift is drawn before the x shift. Swapping these two lines would hand each
            // number to the wrong axis.
            const float dy = expected.Spread(0.0f, 20.0f);
            const float dx = expected.Spread(0.0f, 20.0f);
            const Vector3& tree = forest.mTreePositions.mData[i];
            // Trees scatter around the cell's corner, not its middle: the first tree, in row 1 and
            // column 1, stands within 20 units of (50, 50).
            EXPECT_FLOAT_EQ(tree.x, column * 50.0f + dx) << i;
            EXPECT_FLOAT_EQ(tree.y, row * 50.0f + dy) << i;
            // A fixed height until BindResources replaces it with one taken from the terrain.
            EXPECT_EQ(tree.z, 1.0f);
            EXPECT_LT(std::abs(dx), 20.0f);
            EXPECT_LT(std::abs(dy), 20.0f);
        }
    }
    // A second forest with the same outline gets the same trees.
    Forest twin;
    ASSERT_TRUE(ReadForest(twin, ForestRecord(0.0f, 1000.0f, Rectangle6x5())));
    ASSERT_EQ(twin.mTreePositions.mCount, 12);
    for (int k = 0; k < 12; ++k) {
        // Compared exactly, not within a tolerance: equal seeds and equal outlines must give
        // identical positions.
        EXPECT_EQ(twin.mTreePositions.mData[k].x, forest.mTreePositions.mData[k].x);
        EXPECT_EQ(twin.mTreePositions.mData[k].y, forest.mTreePositions.mData[k].y);
    }
}

// The outermost rows and columns of an outline stay bare, so it needs at least three of both to
// hold a tree. Such a record is still valid and reads successfully.
TEST(ForestTest, NarrowOutlinesGetNoTrees)
{
    ExtentScope extent(kForestExtent);
    const struct
    {
        const char* name;
        std::vector<std::pair<float, float>> pairs;
        int trees;
    } cases[] = {
        // Rows 0-1 only (r1 - r0 < 2).
        {"two rows", {{300.0f, 1000.0f}, {300.0f, 900.0f}, {0.0f, 900.0f}}, 0},
        // Columns 0-1: no inner column.
        {"two columns", {{100.0f, 1000.0f}, {100.0f, 750.0f}, {0.0f, 750.0f}}, 0},
        // Columns 0-2: column 1 in rows 1-3.
        {"three columns", {{150.0f, 1000.0f}, {150.0f, 750.0f}, {0.0f, 750.0f}}, 3},
        {"one corner", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forest forest;
        ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, 1000.0f, {c.pairs})));
        EXPECT_EQ(forest.mTreePositions.mCount, c.trees);
    }
}

TEST(ForestTest, AnOutlineFarBeyondTheMapIsClippedToIt)
{
    ExtentScope extent(kForestExtent);
    Forest forest;
    // Corners a million units out on every side: rows and columns stay
    // within the map's 20 cells and two more.
    ASSERT_TRUE(ReadForest(forest, ForestRecord(-1e6f, 1e6f, {{{1e6f, 1e6f}, {1e6f, -1e6f}, {-1e6f, -1e6f}}})));
    // Without this the loop below would pass on an empty list, and clipping the whole forest away
    // would go unnoticed.
    ASSERT_GT(forest.mTreePositions.mCount, 0);
    // Indices from -2 to 22 are 25 rows and 25 columns, hence 625 trees at most.
    EXPECT_LE(forest.mTreePositions.mCount, 25 * 25);
    for (const Vector3& tree : forest.mTreePositions) {
        // The lowest column, -2, starts at -100, and the spread can take up to 20 more: -120. On
        // the other side 22 * 50 + 20 gives 1120.
        EXPECT_GE(tree.x, -2 * 50.0f - 20.0f);
        EXPECT_LE(tree.x, 22 * 50.0f + 20.0f);
    }
    // A corner that is not a number fails the record.
    Forest broken;
    // NaN compares false with everything, so clipping by comparison could not bring such a corner
    // back into range; the record is refused instead.
    EXPECT_FALSE(ReadForest(broken, ForestRecord(0.0f, 1000.0f, {{{std::nanf(""), 5.0f}}})));
}

// The outline is mirrored against the map's extent as read, but kept to the
// largest world rather than to nothing while no map is known.
TEST(ForestTest, BeforeAMapIsKnownTheOutlineIsKeptToTheLargestWorld)
{
    struct Case
    {
        const char* name;
        int32_t extent;
        float maxX; // cells
        float minY; // cells
    };
    const Case cases[] = {
        {"no map", 0, 100.0f, 2.0f},
        {"map of 1000 units", kForestExtent, 20.0f + 1024.0f / 50.0f, 22.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtentScope extent(c.extent);
        Forest forest;
        // Stored y -100 mirrors to 100 units, or 2 cells, with extent 0, and to 1100 units, or 22
        // cells, with extent 1000. The x of 5000 stays 100 cells without a map, but is clipped to
        // (1000 + 1024) / 50 = 40.48 cells with one.
        ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, -100.0f, {{{5000.0f, -100.0f}, {5000.0f, -400.0f}, {0.0f, -400.0f}}})));
        const std::vector<Vector2> points = Points(*forest.mOutline);
        ASSERT_FALSE(points.empty());
        float maxX = points[0].x;
        float minY = points[0].y;
        for (const Vector2& p : points) {
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
        }
        EXPECT_NEAR(maxX, c.maxX, 1e-3f);
        EXPECT_NEAR(minY, c.minY, 1e-3f);
    }
}

// Corners of +-1e30 once overflowed the clip to corners that were not
// numbers, and the rows then ran some four billion times: the outline is
// kept to the map and a margin, and the trees to the map.
TEST(ForestTest, HugeCornersAreClippedToTheMapAndItsMargin)
{
    ExtentScope extent(kForestExtent);
    const struct
    {
        const char* name;
        float x, y;
        std::vector<std::pair<float, float>> pairs;
        bool trees;
    } cases[] = {
        {"two corners at +-1e30", 0.0f, 1000.0f, {{1e30f, -1e30f}, {300.0f, 750.0f}, {0.0f, 750.0f}}, true},
        {"every corner at the float's end", -3.4e38f, 3.4e38f, {{3.4e38f, 3.4e38f}, {3.4e38f, -3.4e38f}, {-3.4e38f, -3.4e38f}}, true},
        {"wholly off the map", 1e30f, 1e30f, {{2e30f, 1e30f}, {2e30f, 2e30f}}, false},
    };
    // 1000 units are 20 cells; the margin is 1024 units.
    const float low = -1024.0f / 50.0f;
    // The bounds come to -20.48 and 40.48 cells. The outline may reach into this margin, while the
    // trees are held to the tighter range checked below.
    const float high = 20.0f + 1024.0f / 50.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forest forest;
        ASSERT_TRUE(ReadForest(forest, ForestRecord(c.x, c.y, {c.pairs})));
        for (const Vector2& point : Points(*forest.mOutline)) {
            EXPECT_GE(point.x, low);
            EXPECT_LE(point.x, high);
            EXPECT_GE(point.y, low);
            EXPECT_LE(point.y, high);
        }
        // A forest wholly off the map is no error: the record reads successfully and merely yields
        // no trees.
        EXPECT_EQ(forest.mTreePositions.mCount > 0, c.trees);
        EXPECT_LE(forest.mTreePositions.mCount, 25 * 25);
        for (const Vector3& tree : forest.mTreePositions) {
            // Checked on its own so that a NaN or infinite position is reported as such.
            EXPECT_TRUE(std::isfinite(tree.x) && std::isfinite(tree.y));
            EXPECT_GE(tree.x, -2 * 50.0f - 20.0f);
            EXPECT_LE(tree.x, 22 * 50.0f + 20.0f);
        }
    }
}

// A forest over the whole of the largest map would stand some 1.7 million
// trees: one forest places a million at most, and says so.
TEST(ForestTest, OneForestPlacesAMillionTreesAtMost)
{
    // The side is the largest cell count times the units per cell, so the outline below covers the
    // whole map from corner to corner.
    ExtentScope extent(QVEFile::kMaxMapCells * QVEFile::kCellUnits);
    const float side = static_cast<float>(QVEFile::kMaxMapCells * QVEFile::kCellUnits);
    // Has to exist before the record is read, since the message is written while the trees are
    // placed.
    CapturedLog log;
    Forest forest;
    ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, side, {{{side, side}, {side, 0.0f}, {0.0f, 0.0f}}})));
    EXPECT_LE(forest.mTreePositions.mCount, 1 << 20);
    // The lower bound, 524288, shows that placement stops near the limit and keeps what it has,
    // rather than giving up the whole forest.
    EXPECT_GT(forest.mTreePositions.mCount, 1 << 19);
    // Exactly one message for the forest, not one for each tree left out.
    EXPECT_EQ(log.Count("Forest::PlaceTrees: more than 1048576 trees"), 1) << log.Joined();
}

// ---- copies and the class table ----

TEST(ForestTest, ClassTableMakesTheSceneryClasses)
{
    const struct
    {
        const char* name;
        uint32_t flags;
    } cases[] = {
        {"Forest", kFlagGameObject | kFlagVisibleObject | kFlagForest},
        {"foliage", kFlagGameObject | kFlagVisibleObject | kFlagPhysicalObject | kFlagFoliage},
        {"STRUCTURE", kFlagGameObject | kFlagVisibleObject | kFlagPhysicalObject | kFlagStructure},
    };
    // The names are deliberately in mixed case: the lookup has to ignore it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GameObject> object(CreateObjectByClassName(c.name));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->mFlags, c.flags);
        // Forest carries no physical flag, so the cast selects the classes that have mDynamic.
        // Scenery must start out as not dynamic.
        if (auto* physical = dynamic_cast<PhysicalObject*>(object.get())) {
            EXPECT_FALSE(physical->mDynamic);
        }
        // The copy is made through the base class, so equal flags show that Clone kept the
        // concrete class's flags.
        std::unique_ptr<GameObject> copy(object->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->mFlags, c.flags);
    }
}

// A clone owns a separate outline but shares the kits by pointer. Its tree list starts empty even
// though the original already has its trees.
TEST(ForestTest, ACloneHasItsOwnOutlineTheSameKitsAndNoTrees)
{
    ExtentScope extent(kForestExtent);
    Forest forest;
    ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, 1000.0f, Rectangle6x5())));
    BoxKit kit(Vector3(-1, -1, 0), Vector3(1, 1, 5));
    // Slot 0 stays empty on purpose: the count bounds the slots in use and is not the number of
    // kits, so both the gap and the count must survive the copy.
    forest.mTreeKits[1] = &kit.mKit;
    forest.mTreeKitCount = 2;
    std::unique_ptr<GameObject> object(forest.Clone());
    auto* copy = dynamic_cast<Forest*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->mOutline, forest.mOutline);
    EXPECT_EQ(copy->mOutline->mPoints.mCount, 4);
    EXPECT_EQ(copy->mTreeKits[1], &kit.mKit);
    EXPECT_EQ(copy->mTreeKitCount, 2);
    EXPECT_EQ(copy->mTreePositions.mCount, 0);
}

// ---- resources ----

class ForestWorldTest : public ::testing::Test
{
protected:
    ForestWorldTest() : mExtent(kForestExtent)
    {
        // The world holds plain pointers to the fixture's members. The path finder takes the air
        // record first and the land record second, and the tests read the added areas straight
        // from them.
        mWorld.mApp.mKitLibrary = &mKits;
        mWorld.mTerrain.mPathFinder.SetRecords(&mAir, &mLand);
    }
    // Members are destroyed in reverse order, so the kits and both records go before mWorld.
    // Clearing the pointers here keeps the world from holding dangling ones while it is torn down.
    ~ForestWorldTest() override
    {
        mWorld.mApp.mKitLibrary = nullptr;
        mWorld.mTerrain.mPathFinder.SetRecords(nullptr, nullptr);
    }

    // A kit the library hands out under that file name.
    ModelKit* AddKit(const char* key)
    {
        // Keys are given in lower case, while the resource texts also spell them "Pine.kit" and
        // "OAK.KIT". The returned pointer lets a test compare slots by identity.
        auto* kit = new ModelKit;
        mKits.mKits.emplace(String(key), kit);
        return kit;
    }

    // The world first: the extent goes onto its object manager.
    PhysicalWorld mWorld;
    ExtentScope mExtent;
    KitLibrary mKits;
    ContainmentInfo mAir;
    ContainmentInfo mLand;
};

// The text is read as words, and "tree", in any case, introduces a slot and a file name. Slots run
// from 0 to 2, and the count ends one past the highest slot filled, so a lone kit in slot 2 gives
// 3.
TEST_F(ForestWorldTest, ResourceTextBindsTreeKitsBySlot)
{
    ModelKit* pine = AddKit("pine.kit");
    ModelKit* oak = AddKit("oak.kit");
    const struct
    {
        const char* name;
        std::string text;
        std::vector<ModelKit*> slots;
        int count;
    } cases[] = {
        {"two kits", "tree 0 Pine.kit\ntree 1 OAK.KIT\n", {pine, oak, nullptr}, 2},
        {"only slot 2", "tree 2 pine.kit\n", {nullptr, nullptr, pine}, 3},
        {"other words and slots skipped", "forest of pines\nTREE 3 oak.kit tree -1 oak.kit tree 1 pine.kit",
         {nullptr, pine, nullptr}, 2},
        {"a missing kit leaves its slot empty", "tree 0 birch.kit tree 1 oak.kit", {nullptr, oak, nullptr}, 2},
        {"a bad index ends the scan", "tree x pine.kit tree 0 pine.kit", {nullptr, nullptr, nullptr}, 0},
        {"names with folders are refused", "tree 0 ../pine.kit tree 1 sub\\oak.kit", {nullptr, nullptr, nullptr}, 0},
        {"a word past 255 characters is cut", std::string(300, 'x') + " tree 0 pine.kit", {pine, nullptr, nullptr}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forest forest;
        File file = OpenText(c.text);
        forest.BindResources(file.get());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(forest.mTreeKits[i], c.slots[i]) << i;
        // Separates an empty slot below the count, as with the missing kit in slot 0, from a
        // forest that bound nothing and has count 0.
        EXPECT_EQ(forest.mTreeKitCount, c.count);
        // The file is rewound for whoever reads it next.
        EXPECT_EQ(std::ftell(file.get()), 0);
    }
}

TEST_F(ForestWorldTest, TreesStandOnTheSurfaceAboveDeepWaterAndSunkByOne)
{
    mWorld.mTerrain.mWaterLevel = 10.0f;
    // Ground at 2 lies under the water level of 10, and ground at 40 well above it, so both
    // branches of the height rule are met in one forest.
    mWorld.mTerrain.mHeight = [](float x, float) { return x < 150.0f ? 2.0f : 40.0f; };
    Forest forest;
    ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, 1000.0f, Rectangle6x5())));
    // A null resource file is accepted: no kits are bound, but the trees are still moved to their
    // heights.
    forest.BindResources(nullptr);
    for (const Vector3& tree : forest.mTreePositions) {
        // Ground 2 is below water - 2.5 = 7.5.
        EXPECT_FLOAT_EQ(tree.z, tree.x < 150.0f ? 6.5f : 39.0f) << tree.x;
    }
}

TEST_F(ForestWorldTest, OutlineIsAddedWhereItTouchesFreeGround)
{
    const struct
    {
        const char* name;
        float ground;     // size of the open square of both records
        float x;          // the forest's first corner
        bool added;
    } cases[] = {
        {"inside", 1000.0f, 0.0f, true},
        {"overlapping the edge", 100.0f, 0.0f, true},
        {"outside", 1000.0f, 5000.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The records belong to the fixture and outlive a single case. Without clearing, areas
        // added by one case would be counted in the next.
        mLand.Clear();
        mAir.Clear();
        MakeOpenGround(mLand, c.ground);
        MakeOpenGround(mAir, c.ground);
        Forest forest;
        fixtures::ForestOutline outline{{{c.x + 300.0f, 1000.0f}, {c.x + 300.0f, 750.0f}, {c.x, 750.0f}}};
        ASSERT_TRUE(ReadForest(forest, ForestRecord(c.x, 1000.0f, outline)));
        forest.BindResources(nullptr);
        // Area 0 is the open ground, so 2 means the outline was added. Partial overlap is enough:
        // a 100 unit square against a forest of 300 by 250.
        ASSERT_EQ(mLand.GetAreaCount(), c.added ? 2 : 1);
        ASSERT_EQ(mAir.GetAreaCount(), c.added ? 2 : 1);
        if (!c.added)
            continue;
        // Read only after the check above, because area 1 exists only when the outline was added.
        const Polygon& area = mLand.GetArea(1);
        // Closed, counter-clockwise, in world units.
        EXPECT_EQ(area.mPoints.mCount, 5);
        EXPECT_TRUE(area.IsCounterClockwise());
        // Back in world units: 6 cells * 50 = 300 across and 5 * 50 = 250 up, starting from y 0.
        // The fifth point closes the four corners.
        EXPECT_FLOAT_EQ(area.mMinX, c.x);
        EXPECT_FLOAT_EQ(area.mMaxX, c.x + 300.0f);
        EXPECT_FLOAT_EQ(area.mMinY, 0.0f);
        EXPECT_FLOAT_EQ(area.mMaxY, 250.0f);
    }
}

// ---- drawing ----

TEST_F(ForestWorldTest, DrawPicksTheSameKitsEveryFrameWithoutTouchingTheSharedGenerator)
{
    // Everything within a few thousand units is in view.
    mWorld.mTerrain.mViewProjection =
        Matrix4(1e-5f, 0, 0, 0, 0, 1e-5f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1);
    // Two separate kits, so the draws can be counted per slot through each kit's own part.
    BoxKit pine(Vector3(-1, -1, 0), Vector3(1, 1, 5));
    BoxKit oak(Vector3(-1, -1, 0), Vector3(1, 1, 5));
    Forest forest;
    ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, 1000.0f, Rectangle6x5())));
    forest.mTreeKits[0] = &pine.mKit;
    forest.mTreeKits[2] = &oak.mKit;
    forest.mTreeKitCount = 3;

    // The picks of a C-library generator seeded 120266, last tree first;
    // pick 1 is an empty slot.
    PrivateSimpleRandom picks(Forest::kTreeSeed);
    int expectedPine = 0;
    int expectedOak = 0;
    for (int i = 11; i >= 0; --i) {
        // Both ends are included, so the three slots are picked from 0, 1 and 2. A pick of the
        // empty slot draws nothing but still uses up a number, which keeps the later picks in
        // step.
        const int pick = picks.RandomUniformInt(0, 2);
        expectedPine += pick == 0;
        expectedOak += pick == 2;
    }
    // If no pick hit a filled slot, the counts below would be zero and would hold even for a
    // forest that drew nothing.
    ASSERT_GT(expectedPine + expectedOak, 0);

    gSimpleRandom.Seed(77);
    const int untouched = SimpleRandom(77).RandomNext();
    // Started from the same seed, the shared generator's next number equals the saved one only if
    // drawing took none from it.
    gSimpleRandom.Seed(77);
    for (int frame = 1; frame <= 2; ++frame) {
        forest.Draw(VisibleObject::kPassModels);
        // The list keeps growing across frames, so equal picks make it frame * expectedPine. Picks
        // that changed from frame to frame would break the multiple.
        EXPECT_EQ(static_cast<int>(pine.mPart.mDrawPasses.size()), frame * expectedPine);
        EXPECT_EQ(static_cast<int>(oak.mPart.mDrawPasses.size()), frame * expectedOak);
    }
    EXPECT_EQ(RandomNext(), untouched);

    // The effects pass draws nothing, nor does a forest without kits.
    forest.Draw(VisibleObject::kPassEffects);
    // The slots still hold their kits; a count of zero alone is enough to stop the drawing.
    forest.mTreeKitCount = 0;
    forest.Draw(VisibleObject::kPassModels);
    EXPECT_EQ(static_cast<int>(pine.mPart.mDrawPasses.size()), 2 * expectedPine);
}

TEST_F(ForestWorldTest, TreesOutsideTheCullingImageOrViewAreNotDrawn)
{
    BoxKit pine(Vector3(-1, -1, 0), Vector3(1, 1, 5));
    Forest forest;
    ASSERT_TRUE(ReadForest(forest, ForestRecord(0.0f, 1000.0f, Rectangle6x5())));
    forest.mTreeKits[0] = &pine.mKit;
    forest.mTreeKitCount = 1;
    // A scale of 1e-5 takes 1000 units to 0.01, far inside the -1 to 1 view range, so the culling
    // image alone decides at first.
    mWorld.mTerrain.mViewProjection =
        Matrix4(1e-5f, 0, 0, 0, 0, 1e-5f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1);
    mWorld.mTerrain.mVisible = [](const Vector3& p) { return p.y < 75.0f; };
    forest.Draw(VisibleObject::kPassModels);
    // Row 1 lies at y 50 plus or minus 20, at most 70, and row 2 starts at 80. The limit of 75
    // thus falls between them and lets through the four trees of row 1.
    EXPECT_EQ(pine.mPart.mDrawPasses.size(), 4u);
    // Moved out of view: the whole forest is skipped.
    mWorld.mTerrain.mViewProjection =
        Matrix4(1e-5f, 0, 0, 0, 0, 1e-5f, 0, 0, 0, 0, 1e-3f, 0, 100, 0, 0, 1);
    forest.Draw(VisibleObject::kPassModels);
    // Still 4, since the list is cumulative: the second draw added nothing. The shift of 100 puts
    // the trees far past the view's edge at 1.
    EXPECT_EQ(pine.mPart.mDrawPasses.size(), 4u);
}

// ---- structures ----

TEST_F(ForestWorldTest, StructureFootprintsByHeightAndMotionFlags)
{
    const struct
    {
        const char* name;
        // Either the collider or the mover flag makes a structure block land; with neither it adds
        // no area, however tall it is.
        uint32_t motionFlags;
        // For colliders the air limit is exclusive: exactly 25 blocks land alone, and 25.5 blocks
        // air as well.
        float top;
        int landAreas;
        int airAreas;
    } cases[] = {
        {"collider 25 tall", kMotionCollider, 25.0f, 2, 1},
        {"collider 25.5 tall", kMotionCollider, 25.5f, 2, 2},
        {"mover", kMotionMover, 30.0f, 2, 2},
        {"neither", kMotionRespond, 40.0f, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mLand.Clear();
        mAir.Clear();
        MakeOpenGround(mLand, 1000.0f);
        MakeOpenGround(mAir, 1000.0f);
        Structure house;
        house.mPosition = Vector3(500, 400, 0);
        house.mBoxMin = Vector3(-5, -5, 0);
        house.mBoxMax = Vector3(5, 5, c.top);
        house.mMotionFlags = c.motionFlags;
        house.BindResources(nullptr);
        EXPECT_EQ(mLand.GetAreaCount(), c.landAreas);
        EXPECT_EQ(mAir.GetAreaCount(), c.airAreas);
        if (c.airAreas == 2) {
            // The box reaches 5 units from the position and the air margin adds 60, giving 435 for
            // the lowest x and 465 for the highest y.
            EXPECT_FLOAT_EQ(mAir.GetArea(1).mMinX, 500.0f - 65.0f);
            EXPECT_FLOAT_EQ(mAir.GetArea(1).mMaxY, 400.0f + 65.0f);
        }
    }
}

// The land margin of 10 is added after scaling: a half width of 5 at scale 2 gives 5 * 2 + 10 =
// 20, hence x from 80 to 120. Scaling the margin too would give 30.
TEST(StructureTest, FootprintCornersFollowScaleAndHeading)
{
    const struct
    {
        const char* name;
        float heading;
        Vector3 scale;
        std::vector<Vector2> corners;
    } cases[] = {
        {"heading 0", 0.0f, {1, 1, 1}, {{85, 185}, {85, 215}, {115, 215}, {115, 185}}},
        {"scaled", 0.0f, {2, 1, 1}, {{80, 185}, {80, 215}, {120, 215}, {120, 185}}},
        // A quarter turn: the 10 x 20 box (with margin 30 x 40) turns to
        // 40 x 30.
        {"quarter turn", 1.5707964f, {1, 1, 1}, {{80, 185}, {80, 215}, {120, 215}, {120, 185}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Structure house;
        house.mPosition = Vector3(100, 200, 0);
        house.mHeading = c.heading;
        house.mScale = c.scale;
        // The turned case uses a box longer in y. A square one would look the same after a quarter
        // turn and prove nothing about the heading.
        house.mBoxMin = Vector3(-5, c.heading != 0.0f ? -10.0f : -5.0f, 0);
        house.mBoxMax = Vector3(5, c.heading != 0.0f ? 10.0f : 5.0f, 10);
        Polygon footprint;
        house.BuildFootprint(Structure::kLandMargin, footprint);
        ASSERT_EQ(footprint.mPoints.mCount, 5);
        EXPECT_TRUE(footprint.IsCounterClockwise());
        for (const Vector2& expected : c.corners) {
            // Corners are searched for rather than compared by index, so the ring may start at any
            // of them. The tolerance absorbs the rounding of the quarter turn's sine and cosine.
            const bool found = std::any_of(footprint.mPoints.begin(), footprint.mPoints.end(), [&](const Vector2& p) {
                                   return std::abs(p.x - expected.x) < 1e-3f && std::abs(p.y - expected.y) < 1e-3f;
                               });
            EXPECT_TRUE(found) << expected.x << ", " << expected.y;
        }
    }
}
