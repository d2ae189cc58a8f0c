// Millisecond counters of the platform, from a monotonic clock. Both wrap
// modulo 2^32 as the Windows ones do.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

DWORD GetTickCount();
DWORD timeGetTime();

// Game-time compression for headless test runs: BRANNOCH_TIME_SCALE=N (1 to
// 64) makes the counters above, MonotonicSeconds and Sleep run N times
// faster than real time. 1 when unset or out of range.
int TimeScale();
// Milliseconds of the steady clock since an arbitrary start, scaled.
uint64_t ScaledSteadyMilliseconds();

// Tests replace the clock: the source returns milliseconds. Null restores
// the steady clock.
using MillisecondSource = DWORD (*)();
void SetMillisecondSource(MillisecondSource source);
