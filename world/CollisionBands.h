// The broad phase of the collision step. The world is cut into bands of 256
// units along y; each band lists the collidable physical objects (collider
// motion bit 0x8) whose position lies in it. Once per battle frame every
// mover (motion bit 0x20) is tested against its own band and at most one
// neighbouring band; the pair tests and the response are in Collision.h.
// The same bands tell which colliders lie within a radius of a point.
//
// The lists are rebuilt from scratch by every Fill; between fills they may
// hold objects that have since moved, but never destroyed ones, because
// deletion happens at the end of the object update and the collision step
// refills first.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "core/DynamicArray.h"

class GameObject;
class PhysicalObject;
class Vector3;

class CollisionBands
{
public:
    // Bands are 256 units deep.
    static constexpr int kBandShift = 8;
    // The answer of GetBand for a coordinate that lies in no band.
    static constexpr int32_t kNoBand = -1;

    // mBandCount = extent / 256, truncated; every band empty, not filled.
    explicit CollisionBands(int32_t extent);

    CollisionBands(const CollisionBands&) = delete;
    CollisionBands& operator=(const CollisionBands&) = delete;

    // round(y) half to even, shifted right by 8; kNoBand for a negative
    // index, one past the last band, or a y that is not finite.
    int32_t GetBand(float y) const;

    // Empties every band, then enters each physical object of the list
    // (newest first, as the manager keeps it) that has the collider bit,
    // active or not, at the front of its band's list; sets mFilled.
    void Fill(const std::list<GameObject*>& objects);
    // The collision step for dt: each mover that still has the mover bit,
    // in list order, against its bands; then the ground contact of movers
    // that were airborne.
    void Step(float dt, const std::list<PhysicalObject*>& movers);
    // Fills out with every active collider whose x, y distance from point
    // is at most radius; false when there is none (or the point lies in no
    // band). out is emptied first and keeps a block of one growth step.
    bool Query(DynamicArray<PhysicalObject*>& out, const Vector3& point, float radius) const;

    bool IsFilled() const { return mFilled; }
    // Marks the lists stale; the next collision step refills them.
    void Invalidate() { mFilled = false; }

    // One list per band, in the order Fill puts them (oldest object first).
    std::vector<std::vector<PhysicalObject*>> mBands;
    int32_t mBandCount;
    bool mFilled;
    float mTimeStep;

private:
    // Every entry of the band against the mover, while the mover is active:
    // a collision response, or else the near-miss warning. An entry beyond
    // the near-miss reach (IsBeyondNearMiss) is passed over at once.
    void TestBand(int32_t band, PhysicalObject* mover);
    // Whether the pair would collide with the mover's radius doubled and its
    // scale multiplied by 4; both are restored before returning.
    bool IsNearMiss(PhysicalObject* mover, PhysicalObject* other) const;
};
