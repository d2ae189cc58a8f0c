// Reader of mission/map files (".qve"): signature "QVE ", version 9, the
// mission's time stamp, then the environment, the game data, the terrain
// layers, the templates, the mission script and the object layers. It keeps
// no state; callers make one on the stack for each read.
#pragma once

#include <cstdint>
#include <cstdio>

// The map's extent in world units (16 x the map size in cells), kept by
// every elevation-layer read; the instance reader mirrors each instance's y
// against it.
inline int32_t gMapExtent = 0;

class QVEFile
{
public:
    static constexpr int32_t kVersion = 9;

    QVEFile() = default;
    virtual ~QVEFile() = default;

    // The file's time stamp, or 0 when the file cannot be opened, its
    // signature or version is wrong or the stamp cannot be read. Logs only
    // the signature messages.
    int32_t ReadTimeStamp(const char* name);
    // Reads the terrain's materials and environment into the existing
    // terrain. There is no terrain to read them into yet: returns false.
    bool ReadTerrainMaterials(const char* name);
    // Reads four bytes and checks they are "QVE "; logs and returns false
    // otherwise.
    bool CheckSignature(FILE* file);
};
