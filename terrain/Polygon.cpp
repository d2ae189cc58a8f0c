/*
 * Holds outlines and open polylines, keeps the values derived from their points, and reads, writes
 * and combines them. An area's outline repeats its first corner as its last point, so the area
 * code runs over count - 1 corners or edges. mHull stores indices into mPoints, so code that
 * changes the points directly has to call UpdateDerived, or the single updates, before it asks
 * Contains. Union and Subtract walk along two outlines and hand the result to ReplaceOutline,
 * which restores direction, bounds, hull and length.
 */
#include "terrain/Polygon.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/FastSqrt.h"
#include "core/Geometry.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "terrain/ByteReader.h"
#include "terrain/PathGraph.h"

namespace {

// Unit vector of v, v itself when it has no length.
Vector2 UnitOrSelf(const Vector2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2(v.x / length, v.y / length) : v;
}

// Smallest stored form of one path node: owner, index, edge count.
constexpr size_t kNodeHeadBytes = 12;
// A neighbour index and a weight, four bytes each. The readers pass these sizes to CanHold before
// they allocate, so a refused count costs no memory.
constexpr size_t kEdgeBytes = 8;
constexpr size_t kPointBytes = 8;

} // namespace

// Out of range gives 0, which is also a valid node index, so callers have to check the edge count
// themselves.
int32_t PathNode::GetNeighbour(int32_t i) const
{
    return i >= 0 && i < mEdges.mCount ? mEdges.mData[i].node : 0;
}

// Scans from the back, so of several edges to one neighbour the last counts: with weights 10 and
// then 7 to node 3 the answer is 7. Without an edge it is 1e10, the same value as
// PathGraph::kUnreached.
float PathNode::GetWeight(int32_t node) const
{
    for (int32_t i = mEdges.mCount - 1; i >= 0; --i)
        if (mEdges.mData[i].node == node)
            return mEdges.mData[i].weight;
    return 1e10f;
}

bool PathNode::SetEdgeCount(int32_t n)
{
    const int32_t kept = mEdges.mCount;
    if (!mEdges.Resize(n))
        return false;
    // Growing from 2 to 5 edges resets entries 2 to 4; when shrinking, the loop does not run.
    for (int32_t i = kept; i < mEdges.mCount; ++i)
        mEdges.mData[i] = PathEdge();
    return true;
}

bool ReadPathNode(ByteReader& in, PathNode& node)
{
    node.mOwner = in.ReadInt32();
    node.mIndex = in.ReadInt32();
    const int32_t edges = in.ReadInt32();
    // A negative count is taken as 0. The failure test comes first, so a count that could not be
    // read is not used.
    if (in.Failed() || !in.CanHold(edges < 0 ? 0 : edges, kEdgeBytes) || !node.SetEdgeCount(edges < 0 ? 0 : edges))
        return false;
    for (PathEdge& edge : node.mEdges) {
        edge.node = in.ReadInt32();
        edge.weight = in.ReadFloat();
    }
    // The reads in the loop are not tested one by one; the failure state is asked for once, after
    // the last edge.
    return !in.Failed();
}

void WritePathNode(std::ostream& out, const PathNode& node)
{
    WriteInt32Le(out, node.mOwner);
    WriteInt32Le(out, node.mIndex);
    WriteInt32Le(out, node.mEdges.mCount);
    for (const PathEdge& edge : node.mEdges) {
        WriteInt32Le(out, edge.node);
        WriteFloatLe(out, edge.weight);
    }
}

Polygon::Polygon()
{
    UpdateDerived();
}

Polygon::~Polygon()
{
    DeleteGraph();
}

Polygon::Polygon(const Polygon& other)
{
    *this = other;
}

Polygon& Polygon::operator=(const Polygon& other)
{
    // Without this test DeleteGraph below would destroy the nodes that are about to be copied.
    if (this == &other)
        return *this;
    mPoints = other.mPoints;
    mHull = other.mHull;
    mIsOuter = other.mIsOuter;
    mInnerAreas = other.mInnerAreas;
    mMinX = other.mMinX;
    mMinY = other.mMinY;
    mMaxX = other.mMaxX;
    mMaxY = other.mMaxY;
    mLength = other.mLength;
    mCost = other.mCost;
    // The graph points at nodes it does not own, so the copy gets its own node array and a new
    // graph attached to that. Search state is not carried over.
    DeleteGraph();
    if (other.mNodeCount > 0) {
        mNodes = new PathNode[static_cast<size_t>(other.mNodeCount)];
        for (int32_t i = 0; i < other.mNodeCount; ++i)
            mNodes[i] = other.mNodes[i];
        mNodeCount = other.mNodeCount;
        if (other.mGraph != nullptr) {
            mGraph = new PathGraph;
            // A source graph with no nodes attached gives a copy with none attached either,
            // whatever mNodeCount says.
            mGraph->Attach(mNodes, other.mGraph->mCount > 0 ? mNodeCount : 0);
        }
    }
    return *this;
}

