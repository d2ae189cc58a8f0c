/*
 * Holds a growable array of polygon edges, each reduced to its x on one scan row and its slope.
 * Add turns two end points into such a record, SortByX puts the records in left-to-right order and
 * Remove drops one by key. After a failed construction mValid stays false and Add refuses every
 * edge.
 */
#include "core/EdgeTable.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/LogStream.h"

EdgeTable::EdgeTable(int capacity)
{
    if (capacity < 0)
    {
        gLogStream << "[ERROR] EdgeTable: negative capacity " << capacity << "\n";
        gLogStream.Flush();
        return;
    }
    // A capacity of 0 is valid without an array; the first Add then allocates one.
    mEdges = capacity > 0 ? new (std::nothrow) Edge[capacity] : nullptr;
    mValid = capacity == 0 || mEdges != nullptr;
    mCapacity = mEdges != nullptr ? capacity : 0;
}

EdgeTable::~EdgeTable()
{
    delete[] mEdges;
}

bool EdgeTable::Add(const Vector2& a, const Vector2& b, int key, int row)
{
    if (!mValid)
        return false;
    if (mCount >= mCapacity)
    {
        // The caller sized the table too small: grow rather than write past it.
        const int grown = mCapacity < 4 ? 4 : (mCapacity > (1 << 29) ? -1 : mCapacity * 2);
        // A capacity above 2^29 gives -1 here and the edge is refused, which keeps the doubling
        // within int.
        Edge* edges = grown > 0 ? new (std::nothrow) Edge[grown] : nullptr;
        if (edges == nullptr)
        {
            gLogStream << "[ERROR] EdgeTable::Add: no room for edge " << key << "\n";
            gLogStream.Flush();
            return false;
        }
        std::copy(mEdges, mEdges + mCount, edges);
        delete[] mEdges;
        mEdges = edges;
        mCapacity = grown;
    }
    const Vector2& lo = a.y >= b.y ? b : a;
    const Vector2& hi = a.y >= b.y ? a : b;
    Edge& edge = mEdges[mCount++];
    edge.mSlope = (hi.x - lo.x) / (hi.y - lo.y);
    // For (0, 0) to (4, 2) and row 0 the slope is 2 and x is 0 + 2 * 0.5 = 1.
    edge.mX = static_cast<float>(lo.x + edge.mSlope * (row + 0.5 - lo.y));
    edge.mKey = key;
    return true;
}

void EdgeTable::Remove(int key)
{
    if (mEdges == nullptr)
        return;
    for (int i = 0; i < mCount; ++i)
    {
        if (mEdges[i].mKey == key)
        {
            // The ranges may overlap because the destination starts before the source.
            std::copy(mEdges + i + 1, mEdges + mCount, mEdges + i);
            --mCount;
            return;
        }
    }
}

void EdgeTable::SortByX()
{
    if (mEdges == nullptr || mCount < 2)
        return;
    // A strict weak order even for NaN x (a horizontal edge): NaN sorts last.
    std::stable_sort(mEdges, mEdges + mCount, [](const Edge& l, const Edge& r) {
        const bool lNan = std::isnan(l.mX);
        const bool rNan = std::isnan(r.mX);
        if (lNan || rNan)
            return !lNan && rNan;
        return l.mX < r.mX;
    });
}
