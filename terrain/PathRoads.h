// The road network: nodes along every registered road's centre line (its
// ends, every fourth point and its bends), chained at half their distance
// and linked at full distance to nodes of other roads within 50 units. A
// found ground path is resampled every 50 units, added as temporary nodes,
// and searched again, so that it follows nearby roads where they help.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/Vector2.h"
#include "terrain/PathGraph.h"
#include "terrain/Polygon.h"

class RoadNetwork
{
public:
    // Node slots made at first; the storage grows past them when needed.
    static constexpr int32_t kInitialNodeSlots = 650;
    // The longest segment subdivided or resampled by default: the diagonal
    // of the largest map (64 quadrants of 1024).
    static constexpr float kDefaultLongestSegment = 92682.0f;

    RoadNetwork();

    // Segments longer than this (the map's diagonal) are left whole, with
    // one log line each.
    void SetLongestSegment(float length) { mLongestSegment = length; }

    // Subdivides the road's polyline in place (the road owns it) and adds
    // its nodes and edges.
    void AddRoad(Polygon& polyline);
    // Takes every entry of the polyline out; false when none was listed.
    // Nodes are owned by their road's place in the list, so they are made
    // again from the remaining roads at the next route.
    bool RemoveRoad(const Polygon* polyline);
    // Re-routes a found path along the roads; true when it was replaced.
    bool RouteAlongRoads(Polygon& path);
    // Inserts points so that every piece is 16 to 32 units long.
    void SubdivideRoad(Polygon& polyline) const;
    // The path's points with extra points every 50 units.
    void ResamplePath(const Polygon& path, std::vector<Vector2>& points) const;
    bool SearchAndRebuild(const std::vector<Vector2>& points, Polygon& path);

    int32_t GetNodeCount() const { return mRoadNodeCount; }
    const PathNode& GetNode(int32_t i) const { return mRoadNodes[static_cast<size_t>(i)]; }
    const std::vector<Polygon*>& GetRoads() const { return mRoads; }
    void Clear();

private:
    // A node slot, growing the storage when all are in use.
    PathNode& Slot(int32_t i);
    bool SegmentTooLong(float length) const;
    // The nodes and edges of road r, linked to those of the roads before it.
    void AddRoadNodes(int32_t road);
    // Empties the node slots; mRoads stays.
    void ClearNodes();

    std::vector<Polygon*> mRoads;
    PathGraph mRoadGraph;
    int32_t mRoadNodeCount = 0;
    std::vector<PathNode> mRoadNodes;
    float mLongestSegment = kDefaultLongestSegment;
    // A road was taken out: the nodes are made again before the next route.
    bool mNodesStale = false;
};

// The road count on a line, then each road in the polygon text form.
std::ostream& WriteRoadNetworkText(std::ostream& out, const RoadNetwork& network);
