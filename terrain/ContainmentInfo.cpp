/*
 * Reads, writes and prepares a list of area polygons, then answers point and segment queries on
 * it. ComputeLegal merges areas that partly overlap, sorts the rest into outer and inner ones and
 * calls BuildGraph for the outer ones, which links corners that see each other. Areas refer to one
 * another by index into mAreas, so a removal makes stored indices stale until the inner lists are
 * rebuilt. Queries that go through mOuterAreas find nothing until a read or ComputeLegal has
 * filled it.
 */
#include "terrain/ContainmentInfo.h"

#include <algorithm>
#include <cmath>

#include "core/Distance.h"
#include "core/FastSqrt.h"
#include "core/Geometry.h"
#include "core/LogStream.h"
#include "terrain/ByteReader.h"
#include "terrain/PathGraph.h"

namespace {

// Smallest stored polygon: point count, inner-list word, node count.
constexpr size_t kSmallestPolygonBytes = 12;

bool ReadAreas(ByteReader& in, ContainmentInfo& info)
{
    const int32_t areas = std::max(in.ReadInt32(), 0);
    // The count is held against the bytes left before memory is taken for it: 1000 areas need at
    // least 12000 bytes, so a damaged count fails here.
    if (in.Failed() || !in.CanHold(areas, kSmallestPolygonBytes) || !info.mAreas.Resize(areas))
        return false;
    for (Polygon& area : info.mAreas)
        if (!ReadPolygonBinary(in, area))
            return false;
    const int32_t outer = in.ReadInt32();
    if (in.Failed())
        return false;
    if (outer <= 0)
        return true;
    if (!in.CanHold(outer, 4) || !info.mOuterAreas.Resize(outer))
        return false;
    for (int32_t& index : info.mOuterAreas) {
        index = in.ReadInt32();
        if (index < 0 || index >= info.mAreas.mCount)
            return false;
    }
    return !in.Failed();
}

} // namespace

void ContainmentInfo::Clear()
{
    mAreas.Resize(0);
    mOuterAreas.Resize(0);
}

void ContainmentInfo::ClearAllGraphs()
{
    for (Polygon& area : mAreas)
        area.DeleteGraph();
}

bool ReadContainmentInfo(ByteReader& in, ContainmentInfo& info)
{
    info.Clear();
    if (ReadAreas(in, info))
        return true;
    info.Clear();
    return false;
}

void WriteContainmentInfo(std::ostream& out, const ContainmentInfo& info)
{
    WriteInt32Le(out, info.mAreas.mCount);
    for (const Polygon& area : info.mAreas)
        WritePolygonBinary(out, area);
    WriteInt32Le(out, info.mOuterAreas.mCount);
    for (int32_t index : info.mOuterAreas)
        WriteInt32Le(out, index);
}

namespace {

// A zero vector comes back unchanged instead of being divided by zero, so MoveOnward leaves its
// point in place when from and to coincide.
Vector2 Unit(const Vector2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2(v.x / length, v.y / length) : v;
}

void Link(PathNode* nodes, int32_t a, int32_t b, float weight)
{
    nodes[a].AddEdge(b, weight);
    nodes[b].AddEdge(a, weight);
}

} // namespace

const Polygon* ContainmentInfo::Area(int32_t i) const
{
    return i >= 0 && i < mAreas.mCount ? &mAreas.mData[i] : nullptr;
}

// Moves the later areas down one place: removing index 1 from a list of four puts areas 2 and 3 at
// 1 and 2. The caller passes an index within the list.
void ContainmentInfo::RemoveArea(int32_t index)
{
    for (int32_t k = index; k + 1 < mAreas.mCount; ++k)
        mAreas.mData[k] = mAreas.mData[k + 1];
    mAreas.mData[mAreas.mCount - 1].DeleteGraph();
    mAreas.Resize(mAreas.mCount - 1);
}

