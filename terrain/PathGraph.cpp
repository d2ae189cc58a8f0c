/*
 * Finds the cheapest chain of edges between two keyed nodes with Dijkstra's algorithm, over a node
 * array the caller owns. Attach borrows the array and sizes the per-node state, Search settles
 * nodes in order of distance from its source, and NextOnPath follows the stored predecessors.
 * These lead back towards the source, so a walk begins at the target. ResetState must come between
 * searches on one attached array, since Search passes over nodes already settled.
 */
#include "terrain/PathGraph.h"

#include <algorithm>
#include <cstdint>


void PathGraph::Reset()
{
    mCount = 0;
    mState.clear();
    mSeen.clear();
    mStamp = 0;
    mIndex.clear();
    mHeap.clear();
    mHeapPosition.clear();
    mNodes = nullptr;
}

// Two nodes or fewer leave the graph empty: lookups then give -1 and Search 0. Only the pointer is
// kept, so the array must stay in place while attached.
void PathGraph::Attach(PathNode* nodes, int32_t count)
{
    Reset();
    if (nodes == nullptr || count <= 2)
        return;
    mNodes = nodes;
    mCount = count;
    mState.assign(static_cast<size_t>(count), PathNodeState());
    mSeen.assign(static_cast<size_t>(count), 0);
    mHeapPosition.assign(static_cast<size_t>(count), -1);
}

void PathGraph::ResetState()
{
    std::fill(mState.begin(), mState.end(), PathNodeState());
}

// The first lookup fills the index and only Reset empties it, so attach again after adding nodes.
int32_t PathGraph::FindNode(int32_t owner, int32_t index) const
{
    if (mCount == 0)
        return -1;
    if (mIndex.empty()) {
        // Key -> first node with it; keys do not change while attached.
        mIndex.reserve(static_cast<size_t>(mCount));
        for (int32_t i = 0; i < mCount; ++i)
            mIndex.emplace(Key(mNodes[i].mOwner, mNodes[i].mIndex), i);
    }
    const auto found = mIndex.find(Key(owner, index));
    return found != mIndex.end() ? found->second : -1;
}

int32_t PathGraph::NextOnPath(int32_t node) const
{
    return node >= 0 && node < mCount ? mState[static_cast<size_t>(node)].mPrevious : -1;
}

const PathNode* PathGraph::NextOnPath(const PathNode& node) const
{
    const int32_t next = NextOnPath(FindNode(node.mOwner, node.mIndex));
    return next >= 0 && next < mCount ? &mNodes[next] : nullptr;
}

bool PathGraph::Before(int32_t a, int32_t b) const
{
    const float da = mState[static_cast<size_t>(a)].mDistance;
    const float db = mState[static_cast<size_t>(b)].mDistance;
    return da < db || (da == db && a < b);
}

// A four-way heap of node indices ordered by (distance, index), so that the
// top is the node a scan for the first smallest distance would pick.
void PathGraph::SiftUp(size_t at, int32_t node)
{
    // Parents move down into the hole and the node is written once. Slot 6 has parent (6 - 1) / 4
    // = 1, whose children are slots 5 to 8.
    while (at > 0) {
        const size_t parent = (at - 1) / 4;
        if (!Before(node, mHeap[parent]))
            break;
        mHeap[at] = mHeap[parent];
        mHeapPosition[static_cast<size_t>(mHeap[at])] = static_cast<int32_t>(at);
        at = parent;
    }
    mHeap[at] = node;
    mHeapPosition[static_cast<size_t>(node)] = static_cast<int32_t>(at);
}

void PathGraph::SiftDown(size_t at, int32_t node)
{
    const size_t size = mHeap.size();
    for (;;) {
        const size_t first = 4 * at + 1;
        if (first >= size)
            break;
        size_t best = first;
        const size_t last = std::min(first + 4, size);
        for (size_t child = first + 1; child < last; ++child)
            if (Before(mHeap[child], mHeap[best]))
                best = child;
        if (!Before(mHeap[best], node))
            break;
        mHeap[at] = mHeap[best];
        mHeapPosition[static_cast<size_t>(mHeap[at])] = static_cast<int32_t>(at);
        at = best;
    }
    mHeap[at] = node;
    mHeapPosition[static_cast<size_t>(node)] = static_cast<int32_t>(at);
}

int32_t PathGraph::PopFirst()
{
    const int32_t top = mHeap[0];
    const int32_t last = mHeap.back();
    mHeap.pop_back();
    mHeapPosition[static_cast<size_t>(top)] = -1;
    // If top was the only entry, last is that same node and must not be put back.
    if (!mHeap.empty())
        SiftDown(0, last);
    return top;
}

int32_t PathGraph::Search(int32_t fromOwner, int32_t fromIndex, int32_t toOwner, int32_t toIndex)
{
    const int32_t source = FindNode(fromOwner, fromIndex);
    const int32_t target = FindNode(toOwner, toIndex);
    if (source < 0)
        return 0;
    mState[static_cast<size_t>(source)].mDistance = 0.0f;
    // A search that stopped at its target leaves nodes in the heap. Their positions must return to
    // -1, or the next search would take them for queued.
    for (int32_t node : mHeap)
        mHeapPosition[static_cast<size_t>(node)] = -1;
    mHeap.clear();
    mHeap.push_back(source);
    mHeapPosition[static_cast<size_t>(source)] = 0;
    int32_t settled = 0;
    while (!mHeap.empty()) {
        const int32_t u = PopFirst();
        PathNodeState& state = mState[static_cast<size_t>(u)];
        // The distance is final as long as no edge weight is negative.
        state.mSettled = 1;
        // The target is counted, so equal source and target give 1, while 0 means not reached.
        if (u == target)
            return settled + 1;
        // Every edge weighs as the node's last edge to the same neighbour,
        // so walking the list backwards the first edge met to a neighbour
        // carries its weight and later duplicates change nothing.
        const PathNode& node = mNodes[u];
        // A fresh stamp per node empties mSeen without a fill, which is needed only when the
        // counter reaches its limit.
        if (++mStamp == INT32_MAX) {
            std::fill(mSeen.begin(), mSeen.end(), 0);
            mStamp = 1;
        }
        // Edges of 3 and then 5 to one neighbour count as 5, although 3 is shorter.
        for (int32_t k = node.mEdges.mCount - 1; k >= 0; --k) {
            const PathEdge& edge = node.mEdges.mData[k];
            const int32_t v = edge.node;
            if (v < 0 || v >= mCount || mSeen[static_cast<size_t>(v)] == mStamp)
                continue;
            mSeen[static_cast<size_t>(v)] = mStamp;
            PathNodeState& next = mState[static_cast<size_t>(v)];
            if (next.mSettled)
                continue;
            const float x = state.mDistance + edge.weight;
            if (x < next.mDistance) {
                next.mDistance = x;
                next.mPrevious = u;
                // A queued node only moves up, because its distance has just shrunk; -1 means it
                // must be pushed first.
                const int32_t at = mHeapPosition[static_cast<size_t>(v)];
                if (at < 0) {
                    mHeap.push_back(v);
                    SiftUp(mHeap.size() - 1, v);
                } else {
                    SiftUp(static_cast<size_t>(at), v);
                }
            }
        }
        ++settled;
    }
    return 0;
}
