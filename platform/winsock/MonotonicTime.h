// Whole seconds for link silence, keep-alives and other network time-outs.
// They come from a monotonic clock, never the calendar, so that a clock
// change cannot close every link at once; tests inject their own source.
#pragma once

#include <cstdint>

int64_t MonotonicSeconds();

// Tests replace the clock: the source returns seconds. Null restores the
// steady clock.
using SecondsSource = int64_t (*)();
void SetSecondsSource(SecondsSource source);
