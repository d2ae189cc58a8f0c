// A colour packed as A8R8G8B8, the layout the device and the vertices use.
#pragma once

#include <cstdint>

class Color
{
public:
    constexpr Color() = default;
    explicit constexpr Color(uint32_t value) : mValue(value) {}

    // Each channel is clamped to 0..255 before packing.
    Color& Set(int32_t red, int32_t green, int32_t blue, int32_t alpha);
    Color& SetRed(int32_t red);
    Color& SetGreen(int32_t green);
    Color& SetBlue(int32_t blue);
    Color& SetAlpha(int32_t alpha);

    int Red() const { return static_cast<int>((mValue >> 16) & 0xFF); }
    int Green() const { return static_cast<int>((mValue >> 8) & 0xFF); }
    int Blue() const { return static_cast<int>(mValue & 0xFF); }
    int Alpha() const { return static_cast<int>(mValue >> 24); }

    // Every channel, alpha included, is (this x other) >> 8: white by white
    // gives 254. The result goes to `out` and is returned.
    Color& Modulate(const Color& other, Color& out) const;
    // Red, green and blue times the factor, rounded to nearest (ties to
    // even) and clamped; alpha is copied. The result goes to `out`.
    Color& Scale(float factor, Color& out) const;

    uint32_t mValue = 0;
};

inline bool operator==(const Color& a, const Color& b) { return a.mValue == b.mValue; }
inline bool operator!=(const Color& a, const Color& b) { return a.mValue != b.mValue; }

// The eight named colours (constant so they are usable during start-up).
inline constexpr Color kColorWhite{0xFFFFFFFFu};
inline constexpr Color kColorRed{0xFFFF0000u};
inline constexpr Color kColorGreen{0xFF00FF00u};
inline constexpr Color kColorBlue{0xFF0000FFu};
inline constexpr Color kColorYellow{0xFFFFFF00u};
inline constexpr Color kColorCyan{0xFF00FFFFu};
inline constexpr Color kColorMagenta{0xFFFF00FFu};
inline constexpr Color kColorBlack{0xFF000000u};
