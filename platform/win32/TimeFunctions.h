// Millisecond counters of the platform, from a monotonic clock. Both wrap
// modulo 2^32 as the Windows ones do.
#pragma once

#include "platform/win32/WinTypes.h"

DWORD GetTickCount();
DWORD timeGetTime();

// Tests replace the clock: the source returns milliseconds. Null restores
// the steady clock.
using MillisecondSource = DWORD (*)();
void SetMillisecondSource(MillisecondSource source);
