// What a mission's index file says about the mission: its files, date stamp,
// bitmaps, name keys, map size, forces and teams. The index file (the
// mission's name with the extension "IDX", in the scenarios folder) is 984
// bytes, little-endian, read field by field; the descriptor also travels to
// the clients of a networked game in a network form of its own.
#pragma once

#include <cstdint>

#include "core/String.h"

class CommBuffer;

class MissionDescriptor
{
public:
    static constexpr int kForceCount = 4;
    static constexpr int kIndexFileSize = 984;
    // Longest text the network form accepts.
    static constexpr int kMaxNetworkText = 255;

    // Mission status of a machine (message 111).
    static constexpr int kStatusMissing = 0;
    static constexpr int kStatusPresent = 1;
    static constexpr int kStatusCurrent = 2;

    MissionDescriptor();
    virtual ~MissionDescriptor();
    MissionDescriptor(const MissionDescriptor&) = default;
    MissionDescriptor& operator=(const MissionDescriptor&) = default;

    // Back to the cleared state: invalid, empty texts, zero numbers, and per
    // force side 0, second value -1 and team 4.
    void Clear();

    // Clears, then reads the index file of the name: the name's folder is
    // replaced by the scenarios folder and its extension by "IDX". Every
    // file name taken from the file is reduced to a plain name. False, with
    // a cleared descriptor, for a missing file, a short read or a force
    // count outside 0..4.
    bool ReadFromFile(const char* name);

    // The file checks behind a machine's mission status. AreFilesPresent:
    // the index file reads again and the mission file, both bitmaps (in the
    // scenarios folder) and the terrain file (in ".\terrain\", or its packed
    // twin: "tgf" and "tgz" exchanged, the name lower-cased) can be opened.
    // MatchesFile: the index file reads again with the same date stamp.
    // IsFileDateCurrent: the mission file's time stamp is non-zero and
    // equals the date stamp. All false for an invalid descriptor.
    bool AreFilesPresent() const;
    bool MatchesFile() const;
    bool IsFileDateCurrent() const;
    // 0 files missing, 1 present but not current, 2 current.
    int GetMissionStatus() const;

    // Force 1..4 counts as playable by a human: its playable flag when the
    // flags are given, otherwise every force but force 1.
    bool IsForcePlayable(int force) const;

    // The objectives string table's texts for the keys (the key itself
    // without an entry). GetForceName takes force 1..4; others give "".
    String GetDisplayName() const;
    String GetDisplayDescription() const;
    String GetForceName(int force) const;

    // The network form. Write stops at the first field the buffer refuses
    // and returns false. Read clears first, and again when it fails: a
    // short buffer, a force count above 4 or a text over 255 bytes. File
    // names read are reduced to plain names.
    bool Write(CommBuffer& buffer) const;
    bool Read(CommBuffer& buffer);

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

private:
    bool ReadNetworkFields(CommBuffer& buffer);
};
