#include "screens/OverlayRepaintTimer.h"

#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "platform/ddraw/PageLock.h"

OverlayRepaintTimer::OverlayRepaintTimer() : mSource(nullptr), mRepaints(0) {}

OverlayRepaintTimer::~OverlayRepaintTimer()
{
    // Before the members go: no tick may run on a half-destroyed timer.
    Stop();
}

bool OverlayRepaintTimer::Start(int periodMs, Surface* source)
{
    if (IsRunning() || periodMs <= 0)
        return false;
    // Set before the timer thread exists; starting it publishes the value.
    mSource = source;
    if (!MultimediaTimer::Start(static_cast<uint32_t>(periodMs))) {
        mSource = nullptr;
        return false;
    }
    return true;
}

bool OverlayRepaintTimer::Stop()
{
    // Once the base has stopped, no tick is under way or can begin.
    const bool result = MultimediaTimer::Stop();
    mSource = nullptr;
    return result;
}

void OverlayRepaintTimer::OnTimer()
{
    Surface* source = mSource;
    if (source == nullptr)
        return;
    RepaintPages(source);
    mRepaints.fetch_add(1);
}

bool OverlayRepaintTimer::RepaintPages(Surface* source)
{
    if (source == nullptr)
        return false;
    // Only the pages' memory is written here; on the timer thread the
    // display notes that the front page changed and the main thread
    // presents it.
    PageLock pages(gRenderer.mFrontBuffer.mSurface);
    const bool front = source->BlitFastClip(&gRenderer.mFrontBuffer, 0, 0, nullptr);
    const bool back = source->BlitFastClip(&gRenderer.mBackBuffer, 0, 0, nullptr);
    return front && back;
}

bool OverlayRepaintTimer::PresentChanges()
{
    return PresentPendingPages(gRenderer.mFrontBuffer.mSurface);
}
