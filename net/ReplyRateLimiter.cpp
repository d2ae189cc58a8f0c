/*
 * Counts replies in a window that starts with a call, not on a clock tick; a refused call uses up
 * no quota.
 */
#include "net/ReplyRateLimiter.h"

#include "platform/win32/TimeFunctions.h"

bool ReplyRateLimiter::Allow(uint32_t source)
{
    const uint32_t now = timeGetTime();
    // Unsigned subtraction survives timer wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
    if (!mStarted || now - mWindowStart >= kWindowMs) {
        mStarted = true;
        mWindowStart = now;
        mCount = 0;
        mPerSourceCounts.clear();
    }
    if (mCount >= mTotal)
        return false;
    auto it = mPerSourceCounts.find(source);
    if (it == mPerSourceCounts.end()) {
        if (mPerSourceCounts.size() >= kMaxSources)
            return false;
        it = mPerSourceCounts.emplace(source, 0).first;
    }
    if (it->second >= mPerSource)
        return false;
    ++it->second;
    ++mCount;
    return true;
}
