/*
 * Implements 4x4 products in which a Transform's axes form rows 0 to 2 and its origin row 3. The
 * constructor sets the fourth column to 0, 0, 0, 1, which keeps a point's w at 1 and lets
 * TransformPoint ignore that column. InvertRigid relies on the same layout and works in place.
 */
#include "core/Matrix4.h"

#include <utility>

#include "core/Transform.h"

Matrix4::Matrix4(const Transform& t)
    : m{{t.mX.x, t.mX.y, t.mX.z, 0.0f},
        {t.mY.x, t.mY.y, t.mY.z, 0.0f},
        {t.mZ.x, t.mZ.y, t.mZ.z, 0.0f},
        {t.mT.x, t.mT.y, t.mT.z, 1.0f}}
{
}

std::array<float, 4> Matrix4::TransformVector4(const std::array<float, 4>& v) const
{
    std::array<float, 4> out;
    for (int c = 0; c < 4; ++c)
        out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + v[3] * m[3][c];
    return out;
}

Vector3 Matrix4::TransformPoint(const Vector3& p) const
{
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

Matrix4& Matrix4::InvertRigid()
{
    const float tx = m[3][0], ty = m[3][1], tz = m[3][2];
    float translated[3];
    // Must run before the swaps, as it needs the original rows: the new translation is minus the
    // old one dotted with each row. With rows (0,1,0), (-1,0,0), (0,0,1) and translation (5,0,0)
    // it is (0,5,0).
    for (int c = 0; c < 3; ++c)
        translated[c] = -(tx * m[c][0] + ty * m[c][1] + tz * m[c][2]);
    std::swap(m[0][1], m[1][0]);
    std::swap(m[0][2], m[2][0]);
    std::swap(m[1][2], m[2][1]);
    for (int c = 0; c < 3; ++c)
        m[3][c] = translated[c];
    return *this;
}

Matrix4 Matrix4Multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
    return out;
}
