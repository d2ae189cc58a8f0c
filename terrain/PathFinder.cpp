/*
 * Finds ground and air paths and answers point queries about bridges, swamps and roads. An air
 * request is searched in the air record alone. A ground request has its goal legalized and is
 * searched in the land record; a long or missing path is then weighed against a route over
 * bridges, and the result may be drawn along roads. Bridges and swamps also feed a bit mask that
 * lets callers skip tests on empty ground. All features are held as raw pointers, so each must be
 * unregistered before it is destroyed.
 */
#include "terrain/PathFinder.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "core/Distance.h"
#include "core/Geometry.h"
#include "core/LogStream.h"
#include "terrain/PathSearch.h"
#include "world/Bridge.h"
#include "world/GameObject.h"
#include "world/ObjectClassRegistry.h"
#include "world/Road.h"
#include "world/Swamp.h"

namespace {

bool IsFinite(const Vector2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

void PathFinder::SetRecords(ContainmentInfo* air, ContainmentInfo* land)
{
    mAir = air;
    mLand = land;
    mBridgeNetwork.SetLandRecord(land);
}

void PathFinder::SetMapSize(float width, float height)
{
    // A 3000 by 4000 map gives 5000. A zero or NaN diagonal fails the test and keeps the earlier
    // limit.
    const float diagonal = std::sqrt(width * width + height * height);
    if (diagonal > 0.0f)
        mRoadNetwork.SetLongestSegment(diagonal);
    mMapWidth = width;
    mMapHeight = height;
    RefreshFeatureMask();
}

// The records, the map size and the search count survive, so with a valid size the remade mask is
// a full grid with no bit set.
void PathFinder::Clear()
{
    mBridgeNetwork.Clear();
    mRoadNetwork.Clear();
    mSwamps.clear();
    mRoadList.clear();
    RefreshFeatureMask();
}

void PathFinder::RegisterBridge(Bridge* bridge)
{
    mBridgeNetwork.RegisterBridge(bridge);
    RefreshFeatureMask();
}

void PathFinder::RegisterSwamp(Swamp* swamp)
{
    mSwamps.push_back(swamp);
    RefreshFeatureMask();
}

void PathFinder::UnregisterBridge(const Bridge* bridge)
{
    if (mBridgeNetwork.UnregisterBridge(bridge))
        RefreshFeatureMask();
}

void PathFinder::UnregisterSwamp(const Swamp* swamp)
{
    // Every entry equal to the pointer goes, so a swamp registered twice is removed by one call.
    if (swamp != nullptr && std::erase(mSwamps, swamp) > 0)
        RefreshFeatureMask();
}

void PathFinder::RebuildBridgeNetwork()
{
    mBridgeNetwork.Rebuild();
    RefreshFeatureMask();
}

// ---- feature mask ----

void PathFinder::RefreshFeatureMask()
{
    // No mask: every point may hold a feature.
    auto clear = [this] {
        mFeatureMask.clear();
        mMaskColumns = 0;
        mMaskRows = 0;
        mMaskScale = 0.0f;
    };
    // Emptied first so that the early return leaves zero columns, which MayHaveFeatureAt answers
    // with true. The negated test below also catches NaN sizes.
    clear();
    if (!(mMapWidth > 0.0f && mMapHeight > 0.0f && std::isfinite(mMapWidth) && std::isfinite(mMapHeight)))
        return;
    // A 10000 by 5000 map keeps 64-unit cells: 157 columns by 79 rows, 12403 bits in 1551 bytes. A
    // map 65536 wide needs 128-unit cells to fit 512 columns.
    const float cell = std::max({kMaskCellSize, mMapWidth / kMaskCells, mMapHeight / kMaskCells});
    mMaskScale = 1.0f / cell;
    // Rounding in the scale could lift an exact 512 to 513 after ceil, hence the cap.
    mMaskColumns = std::min(kMaskCells, static_cast<int32_t>(std::ceil(mMapWidth * mMaskScale)));
    mMaskRows = std::min(kMaskCells, static_cast<int32_t>(std::ceil(mMapHeight * mMaskScale)));
    mFeatureMask.assign((static_cast<size_t>(mMaskColumns) * static_cast<size_t>(mMaskRows) + 7) / 8, 0);

    bool finite = true;
    for (const Bridge* bridge : mBridgeNetwork.mBridges) {
        if (bridge == nullptr)
            continue;
        // The deck test rejects points outside this circle; the margin
        // covers the rounding of its float arithmetic.
        const float radius = std::sqrt(bridge->mRadiusSquared) * 1.0001f + 1.0f;
        const Vector2& c = bridge->mCentre;
        // After one failure the remaining boxes are skipped, as the whole mask is dropped below.
        finite = finite && MarkFeatureBox(c.x - radius, c.y - radius, c.x + radius, c.y + radius);
    }
    for (const Swamp* swamp : mSwamps) {
        if (swamp == nullptr)
            continue;
        const Polygon& area = swamp->mArea;
        finite = finite && MarkFeatureBox(area.mMinX, area.mMinY, area.mMaxX, area.mMaxY);
    }
    // A deck or area the tests cannot bound: no early answers.
    if (!finite)
        clear();
}

bool PathFinder::MarkFeatureBox(float minX, float minY, float maxX, float maxY)
{
    if (!(std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY)))
        return false;
    if (maxX < minX || maxY < minY)
        return true;
    // The scaled coordinates are those MayHaveFeatureAt computes, so every
    // point inside the box lands in a marked cell.
    auto cellOf = [](float scaled, int32_t count) {
        // Clamped in float before the cast, because converting an out-of-range float to an integer
        // is undefined. A box beyond the map marks border cells, which costs extra tests but hides
        // no feature.
        return static_cast<int32_t>(std::min(static_cast<float>(count - 1), std::max(0.0f, std::floor(scaled))));
    };
    const int32_t c0 = cellOf(minX * mMaskScale, mMaskColumns);
    const int32_t c1 = cellOf(maxX * mMaskScale, mMaskColumns);
    const int32_t r0 = cellOf(minY * mMaskScale, mMaskRows);
    const int32_t r1 = cellOf(maxY * mMaskScale, mMaskRows);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(mMaskColumns) + static_cast<size_t>(c);
            mFeatureMask[cell >> 3] = static_cast<uint8_t>(mFeatureMask[cell >> 3] | 1u << (cell & 7));
        }
    return true;
}

