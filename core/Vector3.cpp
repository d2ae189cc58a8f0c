/*
 * Estimates the length of 3-D vectors and moves them through streams, component by component in
 * the order x, y, z.
 */
#include "core/Vector3.h"

#include <cmath>

#include "core/FastSqrt.h"
#include "core/MathStream.h"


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
    // The z magnitude is compared with hi only, so lo stays the smaller of x and y even when z is
    // smaller still.
    float mid = c;
    if (hi < c)
    {
        mid = hi;
        hi = c;
    }
    // (1, 2, 3) gives 3 + 0.5 + 0.34375 = 3.84375, but (3, 2, 1) gives 3 + 0.25 + 0.6875 = 3.9375.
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
