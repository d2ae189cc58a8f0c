/*
 * Implements 3x3 algebra for row vectors together with a binary and a text form. An inverse is put
 * together by the caller: the adjugate scaled by one over the determinant. Rotations built by
 * SetRotation are applied by MultiplyVectorMatrix3 and undone by MultiplyMatrix3Vector, so
 * swapping the two reverses the turn. Both stream forms go row by row through the float helpers,
 * and writer and reader must keep the same order.
 */
#include "core/Matrix3.h"

#include "core/MathStream.h"
#include "core/Quat.h"

float Matrix3::Determinant() const
{
    // Expands along row 0. A diagonal matrix of 2, 3, 4 gives 2 * (3 * 4) = 24.
    return m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) - m[0][1] * (m[2][2] * m[1][0] - m[1][2] * m[2][0]) +
           m[0][2] * (m[2][1] * m[1][0] - m[1][1] * m[2][0]);
}

// The product of a matrix and its adjugate is the determinant times the identity: diagonal 2, 3, 4
// gives diagonal 12, 8, 6, and each pair multiplies to 24.
Matrix3& Matrix3::GetAdjugate(Matrix3& out) const
{
    // Built in a temporary so that out may be this matrix.
    const Matrix3 adj(m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
                      m[0][1] * m[1][2] - m[0][2] * m[1][1],
                      m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
                      m[0][2] * m[1][0] - m[0][0] * m[1][2],
                      m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
                      m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    out = adj;
    return out;
}

Matrix3& Matrix3::SetRotation(const Quat& q)
{
    // Dividing by the squared length lets q have any length but zero. For (0, 0, 1, 1), a quarter
    // turn about z, e is 2 / 2 = 1, so row 0 becomes (0, 1, 0) and row 1 (-1, 0, 0): x turns to y.
    const float e = 2.0f / (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    m[0][0] = 1.0f - e * (q.y * q.y + q.z * q.z);
    m[0][1] = e * (q.x * q.y + q.w * q.z);
    m[0][2] = e * (q.x * q.z - q.w * q.y);
    m[1][0] = e * (q.x * q.y - q.w * q.z);
    m[1][1] = 1.0f - e * (q.x * q.x + q.z * q.z);
    m[1][2] = e * (q.y * q.z + q.w * q.x);
    m[2][0] = e * (q.x * q.z + q.w * q.y);
    m[2][1] = e * (q.y * q.z - q.w * q.x);
    m[2][2] = 1.0f - e * (q.x * q.x + q.y * q.y);
    return *this;
}

Vector3 MultiplyVectorMatrix3(const Vector3& v, const Matrix3& M)
{
    return {v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0],
            v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1],
            v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2]};
}

Vector3 MultiplyMatrix3Vector(const Matrix3& M, const Vector3& v)
{
    return {M.m[0][0] * v.x + M.m[0][1] * v.y + M.m[0][2] * v.z,
            M.m[1][0] * v.x + M.m[1][1] * v.y + M.m[1][2] * v.z,
            M.m[2][0] * v.x + M.m[2][1] * v.y + M.m[2][2] * v.z};
}

Matrix3 ScaleMatrix3(float s, const Matrix3& M)
{
    Matrix3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = s * M.m[r][c];
    return out;
}

std::ostream& WriteMatrix3Binary(std::ostream& out, const Matrix3& M)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            WriteFloatBinary(out, M.m[r][c]);
    return out;
}

// When the input ends early, the elements already read keep their new values and the rest their
// old ones, so test the stream before using M.
std::istream& ReadMatrix3Binary(std::istream& in, Matrix3& M)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ReadFloatBinary(in, M.m[r][c]);
    return in;
}

std::ostream& operator<<(std::ostream& out, const Matrix3& M)
{
    out << '[';
    for (int r = 0; r < 3; ++r)
    {
        out << '<';
        WriteFloatText(out, M.m[r][0]) << ',';
        WriteFloatText(out, M.m[r][1]) << ',';
        // The last row closes the outer bracket instead of adding a comma; the identity reads
        // "[<1,0,0>,<0,1,0>,<0,0,1>]".
        WriteFloatText(out, M.m[r][2]) << (r < 2 ? ">," : ">]");
    }
    return out;
}

std::istream& operator>>(std::istream& in, Matrix3& M)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ReadFloatLenient(in, M.m[r][c]);
    // The number reads skip the separators in front of each number, but nothing follows the final
    // ">]". It is taken here, if present, so that it does not stay in front of the next item.
    ConsumeChar(in, '>');
    return ConsumeChar(in, ']');
}
