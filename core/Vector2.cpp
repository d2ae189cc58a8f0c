/*
 * Measures 2-D vectors and moves them through streams; the binary and the text pair both handle x
 * before y, so a writer and its reader must change together.
 */
#include "core/Vector2.h"

#include <cmath>

#include "core/FastSqrt.h"
#include "core/MathStream.h"

float Vector2::Length() const
{
    return FastSqrt(x * x + y * y);
}

int Vector2::CrossSign(const Vector2& other) const
{
    const float c = x * other.y - y * other.x;
    if (c > 0.0f)
        return 1;
    if (c < 0.0f)
        return -1;
    // A zero product ends here, and so does a NaN, which fails both tests.
    return 0;
}

Vector2 Vector2Subtract(const Vector2& a, const Vector2& b)
{
    return {a.x - b.x, a.y - b.y};
}

float ApproximateLength2(const Vector2& v)
{
    const float a = std::fabs(v.x);
    const float b = std::fabs(v.y);
    // For (3, 4) the sum 7 loses 1.5 and gives 5.5, where the true length is 5.
    if (a > b)
        return (a + b) - 0.5f * b;
    return (a + b) - 0.5f * a;
}

std::ostream& WriteVector2(std::ostream& out, const Vector2& v)
{
    WriteFloatBinary(out, v.x);
    return WriteFloatBinary(out, v.y);
}

std::istream& ReadVector2(std::istream& in, Vector2& v)
{
    ReadFloatBinary(in, v.x);
    return ReadFloatBinary(in, v.y);
}

std::ostream& operator<<(std::ostream& out, const Vector2& v)
{
    out << '<';
    WriteFloatText(out, v.x) << ", ";
    WriteFloatText(out, v.y) << '>';
    return out;
}

std::istream& operator>>(std::istream& in, Vector2& v)
{
    ReadFloatLenient(in, v.x);
    ReadFloatLenient(in, v.y);
    return ConsumeChar(in, '>');
}
