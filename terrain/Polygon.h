// The one 2-D shape of the terrain: a containment area (outer area or an
// obstacle inside one), a path of waypoints, or a map feature's outline.
// Besides its points it keeps bounds, a convex hull and the outline's length,
// recomputed (in that order) by every operation that replaces the points.
// An area read from the quadrant file also carries its stored path nodes.
#pragma once

#include <cstdint>
#include <ostream>

#include "core/DynamicArray.h"
#include "core/Vector2.h"

class ByteReader;

// One edge of a stored path node: the node it leads to and its weight.
struct PathEdge
{
    int32_t node = 0;
    float weight = 1e10f;
};

// A corner of an area's path network, keyed by (owner polygon, corner).
class PathNode
{
public:
    PathNode() = default;
    PathNode(int32_t owner, int32_t index) : mOwner(owner), mIndex(index) {}

    void AddEdge(int32_t node, float weight) { mEdges.At(mEdges.mCount) = {node, weight}; }
    int32_t GetEdgeCount() const { return mEdges.mCount; }
    // Node index of edge i, 0 when there is no edge i.
    int32_t GetNeighbour(int32_t i) const;
    // Weight of the last edge leading to the node, 1e10 when none does.
    float GetWeight(int32_t node) const;
    // Resizes the edge list; new edges are (0, 1e10).
    bool SetEdgeCount(int32_t n);

    int32_t mOwner = -1;
    int32_t mIndex = -1;
    DynamicArray<PathEdge> mEdges;
};

// Stored form: owner, index, edge count E, E x (int32 node, float weight).
// The reader fails (false) when E edges cannot fit in the bytes left; a
// negative E gives no edges.
bool ReadPathNode(ByteReader& in, PathNode& node);
void WritePathNode(std::ostream& out, const PathNode& node);

class Polygon
{
public:
    Polygon();
    ~Polygon();
    Polygon(const Polygon& other);
    Polygon& operator=(const Polygon& other);

    // Replaces the points with the other's, empties the inner list.
    void Assign(const Polygon& other);
    // No points, empty hull and inner list, not outer; the nodes stay.
    void Clear();
    void ClearInnerAreas() { mInnerAreas.Resize(0); }
    // Frees the stored path nodes.
    void DeleteGraph();

    void UpdateBounds();
    void UpdateConvexHull();
    void UpdateLength();
    // Bounds, hull and length, in that order.
    void UpdateDerived();

    bool BoundsContain(const Vector2& p) const;
    bool HullContains(const Vector2& p) const;
    bool Contains(const Vector2& p) const;
    bool HasInnerArea(int32_t index) const;

    int32_t GetNodeCount() const { return mNodeCount; }
    const PathNode* GetNodes() const { return mNodes; }

    DynamicArray<Vector2> mPoints;
    DynamicArray<int32_t> mHull;
    int32_t mIsOuter = 0;
    DynamicArray<int32_t> mInnerAreas;
    float mMinX = 0.0f;
    float mMinY = 0.0f;
    float mMaxX = 0.0f;
    float mMaxY = 0.0f;
    float mLength = 0.0f;
    float mCost = 0.0f;
    // The area's stored path nodes, owned. Searching them waits for the
    // path network; the mission loader deletes them right after reading.
    int32_t mNodeCount = 0;
    PathNode* mNodes = nullptr;
};

// Binary form: point count N, N x (x, y), inner-list word M (-1: outer with
// no inner areas, 0: not outer, M > 0: outer with M indices following),
// node count K, K stored nodes. The reader clears the polygon first and
// recomputes the derived values; a count that cannot fit in the bytes left
// fails the read (false) and leaves the polygon empty.
bool ReadPolygonBinary(ByteReader& in, Polygon& polygon);
void WritePolygonBinary(std::ostream& out, const Polygon& polygon);
