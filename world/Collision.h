// The narrow phase of the collision step: whether two physical objects
// touch, whether they move towards each other, the impulse that separates
// them and the contact of an airborne object with the ground. Called by the
// collision bands (CollisionBands.h) for each pair they propose.
#pragma once

#include "core/Vector3.h"
#include "world/PhysicalObject.h"

// The sphere test CollisionTest starts with, a's radius given: the squared
// distance between the positions is below the square of the summed radii.
inline bool SpheresReach(const PhysicalObject& a, float radiusA, const PhysicalObject& b)
{
    const Vector3 d = a.mPosition - b.mPosition;
    const float reach = radiusA + b.mBoundingRadius;
    return d.Dot(d) < reach * reach;
}

// Whether both pair tests of the band step must fail for the pair: the
// plain one and the near miss, which doubles the mover's radius. Each
// starts with SpheresReach, so this answers before either runs; the
// bands meet mostly pairs this far apart.
inline bool IsBeyondNearMiss(const PhysicalObject& mover, const PhysicalObject& other)
{
    return !SpheresReach(mover, mover.mBoundingRadius, other) &&
           !SpheresReach(mover, mover.mBoundingRadius * 2.0f, other);
}

// Both objects exist and take part in responses (motion bit 0x4), their
// bounding spheres overlap and their scaled model boxes do not separate on
// any of the fifteen axes of the oriented-box test. The rotation entries are
// widened by 0.01 and a gap of 0.01 is still contact, so two unit cubes
// face to face collide up to a gap of 0.04.
bool CollisionTest(const PhysicalObject* a, const PhysicalObject* b);

// The velocities of the two objects at the midpoint of their positions
// bring them closer together.
bool AreApproaching(const PhysicalObject& a, const PhysicalObject& b);

// An impulse with a restitution of 0.1 along the line of the box centres,
// shared by whichever of the two is dynamic, a push apart of 1/16 of the
// overlap (message 0), and message 10 to each naming the other; an object
// that takes an impulse is woken (mAtRest cleared). A ground vehicle that
// the push would put where it cannot drive (Terrain::IsGroundDrivable), or
// whose front (its bounding radius further along the push) would stand
// there, takes neither push nor impulse and stays as it was. A mass of 0,
// or an impulse whose denominator is 0 or not finite, gives no response at
// all.
void RespondToCollision(PhysicalObject& mover, PhysicalObject& other);

// For a mover that was airborne: when the centre of its underside is within
// 3.0 of the ground or below it, pushes it out of the ground, and when it is
// still moving into the ground gives it the bouncing impulse, wakes it and
// sends it message 10 without a shooter.
void TestGroundContact(PhysicalObject& object);
