// The weighted graph that every path search runs on: containment areas'
// visibility graphs, the bridge network and the road network. The graph
// points at nodes owned by its builder and owns the per-node search state.
// The search is Dijkstra's from the destination, so following the previous
// links from the origin gives the path in travel order.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "terrain/Polygon.h"

struct PathNodeState
{
    float mDistance = 1e10f;
    int32_t mPrevious = -1;
    uint8_t mSettled = 0;
};

class PathGraph
{
public:
    static constexpr float kUnreached = 1e10f;

    // Empty: no nodes, no state.
    void Reset();
    // Takes part in searches with the nodes only when there are more than
    // two; otherwise the graph stays empty and every search fails. The
    // nodes' keys must not change while they are attached.
    void Attach(PathNode* nodes, int32_t count);
    // Every node: distance 1e10, no previous node, not settled.
    void ResetState();

    // Index of the first node with the key, -1 when none.
    int32_t FindNode(int32_t owner, int32_t index) const;
    // The previous node of the node with the key of `node` after a search;
    // null when that key is absent or has no previous node.
    const PathNode* NextOnPath(const PathNode& node) const;
    int32_t NextOnPath(int32_t node) const;

    // Shortest paths from the node keyed `from` until the node keyed `to`
    // is settled. Returns the number of settled nodes (the destination
    // included), 0 when it was not reached. The next node is the unsettled
    // one of smallest distance, lowest index on ties; relaxation is strict
    // and weighs an edge by the node's last edge to the same neighbour. A
    // settled node without edges is passed over. The caller resets the
    // state first.
    int32_t Search(int32_t fromOwner, int32_t fromIndex, int32_t toOwner, int32_t toIndex);

    int32_t GetCount() const { return mCount; }
    PathNode* GetNodes() const { return mNodes; }
    const PathNodeState& GetState(int32_t i) const { return mState[static_cast<size_t>(i)]; }

    int32_t mCount = 0;
    std::vector<PathNodeState> mState;
    PathNode* mNodes = nullptr;

private:
    bool Before(int32_t a, int32_t b) const;
    void SiftUp(size_t at, int32_t node);
    void SiftDown(size_t at, int32_t node);
    int32_t PopFirst();

    // Unsettled reached nodes, and each node's place in it (-1: none).
    std::vector<int32_t> mHeap;
    std::vector<int32_t> mHeapPosition;
    // Neighbours met while expanding the current node.
    std::vector<int32_t> mSeen;
    int32_t mStamp = 0;
    // Node index by key, made at the first look-up after Attach.
    static int64_t Key(int32_t owner, int32_t index)
    {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(owner)) << 32) |
                                    static_cast<uint32_t>(index));
    }
    mutable std::unordered_map<int64_t, int32_t> mIndex;
};
