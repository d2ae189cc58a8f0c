// Measures a wall-clock interval in milliseconds and reports it as one log
// line.
#pragma once

#include <cstdint>

class Stopwatch
{
public:
    Stopwatch();

    // Sets both the start and the stop time to now.
    void Start();
    // Moves the stop time to now; may be called again.
    void Stop();
    // Logs "<name> took <ms> msec.".
    void Report(const char* name) const;

    // Stop minus start, modulo 2^32, so an interval across the wrap of the
    // millisecond counter still comes out right.
    uint32_t GetElapsed() const { return mStop - mStart; }

private:
    uint32_t mStart;
    uint32_t mStop;
};
