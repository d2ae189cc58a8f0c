// Multimedia timers: periodic timer events whose callback runs on a thread of
// their own, and the timer-resolution requests that go with them.
//
// Each event runs on its own std::thread and calls its callback once per
// period until it is killed. timeKillEvent waits for a callback that is
// already running to return (unless it is called from inside that callback),
// so once it returns the callback neither runs nor starts again for that
// event. Resolution requests change nothing here (the steady clock is always
// precise); they are only counted so that a request and its withdrawal pair up.
#pragma once

#include "platform/win32/WinTypes.h"

using MMRESULT = UINT;

inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;

// The range of periods and resolutions the timer services accept, in ms.
inline constexpr UINT kTimerPeriodMin = 1;
inline constexpr UINT kTimerPeriodMax = 1000000;
// At most this many timer events exist at a time.
inline constexpr DWORD kTimerEventLimit = 16;

using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// TIMERR_NOERROR for a period in [kTimerPeriodMin, kTimerPeriodMax],
// TIMERR_NOCANDO otherwise.
MMRESULT timeBeginPeriod(UINT uPeriod);
// Withdraws one earlier request of the same period; TIMERR_NOCANDO when
// there is none.
MMRESULT timeEndPeriod(UINT uPeriod);

// Starts a periodic event: the callback gets the event id, 0, dwUser, 0, 0
// every uDelay ms, the first call one period after the start. uResolution is
// accepted and ignored. Only TIME_PERIODIC events with a callback function
// exist here. Returns the event id (never 0), or 0 when the delay is out of
// range, the callback is null, the kind is not TIME_PERIODIC or
// kTimerEventLimit events exist already.
MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent);

// Ends the event; TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an unknown id.
// Returns after a running call of its callback has returned, except when
// called from that callback itself.
MMRESULT timeKillEvent(UINT uTimerID);

// For tests: resolution requests not yet withdrawn, and live timer events.
DWORD CountTimerPeriodRequests();
DWORD CountTimerEvents();
