// Where units of one kind may be: a list of area polygons, the outer areas
// (regions to move in) listed by index, each holding its obstacles as inner
// areas. The quadrant file's tail stores two: air-based, then land-based.
#pragma once

#include <cstdint>
#include <ostream>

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

    DynamicArray<Polygon> mAreas;
    DynamicArray<int32_t> mOuterAreas;
};

// Stored form: area count A, A polygons (binary form), outer count B, B
// indices. Clears the record first. Counts that cannot fit in the bytes
// left, or an outer index outside the areas, fail (false, record empty).
bool ReadContainmentInfo(ByteReader& in, ContainmentInfo& info);
void WriteContainmentInfo(std::ostream& out, const ContainmentInfo& info);
