// The one 2-D shape of the terrain: a containment area (outer area or an
// obstacle inside one), a path of waypoints, or a map feature's outline.
// Besides its points it keeps bounds, a convex hull and the outline's length,
// recomputed (in that order) by every operation that replaces the points.
// An area read from the quadrant file also carries its stored path nodes.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/DynamicArray.h"
#include "core/Vector2.h"

class ByteReader;
class PathGraph;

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
    // Removes the edges at the end of the list that lead to node `first` or
    // beyond (temporary nodes); removal stops at the first edge below it.
    void DropTrailingEdges(int32_t first)
    {
        int32_t count = mEdges.mCount;
        while (count > 0 && mEdges.mData[count - 1].node >= first)
            --count;
        mEdges.Resize(count);
    }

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
    // No points, empty hull and inner list, not outer; the graph stays.
    void Clear();
    void ClearInnerAreas() { mInnerAreas.Resize(0); }
    // Frees the path graph and its node records.
    void DeleteGraph();
    // Takes the node records (owned from now on) and a graph over them;
    // the graph is searchable only with three nodes or more.
    void SetGraph(PathNode* nodes, int32_t count);

    void UpdateBounds();
    void UpdateConvexHull();
    void UpdateLength();
    // Bounds, hull and length, in that order.
    void UpdateDerived();

    bool BoundsContain(const Vector2& p) const;
    bool HullContains(const Vector2& p) const;
    bool Contains(const Vector2& p) const;
    bool HasInnerArea(int32_t index) const;
    // Records index as an inner area when every point of other lies inside
    // (true); true also when none does, false on a partial overlap.
    bool AddIfContained(int32_t index, const Polygon& other);
    // First crossing of from-to with an edge: its parameter along from-to,
    // the edge (its first point) and the point. Ties keep the higher edge.
    bool NearestCrossing(const Vector2& from, const Vector2& to, float& t, int32_t& edge, Vector2& point) const;
    // a-b properly crosses an edge; contacts within 1/L of a or b (L the
    // edge's length) do not count.
    bool CrossesBoundary(const Vector2& a, const Vector2& b) const;
    // Corner i moved by distance to the legal side: into an outer area, out
    // of any other polygon (for counter-clockwise polygons).
    Vector2 OffsetVertex(int32_t i, float distance) const;
    // A unit direction leaving corner i points into the interior angle.
    bool IsDirectionInsideAngle(int32_t i, const Vector2& direction) const;
    bool IsConvex() const { return mHull.mCount == mPoints.mCount; }
    int32_t GetCornerCount() const { return mPoints.mCount > 0 ? mPoints.mCount - 1 : 0; }

    bool IsCounterClockwise() const;
    void Reverse();
    void MakeCounterClockwise();
    void RemoveDuplicatePoints();
    // Boundary walks over two overlapping closed counter-clockwise polygons.
    // Union returns false when the walk ran away: the outline is then the
    // rectangle of both bounds. Subtract returns false at its limit, with
    // the outline unchanged; other is restored either way.
    bool Union(const Polygon& other);
    bool Subtract(Polygon& other);

    int32_t GetNodeCount() const { return mNodeCount; }
    const PathNode* GetNodes() const { return mNodes; }
    PathNode* GetNodes() { return mNodes; }
    PathGraph* GetGraph() const { return mGraph; }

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
    // The area's path nodes and the graph searched over them, both owned.
    // Stored nodes are read but never searched: only ComputeLegal builds
    // searchable graphs.
    int32_t mNodeCount = 0;
    PathNode* mNodes = nullptr;
    PathGraph* mGraph = nullptr;

private:
    // Replaces the points by a walk's output and recomputes everything.
    void ReplaceOutline(const DynamicArray<Vector2>& points);
};

// 0: p1-p2 and q1-q2 do not meet; 1: they meet at point = q1 + (q2 - q1) t;
// 2: collinear and overlapping.
int SegmentsCross(const Vector2& p1, const Vector2& p2, const Vector2& q1, const Vector2& q2, Vector2& point,
                  float& t);

// Binary form: point count N, N x (x, y), inner-list word M (-1: outer with
// no inner areas, 0: not outer, M > 0: outer with M indices following),
// node count K, K stored nodes. The reader clears the polygon first and
// recomputes the derived values; a count that cannot fit in the bytes left
// fails the read (false) and leaves the polygon empty.
bool ReadPolygonBinary(ByteReader& in, Polygon& polygon);
void WritePolygonBinary(std::ostream& out, const Polygon& polygon);
// The same form on a stream (a bridge's saved path cache). Counts above
// kMaxStreamCount or a short stream fail the read: one log line, failbit,
// polygon empty. A path that is never an area (an order's) may skip the
// convex hull (withHull false): bounds and length are still made.
std::istream& ReadPolygonBinary(std::istream& in, Polygon& polygon, bool withHull = true);
// Text form: the point count on its own line, then one "<x, y>" line per
// point, each flushed. Only the points are stored. A negative count, one
// above kMaxStreamCount or an unreadable point fails the read (one log line,
// failbit, polygon empty).
std::istream& ReadPolygonText(std::istream& in, Polygon& polygon, bool withHull = true);
std::ostream& WritePolygonText(std::ostream& out, const Polygon& polygon);
inline constexpr int32_t kMaxStreamCount = 1 << 20;

// Stored forms of a polygon inside an RBTree (a bridge's path cache).
void RBTreeWriteValueBinary(std::ostream& out, const Polygon& polygon);
bool RBTreeReadValueBinary(std::istream& in, Polygon& polygon);
void RBTreeWriteValueText(std::ostream& out, const Polygon& polygon);
bool RBTreeReadValueText(std::istream& in, Polygon& polygon);