// Takes over the outline alone and derives bounds, hull and length from it, where operator= copies
// those together with the nodes and the graph.
void Polygon::Assign(const Polygon& other)
{
    mPoints = other.mPoints;
    ClearInnerAreas();
    UpdateDerived();
}

// Nodes and graph stay; code that wants them gone calls DeleteGraph as well, as the binary readers
// do.
void Polygon::Clear()
{
    mPoints.Resize(0);
    mHull.Resize(0);
    mInnerAreas.Resize(0);
    mIsOuter = 0;
    UpdateDerived();
}

void Polygon::DeleteGraph()
{
    // The graph goes first because it points into mNodes.
    delete mGraph;
    mGraph = nullptr;
    delete[] mNodes;
    mNodes = nullptr;
    mNodeCount = 0;
}

// Takes ownership of nodes, which must come from new[] and must not be the array already held,
// since that one is deleted first. mNodeCount takes the full count even where Attach leaves the
// graph empty for two nodes or fewer.
void Polygon::SetGraph(PathNode* nodes, int32_t count)
{
    delete[] mNodes;
    mNodes = nodes;
    mNodeCount = count;
    if (mGraph == nullptr)
        mGraph = new PathGraph;
    mGraph->Reset();
    mGraph->Attach(nodes, count);
}

void Polygon::UpdateDerived()
{
    UpdateBounds();
    UpdateConvexHull();
    UpdateLength();
}

void Polygon::UpdateBounds()
{
    // Without points the box shrinks to the origin instead of keeping old limits.
    if (mPoints.mCount == 0) {
        mMinX = mMinY = mMaxX = mMaxY = 0.0f;
        return;
    }
    mMinX = mMaxX = mPoints.mData[0].x;
    mMinY = mMaxY = mPoints.mData[0].y;
    for (const Vector2& p : mPoints) {
        mMinX = std::fmin(mMinX, p.x);
        mMaxX = std::fmax(mMaxX, p.x);
        mMinY = std::fmin(mMinY, p.y);
        mMaxY = std::fmax(mMaxY, p.y);
    }
}

// Gift wrapping over the corners (the closing point excluded), starting at
// the first corner of smallest y with +x as the first reference direction.
void Polygon::UpdateConvexHull()
{
    mHull.Resize(0);
    // The closing point is left out; an outline without a corner besides it keeps an empty hull.
    const int32_t n = mPoints.mCount - 1;
    if (n < 1)
        return;
    const Vector2* p = mPoints.mData;
    int32_t start = 0;
    for (int32_t k = 1; k < n; ++k)
        if (p[k].y < p[start].y)
            start = k;
    mHull.At(0) = start;
    // A point one unit to the left makes the first direction +x. All corners lie at or above the
    // start, so the smallest turn from there runs counter-clockwise.
    Vector2 reference(p[start].x - 1.0f, p[start].y);
    int32_t current = start;
    for (int32_t produced = 1; produced <= n; ++produced) {
        const Vector2 d = UnitOrSelf(p[current] - reference);
        int32_t next = current;
        // Larger than any result of acos, so the first usable corner is taken. Later ones must be
        // strictly better, which leaves ties to the lowest index.
        float best = 2.0f * kPi;
        for (int32_t k = 0; k < n; ++k) {
            // A corner repeated (an outline that restates its start) is no
            // direction to turn to.
            const Vector2 step = p[k] - p[current];
            if (k == current || (std::fabs(step.x) <= 0.0001f && std::fabs(step.y) <= 0.0001f))
                continue;
            const Vector2 u = UnitOrSelf(step);
            const float dot = d.x * u.x + d.y * u.y;
            // Rounding can push the product of two unit vectors slightly past 1 or -1, where acos
            // gives NaN, and NaN would lose every comparison.
            const float angle = dot > 1.0f ? 0.0f : dot < -1.0f ? kPi : std::acos(dot);
            if (angle < best) {
                best = angle;
                next = k;
            }
        }
        // The start is appended again at the end. A square with corners 0 to 3 gives 0, 1, 2, 3,
        // 0: five entries, as many as its points, which Contains uses to recognise a convex
        // outline.
        mHull.At(mHull.mCount) = next;
        if (next == start)
            return;
        reference = p[current];
        current = next;
    }
    // Reached when n turns have not led back to the start, so the list does not close on itself.
    gLogStream << "uh-oh -- convex hull is bad\n";
    gLogStream.Flush();
}

