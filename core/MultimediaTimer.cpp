#include "core/MultimediaTimer.h"

#include <mutex>

#include "platform/win32/MultimediaTimer.h"

namespace {

// The timer whose OnTimer the callback calls; null when none runs.
MultimediaTimer* gActiveTimer = nullptr;

// Held by the callback while it calls OnTimer, and by Start and Stop while
// they change gActiveTimer: once Stop has cleared the pointer, no OnTimer
// call of any timer thread is under way or can begin. Recursive so that an
// OnTimer may stop its own timer.
std::recursive_mutex gTimerCallLock;

void TimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    // A tick that meets Start or Stop in progress is dropped rather than
    // waited for, so a timer thread never blocks on the main thread.
    std::unique_lock lock(gTimerCallLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    if (MultimediaTimer* timer = gActiveTimer)
        timer->OnTimer();
}

void SetActiveTimer(MultimediaTimer* timer)
{
    std::lock_guard lock(gTimerCallLock);
    gActiveTimer = timer;
}

} // namespace

MultimediaTimer::MultimediaTimer()
    : mResolution(0), mTimerId(0), mRunning(false)
{
}

MultimediaTimer::~MultimediaTimer()
{
    if (mRunning)
        Stop();
}

void MultimediaTimer::OnTimer()
{
}

bool MultimediaTimer::Start(uint32_t delay)
{
    if (mRunning)
        return false;

    // A tenth of the delay (taken with the single-precision 0.1, the product
    // kept exact and truncated) is left as slack in the requested resolution.
    const double slack = static_cast<double>(delay) * static_cast<double>(0.1f);
    const uint32_t resolution = delay - static_cast<uint32_t>(slack);
    mResolution = resolution;
    if (timeBeginPeriod(resolution) != TIMERR_NOERROR)
        return false;

    const MMRESULT id = timeSetEvent(delay, 0, TimerCallback, 0, TIME_PERIODIC);
    if (id == 0) {
        timeEndPeriod(resolution);
        return false;
    }
    mTimerId = id;
    SetActiveTimer(this);
    mRunning = true;
    return true;
}

bool MultimediaTimer::Stop()
{
    if (!mRunning)
        return true;

    bool result = true;
    if (timeEndPeriod(mResolution) != TIMERR_NOERROR)
        result = false;
    // Cleared before the event is killed, so a tick in between does nothing.
    SetActiveTimer(nullptr);
    if (timeKillEvent(mTimerId) != TIMERR_NOERROR)
        result = false;
    mRunning = false;
    mTimerId = 0;
    mResolution = 0;
    return result;
}
