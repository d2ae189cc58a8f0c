/*
 * Builds, combines, inverts and stores placements that act on row vectors. Both Rotate overloads
 * turn their rotation into a temporary Transform and append it with operator*=, the one place
 * where two placements are multiplied. SetRotation, FromEulerAngles and LookAt overwrite all four
 * rows, so a translation must be added after them.
 */
#include "core/Transform.h"

#include <cmath>

#include "core/FastSqrt.h"
#include "core/MathStream.h"
#include "core/Matrix3.h"
#include "core/Matrix4.h"
#include "core/Quat.h"

namespace {

// Uses the linear part of b alone; operator*= adds b.mT itself, to the translation row only.
Vector3 Combine(const Vector3& v, const Transform& b)
{
    return {v.x * b.mX.x + v.y * b.mY.x + v.z * b.mZ.x, v.x * b.mX.y + v.y * b.mY.y + v.z * b.mZ.y,
            v.x * b.mX.z + v.y * b.mY.z + v.z * b.mZ.z};
}

}  // namespace

Transform::Transform(const Quat& q)
{
    SetRotation(q);
}

Transform::Transform(const Matrix4& m)
    : mX(m.m[0][0], m.m[0][1], m.m[0][2]),
      mY(m.m[1][0], m.m[1][1], m.m[1][2]),
      mZ(m.m[2][0], m.m[2][1], m.m[2][2]),
      mT(m.m[3][0], m.m[3][1], m.m[3][2])
{
}

Transform& Transform::SetIdentity()
{
    *this = Transform();
    return *this;
}

Transform& Transform::SetRotation(const Quat& q)
{
    Matrix3 r;
    r.SetRotation(q);
    mX = Vector3(r.m[0][0], r.m[0][1], r.m[0][2]);
    mY = Vector3(r.m[1][0], r.m[1][1], r.m[1][2]);
    mZ = Vector3(r.m[2][0], r.m[2][1], r.m[2][2]);
    mT = Vector3(0.0f, 0.0f, 0.0f);
    return *this;
}

Transform& Transform::FromEulerAngles(const Vector3& angles)
{
    const double ch = std::cos(static_cast<double>(angles.x)), sh = std::sin(static_cast<double>(angles.x));
    const double cp = std::cos(static_cast<double>(angles.y)), sp = std::sin(static_cast<double>(angles.y));
    const double cr = std::cos(static_cast<double>(angles.z)), sr = std::sin(static_cast<double>(angles.z));
    auto f = [](double v) { return static_cast<float>(v); };
    // A heading of 90 degrees alone gives mX (0, 1, 0) and mY (-1, 0, 0), up to rounding.
    mX = Vector3(f(ch * cp), f(sh * cp), f(-sp));
    mY = Vector3(f(ch * sp * sr - sh * cr), f(sh * sp * sr + ch * cr), f(cp * sr));
    mZ = Vector3(f(ch * sp * cr + sh * sr), f(sh * sp * cr - ch * sr), f(cp * cr));
    mT = Vector3(0.0f, 0.0f, 0.0f);
    return *this;
}

Transform& Transform::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    Vector3 f = Vector3Subtract(target, eye);
    f = Vector3Scale(FastInvSqrt(f.Dot(f)), f);
    // Removes the part of up along f, which needs f at unit length. Looking along (0, 1, 0) with
    // up (0, 1, 1) leaves (0, 0, 1); an up parallel to f leaves no usable direction.
    Vector3 u = Vector3Subtract(up, Vector3Scale(f.Dot(up), f));
    u = Vector3Scale(FastInvSqrt(u.Dot(u)), u);
    const Vector3 s = f.Cross(u);
    // The camera axes fill the columns, so a point's dot products with them become its new
    // coordinates.
    mX = Vector3(s.x, u.x, f.x);
    mY = Vector3(s.y, u.y, f.y);
    mZ = Vector3(s.z, u.z, f.z);
    mT = Vector3(-s.Dot(eye), -u.Dot(eye), -f.Dot(eye));
    return *this;
}

Transform& Transform::GetInverse(Transform& out) const
{
    const Matrix3 linear(mX.x, mX.y, mX.z, mY.x, mY.y, mY.z, mZ.x, mZ.y, mZ.z);
    Matrix3 adj;
    linear.GetAdjugate(adj);
    const Vector3 t = mT;  // out may be this transform
    out.mX = Vector3(adj.m[0][0], adj.m[0][1], adj.m[0][2]);
    out.mY = Vector3(adj.m[1][0], adj.m[1][1], adj.m[1][2]);
    out.mZ = Vector3(adj.m[2][0], adj.m[2][1], adj.m[2][2]);
    // A uniform scale of 2 has 4 on the adjugate's diagonal, so a translation of (1, 0, 0) becomes
    // (-4, 0, 0).
    out.mT = -MultiplyVectorMatrix3(t, adj);
    return out;
}

Vector3 Transform::RotateVector(const Vector3& v) const
{
    return {v.x * mX.x + v.y * mY.x + v.z * mZ.x, v.x * mX.y + v.y * mY.y + v.z * mZ.y,
            v.x * mX.z + v.y * mY.z + v.z * mZ.z};
}

Vector3 Transform::TransformPoint(const Vector3& v) const
{
    return {v.x * mX.x + v.y * mY.x + v.z * mZ.x + mT.x, v.x * mX.y + v.y * mY.y + v.z * mZ.y + mT.y,
            v.x * mX.z + v.y * mY.z + v.z * mZ.z + mT.z};
}

Transform& Transform::Translate(const Vector3& v)
{
    mT = Vector3Add(mT, v);
    return *this;
}

Transform& Transform::Rotate(const Vector3& axis, float angle)
{
    // Appending also turns mT, so the placement swings about the origin, not about its own
    // position.
    return *this *= Transform(Quat(axis, angle));
}

Transform& Transform::Rotate(const Quat& q)
{
    return *this *= Transform(q);
}

Transform& Transform::operator*=(const Transform& b)
{
    // Each Combine reads all three linear rows of b, so writing into mX directly would corrupt the
    // later rows when b is this transform.
    Transform product;
    product.mX = Combine(mX, b);
    product.mY = Combine(mY, b);
    product.mZ = Combine(mZ, b);
    product.mT = Vector3Add(Combine(mT, b), b.mT);
    *this = product;
    return *this;
}

std::istream& ReadTransform(std::istream& in, Transform& t)
{
    for (int r = 0; r < 4; ++r)
    {
        // Index 3 reaches mT, so the translation is read last, as WriteTransform puts it.
        Vector3& row = t.Row(r);
        ReadFloatBinary(in, row.x);
        ReadFloatBinary(in, row.y);
        ReadFloatBinary(in, row.z);
    }
    return in;
}

std::ostream& WriteTransform(std::ostream& out, const Transform& t)
{
    for (int r = 0; r < 4; ++r)
    {
        const Vector3& row = t.Row(r);
        WriteFloatBinary(out, row.x);
        WriteFloatBinary(out, row.y);
        WriteFloatBinary(out, row.z);
    }
    return out;
}