void Polygon::UpdateLength()
{
    mLength = 0.0f;
    for (int32_t i = 0; i + 1 < mPoints.mCount; ++i) {
        const Vector2 d = mPoints.mData[i + 1] - mPoints.mData[i];
        const float squared = d.x * d.x + d.y * d.y;
        // Steps of up to 0.001 units add nothing. For a closed outline the sum includes the
        // closing edge.
        if (squared > 1e-6f)
            mLength += std::sqrt(squared);
    }
}

bool Polygon::BoundsContain(const Vector2& p) const
{
    return mMinX <= p.x && p.x <= mMaxX && mMinY <= p.y && p.y <= mMaxY;
}

bool Polygon::HullContains(const Vector2& p) const
{
    // A polygon read without its hull has no entries here and contains nothing.
    if (!BoundsContain(p) || mHull.mCount == 0)
        return false;
    for (int32_t i = mHull.mCount - 1; i > 0; --i) {
        const Vector2& a = mPoints.mData[mHull.mData[i]];
        const Vector2& b = mPoints.mData[mHull.mData[i - 1]];
        // The hull is walked backwards, so inside points give 0 or more. For the bottom edge of a
        // square from (0, 0) to (10, 10), a is (10, 0) and b is (0, 0): a point at height 5 gives
        // 50, one at height -1 gives -10. A point on an edge counts as inside.
        if ((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x) < 0.0f)
            return false;
    }
    return true;
}

bool Polygon::Contains(const Vector2& p) const
{
    if (!HullContains(p))
        return false;
    // Equal counts mean that every corner is on the hull, so the hull test has already decided.
    // Otherwise the edges to the right of p are counted: an odd number means inside.
    if (mHull.mCount == mPoints.mCount)
        return true;
    const Vector2* q = mPoints.mData;
    bool inside = false;
    for (int32_t i = mPoints.mCount - 2; i >= 0; --i) {
        // A corner exactly at p's height counts as not above it, so a line through a corner is not
        // counted once for each of its two edges by mistake.
        if ((q[i].y > p.y) == (q[i + 1].y > p.y))
            continue;
        const float h = q[i].y - q[i + 1].y;
        const float g = (q[i].x - q[i + 1].x) * (p.y - q[i + 1].y) + q[i + 1].x * h;
        // g / h is the x of the crossing; comparing with h * p.x avoids the division, and a
        // negative h turns the comparison round. For the edge (10, 0) to (10, 8) and p (4, 2), h
        // is -8 and g is -80, at most -32, so the edge lies to the right and flips the answer.
        if (h >= 0.0f ? g >= h * p.x : g <= h * p.x)
            inside = !inside;
    }
    return inside;
}

bool Polygon::HasInnerArea(int32_t index) const
{
    for (int32_t inner : mInnerAreas)
        if (inner == index)
            return true;
    return false;
}

bool ReadPolygonBinary(ByteReader& in, Polygon& polygon)
{
    polygon.Clear();
    polygon.DeleteGraph();
    bool ok = false;
    // Runs once; each break leads to the shared clean-up below with ok still false.
    do {
        // Negative counts hold nothing, as in every stored list.
        const int32_t points = std::max(in.ReadInt32(), 0);
        if (!in.CanHold(points, kPointBytes) || !polygon.mPoints.Resize(points))
            break;
        for (Vector2& p : polygon.mPoints) {
            p.x = in.ReadFloat();
            p.y = in.ReadFloat();
        }
        const int32_t inner = in.ReadInt32();
        // A negative count stores no indices but still marks the polygon as outer; the writer uses
        // -1 for an outer area without inner ones.
        if (in.Failed() || (inner > 0 && (!in.CanHold(inner, 4) || !polygon.mInnerAreas.Resize(inner))))
            break;
        polygon.mIsOuter = inner != 0 ? 1 : 0;
        for (int32_t& index : polygon.mInnerAreas)
            index = in.ReadInt32();
        const int32_t nodes = in.ReadInt32();
        if (in.Failed() || (nodes > 0 && !in.CanHold(nodes, kNodeHeadBytes)))
            break;
        if (nodes > 0) {
            polygon.mNodes = new PathNode[static_cast<size_t>(nodes)];
            // Set together with the array, before any node is read, so that both are consistent if
            // a later node fails.
            polygon.mNodeCount = nodes;
        }
        ok = true;
        for (int32_t i = 0; ok && i < polygon.mNodeCount; ++i)
            ok = ReadPathNode(in, polygon.mNodes[i]);
    } while (false);
    if (!ok) {
        polygon.Clear();
        polygon.DeleteGraph();
        return false;
    }
    // The nodes are only stored here: no PathGraph is made for them, and mGraph stays null.
    polygon.UpdateDerived();
    return true;
}

