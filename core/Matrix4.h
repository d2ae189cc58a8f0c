// A full 4x4 matrix in the row-vector convention: a point is the row
// (x, y, z, 1) multiplied from the left, the translation sits in row 3.
#pragma once

#include <array>

#include "core/Vector3.h"

class Transform;

class Matrix4
{
public:
    // The identity.
    constexpr Matrix4()
        : m{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}
    {
    }
    constexpr Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                      float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
    {
    }
    // Rows (X, 0), (Y, 0), (Z, 0), (T, 1).
    explicit Matrix4(const Transform& t);

    // v M; nothing is divided by the resulting w.
    std::array<float, 4> TransformVector4(const std::array<float, 4>& v) const;
    // The first three components of (p, 1) M; the fourth column is unused.
    Vector3 TransformPoint(const Vector3& p) const;
    // Inverts a matrix whose upper 3x3 part is a rotation: transposes it and
    // turns the translation back. The fourth column is kept.
    Matrix4& InvertRigid();

    float m[4][4];
};

// a * b: apply a, then b.
Matrix4 Matrix4Multiply(const Matrix4& a, const Matrix4& b);
inline Matrix4 operator*(const Matrix4& a, const Matrix4& b) { return Matrix4Multiply(a, b); }
