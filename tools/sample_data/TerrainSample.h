// The sample map "terrain\Sample.tgf" and the ground materials that go with
// it, shared by the map writer, the bundled missions' elevation layers and
// the terrain viewer. The map is 5 x 5 quadrants (5120 units square); the
// camera keeps to the square 1024 in from every edge, and the land area,
// where ground vehicles go, keeps inside that square with a margin for a
// platoon's formation (kSampleLandMin to kSampleLandMax on both axes):
//  - a river from the south edge to the north edge, east of the middle,
//    its banks (where the land area ends) 256 apart, 220 apart on a stretch
//    from y 3200 to 3700, far north of the placed bridge, where a
//    bridgelayer can span it; further north, from y 3850 to the land
//    area's north edge, a ford where the bed rises to just under the water
//    and the land area crosses from bank to bank;
//  - in the west: hills, a flat dirt track running east to west, a lake
//    below the water level with a bay whose obstacle area overlaps the
//    lake's (the two are merged at a battle's start), and a walled
//    compound open to the south (a concave obstacle), with room between
//    its south wall and the land area's edge for a platoon to reach the
//    gate;
//  - on the river's west bank south of the placed bridge, a rocky knob
//    whose obstacle area reaches over the river, across the land area's
//    edge (the land area loses its outline at a battle's start);
//  - in the east: a rocky ridge running north-east and a few hills.
// The walls and the knob rise only inside their obstacle areas, whose
// outlines lie on the 32-unit squares the ground is drawn and measured
// over: the ground just outside an obstacle is that of the land around it.
// Heights are drawn by code from a few shapes; the ground types (grass,
// rock, dirt) follow heights and slopes, with rock never next to dirt, so
// every cell's corners hold at most two kinds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {
class QuadrantWriter;
}

namespace sampledata {

// The quadrant file's name as missions give it, and its path below the data
// folder.
inline constexpr const char* kSampleTerrainName = "Sample.tgf";
inline constexpr const char* kSampleTerrainFolder = "terrain";
// The snowing missions' map: the same ground under its own name, shipped
// only packed (its ".tgz" twin), which the game unpacks when it loads.
inline constexpr const char* kSampleWinterTerrainName = "SampleWinter.tgf";
inline constexpr const char* kSampleWinterPackedName = "SampleWinter.tgz";
inline constexpr int32_t kSampleQuadrants = 5;
// Map size in 16-unit cells, both elevation-layer sizes.
inline constexpr int32_t kSampleCells = 64 * kSampleQuadrants;
inline constexpr float kSampleExtent = 1024.0f * kSampleQuadrants;
inline constexpr float kSampleWaterLevel = 60.0f;

// Ground materials in material-map order (byte = index + 1).
struct SampleGroundMaterial
{
    const char* name;     // logged by the reader
    const char* texture;  // base name: texture + ".bmp" and its "a", "b", "c" variants
};
inline constexpr SampleGroundMaterial kSampleGroundMaterials[3] = {
    {"Grass", "grass"},
    {"Rock", "rock"},
    {"Dirt", "dirt"},
};
// The same grounds under snow, for the snowing mission: the same material
// map, other textures.
inline constexpr SampleGroundMaterial kSampleWinterGroundMaterials[3] = {
    {"SnowGrass", "snowgrass"},
    {"SnowRock", "snowrock"},
    {"SnowDirt", "snowdirt"},
};
inline constexpr int32_t kSampleGrass = 0;
inline constexpr int32_t kSampleRock = 1;
inline constexpr int32_t kSampleDirt = 2;

// Cloud and water textures the environment names (base names; the files are
// name + ".bmp", described in "terrain.cxp").
inline constexpr const char* kSampleCloudTexture = "clouds";
inline constexpr const char* kSampleWaterTextures[3] = {"water1", "water2", "water3"};

// The river's middle line: its x at world y.
float SampleRiverX(float y);

// Height byte (height = 2 x byte) of world sample (column, row), 16 units
// apart, 0 .. kSampleCells on both axes.
uint8_t SampleHeightByte(int32_t column, int32_t row);

// Ground type (0-based material) of the 32-unit square (column, row), rows
// from the south.
int32_t SampleGroundType(int32_t column, int32_t row);

// The mission file's material map: 160 x 160 bytes (type + 1), rows from
// the north edge down, columns from the west.
std::vector<uint8_t> SampleMaterialMap();

// One transition texture: the code as the mission file stores it (1-based
// material numbers of the NW, NE, SE, SW corners in its four bytes, file
// order) and the texture file name (with ".bmp").
struct SampleTransition
{
    int32_t code = 0;
    std::string texture;
    // 0-based corner types.
    int32_t nw = 0, ne = 0, se = 0, sw = 0;
};
// Every mix of grass with rock and of grass with dirt: 2 x 14 entries;
// with winter, the same mixes drawn from the snowed grounds.
std::vector<SampleTransition> SampleTransitions(bool winter = false);

// Outline corners of the containment areas (closed: first point repeated).
struct SampleOutlines
{
    std::vector<std::pair<float, float>> land;      // the outer land area, both banks joined at the ford
    std::vector<std::pair<float, float>> lake;      // obstacle west of the river
    std::vector<std::pair<float, float>> compound;  // walled compound, concave, west of the river
    std::vector<std::pair<float, float>> bay;       // the lake's bay, overlapping the lake's outline
    std::vector<std::pair<float, float>> knob;      // the rocky knob, partly outside the land area
};
// The square the land area keeps to (world units, both axes): 96 inside
// the square the camera keeps to, so that the vehicles of a platoon at any
// point of the land, spread round it in formation, stand inside that one.
inline constexpr float kSampleLandMin = 1024.0f + 96.0f;
inline constexpr float kSampleLandMax = kSampleExtent - 1024.0f - 96.0f;
// The bay's middle (world units).
inline constexpr float kSampleBayX = 1920.0f;
inline constexpr float kSampleBayY = 3680.0f;
// The ford's extent along the river (world y): it reaches the land area's
// north edge.
inline constexpr float kSampleFordSouth = 3850.0f;
inline constexpr float kSampleFordNorth = kSampleLandMax;
SampleOutlines SampleAreaOutlines();

// The whole quadrant file: heights, water level, air record (the map),
// land record (the outer area, the lake, the compound, the bay and the
// knob), water
// tiles under every square that reaches below the water level.
fixtures::QuadrantWriter SampleQuadrantWriter();

// Writes data/terrain/Sample.tgf, its packed twin of the winter name
// (data/terrain/SampleWinter.tgz), data/terrain.cxp and the textures
// (data/Bitmaps/*.bmp).
bool WriteTerrain(const std::filesystem::path& root);

} // namespace sampledata