void WritePolygonBinary(std::ostream& out, const Polygon& polygon)
{
    WriteInt32Le(out, polygon.mPoints.mCount);
    // As the reader: one write for the points on a little-endian machine.
    if constexpr (std::endian::native == std::endian::little && sizeof(Vector2) == 2 * sizeof(float)) {
        const std::streamsize bytes =
            std::streamsize{polygon.mPoints.mCount} * std::streamsize{sizeof(Vector2)};
        if (bytes > 0)
            out.write(reinterpret_cast<const char*>(polygon.mPoints.mData), bytes);
    } else {
        for (const Vector2& p : polygon.mPoints) {
            WriteFloatLe(out, p.x);
            WriteFloatLe(out, p.y);
        }
    }
    // Writing 0 would lose the outer mark, because the readers derive mIsOuter from a count other
    // than 0.
    const int32_t inner = polygon.mIsOuter > 0 && polygon.mInnerAreas.mCount == 0 ? -1 : polygon.mInnerAreas.mCount;
    WriteInt32Le(out, inner);
    for (int32_t index : polygon.mInnerAreas)
        WriteInt32Le(out, index);
    WriteInt32Le(out, polygon.mNodeCount);
    for (int32_t i = 0; i < polygon.mNodeCount; ++i)
        WritePathNode(out, polygon.mNodes[i]);
}

// Decided by the corners alone. All inside: the index is recorded and the result is true. None
// inside: true without recording. A mix means that the outlines overlap in part and gives false.
// An outline without points counts as all inside.
bool Polygon::AddIfContained(int32_t index, const Polygon& other)
{
    int32_t inside = 0;
    for (const Vector2& p : other.mPoints)
        if (Contains(p))
            ++inside;
    if (inside == other.mPoints.mCount) {
        mInnerAreas.At(mInnerAreas.mCount) = index;
        return true;
    }
    return inside == 0;
}

bool Polygon::NearestCrossing(const Vector2& from, const Vector2& to, float& t, int32_t& edge, Vector2& point) const
{
    // Above any fraction a real crossing can have. Without a crossing t comes back as 1.1, and
    // edge and point keep what the caller put in them.
    float best = 1.1f;
    const Vector2* p = mPoints.mData;
    for (int32_t i = mPoints.mCount - 2; i >= 0; --i) {
        Vector2 hit;
        float u = 0.0f;
        // u is the fraction of the way from `from` to `to`. Result 2, segments on one line, is not
        // taken as a crossing.
        if (SegmentsCross(p[i], p[i + 1], from, to, hit, u) == 1 && u < best) {
            best = u;
            edge = i;
            point = hit;
        }
    }
    t = best;
    return best <= 1.0f;
}

bool Polygon::CrossesBoundary(const Vector2& a, const Vector2& b) const
{
    const Vector2* p = mPoints.mData;
    for (int32_t i = mPoints.mCount - 2; i >= 0; --i) {
        Vector2 hit;
        float t = 0.0f;
        if (SegmentsCross(p[i], p[i + 1], a, b, hit, t) != 1)
            continue;
        const Vector2 d = p[i + 1] - p[i];
        const float length = FastSqrt(d.x * d.x + d.y * d.y);
        // An edge without length would divide by zero in the next step.
        if (length <= 0.0f)
            continue;
        const float margin = 1.0f / length;
        if (margin < t && t < 1.0f - margin)
            return true;
    }
    return false;
}

