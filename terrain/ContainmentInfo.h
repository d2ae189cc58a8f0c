// Where units of one kind may be: a list of area polygons, the outer areas
// (regions to move in) listed by index, each holding its obstacles as inner
// areas. The quadrant file's tail stores two: air-based, then land-based.
#pragma once

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "core/DynamicArray.h"
#include "terrain/Polygon.h"

class ByteReader;

class ContainmentInfo
{
public:
    ContainmentInfo() = default;

    // No areas, empty outer list.
    void Clear();
    // Area i; the list grows when i is past its end.
    Polygon& GetArea(int32_t i) { return mAreas.At(i); }
    int32_t GetAreaCount() const { return mAreas.mCount; }
    // Frees the stored path nodes of every area: stored graphs are never
    // searched (the mission loader calls this right after the terrain).
    void ClearAllGraphs();

    // Battle-start set-up: merges overlapping areas (subtraction or union,
    // restarting the scan after each), checks that no partial overlap is
    // left (false otherwise, with no outer list), classifies the areas and
    // builds one visibility graph per outer area.
    bool ComputeLegal();

    // Point queries; an area index refers to mAreas.
    bool FindAreaContaining(const Vector2& p, int32_t& area) const;
    bool FindInnerAreaAt(const Vector2& p, int32_t area, int32_t& inner) const;
    bool AreaContains(const Vector2& p, int32_t area) const;
    bool FindFirstCrossing(const Vector2& from, const Vector2& to, int32_t& area, Vector2& point, float offset) const;
    bool CrossingWithArea(const Vector2& from, const Vector2& to, int32_t area, Vector2& point, float offset) const;
    // The nearest outer-area edge's point, pulled inside by offset, never
    // within 16 of a corner (an edge under 32 long gives its middle).
    bool FindNearestLegalPoint(const Vector2& p, int32_t& area, Vector2& point, float offset) const;
    // The same over the edges of one area, moved to its legal side.
    void PushOutOfArea(const Vector2& p, int32_t area, float offset, Vector2& point) const;
    bool NearestCrossingInArea(int32_t area, const Vector2& from, const Vector2& to, int32_t& crossedArea,
                               int32_t& edge, Vector2& point) const;
    bool IsSegmentClear(int32_t area, const Vector2& a, const Vector2& b) const;
    bool AnyInnerAreaCrosses(int32_t area, const Vector2& a, const Vector2& b) const;
    bool CrossesAreaOrOtherInner(int32_t area, int32_t except, const Vector2& a, const Vector2& b) const;

    // The visibility graph of one outer area: ring nodes along the outline
    // of the area and of each inner area, then the links that stay clear.
    void BuildGraph(int32_t area);
    int32_t CountNodes(int32_t area) const;
    void AddRingNodes(int32_t polygon, PathNode* nodes, int32_t& next) const;
    void AddPolygonEdges(int32_t area, int32_t polygon);
    bool IsVertexSegmentBlocked(int32_t area, int32_t b, int32_t c, int32_t d, int32_t e) const;

    DynamicArray<Polygon> mAreas;
    DynamicArray<int32_t> mOuterAreas;

private:
    // Area i, null outside the list.
    const Polygon* Area(int32_t i) const;
    void RemoveArea(int32_t index);
    void ReportSubtractionLimit(int32_t kept, int32_t removed) const;
    // The polygon's first crossing of from-to, when strictly before best.
    void NearerCrossing(int32_t index, const Vector2& from, const Vector2& to, float& best, int32_t& area,
                        int32_t& edge, Vector2& point) const;
    bool CrossesAreaOrOtherInner(int32_t area, int32_t except, const Vector2& a, const Vector2& b,
                                 bool withOuter) const;
    // During BuildGraph: the first node of each polygon's ring.
    int32_t NodeOf(int32_t polygon, int32_t corner) const;
    std::vector<std::pair<int32_t, int32_t>> mBuildOffsets;
};

// Stored form: area count A, A polygons (binary form), outer count B, B
// indices. Clears the record first. Counts that cannot fit in the bytes
// left, or an outer index outside the areas, fail (false, record empty).
bool ReadContainmentInfo(ByteReader& in, ContainmentInfo& info);
void WriteContainmentInfo(std::ostream& out, const ContainmentInfo& info);
