/*
 * Exercises a repaint timer against a real full-screen renderer: the timer copies a picture onto
 * the pages from its own thread, while presenting stays with the main thread. The fixture blackens
 * both pages and builds the picture. Each test starts timers, waits by polling the repaint count,
 * stops them, then inspects pixels, frame counts and leftover timer events. Timers must be gone
 * before teardown, because they work on the fixture's picture and pages.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "common/renderer/Surface.h"
#include "platform/sdl/Present.h"
#include "platform/win32/MultimediaTimer.h"
#include "renderer/RendererTestSupport.h"
#include "screens/OverlayRepaintTimer.h"

namespace {

using renderer_test::AllPixels;
using renderer_test::MakeWindow;
using renderer_test::RendererTest;

// Differs from the 0 used for the black pages, so a page holding this value must have been
// repainted.
constexpr uint16_t kPicture = 0x1234;

bool NoCallback(int, int)
{
    return true;
}
bool NoDestroyCallback()
{
    return true;
}

// Waits (bounded) until the timer repainted the given number of times.
bool WaitForRepaints(const OverlayRepaintTimer& timer, uint32_t count)
{
    // The deadline turns a timer that never ticks into a false result instead of a hung test run.
    // The steady clock keeps the limit unaffected by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (timer.RepaintCount() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A full-screen 640 x 480 16-bit display with black pages, and the picture
// to keep on them.
class RepaintTimerTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        HWND window = MakeWindow(640, 480);
        ASSERT_TRUE(gRenderer.Initialize(0, window, NoCallback, NoDestroyCallback));
        ASSERT_TRUE(gRenderer.Fullscreen(640, 480, 16));
        ASSERT_TRUE(gRenderer.mBackBuffer.Fill(nullptr, 0));
        ASSERT_TRUE(gRenderer.mFrontBuffer.Fill(nullptr, 0));
        mPicture = new Surface;
        ASSERT_TRUE(mPicture->Init(640, 480));
        ASSERT_TRUE(mPicture->Fill(nullptr, kPicture));
    }
    void TearDown() override
    {
        // Runs after the test body, when its local timers are already destroyed, so no tick can
        // still be reading the picture. If setup stopped before creating it, the pointer is null
        // and the delete does nothing.
        delete mPicture;
        EXPECT_EQ(CountTimerEvents(), 0u) << "a timer outlived the test";
        RendererTest::TearDown();
    }

    Surface* mPicture = nullptr;
};

TEST_F(RepaintTimerTest, KeepsThePictureOnBothPagesAndPresentsOnlyOnTheMainThread)
{
    OverlayRepaintTimer timer;
    const unsigned long framesBefore = PresentFrameCount();
    ASSERT_TRUE(timer.Start(2, mPicture));
    // A timer that is already running refuses a second start and keeps going, as the wait below
    // relies on.
    EXPECT_FALSE(timer.Start(2, mPicture));
    ASSERT_TRUE(WaitForRepaints(timer, 2));
    ASSERT_TRUE(timer.Stop());
    const uint32_t repaints = timer.RepaintCount();

    // The timer thread wrote the pages but presented nothing itself.
    EXPECT_EQ(PresentFrameCount(), framesBefore);
    // However many repaints took place, they add up to one pending change: the first call presents
    // one frame, and the second finds nothing new and leaves the count alone.
    EXPECT_TRUE(OverlayRepaintTimer::PresentChanges());
    EXPECT_EQ(PresentFrameCount(), framesBefore + 1);
    EXPECT_FALSE(OverlayRepaintTimer::PresentChanges());
    EXPECT_EQ(PresentFrameCount(), framesBefore + 1);

    EXPECT_TRUE(AllPixels(gRenderer.mBackBuffer, kPicture));
    EXPECT_TRUE(AllPixels(gRenderer.mFrontBuffer, kPicture));
    // Stopped means stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The 10 ms pause covers five 2 ms periods, so a timer still ticking would have raised the
    // count.
    EXPECT_EQ(timer.RepaintCount(), repaints);
    EXPECT_EQ(CountTimerEvents(), 0u);
}

TEST_F(RepaintTimerTest, WithoutAPictureNothingIsWritten)
{
    OverlayRepaintTimer timer;
    // Starting without a picture succeeds, but its ticks are not counted as repaints.
    ASSERT_TRUE(timer.Start(1, nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    timer.Stop();
    EXPECT_EQ(timer.RepaintCount(), 0u);
    EXPECT_FALSE(OverlayRepaintTimer::PresentChanges());
    EXPECT_TRUE(AllPixels(gRenderer.mFrontBuffer, 0));
    // Zero and negative periods are refused even though a picture is supplied.
    EXPECT_FALSE(timer.Start(0, mPicture));
    EXPECT_FALSE(timer.Start(-5, mPicture));
}

TEST_F(RepaintTimerTest, StartStopStormBesideTheMainThreadsPresentation)
{
    // Timers come and go while the main thread flips, presents and draws
    // nothing else, as while a mission unloads; every path must stop the
    // timer (destructor included) and no tick may meet a page half-written.
    for (int i = 0; i < 120; ++i) {
        auto* timer = new OverlayRepaintTimer;
        ASSERT_TRUE(timer->Start(1, mPicture)) << i;
        // Every fourth timer is sure of time to repaint; the others may be stopped before their
        // first tick.
        if (i % 4 == 0)
            WaitForRepaints(*timer, 1);
        if (i % 3 == 0)
            gRenderer.Flip();
        OverlayRepaintTimer::PresentChanges();
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 5)));
        // Odd rounds leave the stopping to the destructor. Round 3, for instance, flips, sleeps
        // 300 microseconds and deletes a running timer.
        if (i % 2 == 0)
            timer->Stop();
        delete timer;
        EXPECT_EQ(CountTimerEvents(), 0u) << i;
    }
    EXPECT_EQ(CountTimerPeriodRequests(), 0u);
    OverlayRepaintTimer::PresentChanges();
    EXPECT_TRUE(AllPixels(gRenderer.mFrontBuffer, kPicture));
}

} // namespace
