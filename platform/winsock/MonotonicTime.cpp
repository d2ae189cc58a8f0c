#include "platform/winsock/MonotonicTime.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<SecondsSource> gSecondsSource{nullptr};
} // namespace

int64_t MonotonicSeconds()
{
    if (SecondsSource source = gSecondsSource.load())
        return source();
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

void SetSecondsSource(SecondsSource source)
{
    gSecondsSource.store(source);
}
