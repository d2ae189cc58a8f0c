#include "core/LogLevel.h"

#include <atomic>

namespace {
// Beside the one log (gLogStream); 0 until the options are read.
std::atomic<int> gLogLevel{0};
} // namespace

void SetLogLevel(int level)
{
    gLogLevel.store(level, std::memory_order_relaxed);
}

int GetLogLevel()
{
    return gLogLevel.load(std::memory_order_relaxed);
}
