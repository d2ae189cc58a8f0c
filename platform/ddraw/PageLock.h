// Access to the display pages from a thread other than the one that draws
// and presents them (a repaint timer): the page lock of the display a
// surface belongs to, and the presentation such a thread leaves pending.
#pragma once

#include <mutex>

#include "platform/ddraw/DDraw.h"

// Holds the page lock of the surface's display while it lives; holds
// nothing for a null surface or one that is not the stand-in's.
class PageLock
{
public:
    explicit PageLock(IDirectDrawSurface* page);
    ~PageLock();

    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;

    bool Held() const { return mMutex != nullptr; }

private:
    std::recursive_mutex* mMutex;
};

// On the presenting thread: shows the primary surface of the surface's
// display when another thread changed it since the last presentation.
// True when it presented.
bool PresentPendingPages(IDirectDrawSurface* page);
