// The multiplayer screens' list of mission descriptors, each with an enabled
// flag, and three filters (force count, description, terrain) that decide
// which entries are enabled.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/String.h"
#include "game/MissionDescriptor.h"

class MissionList
{
public:
    MissionList();
    virtual ~MissionList();

    // Replaces the entry of the same display name, else appends; then
    // applies the filters.
    void Add(const MissionDescriptor& descriptor);
    // No entries, filters reset.
    void Clear();
    // All filters off, the set and texts emptied, every entry enabled.
    void ResetFilters();
    // Enables each entry that passes every filter that is on: terrain file
    // equal to the terrain text (case-sensitive), display description equal
    // to the description text, force count in the set.
    void ApplyFilters();
    // The n-th enabled entry (from 0); the first entry when there are not
    // that many; a cleared descriptor for an empty list.
    MissionDescriptor GetEnabled(int n) const;

    int GetCount() const { return static_cast<int>(mEntries.size()); }
    int GetEnabledCount() const { return mEnabledCount; }

    std::vector<MissionDescriptor> mEntries;
    std::vector<bool> mEnabled;
    // The display name of each entry, taken when it was added.
    std::vector<String> mDisplayNames;
    bool mFilterByForceCount;
    std::set<int32_t> mForceCounts;
    bool mFilterByDescription;
    String mDescription;
    bool mFilterByTerrain;
    String mTerrain;
    int32_t mEnabledCount;
};
