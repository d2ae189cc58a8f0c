// Keeps one picture on both display pages while the main thread is busy
// (the victory or defeat picture while a mission unloads). Every period the
// timer thread copies the source into the memory of the front and the back
// page, holding the lock the display's presentation takes; the display never
// presents from the timer thread but notes that the front page changed, and
// the main thread shows it with PresentChanges between its long steps.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/MultimediaTimer.h"

class Surface;

class OverlayRepaintTimer : public MultimediaTimer
{
public:
    OverlayRepaintTimer();
    // Stops the timer before the source goes.
    ~OverlayRepaintTimer() override;

    // Stores the source (null: nothing to repaint) and starts the periodic
    // timer; false when the timer runs already or cannot start.
    bool Start(int periodMs, Surface* source);
    // Stops the timer and forgets the source.
    bool Stop();

    // Timer thread: RepaintPages with the source, when one is set.
    void OnTimer() override;
    // The source whole at (0, 0) onto the front page, then the back page,
    // under the display's page lock; false when either copy failed.
    static bool RepaintPages(Surface* source);

    // Main thread only: shows the front page when a repaint changed it
    // since the last presentation; true when it presented.
    static bool PresentChanges();

    // Repaints done so far (for tests and the log).
    uint32_t RepaintCount() const { return mRepaints.load(); }

private:
    Surface* mSource;
    std::atomic<uint32_t> mRepaints;
};