Vector2 Polygon::OffsetVertex(int32_t i, float distance) const
{
    // Index n, the closing point, is accepted and gives the same place as corner 0. Outside that
    // range the result is the origin.
    const int32_t n = mPoints.mCount - 1;
    if (n < 1 || i < 0 || i > n)
        return i >= 0 && i < mPoints.mCount ? mPoints.mData[i] : Vector2(0.0f, 0.0f);
    const Vector2* p = mPoints.mData;
    const int32_t previous = i == 0 ? n - 1 : i - 1;
    const int32_t next = (i + 1) % n;
    // The sum of both unit edge directions points along the outline at the corner, and its
    // perpendicular is the way to move. If the outline doubles back on itself the sum is zero and
    // the corner stays where it is.
    const Vector2 s = UnitOrSelf(p[i] - p[previous]) + UnitOrSelf(p[next] - p[i]);
    // On a counter-clockwise outline the left side is the inside, so corners of outer areas move
    // inwards and others outwards. At (10, 0) of a square from (0, 0) to (10, 10) the sum is (1,
    // 1): distance 50 moves an outer corner by about (-35.4, 35.4) and an inner one by (35.4,
    // -35.4).
    const Vector2 direction = UnitOrSelf(mIsOuter > 0 ? Vector2(-s.y, s.x) : Vector2(s.y, -s.x));
    return p[i] + distance * direction;
}

bool Polygon::IsDirectionInsideAngle(int32_t i, const Vector2& direction) const
{
    const int32_t n = mPoints.mCount - 1;
    // Unlike OffsetVertex, the closing point is refused, because p[i + 1] is read below.
    if (n < 1 || i < 0 || i >= n)
        return false;
    const Vector2* p = mPoints.mData;
    const int32_t previous = i == 0 ? n - 1 : i - 1;
    const Vector2 out = UnitOrSelf(p[i + 1] - p[i]);
    const Vector2 in = p[i] - p[previous];
    const bool leftOfOut = out.x * direction.y - out.y * direction.x >= 0.0f;
    const bool leftOfIn = in.x * direction.y - in.y * direction.x >= 0.0f;
    const bool reflex = in.x * out.y - in.y * out.x < 0.0f;
    // The inside is to the left of both edges at a convex corner, but to the left of either one at
    // a reflex corner, where the outline turns right. A direction along an edge's line counts as
    // left of it.
    return reflex ? (leftOfOut || leftOfIn) : (leftOfOut && leftOfIn);
}

bool Polygon::IsCounterClockwise() const
{
    const int32_t count = mPoints.mCount;
    // Up to two corners have no direction of turn; true keeps MakeCounterClockwise from touching
    // them.
    if (count <= 3)
        return true;
    const int32_t n = count - 1;
    const Vector2* p = mPoints.mData;
    int32_t a = 0;
    // The corner furthest left is always convex, so the turn there shows the direction of the
    // whole outline. For the square with corners (0, 0), (10, 0), (10, 10), (0, 10) it is corner
    // 0, with neighbours (0, 10) and (10, 0), and the product is 100: counter-clockwise.
    for (int32_t k = 1; k < n; ++k)
        if (p[k].x < p[a].x)
            a = k;
    const Vector2& b = p[a == 0 ? count - 2 : a - 1];
    const Vector2& c = p[(a + 1) % n];
    return (b.y - p[a].y) * (c.x - p[a].x) - (c.y - p[a].y) * (b.x - p[a].x) > 0.0f;
}

// The closing point takes part, so the outline stays closed and begins at the same corner. mHull
// is not remapped: its indices fit again after UpdateConvexHull or a second Reverse.
void Polygon::Reverse()
{
    const int32_t count = mPoints.mCount;
    for (int32_t k = 0; k < count / 2; ++k)
        std::swap(mPoints.mData[k], mPoints.mData[count - 1 - k]);
}

void Polygon::MakeCounterClockwise()
{
    if (!IsCounterClockwise())
        Reverse();
}

void Polygon::RemoveDuplicatePoints()
{
    // Runs from the back so that a removal shifts only points already compared. It stops at 2, so
    // points 0 and 1 are never compared with each other.
    for (int32_t k = mPoints.mCount - 1; k >= 2; --k) {
        const Vector2 d = mPoints.mData[k] - mPoints.mData[k - 1];
        if (std::fabs(d.x) > 0.0001f || std::fabs(d.y) > 0.0001f)
            continue;
        for (int32_t j = k; j + 1 < mPoints.mCount; ++j)
            mPoints.mData[j] = mPoints.mData[j + 1];
        mPoints.Resize(mPoints.mCount - 1);
    }
}

void Polygon::ReplaceOutline(const DynamicArray<Vector2>& points)
{
    mPoints = points;
    // Duplicates and direction are settled first, because both change the indices that the hull
    // stores. Inner areas, nodes and graph are left alone.
    RemoveDuplicatePoints();
    MakeCounterClockwise();
    UpdateBounds();
    mHull.Resize(0);
    UpdateConvexHull();
    UpdateLength();
}

