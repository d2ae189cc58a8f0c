/*
 * Drives the multimedia timer calls the way a program would: it asks for timer periods, starts
 * periodic events and kills them again. A callback runs while the test thread waits, and reports
 * through atomics in a record on the test's stack whose address travels as the user value. That is
 * why an event has to be killed before its record goes out of scope. Tests that look at the
 * numbers of requests or events compare them with the number found on entry, and give back what
 * they took.
 */
#include "platform/win32/MultimediaTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Polls once a millisecond and returns as soon as the count is reached. The count is read before
// the clock, so a value that is already there passes whatever the timeout. The long default only
// bounds a hang; it is not a time anything should take.
bool WaitFor(const std::atomic<int>& value, int atLeast, std::chrono::milliseconds timeout = 60s)
{
    const auto until = Clock::now() + timeout;
    while (value.load() < atLeast) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void Ignore(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

TEST(TimerPeriod, RequestsInRangeAreGrantedAndPairUp)
{
    const DWORD base = CountTimerPeriodRequests();
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(kTimerPeriodMax + 1), TIMERR_NOCANDO);
    EXPECT_EQ(CountTimerPeriodRequests(), base);

    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    // Requests are counted one by one, not per distinct period: 1, the maximum and 1 again add
    // three, and period 1 then has to be ended twice.
    EXPECT_EQ(timeBeginPeriod(kTimerPeriodMax), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(CountTimerPeriodRequests(), base + 3);

    EXPECT_EQ(timeEndPeriod(2), TIMERR_NOCANDO); // never requested
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO); // both withdrawn already
    EXPECT_EQ(timeEndPeriod(kTimerPeriodMax), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(CountTimerPeriodRequests(), base);
}

TEST(TimerEvent, InvalidRequestsGetNoEvent)
{
    struct Case
    {
        const char* mName;
        UINT mDelay;
        LPTIMECALLBACK mProc;
        UINT mFlags;
    };
    // Each row breaks one rule and keeps the others, so a row that gets an event points at the
    // check that let it through.
    const Case cases[] = {
        {"delay 0", 0, Ignore, TIME_PERIODIC},
        {"delay too long", kTimerPeriodMax + 1, Ignore, TIME_PERIODIC},
        {"no callback", 10, nullptr, TIME_PERIODIC},
        {"one-shot", 10, Ignore, TIME_ONESHOT},
        {"unknown flags", 10, Ignore, TIME_PERIODIC | 0x0010},
    };
    const DWORD base = CountTimerEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(timeSetEvent(c.mDelay, 0, c.mProc, 0, c.mFlags), 0u);
    }
    EXPECT_EQ(CountTimerEvents(), base);
    // Zero is what a failed timeSetEvent returns, so it can never name an event to kill.
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
}

struct Record
{
    std::atomic<int> mCalls{0};
    std::atomic<UINT> mId{0};
    // Starts at 99, like mDw1, because the expected value is 0: only a callback that really stored
    // its argument can pass.
    std::atomic<UINT> mMsg{99};
    std::atomic<DWORD_PTR> mDw1{99};
};

TEST(TimerEvent, PeriodicCallbackGetsItsIdAndUserData)
{
    Record record;
    const auto started = Clock::now();
    const MMRESULT id = timeSetEvent(
        10, 0,
        [](UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR) {
            auto* r = reinterpret_cast<Record*>(user);
            r->mId = timerId;
            r->mMsg = msg;
            r->mDw1 = dw1;
            // Counted last, so once the waiting thread sees the third call the id and the
            // arguments are already stored.
            ++r->mCalls;
        },
        reinterpret_cast<DWORD_PTR>(&record), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitFor(record.mCalls, 3));
    // The first call is due one delay after the start, not at once: three calls take 3 * 10 = 30
    // ms, less one for rounding.
    EXPECT_GE(Clock::now() - started, 29ms);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(record.mId, id);
    EXPECT_EQ(record.mMsg, 0u);
    EXPECT_EQ(record.mDw1, 0u);
    const int calls = record.mCalls;
    // Three more periods would have passed by now, so an event still alive would move the count.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(record.mCalls, calls);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

struct SlowCall
{
    std::atomic<int> mEntered{0};
    std::atomic<int> mFinished{0};
};

// The callback takes 40 ms, so the kill arrives while it is running. If the kill did not wait,
// mEntered would be one ahead of mFinished, and the callback would go on to write into a record
// that is gone.
TEST(TimerEvent, KillWaitsForTheRunningCallback)
{
    SlowCall slow;
    const MMRESULT id = timeSetEvent(
        1, 0,
        [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
            auto* s = reinterpret_cast<SlowCall*>(user);
            ++s->mEntered;
            std::this_thread::sleep_for(40ms);
            ++s->mFinished;
        },
        reinterpret_cast<DWORD_PTR>(&slow), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitFor(slow.mEntered, 1));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(slow.mFinished.load(), slow.mEntered.load());
}

struct SelfKill
{
    std::atomic<UINT> mId{0};
    std::atomic<int> mCalls{0};
    std::atomic<int> mResult{-1};
};

// A kill elsewhere waits for the running callback; from inside that callback the same wait would
// never end, so this kill has to return without it.
TEST(TimerEvent, CallbackMayKillItsOwnEvent)
{
    SelfKill self;
    const DWORD base = CountTimerEvents();
    const MMRESULT id = timeSetEvent(
        2, 0,
        [](UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
            auto* s = reinterpret_cast<SelfKill*>(user);
            if (++s->mCalls == 1)
                s->mResult = static_cast<int>(timeKillEvent(timerId));
        },
        reinterpret_cast<DWORD_PTR>(&self), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitFor(self.mCalls, 1));
    // The call is counted before the kill's result is stored, so the wait above can end too early
    // for mResult. The pause covers that, and is also ten periods in which a second call would
    // show.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(self.mResult.load(), static_cast<int>(TIMERR_NOERROR));
    EXPECT_EQ(self.mCalls.load(), 1);
    EXPECT_EQ(CountTimerEvents(), base);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(TimerEvent, EventsAreLimitedAndIdsAreDistinct)
{
    const DWORD base = CountTimerEvents();
    std::vector<MMRESULT> ids;
    // Starting from the events already present fills exactly the places that are left, so the next
    // request is the first one over the limit.
    for (DWORD i = base; i < kTimerEventLimit; ++i) {
        const MMRESULT id = timeSetEvent(1000, 0, Ignore, 0, TIME_PERIODIC);
        ASSERT_NE(id, 0u);
        ids.push_back(id);
    }
    EXPECT_EQ(timeSetEvent(1000, 0, Ignore, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(std::set<MMRESULT>(ids.begin(), ids.end()).size(), ids.size());

    // A killed event frees its place.
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(timeKillEvent(ids.back()), TIMERR_NOERROR);
    ids.back() = timeSetEvent(1000, 0, Ignore, 0, TIME_PERIODIC);
    EXPECT_NE(ids.back(), 0u);
    for (MMRESULT id : ids)
        EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(CountTimerEvents(), base);
}

} // namespace
