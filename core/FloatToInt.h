// Float to integer conversions that do not depend on the processor's
// rounding mode (truncation) or that follow it (rounding).
#pragma once

#include <cstdint>

// f truncated toward zero, taken from the bits of f. Values beyond the int
// range saturate; NaN gives 0.
int FloatToIntTruncate(float f);

// f rounded to the nearest integer in the current rounding mode (halves to
// even by default). Values beyond the int range saturate; NaN gives 0.
int RoundToInt(float f);