namespace {

enum class WalkResult
{
    kUnchanged, // every corner of a lies inside b
    kDone,
    kRanAway,
};

// Walks the outline of a, switching to the other polygon at every crossing,
// until it is back at its start corner on a. The output closes on itself.
WalkResult WalkBoundary(const Polygon& a, const Polygon& b, int32_t limit, DynamicArray<Vector2>& output)
{
    const int32_t cornersA = a.mPoints.mCount - 1;
    int32_t start = -1;
    // Starts at a corner outside b, so that the first stretch belongs to the result.
    for (int32_t k = 0; k < cornersA && start < 0; ++k)
        if (!b.Contains(a.mPoints.mData[k]))
            start = k;
    if (start < 0)
        return WalkResult::kUnchanged;
    output.Resize(0);
    output.At(0) = a.mPoints.mData[start];
    const Polygon* current = &a;
    const Polygon* other = &b;
    int32_t e = start;
    int32_t lastCrossed = -1;
    // The limit ends walks that never return to the start corner.
    while (output.mCount <= limit) {
        const Vector2 p = output.mData[output.mCount - 1];
        const Vector2 target = current->mPoints.mData[e + 1];
        const Vector2 corner = current->mPoints.mData[e];
        // Right after a switch p lies on the crossing and not on a corner. The edge just left
        // would then be met again at once, so it is skipped below until the next corner is
        // reached.
        const bool atCorner = std::fabs(p.x - corner.x) <= 0.0001f && std::fabs(p.y - corner.y) <= 0.0001f;
        float best = 10000.0f;
        int32_t crossed = -1;
        Vector2 crossing;
        for (int32_t j = 0; j + 1 < other->mPoints.mCount; ++j) {
            if (!atCorner && j == lastCrossed)
                continue;
            Vector2 hit;
            float t = 0.0f;
            if (IntersectSegments(p, target, other->mPoints.mData[j], other->mPoints.mData[j + 1], &hit, &t) == 1 &&
                t > 0.0f && t < best) {
                best = t;
                crossed = j;
                crossing = hit;
            }
        }
        if (crossed >= 0) {
            output.At(output.mCount) = crossing;
            // The walk goes on along the crossed edge, and the edge left behind is remembered.
            // With squares (0, 0) to (10, 10) and (5, 5) to (15, 15), it leaves the first at (10,
            // 5), follows the second over (15, 5), (15, 15) and (5, 15), and returns to the first
            // at (5, 10).
            std::swap(current, other);
            lastCrossed = e;
            e = crossed;
            continue;
        }
        output.At(output.mCount) = target;
        // The point after the last corner repeats corner 0, so edge numbering starts over there.
        if (++e >= current->mPoints.mCount - 1)
            e = 0;
        if (current == &a && e == start)
            return WalkResult::kDone;
    }
    return WalkResult::kRanAway;
}

} // namespace

bool Polygon::Union(const Polygon& other)
{
    DynamicArray<Vector2> output;
    const WalkResult result = WalkBoundary(*this, other, 2 * (mPoints.mCount + other.mPoints.mCount), output);
    // The outline is left as it is in this case.
    if (result == WalkResult::kUnchanged)
        return true;
    if (result == WalkResult::kRanAway) {
        const float minX = std::fmin(mMinX, other.mMinX);
        const float minY = std::fmin(mMinY, other.mMinY);
        const float maxX = std::fmax(mMaxX, other.mMaxX);
        const float maxY = std::fmax(mMaxY, other.mMaxY);
        // The fallback is the rectangle around both polygons. It is listed clockwise, and
        // ReplaceOutline turns it round. The result is false, but the outline has been replaced.
        output.Resize(5);
        output.mData[0] = {minX, minY};
        output.mData[1] = {minX, maxY};
        output.mData[2] = {maxX, maxY};
        output.mData[3] = {maxX, minY};
        output.mData[4] = {minX, minY};
    }
    ReplaceOutline(output);
    return result == WalkResult::kDone;
}

bool Polygon::Subtract(Polygon& other)
{
    DynamicArray<Vector2> output;
    // Walking the other outline against its direction makes the result follow the border of the
    // cut instead of going round both. The second Reverse comes before the result is used, so the
    // other polygon has its points back in every case.
    other.Reverse();
    const WalkResult result = WalkBoundary(*this, other, 4 * (mPoints.mCount + other.mPoints.mCount), output);
    other.Reverse();
    if (result == WalkResult::kDone)
        ReplaceOutline(output);
    return result != WalkResult::kRanAway;
}

