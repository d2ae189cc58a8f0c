// The game clock: real time between frames and the game time that stands
// still while the game is paused. All times are single-precision seconds.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

class Clock
{
public:
    Clock();
    virtual ~Clock();

    // Advances the clock by one frame.
    void Tick();

    float mLastRealTime;
    float mRealStep;
    float mGameTime;
    float mGameStep;
    bool mPaused;
    float mSpeed;

private:
    // The reading behind mLastRealTime, in whole milliseconds since the
    // program started; the steps come from these so they keep full
    // millisecond resolution however long the program runs.
    uint64_t mLastMilliseconds;
};

// Real seconds since the program started.
float GetRealTime();

// Milliseconds since the program started, from the platform's 32-bit
// counter extended past its wrap: it never goes backwards.
uint64_t GetRealMilliseconds();
