#include "platform/dshow/MovieClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class SteadyMovieClock : public MovieClock
{
public:
    double Now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void WaitUntil(double time) override
    {
        double wait = time - Now();
        // A frame is never more than a few seconds away; a larger gap means a
        // broken time stamp, which is not worth hanging for.
        if (wait > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait < 5.0 ? wait : 5.0));
    }
};

SteadyMovieClock gSteadyClock;
std::atomic<MovieClock*> gClock{nullptr};
}

void SetMovieClock(MovieClock* clock)
{
    gClock = clock;
}

MovieClock& GetMovieClock()
{
    MovieClock* clock = gClock.load();
    return clock ? *clock : gSteadyClock;
}
