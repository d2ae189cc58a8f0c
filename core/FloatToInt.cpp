/*
 * Converts floats to int with defined results for NaN and out-of-range input, one function by
 * shifting the mantissa bits and the other through the library's rounding.
 */
#include "core/FloatToInt.h"

#include <bit>
#include <climits>
#include <cmath>

int FloatToIntTruncate(float f)
{
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const bool negative = (bits >> 31) != 0;

    // The mantissa counts units of 2^(exponent - 150). For 5.75 the exponent is 129, so 0xB80000
    // shifted right by 21 gives 5.
    const int shift = 150 - exponent;
    if (shift > 24)
        return 0;  // |f| < 1, zero and denormals
    if (shift >= 0)
    {
        const int magnitude = static_cast<int>(mantissa >> shift);
        return negative ? -magnitude : magnitude;
    }
    // |f| >= 2^24: shift left instead while the result fits, else saturate.
    if (exponent == 0xFF && (bits & 0x7FFFFF) != 0)
        return 0;  // NaN
    if (-shift <= 7)
    {
        const int64_t magnitude = static_cast<int64_t>(mantissa) << -shift;  // below 2^31
        return static_cast<int>(negative ? -magnitude : magnitude);
    }
    return negative ? INT_MIN : INT_MAX;
}

int RoundToInt(float f)
{
    if (std::isnan(f))
        return 0;
    const float rounded = std::nearbyint(f);
    // INT_MAX has no exact float, so the upper test is against 2^31 itself; -2^31 is exact and
    // still converts.
    if (rounded >= 2147483648.0f)
        return INT_MAX;
    if (rounded < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(rounded);
}
