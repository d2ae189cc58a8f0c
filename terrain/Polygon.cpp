#include "terrain/Polygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/LogStream.h"
#include "terrain/ByteReader.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Unit vector of v, v itself when it has no length.
Vector2 UnitOrSelf(const Vector2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2(v.x / length, v.y / length) : v;
}

// Smallest stored form of one path node: owner, index, edge count.
constexpr size_t kNodeHeadBytes = 12;
constexpr size_t kEdgeBytes = 8;
constexpr size_t kPointBytes = 8;

} // namespace

int32_t PathNode::GetNeighbour(int32_t i) const
{
    return i >= 0 && i < mEdges.mCount ? mEdges.mData[i].node : 0;
}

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
    for (int32_t i = kept; i < mEdges.mCount; ++i)
        mEdges.mData[i] = PathEdge();
    return true;
}

bool ReadPathNode(ByteReader& in, PathNode& node)
{
    node.mOwner = in.ReadInt32();
    node.mIndex = in.ReadInt32();
    const int32_t edges = in.ReadInt32();
    if (in.Failed() || !in.CanHold(edges < 0 ? 0 : edges, kEdgeBytes) || !node.SetEdgeCount(edges < 0 ? 0 : edges))
        return false;
    for (PathEdge& edge : node.mEdges) {
        edge.node = in.ReadInt32();
        edge.weight = in.ReadFloat();
    }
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
    DeleteGraph();
    if (other.mNodeCount > 0) {
        mNodes = new PathNode[static_cast<size_t>(other.mNodeCount)];
        for (int32_t i = 0; i < other.mNodeCount; ++i)
            mNodes[i] = other.mNodes[i];
        mNodeCount = other.mNodeCount;
    }
    return *this;
}

void Polygon::Assign(const Polygon& other)
{
    mPoints = other.mPoints;
    ClearInnerAreas();
    UpdateDerived();
}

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
    delete[] mNodes;
    mNodes = nullptr;
    mNodeCount = 0;
}

void Polygon::UpdateDerived()
{
    UpdateBounds();
    UpdateConvexHull();
    UpdateLength();
}

void Polygon::UpdateBounds()
{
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
    const int32_t n = mPoints.mCount - 1;
    if (n < 1)
        return;
    const Vector2* p = mPoints.mData;
    int32_t start = 0;
    for (int32_t k = 1; k < n; ++k)
        if (p[k].y < p[start].y)
            start = k;
    mHull.At(0) = start;
    Vector2 reference(p[start].x - 1.0f, p[start].y);
    int32_t current = start;
    for (int32_t produced = 1; produced <= n; ++produced) {
        const Vector2 d = UnitOrSelf(p[current] - reference);
        int32_t next = current;
        float best = 2.0f * kPi;
        for (int32_t k = 0; k < n; ++k) {
            if (k == current)
                continue;
            const Vector2 u = UnitOrSelf(p[k] - p[current]);
            const float dot = d.x * u.x + d.y * u.y;
            const float angle = dot > 1.0f ? 0.0f : dot < -1.0f ? kPi : std::acos(dot);
            if (angle < best) {
                best = angle;
                next = k;
            }
        }
        mHull.At(mHull.mCount) = next;
        if (next == start)
            return;
        reference = p[current];
        current = next;
    }
    gLogStream << "uh-oh -- convex hull is bad\n";
    gLogStream.Flush();
}

void Polygon::UpdateLength()
{
    mLength = 0.0f;
    for (int32_t i = 0; i + 1 < mPoints.mCount; ++i) {
        const Vector2 d = mPoints.mData[i + 1] - mPoints.mData[i];
        const float squared = d.x * d.x + d.y * d.y;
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
    if (!BoundsContain(p) || mHull.mCount == 0)
        return false;
    for (int32_t i = mHull.mCount - 1; i > 0; --i) {
        const Vector2& a = mPoints.mData[mHull.mData[i]];
        const Vector2& b = mPoints.mData[mHull.mData[i - 1]];
        if ((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x) < 0.0f)
            return false;
    }
    return true;
}

bool Polygon::Contains(const Vector2& p) const
{
    if (!HullContains(p))
        return false;
    if (mHull.mCount == mPoints.mCount)
        return true;
    const Vector2* q = mPoints.mData;
    bool inside = false;
    for (int32_t i = mPoints.mCount - 2; i >= 0; --i) {
        if ((q[i].y > p.y) == (q[i + 1].y > p.y))
            continue;
        const float h = q[i].y - q[i + 1].y;
        const float g = (q[i].x - q[i + 1].x) * (p.y - q[i + 1].y) + q[i + 1].x * h;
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
    polygon.UpdateDerived();
    return true;
}

void WritePolygonBinary(std::ostream& out, const Polygon& polygon)
{
    WriteInt32Le(out, polygon.mPoints.mCount);
    for (const Vector2& p : polygon.mPoints) {
        WriteFloatLe(out, p.x);
        WriteFloatLe(out, p.y);
    }
    const int32_t inner = polygon.mIsOuter > 0 && polygon.mInnerAreas.mCount == 0 ? -1 : polygon.mInnerAreas.mCount;
    WriteInt32Le(out, inner);
    for (int32_t index : polygon.mInnerAreas)
        WriteInt32Le(out, index);
    WriteInt32Le(out, polygon.mNodeCount);
    for (int32_t i = 0; i < polygon.mNodeCount; ++i)
        WritePathNode(out, polygon.mNodes[i]);
}
