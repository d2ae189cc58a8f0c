#include "platform/win32/MultimediaTimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct TimerEvent
{
    UINT mId = 0;
    std::chrono::milliseconds mPeriod{0};
    LPTIMECALLBACK mProc = nullptr;
    DWORD_PTR mUser = 0;

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mKilled = false;
    // Written once, before the event is published in the registry.
    std::thread mThread;
};

struct TimerRegistry
{
    std::mutex mMutex;
    std::map<UINT, std::shared_ptr<TimerEvent>> mEvents;
    std::map<UINT, DWORD> mPeriodRequests;
    UINT mNextId = 1;
};

// Never destroyed: a timer left running at exit must not meet a destroyed
// registry (or a joinable std::thread being destroyed).
TimerRegistry& Registry()
{
    static TimerRegistry* registry = new TimerRegistry;
    return *registry;
}

void RunTimerEvent(std::shared_ptr<TimerEvent> event)
{
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + event->mPeriod;
    std::unique_lock lock(event->mMutex);
    for (;;) {
        if (event->mWake.wait_until(lock, due, [&] { return event->mKilled; }))
            return;
        lock.unlock();
        event->mProc(event->mId, 0, event->mUser, 0, 0);
        lock.lock();
        due += event->mPeriod;
        // A tick that is late (a slow callback, a busy machine) is not made
        // up with a burst of calls.
        const auto now = Clock::now();
        if (due < now)
            due = now;
    }
}

} // namespace

MMRESULT timeBeginPeriod(UINT uPeriod)
{
    if (uPeriod < kTimerPeriodMin || uPeriod > kTimerPeriodMax)
        return TIMERR_NOCANDO;
    TimerRegistry& registry = Registry();
    std::lock_guard lock(registry.mMutex);
    ++registry.mPeriodRequests[uPeriod];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod)
{
    TimerRegistry& registry = Registry();
    std::lock_guard lock(registry.mMutex);
    auto it = registry.mPeriodRequests.find(uPeriod);
    if (it == registry.mPeriodRequests.end())
        return TIMERR_NOCANDO;
    if (--it->second == 0)
        registry.mPeriodRequests.erase(it);
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT uDelay, UINT /*uResolution*/, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent)
{
    if (lpTimeProc == nullptr || fuEvent != TIME_PERIODIC)
        return 0;
    if (uDelay < kTimerPeriodMin || uDelay > kTimerPeriodMax)
        return 0;

    TimerRegistry& registry = Registry();
    std::lock_guard lock(registry.mMutex);
    if (registry.mEvents.size() >= kTimerEventLimit)
        return 0;
    // Ids count up, skipping 0 and ids still in use when they wrap.
    while (registry.mNextId == 0 || registry.mEvents.count(registry.mNextId) != 0)
        ++registry.mNextId;
    const UINT id = registry.mNextId++;

    auto event = std::make_shared<TimerEvent>();
    event->mId = id;
    event->mPeriod = std::chrono::milliseconds(uDelay);
    event->mProc = lpTimeProc;
    event->mUser = dwUser;
    try {
        event->mThread = std::thread(RunTimerEvent, event);
    } catch (const std::system_error&) {
        return 0;
    }
    registry.mEvents.emplace(id, std::move(event));
    return id;
}

MMRESULT timeKillEvent(UINT uTimerID)
{
    std::shared_ptr<TimerEvent> event;
    {
        TimerRegistry& registry = Registry();
        std::lock_guard lock(registry.mMutex);
        auto it = registry.mEvents.find(uTimerID);
        if (it == registry.mEvents.end())
            return MMSYSERR_INVALPARAM;
        event = std::move(it->second);
        registry.mEvents.erase(it);
    }
    {
        std::lock_guard lock(event->mMutex);
        event->mKilled = true;
    }
    event->mWake.notify_all();
    if (event->mThread.get_id() == std::this_thread::get_id()) {
        // Killed from its own callback: the thread ends when the callback
        // returns, and keeps the event alive until then.
        event->mThread.detach();
    } else {
        event->mThread.join();
    }
    return TIMERR_NOERROR;
}

DWORD CountTimerPeriodRequests()
{
    TimerRegistry& registry = Registry();
    std::lock_guard lock(registry.mMutex);
    DWORD count = 0;
    for (const auto& [period, requests] : registry.mPeriodRequests)
        count += requests;
    return count;
}

DWORD CountTimerEvents()
{
    TimerRegistry& registry = Registry();
    std::lock_guard lock(registry.mMutex);
    return static_cast<DWORD>(registry.mEvents.size());
}
