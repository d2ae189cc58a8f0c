/*
 * Answers from an injected seconds source when one is set, otherwise from the steady clock.
 */
#include "platform/winsock/MonotonicTime.h"

#include <atomic>

#include "platform/win32/TimeFunctions.h"

namespace {
std::atomic<SecondsSource> gSecondsSource{nullptr};
} // namespace

int64_t MonotonicSeconds()
{
    // Loaded once into a local, so a concurrent reset cannot lead to a call through null.
    if (SecondsSource source = gSecondsSource.load())
        return source();
    return static_cast<int64_t>(ScaledSteadyMilliseconds() / 1000);
}

void SetSecondsSource(SecondsSource source)
{
    gSecondsSource.store(source);
}