int SegmentsCross(const Vector2& p1, const Vector2& p2, const Vector2& q1, const Vector2& q2, Vector2& point,
                  float& t)
{
    // Segments whose boxes do not touch are rejected before any product is formed.
    if (std::fmax(p1.x, p2.x) < std::fmin(q1.x, q2.x) || std::fmax(q1.x, q2.x) < std::fmin(p1.x, p2.x) ||
        std::fmax(p1.y, p2.y) < std::fmin(q1.y, q2.y) || std::fmax(q1.y, q2.y) < std::fmin(p1.y, p2.y))
        return 0;
    const Vector2 a = p2 - p1;
    const Vector2 b = q1 - q2;
    const Vector2 c = p1 - q1;
    const float f = a.y * b.x - a.x * b.y;
    // Tests whether v / f lies in 0 to 1 without dividing. With f at 0 any v other than 0 is
    // outside, so parallel segments on different lines give 0 and only those on one line reach the
    // result 2, which leaves point and t unset.
    const auto outside = [f](float v) { return f > 0.0f ? (v < 0.0f || v > f) : (v > 0.0f || v < f); };
    const float d = b.y * c.x - b.x * c.y;
    if (outside(d))
        return 0;
    const float e = a.x * c.y - a.y * c.x;
    if (outside(e))
        return 0;
    if (f == 0.0f)
        return 2;
    // t runs along q and d / f along p. For p from (0, 0) to (10, 0) and q from (4, -5) to (4, 5),
    // f is 100, d is 40 and e is 50, so t is 0.5 and the point is (4, 0). Touching ends count as
    // crossing.
    t = e / f;
    point = q1 - b * t;
    return 1;
}

namespace {

void ReportStreamFault(const char* form, const char* what, int64_t value)
{
    gLogStream << "Polygon: " << form << " form " << what << " " << value << "\n";
    gLogStream.Flush();
}

bool ReadStreamInt(std::istream& in, int32_t& value)
{
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4))
        return false;
    // Put together byte by byte, lowest first, so the result does not depend on the machine's byte
    // order.
    value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                 (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    return true;
}

bool ReadStreamFloat(std::istream& in, float& value)
{
    int32_t bits = 0;
    if (!ReadStreamInt(in, bits))
        return false;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// A count of a stored list: negative counts hold nothing; counts above the
// limit are refused.
bool ReadStreamCount(std::istream& in, int32_t& count, const char* what)
{
    if (!ReadStreamInt(in, count))
        return false;
    if (count > kMaxStreamCount) {
        ReportStreamFault("binary", what, count);
        return false;
    }
    // A negative count is passed on as it is. The callers clamp it for their lists, while the sign
    // of the inner count is still needed for mIsOuter.
    return true;
}

// The points: on a little-endian machine one read for all of them (a long
// path would otherwise cost two stream calls a point).
bool ReadStreamPoints(std::istream& in, DynamicArray<Vector2>& points)
{
    if constexpr (std::endian::native == std::endian::little && sizeof(Vector2) == 2 * sizeof(float)) {
        const std::streamsize bytes = std::streamsize{points.mCount} * std::streamsize{sizeof(Vector2)};
        // Without points the stream is not touched, so an empty list cannot fail here.
        return bytes == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(points.mData), bytes));
    }
    for (Vector2& p : points)
        if (!ReadStreamFloat(in, p.x) || !ReadStreamFloat(in, p.y))
            return false;
    return true;
}

bool ReadStreamNode(std::istream& in, PathNode& node)
{
    int32_t edges = 0;
    if (!ReadStreamInt(in, node.mOwner) || !ReadStreamInt(in, node.mIndex) ||
        !ReadStreamCount(in, edges, "edge count") || !node.SetEdgeCount(std::max(edges, 0)))
        return false;
    for (PathEdge& edge : node.mEdges)
        if (!ReadStreamInt(in, edge.node) || !ReadStreamFloat(in, edge.weight))
            return false;
    return true;
}

