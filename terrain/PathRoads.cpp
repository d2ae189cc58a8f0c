/*
 * Keeps a graph of points along the registered roads and draws a found path onto them. AddRoad
 * subdivides a polyline in place and turns some of its points into nodes; a node stores its road's
 * position in mRoads and a point index, so coordinates are looked up in the polylines when needed.
 * RouteAlongRoads appends the resampled path behind the road nodes, searches the mixed graph and
 * cuts the storage back to the road nodes. The polylines are held by pointer, so each must outlive
 * its entry and keep its points.
 */
#include "terrain/PathRoads.h"

#include <cmath>
#include <vector>

#include "core/Distance.h"
#include "core/FastSqrt.h"
#include "core/LogStream.h"

namespace {

// Compared with squared distances, so the test needs no root. The comparison is strict: nodes
// exactly 50 units apart are not linked.
constexpr float kLinkDistanceSquared = 2500.0f;
constexpr float kResampleStep = 50.0f;
constexpr float kPieceLength = 16.0f;
// A turn sharper than about 18 degrees, the angle whose cosine is 0.95, makes a point a node.
constexpr float kBendCosine = 0.95f;

float FastLength(const Vector2& d)
{
    return FastSqrt(d.x * d.x + d.y * d.y);
}

// Edge weights use this root; FastLength serves for step sizes, cosines and the length limit.
float ExactDistance(const Vector2& a, const Vector2& b)
{
    const Vector2 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y);
}


} // namespace

RoadNetwork::RoadNetwork() : mRoadNodes(static_cast<size_t>(kInitialNodeSlots)) {}

void RoadNetwork::Clear()
{
    mRoads.clear();
    ClearNodes();
}

void RoadNetwork::ClearNodes()
{
    // The graph points into mRoadNodes, so it lets go before the storage is refilled.
    mRoadGraph.Reset();
    mRoadNodeCount = 0;
    mRoadNodes.assign(static_cast<size_t>(kInitialNodeSlots), PathNode());
    mNodesStale = false;
}

PathNode& RoadNetwork::Slot(int32_t i)
{
    // Growth at least doubles the storage (650 to 1300) and may move the nodes, so references
    // taken before a growing call are dead. The callers take theirs after it.
    if (static_cast<size_t>(i) >= mRoadNodes.size())
        mRoadNodes.resize(std::max(mRoadNodes.size() * 2, static_cast<size_t>(i) + 1));
    return mRoadNodes[static_cast<size_t>(i)];
}

bool RoadNetwork::SegmentTooLong(float length) const
{
    // A length equal to the limit still passes. On true the callers keep both end points and
    // insert nothing between them.
    if (length <= mLongestSegment)
        return false;
    gLogStream << "[PATHFINDING] A road or path segment of length " << length
               << " is longer than the map's diagonal: left whole\n";
    gLogStream.Flush();
    return true;
}

void RoadNetwork::SubdivideRoad(Polygon& polyline) const
{
    DynamicArray<Vector2> points;
    const int32_t count = polyline.mPoints.mCount;
    for (int32_t k = 0; k < count; ++k) {
        const Vector2 a = polyline.mPoints.mData[k];
        points.At(points.mCount) = a;
        if (k + 1 >= count)
            break;
        const Vector2 d = polyline.mPoints.mData[k + 1] - a;
        const float length = FastLength(d);
        if (!(length > 0.0f) || SegmentTooLong(length))
            continue;
        const float c = kPieceLength / length;
        // Pieces of up to 32 units stay whole. For 40 units c is 0.4: one point goes in at 16 and
        // the loop ends at once, since 0.8 + 0.4 is past 1, leaving pieces of 16 and 24.
        if (2.0f * c >= 1.0f)
            continue;
        points.At(points.mCount) = a + c * d;
        for (float t = 2.0f * c; t + c < 1.0f; t += c)
            points.At(points.mCount) = a + t * d;
    }
    polyline.mPoints = points;
}

void RoadNetwork::AddRoad(Polygon& polyline)
{
    const int32_t road = static_cast<int32_t>(mRoads.size());
    mRoads.push_back(&polyline);
    SubdivideRoad(polyline);
    // While the nodes are stale the road is only listed; its nodes come with the full rebuild in
    // RouteAlongRoads.
    if (!mNodesStale)
        AddRoadNodes(road);
}

bool RoadNetwork::RemoveRoad(const Polygon* polyline)
{
    if (polyline == nullptr || std::erase(mRoads, polyline) == 0)
        return false;
    ClearNodes();
    // Must follow ClearNodes, which resets the flag.
    mNodesStale = true;
    return true;
}

