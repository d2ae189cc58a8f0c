/*
 * Pins down the arithmetic, the float-to-int conversions and the text and binary stream forms of
 * the vector types. Exact results are compared with EXPECT_EQ, so changing a formula by even one
 * bit can fail a test; tolerances are kept for lengths, normalising and the text round trip, where
 * rounding is expected. The stream tests prefill a vector with marker values, read into it, then
 * check which components changed and what state or leftover text the stream has. No test depends
 * on another.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "MathTestSupport.h"
#include "core/FloatToInt.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

namespace {

// The largest magnitude counts in full; the other two, taken in x, y, z order and not by size,
// count 11/32 and 1/4. So {1, 2, 3} gives 3 + 11/32 + 2/4 = 3.84375, while {3, 2, 1} gives 3 +
// 22/32 + 1/4 = 3.9375. These fractions are exact in binary, which is why equality can be asked
// for.
TEST(VectorTest, ApproximateLength3UsesFixedSlotWeights)
{
    struct Case
    {
        Vector3 v;
        float expected;
    };
    const Case cases[] = {
        {{3, 4, 0}, 5.03125f}, {{1, 2, 3}, 3.84375f},  {{3, 2, 1}, 3.9375f}, {{1, 1, 1}, 1.59375f},
        {{-7, 0, 0}, 7.0f},    {{0, -2.5f, 0}, 2.5f}, {{0, 0, -9}, 9.0f},   {{0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApproximateLength3(c.v), c.expected) << c.v;
}

TEST(VectorTest, ApproximateLength2IsLargerPlusHalfSmaller)
{
    // 4 + 3/2 = 5.5; the negative cases below show that magnitudes are compared, not signed
    // values.
    EXPECT_EQ(ApproximateLength2({3, 4}), 5.5f);
    EXPECT_EQ(ApproximateLength2({1, 1}), 1.5f);
    EXPECT_EQ(ApproximateLength2({-5, 0}), 5.0f);
    EXPECT_EQ(ApproximateLength2({0, -3}), 3.0f);
}

// A plain cast of NaN or of a value outside the int range is undefined in C++, so the last rows
// fix results that callers get from this function and not from the language.
TEST(VectorTest, FloatToIntTruncateTowardZero)
{
    struct Case
    {
        float f;
        int expected;
    };
    // 8388607.5 is the largest float that still has a fraction, and 2147483520 is the largest one
    // below 2^31. -2147483648 fits an int exactly, so INT_MIN is its true value, whereas for
    // -3.0e9 it is the clamped one.
    const Case cases[] = {
        {1.5f, 1},
        {-2.7f, -2},
        {0.99f, 0},
        {-0.5f, 0},
        {-1.0f, -1},
        {0.0f, 0},
        {-0.0f, 0},
        {std::numeric_limits<float>::denorm_min(), 0},
        {8388607.5f, 8388607},
        {16777215.0f, 16777215},
        {-16777215.0f, -16777215},
        // At and beyond 2^24 the mantissa shifts left instead of by a
        // negative count; beyond the int range the result saturates.
        {16777216.0f, 16777216},
        {-100000000.0f, -100000000},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
        {3.0e9f, INT_MAX},
        {-3.0e9f, INT_MIN},
        {std::numeric_limits<float>::infinity(), INT_MAX},
        {-std::numeric_limits<float>::infinity(), INT_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToIntTruncate(c.f), c.expected) << c.f;
}

// Only ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, but -2.6 is no tie and goes to
// the nearer -3. RoundHalfAway differs here, taking 2.5 to 3.
TEST(VectorTest, RoundToIntHalvesToEven)
{
    EXPECT_EQ(RoundToInt(2.5f), 2);
    EXPECT_EQ(RoundToInt(3.5f), 4);
    EXPECT_EQ(RoundToInt(-2.5f), -2);
    EXPECT_EQ(RoundToInt(-2.6f), -3);
    EXPECT_EQ(RoundToInt(1e10f), INT_MAX);
    EXPECT_EQ(RoundToInt(-1e10f), INT_MIN);
    EXPECT_EQ(RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

// The inline rounding must give std::lround's answer bit for bit: halves
// away from zero, the floats either side of each half, large and tiny
// values, and what lies beyond the int range.
TEST(VectorTest, RoundHalfAwayIsLround)
{
    // 0.49999997 and 8388609 catch the shortcut of adding 0.5 and truncating: in float arithmetic
    // the sums round to 1 and 8388610, one too many in both cases.
    std::vector<float> cases = {0.0f,     -0.0f,     0.49999997f, 0.5f,     -0.5f,       1.5f,       -1.5f,
                                2.5f,     -2.5f,     1e-30f,      -1e-30f,  8388607.5f,  -8388607.5f, 8388609.0f,
                                1.0e9f,   -1.0e9f,   2147483520.0f, -2147483648.0f, 2147483648.0f, 1e12f, -1e12f};
    // Tripling and adding 1 keeps the fraction at one half: 0.5, 2.5, 8.5, 26.5 and so on, up to
    // 59048.5.
    for (float half = 0.5f; half < 70000.0f; half = half * 3.0f + 1.0f) {
        for (float f : {half, -half}) {
            cases.push_back(f);
            cases.push_back(std::nextafter(f, 0.0f));
            // Aiming at 2f steps away from zero for either sign, as aiming at 0 steps towards it,
            // so both neighbours of the tie are covered.
            cases.push_back(std::nextafter(f, 2.0f * f));
        }
    }
    for (float f : cases)
        EXPECT_EQ(RoundHalfAway(f), std::lround(f)) << f;
    // Outside the fast range the library answers, whatever it answers.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(RoundHalfAway(nan), std::lround(nan));
}

// The sign is that of x1 * y2 - y1 * x2: positive when the argument lies counterclockwise, and 0
// for parallel vectors, as 1 * 0 - 0 * 2 is for {2, 0}.
TEST(VectorTest, CrossSignTellsSide)
{
    const Vector2 right(1, 0);
    EXPECT_EQ(right.CrossSign({0, 1}), 1);
    EXPECT_EQ(right.CrossSign({0, -1}), -1);
    EXPECT_EQ(right.CrossSign({2, 0}), 0);
}

TEST(VectorTest, CrossIsRightHanded)
{
    EXPECT_EQ(Vector3::kXAxis.Cross(Vector3::kYAxis), Vector3::kZAxis);
    EXPECT_EQ(Vector3::kYAxis.Cross(Vector3::kZAxis), Vector3::kXAxis);
    EXPECT_EQ(Vector3::kZAxis.Cross(Vector3::kXAxis), Vector3::kYAxis);
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). Swapping the operands would flip all the
    // signs.
    EXPECT_EQ(Vector3(1, 2, 3).Cross(Vector3(4, 5, 6)), Vector3(-3, 6, -3));
}

TEST(VectorTest, NormalizeAndLength)
{
    // A zero vector must come through unchanged; dividing by its length would give NaN, which
    // equals nothing.
    Vector3 zero(0, 0, 0);
    zero.Normalize();
    EXPECT_EQ(zero, Vector3(0, 0, 0));

    Vector3 v(3, 0, 4);
    v.Normalize();
    EXPECT_TRUE(Near3(v, {0.6f, 0, 0.8f}, 1e-7f));
    // The tolerance is relative, 6e-6 of the length, so Length may be slightly inexact.
    EXPECT_NEAR(Vector3(3, 4, 12).Length(), 13.0f, 13.0f * 6e-6f);
    EXPECT_NEAR(Vector2(3, 4).Length(), 5.0f, 5.0f * 6e-6f);
    EXPECT_EQ(Vector3Add({1, 2, 3}, {4, 5, 6}), Vector3(5, 7, 9));
    EXPECT_EQ(Vector3Subtract({1, 2, 3}, {4, 5, 6}), Vector3(-3, -3, -3));
    EXPECT_EQ(Vector3Scale(2, {1, -2, 3}), Vector3(2, -4, 6));
    EXPECT_EQ(Vector2Subtract({1, 2}, {4, 6}), Vector2(-3, -4));
}

template <typename T>
std::string Text(const T& value, std::ios::fmtflags flags = {}, std::streamsize precision = 6)
{
    std::ostringstream out;
    // This replaces the whole flag set, so an empty argument also clears the defaults and leaves
    // general notation.
    out.flags(flags);
    out.precision(precision);
    out << value;
    return out.str();
}

TEST(VectorTest, TextFormHasSixSignificantDigitsAtMost)
{
    EXPECT_EQ(Text(Vector3(0.5f, -2.0f, 0.25f)), "<0.5, -2, 0.25>");
    EXPECT_EQ(Text(Vector3(0.0000001f, 0, 0)), "<1e-07, 0, 0>");
    EXPECT_EQ(Text(Vector2(1.0f / 3.0f, 2)), "<0.333333, 2>");
    // A higher stream precision is capped in general notation only.
    EXPECT_EQ(Text(Vector2(1.0f / 3.0f, 2), {}, 10), "<0.333333, 2>");
    // In fixed notation the precision counts decimals, hence "2.00", and the stream's own value is
    // used.
    EXPECT_EQ(Text(Vector2(1.0f / 3.0f, 2), std::ios::fixed, 2), "<0.33, 2.00>");
    EXPECT_EQ(Text(Vector2(1.0f / 3.0f, 2), {}, 3), "<0.333, 2>");
}

TEST(VectorTest, TextReadSkipsAnySeparators)
{
    for (const char* text : {"<1, 2, 3>", "1 2 3", "(1;2;3)", "  <1,2,3", "x=1 y=2 z=3"})
    {
        std::istringstream in(text);
        Vector3 v(9, 9, 9);
        in >> v;
        EXPECT_EQ(v, Vector3(1, 2, 3)) << text;
    }
}

TEST(VectorTest, TextReadTakesOnlyClosingBracket)
{
    {
        std::istringstream in("<1, 2, 3> word");
        Vector3 v;
        in >> v;
        EXPECT_EQ(v, Vector3(1, 2, 3));
        // The buffer iterator skips no whitespace, so the space after the bracket shows up if it
        // was left unread.
        std::string rest(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(rest, " word");
    }
    {
        std::istringstream in("<1, 2, 3) word");
        Vector3 v;
        in >> v;
        EXPECT_EQ(v, Vector3(1, 2, 3));
        std::string rest(std::istreambuf_iterator<char>(in), {});
        // A round bracket is skipped in front of a number but not taken after the last one; only
        // '>' is.
        EXPECT_EQ(rest, ") word");
    }
    {
        // Two vectors in a row.
        std::istringstream in("<1, 2><3, 4>");
        Vector2 a, b;
        in >> a >> b;
        EXPECT_EQ(a, Vector2(1, 2));
        EXPECT_EQ(b, Vector2(3, 4));
    }
}

TEST(VectorTest, TextReadAtEndLeavesRemainingComponents)
{
    {
        std::istringstream in("<7, 8");
        Vector3 v(1, 1, 9);
        in >> v;
        // The 8 counts even though the input ends right behind it; z has nothing to read and keeps
        // 9.
        EXPECT_EQ(v, Vector3(7, 8, 9));
        EXPECT_TRUE(in.eof());
    }
    {
        // Ends after a separator: the extraction there fails, yet the
        // component keeps its value.
        std::istringstream in("<7, ");
        Vector3 v(1, 5, 9);
        in >> v;
        EXPECT_EQ(v, Vector3(7, 5, 9));
        EXPECT_TRUE(in.eof());
    }
    {
        std::istringstream in("<<<< no numbers here >>>>");
        Vector3 v(4, 5, 6);
        in >> v;
        EXPECT_EQ(v, Vector3(4, 5, 6));
        EXPECT_TRUE(in.eof());
    }
    {
        // "inf" and "nan" are not numbers: their letters are skipped.
        std::istringstream in("<inf, nan, 3>");
        Vector3 v(4, 5, 6);
        in >> v;
        // Skipped words use up no component, so the 3 lands in x, not in z.
        EXPECT_EQ(v, Vector3(3, 5, 6));
    }
}

TEST(VectorTest, TextRoundTripWithinSixDigits)
{
    const Vector3 original(123.456789f, -0.000123456f, 98765.4321f);
    std::stringstream s;
    s << original;
    Vector3 back;
    s >> back;
    // Each tolerance suits six significant digits at that size: 98765.4321 is written as 98765.4,
    // about 0.03 off.
    EXPECT_NEAR(back.x, original.x, 1e-3f);
    EXPECT_NEAR(back.y, original.y, 1e-9f);
    EXPECT_NEAR(back.z, original.z, 0.1f);
}

TEST(VectorTest, BinaryFormIsLittleEndianFloats)
{
    std::ostringstream out;
    WriteVector3(out, {1.0f, -2.0f, 0.5f});
    WriteVector2(out, {0.25f, 3.0f});
    // The explicit length is needed because the literal contains zero bytes, at the first of which
    // a plain C string would end. Five floats of four bytes make 20, with nothing between the two
    // vectors.
    const std::string expected("\x00\x00\x80\x3F"
                               "\x00\x00\x00\xC0"
                               "\x00\x00\x00\x3F"
                               "\x00\x00\x80\x3E"
                               "\x00\x00\x40\x40",
                               20);
    EXPECT_EQ(out.str(), expected);

    std::istringstream in(expected);
    Vector3 v;
    Vector2 w;
    ReadVector3(in, v);
    ReadVector2(in, w);
    EXPECT_TRUE(in);
    EXPECT_EQ(v, Vector3(1.0f, -2.0f, 0.5f));
    EXPECT_EQ(w, Vector2(0.25f, 3.0f));
}

TEST(VectorTest, ShortBinaryInputFailsWithoutInventingValues)
{
    // Eight bytes and a half: x and y are read, z stays, the stream fails.
    std::istringstream in(std::string("\x00\x00\x80\x3F\x00\x00\x00\x40\x01\x02", 10));
    Vector3 v(7, 7, 7);
    ReadVector3(in, v);
    EXPECT_FALSE(in);
    // The two leftover bytes must not be merged into z, so its marker 7 has to survive whole.
    EXPECT_EQ(v, Vector3(1, 2, 7));
}

}  // namespace
