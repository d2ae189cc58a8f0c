// Reader of mission/map files (".qve"): signature "QVE ", version 9, the
// mission's time stamp, then the environment, the game data, the terrain
// layers, the templates, the mission script and the object layers. It keeps
// no state; callers make one on the stack for each read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The map's extent in world units (16 x the map size in cells), kept by
// every elevation-layer read; the instance reader mirrors each instance's y
// against it.
inline int32_t gMapExtent = 0;

// The elevation layer section as stored: the terrain file name, the map
// size in cells, the materials (68 bytes each), the transition textures and
// the material map of (first x second) / 4 bytes.
struct ElevationLayer
{
    struct Material
    {
        std::string name;
        int32_t value = 0;
        std::string texture;
    };
    struct Transition
    {
        int32_t code = 0;
        std::string texture;
    };
    std::string terrainName;
    int32_t firstSize = 0;
    int32_t secondSize = 0;
    std::vector<Material> materials;
    std::vector<Transition> transitions;
    std::vector<uint8_t> materialMap;
};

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

    // Longest transition texture name accepted.
    static constexpr int32_t kMaxTransitionName = 511;
    // Reads the elevation layer section from the file's current position,
    // signature included, and sets the map extent. Every count is bounded
    // by the bytes left in the file; names must be plain base names. The
    // material map is kept only when keepMap is set. False on any fault.
    bool ReadElevationLayerData(FILE* file, ElevationLayer& layer, bool keepMap);
    // Reads the section without keeping it; logs each material's name.
    bool SkipElevationLayer(FILE* file);
};

// A name that stays in its folder: not empty, no separators, no drive and
// no "..".
bool IsPlainBaseName(const std::string& name);
