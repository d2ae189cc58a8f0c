// The clock that movie streams time their frames by, in seconds. The real
// one follows the steady clock and sleeps; tests put in one of their own.
#pragma once

class MovieClock
{
public:
    virtual ~MovieClock() = default;
    virtual double Now() = 0;
    // Returns once Now() has reached the time.
    virtual void WaitUntil(double time) = 0;
};

// Replaces the movie clock (null restores the real one); the clock must
// outlive the streams that use it.
void SetMovieClock(MovieClock* clock);
MovieClock& GetMovieClock();
