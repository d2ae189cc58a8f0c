// Axis-aligned box of meshes, model kits and world objects. The empty box has
// its minimum at +largest float and its maximum at -largest float, so that
// extending it by a point gives the box of that point.
#pragma once

#include <istream>
#include <ostream>

#include "core/Vector3.h"

class BoundingBox
{
public:
    BoundingBox();
    // SetCorners(a, b): the corners in any order.
    BoundingBox(const Vector3& a, const Vector3& b);
    BoundingBox(const BoundingBox& other) = default;
    BoundingBox& operator=(const BoundingBox& other) = default;
    virtual ~BoundingBox() = default;

    // Extends by other's two corners; merging an empty box therefore spans
    // all of space.
    virtual void Merge(const BoundingBox& other);
    virtual void ExtendByPoint(const Vector3& p);
    virtual void SetCorners(const Vector3& a, const Vector3& b);
    // Back to the empty box.
    virtual void Reset();
    // Moves every side outwards by v (inwards for negative components).
    virtual void Grow(const Vector3& v);
    // Keeps the size, centred on the origin.
    virtual void CenterOnOrigin();

    void GetCorners(Vector3& outMin, Vector3& outMax) const;
    // Bounds included.
    bool Contains(const Vector3& p) const;

    Vector3 mMin;
    Vector3 mMax;
};

// 24 bytes: mMin then mMax as three little-endian 4-byte floats each.
std::ostream& WriteBoundingBox(std::ostream& out, const BoundingBox& box);
std::istream& ReadBoundingBox(std::istream& in, BoundingBox& box);
