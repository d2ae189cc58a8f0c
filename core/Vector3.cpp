#include "core/Vector3.h"

#include <cmath>

#include "core/FastSqrt.h"
#include "core/MathStream.h"

Vector3 Vector3::Cross(const Vector3& other) const
{
    return {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
}

float Vector3::Length() const
{
    return FastSqrt(x * x + y * y + z * z);
}

Vector3& Vector3::Normalize()
{
    const float scale = FastInvSqrt(x * x + y * y + z * z);
    x *= scale;
    y *= scale;
    z *= scale;
    return *this;
}

Vector3 Vector3Add(const Vector3& a, const Vector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 Vector3Subtract(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Vector3Scale(float s, const Vector3& v)
{
    return {s * v.x, s * v.y, s * v.z};
}

float ApproximateLength3(const Vector3& v)
{
    const float a = std::fabs(v.x);
    const float b = std::fabs(v.y);
    const float c = std::fabs(v.z);
    float hi = a;
    float lo = b;
    if (a < b)
    {
        hi = b;
        lo = a;
    }
    float mid = c;
    if (hi < c)
    {
        mid = hi;
        hi = c;
    }
    return hi + 0.25f * mid + 0.34375f * lo;
}

std::ostream& WriteVector3(std::ostream& out, const Vector3& v)
{
    WriteFloatBinary(out, v.x);
    WriteFloatBinary(out, v.y);
    return WriteFloatBinary(out, v.z);
}

std::istream& ReadVector3(std::istream& in, Vector3& v)
{
    ReadFloatBinary(in, v.x);
    ReadFloatBinary(in, v.y);
    return ReadFloatBinary(in, v.z);
}

std::ostream& operator<<(std::ostream& out, const Vector3& v)
{
    out << '<';
    WriteFloatText(out, v.x) << ", ";
    WriteFloatText(out, v.y) << ", ";
    WriteFloatText(out, v.z) << '>';
    return out;
}

std::istream& operator>>(std::istream& in, Vector3& v)
{
    ReadFloatLenient(in, v.x);
    ReadFloatLenient(in, v.y);
    ReadFloatLenient(in, v.z);
    return ConsumeChar(in, '>');
}