// Runs three passes: merge, check, classify. The order matters, because merging shifts indices,
// the check pass then records the inner areas under their final indices, and both classification
// and BuildGraph read those lists.
bool ContainmentInfo::ComputeLegal()
{
    mOuterAreas.Resize(0);
    // Merge loop: every merge removes one area, so it ends.
    bool restarted = false;
    for (int32_t c = 0; c < mAreas.mCount; ++c) {
        Polygon& area = mAreas.mData[c];
        if (!restarted) {
            area.ClearInnerAreas();
            area.DeleteGraph();
        }
        // After a merge c is back at 0 and that area keeps its inner list, so the scan goes on at
        // 1. Lists gathered in this loop serve to steer the merging; the check pass clears and
        // refills them.
        int32_t d = restarted ? 1 : 0;
        restarted = false;
        for (; d < mAreas.mCount; ++d) {
            if (d == c)
                continue;
            Polygon& a = mAreas.mData[c];
            Polygon& b = mAreas.mData[d];
            if (a.AddIfContained(d, b))
                continue;
            // An area that has inner areas or is marked outer counts as a region to move in, the
            // rest as obstacles. In a mixed pair the obstacle is cut out of the region; two of one
            // kind become one polygon.
            const bool fc = a.mInnerAreas.mCount > 0 || a.mIsOuter > 0;
            const bool fd = b.mInnerAreas.mCount > 0 || b.mIsOuter > 0;
            if (fc && !fd) {
                if (!a.Subtract(b))
                    ReportSubtractionLimit(c, d);
                // The area goes even when the subtraction hit its limit. Otherwise the same pair
                // would be found again after the restart and the loop would never end.
                RemoveArea(d);
            } else if (fd && !fc) {
                if (!b.Subtract(a))
                    ReportSubtractionLimit(d, c);
                RemoveArea(c);
            } else {
                a.Union(b);
                // Once this has run, a and b may name shifted polygons, so the loop is left
                // without using them again.
                RemoveArea(d);
            }
            restarted = true;
            break;
        }
        if (restarted)
            c = -1;
    }
    // Check pass: no partial overlap may be left.
    for (int32_t i = 0; i < mAreas.mCount; ++i) {
        Polygon& area = mAreas.mData[i];
        area.ClearInnerAreas();
        area.DeleteGraph();
        for (int32_t j = 0; j < mAreas.mCount; ++j)
            if (j != i && !area.AddIfContained(j, mAreas.mData[j]))
                return false;
    }
    // Classification.
    for (int32_t i = 0; i < mAreas.mCount; ++i) {
        bool inner = false;
        for (int32_t j = 0; j < mAreas.mCount && !inner; ++j)
            inner = j != i && mAreas.mData[j].HasInnerArea(i);
        Polygon& area = mAreas.mData[i];
        if (inner || area.mPoints.mCount <= 2) {
            area.mIsOuter = 0;
            continue;
        }
        area.mIsOuter = 1;
        mOuterAreas.At(mOuterAreas.mCount) = i;
        BuildGraph(i);
    }
    return true;
}

void ContainmentInfo::ReportSubtractionLimit(int32_t kept, int32_t removed) const
{
    gLogStream << "[PATHFINDING] Subtracting area " << removed << " from area " << kept
               << " ran past its limit: area " << kept << " kept as it was, area " << removed << " removed\n";
    gLogStream.Flush();
}

bool ContainmentInfo::FindAreaContaining(const Vector2& p, int32_t& area) const
{
    for (int32_t index : mOuterAreas) {
        // The first match in outer list order wins. The output is overwritten for each index
        // tried, so after a false return it can hold the last one and must not be used.
        area = index;
        const Polygon* polygon = Area(index);
        if (polygon != nullptr && polygon->Contains(p))
            return true;
    }
    return false;
}

bool ContainmentInfo::FindInnerAreaAt(const Vector2& p, int32_t area, int32_t& inner) const
{
    const Polygon* outer = Area(area);
    if (outer == nullptr)
        return false;
    for (int32_t index : outer->mInnerAreas) {
        const Polygon* polygon = Area(index);
        if (polygon != nullptr && polygon->Contains(p)) {
            inner = index;
            return true;
        }
    }
    return false;
}

