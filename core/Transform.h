// Placement in space: a 3x3 linear part given by the images of the unit axes
// (rows X, Y, Z) and a translation row T. A point p maps to
// p.x X + p.y Y + p.z Z + T; A * B means apply A, then B.
#pragma once

#include <istream>
#include <ostream>

#include "core/Vector3.h"

class Matrix4;
class Quat;

class Transform
{
public:
    // The identity.
    constexpr Transform()
        : mX(1.0f, 0.0f, 0.0f), mY(0.0f, 1.0f, 0.0f), mZ(0.0f, 0.0f, 1.0f), mT(0.0f, 0.0f, 0.0f)
    {
    }
    constexpr Transform(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz,
                        float tx, float ty, float tz)
        : mX(xx, xy, xz), mY(yx, yy, yz), mZ(zx, zy, zz), mT(tx, ty, tz)
    {
    }
    explicit Transform(const Quat& q);
    // Keeps the first three columns of the four rows of m.
    explicit Transform(const Matrix4& m);

    Transform& SetIdentity();
    // The rotation of q (its length divided out), no translation.
    Transform& SetRotation(const Quat& q);
    // Heading about Z (angles.x), pitch about Y (angles.y), roll about X
    // (angles.z), applied roll first; no translation.
    Transform& FromEulerAngles(const Vector3& angles);
    // The view transform of a camera at eye looking at target: X right,
    // Y up, Z forward.
    Transform& LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    // The adjugate of the 4x4 form: the inverse times the determinant of the
    // linear part (the exact inverse of a rigid transform).
    Transform& GetInverse(Transform& out) const;

    Vector3 RotateVector(const Vector3& v) const;
    Vector3 TransformPoint(const Vector3& v) const;
    Transform& Translate(const Vector3& v);
    // this = this * R: the rotation is applied after the existing transform.
    Transform& Rotate(const Vector3& axis, float angle);
    Transform& Rotate(const Quat& q);
    // this = this * b; b may be this transform.
    Transform& operator*=(const Transform& b);

    Vector3& Row(int i) { return i == 0 ? mX : i == 1 ? mY : i == 2 ? mZ : mT; }
    const Vector3& Row(int i) const { return i == 0 ? mX : i == 1 ? mY : i == 2 ? mZ : mT; }

    Vector3 mX;
    Vector3 mY;
    Vector3 mZ;
    Vector3 mT;
};

// Binary form: twelve little-endian 4-byte floats, rows X, Y, Z, T.
std::istream& ReadTransform(std::istream& in, Transform& t);
std::ostream& WriteTransform(std::ostream& out, const Transform& t);
