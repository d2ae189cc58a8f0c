/*
 * Keeps an ordered list of failure rules and consults it whenever an operation asks. An atomic
 * flag mirrors whether the list has entries, so without rules Check returns 0 and never takes the
 * lock.
 */
#include "platform/ddraw/FaultInjector.h"

#include <atomic>

namespace {
std::atomic<bool> gAnyRule{false};
}

FaultInjector& FaultInjector::Get()
{
    // Never destroyed, so that objects released at exit can still ask.
    static auto* instance = new FaultInjector;
    return *instance;
}

void FaultInjector::Fail(const char* operation, HRESULT result, int skip, int count)
{
    if (operation == nullptr || count <= 0)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mRules.push_back(Rule{operation, result, skip < 0 ? 0 : skip, count});
    gAnyRule.store(true);
}

void FaultInjector::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRules.clear();
    gAnyRule.store(false);
}

HRESULT FaultInjector::Check(const char* operation)
{
    if (!gAnyRule.load(std::memory_order_relaxed))
        return 0;
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mRules.begin(); it != mRules.end(); ++it) {
        if (it->operation != operation)
            continue;
        // The first matching rule decides alone; later ones for the same operation wait until it
        // is used up. With skip 2 and count 1, two calls pass and the third fails.
        if (it->skip > 0) {
            --it->skip;
            return 0;
        }
        const HRESULT result = it->result;
        if (--it->count == 0)
            mRules.erase(it);
        if (mRules.empty())
            gAnyRule.store(false);
        return result;
    }
    return 0;
}
