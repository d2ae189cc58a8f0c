// The active-edge list of the polygon scan conversion that fills grid rows
// from ground polygons. The rasteriser reads and advances each record's mX
// by its mSlope once per row and walks the records in order after sorting.
#pragma once

#include "core/Vector2.h"

class EdgeTable
{
public:
    struct Edge
    {
        float mX;      // x at the centre of the current row
        float mSlope;  // change of x per row (dx/dy)
        int mKey;      // the index of the edge's first vertex in the polygon
    };

    // Room for capacity records (the polygon's vertex count is always
    // enough); mValid tells whether the array could be allocated.
    explicit EdgeTable(int capacity);
    virtual ~EdgeTable();

    EdgeTable(const EdgeTable&) = delete;
    EdgeTable& operator=(const EdgeTable&) = delete;

    // Appends the edge a-b for the scan row with index row: its x where it
    // crosses the row's centre line y = row + 0.5. A full table grows; false
    // (with a log line) only when no room can be had.
    bool Add(const Vector2& a, const Vector2& b, int key, int row);
    // Removes the first record with the key; the later ones keep their order.
    void Remove(int key);
    // Ascending mX; records with equal x keep their order.
    void SortByX();

    int GetCapacity() const { return mCapacity; }

    int mCount = 0;
    Edge* mEdges = nullptr;
    bool mValid = false;

private:
    int mCapacity = 0;
};
