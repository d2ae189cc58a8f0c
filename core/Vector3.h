// A 3-D point or direction. Row-vector convention throughout the math types;
// the cross product is right-handed (X x Y = Z) and Z is the heading axis.
#pragma once

#include <istream>
#include <ostream>

#include "core/FastSqrt.h"

class Quat;
class Transform;

class Vector3
{
public:
    // Sets no component, like the other plain value types.
    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vector3(const Vector3&) = default;
    Vector3& operator=(const Vector3&) = default;

    float Dot(const Vector3& other) const { return x * other.x + y * other.y + z * other.z; }
    Vector3 Cross(const Vector3& other) const
    {
        return {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
    }
    float Length() const { return FastSqrt(x * x + y * y + z * z); }
    // Scales by FastInvSqrt of the squared length; the zero vector stays zero.
    Vector3& Normalize()
    {
        const float scale = FastInvSqrt(x * x + y * y + z * z);
        x *= scale;
        y *= scale;
        z *= scale;
        return *this;
    }

    // The Euler angles of a rotation: x = heading about Z, y = pitch about Y,
    // z = roll about X, in radians.
    Vector3& SetEulerAngles(const Transform& t);
    Vector3& SetEulerAngles(const Quat& q);

    Vector3& operator+=(const Vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3& operator-=(const Vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

    static const Vector3 kXAxis;
    static const Vector3 kYAxis;
    static const Vector3 kZAxis;

    float x;
    float y;
    float z;
};

// Constant-initialised, so they hold their values before any code runs.
inline constexpr Vector3 Vector3::kXAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::kYAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::kZAxis{0.0f, 0.0f, 1.0f};

inline Vector3 Vector3Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Vector3Subtract(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Vector3Scale(float s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }

// A length estimate without a square root (weights 1, 1/4 and 11/32 on
// fixed slots, not on the sorted magnitudes).
float ApproximateLength3(const Vector3& v);

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
inline Vector3 operator*(float s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }
inline Vector3 operator*(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline bool operator==(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Binary form: x, y, z as little-endian 4-byte floats.
std::ostream& WriteVector3(std::ostream& out, const Vector3& v);
std::istream& ReadVector3(std::istream& in, Vector3& v);

// Text form "<x, y, z>"; the reader skips any separators and leaves unread
// components unchanged at the end of the input.
std::ostream& operator<<(std::ostream& out, const Vector3& v);
std::istream& operator>>(std::istream& in, Vector3& v);
