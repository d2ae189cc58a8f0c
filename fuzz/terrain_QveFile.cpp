// The mission file's terrain reads over hostile input: the frame up to the
// elevation layer, the environment record and the layer itself. The input
// is the mission file; the harness works in a folder of its own holding
// ".\terrain\Map.tgf" (a 3 x 3 map with water) and "Twin.tgz", the packed
// twin of a map that stops early. Reads must succeed or fail cleanly, and a
// terrain that loads answers its queries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Scratch.h"
#include "platform/win32/DebugOutput.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "tests/fixtures/QuadrantWriter.h"

namespace {

// Made once: the folder with the maps, which becomes the current folder.
bool PrepareFolder()
{
    const std::filesystem::path root = fuzzing::MakeScratchFolder("qve");
    std::filesystem::create_directories(root / "terrain");
    fixtures::QuadrantWriter map(3, 3);
    map.SetWorldHeights([](int32_t c, int32_t r) { return static_cast<uint8_t>((c * 3 + r * 5) % 200); });
    map.waterLevel = 120.0f;
    map.tiles.assign(9, {});
    map.tiles[4] = {{1024.0f, 1024.0f, 0}, {1500.0f, 1600.0f, 2}};
    map.Write(root / "terrain" / "Map.tgf");
    map.WriteTwin(root / "terrain" / "Twin.tgz", 200000);
    std::filesystem::current_path(root);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetDebugOutputSink([](const char*) {});
        return PrepareFolder();
    }();
    if (!ready)
        return 0;

    FILE* file = std::fopen("m.qve", "wb");
    if (file == nullptr)
        return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written)
        return 0;

    QVEFile reader;
    reader.ReadTimeStamp("m.qve");
    std::unique_ptr<Terrain> terrain;
    if (reader.ReadTerrain("m.qve", terrain)) {
        if (terrain == nullptr)
            __builtin_trap();
        reader.ReadTerrainMaterials("m.qve", *terrain);
        terrain->Update(0.25f);
        for (float x : {-100.0f, 0.0f, 1500.0f, 3072.0f, 1e30f})
            for (float y : {-1e30f, 700.0f, 3100.0f}) {
                const Vector3 p(x, y, 0.0f);
                Vector3 normal;
                terrain->GetSurfaceNormal(p, normal);
                if (!(terrain->GetHeight(p) >= 0.0f) || !(normal.z > 0.0f))
                    __builtin_trap();
            }
        Vector3 hit;
        terrain->IntersectSegment({100.0f, 100.0f, 900.0f}, {3000.0f, 2900.0f, -50.0f}, hit);
    }
    std::remove("m.qve");
    return 0;
}
