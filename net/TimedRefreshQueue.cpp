/*
 * Hands out scheduled ids one at a time, earliest first, as their times come. The set answers
 * whether an id still counts, while the heap gives the order, so PopDue consults both.
 */
#include "net/TimedRefreshQueue.h"

#include <algorithm>

#include "platform/win32/TimeFunctions.h"

void TimedRefreshQueue::Schedule(uint32_t id, uint32_t delayMs)
{
    if (!mScheduled.insert(id).second)
        return;
    // The sum may wrap: 4294967290 plus 10 gives 4, which IsAfter still places 10 ms later.
    mHeap.push_back({id, static_cast<uint32_t>(timeGetTime() + delayMs)});
    std::push_heap(mHeap.begin(), mHeap.end(), Later);
}

void TimedRefreshQueue::Cancel(uint32_t id)
{
    mScheduled.erase(id);
    // With no live id left, every remaining pair is stale.
    if (mScheduled.empty())
        mHeap.clear();
}

void TimedRefreshQueue::PopTop()
{
    std::pop_heap(mHeap.begin(), mHeap.end(), Later);
    mHeap.pop_back();
}

int64_t TimedRefreshQueue::PopDue()
{
    if (mScheduled.empty())
        return kNoneDue;
    // Stale pairs of cancelled ids go first.
    while (!mHeap.empty() && mScheduled.count(mHeap.front().mId) == 0)
        PopTop();
    if (mHeap.empty())
        return kNoneDue;
    const Entry top = mHeap.front();
    if (IsAfter(top.mDue, timeGetTime()))
        return kNoneDue;
    PopTop();
    Cancel(top.mId);
    // Widened to 64 bits, so no id can equal kNoneDue.
    return top.mId;
}

void TimedRefreshQueue::Clear()
{
    mScheduled.clear();
    mHeap.clear();
}
