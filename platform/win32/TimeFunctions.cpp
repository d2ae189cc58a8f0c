/*
 * Derives both tick counters from one steady clock, stretched by the environment's factor unless a
 * replacement source is set, and cuts the 64-bit count to 32 bits only at the end.
 */
#include "platform/win32/TimeFunctions.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace {
std::atomic<MillisecondSource> gSource{nullptr};

int ReadTimeScale()
{
    const char* text = std::getenv("BRANNOCH_TIME_SCALE");
    if (text == nullptr)
        return 1;
    char* end = nullptr;
    const long scale = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 64: "8" gives 8, while "8x" and "65" give 1.
    return end != text && *end == '\0' && scale >= 1 && scale <= 64 ? static_cast<int>(scale) : 1;
}
} // namespace

int TimeScale()
{
    static const int scale = ReadTimeScale();
    return scale;
}

uint64_t ScaledSteadyMilliseconds()
{
    using namespace std::chrono;
    const auto now = static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    const int scale = TimeScale();
    if (scale == 1)
        return now;
    // Scaled from the first reading, so the counter starts near real time.
    static const uint64_t start = now;
    // With scale 4, a start of 1000 and a clock at 1250 the result is 1000 + 250 * 4 = 2000.
    return start + (now - start) * static_cast<uint64_t>(scale);
}

void SetMillisecondSource(MillisecondSource source)
{
    gSource.store(source);
}

DWORD GetTickCount()
{
    if (MillisecondSource source = gSource.load())
        return source();
    return static_cast<DWORD>(ScaledSteadyMilliseconds());
}

DWORD timeGetTime()
{
    return GetTickCount();
}
