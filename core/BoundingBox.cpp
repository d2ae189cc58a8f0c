/*
 * Keeps an axis-aligned box as two corner points and extends, recentres, tests and streams it. The
 * empty state, with the minimum above the maximum on each axis, lets ExtendByPoint take a first
 * point without a special case. Merge goes through ExtendByPoint for both corners of the other
 * box.
 */
#include "core/BoundingBox.h"

#include <limits>

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

}  // namespace

BoundingBox::BoundingBox() : mMin(kLargest, kLargest, kLargest), mMax(-kLargest, -kLargest, -kLargest)
{
}

BoundingBox::BoundingBox(const Vector3& a, const Vector3& b) : BoundingBox()
{
    SetCorners(a, b);
}

void BoundingBox::Merge(const BoundingBox& other)
{
    // Copies first: other may be this box.
    const Vector3 otherMin = other.mMin;
    const Vector3 otherMax = other.mMax;
    ExtendByPoint(otherMin);
    ExtendByPoint(otherMax);
}

void BoundingBox::ExtendByPoint(const Vector3& p)
{
    // Separate tests rather than else-if, since the first point put into an empty box must set
    // both bounds: x = 5 gives minimum 5 and maximum 5.
    if (mMin.x > p.x)
        mMin.x = p.x;
    if (mMin.y > p.y)
        mMin.y = p.y;
    if (mMin.z > p.z)
        mMin.z = p.z;
    if (mMax.x < p.x)
        mMax.x = p.x;
    if (mMax.y < p.y)
        mMax.y = p.y;
    if (mMax.z < p.z)
        mMax.z = p.z;
}

void BoundingBox::SetCorners(const Vector3& a, const Vector3& b)
{
    // Both corners are worked out before either is stored, so a and b may refer to this box's own
    // mMin and mMax.
    const Vector3 lo(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
    const Vector3 hi(a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, a.z < b.z ? b.z : a.z);
    mMin = lo;
    mMax = hi;
}

void BoundingBox::Reset()
{
    mMin = Vector3(kLargest, kLargest, kLargest);
    mMax = Vector3(-kLargest, -kLargest, -kLargest);
}

void BoundingBox::Grow(const Vector3& v)
{
    mMin = Vector3Subtract(mMin, v);
    mMax = Vector3Add(mMax, v);
}

void BoundingBox::CenterOnOrigin()
{
    // The bounds of an empty box cancel to a centre of 0, so it stays empty.
    const Vector3 c((mMin.x + mMax.x) * 0.5f, (mMin.y + mMax.y) * 0.5f, (mMin.z + mMax.z) * 0.5f);
    mMin = Vector3Subtract(mMin, c);
    mMax = Vector3Subtract(mMax, c);
}

void BoundingBox::GetCorners(Vector3& outMin, Vector3& outMax) const
{
    outMin = mMin;
    outMax = mMax;
}

bool BoundingBox::Contains(const Vector3& p) const
{
    // False for an empty box and for a NaN coordinate.
    return mMin.x <= p.x && p.x <= mMax.x && mMin.y <= p.y && p.y <= mMax.y && mMin.z <= p.z && p.z <= mMax.z;
}

std::ostream& WriteBoundingBox(std::ostream& out, const BoundingBox& box)
{
    WriteVector3(out, box.mMin);
    return WriteVector3(out, box.mMax);
}

std::istream& ReadBoundingBox(std::istream& in, BoundingBox& box)
{
    ReadVector3(in, box.mMin);
    return ReadVector3(in, box.mMax);
}
