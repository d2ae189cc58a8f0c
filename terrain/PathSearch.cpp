/*
 * Builds a route between two points of one record by following the straight line until outlines
 * block it and going round them over graph corners. Both end points are first moved to legal
 * places where needed, then the crossing nearest to each end is found and the graph joins a corner
 * at one to a corner at the other. Points are appended as they are decided, so a false result
 * still leaves points in the path.
 */
#include "terrain/PathSearch.h"

#include <vector>

#include "terrain/PathGraph.h"

namespace {

void Append(Polygon& path, const Vector2& p)
{
    path.mPoints.At(path.mPoints.mCount) = p;
}

// The nearer end of the crossed edge: corner e, or e + 1 when that is
// strictly nearer to the crossing point.
int32_t NearerCorner(const ContainmentInfo& record, int32_t area, int32_t edge, const Vector2& crossing)
{
    const Polygon& polygon = record.mAreas.mData[area];
    const int32_t n = polygon.GetCornerCount();
    if (n < 1)
        return edge;
    // The corner after the last is corner 0: with four corners, edge 3 ends at 0.
    const int32_t next = (edge + 1) % n;
    const Vector2 a = polygon.mPoints.mData[edge] - crossing;
    const Vector2 b = polygon.mPoints.mData[next] - crossing;
    return a.x * a.x + a.y * a.y > b.x * b.x + b.y * b.y ? next : edge;
}

} // namespace

bool FindPathInRecord(ContainmentInfo& record, const Vector2& S, const Vector2& G, Polygon& path)
{
    Append(path, S);
    if (record.mOuterAreas.mCount == 0) {
        Append(path, G);
        return true;
    }
    // Legal start.
    Vector2 s = S;
    Vector2 g = G;
    int32_t area = 0;
    bool moved = false;
    if (!record.FindAreaContaining(S, area)) {
        if (!record.FindNearestLegalPoint(S, area, s, kSearchOffset)) {
            Append(path, G);
            return false;
        }
        moved = true;
    }
    int32_t inner = -1;
    if (record.FindInnerAreaAt(s, area, inner)) {
        // With both ends in the same inner area no search is made; the path ends at the goal's
        // pushed-out point.
        if (record.AreaContains(G, inner)) {
            Vector2 out;
            record.PushOutOfArea(G, inner, kSearchOffset, out);
            Append(path, out);
            return false;
        }
        record.PushOutOfArea(s, inner, kSearchOffset, s);
        Append(path, s);
    } else if (moved) {
        Append(path, s);
    }
    // Legal goal.
    bool ok = true;
    int32_t goalArea = 0;
    if (record.FindAreaContaining(G, goalArea)) {
        int32_t goalInner = -1;
        if (goalArea == area) {
            if (record.FindInnerAreaAt(G, area, goalInner)) {
                record.PushOutOfArea(G, goalInner, kSearchOffset, g);
                // A moved goal only turns the result to false; the route to its substitute g is
                // still built.
                ok = false;
            }
        } else {
            record.CrossingWithArea(G, s, goalArea, g, kSearchOffset);
            ok = false;
        }
    } else {
        int32_t entered = area;
        // On success the search goes on in the area reported here, which may differ from the
        // start's.
        if (record.FindFirstCrossing(G, s, entered, g, kSearchOffset))
            area = entered;
        ok = false;
    }
    // Crossings of the straight line with the area's outlines.
    int32_t a1 = -1, e1 = -1, a2 = -1, e2 = -1;
    Vector2 c1, c2;
    if (!record.NearestCrossingInArea(area, s, g, a1, e1, c1) || !record.NearestCrossingInArea(area, g, s, a2, e2, c2)) {
        Append(path, g);
        return ok;
    }
    e1 = NearerCorner(record, a1, e1, c1);
    e2 = NearerCorner(record, a2, e2, c2);
    // The corridor between the two crossings.
    std::vector<Vector2> corridor;
    corridor.push_back(c1);
    // A corner shared by both crossings needs no graph, and is used as stored, without
    // kCornerOffset.
    if (a1 == a2 && e1 == e2) {
        corridor.push_back(record.mAreas.mData[a1].mPoints.mData[e1]);
    } else {
        PathGraph* graph = record.mAreas.mData[area].mGraph;
        int32_t found = 0;
        if (graph != nullptr) {
            graph->ResetState();
            // Searched from the goal's corner, so the previous links run from the start's corner
            // towards it.
            found = graph->Search(a2, e2, a1, e1);
        }
        if (found < 1) {
            Append(path, g);
            return false;
        }
        for (int32_t node = graph->FindNode(a1, e1); node >= 0; node = graph->NextOnPath(node)) {
            const PathNode& n = graph->mNodes[node];
            const Polygon* owner = n.mOwner >= 0 && n.mOwner < record.mAreas.mCount ? &record.mAreas.mData[n.mOwner]
                                                                                     : nullptr;
            if (owner != nullptr)
                corridor.push_back(owner->OffsetVertex(n.mIndex, kCornerOffset));
        }
    }
    corridor.push_back(c2);
    // Shortcuts from both ends.
    const int32_t m = static_cast<int32_t>(corridor.size());
    // The start may skip ahead only within the first half and the goal only within the second, so
    // first stays below last. With six points the start tries 1 and 2, the goal 4 and 3. A blocked
    // point does not end a loop: the clear one furthest along wins.
    const int32_t half = m / 2;
    int32_t first = 0;
    for (int32_t j = 1; j <= half - 1; ++j)
        if (record.IsSegmentClear(area, s, corridor[static_cast<size_t>(j)]))
            first = j;
    int32_t last = m - 1;
    for (int32_t j = m - 2; j >= half; --j)
        if (record.IsSegmentClear(area, g, corridor[static_cast<size_t>(j)]))
            last = j;
    for (int32_t j = first; j <= last; ++j)
        Append(path, corridor[static_cast<size_t>(j)]);
    Append(path, g);
    return ok;
}

bool FindRecordPath(ContainmentInfo& record, const Vector2& start, const Vector2& goal, Polygon& path)
{
    // On false the length is not recomputed, although points may have been appended.
    if (!FindPathInRecord(record, start, goal, path))
        return false;
    path.UpdateLength();
    return true;
}
