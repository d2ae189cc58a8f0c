/*
 * Finds ground routes that lead over bridges, on a graph where bridge i has nodes 3i and 3i + 1
 * for its ends and 3i + 2 for its middle. Land paths between bridge ends give the edge weights and
 * are cached on the bridges under integer keys, so a search result becomes points without new path
 * searches. Route adds start and goal as two temporary nodes, searches, and takes them out again.
 * Node numbers and keys depend on a bridge's place in mBridges.
 */
#include "terrain/PathBridges.h"

#include <algorithm>

#include "core/Distance.h"
#include "core/FastSqrt.h"
#include "terrain/PathSearch.h"
#include "world/Bridge.h"

namespace {

const Vector2& EndOf(const Bridge& bridge, int32_t end)
{
    return end == 0 ? bridge.mEndA : bridge.mEndB;
}

int32_t AreaOf(const Bridge& bridge, int32_t end)
{
    return end == 0 ? bridge.mAreaA : bridge.mAreaB;
}

Vector2 MiddleOf(const Bridge& bridge)
{
    return 0.5f * (bridge.mEndA + bridge.mEndB);
}

// The first point of a stored path repeats the point the route already ends on, so it is left out.
void AppendFromSecond(Polygon& route, const Polygon& path)
{
    for (int32_t k = 1; k < path.mPoints.mCount; ++k)
        route.mPoints.At(route.mPoints.mCount) = path.mPoints.mData[k];
}

void Append(Polygon& route, const Vector2& p)
{
    route.mPoints.At(route.mPoints.mCount) = p;
}


} // namespace

bool BridgeNetwork::IsUsable(const Bridge& bridge, int32_t force)
{
    if (!bridge.mIsActive)
        return false;
    // Forces 1 to 4 are asked for by number; any other value, 0 for example, needs a bridge open
    // to all forces.
    return force >= 1 && force <= 4 ? bridge.IsOpenToForce(force) : bridge.IsOpenToAllForces();
}

void BridgeNetwork::Clear()
{
    mBridges.clear();
    mNodes.clear();
    mHasNodes = false;
    mNodeCount = 0;
    mGraph.Reset();
}

bool BridgeNetwork::GroundPath(const Vector2& from, const Vector2& to, Polygon& path)
{
    path.Clear();
    return mLand != nullptr && FindRecordPath(*mLand, from, to, path);
}

void BridgeNetwork::RegisterBridge(Bridge* bridge)
{
    if (bridge == nullptr)
        return;
    const auto listed = std::find(mBridges.begin(), mBridges.end(), bridge);
    if (listed == mBridges.end()) {
        mBridges.push_back(bridge);
        // Without nodes the bridge is just listed; Rebuild makes its nodes at the next Route.
        if (mHasNodes)
            AddBridgeNodes(static_cast<int32_t>(mBridges.size()) - 1);
        return;
    }
    // Registered before: forget its links and cached paths, then link it
    // again with its present ends.
    const int32_t i = static_cast<int32_t>(listed - mBridges.begin());
    const int32_t bridges = static_cast<int32_t>(mBridges.size());
    for (int32_t key = 0; key < 4 * bridges; ++key)
        bridge->EraseStoredPath(key);
    // Keys 4j + 2e + f name the other bridge by its place. With three bridges and i = 1, the loop
    // above erases 0 to 11 on the bridge itself, this one 4 to 7 on the others.
    for (int32_t j = 0; j < bridges; ++j)
        for (int32_t key = 4 * i; key < 4 * i + 4; ++key)
            if (j != i)
                mBridges[static_cast<size_t>(j)]->EraseStoredPath(key);
    if (!mHasNodes || mNodeCount < 3 * bridges)
        return;
    for (int32_t n = 0; n < mNodeCount; ++n) {
        PathNode& node = mNodes[static_cast<size_t>(n)];
        if (n / 3 == i) {
            node.mEdges.Resize(0);
            continue;
        }
        // Node number / 3 gives the bridge, so nodes 6, 7 and 8 belong to bridge 2. Edges that
        // lead elsewhere are moved to the front of the list in place.
        int32_t kept = 0;
        for (int32_t k = 0; k < node.mEdges.mCount; ++k)
            if (node.mEdges.mData[k].node / 3 != i)
                node.mEdges.mData[kept++] = node.mEdges.mData[k];
        node.mEdges.Resize(kept);
    }
    // Half the length leads to the middle node and half onward, so crossing a bridge of length 100
    // costs 50 + 50.
    const float half = 0.5f * FastDistance(bridge->mEndA, bridge->mEndB);
    mNodes[static_cast<size_t>(3 * i)].AddEdge(3 * i + 2, half);
    mNodes[static_cast<size_t>(3 * i + 1)].AddEdge(3 * i + 2, half);
    mNodes[static_cast<size_t>(3 * i + 2)].AddEdge(3 * i, half);
    mNodes[static_cast<size_t>(3 * i + 2)].AddEdge(3 * i + 1, half);
    for (int32_t j = 0; j < bridges; ++j)
        if (j != i)
            LinkBridges(i, j);
}

