/*
 * Checks Stopwatch against a fake clock and a sink that records its debug lines, so no test waits
 * for real time. A test sets gNow, calls Start or Stop to sample it, and compares the line that
 * Report writes. The fixture installs both hooks before each test and removes them afterwards.
 */
#include "core/Stopwatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/TimeFunctions.h"

namespace {

std::vector<std::string> gLines;
void RecordLine(const char* text) { gLines.emplace_back(text); }

DWORD gNow = 0;
DWORD FakeClock() { return gNow; }

class StopwatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These are globals that outlive the fixture object, so lines and time from an earlier
        // test must be cleared.
        gLines.clear();
        gNow = 0;
        SetDebugOutputSink(RecordLine);
        SetMillisecondSource(FakeClock);
    }
    void TearDown() override
    {
        SetMillisecondSource(nullptr);
        SetDebugOutputSink(nullptr);
    }
};

TEST_F(StopwatchTest, ReportRightAfterConstructionIsZero)
{
    gNow = 123456;
    Stopwatch watch;
    watch.Report("Sort");
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "Sort took 0 msec.\n");
}

TEST_F(StopwatchTest, ElapsedTimeIsTakenModulo2To32)
{
    struct Case
    {
        DWORD mStart;
        DWORD mStop;
        const char* mLine;
    };
    const Case cases[] = {
        {1000, 1250, "x took 250 msec.\n"},
        {0xFFFFFFFAu, 10, "x took 16 msec.\n"}, // across the wrap to 0
        {0, 0xFFFFFFFFu, "x took 4294967295 msec.\n"},
        {77, 77, "x took 0 msec.\n"},
    };
    for (const Case& c : cases) {
        gLines.clear();
        Stopwatch watch;
        gNow = c.mStart;
        watch.Start();
        gNow = c.mStop;
        watch.Stop();
        watch.Report("x");
        ASSERT_EQ(gLines.size(), 1u);
        EXPECT_EQ(gLines[0], c.mLine);
    }
}

TEST_F(StopwatchTest, StartResetsBothTimesAndStopMovesTheStopTime)
{
    Stopwatch watch;
    gNow = 500;
    watch.Start();
    watch.Report("a");
    gNow = 530;
    watch.Stop();
    gNow = 590;
    // A second Stop replaces the first stop time and leaves the start alone: 590 - 500 = 90.
    watch.Stop();
    watch.Report("b");
    gNow = 1000;
    watch.Start();
    // Without a Stop since the last Start the result is 0 and not the earlier 90, so Start has to
    // set the stop time too.
    watch.Report("c");
    ASSERT_EQ(gLines.size(), 3u);
    EXPECT_EQ(gLines[0], "a took 0 msec.\n");
    EXPECT_EQ(gLines[1], "b took 90 msec.\n");
    EXPECT_EQ(gLines[2], "c took 0 msec.\n");
}

TEST_F(StopwatchTest, StopWithoutStartReportsTheCounterValue)
{
    Stopwatch watch;
    // The clock stood at 0 when the watch was built, so the difference is the full 4242.
    gNow = 4242;
    watch.Stop();
    watch.Report("\t\tCalculateVertexNormals(): setting vertex normals");
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "\t\tCalculateVertexNormals(): setting vertex normals took 4242 msec.\n");
}

} // namespace
