// The rotation type: orientation of objects and the camera, rotations carried
// in game messages. Not kept at unit length: the operations that turn it into
// a rotation divide out its length.
#pragma once

#include <istream>
#include <ostream>

#include "core/Vector3.h"

class Transform;

class Quat
{
public:
    // The identity rotation.
    constexpr Quat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // The pure quaternion (v, 0).
    explicit constexpr Quat(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
    // Rotation by angle (radians) about axis; an axis of length 0.0001 or
    // less gives the identity.
    Quat(const Vector3& axis, float angle);
    // Rotation of the 3x3 part of t (the translation is ignored).
    explicit Quat(const Transform& t);
    // Shortest rotation turning the direction of from onto that of to.
    Quat(const Vector3& from, const Vector3& to);

    Quat& SetAxisAngle(const Vector3& axis, float angle);
    // Heading about Z (angles.x), pitch about Y (angles.y), roll about X
    // (angles.z); roll is applied first, heading last.
    Quat& FromEulerAngles(const Vector3& angles);
    Quat& SetFromTo(const Vector3& from, const Vector3& to);
    // The rotation whose rotated axes are the rows xAxis, yAxis and zAxis.
    Quat& FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis);

    // this = this x r (r is applied first).
    Quat& operator*=(const Quat& r);
    // v turned by this rotation: q v q* / |q|^2; no division when the
    // squared length is exactly 1.
    Vector3 Rotate(const Vector3& v) const
    {
        const float n = x * x + y * y + z * z + w * w;
        const float ww = w * w, xx = x * x, yy = y * y, zz = z * z;
        const float xy = 2.0f * x * y, xz = 2.0f * x * z, yz = 2.0f * y * z;
        const float wx = 2.0f * w * x, wy = 2.0f * w * y, wz = 2.0f * w * z;
        const Vector3 r{(ww + xx - yy - zz) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                        (xy + wz) * v.x + (ww - xx + yy - zz) * v.y + (yz - wx) * v.z,
                        (xz - wy) * v.x + (yz + wx) * v.y + (ww - xx - yy + zz) * v.z};
        if (n == 1.0f)
            return r;
        const float s = 1.0f / n;
        return {s * r.x, s * r.y, s * r.z};
    }
    // Scales all four components by FastInvSqrt of the squared length; the
    // zero quaternion stays zero.
    Quat& Normalize()
    {
        const float scale = FastInvSqrt(x * x + y * y + z * z + w * w);
        x *= scale;
        y *= scale;
        z *= scale;
        w *= scale;
        return *this;
    }

    float x;
    float y;
    float z;
    float w;
};

// The Hamilton product a x b: rotates by b first, then by a.
inline Quat QuatMultiply(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Binary form: x, y, z, w as little-endian 4-byte floats; not normalised.
std::ostream& WriteQuat(std::ostream& out, const Quat& q);
std::istream& ReadQuat(std::istream& in, Quat& q);

// Text form "<x, y, z, w>"; the reader normalises what it read.
std::ostream& operator<<(std::ostream& out, const Quat& q);
std::istream& operator>>(std::istream& in, Quat& q);
