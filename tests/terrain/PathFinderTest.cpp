/*
 * Runs PathFinder, BridgeNetwork and RoadNetwork on small hand-made maps and checks the paths,
 * return values and leftover state. The fixture gives a finder two equal records of a river map. A
 * ground path is searched on the land record, may then be routed over bridges if its direct result
 * falls short, and may be resampled along roads, while an air path skips bridges and roads. A
 * bridge needs its mFinder set before ComputeExtent, which registers it. The removal tests compare
 * a used network with a fresh one that never held the removed item, so stale caches or nodes show
 * up as different paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <sstream>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "terrain/PathFixtures.h"
#include "terrain/PathSearch.h"
#include "world/Road.h"
#include "world/Swamp.h"

using pathtest::AddArea;
using pathtest::Box;
using pathtest::Closed;
using pathtest::Open;
using pathtest::TestBridge;

namespace {

// Two banks of a river (x 1000 to 1200), a square lake and a walled
// compound open to the south on the west bank; both records alike.
void MakeRiver(ContainmentInfo& record)
{
    // The order fixes the indices the tests rely on: 0 and 1 are the west and east banks, 2 the
    // lake and 3 the compound.
    AddArea(record, Box(0, 0, 1000, 2000), true);
    AddArea(record, Box(1200, 0, 2200, 2000), true);
    AddArea(record, Box(400, 400, 600, 600), false);
    AddArea(record, Closed({{200, 1200}, {220, 1200}, {220, 1480}, {780, 1480}, {780, 1200}, {800, 1200},
                            {800, 1500}, {200, 1500}}),
            false);
    // A fatal assertion leaves just this helper, not the test that called it, and needs a function
    // returning void.
    ASSERT_TRUE(record.ComputeLegal());
}

class PathFinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeRiver(mAir);
        MakeRiver(mLand);
        mFinder.SetRecords(&mAir, &mLand);
        mFinder.SetMapSize(2200, 2000);
    }

    // Every segment of the path after the legal start stays out of the
    // obstacles (contacts at the ends allowed).
    void ExpectClear(const Polygon& path, int32_t from = 0)
    {
        // Obstacles start at index 2, after the two banks. The air and land records are built
        // alike, so checking against mLand serves for both kinds of path.
        for (int32_t i = from; i + 1 < path.mPoints.mCount; ++i)
            for (int32_t h = 2; h < mLand.mAreas.mCount; ++h)
                EXPECT_FALSE(mLand.mAreas.mData[h].CrossesBoundary(path.mPoints.mData[i], path.mPoints.mData[i + 1]))
                    << "segment " << i;
    }

    ContainmentInfo mAir;
    ContainmentInfo mLand;
    // Declared after the records whose addresses it is given, so it is destroyed while they still
    // exist.
    PathFinder mFinder;
};

Vector2 Last(const Polygon& path)
{
    // Needs at least one point in the path.
    return path.mPoints.mData[path.mPoints.mCount - 1];
}

float DistanceToBox(const Vector2& p, float x0, float y0, float x1, float y1)
{
    // At most one of the two differences is positive, and both are cut at zero, so a point inside
    // the box has distance 0. For x = 610 and a box from 400 to 600, dx is 10.
    const float dx = std::fmax(std::fmax(x0 - p.x, 0.0f), p.x - x1);
    const float dy = std::fmax(std::fmax(y0 - p.y, 0.0f), p.y - y1);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

TEST_F(PathFinderTest, ClearLineIsStartAndGoal)
{
    Polygon path;
    EXPECT_TRUE(mFinder.FindPath({100, 100}, {300, 150}, path, false, 1));
    ASSERT_EQ(path.mPoints.mCount, 2);
    EXPECT_EQ(Last(path), Vector2(300, 150));
    EXPECT_NEAR(path.mLength, std::sqrt(200.0f * 200.0f + 50.0f * 50.0f), 1e-2f);
}

TEST_F(PathFinderTest, GoalInsideAnObstacle)
{
    Polygon air;
    // False means the requested goal was not reached. The path still ends at the nearest legal
    // point, half a unit out along the corner bisectors, which is about 0.354 from the lake's
    // side.
    EXPECT_FALSE(mFinder.FindPath({100, 500}, {590, 520}, air, true, 1));
    const Vector2 end = Last(air);
    EXPECT_NEAR(DistanceToBox(end, 400, 400, 600, 600), 0.5f * std::sqrt(0.5f), 0.05f) << end.x << "," << end.y;
    // The end also keeps 16 units from the lake's corners at y = 400 and y = 600.
    EXPECT_GE(end.y, 416.0f);
    EXPECT_LE(end.y, 584.0f);
    // A ground goal is first moved 20 out of the obstacle and then reached.
    Polygon ground;
    // True although (590, 520) itself lies in the lake, because the moved goal is what counts.
    // Moving 20 along the bisectors gives x = 600 + 14.14.
    EXPECT_TRUE(mFinder.FindPath({100, 500}, {590, 520}, ground, false, 1));
    EXPECT_NEAR(Last(ground).x, 600.0f + 20.0f * std::sqrt(0.5f), 0.05f);
    ExpectClear(ground);
}

TEST_F(PathFinderTest, StartAndGoalInOneObstacle)
{
    Polygon path;
    // Even when the search fails the path has two points: the start unchanged, though it is in the
    // lake, and the nearest legal point for the goal, past the lake's east side.
    EXPECT_FALSE(FindPathInRecord(mLand, {450, 450}, {590, 500}, path));
    ASSERT_EQ(path.mPoints.mCount, 2);
    EXPECT_EQ(path.mPoints.mData[0], Vector2(450, 450));
    EXPECT_GT(Last(path).x, 600.0f);
}

TEST_F(PathFinderTest, StartOutsideEveryArea)
{
    Polygon path;
    // The start is in mid-river, 100 units from either bank. The path is expected to enter the
    // west bank, where the goal lies, so the goal can be reached.
    EXPECT_TRUE(mFinder.FindPath({1100, 100}, {500, 100}, path, true, 1));
    // The illegal start stays as the first point and the legal one, about 0.354 inside the bank,
    // follows it. With the goal that makes at least three points.
    ASSERT_GE(path.mPoints.mCount, 3);
    EXPECT_EQ(path.mPoints.mData[0], Vector2(1100, 100));
    EXPECT_NEAR(path.mPoints.mData[1].x, 1000.0f - 0.5f * std::sqrt(0.5f), 0.05f);
    EXPECT_EQ(Last(path), Vector2(500, 100));
}

TEST_F(PathFinderTest, GoalInAnotherOuterArea)
{
    Polygon path;
    EXPECT_FALSE(mFinder.FindPath({500, 100}, {1500, 100}, path, true, 1));
    // With no way across, the path stops on the straight line half a unit short of the goal's
    // bank: 1200 - 0.5. This is measured along the line, unlike the bisector offset used for
    // obstacles.
    EXPECT_NEAR(Last(path).x, 1199.5f, 1e-3f);
    EXPECT_NEAR(Last(path).y, 100.0f, 1e-3f);
}

TEST_F(PathFinderTest, PathBendsAroundTheCompound)
{
    // From inside the compound's yard to the far side of its back wall.
    Polygon path;
    EXPECT_TRUE(mFinder.FindPath({500, 1300}, {500, 1700}, path, false, 1));
    // The back wall spans y = 1480 to 1500 and the yard opens at y = 1200, so the path has to go
    // south first and then round a side wall: a start, at least two corners and the goal.
    EXPECT_GE(path.mPoints.mCount, 4);
    EXPECT_EQ(Last(path), Vector2(500, 1700));
    ExpectClear(path);
    // The straight distance is 400. Going by (220, 1200), (200, 1200) and (200, 1500) takes about
    // 978, so a length over 700 shows a real detour.
    EXPECT_GT(path.mLength, 700.0f);
    // The same request gives the same path.
    Polygon again;
    // A search must leave nothing behind that changes the next one, hence the exact comparison of
    // points.
    mFinder.FindPath({500, 1300}, {500, 1700}, again, false, 1);
    ASSERT_EQ(again.mPoints.mCount, path.mPoints.mCount);
    for (int32_t i = 0; i < path.mPoints.mCount; ++i)
        EXPECT_EQ(again.mPoints.mData[i], path.mPoints.mData[i]);
}

TEST_F(PathFinderTest, BadPointsGiveTheStartAndFalse)
{
    Polygon path;
    EXPECT_FALSE(mFinder.FindPath({100, 100}, {NAN, 5}, path, false, 1));
    // A goal that is not finite cuts the path down to its start, so a caller can still read a
    // first point after a failure.
    ASSERT_EQ(path.mPoints.mCount, 1);
    EXPECT_EQ(path.mPoints.mData[0], Vector2(100, 100));
    EXPECT_FALSE(mFinder.FindPath({INFINITY, 100}, {5, 5}, path, true, 1));
    EXPECT_EQ(path.mPoints.mCount, 1);
}

TEST_F(PathFinderTest, BridgeRoutingAcrossTheRiver)
{
    // Each end lies 20 units inside a bank, so both can be reached over land.
    TestBridge bridge({980, 1000}, {1220, 1000});
    bridge.mFinder = &mFinder;
    bridge.ComputeExtent();
    ASSERT_EQ(mFinder.GetBridgeNetwork().GetBridgeCount(), 1);
    // Registering again refreshes the entry instead of appending it.
    bridge.ComputeExtent();
    // The rebuild sits between two registrations to show that neither order doubles the entry or
    // its three nodes.
    mFinder.RebuildBridgeNetwork();
    bridge.ComputeExtent();
    EXPECT_EQ(mFinder.GetBridgeNetwork().GetBridgeCount(), 1);
    EXPECT_EQ(mFinder.GetBridgeNetwork().GetNodeCount(), 3);

    Polygon path;
    ASSERT_TRUE(mFinder.FindPath({200, 900}, {2000, 1100}, path, false, 1));
    EXPECT_EQ(path.mPoints.mData[0], Vector2(200, 900));
    EXPECT_EQ(Last(path), Vector2(2000, 1100));
    bool crossed = false;
    for (int32_t i = 0; i < path.mPoints.mCount; ++i)
        crossed |= path.mPoints.mData[i] == Vector2(1100, 1000);
    EXPECT_TRUE(crossed) << "the bridge's middle is a waypoint";

    // No request leaves its temporary entries behind.
    for (int32_t key = -4; key <= -1; ++key)
        EXPECT_EQ(bridge.FindStoredPath(key), nullptr);
    // Nodes made for one request are dropped afterwards. An edge still pointing at or past the
    // node count would lead the next search to a node that is gone.
    const BridgeNetwork& network = mFinder.GetBridgeNetwork();
    for (int32_t n = 0; n < network.GetNodeCount(); ++n)
        for (const PathEdge& edge : network.GetNode(n).mEdges)
            EXPECT_LT(edge.node, network.GetNodeCount());

    // A unit of a force the bridge is closed to keeps its direct result.
    bridge.mOpenToForce[0] = 0;
    Polygon closed;
    EXPECT_FALSE(mFinder.FindPath({200, 900}, {2000, 1100}, closed, false, 1));
    EXPECT_NEAR(Last(closed).x, 1199.5f, 0.01f) << "just outside the goal's bank, towards the start";
    // A unit of no force may use only bridges open to all four forces.
    EXPECT_FALSE(mFinder.FindPath({200, 900}, {2000, 1100}, closed, false, 0));
    bridge.mOpenToForce[0] = 1;
    EXPECT_TRUE(mFinder.FindPath({200, 900}, {2000, 1100}, closed, false, 0));

    // Hidden (message 25, as its layer takes it up) or destroyed (24), the
    // bridge carries and routes nothing, though force 1 still counts it open;
    // shown again, it does. In order, on the same bridge.
    struct Step
    {
        const char* name;
        int number;
        int value;
        bool stands;
    };
    const Step steps[] = {
        {"taken up", kMsgSetActive, 0, false},
        {"shown again", kMsgSetActive, 1, true},
        {"destroyed", kMsgDestroyed, 0, false},
    };
    // The steps share one bridge and build on each other, so their order matters.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        MessageArg value(step.value);
        bridge.HandleMessage(step.number, &value, nullptr);
        // The force flag stays set throughout, which proves that the results below come from the
        // bridge's hidden or destroyed state alone.
        ASSERT_TRUE(bridge.IsOpenToForce(1));
        // Three separate lookups must agree on whether the bridge stands: the deck under a point,
        // the routing and the distance to an end, here 5 units.
        EXPECT_EQ(mFinder.FindBridgeAt({1100, 1000}) == &bridge, step.stands);
        EXPECT_EQ(mFinder.FindPath({200, 900}, {2000, 1100}, closed, false, 1), step.stands);
        EXPECT_EQ(mFinder.IsNearBridgeEnd({975, 1000}), step.stands);
    }
}

TEST_F(PathFinderTest, StartAndGoalOnOneBridge)
{
    TestBridge bridge({980, 1000}, {1220, 1000});
    bridge.mFinder = &mFinder;
    bridge.ComputeExtent();
    Polygon path;
    // Both points are over the river, so the land record alone could not join them. The start is
    // kept as given, while the goal is moved onto the bridge's middle line, from y = 995 to y =
    // 1000.
    EXPECT_TRUE(mFinder.FindPath({1050, 1003}, {1150, 995}, path, false, 3));
    ASSERT_EQ(path.mPoints.mCount, 2);
    EXPECT_EQ(path.mPoints.mData[0], Vector2(1050, 1003));
    EXPECT_NEAR(path.mPoints.mData[1].x, 1150.0f, 1e-3f);
    EXPECT_NEAR(path.mPoints.mData[1].y, 1000.0f, 1e-3f);
}

TEST_F(PathFinderTest, ShortPathSkipsBridgesAndRoadsOnlyWhenBridgesExist)
{
    R_Road far;
    far.mPolyline = Open({{1500, 1800}, {2100, 1800}});
    mFinder.RegisterRoad(&far);
    Polygon path;
    EXPECT_TRUE(mFinder.FindPath({100, 100}, {250, 100}, path, false, 1));
    // A registered road, however far away, is enough for resampling: 150 units in steps of 50 give
    // x = 100, 150, 200 and 250.
    EXPECT_EQ(path.mPoints.mCount, 4) << "resampled by the road step";

    TestBridge bridge({980, 1000}, {1220, 1000});
    bridge.mFinder = &mFinder;
    bridge.ComputeExtent();
    // Once a bridge is registered, a direct path this short is returned before the road step, so
    // it keeps its two points.
    EXPECT_TRUE(mFinder.FindPath({100, 100}, {250, 100}, path, false, 1));
    EXPECT_EQ(path.mPoints.mCount, 2) << "returned as found";
    // Air paths ignore bridges and roads.
    EXPECT_TRUE(mFinder.FindPath({100, 100}, {250, 100}, path, true, 1));
    EXPECT_EQ(path.mPoints.mCount, 2);
}

TEST(RoadNetworkTest, SubdividedRoadsAndTheirNodes)
{
    // Tests that use a RoadNetwork without a PathFinder make this call first.
    InitSqrtTables();
    RoadNetwork network;
    Polygon straight = Open({{0, 0}, {100, 0}});
    // AddRoad subdivides the polygon it is given, in place.
    network.AddRoad(straight);
    ASSERT_EQ(straight.mPoints.mCount, 7);
    // Points come every 16 units, and the last step takes up the rest. A point at 96 would leave a
    // step of only 4, so the road goes from 80 straight to 100.
    const float xs[] = {0, 16, 32, 48, 64, 80, 100};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_NEAR(straight.mPoints.mData[i].x, xs[i], 1e-3f);
    ASSERT_EQ(network.GetNodeCount(), 3);
    // Every fourth point becomes a node, and so does the last one. Of points 0 to 6 that gives 0,
    // 4 and 6.
    EXPECT_EQ(network.GetNode(1).mIndex, 4);
    EXPECT_EQ(network.GetNode(2).mIndex, 6);
    // Nodes 0 and 1 stand at x = 0 and x = 64. Travel along a road costs half, so the weight is
    // 32.
    EXPECT_NEAR(network.GetNode(0).GetWeight(1), 32.0f, 1e-3f) << "half the distance";

    // A sharp bend between multiples of four gets a node.
    Polygon bend = Open({{0, 300}, {40, 300}, {40, 340}});
    network.AddRoad(bend);
    // Both 40-unit legs split into 16 and 24, which puts the corner at point 2. The road's nodes
    // are then points 0, 2 and 4, numbered 3 to 5 in the network.
    ASSERT_EQ(bend.mPoints.mCount, 5);
    EXPECT_EQ(network.GetNodeCount(), 6);
    EXPECT_EQ(network.GetNode(4).mIndex, 2);

    // A crossing road links to nodes within 50 units at full distance.
    Polygon crossing = Open({{48, -40}, {48, 40}});
    network.AddRoad(crossing);
    const PathNode& middle = network.GetNode(1); // (64, 0) of the first road
    bool linked = false;
    for (const PathEdge& edge : middle.mEdges)
        linked |= network.GetNode(edge.node).mOwner == 2;
    EXPECT_TRUE(linked);

    std::ostringstream dump;
    WriteRoadNetworkText(dump, network);
    // The text starts with the number of roads, then the number of points in the first one,
    // counted after subdivision.
    EXPECT_EQ(dump.str().substr(0, 4), "3\n7\n");
}

TEST(RoadNetworkTest, PathsFollowNearbyRoads)
{
    InitSqrtTables();
    RoadNetwork none;
    Polygon untouched = Open({{0, 0}, {500, 0}});
    // Without roads the call returns false and leaves the path alone.
    EXPECT_FALSE(none.RouteAlongRoads(untouched));
    EXPECT_EQ(untouched.mPoints.mCount, 2);

    RoadNetwork network;
    Polygon road = Open({{0, 30}, {1000, 30}});
    network.AddRoad(road);
    Polygon path = Open({{0, 0}, {1000, 0}});
    // Walking the line costs 1000. The road costs about 500 at half rate plus 30 to get on and 30
    // to get off, so it is worth the detour.
    ASSERT_TRUE(network.RouteAlongRoads(path));
    EXPECT_EQ(path.mPoints.mData[0], Vector2(0, 0));
    EXPECT_EQ(Last(path), Vector2(1000, 0));
    int32_t onRoad = 0;
    for (const Vector2& p : path.mPoints)
        onRoad += p.y == 30.0f ? 1 : 0;
    EXPECT_GT(onRoad, 2) << "half-cost road travel wins";

    // Far from every road: the same course, resampled every 50 units.
    Polygon far = Open({{0, 500}, {200, 500}});
    ASSERT_TRUE(network.RouteAlongRoads(far));
    // The road is 470 units away. 200 units in steps of 50 make five points, both ends included.
    EXPECT_EQ(far.mPoints.mCount, 5);
    for (const Vector2& p : far.mPoints)
        EXPECT_EQ(p.y, 500.0f);
    // Temporary nodes are gone.
    const int32_t nodes = network.GetNodeCount();
    // As with bridges, no edge may still lead to a node that was added for a request and removed
    // again.
    for (int32_t n = 0; n < nodes; ++n)
        for (const PathEdge& edge : network.GetNode(n).mEdges)
            EXPECT_LT(edge.node, nodes);

    // A path longer than the node slots first made.
    Polygon longPath = Open({{0, 0}, {40000, 0}});
    // The limit has to exceed the 40000-unit segment, or the path would be left whole and the
    // growth of the node slots not tested.
    network.SetLongestSegment(60000.0f);
    EXPECT_TRUE(network.RouteAlongRoads(longPath));
    EXPECT_EQ(Last(longPath), Vector2(40000, 0));
    // A segment longer than the map's diagonal is left whole.
    CapturedLog log;
    network.SetLongestSegment(1000.0f);
    Polygon huge = Open({{0, 900}, {5000, 900}});
    network.RouteAlongRoads(huge);
    EXPECT_EQ(huge.mPoints.mCount, 2);
    EXPECT_EQ(log.Count("[PATHFINDING]"), 1);
}

TEST_F(PathFinderTest, SurfaceKindsAndBridgeEnds)
{
    Swamp swamp;
    swamp.mArea = Box(0, 0, 100, 100);
    mFinder.RegisterSwamp(&swamp);
    R_Road road;
    road.mPosition = Vector3(0, 50, 0);
    // The road runs from its position to its single file point, so from (0, 50) to (200, 50).
    road.mFilePoints = {Vector2(200, 50)};
    mFinder.RegisterRoad(&road);
    TestBridge bridge({980, 1000}, {1220, 1000});
    bridge.mFinder = &mFinder;
    bridge.ComputeExtent();
    struct Case
    {
        Vector2 p;
        int32_t kind;
    };
    // (50, 52) is in the swamp and on the road, and the road wins with kind 1. At x = 150 the road
    // ends between 8 and 9 units from its middle line. A bridge deck gives 2, as a swamp does.
    for (const Case& c : {Case{{50, 52}, 1}, Case{{50, 10}, 2}, Case{{1100, 1000}, 2}, Case{{500, 1000}, 0},
                          Case{{150, 58}, 1}, Case{{150, 59}, 0}})
        EXPECT_EQ(mFinder.GetSurfaceKind(c.p), c.kind) << c.p.x << "," << c.p.y;

    // The reach of a bridge end is 70 units, with the limit itself included.
    EXPECT_TRUE(mFinder.IsNearBridgeEnd({980, 1070}));
    EXPECT_FALSE(mFinder.IsNearBridgeEnd({980, 1070.1f}));
    bridge.mUserId = 42;
    // A bridge is released only when the given id is its user's, so 41 changes nothing and 42
    // resets it to -1.
    mFinder.ClearBridgeUser(41);
    EXPECT_EQ(bridge.mUserId, 42);
    mFinder.ClearBridgeUser(42);
    EXPECT_EQ(bridge.mUserId, -1);
}

// Where a ground vehicle may stand: inside a bank, outside its lake and the
// compound's walls (the courtyard is open ground), or on a bridge's deck;
// not in the river nor off the map. Without a land record, or with one that
// has no outer area, anywhere, as the path search then goes straight.
TEST_F(PathFinderTest, GroundVehiclesStandOnTheBanksOutsideObstaclesOrOnADeck)
{
    TestBridge bridge({980, 1000}, {1220, 1000});
    bridge.mFinder = &mFinder;
    bridge.ComputeExtent();
    struct Case
    {
        const char* name;
        Vector2 p;
        bool legal;
    };
    const Case cases[] = {
        {"west bank", {100, 100}, true},
        {"east bank", {1500, 300}, true},
        {"in the lake", {500, 500}, false},
        {"just outside the lake", {399, 500}, true},
        {"in the compound's west wall", {210, 1300}, false},
        {"in the courtyard", {500, 1300}, true},
        {"in the river", {1100, 500}, false},
        {"on the bridge over the river", {1100, 1000}, true},
        {"beside the bridge, in the river", {1100, 1040}, false},
        {"off the map", {-10, 100}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mFinder.IsLandPointLegal(c.p), c.legal) << c.name;

    PathFinder noRecord;
    // The same point is refused above as lying in the lake. Here there is no record to consult.
    EXPECT_TRUE(noRecord.IsLandPointLegal({500, 500}));
    ContainmentInfo empty;
    PathFinder noArea;
    noArea.SetRecords(&empty, &empty);
    EXPECT_TRUE(noArea.IsLandPointLegal({-10, 100}));
}

TEST_F(PathFinderTest, PreparePathfindingRegistersBridgesAndDumpsRoads)
{
    TestBridge bridge({980, 1000}, {1220, 1000});
    TestBridge wet({1050, 500}, {1150, 500}); // both ends in the river
    bridge.mFinder = &mFinder;
    wet.mFinder = &mFinder;
    std::list<GameObject*> objects{&bridge, &wet};
    CapturedLog log;
    // Neither bridge called ComputeExtent itself. The finder does so once for each bridge in the
    // object list, and that registers those it can use.
    mFinder.PreparePathfinding(&objects);
    EXPECT_EQ(bridge.mExtentCalls, 1);
    EXPECT_EQ(wet.mExtentCalls, 1);
    // The bridge with both ends in the river has its extent computed but gets no entry and no
    // nodes, and nothing is logged about it.
    EXPECT_EQ(mFinder.GetBridgeNetwork().GetBridgeCount(), 1);
    EXPECT_EQ(mFinder.GetBridgeNetwork().GetNodeCount(), 3);
    EXPECT_EQ(log.Count("[PATHFINDING]"), 0);

    R_Road road;
    road.mPolyline = Open({{0, 0}, {20, 0}});
    mFinder.RegisterRoad(&road);
    TempFolder folder;
    ASSERT_TRUE(mFinder.DumpRoads(folder.Posix("roads.txt").c_str()));
    // The 20-unit road keeps its two points, since a step of 16 would leave only 4.
    EXPECT_EQ(folder.Read("roads.txt"), "1\n2\n<0, 0>\n<20, 0>\n");
    // A file that cannot be opened, here because its folder does not exist, gives false.
    EXPECT_FALSE(mFinder.DumpRoads(folder.Posix("missing/roads.txt").c_str()));
}

namespace {

// Three strips of land, x 0 .. 1000, 1200 .. 2200 and 2400 .. 3400, with a
// river between each pair.
void MakeTwoRivers(ContainmentInfo& record)
{
    AddArea(record, Box(0, 0, 1000, 2000), true);
    AddArea(record, Box(1200, 0, 2200, 2000), true);
    AddArea(record, Box(2400, 0, 3400, 2000), true);
    ASSERT_TRUE(record.ComputeLegal());
}

std::vector<Vector2> Points(const Polygon& path)
{
    return std::vector<Vector2>(path.mPoints.begin(), path.mPoints.end());
}

} // namespace

// A bridge taken out of the network leaves it answering as if the bridge
// had never been registered, whichever place it held: the later bridges'
// cached paths are keyed by place.
TEST(BridgeNetworkTest, UnregisteredBridgeLeavesTheNetworkAsIfNeverRegistered)
{
    // Bridges 0 and 1 both cross the first river, so either can stand in for the other. Bridge 2
    // is the sole crossing of the second river, and without it the requests to or from the third
    // strip must fail alike in both finders.
    const Vector2 ends[3][2] = {{{980, 500}, {1220, 500}}, {{980, 1500}, {1220, 1500}}, {{2180, 1000}, {2420, 1000}}};
    struct Request
    {
        Vector2 start;
        Vector2 goal;
        int32_t force;
    };
    const Request requests[] = {{{100, 500}, {3300, 1000}, 1}, {{3300, 1000}, {100, 1500}, 1},
                                {{3300, 1900}, {100, 100}, 2}, {{1700, 1000}, {100, 1000}, 3}};
    for (int removed = 0; removed < 3; ++removed) {
        SCOPED_TRACE(removed);
        ContainmentInfo land;
        MakeTwoRivers(land);
        PathFinder finder;
        // No air record is given, as the requests below are for ground paths.
        finder.SetRecords(nullptr, &land);
        finder.SetMapSize(3400, 2000);
        // Held by pointer so that a bridge's address, which the finder knows it by, stays the same
        // as the vector grows. The vector is destroyed before the finder its bridges point to.
        std::vector<std::unique_ptr<TestBridge>> bridges;
        for (const auto& end : ends) {
            bridges.push_back(std::make_unique<TestBridge>(end[0], end[1]));
            bridges.back()->mFinder = &finder;
            bridges.back()->ComputeExtent();
        }
        finder.RebuildBridgeNetwork();
        // Every route once, so that the caches hold paths between bridges.
        for (const Request& r : requests) {
            Polygon path;
            finder.FindPath(r.start, r.goal, path, false, r.force);
        }
        // Taking out bridge 0 moves bridges 1 and 2 down a place, so a path cached under an old
        // place would now answer for the wrong pair.
        finder.UnregisterBridge(bridges[static_cast<size_t>(removed)].get());
        ASSERT_EQ(finder.GetBridgeNetwork().GetBridgeCount(), 2);

        ContainmentInfo freshLand;
        MakeTwoRivers(freshLand);
        PathFinder fresh;
        fresh.SetRecords(nullptr, &freshLand);
        fresh.SetMapSize(3400, 2000);
        std::vector<std::unique_ptr<TestBridge>> kept;
        for (int i = 0; i < 3; ++i) {
            if (i == removed)
                continue;
            // The remaining bridges are registered in the same order, so that they hold the same
            // places in both networks.
            kept.push_back(std::make_unique<TestBridge>(ends[i][0], ends[i][1]));
            kept.back()->mFinder = &fresh;
            kept.back()->ComputeExtent();
        }
        fresh.RebuildBridgeNetwork();

        for (const Request& r : requests) {
            Polygon path;
            Polygon expected;
            EXPECT_EQ(finder.FindPath(r.start, r.goal, path, false, r.force),
                      fresh.FindPath(r.start, r.goal, expected, false, r.force));
            // Points are compared exactly: the route must match, not just its length or outcome.
            EXPECT_EQ(Points(path), Points(expected)) << r.start.x << "," << r.start.y;
        }
        const Vector2 middle = 0.5f * (ends[removed][0] + ends[removed][1]);
        EXPECT_EQ(finder.FindBridgeAt(middle), nullptr);
        EXPECT_FALSE(finder.MayHaveFeatureAt(middle.x, middle.y)) << "the feature mask forgets its deck";
        EXPECT_FALSE(finder.IsNearBridgeEnd(ends[removed][0]));
        // Taking it out again, or a bridge never registered, changes nothing.
        finder.UnregisterBridge(bridges[static_cast<size_t>(removed)].get());
        TestBridge stranger({0, 0}, {10, 10});
        finder.UnregisterBridge(&stranger);
        EXPECT_EQ(finder.GetBridgeNetwork().GetBridgeCount(), 2);
    }
}

// A road taken out of the network: the nodes are made again from the
// remaining roads, as if it had never been added.
TEST(RoadNetworkTest, RemovedRoadLeavesTheNetworkAsIfNeverAdded)
{
    InitSqrtTables();
    const Polygon lines[3] = {Open({{0, 30}, {1000, 30}}), Open({{500, -400}, {520, 400}}),
                              Open({{0, -30}, {600, -30}, {1000, -200}})};
    const Polygon requests[] = {Open({{0, 0}, {1000, 0}}), Open({{510, -300}, {510, 300}}),
                                Open({{100, -100}, {900, -150}})};
    for (int removed = 0; removed < 3; ++removed) {
        SCOPED_TRACE(removed);
        // Copies, because AddRoad subdivides its argument. They stay in a fixed array since
        // RemoveRoad finds a road by its address.
        Polygon roads[3] = {lines[0], lines[1], lines[2]};
        RoadNetwork network;
        for (Polygon& road : roads)
            network.AddRoad(road);
        Polygon first = requests[0];
        // Routing once before the removal makes sure that a network already in use is cleaned up
        // as well.
        network.RouteAlongRoads(first);
        EXPECT_TRUE(network.RemoveRoad(&roads[removed]));
        // A second removal finds nothing and returns false.
        EXPECT_FALSE(network.RemoveRoad(&roads[removed]));

        // Taken from the plain lines again, as the polygons in roads have been subdivided by now.
        Polygon keptRoads[3] = {lines[0], lines[1], lines[2]};
        RoadNetwork fresh;
        for (int i = 0; i < 3; ++i)
            if (i != removed)
                fresh.AddRoad(keptRoads[i]);

        for (const Polygon& request : requests) {
            // RouteAlongRoads rewrites the path it is given, so each network gets its own copy of
            // the request.
            Polygon path = request;
            Polygon expected = request;
            EXPECT_EQ(network.RouteAlongRoads(path), fresh.RouteAlongRoads(expected));
            EXPECT_EQ(Points(path), Points(expected));
        }
        EXPECT_EQ(network.GetNodeCount(), fresh.GetNodeCount());
        std::ostringstream dump;
        std::ostringstream freshDump;
        WriteRoadNetworkText(dump, network);
        WriteRoadNetworkText(freshDump, fresh);
        // The dump compares the roads and their points, which equal node counts alone would not
        // show.
        EXPECT_EQ(dump.str(), freshDump.str());
    }
}

// Swamps and roads leave the lists the surface kind and the feature mask
// are answered from.
TEST_F(PathFinderTest, UnregisteredSwampAndRoadLeaveTheSurfaceKinds)
{
    Swamp swamp;
    swamp.mArea = Box(1300, 100, 1500, 300);
    mFinder.RegisterSwamp(&swamp);
    R_Road road;
    road.mPosition = Vector3(1300, 1800, 0);
    road.mFilePoints = {Vector2(2100, 1800)};
    road.mPolyline = Open({{1300, 1800}, {2100, 1800}});
    mFinder.RegisterRoad(&road);
    ASSERT_EQ(mFinder.GetSurfaceKind({1400, 200}), PathFinder::kSurfaceSlow);
    ASSERT_TRUE(mFinder.MayHaveFeatureAt(1400, 200));
    // The probe is 2 units off the road's middle line, well within its width.
    ASSERT_EQ(mFinder.GetSurfaceKind({1700, 1802}), PathFinder::kSurfaceRoad);

    mFinder.UnregisterSwamp(&swamp);
    EXPECT_EQ(mFinder.GetSurfaceKind({1400, 200}), PathFinder::kSurfaceGround);
    EXPECT_FALSE(mFinder.MayHaveFeatureAt(1400, 200));
    EXPECT_TRUE(mFinder.GetSwamps().empty());
    mFinder.UnregisterRoad(&road);
    EXPECT_EQ(mFinder.GetSurfaceKind({1700, 1802}), PathFinder::kSurfaceGround);
    EXPECT_TRUE(mFinder.GetRoads().empty());
    // The finder's list of roads and the road network's own list are separate, and one call must
    // clear both.
    EXPECT_TRUE(mFinder.GetRoadNetwork().GetRoads().empty());
    Polygon path;
    ASSERT_TRUE(mFinder.FindPath({1300, 1780}, {2100, 1780}, path, false, 1));
    // Were the road still in the network, this 800-unit path, only 20 units beside it, would come
    // back with many more points.
    EXPECT_EQ(path.mPoints.mCount, 2) << "no road to follow";
}