void RoadNetwork::AddRoadNodes(int32_t road)
{
    const Polygon& polyline = *mRoads[static_cast<size_t>(road)];
    const int32_t n = polyline.mPoints.mCount;
    const Vector2* p = polyline.mPoints.mData;
    // mRoadNodeCount keeps this value until the loop is over, so the linking loop below meets no
    // node of this road.
    const int32_t firstOfRoad = mRoadNodeCount;
    int32_t made = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < n; ++i) {
        bool node = i == 0 || i == n - 1 || i % 4 == 0;
        if (!node) {
            const Vector2 in = p[i] - p[i - 1];
            const Vector2 out = p[i + 1] - p[i];
            const float lengths = FastLength(in) * FastLength(out);
            // The dot product over both lengths is the cosine of the turn. A side without length
            // makes no bend and is kept out of the division.
            node = lengths > 0.0f && (in.x * out.x + in.y * out.y) / lengths < kBendCosine;
        }
        if (!node)
            continue;
        const int32_t slot = firstOfRoad + made;
        Slot(slot) = PathNode(road, i);
        // Nodes of earlier roads within 50 units.
        for (int32_t other = 0; other < firstOfRoad; ++other) {
            PathNode& near = mRoadNodes[static_cast<size_t>(other)];
            const Vector2 q = mRoads[static_cast<size_t>(near.mOwner)]->mPoints.mData[near.mIndex];
            if (DistanceSquared(p[i], q) < kLinkDistanceSquared) {
                const float weight = ExactDistance(p[i], q);
                mRoadNodes[static_cast<size_t>(slot)].AddEdge(other, weight);
                near.AddEdge(slot, weight);
            }
        }
        // The road's own chain at half the distance.
        if (previous >= 0) {
            PathNode& before = mRoadNodes[static_cast<size_t>(previous)];
            // 40 units along a road cost 20, so a detour onto it can beat the direct path, whose
            // links cost their full length.
            const float weight = 0.5f * ExactDistance(p[before.mIndex], p[i]);
            mRoadNodes[static_cast<size_t>(slot)].AddEdge(previous, weight);
            before.AddEdge(slot, weight);
        }
        previous = slot;
        ++made;
    }
    mRoadNodeCount += made;
}

void RoadNetwork::ResamplePath(const Polygon& path, std::vector<Vector2>& points) const
{
    points.clear();
    const int32_t count = path.mPoints.mCount;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const Vector2 a = path.mPoints.mData[i];
        points.push_back(a);
        const Vector2 d = path.mPoints.mData[i + 1] - a;
        const float length = FastLength(d);
        if (!(length > 0.0f) || SegmentTooLong(length))
            continue;
        const float b = kResampleStep / length;
        // For 120 units b is about 0.417, which gives points at 50 and 100 and a last piece of 20.
        // A segment of 50 or less gets none.
        for (float t = b; b < 1.0f && t < 1.0f; t += b)
            points.push_back(a + t * d);
    }
    if (count > 0)
        points.push_back(path.mPoints.mData[count - 1]);
}

bool RoadNetwork::RouteAlongRoads(Polygon& path)
{
    if (mNodesStale) {
        ClearNodes();
        for (int32_t road = 0; road < static_cast<int32_t>(mRoads.size()); ++road)
            AddRoadNodes(road);
    }
    if (mRoadNodeCount == 0)
        return false;
    std::vector<Vector2> q;
    ResamplePath(path, q);
    const int32_t firstTemporary = mRoadNodeCount;
    for (int32_t i = 0; i < static_cast<int32_t>(q.size()); ++i) {
        const int32_t slot = mRoadNodeCount;
        // Owner -1 marks a path point; its index then refers to q and not to a road's points.
        Slot(slot) = PathNode(-1, i);
        for (int32_t other = 0; other < slot; ++other) {
            PathNode& node = mRoadNodes[static_cast<size_t>(other)];
            // Stays negative when there is no link. A path point is chained to its direct
            // predecessor alone, which keeps the original route available.
            float weight = -1.0f;
            if (node.mOwner == -1) {
                if (node.mIndex == i - 1)
                    weight = ExactDistance(q[static_cast<size_t>(i - 1)], q[static_cast<size_t>(i)]);
            } else {
                const Vector2 point = mRoads[static_cast<size_t>(node.mOwner)]->mPoints.mData[node.mIndex];
                if (DistanceSquared(point, q[static_cast<size_t>(i)]) < kLinkDistanceSquared)
                    weight = ExactDistance(point, q[static_cast<size_t>(i)]);
            }
            if (weight < 0.0f)
                continue;
            mRoadNodes[static_cast<size_t>(slot)].AddEdge(other, weight);
            node.AddEdge(slot, weight);
        }
        ++mRoadNodeCount;
    }
    const bool rebuilt = SearchAndRebuild(q, path);
    // The temporary nodes lie behind the road nodes, so restoring the count and dropping edges to
    // indices from firstTemporary on brings back the pure road graph, whether or not the search
    // succeeded.
    mRoadNodeCount = firstTemporary;
    for (int32_t n = 0; n < mRoadNodeCount; ++n)
        mRoadNodes[static_cast<size_t>(n)].DropTrailingEdges(firstTemporary);
    for (size_t n = static_cast<size_t>(firstTemporary); n < mRoadNodes.size(); ++n)
        mRoadNodes[n] = PathNode();
    mRoadGraph.Reset();
    return rebuilt;
}

bool RoadNetwork::SearchAndRebuild(const std::vector<Vector2>& points, Polygon& path)
{
    const int32_t m = static_cast<int32_t>(points.size());
    mRoadGraph.Reset();
    mRoadGraph.Attach(mRoadNodes.data(), mRoadNodeCount);
    mRoadGraph.ResetState();
    // Starting at the last point makes the previous links lead from point 0 forwards. The path is
    // cleared only after this test, so a failed search leaves it as it was.
    if (m < 1 || mRoadGraph.Search(-1, m - 1, -1, 0) == 0)
        return false;
    path.Clear();
    for (int32_t n = mRoadGraph.FindNode(-1, 0); n >= 0; n = mRoadGraph.NextOnPath(n)) {
        const PathNode& node = mRoadNodes[static_cast<size_t>(n)];
        const Vector2 p = node.mOwner == -1 ? points[static_cast<size_t>(node.mIndex)]
                                            : mRoads[static_cast<size_t>(node.mOwner)]->mPoints.mData[node.mIndex];
        path.mPoints.At(path.mPoints.mCount) = p;
    }
    return true;
}

std::ostream& WriteRoadNetworkText(std::ostream& out, const RoadNetwork& network)
{
    out << network.GetRoads().size() << std::endl;
    for (const Polygon* road : network.GetRoads())
        WritePolygonText(out, *road);
    return out;
}
