/*
 * Checks Transform, Matrix3 and their conversions from quaternions and Euler angles. Points are
 * treated as row vectors: a Transform holds three axis rows and a translation row mT, and a
 * product applies its left factor first. Expected values are either worked out by hand, mostly
 * from quarter turns, or obtained by a second route such as Quat::Rotate or two separate
 * transforms. Tolerances allow for rounding, and exact comparison is used where the values are
 * small whole numbers or both sides should take the same steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "MathTestSupport.h"
#include "core/MathConstants.h"
#include "core/Matrix3.h"
#include "core/Quat.h"
#include "core/Transform.h"

namespace {

::testing::AssertionResult NearTransform(const Transform& a, const Transform& b, float tolerance = 1e-5f)
{
    // Stops at the first row that differs and names it, so a failure shows which axis or the
    // translation is off.
    for (int r = 0; r < 4; ++r)
        if (!Near3(a.Row(r), b.Row(r), tolerance))
            return ::testing::AssertionFailure() << "row " << r << ": " << a.Row(r) << " vs " << b.Row(r);
    return ::testing::AssertionSuccess();
}

// A quarter turn about z with a translation. The point (1, 2, 3) gives 1*(0, 1, 0) + 2*(-1, 0, 0)
// + 3*(0, 0, 1) = (-2, 1, 3), and adding (10, 20, 30) gives (8, 21, 33). A direction skips the
// last step.
const Transform kSample(0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30);

TEST(TransformTest, PointsAndDirections)
{
    EXPECT_EQ(kSample.TransformPoint({1, 2, 3}), Vector3(8, 21, 33));
    EXPECT_EQ(kSample.RotateVector({1, 2, 3}), Vector3(-2, 1, 3));
    Transform t = kSample;
    t.Translate({1, 1, 1});
    EXPECT_EQ(t.mT, Vector3(11, 21, 31));
}

TEST(TransformTest, RotationFromQuaternion)
{
    Transform t;
    t.mT = Vector3(5, 5, 5);
    // SetRotation replaces the whole transform, so the translation set above must be gone as well.
    t.SetRotation(Quat(0, 0, 0, 2));
    EXPECT_TRUE(NearTransform(t, Transform(), 0.0f));
    t.SetRotation(Quat(Vector3::kZAxis, kHalfPi));
    EXPECT_TRUE(NearTransform(t, Transform(0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0), 1e-6f));

    std::mt19937 rng(4);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (int i = 0; i < 100; ++i)
    {
        // These quaternions are in general not of unit length, so the matrix and Quat::Rotate have
        // to handle length alike. The fixed seed repeats the same number sequence on every run.
        const Quat q(d(rng), d(rng), d(rng), d(rng));
        const Vector3 v(d(rng), d(rng), d(rng));
        EXPECT_TRUE(Near3(Transform(q).RotateVector(v), q.Rotate(v), 5e-5f));
    }
    Matrix3 m;
    m.SetRotation(Quat(Vector3::kZAxis, kHalfPi));
    EXPECT_TRUE(Near3(MultiplyVectorMatrix3({1, 0, 0}, m), {0, 1, 0}, 1e-6f));
    // The column product applies the inverse rotation.
    EXPECT_TRUE(Near3(MultiplyMatrix3Vector(m, {1, 0, 0}), {0, -1, 0}, 1e-6f));
}

TEST(TransformTest, EulerAnglesSingleAxes)
{
    // The first angle turns about z, the second about y and the third about x. Each is tried
    // alone, so the order in which they combine plays no part here.
    Transform t;
    t.FromEulerAngles({kHalfPi, 0, 0});
    EXPECT_TRUE(Near3(t.RotateVector({1, 0, 0}), {0, 1, 0}, 1e-6f));
    t.FromEulerAngles({0, kHalfPi, 0});
    EXPECT_TRUE(Near3(t.RotateVector({1, 0, 0}), {0, 0, -1}, 1e-6f));
    t.FromEulerAngles({0, 0, kHalfPi});
    EXPECT_TRUE(Near3(t.RotateVector({0, 1, 0}), {0, 0, 1}, 1e-6f));
    EXPECT_EQ(t.mT, Vector3(0, 0, 0));
}

TEST(TransformTest, RotateAppliesAfterExistingTransform)
{
    Transform t;
    t.Translate({1, 0, 0});
    t.Rotate(Vector3::kZAxis, kHalfPi);
    // The translation row turns with the rotation.
    EXPECT_TRUE(Near3(t.mT, {0, 1, 0}, 1e-6f));
    // The point moves to (2, 0, 0) and then turns to (0, 2, 0). Turning first and moving
    // afterwards would give (1, 1, 0).
    EXPECT_TRUE(Near3(t.TransformPoint({1, 0, 0}), {0, 2, 0}, 1e-6f));

    Transform u;
    u.Translate({1, 0, 0});
    u.Rotate(Quat(Vector3::kZAxis, kHalfPi));
    EXPECT_TRUE(NearTransform(t, u, 0.0f));
}

TEST(TransformTest, ProductAppliesLeftThenRight)
{
    Transform a;
    a.SetRotation(Quat(Vector3(1, 2, 3), 0.4f));
    a.Translate({1, 2, 3});
    Transform b;
    b.SetRotation(Quat(Vector3(-1, 0, 2), 1.1f));
    b.Translate({-4, 0.5f, 2});

    // The product is built in a copy because a is still needed to apply the two steps one by one.
    Transform ab = a;
    ab *= b;
    const Vector3 p(0.3f, -1.2f, 2.5f);
    EXPECT_TRUE(Near3(ab.TransformPoint(p), b.TransformPoint(a.TransformPoint(p)), 1e-5f));

    // Squaring in place must read the old rows only.
    Transform twice = a;
    twice *= twice;
    EXPECT_TRUE(Near3(twice.TransformPoint(p), a.TransformPoint(a.TransformPoint(p)), 1e-5f));
}

TEST(TransformTest, LookAt)
{
    Transform t;
    // The columns hold the right, up and view directions, so the world's y axis, along which the
    // eye looks, ends up on z.
    t.LookAt({0, 0, 0}, {0, 10, 0}, {0, 0, 1});
    EXPECT_TRUE(NearTransform(t, Transform(1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0), 1e-6f));

    t.LookAt({1, 2, 3}, {4, 6, 3}, {0, 0, 1});
    // The target lies (3, 4, 0) from the eye, at distance 5, and so lands at 5 on the z axis. The
    // next point lies (0.8, -0.6, 0) from the eye, one unit to the right.
    EXPECT_TRUE(Near3(t.TransformPoint({4, 6, 3}), {0, 0, 5}, 1e-4f));
    EXPECT_TRUE(Near3(t.TransformPoint({1.8f, 1.4f, 3}), {1, 0, 0}, 1e-4f));

    // An up direction that is not perpendicular is straightened first.
    Transform slanted;
    // The part of (0, 1, 1) along the view direction is removed, which leaves (0, 0, 1).
    slanted.LookAt({0, 0, 0}, {0, 10, 0}, {0, 1, 1});
    Transform straight;
    straight.LookAt({0, 0, 0}, {0, 10, 0}, {0, 0, 1});
    EXPECT_TRUE(NearTransform(slanted, straight, 1e-6f));

    // Eye on the target: no error, zero first and third columns.
    Transform same;
    // With no view direction the right direction vanishes too. Only the up column remains, scaled
    // from length 3 to 1, and normalising the zero vector must not produce NaN.
    same.LookAt({2, 2, 2}, {2, 2, 2}, {0, 0, 3});
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ(same.Row(r).x, 0.0f);
        EXPECT_EQ(same.Row(r).z, 0.0f);
    }
    EXPECT_TRUE(Near3({same.mX.y, same.mY.y, same.mZ.y}, {0, 0, 1}, 1e-6f));
}

TEST(TransformTest, InverseIsAdjugate)
{
    Transform rigid;
    rigid.SetRotation(Quat(Vector3(0.3f, -1, 2), 0.9f));
    rigid.Translate({5, -6, 7});
    Transform inverse;
    // A rotation has determinant 1, so its adjugate is also its inverse and the point returns
    // without scaling.
    rigid.GetInverse(inverse);
    const Vector3 p(1, 2, 3);
    EXPECT_TRUE(Near3(inverse.TransformPoint(rigid.TransformPoint(p)), p, 1e-5f));

    // Uniformly scaled by 2: determinant 8, so eight times the inverse.
    Transform scaled(2, 0, 0, 0, 2, 0, 0, 0, 2, 4, 6, 8);
    Transform adj;
    scaled.GetInverse(adj);
    EXPECT_TRUE(NearTransform(adj, Transform(4, 0, 0, 0, 4, 0, 0, 0, 4, -16, -24, -32), 0.0f));
    // The point (1, 2, 3) becomes (6, 10, 14), then (24 - 16, 40 - 24, 56 - 32) = (8, 16, 24).
    // Dividing by the determinant 8 restores it.
    const Vector3 q = Vector3Scale(1.0f / 8.0f, adj.TransformPoint(scaled.TransformPoint(p)));
    EXPECT_TRUE(Near3(q, p, 1e-6f));

    // out may be the transform itself.
    Transform self = rigid;
    // The results overwrite the source rows, so values still needed must be read before they are
    // replaced.
    self.GetInverse(self);
    EXPECT_TRUE(NearTransform(self, inverse, 0.0f));
}

TEST(TransformTest, Matrix3DeterminantAndAdjugate)
{
    const Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 10);
    // 1*(50 - 48) - 2*(40 - 42) + 3*(32 - 35) = 2 + 4 - 9 = -3. Small whole numbers are exact in
    // float, so no tolerance is needed.
    EXPECT_EQ(m.Determinant(), -3.0f);
    Matrix3 adj;
    m.GetAdjugate(adj);
    // M adj(M) = det(M) I.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += m.m[r][k] * adj.m[k][c];
            EXPECT_EQ(sum, r == c ? -3.0f : 0.0f) << r << c;
        }
    Matrix3 identity;
    // Filled with nines so that an entry GetAdjugate fails to write cannot pass for a correct one.
    Matrix3 out(9, 9, 9, 9, 9, 9, 9, 9, 9);
    identity.GetAdjugate(out);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Vector3(out.m[r][0], out.m[r][1], out.m[r][2]),
                  Vector3(r == 0 ? 1.0f : 0.0f, r == 1 ? 1.0f : 0.0f, r == 2 ? 1.0f : 0.0f));
    const Matrix3 doubled = ScaleMatrix3(2, m);
    EXPECT_EQ(doubled.m[2][2], 20.0f);
}

TEST(TransformTest, Matrix3TextForm)
{
    std::ostringstream out;
    out << Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9.5f);
    EXPECT_EQ(out.str(), "[<1,2,3>,<4,5,6>,<7,8,9.5>]");

    std::istringstream in("[<1,2,3>,<4,5,6>,<7,8,9>] next");
    Matrix3 m;
    in >> m;
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[1][2], 6.0f);
    EXPECT_EQ(m.m[2][2], 9.0f);
    std::string rest;
    std::getline(in, rest);
    // Reading stops right after the closing bracket and leaves the blank for whoever reads next.
    EXPECT_EQ(rest, " next");
}

TEST(TransformTest, BinaryForms)
{
    std::stringstream s;
    WriteTransform(s, kSample);
    WriteMatrix3Binary(s, Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    // Twelve floats and nine floats of four bytes each, with no header or padding between them.
    EXPECT_EQ(s.str().size(), 48u + 36u);
    // The second float starts at byte 4. The length is passed because its first two bytes are
    // zero; 1.0f is 0x3F800000, stored low byte first.
    EXPECT_EQ(s.str().substr(4, 4), std::string("\x00\x00\x80\x3F", 4));  // X.y = 1

    Transform t;
    ReadTransform(s, t);
    EXPECT_TRUE(NearTransform(t, kSample, 0.0f));
    Matrix3 m;
    ReadMatrix3Binary(s, m);
    EXPECT_EQ(m.m[2][1], 8.0f);
    EXPECT_TRUE(s);
    // Both records have been used up, so another read must leave the stream in a failed state.
    ReadTransform(s, t);
    EXPECT_FALSE(s);
}

}  // namespace
