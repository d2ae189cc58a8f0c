// Reader of mission/map files (".qve"): signature "QVE ", version 9, the
// mission's time stamp, then the environment, the game data, the terrain
// layers, the templates, the mission script and the object layers. It keeps
// no state; callers make one on the stack for each read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "terrain/EnvironInfo.h"

class Terrain;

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
    // The map's extent in world units (16 x the size in cells); 0 when the
    // size is not a map's.
    int32_t extent = 0;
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
    // Reads the objects' parts of the file into the world: the force block
    // (the arbiter's forces), the templates, the mission script when
    // readScript is set (its environment's block index naming the mission's
    // handlers) and the object layers when readLayers is set. Needs the
    // object manager and the arbiter.
    bool ReadObjects(const char* name, bool readScript, bool readLayers);
    // Reads the elevation layer, creates the terrain and loads its quadrant
    // file, then hands it the season and sounds; the terrain replaces the
    // application's (GameApp::mTerrain). A layer naming no terrain fails.
    bool ReadTerrain(const char* name);
    // The same into terrain, which is replaced only on success of the load.
    bool ReadTerrain(const char* name, std::unique_ptr<Terrain>& terrain);
    // Reads the materials and transitions into the application's terrain and
    // sets it up from the environment record (fog, clouds, water, sun,
    // light). False without a terrain.
    bool ReadTerrainMaterials(const char* name);
    bool ReadTerrainMaterials(const char* name, Terrain& terrain);

    // The environment section at the file's position: name[32] (logged),
    // the script block index and the 524-byte record. False on a short read.
    bool ReadEnvironment(FILE* file, int32_t* scriptBlockIndex, EnvironInfo& record);
    // The elevation layer with a terrain made and loaded from it.
    bool ReadElevationLayer(FILE* file, std::unique_ptr<Terrain>& terrain);
    // The elevation layer's materials (four texture names each, a missing
    // variant falling back to the base) and transitions handed to terrain.
    bool ReadMaterialLayer(FILE* file, Terrain& terrain);
    // The folder of the quadrant files: ".\\terrain" when it exists, else
    // the CD folder + "\\terrain".
    static std::string TerrainFolder();
    // The four texture names of a ground material: base + ".bmp", then the
    // "a", "b", "c" variants, each the base's name when no data folder has it.
    static std::vector<std::string> MaterialTextureNames(const std::string& base);
    // Reads four bytes and checks they are "QVE "; logs and returns false
    // otherwise.
    bool CheckSignature(FILE* file);
    // What the last failed read of a mission (ReadTerrain, ReadTerrainMaterials,
    // ReadObjects) could not read, in words for the player ("the terrain file
    // X cannot be read"); empty when it read everything. Per thread.
    static const std::string& LastFault();

    // Longest transition texture name accepted.
    static constexpr int32_t kMaxTransitionName = 511;
    // World units of one map cell.
    static constexpr int32_t kCellUnits = 16;
    // Map sizes in cells: the quadrant file's 3 to 64 quadrants of 64 cells.
    static constexpr int32_t kMinMapCells = 3 * 64;
    static constexpr int32_t kMaxMapCells = 64 * 64;
    // A square map of kMinMapCells to kMaxMapCells cells.
    static bool IsMapSizeAccepted(int32_t first, int32_t second);
    // Reads the elevation layer section from the file's current position,
    // signature included, with the map extent (a layer naming no terrain
    // gives it from an accepted size, else 0). The map must be square within the quadrant file's sizes;
    // every count is bounded by the bytes left in the file; names must be
    // plain base names. The material map is kept only when keepMap is set.
    // False on any fault.
    bool ReadElevationLayerData(FILE* file, ElevationLayer& layer, bool keepMap);
    // Reads the section without keeping it but for the map extent; logs
    // each material's name.
    bool SkipElevationLayer(FILE* file, int32_t& extent);

private:
    // Steps shared by every frame read: open, signature, version, stamp,
    // environment, the force block skipped, signature. Null (logged, file
    // closed) on failure.
    // With readForces the force block goes to the arbiter.
    FILE* OpenFrame(const char* name, EnvironInfo& record, int32_t* scriptBlockIndex, bool readForces = false);
    // The same for the terrain reads, whose environment names must be plain.
    FILE* OpenTerrainFrame(const char* name, EnvironInfo& record);
};

// A name that stays in its folder: not empty, no separators, no drive and
// no "..".
bool IsPlainBaseName(const std::string& name);
