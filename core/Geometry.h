// Intersection and distance tests: segments and projections on the ground
// plane, lines and planes in space, rays against spheres and oriented boxes.
// Results other than the return value are written through the pointer
// arguments only.
#pragma once

#include "core/Vector2.h"
#include "core/Vector3.h"

class BoundingBox;
class Quat;

// 0 no intersection, 1 the segments p1-p2 and p3-p4 meet (touching counts),
// 2 they are collinear and overlap.
int SegmentsIntersect(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4);

// Crossing of the lines AB and CD. 2: parallel, nothing written. Otherwise
// the point A + t (B - A) and t are written; 1 when the crossing lies on both
// segments, else 0.
int IntersectSegments(const Vector2& A, const Vector2& B, const Vector2& C, const Vector2& D, Vector2* point,
                      float* t);

// Squared distance from P to the segment AB.
float PointSegmentDistanceSquared(const Vector2& P, const Vector2& A, const Vector2& B);

// Foot of the perpendicular from P to the line AB and its parameter t along
// A to B; P on A gives A and t = 0.
void ProjectPointOnLine(const Vector2& P, const Vector2& A, const Vector2& B, Vector2* foot, float* t);
// As ProjectPointOnLine with t clamped to [tMin, tMax]; P on A gives the foot
// at tMin and t = 0.
void ProjectPointOnLineClamped(const Vector2& P, const Vector2& A, const Vector2& B, Vector2* foot, float* t,
                               float tMin, float tMax);

// Foot of the perpendicular from P to the line through L0 along dir; t along
// dir. A zero direction gives L0 and leaves t unwritten.
Vector3* ClosestPointOnLine(Vector3* result, const Vector3& P, const Vector3& L0, const Vector3& dir, float* t);

// Crossing of the line L0 + t dir with the plane N.X + d = 0. A line parallel
// to the plane gives L0 and leaves t unwritten.
Vector3* IntersectLinePlane(Vector3* result, const Vector3& L0, const Vector3& dir, const Vector3& N, float d,
                            float* t);

// a . (b x c)
float TripleProduct(const Vector3& a, const Vector3& b, const Vector3& c);

// Ray O + t D against the sphere at C with radius r. On a hit t1 is the
// nearer non-negative parameter (the exit ahead when O is inside).
bool IntersectRaySphere(const Vector3& O, const Vector3& D, const Vector3& C, float r, float* t1, float* t2);

// Ray O + t D against box (in the object's own frame) placed by position,
// orientation and scale. Boxes wholly behind the origin are not rejected:
// callers test the sign of the parameters.
bool IntersectRayBox(const Vector3& O, const Vector3& D, const BoundingBox& box, const Vector3& position,
                     const Quat& orientation, const Vector3& scale, float* tNear, float* tFar);
