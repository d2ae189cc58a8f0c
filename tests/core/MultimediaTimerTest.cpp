/*
 * Runs MultimediaTimer against the real clock and checks its two promises: OnTimer is called once
 * per period while the timer runs, and nothing is left behind afterwards. A successful Start holds
 * one timer period request and one timer event; Stop, destruction or a failed Start must give them
 * back, which the fixture verifies by counting before and after each test. CountingTimer records
 * the calls in atomics, as they arrive on another thread. The last tests start and stop at
 * shifting moments to catch calls that outlast Stop.
 */
#include "core/MultimediaTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/win32/MultimediaTimer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class CountingTimer : public MultimediaTimer
{
public:
    // Stops here and not just in the base destructor: by then the members used by OnTimer would be
    // gone and the override no longer in effect.
    ~CountingTimer() override { Stop(); }

    void OnTimer() override
    {
        // exchange returns the old value, so true means another call is still inside.
        if (mInside.exchange(true))
            mOverlapped = true;
        if (mCalls == 0)
            mFirstCall = Clock::now();
        if (mWork.count() > 0)
            std::this_thread::sleep_for(mWork);
        // Counted after mFirstCall is written, so a thread that has seen a count of 1 can read the
        // time. mInside is cleared last, so that false after Stop means no call is in progress.
        ++mCalls;
        mInside = false;
    }

    // Waits until OnTimer has been called `calls` times; false on timeout.
    bool WaitForCalls(int calls, std::chrono::milliseconds timeout = 60s) const
    {
        // The count runs from the timer's creation, not from this call, so callers waiting for
        // further calls add to a count they have read. The long limit only ends a hang.
        const auto until = Clock::now() + timeout;
        while (mCalls.load() < calls) {
            if (Clock::now() > until)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::atomic<int> mCalls{0};
    std::atomic<bool> mInside{false};
    std::atomic<bool> mOverlapped{false};
    // Not atomic, though OnTimer reads it on the timer's thread: set it before Start.
    std::chrono::microseconds mWork{0};
    Clock::time_point mFirstCall;
};

class MultimediaTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comparing with these starting values instead of zero keeps requests and events that
        // already exist out of the result.
        mBaseRequests = CountTimerPeriodRequests();
        mBaseEvents = CountTimerEvents();
    }
    void TearDown() override
    {
        EXPECT_EQ(CountTimerPeriodRequests(), mBaseRequests);
        EXPECT_EQ(CountTimerEvents(), mBaseEvents);
    }
    DWORD mBaseRequests = 0;
    DWORD mBaseEvents = 0;
};

TEST_F(MultimediaTimerTest, StartCallsOnTimerEveryPeriodUntilStop)
{
    CountingTimer timer;
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetResolution(), 0u);
    EXPECT_EQ(timer.GetTimerId(), 0u);

    // Taken before Start, so the measured time can only come out longer than the real wait. The
    // limits below allow 1 ms less than one and two periods of 200 ms.
    const auto started = Clock::now();
    ASSERT_TRUE(timer.Start(200));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetResolution(), 180u);
    EXPECT_NE(timer.GetTimerId(), 0u);
    EXPECT_EQ(CountTimerPeriodRequests(), mBaseRequests + 1);
    EXPECT_EQ(CountTimerEvents(), mBaseEvents + 1);

    ASSERT_TRUE(timer.WaitForCalls(2));
    // The first call comes one period after the start, never earlier.
    EXPECT_GE(timer.mFirstCall - started, 199ms);
    EXPECT_GE(Clock::now() - started, 399ms);

    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetResolution(), 0u);
    EXPECT_EQ(timer.GetTimerId(), 0u);
    EXPECT_FALSE(timer.mOverlapped);
}

TEST_F(MultimediaTimerTest, ResolutionLeavesATenthOfTheDelay)
{
    struct Case
    {
        uint32_t mDelay;
        bool mStarts;
        uint32_t mResolution; // after Start
    };
    // The resolution is the delay less a tenth, in whole numbers: 200 - 20 = 180, 999 - 99 = 900,
    // and 9 - 0 = 9, because a tenth of anything below 10 rounds down to 0.
    const Case cases[] = {
        {200, true, 180},
        {10, true, 9},
        {9, true, 9},
        {5, true, 5},
        {1, true, 1},
        {1000, true, 900},
        {999, true, 900},
        // No resolution 0 exists.
        {0, false, 0},
        // Resolution 1800000 is beyond what the system grants; it is kept.
        {2000000, false, 1800000},
        // Resolution 945000 is granted, but no event has such a period: the
        // request is withdrawn again.
        {1050000, false, 945000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mDelay);
        MultimediaTimer timer;
        EXPECT_EQ(timer.Start(c.mDelay), c.mStarts);
        EXPECT_EQ(timer.IsRunning(), c.mStarts);
        EXPECT_EQ(timer.GetResolution(), c.mResolution);
        // A failed Start leaves no request open, though GetResolution still reports the value it
        // tried. Stop then succeeds as well.
        EXPECT_EQ(CountTimerPeriodRequests(), mBaseRequests + (c.mStarts ? 1 : 0));
        EXPECT_TRUE(timer.Stop());
        EXPECT_EQ(CountTimerPeriodRequests(), mBaseRequests);
    }
}

