// The calling thread's processor time: steadier than the wall clock on a
// busy machine, where other processes take the core between two readings.
#pragma once

#include <time.h>

namespace bench {

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace bench
