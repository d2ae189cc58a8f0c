#include "platform/win32/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<DebugOutputSink> gSink{nullptr};
}

void SetDebugOutputSink(DebugOutputSink sink)
{
    gSink.store(sink);
}

void OutputDebugStringA(LPCSTR text)
{
    if (text == nullptr)
        return;
    if (DebugOutputSink sink = gSink.load()) {
        sink(text);
        return;
    }
    static const bool quiet = std::getenv("BRANNOCH_QUIET_DEBUG") != nullptr;
    if (!quiet)
        std::fputs(text, stderr);
}
