/*
 * Holds Matrix4 to the results of Transform, which serves as the reference for points, directions
 * and products. RigidSample supplies the rotation and translation that most tests start from. The
 * rest pins down the layout, with the axes in the first three rows and the translation in the
 * fourth, and the treatment of the fourth column.
 */
#include <gtest/gtest.h>

#include <array>

#include "MathTestSupport.h"
#include "core/Matrix4.h"
#include "core/Quat.h"
#include "core/Transform.h"

namespace {

// Turns about a slanted axis and moves by a different amount on each axis, so swapped rows or
// signs show up in the results.
Transform RigidSample()
{
    Transform t;
    t.SetRotation(Quat(Vector3(1, -2, 0.5f), 1.3f));
    t.Translate({3, -4, 5});
    return t;
}

TEST(Matrix4Test, FromAndToTransform)
{
    const Matrix4 identity{Transform()};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(identity.m[r][c], r == c ? 1.0f : 0.0f);

    // Sixteen different values show where each one lands. The last of every four (3, 7, 11, 15)
    // appears in none of the Transform fields checked.
    const Matrix4 counting(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const Transform t(counting);
    EXPECT_EQ(t.mX, Vector3(0, 1, 2));
    EXPECT_EQ(t.mY, Vector3(4, 5, 6));
    EXPECT_EQ(t.mZ, Vector3(8, 9, 10));
    EXPECT_EQ(t.mT, Vector3(12, 13, 14));
}

TEST(Matrix4Test, PointsMatchTransformAndRigidInverseReturns)
{
    const Transform t = RigidSample();
    Matrix4 m(t);
    const Vector3 p(0.5f, 7, -2);
    // Must be computed before InvertRigid, which changes m in place.
    const Vector3 moved = m.TransformPoint(p);
    EXPECT_TRUE(Near3(moved, t.TransformPoint(p), 1e-6f));
    m.InvertRigid();
    EXPECT_TRUE(Near3(m.TransformPoint(moved), p, 1e-5f));
}

TEST(Matrix4Test, TransformVector4)
{
    const Matrix4 m(RigidSample());
    // A fourth component of 0 leaves the translation out, so the result equals a pure rotation;
    // the 1 used further down brings it in.
    const std::array<float, 4> direction = m.TransformVector4({1, 2, 3, 0});
    EXPECT_TRUE(Near3({direction[0], direction[1], direction[2]}, RigidSample().RotateVector({1, 2, 3}), 1e-6f));
    EXPECT_EQ(direction[3], 0.0f);
    const std::array<float, 4> point = m.TransformVector4({1, 2, 3, 1});
    EXPECT_TRUE(Near3({point[0], point[1], point[2]}, m.TransformPoint({1, 2, 3}), 1e-6f));
    EXPECT_EQ(point[3], 1.0f);

    // No division by w.
    const Matrix4 projective(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
    // The input's z of 8 is carried into w by the twelfth matrix value. Dividing by w would give
    // (0.25, 0.5, 1, 1) instead.
    const std::array<float, 4> h = projective.TransformVector4({2, 4, 8, 1});
    EXPECT_EQ(h, (std::array<float, 4>{2, 4, 8, 8}));
}

TEST(Matrix4Test, InvertRigidKeepsFourthColumn)
{
    Matrix4 m(RigidSample());
    m.m[0][3] = 0.5f;
    m.m[1][3] = 0.5f;
    m.m[2][3] = 0.5f;
    m.m[3][3] = 2.0f;
    // The inversion overwrites m, so a copy is needed to show that the rotation part is
    // transposed: m[0][1] takes the old m[1][0], and the diagonal stays.
    const Matrix4 before = m;
    m.InvertRigid();
    EXPECT_EQ(m.m[0][3], 0.5f);
    EXPECT_EQ(m.m[1][3], 0.5f);
    EXPECT_EQ(m.m[2][3], 0.5f);
    EXPECT_EQ(m.m[3][3], 2.0f);
    EXPECT_EQ(m.m[0][1], before.m[1][0]);
    EXPECT_EQ(m.m[2][0], before.m[0][2]);
    EXPECT_EQ(m.m[1][1], before.m[1][1]);
}

TEST(Matrix4Test, ProductMatchesTransformProduct)
{
    const Transform a = RigidSample();
    Transform b;
    b.SetRotation(Quat(Vector3(0, 1, 1), -0.6f));
    b.Translate({1, 1, 1});
    Transform ab = a;
    ab *= b;
    // Same operand order as ab above; swapping a and b on one side only would compare different
    // motions.
    const Matrix4 product = Matrix4(a) * Matrix4(b);
    const Vector3 p(2, -3, 4);
    EXPECT_TRUE(Near3(product.TransformPoint(p), ab.TransformPoint(p), 1e-5f));
    EXPECT_EQ(product.m[3][3], 1.0f);
}

}  // namespace
