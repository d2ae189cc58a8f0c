#include "core/Clock.h"

#include "platform/win32/TimeFunctions.h"

namespace {

// The counter wraps every 2^32 ms; the difference of two readings taken
// modulo 2^32 is right across the wrap, so the main loop, which reads it
// every frame, never sees time run backwards.
struct RealTimeBase
{
    bool mStarted = false;
    DWORD mLastReading = 0;
    uint64_t mElapsed = 0;
};

RealTimeBase gRealTime;

float MillisecondsToSeconds(uint64_t milliseconds)
{
    return static_cast<float>(static_cast<double>(milliseconds) * 0.001);
}

} // namespace

uint64_t GetRealMilliseconds()
{
    const DWORD now = timeGetTime();
    if (!gRealTime.mStarted) {
        gRealTime.mStarted = true;
        gRealTime.mLastReading = now;
        return 0;
    }
    gRealTime.mElapsed += static_cast<DWORD>(now - gRealTime.mLastReading);
    gRealTime.mLastReading = now;
    return gRealTime.mElapsed;
}

float GetRealTime()
{
    return MillisecondsToSeconds(GetRealMilliseconds());
}

Clock::Clock()
    : mLastRealTime(0.0f), mRealStep(0.0f), mGameTime(0.0f), mGameStep(0.0f), mPaused(false), mSpeed(1.0f),
      mLastMilliseconds(0)
{
    mLastMilliseconds = GetRealMilliseconds();
    mLastRealTime = MillisecondsToSeconds(mLastMilliseconds);
    mGameTime = GetRealTime();
}

Clock::~Clock() = default;

void Clock::Tick()
{
    const uint64_t now = GetRealMilliseconds();
    // Both readings come from the monotonic count, so the step is never
    // negative.
    mRealStep = MillisecondsToSeconds(now - mLastMilliseconds);
    mLastMilliseconds = now;
    mLastRealTime = MillisecondsToSeconds(now);
    if (mPaused) {
        mGameStep = 0.0f;
        return;
    }
    mGameTime = mGameTime + mRealStep;
    mGameStep = mRealStep;
}
