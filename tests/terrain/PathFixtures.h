// Small polygons and containment records for the pathfinding tests, and a
// bridge that tests place by hand.
#pragma once

#include <initializer_list>

#include "core/FastSqrt.h"
#include "core/Vector2.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/PathFinder.h"
#include "terrain/Polygon.h"
#include "world/Bridge.h"

namespace pathtest {

// A closed polygon through the points (the first repeated at the end) or an
// open one.
inline Polygon Closed(std::initializer_list<Vector2> corners)
{
    InitSqrtTables();
    Polygon polygon;
    for (const Vector2& p : corners)
        polygon.mPoints.At(polygon.mPoints.mCount) = p;
    if (polygon.mPoints.mCount > 0) {
        const Vector2 first = polygon.mPoints.mData[0];
        polygon.mPoints.At(polygon.mPoints.mCount) = first;
    }
    polygon.UpdateDerived();
    return polygon;
}

inline Polygon Open(std::initializer_list<Vector2> points)
{
    InitSqrtTables();
    Polygon polygon;
    for (const Vector2& p : points)
        polygon.mPoints.At(polygon.mPoints.mCount) = p;
    polygon.UpdateDerived();
    return polygon;
}

// Counter-clockwise rectangle.
inline Polygon Box(float x0, float y0, float x1, float y1)
{
    return Closed({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

inline void AddArea(ContainmentInfo& record, const Polygon& area, bool outer)
{
    Polygon& added = record.mAreas.At(record.mAreas.mCount);
    added = area;
    added.mIsOuter = outer ? 1 : 0;
}

// A bridge placed by its two ends: a deck 20 wide from end to end, open to
// the listed forces.
class TestBridge : public Bridge
{
public:
    TestBridge(const Vector2& a, const Vector2& b, std::initializer_list<int> forces = {1, 2, 3, 4})
    {
        mFlags |= 0x2;
        SetEnds(a, b);
        for (int force : forces)
            mOpenToForce[force - 1] = 1;
    }
    void SetEnds(const Vector2& a, const Vector2& b)
    {
        mEndA = a;
        mEndB = b;
        mCentre = 0.5f * (a + b);
        const Vector2 d = b - a;
        mRadiusSquared = 0.25f * (d.x * d.x + d.y * d.y);
        mPosition = Vector3(mCentre.x, mCentre.y, 0.0f);
        // Deck frame: local y along the bridge.
        const float length = d.Length();
        const float c = d.y / length;
        const float s = -d.x / length;
        // Rotation by minus the heading turns (dx, dy) into (lx, ly).
        mCosHeading = c;
        mSinHeading = -s;
        mBoxMin = Vector3(-10.0f, -0.5f * length, 0.0f);
        mBoxMax = Vector3(10.0f, 0.5f * length, 0.0f);
    }
    void KeepOnDeck(Vector3&) override {}
    // Finds the land areas of the ends and registers when both have one.
    void ComputeExtent() override
    {
        ++mExtentCalls;
        if (mFinder == nullptr || mFinder->GetRecord(false) == nullptr)
            return;
        const ContainmentInfo& land = *mFinder->GetRecord(false);
        if (!land.FindAreaContaining(mEndA, mAreaA))
            mAreaA = -1;
        if (!land.FindAreaContaining(mEndB, mAreaB))
            mAreaB = -1;
        if (mAreaA >= 0 && mAreaB >= 0)
            mFinder->RegisterBridge(this);
    }
    int mExtentCalls = 0;
    PathFinder* mFinder = nullptr;
};

} // namespace pathtest
