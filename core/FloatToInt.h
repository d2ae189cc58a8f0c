// Float to integer conversions that do not depend on the processor's
// rounding mode (truncation) or that follow it (rounding).
#pragma once

#include <cmath>
#include <cstdint>

// f truncated toward zero, taken from the bits of f. Values beyond the int
// range saturate; NaN gives 0.
int FloatToIntTruncate(float f);

// f rounded to the nearest integer in the current rounding mode (halves to
// even by default). Values beyond the int range saturate; NaN gives 0.
int RoundToInt(float f);

// std::lround of f (halves away from zero) without the library call: the
// integer part, one further from zero when the fraction is a half or more
// (f minus its integer part is exact). Beyond the int range, and for NaN,
// std::lround itself answers.
inline long RoundHalfAway(float f)
{
    if (!(std::fabs(f) < 2147483648.0f))
        return std::lround(f);
    const long whole = static_cast<long>(f);
    const float fraction = f - static_cast<float>(whole);
    if (fraction >= 0.5f)
        return whole + 1;
    if (fraction <= -0.5f)
        return whole - 1;
    return whole;
}
