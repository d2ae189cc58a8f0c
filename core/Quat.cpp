/*
 * Builds rotation quaternions from an axis and angle, matrix rows, Euler angles or a pair of
 * directions, and streams them as binary or text. Euler angles are first turned into a Transform,
 * whose rows then go through FromRows. A pair of directions is reduced to an axis and an angle,
 * which SetAxisAngle turns into the result.
 */
#include "core/Quat.h"

#include <cmath>

#include "core/FastSqrt.h"
#include "core/MathConstants.h"
#include "core/MathStream.h"
#include "core/Transform.h"

namespace {

// Quaternion of a row-vector rotation matrix by the trace method.
Quat FromRows(const Vector3& r0, const Vector3& r1, const Vector3& r2)
{
    const float m[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}};
    const float trace = m[0][0] + m[1][1] + m[2][2];
    Quat q;
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 equals 4w², so s is 2w and r is 1/(4w). The identity has
        // trace 3, giving s = 2, w = 1 and zero for x, y and z.
        const float s = FastSqrt(trace + 1.0f);
        const float r = 0.5f / s;
        q.w = 0.5f * s;
        q.x = (m[1][2] - m[2][1]) * r;
        q.y = (m[2][0] - m[0][2]) * r;
        q.z = (m[0][1] - m[1][0]) * r;
        return q;
    }
    // Here w may be near zero and unfit as a divisor, so the largest diagonal entry picks the
    // component to solve first. A half turn about X has the diagonal (1, -1, -1): i stays 0, s is
    // 2 and x becomes 1.
    int i = 0;
    if (m[0][0] < m[1][1])
        i = 1;
    if (m[i][i] < m[2][2])
        i = 2;
    // j and k follow i cyclically (i = 1 gives 2 and 0); the sign of w below depends on that
    // order.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = FastSqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    const float r = 0.5f / s;
    float v[3];
    v[i] = 0.5f * s;
    v[j] = (m[i][j] + m[j][i]) * r;
    v[k] = (m[i][k] + m[k][i]) * r;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    q.w = (m[j][k] - m[k][j]) * r;
    return q;
}

}  // namespace

Quat::Quat(const Vector3& axis, float angle)
{
    SetAxisAngle(axis, angle);
}

Quat::Quat(const Transform& t)
{
    *this = FromRows(t.mX, t.mY, t.mZ);
}

Quat::Quat(const Vector3& from, const Vector3& to)
{
    SetFromTo(from, to);
}

Quat& Quat::SetAxisAngle(const Vector3& axis, float angle)
{
    const float length = FastSqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (std::fabs(length) <= kNearZero)
    {
        x = y = z = 0.0f;
        w = 1.0f;
        return *this;
    }
    const float half = angle * 0.5f;
    // No turn (a part standing still) skips the sine and cosine: sin(+-0)
    // is +-0 and cos(+-0) is 1 exactly.
    const bool still = half == 0.0f;
    const double s = still ? static_cast<double>(half) : std::sin(static_cast<double>(half));
    // Dividing by length frees the caller from passing a unit axis: (0, 0, 2) with angle pi gives
    // z = 1 and w near 0.
    x = static_cast<float>((axis.x / length) * s);
    y = static_cast<float>((axis.y / length) * s);
    z = static_cast<float>((axis.z / length) * s);
    w = still ? 1.0f : static_cast<float>(std::cos(static_cast<double>(half)));
    return *this;
}

Quat& Quat::FromEulerAngles(const Vector3& angles)
{
    Transform t;
    t.FromEulerAngles(angles);
    *this = Quat(t);
    return *this;
}

Quat& Quat::FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis)
{
    *this = FromRows(xAxis, yAxis, zAxis);
    return *this;
}

Quat& Quat::SetFromTo(const Vector3& from, const Vector3& to)
{
    const Vector3 a = Vector3Scale(FastInvSqrt(from.Dot(from)), from);
    const Vector3 b = Vector3Scale(FastInvSqrt(to.Dot(to)), to);
    Vector3 c = a.Cross(b);
    // The cross product of two unit vectors is as long as the sine of their angle. Rounding can
    // push it past 1, where asin gives NaN, hence the clamp.
    float s = FastSqrt(c.Dot(c));
    if (s > 1.0f)
        s = 1.0f;
    const double pi = 3.141592653589793;
    // asin of a length stays within 0 to pi/2, so a negative dot product selects the obtuse angle:
    // a sine of 0.5 then means 150 degrees, not 30.
    double theta = std::asin(static_cast<double>(s));
    if (a.Dot(b) < 0.0f)
        theta = pi - theta;
    if (std::fabs(theta) <= kNearZero)
    {
        x = y = z = 0.0f;
        w = 1.0f;
        return *this;
    }
    if (std::fabs(pi - theta) <= kNearZero)
    {
        // Opposite directions: any perpendicular axis will do; take a x X,
        // or Z when a lies along X.
        if (a.y * a.y + a.z * a.z > kNearZero)
            c = Vector3(0.0f, a.z, -a.y);
        else
            c = Vector3(0.0f, 0.0f, 1.0f);
    }
    c = Vector3Scale(FastInvSqrt(c.Dot(c)), c);
    *this = Quat(c, static_cast<float>(theta));
    return Normalize();
}

// The product is complete before it is assigned, so r may be this same object.
Quat& Quat::operator*=(const Quat& r)
{
    *this = QuatMultiply(*this, r);
    return *this;
}

std::ostream& WriteQuat(std::ostream& out, const Quat& q)
{
    WriteFloatBinary(out, q.x);
    WriteFloatBinary(out, q.y);
    WriteFloatBinary(out, q.z);
    return WriteFloatBinary(out, q.w);
}

std::istream& ReadQuat(std::istream& in, Quat& q)
{
    ReadFloatBinary(in, q.x);
    ReadFloatBinary(in, q.y);
    ReadFloatBinary(in, q.z);
    return ReadFloatBinary(in, q.w);
}

std::ostream& operator<<(std::ostream& out, const Quat& q)
{
    out << '<';
    WriteFloatText(out, q.x) << ", ";
    WriteFloatText(out, q.y) << ", ";
    WriteFloatText(out, q.z) << ", ";
    WriteFloatText(out, q.w) << '>';
    return out;
}

std::istream& operator>>(std::istream& in, Quat& q)
{
    ReadFloatLenient(in, q.x);
    ReadFloatLenient(in, q.y);
    ReadFloatLenient(in, q.z);
    ReadFloatLenient(in, q.w);
    ConsumeChar(in, '>');
    q.Normalize();
    return in;
}