TEST_F(MultimediaTimerTest, SecondStartFailsAndTheFirstKeepsRunning)
{
    CountingTimer timer;
    ASSERT_TRUE(timer.Start(5));
    const uint32_t id = timer.GetTimerId();
    // Had this call taken effect, the resolution would read 7 instead of 5. Two more calls after
    // it show that the first event is still alive.
    EXPECT_FALSE(timer.Start(7));
    EXPECT_EQ(timer.GetTimerId(), id);
    EXPECT_EQ(timer.GetResolution(), 5u);
    EXPECT_EQ(CountTimerEvents(), mBaseEvents + 1);
    const int calls = timer.mCalls;
    EXPECT_TRUE(timer.WaitForCalls(calls + 2));
    EXPECT_TRUE(timer.Stop());
}

TEST_F(MultimediaTimerTest, StopOfAStoppedTimerSucceedsAndDoesNothing)
{
    MultimediaTimer timer;
    EXPECT_TRUE(timer.Stop());
    EXPECT_TRUE(timer.Stop());
    ASSERT_TRUE(timer.Start(3));
    EXPECT_TRUE(timer.Stop());
    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(MultimediaTimerTest, DestroyingARunningTimerStopsIt)
{
    {
        // The base class is used on purpose: CountingTimer calls Stop in its own destructor, which
        // would hide whether the base one does.
        MultimediaTimer timer;
        ASSERT_TRUE(timer.Start(2));
        EXPECT_EQ(CountTimerEvents(), mBaseEvents + 1);
    }
    // TearDown checks that the request was withdrawn and the event killed.
}

TEST_F(MultimediaTimerTest, StoppedTimerCanStartAgain)
{
    CountingTimer timer;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(timer.Start(2));
        // mCalls is not reset by Start, so each round waits for one call more than it has seen.
        const int before = timer.mCalls;
        EXPECT_TRUE(timer.WaitForCalls(before + 1));
        EXPECT_TRUE(timer.Stop());
    }
}

TEST_F(MultimediaTimerTest, FailedEventWithdrawsTheResolutionRequest)
{
    // Use up every timer event of the system.
    std::vector<MMRESULT> events;
    for (;;) {
        // The long period and empty callback keep these events idle; they only occupy places until
        // the system returns 0 for the next one.
        const MMRESULT id = timeSetEvent(1000, 0, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}, 0,
                                         TIME_PERIODIC);
        if (id == 0)
            break;
        events.push_back(id);
    }
    ASSERT_FALSE(events.empty());
    MultimediaTimer timer;
    EXPECT_FALSE(timer.Start(200));
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(CountTimerPeriodRequests(), mBaseRequests);
    // Gives the places back; otherwise TearDown would find extra events and later tests could not
    // start a timer.
    for (MMRESULT id : events)
        EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
}

TEST_F(MultimediaTimerTest, NoCallRunsOrStartsAfterStopInAStartStopStorm)
{
    // A fixed seed repeats the same waits and workloads on each run.
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        auto timer = std::make_unique<CountingTimer>();
        timer->mWork = std::chrono::microseconds(random() % 400);
        ASSERT_TRUE(timer->Start(1));
        // Waits of 0 to 2.499 ms against a period of 1 ms and work of up to 0.399 ms let Stop fall
        // before the first call, during a call or between two.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2500));
        EXPECT_TRUE(timer->Stop());
        ASSERT_FALSE(timer->mInside) << "round " << round;
        const int calls = timer->mCalls;
        // Only rounds 0, 50, 100, 150, 200 and 250 pay for the extra wait. Its 5 ms span five
        // periods, enough for a late call to change the count.
        if (round % 50 == 0) {
            std::this_thread::sleep_for(5ms);
            ASSERT_EQ(timer->mCalls, calls) << "round " << round;
        }
        // Destroyed right after Stop, as the repaint timer's owner does.
        timer.reset();
    }
}

TEST_F(MultimediaTimerTest, ReusedTimerObjectInAStorm)
{
    CountingTimer timer;
    timer.mWork = 200us;
    int total = 0;
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(timer.Start(1));
        // Steps through 0 to 1.8 ms in 0.3 ms strides, so Stop meets the 1 ms period at different
        // points.
        std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 300));
        EXPECT_TRUE(timer.Stop());
        ASSERT_FALSE(timer.mInside);
        total = timer.mCalls;
    }
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(timer.mCalls, total);
    // Nothing resets this flag between rounds, so one overlap in any of the 200 is still visible
    // here.
    EXPECT_FALSE(timer.mOverlapped);
    // Without a single call the checks above would pass while proving nothing.
    EXPECT_GT(total, 0);
}

} // namespace
