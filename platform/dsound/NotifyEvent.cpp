#include "platform/dsound/NotifyEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
// Events are few and rarely signalled, so one lock and one condition for all
// of them keeps waiting on several at once simple.
std::mutex& EventMutex()
{
    static std::mutex m;
    return m;
}

std::condition_variable& EventCondition()
{
    static std::condition_variable c;
    return c;
}
}

void NotifyEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(EventMutex());
        mSignalled = true;
    }
    EventCondition().notify_all();
}

void NotifyEvent::Reset()
{
    std::lock_guard<std::mutex> lock(EventMutex());
    mSignalled = false;
}

bool NotifyEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(EventMutex());
    return mSignalled;
}

bool NotifyEvent::Wait(int timeoutMs)
{
    NotifyEvent* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

int NotifyEvent::WaitAny(NotifyEvent* const* events, int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(EventMutex());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;)
    {
        for (int i = 0; i < count; ++i)
        {
            if (events[i] && events[i]->mSignalled)
            {
                events[i]->mSignalled = false;
                return i;
            }
        }
        if (timeoutMs < 0)
            EventCondition().wait(lock);
        else if (EventCondition().wait_until(lock, deadline) == std::cv_status::timeout)
        {
            for (int i = 0; i < count; ++i)
            {
                if (events[i] && events[i]->mSignalled)
                {
                    events[i]->mSignalled = false;
                    return i;
                }
            }
            return -1;
        }
    }
}