bool BridgeNetwork::UnregisterBridge(const Bridge* bridge)
{
    const auto listed = std::find(mBridges.begin(), mBridges.end(), bridge);
    if (bridge == nullptr || listed == mBridges.end())
        return false;
    const int32_t i = static_cast<int32_t>(listed - mBridges.begin());
    // Counted before the erase, so that the key loop reaches the old last place: taking bridge 1
    // out of four erases keys 4 to 15.
    const int32_t bridges = static_cast<int32_t>(mBridges.size());
    mBridges.erase(listed);
    // Keys 4j + 2e + f name bridge j by its place: those of the bridge
    // taken out and of every later one no longer hold.
    for (Bridge* other : mBridges)
        for (int32_t key = 4 * i; key < 4 * bridges; ++key)
            other->EraseStoredPath(key);
    mNodes.clear();
    mNodeCount = 0;
    mHasNodes = false;
    mGraph.Reset();
    return true;
}

void BridgeNetwork::Rebuild()
{
    mNodes.clear();
    mNodeCount = 0;
    mGraph.Reset();
    // Three nodes a bridge and two spare ones for start and goal. AddBridgeNodes links a bridge to
    // those before it, so the rising order below covers every pair once.
    mNodes.resize(3 * mBridges.size() + 2);
    mHasNodes = true;
    for (int32_t i = 0; i < static_cast<int32_t>(mBridges.size()); ++i)
        AddBridgeNodes(i);
}

void BridgeNetwork::LinkBridges(int32_t i, int32_t j)
{
    Bridge& a = *mBridges[static_cast<size_t>(i)];
    Bridge& b = *mBridges[static_cast<size_t>(j)];
    for (int32_t e = 0; e < 2; ++e) {
        for (int32_t f = 0; f < 2; ++f) {
            Polygon path;
            if (!GroundPath(EndOf(a, e), EndOf(b, f), path))
                continue;
            const float length = path.mLength;
            mNodes[static_cast<size_t>(3 * j + f)].AddEdge(3 * i + e, length);
            mNodes[static_cast<size_t>(3 * i + e)].AddEdge(3 * j + f, length);
            // The two bridges hold the same path in opposite directions. For i = 2, j = 1, e = 0
            // and f = 1, a gets key 5 and b the reversed path under key 10.
            a.StorePath(4 * j + 2 * e + f, path);
            path.Reverse();
            b.StorePath(4 * i + 2 * f + e, path);
        }
    }
}

void BridgeNetwork::AddBridgeNodes(int32_t i)
{
    const size_t needed = 3 * mBridges.size() + 2;
    if (mNodes.size() < needed)
        mNodes.resize(needed);
    mHasNodes = true;
    const Bridge& bridge = *mBridges[static_cast<size_t>(i)];
    for (int32_t k = 0; k < 3; ++k) {
        PathNode& node = mNodes[static_cast<size_t>(3 * i + k)];
        // A fresh node, since Route may have used this slot for a start or goal before the bridge
        // was added.
        node = PathNode(i, k);
    }
    const float half = 0.5f * FastDistance(bridge.mEndA, bridge.mEndB);
    mNodes[static_cast<size_t>(3 * i)].AddEdge(3 * i + 2, half);
    mNodes[static_cast<size_t>(3 * i + 1)].AddEdge(3 * i + 2, half);
    mNodes[static_cast<size_t>(3 * i + 2)].AddEdge(3 * i, half);
    mNodes[static_cast<size_t>(3 * i + 2)].AddEdge(3 * i + 1, half);
    for (int32_t j = 0; j < i; ++j)
        LinkBridges(i, j);
    mNodeCount += 3;
}