bool ContainmentInfo::AreaContains(const Vector2& p, int32_t area) const
{
    const Polygon* polygon = Area(area);
    return polygon != nullptr && polygon->Contains(p);
}

namespace {

// The point moved by offset along the unit vector from `from` to `to`.
Vector2 MoveOnward(const Vector2& point, const Vector2& from, const Vector2& to, float offset)
{
    return point + offset * Unit(to - from);
}

} // namespace

// Works on local results, so area, edge and point change together or not at all. An equal t does
// not replace best: of two polygons crossed at 0.4, the one tried first stays.
void ContainmentInfo::NearerCrossing(int32_t index, const Vector2& from, const Vector2& to, float& best,
                                     int32_t& area, int32_t& edge, Vector2& point) const
{
    const Polygon* polygon = Area(index);
    float t = 0.0f;
    int32_t e = 0;
    Vector2 hit;
    if (polygon != nullptr && polygon->NearestCrossing(from, to, t, e, hit) && t < best) {
        best = t;
        area = index;
        edge = e;
        point = hit;
    }
}

bool ContainmentInfo::FindFirstCrossing(const Vector2& from, const Vector2& to, int32_t& area, Vector2& point,
                                        float offset) const
{
    // Positions along the segment run from 0 to 1, so 1.1 lies beyond its end: a crossing right at
    // 1.0 is still accepted, and a value above 1.0 afterwards means that nothing was hit.
    float best = 1.1f;
    int32_t edge = 0;
    for (int32_t index : mOuterAreas)
        NearerCrossing(index, from, to, best, area, edge, point);
    if (best > 1.0f)
        return false;
    // The crossing is moved on in the direction of travel: from (0, 0) to (10, 0) with a hit at
    // (4, 0) and offset 2 gives (6, 0). A negative offset stops short of the edge.
    point = MoveOnward(point, from, to, offset);
    return true;
}

bool ContainmentInfo::CrossingWithArea(const Vector2& from, const Vector2& to, int32_t area, Vector2& point,
                                       float offset) const
{
    const Polygon* polygon = Area(area);
    float t = 0.0f;
    int32_t edge = 0;
    Vector2 hit;
    if (polygon == nullptr || !polygon->NearestCrossing(from, to, t, edge, hit))
        return false;
    point = MoveOnward(hit, from, to, offset);
    return true;
}

namespace {

// The nearest edge of the polygon to p: a strictly smaller squared distance
// than best replaces it.
bool NearestEdge(const Polygon& polygon, const Vector2& p, float& best, int32_t& edge)
{
    bool found = false;
    for (int32_t i = 0; i + 1 < polygon.mPoints.mCount; ++i) {
        const float d = PointSegmentDistanceSquared(p, polygon.mPoints.mData[i], polygon.mPoints.mData[i + 1]);
        // best comes in from the caller, so one search can run over several polygons. A distance
        // that is NaN fails this test and finds nothing.
        if (d < best) {
            best = d;
            edge = i;
            found = true;
        }
    }
    return found;
}

// p projected onto the edge with its ends moved by offset, never closer
// than 16 to either end (the middle of an edge under 32).
Vector2 PointOnOffsetEdge(const Polygon& polygon, int32_t edge, const Vector2& p, float offset)
{
    const Vector2 o1 = polygon.OffsetVertex(edge, offset);
    const Vector2 o2 = polygon.OffsetVertex(edge + 1, offset);
    const float length = FastDistance(o1, o2);
    // Margin as a share of the offset edge: 64 long gives 0.25 and limits t to 0.25 .. 0.75, 32
    // long gives 0.5. Shorter edges stay at 0.5, which keeps the lower limit from passing the
    // upper one and avoids dividing by a zero length.
    const float margin = length >= 32.0f ? 16.0f / length : 0.5f;
    Vector2 foot;
    float t = 0.0f;
    ProjectPointOnLineClamped(p, o1, o2, &foot, &t, margin, 1.0f - margin);
    return foot;
}

} // namespace

