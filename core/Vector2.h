// A 2-D point or direction, such as a position on the ground plane.
#pragma once

#include <istream>
#include <ostream>

class Vector2
{
public:
    // Sets no component, like the other plain value types.
    Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    Vector2(const Vector2&) = default;
    Vector2& operator=(const Vector2&) = default;

    float Length() const;
    // Sign of the 2-D cross product x*other.y - y*other.x: 1 when other
    // points to the left of this (x right, y up), -1 to the right, else 0.
    int CrossSign(const Vector2& other) const;

    Vector2& operator+=(const Vector2& v) { x += v.x; y += v.y; return *this; }
    Vector2& operator-=(const Vector2& v) { x -= v.x; y -= v.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }

    float x;
    float y;
};

Vector2 Vector2Subtract(const Vector2& a, const Vector2& b);

// The larger magnitude plus half the smaller: a length estimate without a
// square root.
float ApproximateLength2(const Vector2& v);

inline Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(const Vector2& v) { return {-v.x, -v.y}; }
inline Vector2 operator*(float s, const Vector2& v) { return {s * v.x, s * v.y}; }
inline Vector2 operator*(const Vector2& v, float s) { return {v.x * s, v.y * s}; }
inline bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }

// Binary form: x, y as little-endian 4-byte floats.
std::ostream& WriteVector2(std::ostream& out, const Vector2& v);
std::istream& ReadVector2(std::istream& in, Vector2& v);

// Text form "<x, y>"; the reader skips any separators and leaves unread
// components unchanged at the end of the input.
std::ostream& operator<<(std::ostream& out, const Vector2& v);
std::istream& operator>>(std::istream& in, Vector2& v);