void BridgeNetwork::ConnectPointToBridges(const Vector2& p, int32_t force, int32_t role)
{
    const int32_t t = mNodeCount;
    int32_t area = -2;
    // FindAreaContaining can leave an index behind when it fails, so area goes back to -2.
    if (mLand == nullptr || !mLand->FindAreaContaining(p, area))
        area = -2;
    for (int32_t i = 0; i < static_cast<int32_t>(mBridges.size()); ++i) {
        Bridge& bridge = *mBridges[static_cast<size_t>(i)];
        if (!bridge.mIsActive)
            continue;
        PathNode& temporary = mNodes[static_cast<size_t>(t)];
        // A point on the deck is already on the bridge: it is linked to both ends and the middle
        // by straight distance, without a stored path.
        if (bridge.IsOnDeck(p.x, p.y)) {
            const float weights[3] = {FastDistance(p, bridge.mEndA), FastDistance(p, bridge.mEndB),
                                      FastDistance(p, MiddleOf(bridge))};
            for (int32_t k = 0; k < 3; ++k) {
                temporary.AddEdge(3 * i + k, weights[k]);
                mNodes[static_cast<size_t>(3 * i + k)].AddEdge(t, weights[k]);
            }
            continue;
        }
        if (!IsUsable(bridge, force))
            continue;
        for (int32_t end = 0; end < 2; ++end) {
            Polygon path;
            if (AreaOf(bridge, end) != area || !GroundPath(p, EndOf(bridge, end), path))
                continue;
            temporary.AddEdge(3 * i + end, path.mLength);
            mNodes[static_cast<size_t>(3 * i + end)].AddEdge(t, path.mLength);
            // Goal paths are turned round to lead from the bridge to the goal. The keys become -1
            // and -3 for the start at ends 0 and 1, -2 and -4 for the goal.
            if (role == -2)
                path.Reverse();
            bridge.StorePath(role - 2 * end, path);
        }
    }
}

bool BridgeNetwork::RouteOverBridges(const Vector2& start, const Vector2& goal, Polygon& route, PathNode* nodes,
                                     int32_t count)
{
    if (count <= 2)
        return false;
    mGraph.Reset();
    mGraph.Attach(nodes, count);
    mGraph.ResetState();
    // The goal is named first, then the start: NextOnPath below then leads from start to goal.
    if (mGraph.Search(-1, 1, -1, 0) == 0)
        return false;
    route.Clear();
    int32_t previousBridge = -1;
    int32_t previousEnd = -1;
    for (int32_t n = mGraph.FindNode(-1, 0); n >= 0; n = mGraph.NextOnPath(n)) {
        const PathNode& node = nodes[n];
        if (node.mOwner == -1 && node.mIndex == 0) {
            Append(route, start);
            previousBridge = -1;
            previousEnd = -1;
            continue;
        }
        if (node.mOwner == -1) {
            if (previousBridge == -1)
                return false;
            const Bridge& last = *mBridges[static_cast<size_t>(previousBridge)];
            // No stored path means that the goal lies on the deck, where a straight step is
            // enough.
            if (const Polygon* path = last.FindStoredPath(previousEnd == 0 ? -2 : -4))
                AppendFromSecond(route, *path);
            else
                Append(route, goal);
            previousBridge = -1;
            continue;
        }
        const int32_t u = node.mOwner;
        const int32_t k = node.mIndex;
        if (u < 0 || u >= static_cast<int32_t>(mBridges.size()))
            return false;
        const Bridge& bridge = *mBridges[static_cast<size_t>(u)];
        const Vector2 point = k == 0 ? bridge.mEndA : k == 1 ? bridge.mEndB : MiddleOf(bridge);
        if (previousBridge == u) {
            Append(route, point);
        } else {
            // From the start the key is -1 or -3 by end; from another bridge it is 4u + 2 *
            // previousEnd + k, so bridge 0 end 1 to bridge 2 end 0 reads key 10.
            const Polygon* path = previousBridge == -1
                                      ? bridge.FindStoredPath(-1 - 2 * k)
                                      : mBridges[static_cast<size_t>(previousBridge)]->FindStoredPath(
                                            4 * u + 2 * previousEnd + k);
            if (path != nullptr)
                AppendFromSecond(route, *path);
            else
                Append(route, point);
        }
        previousBridge = u;
        previousEnd = k;
    }
    route.UpdateLength();
    return true;
}

