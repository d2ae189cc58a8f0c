// An auto-reset event for buffer notifications: Set signals it, and a wait
// that returns because of it clears it again. A signal stays until someone
// waits for it, so a Set before the wait is never lost.
#pragma once

class NotifyEvent
{
public:
    NotifyEvent() = default;
    NotifyEvent(const NotifyEvent&) = delete;
    NotifyEvent& operator=(const NotifyEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits until the event is set and clears it; false after timeoutMs
    // milliseconds (a negative time-out waits without limit).
    bool Wait(int timeoutMs = -1);

    // Waits until one of the events is set, clears it and returns its index
    // (the lowest when several are set); -1 after the time-out. Null entries
    // are skipped.
    static int WaitAny(NotifyEvent* const* events, int count, int timeoutMs = -1);

private:
    bool mSignalled = false;
};
