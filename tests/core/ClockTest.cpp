#include <gtest/gtest.h>

#include "core/Clock.h"
#include "platform/win32/TimeFunctions.h"

namespace {

DWORD gFakeMilliseconds = 0;
DWORD FakeSource()
{
    return gFakeMilliseconds;
}

class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFakeMilliseconds = 5000;
        SetMillisecondSource(&FakeSource);
    }
    void TearDown() override { SetMillisecondSource(nullptr); }
};

TEST_F(ClockTest, StepsFollowTheMillisecondCounter)
{
    Clock clock;
    EXPECT_EQ(clock.mRealStep, 0.0f);
    EXPECT_EQ(clock.mGameStep, 0.0f);
    EXPECT_FALSE(clock.mPaused);
    EXPECT_EQ(clock.mSpeed, 1.0f);
    const float start = clock.mGameTime;

    gFakeMilliseconds += 20;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.mRealStep, 0.02f);
    EXPECT_FLOAT_EQ(clock.mGameStep, 0.02f);
    EXPECT_FLOAT_EQ(clock.mGameTime, start + 0.02f);

    // A tick without time passing gives a zero step.
    clock.Tick();
    EXPECT_EQ(clock.mRealStep, 0.0f);
    EXPECT_EQ(clock.mGameStep, 0.0f);
}

TEST_F(ClockTest, PausedTickMeasuresRealTimeOnly)
{
    Clock clock;
    gFakeMilliseconds += 10;
    clock.Tick();
    const float gameTime = clock.mGameTime;

    clock.mPaused = true;
    gFakeMilliseconds += 500;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.mRealStep, 0.5f);
    EXPECT_EQ(clock.mGameStep, 0.0f);
    EXPECT_EQ(clock.mGameTime, gameTime);

    // Resuming adds only the step since the last tick.
    clock.mPaused = false;
    gFakeMilliseconds += 30;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.mGameStep, 0.03f);
    EXPECT_FLOAT_EQ(clock.mGameTime, gameTime + 0.03f);
}

TEST_F(ClockTest, BattleRestartSwallowsTheLoadingTime)
{
    Clock clock;
    gFakeMilliseconds += 16;
    clock.Tick();

    // A long mission load, then the restart: pause, tick, zero, resume.
    gFakeMilliseconds += 12000;
    clock.mPaused = true;
    clock.Tick();
    clock.mGameTime = 0.0f;
    clock.mPaused = false;

    gFakeMilliseconds += 16;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.mGameStep, 0.016f);
    EXPECT_FLOAT_EQ(clock.mGameTime, 0.016f);
}

TEST_F(ClockTest, CounterWrapGivesThePositiveStep)
{
    gFakeMilliseconds = 0xFFFFFFF0u;
    Clock clock;
    gFakeMilliseconds = 0x00000010u; // 32 ms later, across the wrap
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.mRealStep, 0.032f);
    EXPECT_FLOAT_EQ(clock.mGameStep, 0.032f);
    EXPECT_GE(clock.mLastRealTime, 0.0f);
}

TEST_F(ClockTest, StepsKeepMillisecondResolutionAfterLongRuns)
{
    Clock clock;
    // Ten days of running in one-hour steps: a float of the seconds since
    // start resolves only about 0.06 s by then, the steps must not.
    for (int hour = 0; hour < 240; ++hour) {
        gFakeMilliseconds += 3600u * 1000u;
        clock.Tick();
    }
    gFakeMilliseconds += 17;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.mRealStep, 0.017f);
    EXPECT_FLOAT_EQ(clock.mGameStep, 0.017f);
}

TEST_F(ClockTest, RealTimeNeverRunsBackwards)
{
    const uint64_t before = GetRealMilliseconds();
    gFakeMilliseconds += 1500;
    const uint64_t after = GetRealMilliseconds();
    EXPECT_EQ(after - before, 1500u);
    gFakeMilliseconds = 3; // the counter wrapped
    EXPECT_GT(GetRealMilliseconds(), after);
    EXPECT_GE(GetRealTime(), 0.0f);
}

} // namespace
