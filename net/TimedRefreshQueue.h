// The routers' schedule of platoons that are due a state update: a set of
// live ids and a min-heap of {id, due time} pairs in timeGetTime
// milliseconds. The heap may keep stale pairs (ids no longer in the set);
// they are dropped when they reach the top. An id is pushed only while it is
// absent from the set, so a rescheduled id keeps its first due time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class TimedRefreshQueue
{
public:
    // Returned by PopDue when nothing is due.
    static constexpr int64_t kNoneDue = -1;

    // Schedules the id delayMs from now unless it is already scheduled.
    void Schedule(uint32_t id, uint32_t delayMs);
    // Forgets the id; its pair is skipped when it reaches the top.
    void Cancel(uint32_t id);
    // The next id whose due time has come (taken out of the schedule), or
    // kNoneDue. Due times compare as serials, so the schedule keeps its
    // order when the millisecond counter wraps.
    int64_t PopDue();
    void Clear();

    bool IsScheduled(uint32_t id) const { return mScheduled.count(id) != 0; }
    size_t ScheduledCount() const { return mScheduled.size(); }
    size_t HeapSize() const { return mHeap.size(); }

private:
    struct Entry
    {
        uint32_t mId;
        uint32_t mDue;
    };
    // Whether millisecond time a lies after b, across a wrap of the counter
    // (the times compared lie well within 2^31 ms of each other).
    static bool IsAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }
    // Orders the heap so that the earliest due time is on top.
    static bool Later(const Entry& a, const Entry& b) { return IsAfter(a.mDue, b.mDue); }
    void PopTop();

    std::set<uint32_t> mScheduled;
    std::vector<Entry> mHeap;
};
