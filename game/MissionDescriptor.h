// What a mission's index file says about the mission: its files, date stamp,
// bitmaps, name keys, map size, forces and teams.
#pragma once

#include <cstdint>

#include "core/String.h"

class MissionDescriptor
{
public:
    static constexpr int kForceCount = 4;

    MissionDescriptor();
    virtual ~MissionDescriptor();
    MissionDescriptor(const MissionDescriptor&) = default;
    MissionDescriptor& operator=(const MissionDescriptor&) = default;

    // Back to the cleared state: invalid, empty texts, zero numbers, and per
    // force side 0, second value -1 and team 4.
    void Clear();

    // The file checks behind a machine's mission status (message 111). No
    // descriptor is read from an index file yet, so each answers false.
    bool AreFilesPresent() const;
    bool MatchesFile() const;
    bool IsFileDateCurrent() const;

    bool mValid;
    String mIndexFile;
    String mMissionFile;
    int32_t mDateStamp;
    String mTerrainFile;
    String mBriefingBitmap;
    String mStrategicBitmap;
    bool mPlayableFlagsGiven;
    String mNameKey;
    String mDescriptionKey;
    int32_t mMapWidth;
    int32_t mMapHeight;
    int32_t mForceCount;
    // Per force 1..4, at index 0..3.
    String mForceNameKey[kForceCount];
    int32_t mForceSide[kForceCount];
    int32_t mForceValue[kForceCount];
    int32_t mForceTeam[kForceCount];
    bool mForceFlagA[kForceCount];
    bool mForcePlayable[kForceCount];
    int32_t mTrailingValue;
};
