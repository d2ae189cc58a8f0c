// Debugger output: each log line is also sent here.
#pragma once

#include "platform/win32/WinTypes.h"

// Writes the text to standard error, or drops it when the environment
// variable BRANNOCH_QUIET_DEBUG is set (tests that log a lot set it).
void OutputDebugStringA(LPCSTR text);

// Redirects the debugger output (tests record the lines); null restores stderr.
using DebugOutputSink = void (*)(const char* text);
void SetDebugOutputSink(DebugOutputSink sink);
