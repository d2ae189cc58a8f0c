// A bridge: a physical object whose deck carries ground units over water.
// Only what other classes call is declared so far: the ends and their land
// areas, the forces that may route over it, its user, whether it stands
// (a taken-up bridge does not), the deck test and the cache of ground paths
// from its ends. The bridge itself is built with the other terrain features.
#pragma once

#include <cstdint>

#include "core/RBTree.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "terrain/Polygon.h"
#include "world/PhysicalObject.h"

class Bridge : public PhysicalObject
{
public:
    // Moves a position that has run off the deck back onto its nearest
    // edge, at deck height.
    virtual void KeepOnDeck(Vector3& position) = 0;
    // Finds the deck, the ends and their land areas and registers the
    // bridge with the terrain when both ends lie on land.
    virtual void ComputeExtent() = 0;

    // Whether units of the force (1 to 4) may route over the bridge.
    bool IsOpenToForce(int32_t force) const { return force >= 1 && force <= 4 && mOpenToForce[force - 1] != 0; }
    bool IsOpenToAllForces() const
    {
        return mOpenToForce[0] != 0 && mOpenToForce[1] != 0 && mOpenToForce[2] != 0 && mOpenToForce[3] != 0;
    }

    // The point lies within the bounding circle of the ends and on the deck
    // rectangle (the box's x and y in the bridge's own frame).
    bool IsOnDeck(float x, float y) const
    {
        const float cx = x - mCentre.x;
        const float cy = y - mCentre.y;
        if (cx * cx + cy * cy > mRadiusSquared)
            return false;
        const float dx = x - mPosition.x;
        const float dy = y - mPosition.y;
        const float lx = dx * mCosHeading - dy * mSinHeading;
        const float ly = dy * mCosHeading + dx * mSinHeading;
        return mBoxMin.x <= lx && lx <= mBoxMax.x && mBoxMin.y <= ly && ly <= mBoxMax.y;
    }

    // The path cache: a key already present keeps its stored path.
    void StorePath(int32_t key, const Polygon& path) { mPathCache.InsertUnique(key, path); }
    const Polygon* FindStoredPath(int32_t key) const
    {
        const RBNode<int32_t, Polygon>* node = mPathCache.Find(key);
        return node != nullptr ? &node->mValue : nullptr;
    }
    void EraseStoredPath(int32_t key)
    {
        while (mPathCache.Erase(key)) {
        }
    }

    Vector2 mEndA{0.0f, 0.0f};
    Vector2 mEndB{0.0f, 0.0f};
    Vector2 mCentre{0.0f, 0.0f};
    float mRadiusSquared = 0.0f;
    // Land-based outer areas holding each end, -1 for none.
    int32_t mAreaA = -1;
    int32_t mAreaB = -1;
    // Vehicle using the bridge, -1 for none.
    int32_t mUserId = -1;
    // Forces 1 to 4.
    uint8_t mOpenToForce[4] = {0, 0, 0, 0};
    // False once a laid bridge has been taken up: nothing stands or routes
    // over it any more.
    bool mIsActive = true;
    // Rotation into the deck's frame: sine and cosine of minus the heading.
    float mSinHeading = 0.0f;
    float mCosHeading = 1.0f;
    RBTree<int32_t, Polygon> mPathCache;
};