bool PathFinder::FindRecordPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air)
{
    path.Clear();
    ContainmentInfo* record = air ? mAir : mLand;
    if (record == nullptr) {
        path.mPoints.At(0) = start;
        path.mPoints.At(1) = goal;
        path.UpdateLength();
        return true;
    }
    return ::FindRecordPath(*record, start, goal, path);
}

Vector2 PathFinder::LegalizeLandPoint(const Vector2& p) const
{
    // The deck is tested before the record, so a point on a bridge goes to the line through the
    // bridge's ends and is not checked against the land areas.
    if (const Bridge* bridge = FindBridgeAt(p)) {
        Vector2 foot;
        float t = 0.0f;
        ProjectPointOnLine(p, bridge->mEndA, bridge->mEndB, &foot, &t);
        return foot;
    }
    if (mLand == nullptr)
        return p;
    int32_t area = 0;
    Vector2 q = p;
    if (!mLand->FindAreaContaining(p, area)) {
        int32_t nearest = 0;
        // When no legal point is found, p comes back unchanged whatever the call left in q.
        if (!mLand->FindNearestLegalPoint(p, nearest, q, kLandPointOffset))
            q = p;
        return q;
    }
    int32_t inner = -1;
    if (mLand->FindInnerAreaAt(p, area, inner))
        mLand->PushOutOfArea(p, inner, kLandPointOffset, q);
    return q;
}

bool PathFinder::IsLandPointLegal(const Vector2& p) const
{
    if (mLand == nullptr || mLand->mOuterAreas.mCount == 0 || FindBridgeAt(p) != nullptr)
        return true;
    int32_t area = 0;
    int32_t inner = -1;
    return mLand->FindAreaContaining(p, area) && !mLand->FindInnerAreaAt(p, area, inner);
}

bool PathFinder::FindPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air, int32_t force)
{
    ++mSearchCount;
    if (!IsFinite(start) || !IsFinite(goal)) {
        path.Clear();
        path.mPoints.At(0) = start;
        path.UpdateLength();
        return false;
    }
    if (air)
        return FindRecordPath(start, goal, path, true);
    // The record search keeps the true start; only the bridge route below legalizes both ends.
    const Vector2 g = LegalizeLandPoint(goal);
    bool found = FindRecordPath(start, g, path, false);
    if (mBridgeNetwork.GetBridgeCount() > 0) {
        // Squares are compared to avoid a root: a path is kept below 200 units or below 1.5 times
        // the straight distance. With 400 between start and goal, a path of 590 is kept and one of
        // 610 is weighed against the bridges.
        const float squared = path.mLength * path.mLength;
        if (found && (squared < 40000.0f || squared < 2.25f * DistanceSquared(start, goal)))
            return found;
        // Without the null test, two points off every deck would compare equal and be joined by a
        // straight line.
        const Bridge* onStart = FindBridgeAt(start);
        if (onStart != nullptr && onStart == FindBridgeAt(g)) {
            path.Clear();
            path.mPoints.At(0) = start;
            path.mPoints.At(1) = g;
            return true;
        }
        Polygon route;
        // A found ground path gives way only to a strictly shorter route; with none found, any
        // bridge route is taken.
        if (mBridgeNetwork.Route(LegalizeLandPoint(start), g, force, route) &&
            (!found || route.mLength < path.mLength)) {
            path.Clear();
            path.mPoints = route.mPoints;
            found = true;
        }
    }
    if (found)
        mRoadNetwork.RouteAlongRoads(path);
    return found;
}

