/*
 * Checks the map marker classes, which are filled from mission records holding an object part
 * followed by points or text. The fixture sets a map extent of 4096 for each test, and reading
 * mirrors y against it, so world y is 4096 minus file y. The tests build a record in memory, read
 * it through ReadTemplate and compare the resulting shape, including for cut or unusable records.
 * The last two create markers by class name and follow a placement radius into and out of the
 * object manager's list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/FastSqrt.h"
#include "fixtures/ScenarioFeatureRecords.h"
#include "terrain/QVEFile.h"
#include "world/KeyPath.h"
#include "world/KeyRadius.h"
#include "world/KeyRect.h"
#include "world/KeyRegion.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/PhysicalTestWorld.h"
#include "world/RecordFile.h"
#include "world/TextPoint.h"

namespace {

using fixtures::MissionWriter;

constexpr int32_t kMarkerExtent = 4096;

// GoogleTest builds a new fixture object for each test, so the extent is in force before the test
// body starts and its scope ends with the test.
class MarkersTest : public ::testing::Test
{
protected:

    static fixtures::GameObjectRecord At(float x, float y)
    {
        fixtures::GameObjectRecord g;
        g.position = {x, y, 0.0f};
        return g;
    }

    recordfile::ExtentScope mExtent{kMarkerExtent};
};

// The edge point lies 30 and 40 away from the centre, which gives a radius of 50. Mirroring y
// moves both points alike and leaves the distance unchanged.
TEST_F(MarkersTest, KeyRadiusSquaresTheFastRoot)
{
    MissionWriter w;
    fixtures::WritePointMarkerData(w, {At(100.0f, 200.0f), {130.0f, 240.0f}});
    KeyRadius radius;
    // The opened record lives until the end of this full expression, so the raw pointer is valid
    // for the whole read but must not be kept.
    ASSERT_TRUE(radius.ReadTemplate(recordfile::Open(w.Data()).get()));
    EXPECT_NEAR(radius.mRadius, 50.0f, 1e-3f);
    EXPECT_EQ(radius.mRadius, FastSqrt(2500.0f));
    // The square is taken from the approximate root and may differ slightly from 2500, so it has
    // to be compared with the stored radius.
    EXPECT_EQ(radius.mRadiusSquared, radius.mRadius * radius.mRadius);
}

TEST_F(MarkersTest, KeyRadiusRefusesAnEdgePointThatGivesNoUsableRadius)
{
    const float edges[][2] = {{std::numeric_limits<float>::quiet_NaN(), 240.0f},
                              {std::numeric_limits<float>::infinity(), 240.0f},
                              {3.0e19f, 240.0f}};
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge[0]);
        MissionWriter w;
        fixtures::WritePointMarkerData(w, {At(100.0f, 200.0f), {edge[0], edge[1]}});
        KeyRadius radius;
        EXPECT_FALSE(radius.ReadTemplate(recordfile::Open(w.Data()).get()));
        // A refused edge point must leave the default radius in place and store no NaN or
        // infinity.
        EXPECT_EQ(radius.mRadius, KeyRadius().mRadius);
    }
}

TEST_F(MarkersTest, RectangleAndRegionAreInWorldCoordinates)
{
    // Marker at file (500, 300): world (500, 3796). Second corner left of
    // and north of it in the file.
    MissionWriter rectBytes;
    fixtures::WritePointMarkerData(rectBytes, {At(500.0f, 300.0f), {400.0f, 100.0f}});
    KeyRect rect;
    ASSERT_TRUE(rect.ReadTemplate(recordfile::Open(rectBytes.Data()).get()));
    // The corners may come in any order: the second one has the smaller x, and its file y of 100
    // becomes 3996, the larger world y.
    EXPECT_EQ(rect.mMinX, 400.0f);
    EXPECT_EQ(rect.mMaxX, 500.0f);
    EXPECT_EQ(rect.mMinY, 3796.0f);
    EXPECT_EQ(rect.mMaxY, 3996.0f);

    fixtures::FivePointMarkerRecord region{At(500.0f, 300.0f), {}};
    region.points = {{{600.0f, 300.0f}, {600.0f, 200.0f}, {550.0f, 150.0f}, {500.0f, 200.0f}, {500.0f, 250.0f}}};
    MissionWriter regionBytes;
    fixtures::WriteRegionData(regionBytes, region);
    KeyRegion key;
    ASSERT_TRUE(key.ReadTemplate(recordfile::Open(regionBytes.Data()).get()));
    // World points inside and outside the region.
    EXPECT_TRUE(key.mRegion.Contains(Vector2(550.0f, 3846.0f)));
    // This is the inside point in file coordinates, since 4096 - 250 = 3846. It would count as
    // inside if the region had not been mirrored.
    EXPECT_FALSE(key.mRegion.Contains(Vector2(550.0f, 250.0f)));
    EXPECT_FALSE(key.mRegion.Contains(Vector2(700.0f, 3846.0f)));
    // First and last vertices are the mirrored position.
    ASSERT_GE(key.mRegion.mPoints.mCount, 2);
    const Vector2 first = key.mRegion.mPoints.mData[0];
    const Vector2 last = key.mRegion.mPoints.mData[key.mRegion.mPoints.mCount - 1];
    EXPECT_EQ(first, last);
}

// Text is cut at 32 characters, and the stored copy still needs a terminator behind them, because
// the comparison reads it as a C string.
TEST_F(MarkersTest, TextPointKeepsThirtyTwoCharacters)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const std::string full(32, 'x');
    const Case cases[] = {{"Ford", "Ford"}, {full, full}, {full + "yz", full}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MissionWriter w;
        fixtures::WriteTextPointData(w, {At(1.0f, 2.0f), c.text});
        TextPoint point;
        ASSERT_TRUE(point.ReadTemplate(recordfile::Open(w.Data()).get()));
        EXPECT_EQ(std::string(static_cast<const char*>(point.mText)), c.expected);
    }
}

TEST_F(MarkersTest, ShortRecordsFailAndKeepWhatWasRead)
{
    fixtures::FivePointMarkerRecord path{At(0.0f, 0.0f), {}};
    path.points = {{{10.0f, 20.0f}, {30.0f, 40.0f}, {50.0f, 60.0f}, {70.0f, 80.0f}, {90.0f, 100.0f}}};
    path.pathValue = 7;
    MissionWriter w;
    fixtures::WritePathData(w, path);

    // Cut inside the second point: the first is read, the rest stay default.
    KeyPath key;
    // The object part takes 72 bytes and each point 8, so 12 more bytes hold the first point and
    // only the x of the second. That lone x must not be stored.
    EXPECT_FALSE(key.ReadTemplate(recordfile::Open(w.Data(), 72 + 12).get()));
    EXPECT_EQ(key.mPoints[0], Vector2(10.0f, kMarkerExtent - 20.0f));
    EXPECT_EQ(key.mPoints[1], Vector2(-1.0f, -1.0f));
    EXPECT_EQ(key.mPathValue, -1);
    KeyPath whole;
    ASSERT_TRUE(whole.ReadTemplate(recordfile::Open(w.Data()).get()));
    EXPECT_EQ(whole.mPathValue, 7);

    // Every marker class fails a record cut before its last byte.
    MissionWriter point;
    fixtures::WritePointMarkerData(point, {At(1.0f, 1.0f), {5.0f, 5.0f}});
    MissionWriter text;
    fixtures::WriteTextPointData(text, {At(1.0f, 1.0f), "a"});
    MissionWriter region;
    // Regions and paths share one record type, so the same points serve both writers.
    fixtures::WriteRegionData(region, path);
    struct Case
    {
        const char* name;
        std::unique_ptr<GameObject> object;
        // Refers to the writer's buffer without copying it, so the writers must outlive the table.
        const std::vector<uint8_t>& bytes;
    };
    Case cases[] = {
        {"radius", std::make_unique<KeyRadius>(), point.Data()},
        {"rect", std::make_unique<KeyRect>(), point.Data()},
        {"region", std::make_unique<KeyRegion>(), region.Data()},
        {"text", std::make_unique<TextPoint>(), text.Data()},
        {"path", std::make_unique<KeyPath>(), w.Data()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.object->ReadTemplate(recordfile::Open(c.bytes, c.bytes.size() - 1).get()));
        // Reads into the same object that has just failed, so a failed read must not prevent a
        // later complete one.
        EXPECT_TRUE(c.object->ReadTemplate(recordfile::Open(c.bytes).get()));
    }
    // An untouched rectangle stays empty.
    KeyRect empty;
    // 76 bytes end after the x of the second corner. The rectangle keeps its default bounds, where
    // the minimum lies above the maximum.
    EXPECT_FALSE(empty.ReadTemplate(recordfile::Open(point.Data(), 76).get()));
    EXPECT_GT(empty.mMinX, empty.mMaxX);
}

TEST_F(MarkersTest, ClassTableMakesEveryMarker)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = {
        {"KeyPoint", kFlagKeyPoint | kFlagGameObject},
        {"TextPoint", kFlagKeyPoint | kFlagTextPoint},
        {"KeyRect", kFlagKeyRect},
        {"KeyRadius", kFlagKeyRadius},
        {"KeyPath", kFlagKeyPath},
        {"KeyRegion", kFlagKeyRegion},
        {"MultiplayerPlacementRadius", kFlagKeyRadius | kFlagPlacementRadius},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GameObject> object(CreateObjectByClassName(c.name));
        ASSERT_NE(object, nullptr);
        // Compares only the listed bits, so a class may carry further flags. The clone below must
        // match in all of them.
        EXPECT_EQ(object->mFlags & c.flags, c.flags);
        std::unique_ptr<GameObject> copy(object->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->mFlags, object->mFlags);
    }
}

// Registering twice must not add a second entry, and deletion must take the radius out so that the
// list keeps no stale pointer.
TEST_F(MarkersTest, PlacementRadiusJoinsTheListOnce)
{
    physicaltest::PhysicalWorld world;
    auto* radius = new MultiplayerPlacementRadius;
    radius->mId = world.Objects().NextObjectId(false);
    radius->mForce = 1;
    radius->mPosition = Vector3(100.0f, 100.0f, 0.0f);
    radius->mRadiusSquared = 2500.0f;
    world.Objects().RegisterObject(radius);
    radius->Register();
    radius->Register();
    // A reference to the manager's own array, so the count checked after the deletion is the
    // current one.
    DynamicArray<MultiplayerPlacementRadius*>& radii = world.Objects().mPlacementRadii;
    ASSERT_EQ(radii.mCount, 1);
    EXPECT_EQ(radii.mData[0], radius);
    // The force's placement test walks it.
    const Vector2 inside(120.0f, 130.0f);
    const Vector2 outside(200.0f, 100.0f);
    EXPECT_TRUE(world.Rules().GetForce(1)->IsPointInPlacementArea(&inside));
    EXPECT_FALSE(world.Rules().GetForce(1)->IsPointInPlacementArea(&outside));
    // A deleted radius leaves the list.
    world.Objects().DeleteObject(radius);
    // The list is checked after an update with no elapsed time, which lets the manager carry out
    // the requested deletion. The radius pointer must not be used after this.
    world.Objects().Update(0.0f);
    EXPECT_EQ(radii.mCount, 0);
}

} // namespace
