// Silences the debug output once per fuzz process: a bad input logs a line
// by design, and millions of them would only slow the run.
#pragma once

#include "platform/win32/DebugOutput.h"

namespace fuzzing
{
inline void QuietLog()
{
    static const bool quiet = [] {
        SetDebugOutputSink([](const char*) {});
        return true;
    }();
    (void)quiet;
}
} // namespace fuzzing
