// The bridge network: the ends and middle of every registered bridge as
// nodes (3i, 3i + 1, 3i + 2), joined by the lengths of ground paths between
// bridge ends, which the bridges cache (key 4j + 2e + f). A ground request
// adds its start and goal as two temporary nodes (keys -1..-4 in the
// caches), searches the cheapest chain of bridges open to the unit's force
// and assembles the route from the cached paths; the temporary entries are
// removed before the request returns.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Vector2.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/PathGraph.h"
#include "terrain/Polygon.h"

class Bridge;

class BridgeNetwork
{
public:
    // The land-based record the ground paths are searched in.
    void SetLandRecord(ContainmentInfo* land) { mLand = land; }

    // Appends a bridge once and adds its nodes when the node array exists.
    // Registering a listed bridge again refreshes its entry: its nodes'
    // links and the cached paths of and to it are computed anew.
    void RegisterBridge(Bridge* bridge);
    // Takes the bridge out of the list; false when it is not listed. Later
    // bridges move down a place, so their cached paths between each other
    // are dropped and the nodes are made again at the next route.
    bool UnregisterBridge(const Bridge* bridge);
    // Drops the nodes and makes them again for every bridge in list order.
    void Rebuild();
    // The three nodes of bridge i and its links to every earlier bridge.
    void AddBridgeNodes(int32_t i);
    // Links the temporary node in slot mNodeCount (role -1 start, -2 goal).
    void ConnectPointToBridges(const Vector2& p, int32_t force, int32_t role);
    bool RouteOverBridges(const Vector2& start, const Vector2& goal, Polygon& route, PathNode* nodes,
                          int32_t count);
    // The whole bridge step of a ground request: rebuild when needed,
    // temporary nodes, force filter, search, clean-up. True with a route.
    bool Route(const Vector2& start, const Vector2& goal, int32_t force, Polygon& route);

    // The active registered bridge whose deck holds the point, searching
    // from the last registered; null when none.
    Bridge* FindBridgeAt(const Vector2& p) const;
    // Active and open to the force; a force outside 1 to 4 may use only
    // bridges open to all four.
    static bool IsUsable(const Bridge& bridge, int32_t force);

    int32_t GetBridgeCount() const { return static_cast<int32_t>(mBridges.size()); }
    int32_t GetNodeCount() const { return mNodeCount; }
    bool HasNodes() const { return mHasNodes; }
    const PathNode& GetNode(int32_t i) const { return mNodes[static_cast<size_t>(i)]; }
    void Clear();

    std::vector<Bridge*> mBridges;

private:
    // The four ground paths between the ends of bridges i and j, as edges
    // and cached paths in both bridges.
    void LinkBridges(int32_t i, int32_t j);
    bool GroundPath(const Vector2& from, const Vector2& to, Polygon& path);
    void RemoveEdgesFrom(int32_t first);

    ContainmentInfo* mLand = nullptr;
    std::vector<PathNode> mNodes;
    bool mHasNodes = false;
    int32_t mNodeCount = 0;
    PathGraph mGraph;
};
