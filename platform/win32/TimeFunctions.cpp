#include "platform/win32/TimeFunctions.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<MillisecondSource> gSource{nullptr};

DWORD SteadyMilliseconds()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<DWORD>(static_cast<uint64_t>(ms));
}
} // namespace

void SetMillisecondSource(MillisecondSource source)
{
    gSource.store(source);
}

DWORD GetTickCount()
{
    if (MillisecondSource source = gSource.load())
        return source();
    return SteadyMilliseconds();
}

DWORD timeGetTime()
{
    return GetTickCount();
}
