/*
 * Reaches the display behind a surface, to hold its page mutex for a PageLock's lifetime or to
 * present a pending primary; without a display, neither happens.
 */
#include "platform/ddraw/PageLock.h"

#include "platform/ddraw/DisplayState.h"
#include "platform/ddraw/MemorySurface.h"

namespace {

DisplayState* DisplayOf(IDirectDrawSurface* page)
{
    MemorySurface* surface = page != nullptr ? MemorySurface::From(page) : nullptr;
    return surface != nullptr ? surface->Display().get() : nullptr;
}

} // namespace

PageLock::PageLock(IDirectDrawSurface* page) : mMutex(nullptr)
{
    if (DisplayState* display = DisplayOf(page)) {
        // Recursive, so a thread already holding it can lock again.
        mMutex = &display->PageMutex();
        mMutex->lock();
    }
}

PageLock::~PageLock()
{
    if (mMutex != nullptr)
        mMutex->unlock();
}

bool PresentPendingPages(IDirectDrawSurface* page)
{
    DisplayState* display = DisplayOf(page);
    return display != nullptr && display->PresentPendingPrimary();
}
