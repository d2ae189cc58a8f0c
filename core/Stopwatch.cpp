/*
 * Takes two readings of the millisecond clock and logs their difference; Start sets both, so the
 * interval is 0 until Stop is called.
 */
#include "core/Stopwatch.h"

#include "core/LogStream.h"
#include "platform/win32/TimeFunctions.h"

Stopwatch::Stopwatch()
    : mStart(0), mStop(0)
{
}

void Stopwatch::Start()
{
    mStart = timeGetTime();
    mStop = mStart;
}

void Stopwatch::Stop()
{
    mStop = timeGetTime();
}

void Stopwatch::Report(const char* name) const
{
    gLogStream << (name != nullptr ? name : "") << " took " << GetElapsed() << " msec." << "\n";
    gLogStream.Flush();
}
