// Ground height queries on a 16 x 16 map at 10^6 random points: the atlas
// (clamp, quadrant, two triangles over the even samples in the mapped file)
// against the same interpolation over a plain byte grid. The terrain's
// surface query with bridges and swamps waits for the terrain object.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "terrain/QuadrantFile.h"
#include "terrain/TerrainAtlas.h"
#include "tests/fixtures/QuadrantWriter.h"

namespace {

constexpr int32_t kQuadrants = 16;
constexpr int32_t kSamples = kQuadrants * 64 + 1;
constexpr int kPoints = 1000000;

uint8_t HeightAt(int32_t c, int32_t r)
{
    return static_cast<uint8_t>(128 + 60 * std::sin(c * 0.031) * std::cos(r * 0.017) + 20 * std::sin(c * 0.2 + r));
}

std::vector<Vector3> RandomPoints()
{
    uint32_t seed = 4711;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<Vector3> points(kPoints);
    for (Vector3& p : points)
        p = Vector3(next() * 1024.0f * kQuadrants, next() * 1024.0f * kQuadrants, 0.0f);
    return points;
}

// The map file, written once for the process.
struct MapFile
{
    MapFile()
    {
        SetDebugOutputSink([](const char*) {});
        path = std::filesystem::temp_directory_path() / ("brannoch-bench-map-" + std::to_string(getpid()) + ".tgf");
        fixtures::QuadrantWriter writer(kQuadrants, kQuadrants);
        writer.SetWorldHeights(HeightAt);
        writer.Write(path);
    }
    ~MapFile() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

MapFile& Map()
{
    static MapFile map;
    return map;
}

void BM_AtlasGetHeight(benchmark::State& state)
{
    TerrainAtlas atlas;
    if (atlas.Open(Map().path.c_str(), nullptr, 0) != 0) {
        state.SkipWithError("map did not open");
        return;
    }
    const std::vector<Vector3> points = RandomPoints();
    for (auto _ : state)
        for (const Vector3& p : points)
            benchmark::DoNotOptimize(atlas.GetHeight(p));
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AtlasGetHeight)->Unit(benchmark::kMillisecond);

// The same triangles over a plain grid of samples.
void BM_PlainGridHeight(benchmark::State& state)
{
    std::vector<uint8_t> grid(static_cast<size_t>(kSamples) * kSamples);
    for (int32_t r = 0; r < kSamples; ++r)
        for (int32_t c = 0; c < kSamples; ++c)
            grid[static_cast<size_t>(r) * kSamples + c] = HeightAt(c, r);
    const std::vector<Vector3> points = RandomPoints();
    auto h = [&](int32_t c, int32_t r) { return 2.0f * grid[static_cast<size_t>(r) * kSamples + c]; };
    for (auto _ : state)
        for (const Vector3& p : points) {
            int32_t c = std::min(static_cast<int32_t>(p.x / 16.0f), kSamples - 3);
            int32_t r = std::min(static_cast<int32_t>(p.y / 16.0f), kSamples - 3);
            c -= c % 2;
            r -= r % 2;
            const float fx = p.x - 16.0f * c;
            const float fy = p.y - 16.0f * r;
            const Vector3 sw(0, 0, h(c, r));
            const Vector3 ne(32, 32, h(c + 2, r + 2));
            benchmark::DoNotOptimize(fx > fy ? PlaneHeightAt(sw, Vector3(32, 0, h(c + 2, r)), ne, fx, fy)
                                             : PlaneHeightAt(ne, Vector3(0, 32, h(c, r + 2)), sw, fx, fy));
        }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainGridHeight)->Unit(benchmark::kMillisecond);

} // namespace
