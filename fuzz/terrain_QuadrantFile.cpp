// The quadrant file reader over hostile input. The input is the 124-byte
// header followed by the tail; the harness puts the records in between
// (zero heights, origins in place) when the header asks for at most 16
// quadrants, so that small seeds reach the tail reader. Open must succeed
// or fail cleanly; a file that opens answers heights, normals and tiles
// everywhere without reading outside its view.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QuietLog.h"
#include "Scratch.h"
#include "terrain/QuadrantFile.h"

namespace {

int32_t HeaderInt(const uint8_t* data, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, data + at, sizeof v);
    return static_cast<int32_t>(v);
}

std::vector<uint8_t> BuildFile(const uint8_t* data, size_t size)
{
    if (size < QuadrantFile::kHeaderBytes)
        return std::vector<uint8_t>(data, data + size);
    const int32_t perRow = HeaderInt(data, 0);
    const int32_t rows = HeaderInt(data, 4);
    std::vector<uint8_t> file(data, data + QuadrantFile::kHeaderBytes);
    if (perRow > 0 && rows > 0 && perRow <= 16 && rows <= 16 && perRow * rows <= 16)
        file.resize(file.size() + static_cast<size_t>(perRow * rows) * QuadrantFile::kRecordBytes, 0);
    file.insert(file.end(), data + QuadrantFile::kHeaderBytes, data + size);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    static const std::string path = fuzzing::MakeScratchFile("quadrants");
    const std::vector<uint8_t> file = BuildFile(data, size);
    if (fuzzing::WriteInput(path, file.data(), file.size())) {
        QuadrantFile quadrants;
        if (quadrants.Open(path.c_str())) {
            const float size = 1024.0f * static_cast<float>(quadrants.GetQuadrantsPerRow());
            for (float x : {-5000.0f, 0.0f, 511.5f, size, size + 7.0f, 1e30f})
                for (float y : {-1e30f, 0.0f, 1024.0f, size}) {
                    Vector3 normal;
                    quadrants.GetNormal(Vector3(x, y, 0.0f), normal);
                    if (!(quadrants.GetHeight(Vector3(x, y, 0.0f)) >= -1.0f) || !(normal.z > 0.0f))
                        __builtin_trap();
                }
            for (int32_t i = -1; i <= quadrants.GetRows() * quadrants.GetQuadrantsPerRow(); ++i)
                if (const DynamicArray<WaterTile>* tiles = quadrants.GetWaterTiles(i))
                    for (const WaterTile& tile : *tiles)
                        if (tile.kind > 2)
                            __builtin_trap();
        }
    }
    return 0;
}