void PathFinder::RegisterRoad(R_Road* road)
{
    if (road == nullptr)
        return;
    mRoadNetwork.AddRoad(road->mPolyline);
    mRoadList.push_back(road);
}

void PathFinder::UnregisterRoad(const R_Road* road)
{
    if (road == nullptr)
        return;
    std::erase(mRoadList, road);
    mRoadNetwork.RemoveRoad(&road->mPolyline);
}

int32_t PathFinder::GetSurfaceKind(const Vector2& p) const
{
    // The order decides overlaps: a point on a road through a swamp gives kSurfaceRoad.
    for (const R_Road* road : mRoadList)
        if (road->IsNear(p))
            return kSurfaceRoad;
    for (const Swamp* swamp : mSwamps)
        if (swamp->mArea.Contains(p))
            return kSurfaceSlow;
    return FindBridgeAt(p) != nullptr ? kSurfaceSlow : kSurfaceGround;
}

bool PathFinder::IsNearBridgeEnd(const Vector2& p) const
{
    const std::vector<Bridge*>& bridges = mBridgeNetwork.mBridges;
    // The limit is 70 squared: a point 70 units from an end is near, one at 71 (5041) is not.
    // Inactive bridges do not count.
    for (auto it = bridges.rbegin(); it != bridges.rend(); ++it)
        if ((*it)->mIsActive && (DistanceSquared(p, (*it)->mEndA) <= kNearBridgeEndSquared ||
                                 DistanceSquared(p, (*it)->mEndB) <= kNearBridgeEndSquared))
            return true;
    return false;
}

void PathFinder::ClearBridgeUser(int32_t vehicleId)
{
    // The loop goes on after a match, so every bridge that names the vehicle is released.
    for (Bridge* bridge : mBridgeNetwork.mBridges)
        if (bridge->mUserId == vehicleId)
            bridge->mUserId = -1;
}

void PathFinder::PreparePathfinding(const std::list<GameObject*>* objects)
{
    if (mAir != nullptr && !mAir->ComputeLegal()) {
        gLogStream << "[PATHFINDING] Could not compute legal air-based containment info!\n";
        gLogStream.Flush();
    }
    if (mLand != nullptr && !mLand->ComputeLegal()) {
        gLogStream << "[PATHFINDING] Could not compute legal land-based containment info!\n";
        gLogStream.Flush();
    }
    // The cast is unchecked and relies on kFlagBridge being set only on Bridge objects.
    if (objects != nullptr)
        for (GameObject* object : *objects)
            if (object != nullptr && (object->mFlags & kFlagBridge) != 0)
                static_cast<Bridge*>(object)->ComputeExtent();
    // Runs last because the links between bridges are ground paths, which depend on the land
    // record and on the bridge ends computed above.
    mBridgeNetwork.Rebuild();
}

bool PathFinder::DumpRoads(const char* fileName) const
{
    if (fileName == nullptr || *fileName == '\0')
        return false;
    std::ofstream out(fileName, std::ios::out | std::ios::trunc);
    if (!out) {
        gLogStream << "[PATHFINDING] Could not write the road dump " << fileName << "\n";
        gLogStream.Flush();
        return false;
    }
    WriteRoadNetworkText(out, mRoadNetwork);
    return static_cast<bool>(out);
}

void PathFinder::CollectAreaOutlines(bool air, std::vector<std::vector<Vector2>>& lines) const
{
    const ContainmentInfo* record = air ? mAir : mLand;
    if (record == nullptr)
        return;
    // Each area appends two lines, its points and then its hull. The hull line is added even when
    // empty, which keeps the pairs aligned; hull entries are indices into the area's points, and
    // those out of range are skipped.
    for (const Polygon& area : record->mAreas) {
        lines.emplace_back(area.mPoints.begin(), area.mPoints.end());
        std::vector<Vector2> hull;
        for (int32_t index : area.mHull)
            if (index >= 0 && index < area.mPoints.mCount)
                hull.push_back(area.mPoints.mData[index]);
        lines.push_back(std::move(hull));
    }
}
