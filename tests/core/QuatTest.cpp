/*
 * Checks quaternion construction, products, rotation of vectors and the text and binary forms.
 * Components are ordered x, y, z, w. Fixed examples pin down exact values and signs, and loops
 * over random rotations compare two ways to reach the same result, such as a product against two
 * rotations in turn. The generators have fixed seeds, so a run can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "MathTestSupport.h"
#include "core/MathConstants.h"
#include "core/Quat.h"
#include "core/Transform.h"

namespace {

// A quaternion holds the sine and cosine of half the angle. Both are sqrt(0.5) at 45 degrees, so
// this is a turn of 90 degrees about Z.
const Quat kQuarterTurnZ(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));

// Draws points from a cube and keeps those inside the unit ball, then scales to length 1. Without
// the upper limit, directions towards the cube's corners would come up more often; the lower limit
// avoids dividing by a length near zero.
Vector3 RandomUnit(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (;;)
    {
        Vector3 v(d(rng), d(rng), d(rng));
        const float len2 = v.Dot(v);
        if (len2 > 0.01f && len2 <= 1.0f)
            return Vector3Scale(1.0f / std::sqrt(len2), v);
    }
}

Quat RandomRotation(std::mt19937& rng)
{
    // Stays just short of pi on both sides, so no half turn is drawn, where the axis could point
    // either way.
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
    return Quat(RandomUnit(rng), angle(rng));
}

TEST(QuatTest, AxisAngle)
{
    EXPECT_TRUE(NearQuat(Quat(Vector3(0, 0, 2), kHalfPi), Quat(0, 0, 0.7071068f, 0.7071068f), 1e-6f));
    // Axes of length 0.0001 or less give the identity whatever the angle.
    EXPECT_TRUE(NearQuat(Quat(Vector3(0, 0, 0.00005f), 2.0f), Quat(0, 0, 0, 1), 0.0f));
    EXPECT_TRUE(NearQuat(Quat(Vector3(0, 0, 0), 1.0f), Quat(0, 0, 0, 1), 0.0f));
    // A length of 0.0002 is just over the limit, so the axis is scaled to 1 and the angle counts:
    // half of 1.0 gives sin(0.5) and cos(0.5).
    EXPECT_TRUE(NearQuat(Quat(Vector3(0, 0, 0.0002f), 1.0f), Quat(0, 0, std::sin(0.5f), std::cos(0.5f)), 1e-5f));

    // The odd starting values show that SetAxisAngle replaces all four components. It also returns
    // the object itself.
    Quat q(1, 2, 3, 4);
    EXPECT_EQ(&q.SetAxisAngle(Vector3(0, 0, 2), kHalfPi), &q);
    EXPECT_TRUE(NearQuat(q, Quat(0, 0, 0.7071068f, 0.7071068f), 1e-6f));
}

// A turn by zero takes no sine or cosine; the result must be the one the
// sine and cosine give, signs of zero included (a -0 component later turns
// an atan2 of pi into -pi).
TEST(QuatTest, ZeroAngleGivesWhatTheSineAndCosineGive)
{
    const Vector3 axes[] = {Vector3::kZAxis, Vector3::kYAxis, Vector3(0.3f, -0.4f, 2.0f)};
    const float angles[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-30f};
    for (const Vector3& axis : axes) {
        const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        for (const float angle : angles) {
            const Quat q(axis, angle);
            // Halves in float before widening to double. The smallest float above zero, written
            // 1e-45f, then rounds to a zero that keeps its sign, which halving in double would not
            // give.
            const double half = static_cast<double>(angle * 0.5f);
            const double s = std::sin(half);
            // FastSqrt of the length may differ from sqrt in the last bit:
            // compare the components' signs and size, and w exactly.
            const float expected[3] = {static_cast<float>((axis.x / length) * s),
                                       static_cast<float>((axis.y / length) * s),
                                       static_cast<float>((axis.z / length) * s)};
            const float got[3] = {q.x, q.y, q.z};
            for (int i = 0; i < 3; ++i) {
                // Plain equality takes 0 and -0 as the same, so the sign bit is compared on its
                // own.
                EXPECT_EQ(std::signbit(got[i]), std::signbit(expected[i])) << angle << " component " << i;
                // The tolerance shrinks with the expected value, so a zero must be met exactly and
                // values near 1e-30 are still told apart.
                EXPECT_NEAR(got[i], expected[i], 1e-6f * std::fabs(expected[i]));
            }
            EXPECT_EQ(q.w, static_cast<float>(std::cos(half))) << angle;
        }
    }
}

TEST(QuatTest, RotateDividesOutLength)
{
    EXPECT_TRUE(Near3(kQuarterTurnZ.Rotate({1, 0, 0}), {0, 1, 0}));
    // The components have length 2, since 1.4142136 squared is 2 and there are two of them, yet
    // the rotated vector keeps length 1.
    EXPECT_TRUE(Near3(Quat(0, 0, 1.4142136f, 1.4142136f).Rotate({1, 0, 0}), {0, 1, 0}));
    EXPECT_TRUE(Near3(Quat(Vector3::kXAxis, kHalfPi).Rotate({0, 1, 0}), {0, 0, 1}));
}

TEST(QuatTest, ProductRotatesByRightOperandFirst)
{
    // In the other order a would first take Y to -X, which b leaves alone, so the result tells the
    // two orders apart.
    const Quat a(Vector3::kZAxis, kHalfPi);
    const Quat b(Vector3::kXAxis, kHalfPi);
    // b takes Y to Z, then a leaves Z alone.
    EXPECT_TRUE(Near3(QuatMultiply(a, b).Rotate({0, 1, 0}), {0, 0, 1}));

    std::mt19937 rng(12);
    for (int i = 0; i < 200; ++i)
    {
        const Quat p = RandomRotation(rng);
        const Quat q = RandomRotation(rng);
        const Vector3 v = RandomUnit(rng);
        EXPECT_TRUE(Near3(QuatMultiply(p, q).Rotate(v), p.Rotate(q.Rotate(v)), 1e-5f));
    }
}

TEST(QuatTest, InPlaceProductUsesOldComponents)
{
    const Quat r(0.1f, -0.2f, 0.3f, 0.9f);
    Quat q;
    // A new Quat is the identity, so the product must equal r exactly.
    q *= r;
    EXPECT_TRUE(NearQuat(q, r, 0.0f));

    Quat p(0.5f, 0.5f, -0.5f, 0.5f);
    const Quat expected = QuatMultiply(p, p);
    // Both operands are the same object. Writing a component before the others are computed would
    // spoil them; the right result is (0.5, 0.5, -0.5, -0.5).
    p *= p;
    EXPECT_TRUE(NearQuat(p, expected, 0.0f));
}

TEST(QuatTest, FromToShortestRotation)
{
    // The vectors differ in length but not in direction, which must give the exact identity.
    EXPECT_TRUE(NearQuat(Quat(Vector3(1, 2, 3), Vector3(2, 4, 6)), Quat(0, 0, 0, 1), 0.0f));

    // Opposite X: the half turn about Z, w = cos of the float nearest pi/2.
    const Quat halfZ(Vector3(1, 0, 0), Vector3(-1, 0, 0));
    EXPECT_EQ(halfZ.x, 0.0f);
    EXPECT_EQ(halfZ.y, 0.0f);
    EXPECT_EQ(halfZ.z, 1.0f);
    EXPECT_NEAR(halfZ.w, -4.37e-8f, 0.1e-8f);

    // Nearly along X: still the half turn about Z.
    EXPECT_TRUE(SameRotation(Quat(Vector3(100, 0.5f, 0), Vector3(-100, -0.5f, 0)), Quat(0, 0, 1, 0), 1e-6f));
    // Up onto down: the half turn about Y.
    const Quat halfY(Vector3(0, 0, 1), Vector3(0, 0, -1));
    EXPECT_TRUE(SameRotation(halfY, Quat(0, -1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near3(halfY.Rotate({0, 0, 1}), {0, 0, -1}));

    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i)
    {
        // The inputs have lengths 3 and 0.5. The check below scales them by 1/3 and 2, so that two
        // unit vectors are compared.
        const Vector3 from = Vector3Scale(3.0f, RandomUnit(rng));
        const Vector3 to = Vector3Scale(0.5f, RandomUnit(rng));
        Quat q(9, 9, 9, 9);
        q.SetFromTo(from, to);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        EXPECT_TRUE(Near3(q.Rotate(Vector3Scale(1.0f / 3.0f, from)), Vector3Scale(2.0f, to), 2e-4f));
    }
}

TEST(QuatTest, FromTransformByTrace)
{
    EXPECT_TRUE(NearQuat(Quat(Transform()), Quat(0, 0, 0, 1), 0.0f));
    // Trace -1: the largest diagonal element picks the component.
    EXPECT_TRUE(NearQuat(Quat(Transform(1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0)), Quat(1, 0, 0, 0), 0.0f));
    EXPECT_TRUE(NearQuat(Quat(Transform(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0)), Quat(0, 1, 0, 0), 0.0f));
    EXPECT_TRUE(NearQuat(Quat(Transform(-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0)), Quat(0, 0, 1, 0), 0.0f));

    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i)
    {
        const Quat q = RandomRotation(rng);
        EXPECT_TRUE(SameRotation(Quat(Transform(q)), q, 2e-5f)) << i;
    }
    // Near half turns the trace is negative: each branch index gets used.
    for (const Vector3& axis : {Vector3(1, 0.1f, 0.1f), Vector3(0.1f, 1, 0.1f), Vector3(0.1f, 0.1f, 1)})
    {
        Vector3 n = axis;
        n.Normalize();
        // The trace is 1 + 2 cos(angle), about -0.98 for 3.0, so the largest diagonal element
        // decides. The long component of the axis sets which one that is.
        const Quat q(n, 3.0f);
        EXPECT_TRUE(SameRotation(Quat(Transform(q)), q, 2e-5f)) << axis;
    }
}

TEST(QuatTest, FromEulerAnglesAppliesRollThenPitchThenHeading)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> d(-1.5f, 1.5f);
    for (int i = 0; i < 100; ++i)
    {
        // x turns about Z, y about Y and z about X. Pitch stays within 1.5, just under a quarter
        // turn, while the other two reach 3. In the expected product the rightmost factor, the
        // turn about X, acts first.
        const Vector3 angles(d(rng) * 2.0f, d(rng), d(rng) * 2.0f);
        Quat q;
        q.FromEulerAngles(angles);
        const Quat expected = QuatMultiply(QuatMultiply(Quat(Vector3::kZAxis, angles.x), Quat(Vector3::kYAxis, angles.y)),
                                           Quat(Vector3::kXAxis, angles.z));
        EXPECT_TRUE(SameRotation(q, expected, 2e-5f)) << angles;
    }
}

TEST(QuatTest, FromAxesMatchesTransformRows)
{
    const Quat q(Vector3(1, 2, 3), 0.7f);
    const Transform t(q);
    Quat fromAxes;
    // The three rows alone must lead to the same quaternion as the whole transform, with no
    // tolerance.
    fromAxes.FromAxes(t.mX, t.mY, t.mZ);
    EXPECT_TRUE(SameRotation(fromAxes, Quat(t), 0.0f));
}

TEST(QuatTest, TextReadNormalises)
{
    struct Case
    {
        Quat written;
        Quat read;
    };
    // Reading divides by the length: (1, 1, 1, 1) has length 2 and gives halves. All zeros have no
    // length to divide by and stay zero.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        std::stringstream s;
        s << c.written;
        Quat q(7, 7, 7, 7);
        s >> q;
        EXPECT_TRUE(NearQuat(q, c.read, 1e-7f)) << s.str();
    }
    std::ostringstream out;
    // Writing leaves the components as they are, although this quaternion is not of length 1.
    out << Quat(0.5f, -1, 0, 2);
    EXPECT_EQ(out.str(), "<0.5, -1, 0, 2>");
}

TEST(QuatTest, BinaryFormIsNotNormalised)
{
    std::stringstream s;
    WriteQuat(s, Quat(0, 0, 0, 2));
    // Four floats of 4 bytes, low byte first: 2.0f is 0x40000000, so its 0x40 comes last. The
    // length 16 is passed because the literal begins with zero bytes.
    EXPECT_EQ(s.str(), std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x40", 16));
    Quat q;
    ReadQuat(s, q);
    EXPECT_TRUE(NearQuat(q, Quat(0, 0, 0, 2), 0.0f));
    // The first read took all 16 bytes, so the second finds none and leaves the stream failed.
    ReadQuat(s, q);
    EXPECT_FALSE(s);
}

}  // namespace