// Stops at the first fault and leaves the polygon half filled for the caller to clear. The caller
// must also have deleted the old nodes, because mNodes is overwritten here.
bool ReadStreamPolygon(std::istream& in, Polygon& polygon)
{
    int32_t points = 0;
    if (!ReadStreamCount(in, points, "point count") || !polygon.mPoints.Resize(std::max(points, 0)))
        return false;
    if (!ReadStreamPoints(in, polygon.mPoints))
        return false;
    int32_t inner = 0;
    if (!ReadStreamCount(in, inner, "inner count") || !polygon.mInnerAreas.Resize(std::max(inner, 0)))
        return false;
    polygon.mIsOuter = inner != 0 ? 1 : 0;
    for (int32_t& index : polygon.mInnerAreas)
        if (!ReadStreamInt(in, index))
            return false;
    int32_t nodes = 0;
    if (!ReadStreamCount(in, nodes, "node count"))
        return false;
    if (nodes > 0) {
        polygon.mNodes = new PathNode[static_cast<size_t>(nodes)];
        // Set before the nodes are read, so the array and its count agree when one of them fails.
        polygon.mNodeCount = nodes;
        for (int32_t i = 0; i < nodes; ++i)
            if (!ReadStreamNode(in, polygon.mNodes[i]))
                return false;
    }
    return true;
}

} // namespace

namespace {

void UpdateReadPolygon(Polygon& polygon, bool withHull)
{
    if (withHull) {
        polygon.UpdateDerived();
        return;
    }
    // mHull stays empty after the readers' Clear, so Contains answers false for such a polygon.
    polygon.UpdateBounds();
    polygon.UpdateLength();
}

} // namespace

std::istream& ReadPolygonBinary(std::istream& in, Polygon& polygon, bool withHull)
{
    polygon.Clear();
    polygon.DeleteGraph();
    if (!ReadStreamPolygon(in, polygon)) {
        // A refused count leaves the stream itself good, so the fail bit is set here for callers
        // that test only the stream.
        if (!in.fail())
            in.setstate(std::ios::failbit);
        else
            ReportStreamFault("binary", "cut short at byte", static_cast<int64_t>(in.gcount()));
        polygon.Clear();
        polygon.DeleteGraph();
        return in;
    }
    UpdateReadPolygon(polygon, withHull);
    return in;
}

std::istream& ReadPolygonText(std::istream& in, Polygon& polygon, bool withHull)
{
    polygon.Clear();
    int32_t count = 0;
    if (!(in >> count)) {
        ReportStreamFault("text", "has no point count, count", 0);
        in.setstate(std::ios::failbit);
        return in;
    }
    // Here a negative count is an error, while the binary form reads it as an empty list.
    if (count < 0 || count > kMaxStreamCount) {
        ReportStreamFault("text", "point count refused:", count);
        in.setstate(std::ios::failbit);
        return in;
    }
    if (!polygon.mPoints.Resize(count)) {
        in.setstate(std::ios::failbit);
        return in;
    }
    for (int32_t i = 0; i < count; ++i) {
        Vector2& p = polygon.mPoints.mData[i];
        // Marks both coordinates as unread, so a point that was not filled in is noticed even if
        // the stream reports no failure.
        p = Vector2(NAN, NAN);
        in >> p;
        if (in.fail() || std::isnan(p.x) || std::isnan(p.y)) {
            ReportStreamFault("text", "has an unreadable point, index", i);
            in.setstate(std::ios::failbit);
            polygon.Clear();
            return in;
        }
    }
    UpdateReadPolygon(polygon, withHull);
    return in;
}

std::ostream& WritePolygonText(std::ostream& out, const Polygon& polygon)
{
    // This form holds the points alone; inner areas, nodes and the outer mark are not written.
    out << polygon.mPoints.mCount << std::endl;
    for (const Vector2& p : polygon.mPoints)
        out << p << std::endl;
    return out;
}

void RBTreeWriteValueBinary(std::ostream& out, const Polygon& polygon)
{
    WritePolygonBinary(out, polygon);
}

bool RBTreeReadValueBinary(std::istream& in, Polygon& polygon)
{
    // The stream's fail bit is the only sign of failure, so it is turned into the result here.
    return !ReadPolygonBinary(in, polygon).fail();
}

void RBTreeWriteValueText(std::ostream& out, const Polygon& polygon)
{
    WritePolygonText(out, polygon);
}

bool RBTreeReadValueText(std::istream& in, Polygon& polygon)
{
    // The tree's separators (blanks and commas) may come before the count.
    in >> std::ws;
    // Takes any number of commas with blanks between them: ", , 4" leaves the stream at the 4.
    while (in.peek() == ',') {
        in.get();
        in >> std::ws;
    }
    return !ReadPolygonText(in, polygon).fail();
}
