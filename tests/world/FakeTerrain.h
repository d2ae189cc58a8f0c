// A terrain double for the world tests: flat ground at a settable height (or
// a height function), one surface normal everywhere, a water level, at most
// one bridge over a settable area, and a culling image that holds every
// point unless told otherwise. It records the points the culling test was
// asked about, and finds no path where mNoPath says so (a goal, and the
// force of the one searching). With
// mMapGround set, the ground, its normal, the water and
// the bridges are the terrain's own: the opened map's and the registered
// decks.
#pragma once

#include <functional>
#include <vector>

#include "core/Vector3.h"
#include "terrain/Terrain.h"

class FakeTerrain : public Terrain
{
public:
    float GetHeight(const Vector3& point) const override
    {
        ++mHeightQueries;
        if (mMapGround)
            return Terrain::GetHeight(point);
        return mHeight ? mHeight(point.x, point.y) : mGroundHeight;
    }
    float GetSurfaceHeight(const Vector3& point) const override { return GetHeight(point); }
    void GetSurfaceNormal(const Vector3& point, Vector3& normal) const override
    {
        if (mMapGround)
            Terrain::GetSurfaceNormal(point, normal);
        else
            normal = mNormal;
    }
    Bridge* FindBridgeAt(const Vector3& point) const override
    {
        if (mMapGround)
            return Terrain::FindBridgeAt(point);
        return mBridge != nullptr && (!mBridgeCovers || mBridgeCovers(point)) ? mBridge : nullptr;
    }
    float GetWaterLevel() const override { return mMapGround ? Terrain::GetWaterLevel() : mWaterLevel; }
    bool FindPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air, int32_t force) override
    {
        if (mNoPath && mNoPath(goal, force)) {
            path = Polygon();
            return false;
        }
        return Terrain::FindPath(start, goal, path, air, force);
    }
    bool IsPointInCullingImage(const Vector3& point) const override
    {
        mCullingQueries.push_back(point);
        return mVisible ? mVisible(point) : true;
    }

    bool mMapGround = false;
    float mGroundHeight = 0.0f;
    std::function<float(float x, float y)> mHeight;
    Vector3 mNormal{0.0f, 0.0f, 1.0f};
    float mWaterLevel = 0.0f;
    Bridge* mBridge = nullptr;
    std::function<bool(const Vector3&)> mBridgeCovers;
    std::function<bool(const Vector3&)> mVisible;
    std::function<bool(const Vector2& goal, int32_t force)> mNoPath;
    mutable std::vector<Vector3> mCullingQueries;
    mutable int mHeightQueries = 0;
};
