/*
 * Keeps three parallel vectors, one element per mission, and recomputes the enabled flags from
 * whichever filters are on. Add ends with ApplyFilters, so a new entry obeys the filters at once;
 * code that changes the public filter fields has to call ApplyFilters itself. GetEnabled then
 * walks the flags to turn a position among the enabled entries into a descriptor.
 */
#include "game/MissionList.h"

MissionList::MissionList()
    : mFilterByForceCount(false), mFilterByDescription(false), mFilterByTerrain(false), mEnabledCount(0)
{
}

MissionList::~MissionList() = default;

void MissionList::Add(const MissionDescriptor& descriptor)
{
    const String name = descriptor.GetDisplayName();
    bool replaced = false;
    for (size_t i = 0; i < mEntries.size() && !replaced; ++i) {
        if (mDisplayNames[i] == name) {
            // The index keeps its stored name, which is equal, so the parallel vectors stay in
            // step.
            mEntries[i] = descriptor;
            replaced = true;
        }
    }
    if (!replaced) {
        mEntries.push_back(descriptor);
        mEnabled.push_back(true);
        mDisplayNames.push_back(name);
    }
    ApplyFilters();
}

void MissionList::Clear()
{
    mEntries.clear();
    mEnabled.clear();
    mDisplayNames.clear();
    ResetFilters();
}

void MissionList::ResetFilters()
{
    mFilterByForceCount = false;
    mForceCounts.clear();
    mFilterByDescription = false;
    mDescription = String();
    mFilterByTerrain = false;
    mTerrain = String();
    mEnabled.assign(mEntries.size(), true);
    mEnabledCount = static_cast<int32_t>(mEntries.size());
}

void MissionList::ApplyFilters()
{
    mEnabledCount = 0;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        const MissionDescriptor& entry = mEntries[i];
        // A filter that is off rejects nothing; an active force-count filter with an empty set
        // rejects everything.
        const bool enabled = !(mFilterByTerrain && entry.mTerrainFile != mTerrain) &&
                             !(mFilterByDescription && entry.GetDisplayDescription() != mDescription) &&
                             !(mFilterByForceCount && mForceCounts.count(entry.mForceCount) == 0);
        mEnabled[i] = enabled;
        if (enabled)
            ++mEnabledCount;
    }
}

MissionDescriptor MissionList::GetEnabled(int n) const
{
    if (mEntries.empty())
        return MissionDescriptor();
    // With flags off, on, on, n = 1 gives index 2.
    int seen = 0;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (!mEnabled[i])
            continue;
        if (seen == n)
            return mEntries[i];
        ++seen;
    }
    return mEntries.front();
}