bool ContainmentInfo::FindNearestLegalPoint(const Vector2& p, int32_t& area, Vector2& point, float offset) const
{
    area = 0;
    if (mOuterAreas.mCount == 0)
        return false;
    // A squared distance, so edges count up to about 3.16 million units away. best and edge are
    // carried through the loop, and edge changes just when NearestEdge returns true, so it belongs
    // to bestArea at the end.
    float best = 1e13f;
    int32_t bestArea = -1;
    int32_t edge = 0;
    for (int32_t index : mOuterAreas) {
        const Polygon* polygon = Area(index);
        if (polygon != nullptr && NearestEdge(*polygon, p, best, edge))
            bestArea = index;
    }
    // No edge near enough (a point that is not finite, or areas without edges).
    if (bestArea < 0)
        return false;
    area = bestArea;
    point = PointOnOffsetEdge(mAreas.mData[bestArea], edge, p, offset);
    return true;
}

void ContainmentInfo::PushOutOfArea(const Vector2& p, int32_t area, float offset, Vector2& point) const
{
    const Polygon* polygon = Area(area);
    float best = 1e9f;
    int32_t edge = 0;
    if (polygon == nullptr || polygon->mPoints.mCount < 2) {
        point = p;
        return;
    }
    NearestEdge(*polygon, p, best, edge);
    point = PointOnOffsetEdge(*polygon, edge, p, offset);
}

bool ContainmentInfo::NearestCrossingInArea(int32_t area, const Vector2& from, const Vector2& to,
                                            int32_t& crossedArea, int32_t& edge, Vector2& point) const
{
    edge = -1;
    const Polygon* outer = Area(area);
    if (outer == nullptr)
        return false;
    float best = 1.1f;
    NearerCrossing(area, from, to, best, crossedArea, edge, point);
    for (int32_t inner : outer->mInnerAreas)
        NearerCrossing(inner, from, to, best, crossedArea, edge, point);
    return edge != -1;
}

bool ContainmentInfo::IsSegmentClear(int32_t area, const Vector2& a, const Vector2& b) const
{
    const Polygon* outer = Area(area);
    return outer != nullptr && !outer->CrossesBoundary(a, b) && !AnyInnerAreaCrosses(area, a, b);
}

bool ContainmentInfo::AnyInnerAreaCrosses(int32_t area, const Vector2& a, const Vector2& b) const
{
    return CrossesAreaOrOtherInner(area, -1, a, b, false);
}

bool ContainmentInfo::CrossesAreaOrOtherInner(int32_t area, int32_t except, const Vector2& a, const Vector2& b) const
{
    return CrossesAreaOrOtherInner(area, except, a, b, true);
}

bool ContainmentInfo::CrossesAreaOrOtherInner(int32_t area, int32_t except, const Vector2& a, const Vector2& b,
                                              bool withOuter) const
{
    const Polygon* outer = Area(area);
    if (outer == nullptr)
        return false;
    if (withOuter && outer->CrossesBoundary(a, b))
        return true;
    for (int32_t inner : outer->mInnerAreas) {
        const Polygon* polygon = Area(inner);
        if (inner != except && polygon != nullptr && polygon->CrossesBoundary(a, b))
            return true;
    }
    return false;
}

// Must count the same corners that AddRingNodes lays down, since BuildGraph sizes the node array
// with it: an outline of 4 corners with inner areas of 3 and 5 gives 12.
int32_t ContainmentInfo::CountNodes(int32_t area) const
{
    const Polygon* outer = Area(area);
    if (outer == nullptr)
        return 0;
    int32_t count = outer->GetCornerCount();
    for (int32_t inner : outer->mInnerAreas)
        if (const Polygon* polygon = Area(inner))
            count += polygon->GetCornerCount();
    return count;
}

