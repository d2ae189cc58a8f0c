// A periodic timer: OnTimer runs every period on the multimedia-timer thread,
// beside whatever the main thread does. One timer is active at a time; the
// timer callback finds it through a process-wide pointer.
#pragma once

#include <cstdint>

class MultimediaTimer
{
public:
    MultimediaTimer();
    // Stops the timer when it runs. A subclass whose OnTimer uses its own
    // members stops the timer in its own destructor, before they go.
    virtual ~MultimediaTimer();

    MultimediaTimer(const MultimediaTimer&) = delete;
    MultimediaTimer& operator=(const MultimediaTimer&) = delete;

    // Called every period on the timer thread. Does nothing here.
    virtual void OnTimer();

    // Starts the periodic calls with the delay in milliseconds. False when
    // the timer runs already or the system refuses the period or the event.
    bool Start(uint32_t delay);
    // Stops the calls; a call already under way has returned when Stop
    // returns, and none starts afterwards. False when the system reported an
    // error, but the timer is stopped either way.
    bool Stop();

    uint32_t GetResolution() const { return mResolution; }
    uint32_t GetTimerId() const { return mTimerId; }
    bool IsRunning() const { return mRunning; }

private:
    uint32_t mResolution;
    uint32_t mTimerId;
    bool mRunning;
};
