// A plain 3x3 matrix in the row-vector convention: v' = v M. Used for
// rotation matrices and inertia tensors where no translation is wanted.
#pragma once

#include <istream>
#include <ostream>

#include "core/Vector3.h"

class Quat;

class Matrix3
{
public:
    // The identity.
    constexpr Matrix3() : m{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}} {}
    constexpr Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                      float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
    {
    }

    float Determinant() const;
    // The transposed matrix of cofactors, not divided by the determinant;
    // callers divide and decide what a near-zero determinant means.
    Matrix3& GetAdjugate(Matrix3& out) const;
    // The rotation of q; its length is divided out.
    Matrix3& SetRotation(const Quat& q);

    float m[3][3];
};

// v M = v.x row0 + v.y row1 + v.z row2.
Vector3 MultiplyVectorMatrix3(const Vector3& v, const Matrix3& M);
// M v = (row0.v, row1.v, row2.v); the inverse rotation for a rotation matrix.
Vector3 MultiplyMatrix3Vector(const Matrix3& M, const Vector3& v);
Matrix3 ScaleMatrix3(float s, const Matrix3& M);

// Binary form: nine little-endian 4-byte floats, row by row.
std::ostream& WriteMatrix3Binary(std::ostream& out, const Matrix3& M);
std::istream& ReadMatrix3Binary(std::istream& in, Matrix3& M);

// Text form "[<a,b,c>,<d,e,f>,<g,h,i>]" without blanks.
std::ostream& operator<<(std::ostream& out, const Matrix3& M);
std::istream& operator>>(std::istream& in, Matrix3& M);
