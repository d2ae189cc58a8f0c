/*
 * Checks roads and junctions from mission record to drawn mesh: reading points, snapping road ends
 * to junction sides, choosing a junction's texture, building rows and chunks, and placing them on
 * the ground. The fixture supplies a test world with flat ground and the map extent against which
 * stored y values are mirrored. Several tests build a road in memory with the fixture's helpers
 * and call one step directly, while the binding test lets BindResources run the steps together.
 * Snapping has to come before the mesh, because it changes the centre line the rows are built
 * from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/renderer/Renderer.h"
#include "core/FastSqrt.h"
#include "core/Matrix4.h"
#include "fixtures/ScenarioFeatureRecords.h"
#include "terrain/QVEFile.h"
#include "world/ObjectClassRegistry.h"
#include "world/PhysicalTestWorld.h"
#include "world/RecordFile.h"
#include "world/Road.h"
#include "world/RoadJunction.h"

namespace {

using physicaltest::PhysicalWorld;

// Stored y runs against world y: a record y of 200 becomes 4096 - 200 = 3896, so expected
// positions are written as kRoadExtent minus the stored value.
constexpr int32_t kRoadExtent = 4096;

// Roads made by the helpers skip ReadTemplate, so their points are world coordinates and are not
// mirrored.
class RoadTest : public ::testing::Test
{
protected:
    // Flat ground at 5 gives exact expected heights: mesh rows built over it come out at 5.7.
    void SetUp() override { mWorld.mTerrain.mGroundHeight = 5.0f; }

    // A road through world points; its position is the first.
    static std::unique_ptr<R_Road> Road(std::vector<Vector2> points, float width = 64.0f)
    {
        // Filled to match what ReadTemplate leaves: the polyline holds the position followed by
        // the file points, while mFilePoints leaves the position out. Three points thus give a
        // count of 3 and two file points. The list must not be empty, because points[0] is read
        // unconditionally.
        auto road = std::make_unique<R_Road>();
        road->mWidth = width;
        road->mPosition = Vector3(points[0].x, points[0].y, 0.0f);
        for (size_t i = 0; i < points.size(); ++i) {
            // Writing through At at the current count appends a point and raises the count, so the
            // index moves on by itself.
            road->mPolyline.mPoints.At(road->mPolyline.mPoints.mCount) = points[i];
            if (i > 0)
                road->mFilePoints.push_back(points[i]);
        }
        return road;
    }

    static std::unique_ptr<RoadJunction> Junction(const Vector2& c, float heading = 0.0f)
    {
        // Only position and heading are set. The side distances the tests expect, 31.36 and 62.72,
        // hold for a junction with its other fields at their defaults.
        auto junction = std::make_unique<RoadJunction>();
        junction->mPosition = Vector3(c.x, c.y, 0.0f);
        junction->mHeading = heading;
        return junction;
    }

    static std::vector<Vector2> Points(const R_Road& road)
    {
        // Taken from the polyline and not from mFilePoints, since the polyline is where snapping
        // shows.
        return std::vector<Vector2>(road.mPolyline.mPoints.begin(), road.mPolyline.mPoints.end());
    }

    // The world first: the extent goes onto its object manager.
    PhysicalWorld mWorld;
    // Members are destroyed in reverse order, so the old extent is put back while mWorld and its
    // object manager still exist.
    recordfile::ExtentScope mExtent{kRoadExtent};
};

void ExpectNear(const Vector2& a, const Vector2& b)
{
    // The tolerance absorbs float rounding in values such as 968.64, which an exact comparison
    // might reject.
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

TEST_F(RoadTest, TemplateReadsPointsUpToTheFirstSentinel)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<float, 2>> points;
        size_t expected;
    };
    // A -1 in either coordinate ends the list, and pairs stored after it are dropped: in the
    // second case (40, -1) stops the read, so (50, 50) is not taken and two points remain.
    const Case cases[] = {
        {"first pair (-1, 5)", {{-1.0f, 5.0f}, {10.0f, 10.0f}}, 0},
        {"two points then a y of -1", {{10.0f, 10.0f}, {20.0f, 30.0f}, {40.0f, -1.0f}, {50.0f, 50.0f}}, 2},
        {"all five", {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::RoadRecord record;
        record.object.position = {100.0f, 200.0f, 0.0f};
        record.points = c.points;
        record.width = 40.0f;
        fixtures::MissionWriter w;
        fixtures::WriteRoadData(w, record);
        R_Road road;
        // The temporary File lives until the end of the full expression, so the FILE stays open
        // through ReadTemplate and is closed right after it.
        ASSERT_TRUE(road.ReadTemplate(recordfile::Open(w.Data()).get()));
        ASSERT_EQ(road.mFilePoints.size(), c.expected);
        // The record's position leads the polyline, so five file points give a count of six.
        EXPECT_EQ(road.mPolyline.mPoints.mCount, static_cast<int32_t>(c.expected + 1));
        ExpectNear(road.mPolyline.mPoints.mData[0], Vector2(100.0f, kRoadExtent - 200.0f));
        if (c.expected > 0)
            ExpectNear(road.mFilePoints[0], Vector2(c.points[0][0], kRoadExtent - c.points[0][1]));
        EXPECT_EQ(road.mWidth, 40.0f);
        EXPECT_STREQ(road.mTextureName, "road");
        // One missing byte at the end of the record is enough to fail the read, even when a
        // sentinel ended the list early.
        EXPECT_FALSE(R_Road().ReadTemplate(recordfile::Open(w.Data(), w.Data().size() - 1).get()));
    }
    // A one-point road builds nothing.
    R_Road single;
    single.mPolyline.mPoints.At(0) = Vector2(5.0f, 5.0f);
    single.BuildMesh(mWorld.mTerrain);
    EXPECT_TRUE(single.mChunks.empty());
}

TEST_F(RoadTest, StartsAndEndsSnapToJunctionSides)
{
    const Vector2 c(1000.0f, 1000.0f);
    // Starting 50 west of the junction.
    auto road = Road({{950.0f, 1000.0f}, {800.0f, 1000.0f}});
    auto junction = Junction(c);
    road->ConnectJunctions({junction.get()});
    const std::vector<Vector2> points = Points(*road);
    // The start at x 950 is replaced by two points at 968.64 and 937.28, so two points become
    // three. The far point at 800 keeps its place.
    ASSERT_EQ(points.size(), 3u);
    ExpectNear(points[0], Vector2(c.x - 31.36f, c.y));
    ExpectNear(points[1], Vector2(c.x - 62.72f, c.y));
    ExpectNear(points[2], Vector2(800.0f, 1000.0f));
    // At heading 0, side 0 faces lower x and side 1 faces lower y.
    EXPECT_EQ(junction->mSideConnected[0], 1);

    // Ends reach 200, starts 100: a road whose both ends lie 150 away.
    auto reaching = Road({{850.0f, 1000.0f}, {1000.0f, 850.0f}});
    auto other = Junction(c);
    // The start lies beyond its reach and stays put, while the end snaps. The end's two points
    // come in the order 62.72, then 31.36, because the road runs into the junction there instead
    // of leaving it.
    reaching->ConnectJunctions({other.get()});
    const std::vector<Vector2> ended = Points(*reaching);
    ASSERT_EQ(ended.size(), 3u);
    ExpectNear(ended[0], Vector2(850.0f, 1000.0f));
    ExpectNear(ended[1], Vector2(c.x, c.y - 62.72f));
    ExpectNear(ended[2], Vector2(c.x, c.y - 31.36f));
    EXPECT_EQ(other->mSideConnected[1], 1);
    EXPECT_EQ(other->GetConnectedCount(), 1);

    // Starts use the junction's turned sides: heading pi/2 puts side 3
    // where side 0 was.
    auto turned = Road({{950.0f, 1000.0f}, {800.0f, 1000.0f}});
    auto rotated = Junction(c, 1.5707964f);
    turned->ConnectJunctions({rotated.get()});
    // The quarter turn carries side 3 from the higher-y edge to the lower-x edge. Only the side
    // number changes; the road snaps to the same place as at the unturned junction.
    EXPECT_EQ(rotated->mSideConnected[3], 1);
    ExpectNear(Points(*turned)[0], Vector2(c.x - 31.36f, c.y));
}

TEST_F(RoadTest, JunctionTextureFollowsTheConnectedSides)
{
    struct Case
    {
        const char* name;
        std::vector<int> sides;
        int material;
        float coords[4][2]; // corners 0, 3, 1, 2
    };
    // One connected side selects material 0, two opposite sides material 1 and three sides
    // material 2. The three dead ends share a material and differ only in texture coordinates,
    // which turn the picture towards the connected side.
    const Case cases[] = {
        {"dead end at 0", {0}, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"sides 0 and 2", {0, 2}, 1, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
        {"sides 0, 1 and 3", {0, 1, 3}, 2, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
        {"side 1", {1}, 0, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
        {"side 3", {3}, 0, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::JunctionRecord record;
        fixtures::MissionWriter w;
        fixtures::WriteJunctionData(w, record);
        RoadJunction junction;
        ASSERT_TRUE(junction.ReadTemplate(recordfile::Open(w.Data()).get()));
        Material* materials[4];
        for (int i = 0; i < 4; ++i) {
            // Distinct made-up addresses: the test only compares the pointers, so no Material has
            // to exist and none may be dereferenced.
            materials[i] = reinterpret_cast<Material*>(static_cast<uintptr_t>(0x100 * (i + 1)));
            junction.mMaterials[i] = materials[i];
        }
        for (int side : c.sides)
            junction.ConnectSide(side);
        // Checked after the last side is connected, so the choice has to follow the whole set and
        // not just the first side.
        EXPECT_EQ(junction.mMaterial, materials[c.material]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(junction.mCorners[i].u, c.coords[i][0]) << i;
            EXPECT_EQ(junction.mCorners[i].v, c.coords[i][1]) << i;
        }
    }
    // Corners of a 10-unit square at heading 0 about the mirrored position.
    fixtures::JunctionRecord square;
    square.object.position = {100.0f, 200.0f, 0.0f};
    square.size = 10.0f;
    fixtures::MissionWriter w;
    fixtures::WriteJunctionData(w, square);
    RoadJunction junction;
    ASSERT_TRUE(junction.ReadTemplate(recordfile::Open(w.Data()).get()));
    // Half the size of 10 lies on either side of the centre (100, 3896), which puts entry 0 at
    // (95, 3891) and entry 3, diagonally opposite, at (105, 3901).
    EXPECT_FLOAT_EQ(junction.mCorners[0].x, 95.0f);
    EXPECT_FLOAT_EQ(junction.mCorners[0].y, kRoadExtent - 205.0f);
    EXPECT_FLOAT_EQ(junction.mCorners[3].x, 105.0f);
    EXPECT_FLOAT_EQ(junction.mCorners[3].y, kRoadExtent - 195.0f);
    EXPECT_FALSE(RoadJunction().ReadTemplate(recordfile::Open(w.Data(), w.Data().size() - 1).get()));
}

TEST_F(RoadTest, IsNearBelowEightySquared)
{
    auto road = Road({{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}});
    // The limit of 80 applies to the squared distance from a segment: 8 units off gives 64 and is
    // near, 9 units off gives 81 and is not.
    EXPECT_TRUE(road->IsNear(Vector2(50.0f, 8.0f)));
    EXPECT_FALSE(road->IsNear(Vector2(50.0f, 9.0f)));
    EXPECT_TRUE(road->IsNear(Vector2(108.0f, 50.0f)));
    // This point is 50 from both segments, so lying within the road's bounding rectangle is not
    // enough.
    EXPECT_FALSE(road->IsNear(Vector2(50.0f, 50.0f)));
}

TEST_F(RoadTest, MeshRowsSitAboveTheGround)
{
    auto road = Road({{100.0f, 100.0f}, {200.0f, 100.0f}});
    road->BuildMesh(mWorld.mTerrain);
    ASSERT_EQ(road->mChunks.size(), 1u);
    const R_Road::Chunk& chunk = road->mChunks[0];
    // Two centre-line points give two rows of three vertices: 0 to 2 at x 100 and 3 to 5 at x 200.
    ASSERT_EQ(chunk.mVertices.size(), 6u);
    // Four triangles join the rows, two on each side of the centre line.
    EXPECT_EQ(chunk.mIndices, (std::vector<uint16_t>{1, 2, 4, 2, 5, 4, 0, 1, 3, 1, 4, 3}));
    const float vs[3] = {1.0f, 0.5f, 0.0f};
    // Half the width of 64 goes to either side of y 100, which gives 68 and 132.
    const float ys[3] = {68.0f, 100.0f, 132.0f};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Vertex& v = chunk.mVertices[i];
        // The ground at 5 plus a lift of 0.7.
        EXPECT_FLOAT_EQ(v.z, 5.7f);
        EXPECT_FLOAT_EQ(v.v, vs[i % 3]);
        EXPECT_FLOAT_EQ(v.y, ys[i % 3]);
        EXPECT_FLOAT_EQ(v.x, i < 3 ? 100.0f : 200.0f);
        EXPECT_FLOAT_EQ(v.u, i < 3 ? 0.0f : 100.0f / 64.0f);
    }
}

TEST_F(RoadTest, BendsGetMitresOnlyWithinTheRange)
{
    struct Case
    {
        const char* name;
        Vector2 third;
        size_t vertices;
    };
    // Going on from (200, 100), the road turns by 0, 90, about 11 and about 162 degrees. Only the
    // right angle falls in the mitre range and gets a second row at the bend: four rows with 12
    // vertices instead of three with 9.
    const Case cases[] = {
        {"straight on", {300.0f, 100.0f}, 9},
        {"right angle", {200.0f, 200.0f}, 12},
        {"slight bend", {300.0f, 120.0f}, 9},
        {"hairpin", {110.0f, 130.0f}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto road = Road({{100.0f, 100.0f}, {200.0f, 100.0f}, c.third});
        road->BuildMesh(mWorld.mTerrain);
        ASSERT_EQ(road->mChunks.size(), 1u);
        EXPECT_EQ(road->mChunks[0].mVertices.size(), c.vertices);
        // Neighbouring rows are joined by 12 indices, the two rows at a mitre included: 12
        // vertices make 4 rows, 3 gaps and 36 indices.
        EXPECT_EQ(road->mChunks[0].mIndices.size(), (c.vertices / 3 - 1) * 12);
    }
    // The right angle's inner corner lies on both inner edges.
    auto road = Road({{100.0f, 100.0f}, {200.0f, 100.0f}, {200.0f, 200.0f}});
    road->BuildMesh(mWorld.mTerrain);
    // Vertex 5 ends the second row. The first leg's inner edge is y = 100 + 32 and the second's is
    // x = 200 - 32, and they cross at (168, 132).
    const Vertex& inner = road->mChunks[0].mVertices[5];
    EXPECT_NEAR(inner.x, 168.0f, 1e-3f);
    EXPECT_NEAR(inner.y, 132.0f, 1e-3f);
    // The repeated row restarts the texture.
    EXPECT_EQ(road->mChunks[0].mVertices[6].u, 0.0f);
}

TEST_F(RoadTest, LongRoadsSplitIntoChunksThatShareARow)
{
    std::vector<Vector2> points;
    for (int i = 0; i < 100; ++i)
        points.emplace_back(100.0f + 20.0f * i, 100.0f);
    auto road = Road(points);
    road->BuildMesh(mWorld.mTerrain);
    // At most 120 vertices make 40 rows to a chunk. With one row repeated at each split, 100 rows
    // need at least three chunks, for example 40 rows, then 39 and 21 new ones.
    ASSERT_GE(road->mChunks.size(), 3u);
    size_t total = 0;
    for (size_t k = 0; k < road->mChunks.size(); ++k) {
        const R_Road::Chunk& chunk = road->mChunks[k];
        EXPECT_LE(chunk.mVertices.size(), 120u);
        total += chunk.mVertices.size();
        // Indices count from the chunk's own first vertex, so they are checked against its own
        // vertex count.
        for (uint16_t index : chunk.mIndices)
            EXPECT_LT(index, chunk.mVertices.size());
        if (k == 0)
            continue;
        // The chunk has to begin with the last row of the one before, or the road would show a gap
        // between them.
        const auto& before = road->mChunks[k - 1].mVertices;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(chunk.mVertices[i].x, before[before.size() - 3 + i].x);
            EXPECT_EQ(chunk.mVertices[i].y, before[before.size() - 3 + i].y);
        }
    }
    EXPECT_EQ(total, 300u + 3u * (road->mChunks.size() - 1));
}

TEST_F(RoadTest, ChunksAreGroundedOnTheirFirstView)
{
    auto road = Road({{100.0f, 100.0f}, {200.0f, 100.0f}});
    road->BuildMesh(mWorld.mTerrain);
    mWorld.mTerrain.SetProjection(60.0f, 1.0f, 1.0f, 1000.0f);
    // The camera stands 500 above the middle of the road. The matrix starts as the camera's pose
    // in the world, and InvertRigid turns it into the world-to-camera form passed to SetView.
    Matrix4 pose(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 150.0f, 100.0f, 500.0f, 1.0f);
    pose.InvertRigid();
    mWorld.mTerrain.SetView(Vector3(150.0f, 100.0f, 500.0f), pose);
    // The mesh was built over ground at 5, so heights of 9.7 can only come from a placement made
    // during Draw.
    mWorld.mTerrain.mGroundHeight = 9.0f;
    // The renderer's triangle count is global and keeps running, so only the difference counts.
    const int before = gRenderer.mTrianglesDrawn;
    // The effects pass must not use up the one-time placement.
    road->Draw(VisibleObject::kPassEffects);
    EXPECT_FALSE(road->mChunks[0].mOnGround);
    road->Draw(VisibleObject::kPassModels);
    ASSERT_TRUE(road->mChunks[0].mOnGround);
    EXPECT_EQ(gRenderer.mTrianglesDrawn - before, 4);
    for (const Vertex& v : road->mChunks[0].mVertices)
        EXPECT_FLOAT_EQ(v.z, 9.7f);
    // Placed once: later ground changes do not move it.
    mWorld.mTerrain.mGroundHeight = 20.0f;
    road->Draw(VisibleObject::kPassModels);
    EXPECT_FLOAT_EQ(road->mChunks[0].mVertices[0].z, 9.7f);

    // A junction's corners sit 0.75 above the bare ground (0 without a
    // loaded map), drawn only in the model pass.
    RoadJunction junction;
    // A height that placement would not give, so a change in the effects pass would show.
    junction.mCorners[0].z = 50.0f;
    junction.Draw(VisibleObject::kPassEffects);
    EXPECT_EQ(junction.mCorners[0].z, 50.0f);
    junction.Draw(VisibleObject::kPassModels);
    for (const Vertex& corner : junction.mCorners)
        EXPECT_FLOAT_EQ(corner.z, 0.75f);
}

// Binding snaps the road to the mission's junctions, hands it to the
// terrain's road network and builds its mesh.
TEST_F(RoadTest, BindingJoinsJunctionsAndTheRoadNetwork)
{
    // The road starts 50 from this junction and ends 250 from it. Ends reach only 200, so just the
    // start can snap here.
    RoadJunction& near = mWorld.Add<RoadJunction>(Vector3(1000.0f, 1000.0f, 0.0f));
    near.mClassName = "RoadJunction";
    // Not a junction by class name: ignored.
    RoadJunction& unnamed = mWorld.Add<RoadJunction>(Vector3(1300.0f, 1000.0f, 0.0f));
    R_Road& road = mWorld.Add<R_Road>(Vector3(950.0f, 1000.0f, 0.0f));
    road.mPolyline.mPoints.At(0) = Vector2(950.0f, 1000.0f);
    road.mPolyline.mPoints.At(1) = Vector2(1250.0f, 1000.0f);
    // Set as ReadTemplate would leave it, without the position.
    road.mFilePoints = {Vector2(1250.0f, 1000.0f)};
    road.BindResources(nullptr);
    EXPECT_EQ(near.mSideConnected[0], 1);
    // The road's end is only 50 from this junction, well within reach, so the missing class name
    // alone keeps it unconnected.
    EXPECT_EQ(unnamed.GetConnectedCount(), 0);
    EXPECT_FALSE(road.mChunks.empty());
    ASSERT_EQ(mWorld.mTerrain.mPathFinder.GetRoads().size(), 1u);
    // The network holds the road by address, so it refers to the object in the world and not to a
    // copy.
    EXPECT_EQ(mWorld.mTerrain.mPathFinder.GetRoads()[0], &road);
    // The network subdivides the centre line every 16 units or so.
    EXPECT_GT(road.mPolyline.mPoints.mCount, 10);
    // A point 5 units off the centre line counts as road, and one 20 units off does not.
    EXPECT_EQ(mWorld.mTerrain.GetSurfaceKind(Vector3(1100.0f, 1005.0f, 0.0f)), 1);
    EXPECT_EQ(mWorld.mTerrain.GetSurfaceKind(Vector3(1100.0f, 1020.0f, 0.0f)), 0);
}

TEST_F(RoadTest, ClassTableMakesRoadsAndJunctions)
{
    std::unique_ptr<GameObject> road(CreateObjectByClassName("R_Road"));
    ASSERT_NE(road, nullptr);
    EXPECT_NE(road->mFlags & kFlagRoad, 0u);
    std::unique_ptr<GameObject> junction(CreateObjectByClassName("RoadJunction"));
    ASSERT_NE(junction, nullptr);
    EXPECT_NE(junction->mFlags & kFlagVisibleObject, 0u);
    auto original = Road({{1.0f, 2.0f}, {3.0f, 4.0f}});
    original->BuildMesh(mWorld.mTerrain);
    std::unique_ptr<GameObject> copy(original->Clone());
    auto* copied = dynamic_cast<R_Road*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->mPolyline.mPoints.mCount, 2);
    // A clone takes over the centre line but not the mesh, so it has no chunks until one is built
    // for it.
    EXPECT_TRUE(copied->mChunks.empty());
}

} // namespace
