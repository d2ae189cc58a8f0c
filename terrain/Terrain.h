// The one terrain of a loaded mission (GameApp::mTerrain): ground heights
// and normals, the bridges over it, the water level, the culling image of
// the current view and the mission's season. Only what the world objects
// ask of it is declared so far, as an interface; tests answer through
// doubles until the terrain itself is built.
#pragma once

#include <cstdint>

#include "core/Vector3.h"

class Bridge;

class Terrain
{
public:
    // Seasons of a mission (mSeason).
    static constexpr int32_t kSeasonSummer = 0;
    static constexpr int32_t kSeasonWinter = 1;
    static constexpr int32_t kSeasonDesert = 2;

    virtual ~Terrain() = default;

    // Height of the surface a ground unit stands on at the point's x and y:
    // the ground, a bridge deck above it or a swamp's water.
    virtual float GetHeight(const Vector3& point) const = 0;
    // The same surface, the name drawing code and effects use.
    virtual float GetSurfaceHeight(const Vector3& point) const = 0;
    // The unit normal of that surface.
    virtual void GetSurfaceNormal(const Vector3& point, Vector3& normal) const = 0;
    // The registered bridge whose deck holds the point, or null.
    virtual Bridge* FindBridgeAt(const Vector3& point) const = 0;
    virtual float GetWaterLevel() const = 0;
    // Whether the point's cell of the view's culling image is marked.
    virtual bool IsPointInCullingImage(const Vector3& point) const = 0;

    int32_t mSeason = kSeasonSummer;
};
