/*
 * Answers intersection, projection and distance queries on segments, lines, planes, spheres and
 * boxes, without shared state. Positions along a line come back as a parameter in units of the
 * direction or segment passed in, so 0 is its start and 1 its far end. The planar projections
 * share ProjectParameter, and ClosestPointOnLine is solved as a line-plane intersection. Some
 * early returns leave output arguments unwritten.
 */
#include "core/Geometry.h"

#include <cmath>
#include <utility>

#include "core/BoundingBox.h"
#include "core/FastSqrt.h"
#include "core/MathConstants.h"
#include "core/Quat.h"

namespace {

float Cross2(const Vector2& u, const Vector2& v)
{
    return u.x * v.y - u.y * v.x;
}

float Dot2(const Vector2& u, const Vector2& v)
{
    return u.x * v.x + u.y * v.y;
}

// Rejects when the range of the first segment on one axis misses that of the
// second; a = p2 - p1 and b = p3 - p4 on that axis.
bool RangesMiss(float p1, float p2, float p3, float p4)
{
    // The signs of a and b tell which end is lower, so the ends may come in either order. Ranges
    // that only touch do not miss.
    const float a = p2 - p1;
    const float b = p3 - p4;
    const float lo = a >= 0.0f ? p1 : p2;
    const float hi = a >= 0.0f ? p2 : p1;
    if (b > 0.0f)
        return hi < p4 || p3 < lo;
    return hi < p3 || p4 < lo;
}

}  // namespace

int SegmentsIntersect(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4)
{
    if (RangesMiss(p1.x, p2.x, p3.x, p4.x) || RangesMiss(p1.y, p2.y, p3.y, p4.y))
        return 0;
    const float ax = p2.x - p1.x, ay = p2.y - p1.y;
    const float bx = p3.x - p4.x, by = p3.y - p4.y;
    const float cx = p1.x - p3.x, cy = p1.y - p3.y;
    // d / f is the position along p1-p2 and e / f the one along p3-p4; comparing d and e with 0
    // and f avoids dividing. For (0, 0)-(2, 2) and (0, 2)-(2, 0), d = e = -4 and f = -8, so both
    // are 0.5 and the result is 1.
    const float d = by * cx - bx * cy;
    const float f = ay * bx - ax * by;
    if (f > 0.0f)
    {
        if (d < 0.0f || d > f)
            return 0;
    }
    else if (d > 0.0f || d < f)
        return 0;
    const float e = ax * cy - ay * cx;
    if (f > 0.0f)
    {
        if (e < 0.0f || e > f)
            return 0;
    }
    else if (e > 0.0f || e < f)
        return 0;
    // With f zero only d = 0 and e = 0 get here, so 2 means collinear segments that overlap or
    // touch.
    return f == 0.0f ? 2 : 1;
}

int IntersectSegments(const Vector2& A, const Vector2& B, const Vector2& C, const Vector2& D, Vector2* point,
                      float* t)
{
    const Vector2 ab = B - A;
    const Vector2 cd = D - C;
    const Vector2 ac = C - A;
    const float den = Cross2(ab, cd);
    // Here 2 means parallel, collinear or not, and point and t stay unwritten. A result of 0 does
    // write them, for the infinite lines.
    if (std::fabs(den) <= kNearZero)
        return 2;
    const float tt = Cross2(ac, cd) / den;
    const float s = Cross2(ac, ab) / den;
    *t = tt;
    *point = A + tt * ab;
    return (tt >= 0.0f && tt <= 1.0f && s >= 0.0f && s <= 1.0f) ? 1 : 0;
}

float PointSegmentDistanceSquared(const Vector2& P, const Vector2& A, const Vector2& B)
{
    const Vector2 d = B - A;
    const Vector2 v = P - A;
    // Also takes the case of A equal to B, which would make the last division 0 / 0.
    if (Dot2(v, d) <= 0.0f)
        return Dot2(v, v);
    const Vector2 bp = B - P;
    if (Dot2(bp, d) <= 0.0f)
        return Dot2(bp, bp);
    const float c = Cross2(d, v);
    return c * c / Dot2(d, d);
}

namespace {

// Shared by both projections: false when P lies on A. Otherwise t is
// (v.d)/|d|^2, formed from the two unit directions as the program does.
bool ProjectParameter(const Vector2& P, const Vector2& A, const Vector2& B, float& t)
{
    const Vector2 d = B - A;
    const Vector2 v = P - A;
    const float L = FastSqrt(Dot2(d, d));
    const float M = FastSqrt(Dot2(v, v));
    if (std::fabs(M) <= kNearZero)
        return false;
    // The two unit directions give the cosine of the angle at A; M / L turns it into a fraction of
    // AB, so A and B must differ.
    t = ((v.x / M) * (d.x / L) + (v.y / M) * (d.y / L)) * M / L;
    return true;
}

}  // namespace

void ProjectPointOnLine(const Vector2& P, const Vector2& A, const Vector2& B, Vector2* foot, float* t)
{
    float tt = 0.0f;
    if (!ProjectParameter(P, A, B, tt))
    {
        *foot = A;
        *t = 0.0f;
        return;
    }
    *t = tt;
    *foot = A + tt * (B - A);
}