void BridgeNetwork::RemoveEdgesFrom(int32_t first)
{
    // Edges to the temporary nodes were added last, which is why dropping from the end of the
    // lists reaches them.
    for (int32_t n = 0; n < mNodeCount; ++n)
        mNodes[static_cast<size_t>(n)].DropTrailingEdges(first);
}

bool BridgeNetwork::Route(const Vector2& start, const Vector2& goal, int32_t force, Polygon& route)
{
    if (!mHasNodes)
        Rebuild();
    if (mNodes.size() < static_cast<size_t>(mNodeCount) + 2)
        mNodes.resize(static_cast<size_t>(mNodeCount) + 2);
    // Start and goal are each linked to bridges before being counted, and never to one another, so
    // a route found here always uses a bridge.
    mNodes[static_cast<size_t>(mNodeCount)] = PathNode(-1, 0);
    ConnectPointToBridges(start, force, -1);
    ++mNodeCount;
    mNodes[static_cast<size_t>(mNodeCount)] = PathNode(-1, 1);
    ConnectPointToBridges(goal, force, -2);
    ++mNodeCount;
    // Bridges the unit may not use keep their nodes but lose their edges.
    bool filter = false;
    for (int32_t i = static_cast<int32_t>(mBridges.size()) - 1; i >= 0 && !filter; --i)
        filter = !IsUsable(*mBridges[static_cast<size_t>(i)], force);
    bool found;
    if (filter) {
        // A filtered copy keeps mNodes whole for requests by other forces. Node numbers stay the
        // same, so the copied edges still fit; those of the start and goal are copied unfiltered.
        std::vector<PathNode> filtered(static_cast<size_t>(mNodeCount));
        const int32_t bridgeNodes = mNodeCount - 2;
        const auto usable = [&](int32_t node) {
            return node >= bridgeNodes || IsUsable(*mBridges[static_cast<size_t>(node / 3)], force);
        };
        for (int32_t n = 0; n < mNodeCount; ++n) {
            const PathNode& node = mNodes[static_cast<size_t>(n)];
            PathNode& copy = filtered[static_cast<size_t>(n)];
            copy.mOwner = node.mOwner;
            copy.mIndex = node.mIndex;
            if (!usable(n))
                continue;
            for (const PathEdge& edge : node.mEdges)
                if (n >= bridgeNodes || (edge.node >= 0 && edge.node < mNodeCount && usable(edge.node)))
                    copy.AddEdge(edge.node, edge.weight);
        }
        found = RouteOverBridges(start, goal, route, filtered.data(), mNodeCount);
        // filtered is about to go out of scope, and mGraph must not stay attached to it.
        mGraph.Reset();
    } else {
        found = RouteOverBridges(start, goal, route, mNodes.data(), mNodeCount);
    }
    // Clean-up: temporary nodes, their edges and the request's cache keys.
    mNodeCount -= 2;
    RemoveEdgesFrom(mNodeCount);
    for (Bridge* bridge : mBridges)
        for (int32_t key = -1; key >= -4; --key)
            bridge->EraseStoredPath(key);
    return found;
}

Bridge* BridgeNetwork::FindBridgeAt(const Vector2& p) const
{
    // Searched from the back, so where decks overlap the active bridge listed last wins.
    for (auto it = mBridges.rbegin(); it != mBridges.rend(); ++it)
        if ((*it)->mIsActive && (*it)->IsOnDeck(p.x, p.y))
            return *it;
    return nullptr;
}
