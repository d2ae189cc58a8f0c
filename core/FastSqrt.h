// Table-driven square roots used by nearly every length, distance and
// normalisation. A 1024-entry table indexed by the exponent's parity and the
// top nine mantissa bits gives a seed that Newton steps refine: one step for
// FastSqrt, two for FastInvSqrt.
#pragma once

#include <bit>
#include <cstdint>

extern uint32_t InvSqrtTable[1024];
extern uint32_t SqrtTable[1024];
extern bool SqrtTablesBuilt;

// Builds both tables once; later calls do nothing.
void InitSqrtTables();

namespace fastsqrt {
inline constexpr uint32_t kMantissaSeedMask = 0x7FE000;
inline constexpr uint32_t kExponentMask = 0x7F800000;
// 2^-46: below this FastSqrt gives 0.
inline constexpr uint32_t kSqrtThresholdBits = 0x28800000;
} // namespace fastsqrt

// About 1/sqrt(x) for x > 0; 0 gives a large finite value (about 2.93e19), so
// scaling a zero vector by it leaves the zero vector. The sign is ignored.
// Inline: the hot lengths and normalisations of every tick call it.
inline float FastInvSqrt(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t index = (bits >> 14) & 0x3FF;
    const uint32_t exponent = ((0xBE000000u - (bits & fastsqrt::kExponentMask)) >> 1) & fastsqrt::kExponentMask;
    const double y0 = std::bit_cast<float>(exponent | InvSqrtTable[index]);
    const double xd = x;
    const double y1 = 0.5 * y0 * (3.0 - xd * (y0 * y0));
    const double y2 = 0.5 * y1 * (3.0 - xd * (y1 * y1));
    return static_cast<float>(y2);
}

// About sqrt(x), relative error below 6e-6; 0 for x below 2^-46, negative
// values and NaN.
inline float FastSqrt(float x)
{
    // Written so that NaN fails the test as well.
    if (!(x >= std::bit_cast<float>(fastsqrt::kSqrtThresholdBits)))
        return 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t index = (bits >> 14) & 0x3FF;
    const uint32_t exponent = (((bits & fastsqrt::kExponentMask) + 0x3F800000u) >> 1) & fastsqrt::kExponentMask;
    const double y0 = std::bit_cast<float>(exponent | SqrtTable[index]);
    return static_cast<float>(0.5 * y0 * (3.0 - (y0 * y0) / x));
}