void ContainmentInfo::AddRingNodes(int32_t polygonIndex, PathNode* nodes, int32_t& next) const
{
    const Polygon* polygon = Area(polygonIndex);
    if (polygon == nullptr)
        return;
    const int32_t n = polygon->GetCornerCount();
    const Vector2* p = polygon->mPoints.mData;
    for (int32_t i = 0; i < n; ++i) {
        nodes[next + i].mOwner = polygonIndex;
        nodes[next + i].mIndex = i;
    }
    for (int32_t i = 0; i < n; ++i) {
        // The modulo closes the ring. With next at 4 and three corners, nodes 4, 5 and 6 are
        // linked 4-5, 5-6 and 6-4, and next moves on to 7.
        const int32_t j = (i + 1) % n;
        Link(nodes, next + i, next + j, FastDistance(p[i], p[j]));
    }
    next += n;
}

// Corner 2 of a ring that starts at node 4 is node 6. A polygon without a ring gives -1, as does
// any polygon once BuildGraph has emptied mBuildOffsets.
int32_t ContainmentInfo::NodeOf(int32_t polygon, int32_t corner) const
{
    for (const auto& [index, first] : mBuildOffsets)
        if (index == polygon)
            return first + corner;
    return -1;
}

void ContainmentInfo::AddPolygonEdges(int32_t area, int32_t polygonIndex)
{
    Polygon& outer = mAreas.mData[area];
    const Polygon* b = Area(polygonIndex);
    if (b == nullptr)
        return;
    const bool isOuter = polygonIndex == area;
    // The diagonals of a convex obstacle run through its inside, so none of them can serve as a
    // way around it.
    if (!isOuter && b->IsConvex())
        return;
    const int32_t n = b->GetCornerCount();
    if (n < 4)
        return;
    const Vector2* p = b->mPoints.mData;
    PathNode* nodes = outer.mNodes;
    for (int32_t u = 0; u < n; ++u) {
        const int32_t from = NodeOf(polygonIndex, u);
        if (from < 0)
            continue;
        for (int32_t m = 0; m <= n - 4; ++m) {
            // h runs over the corners that are neither u nor its neighbours, and h <= u skips
            // pairs already seen from the other end. With five corners this leaves 0-2, 0-3, 1-3,
            // 1-4 and 2-4.
            const int32_t h = (u + 2 + m) % n;
            if (h <= u)
                continue;
            const Vector2 direction = Unit(p[h] - p[u]);
            bool linked;
            // In the outer area a diagonal has to leave through the inside of the corner; around
            // an obstacle it has to leave through the outside. A convex outline needs no crossing
            // test of its own, but the obstacles within it still do.
            if (isOuter)
                linked = b->IsDirectionInsideAngle(u, direction) && (b->IsConvex() || !b->CrossesBoundary(p[u], p[h])) &&
                         !AnyInnerAreaCrosses(area, p[u], p[h]);
            else
                linked = !b->IsDirectionInsideAngle(u, direction) && !b->CrossesBoundary(p[u], p[h]) &&
                         !CrossesAreaOrOtherInner(area, polygonIndex, p[u], p[h]);
            const int32_t to = NodeOf(polygonIndex, h);
            if (linked && to >= 0)
                Link(nodes, from, to, FastDistance(p[u], p[h]));
        }
    }
}

bool ContainmentInfo::IsVertexSegmentBlocked(int32_t area, int32_t b, int32_t c, int32_t d, int32_t e) const
{
    const Polygon* outer = Area(area);
    const Polygon* pb = Area(b);
    const Polygon* pd = Area(d);
    if (outer == nullptr || pb == nullptr || pd == nullptr)
        return true;
    const Vector2 from = pb->mPoints.mData[c];
    const Vector2 to = pd->mPoints.mData[e];
    const float minX = std::fmin(from.x, to.x), maxX = std::fmax(from.x, to.x);
    const float minY = std::fmin(from.y, to.y), maxY = std::fmax(from.y, to.y);
    // Edges of a polygon (i to i + 1 around its corners), leaving out the two
    // that meet at corner `skip` (-1: none).
    const auto crosses = [&](const Polygon& polygon, int32_t skip) {
        if (polygon.mMaxX < minX || polygon.mMinX > maxX || polygon.mMaxY < minY || polygon.mMinY > maxY)
            return false;
        const int32_t n = polygon.GetCornerCount();
        const Vector2* p = polygon.mPoints.mData;
        for (int32_t i = 0; i < n; ++i) {
            // The segment starts or ends at this corner and would meet both of its edges there.
            // With four corners and skip 0 these are edges 0 and 3.
            if (skip >= 0 && (i == skip || i == (skip + n - 1) % n))
                continue;
            if (SegmentsIntersect(from, to, p[i], p[(i + 1) % n]) == 1)
                return true;
        }
        return false;
    };
    if (crosses(*pb, c) || crosses(*pd, e))
        return true;
    // Polygons that own neither end are tested with all their edges; those that own one were done
    // above without the edges at that corner.
    if (area != b && area != d && crosses(*outer, -1))
        return true;
    for (int32_t inner : outer->mInnerAreas) {
        const Polygon* polygon = Area(inner);
        if (inner != b && inner != d && polygon != nullptr && crosses(*polygon, -1))
            return true;
    }
    return false;
}

