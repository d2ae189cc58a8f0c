// The terrain's pathfinding and its feature lists: paths inside the air- or
// land-based containment record, routing over bridges and along roads, the
// registered bridges, swamps and roads with their point queries, and the
// battle-start set-up. The terrain holds one and answers its pathfinding
// calls through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <ostream>
#include <vector>

#include "core/Vector2.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/PathBridges.h"
#include "terrain/PathRoads.h"
#include "terrain/Polygon.h"

class Bridge;
class GameObject;
class R_Road;
class Swamp;

class PathFinder
{
public:
    // Surface kinds of GetSurfaceKind.
    static constexpr int32_t kSurfaceGround = 0;
    static constexpr int32_t kSurfaceRoad = 1;
    static constexpr int32_t kSurfaceSlow = 2;
    // A bridge end counts as near within this squared distance.
    static constexpr float kNearBridgeEndSquared = 4900.0f;

    // The quadrant file's records (air-based, land-based); null when no map.
    void SetRecords(ContainmentInfo* air, ContainmentInfo* land);
    // The map's size: road and path segments longer than its diagonal are
    // left whole.
    void SetMapSize(float width, float height);

    // A path from start towards goal for a unit of the force (1 to 4, 0 for
    // none); true when it ends at the goal. A start or goal that is not a
    // finite point gives [start] and false.
    bool FindPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air, int32_t force);
    // The calls of FindPath so far: what the battle's searching costs, for
    // the tests and benchmarks.
    uint64_t GetSearchCount() const { return mSearchCount; }
    // The ground point that bridge routing uses for p.
    Vector2 LegalizeLandPoint(const Vector2& p) const;
    // Whether a ground vehicle may stand at p: on a registered bridge's
    // deck, or inside an outer area of the land record and outside its
    // obstacles. Anywhere when there is no land record or it has no outer
    // area, as the path search then goes straight.
    bool IsLandPointLegal(const Vector2& p) const;
    // Clears the path, then the search in one record.
    bool FindRecordPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air);

    // Both refresh the feature mask (a bridge registers again whenever its
    // extent changes).
    void RegisterBridge(Bridge* bridge);
    void RegisterSwamp(Swamp* swamp);
    // Adds the road's centre line to the road network and lists the road.
    void RegisterRoad(R_Road* road);
    // Each feature takes itself back as it is destroyed; one that is not
    // registered is left alone.
    void UnregisterBridge(const Bridge* bridge);
    void UnregisterSwamp(const Swamp* swamp);
    void UnregisterRoad(const R_Road* road);
    void RebuildBridgeNetwork();

    // False only where no registered bridge (active or not) reaches with
    // its deck's bounding circle and no swamp with its bounds: there the
    // ground needs no deck or swamp test. Points off the map, a map of no
    // size and features with non-finite extents always answer true.
    bool MayHaveFeatureAt(float x, float y) const
    {
        const float u = x * mMaskScale;
        const float v = y * mMaskScale;
        if (!(u >= 0.0f && v >= 0.0f && u < static_cast<float>(mMaskColumns) &&
              v < static_cast<float>(mMaskRows)))
            return true;
        const size_t cell = static_cast<size_t>(v) * static_cast<size_t>(mMaskColumns) + static_cast<size_t>(u);
        return (mFeatureMask[cell >> 3] >> (cell & 7) & 1u) != 0;
    }
    // Remakes the mask from every registered bridge and swamp.
    void RefreshFeatureMask();
    // Side of a mask cell in world units (at least this; larger maps use
    // larger cells so the mask stays at most kMaskCells a side).
    static constexpr float kMaskCellSize = 64.0f;
    static constexpr int32_t kMaskCells = 512;

    Bridge* FindBridgeAt(const Vector2& p) const { return mBridgeNetwork.FindBridgeAt(p); }
    // 1 on a road, else 2 in a swamp or on a bridge deck, else 0.
    int32_t GetSurfaceKind(const Vector2& p) const;
    bool IsNearBridgeEnd(const Vector2& p) const;
    void ClearBridgeUser(int32_t vehicleId);

    // Battle start: air then land ComputeLegal (one log line each on
    // failure), every bridge among the objects computes its extent (and
    // registers), then the bridge network is rebuilt.
    void PreparePathfinding(const std::list<GameObject*>* objects);
    // The road dump; false when the file cannot be written.
    bool DumpRoads(const char* fileName) const;
    // Outlines of the record's areas and their hulls, for drawing.
    void CollectAreaOutlines(bool air, std::vector<std::vector<Vector2>>& lines) const;

    // Empties the feature lists and both networks (a new mission).
    void Clear();

    ContainmentInfo* GetRecord(bool air) const { return air ? mAir : mLand; }
    BridgeNetwork& GetBridgeNetwork() { return mBridgeNetwork; }
    RoadNetwork& GetRoadNetwork() { return mRoadNetwork; }
    const std::vector<Swamp*>& GetSwamps() const { return mSwamps; }
    const std::vector<R_Road*>& GetRoads() const { return mRoadList; }

private:
    // Marks the cells of the box; false when it is not finite.
    bool MarkFeatureBox(float minX, float minY, float maxX, float maxY);

    ContainmentInfo* mAir = nullptr;
    ContainmentInfo* mLand = nullptr;
    uint64_t mSearchCount = 0;
    BridgeNetwork mBridgeNetwork;
    RoadNetwork mRoadNetwork;
    std::vector<Swamp*> mSwamps;
    std::vector<R_Road*> mRoadList;
    // Feature mask, one bit per cell (cell c in byte c / 8, bit c % 8),
    // row-major from the south; empty (everything may hold a feature) until
    // the map size is known.
    float mMapWidth = 0.0f;
    float mMapHeight = 0.0f;
    std::vector<uint8_t> mFeatureMask;
    int32_t mMaskColumns = 0;
    int32_t mMaskRows = 0;
    float mMaskScale = 0.0f;
};