void ProjectPointOnLineClamped(const Vector2& P, const Vector2& A, const Vector2& B, Vector2* foot, float* t,
                               float tMin, float tMax)
{
    float tt = 0.0f;
    if (!ProjectParameter(P, A, B, tt))
    {
        *foot = A + tMin * (B - A);
        *t = 0.0f;
        return;
    }
    if (tt < tMin)
        tt = tMin;
    if (tt > tMax)
        tt = tMax;
    *t = tt;
    *foot = A + tt * (B - A);
}

Vector3* IntersectLinePlane(Vector3* result, const Vector3& L0, const Vector3& dir, const Vector3& N, float d,
                            float* t)
{
    const float den = dir.Dot(N);
    if (std::fabs(den) <= kNearZero)
    {
        *result = L0;
        return result;
    }
    // The plane is N.X + d = 0. From (0, 0, 5) along (0, 0, -1) with N = (0, 0, 1) and d = -2, t
    // is -(5 - 2) / -1 = 3 and the result has z = 2.
    const float tt = -(N.Dot(L0) + d) / den;
    *t = tt;
    *result = L0 + tt * dir;
    return result;
}

Vector3* ClosestPointOnLine(Vector3* result, const Vector3& P, const Vector3& L0, const Vector3& dir, float* t)
{
    if (std::fabs(dir.x) <= kNearZero && std::fabs(dir.y) <= kNearZero && std::fabs(dir.z) <= kNearZero)
    {
        *result = L0;
        return result;
    }
    // The plane through P at right angles to the line meets it at the closest point. Only n is
    // normalised; dir goes on as given, so t counts in lengths of dir.
    const Vector3 n = Vector3Scale(FastInvSqrt(dir.Dot(dir)), dir);
    return IntersectLinePlane(result, L0, dir, n, -n.Dot(P), t);
}

float TripleProduct(const Vector3& a, const Vector3& b, const Vector3& c)
{
    // The scalar a . (b x c), a signed volume: zero for coplanar vectors, and negated when two of
    // them are swapped.
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

bool IntersectRaySphere(const Vector3& O, const Vector3& D, const Vector3& C, float r, float* t1, float* t2)
{
    const Vector3 v = O - C;
    const float a = D.Dot(D);
    const float b = 2.0f * v.Dot(D);
    const float disc = b * b - 4.0f * a * (v.Dot(v) - r * r);
    if (disc < 0.0f)
        return false;
    const float root = FastSqrt(disc);
    *t1 = (root - b) / (2.0f * a);
    *t2 = (-b - root) / (2.0f * a);
    // t1 starts as the larger root. Two hits ahead are put in ascending order, so roots 6 and 4
    // become 4 and 6; from inside the sphere t1 stays the exit and t2 is negative.
    if (*t1 < 0.0f && *t2 < 0.0f)
        return false;
    if (*t1 < 0.0f)
        std::swap(*t1, *t2);
    else if (*t2 >= 0.0f && *t1 > *t2)
        std::swap(*t1, *t2);
    return true;
}

bool IntersectRayBox(const Vector3& O, const Vector3& D, const BoundingBox& box, const Vector3& position,
                     const Quat& orientation, const Vector3& scale, float* tNear, float* tFar)
{
    // The conjugate undoes the rotation only for a unit quaternion.
    const Quat inverse(-orientation.x, -orientation.y, -orientation.z, orientation.w);
    const Vector3 o = inverse.Rotate(O - position);
    const Vector3 d = inverse.Rotate(D);
    // Scaling the corners rather than the ray keeps the t values in lengths of D.
    const Vector3 lo(box.mMin.x * scale.x, box.mMin.y * scale.y, box.mMin.z * scale.z);
    const Vector3 hi(box.mMax.x * scale.x, box.mMax.y * scale.y, box.mMax.z * scale.z);

    const float origin[3] = {o.x, o.y, o.z};
    const float direction[3] = {d.x, d.y, d.z};
    const float low[3] = {lo.x, lo.y, lo.z};
    const float high[3] = {hi.x, hi.y, hi.z};
    bool set = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (direction[axis] == 0.0f)
        {
            // A ray parallel to this pair of sides is between them for every t or for none, so the
            // axis either rejects or adds no limit.
            if (origin[axis] > high[axis] || origin[axis] < low[axis])
                return false;
            continue;
        }
        float t1 = (low[axis] - origin[axis]) / direction[axis];
        float t2 = (high[axis] - origin[axis]) / direction[axis];
        if (t1 > t2)
            std::swap(t1, t2);
        if (!set)
        {
            *tNear = t1;
            *tFar = t2;
            set = true;
            continue;
        }
        // The ray is inside the box where the intervals of the axes overlap: 2 to 6 and 4 to 9
        // leave 4 to 6.
        if (t2 < *tNear || t1 > *tFar)
            return false;
        if (t1 > *tNear)
            *tNear = t1;
        if (t2 < *tFar)
            *tFar = t2;
    }
    // False here means a zero direction. A box wholly behind the origin still gives true, with
    // both values negative.
    return set;
}