// Lays the rings first, because links are made by node number and NodeOf needs the start of a ring
// to work one out.
void ContainmentInfo::BuildGraph(int32_t area)
{
    Polygon* outer = area >= 0 && area < mAreas.mCount ? &mAreas.mData[area] : nullptr;
    if (outer == nullptr)
        return;
    const int32_t count = CountNodes(area);
    PathNode* nodes = new PathNode[static_cast<size_t>(std::max(count, 1))];
    int32_t next = 0;
    mBuildOffsets.clear();
    mBuildOffsets.emplace_back(area, next);
    AddRingNodes(area, nodes, next);
    for (int32_t inner : outer->mInnerAreas) {
        // An inner area listed twice gets two rings, matching CountNodes, but links go to the
        // first because its offset is kept.
        if (NodeOf(inner, 0) < 0)
            mBuildOffsets.emplace_back(inner, next);
        AddRingNodes(inner, nodes, next);
    }
    outer->SetGraph(nodes, next);
    AddPolygonEdges(area, area);
    for (int32_t inner : outer->mInnerAreas)
        AddPolygonEdges(area, inner);
    const Polygon& a = *outer;
    const int32_t corners = a.GetCornerCount();
    // Outer corners to inner corners.
    for (int32_t g = 0; g < corners; ++g) {
        for (int32_t h : a.mInnerAreas) {
            const Polygon* inner = Area(h);
            if (inner == nullptr)
                continue;
            for (int32_t j = 0; j < inner->GetCornerCount(); ++j) {
                if (IsVertexSegmentBlocked(area, area, g, h, j))
                    continue;
                const int32_t to = NodeOf(h, j);
                if (to >= 0)
                    Link(nodes, NodeOf(area, g), to, FastDistance(a.mPoints.mData[g], inner->mPoints.mData[j]));
            }
        }
    }
    // Inner corners to inner corners.
    for (int32_t i1 = 0; i1 < a.mInnerAreas.mCount; ++i1) {
        const int32_t h1 = a.mInnerAreas.mData[i1];
        const Polygon* first = Area(h1);
        if (first == nullptr)
            continue;
        for (int32_t j = 0; j < first->GetCornerCount(); ++j) {
            // Starting past i1 takes a pair of inner areas once, since Link already adds both
            // directions: three areas give 0-1, 0-2 and 1-2.
            for (int32_t i2 = i1 + 1; i2 < a.mInnerAreas.mCount; ++i2) {
                const int32_t h2 = a.mInnerAreas.mData[i2];
                const Polygon* second = Area(h2);
                if (second == nullptr)
                    continue;
                for (int32_t k = 0; k < second->GetCornerCount(); ++k) {
                    if (IsVertexSegmentBlocked(area, h1, j, h2, k))
                        continue;
                    const int32_t from = NodeOf(h1, j);
                    const int32_t to = NodeOf(h2, k);
                    if (from >= 0 && to >= 0)
                        Link(nodes, from, to,
                             FastDistance(first->mPoints.mData[j], second->mPoints.mData[k]));
                }
            }
        }
    }
    mBuildOffsets.clear();
}
