#include "game/MissionDescriptor.h"

MissionDescriptor::MissionDescriptor()
{
    Clear();
}

MissionDescriptor::~MissionDescriptor() = default;

void MissionDescriptor::Clear()
{
    mValid = false;
    mIndexFile = String();
    mMissionFile = String();
    mDateStamp = 0;
    mTerrainFile = String();
    mBriefingBitmap = String();
    mStrategicBitmap = String();
    mPlayableFlagsGiven = false;
    mNameKey = String();
    mDescriptionKey = String();
    mMapWidth = 0;
    mMapHeight = 0;
    mForceCount = 0;
    for (int i = 0; i < kForceCount; ++i) {
        mForceNameKey[i] = String();
        mForceSide[i] = 0;
        mForceValue[i] = -1;
        mForceTeam[i] = 4;
        mForceFlagA[i] = false;
        mForcePlayable[i] = false;
    }
    mTrailingValue = 0;
}

bool MissionDescriptor::AreFilesPresent() const
{
    return false;
}

bool MissionDescriptor::MatchesFile() const
{
    return false;
}

bool MissionDescriptor::IsFileDateCurrent() const
{
    return false;
}
