// Ground height queries on a 16 x 16 map at 10^6 random points: the atlas
// (clamp, quadrant, two triangles over the even samples in the mapped file)
// and the terrain's surface query with 8 bridges and 4 swamps, against the
// same interpolation over a plain byte grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "terrain/QuadrantFile.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAtlas.h"
#include "tests/fixtures/QuadrantWriter.h"
#include "tests/terrain/PathFixtures.h"
#include "world/Swamp.h"

namespace {

constexpr int32_t kQuadrants = 16;
// 64 steps per quadrant plus the closing sample at the far edge: 16 * 64 + 1 = 1025 per side, 16
// units apart.
constexpr int32_t kSamples = kQuadrants * 64 + 1;
constexpr int kPoints = 1000000;

// Stays within 128 plus or minus 80, that is 48 to 208, so the cast to a byte cannot wrap. The map
// file and the plain grid both take their samples from here, which keeps the surfaces comparable.
uint8_t HeightAt(int32_t c, int32_t r)
{
    return static_cast<uint8_t>(128 + 60 * std::sin(c * 0.031) * std::cos(r * 0.017) + 20 * std::sin(c * 0.2 + r));
}

std::vector<Vector3> RandomPoints()
{
    // A fixed seed gives every benchmark the same points, independent of the standard library's
    // distributions.
    uint32_t seed = 4711;
    auto next = [&seed] {
        // Unsigned overflow wraps modulo 2^32, which the generator relies on.
        seed = seed * 1664525u + 1013904223u;
        // The low 8 bits, the least random in such a generator, are dropped. The remaining 24 fit
        // a float exactly, so the result is at least 0 and below 1, and no point lands on the far
        // edge of the map.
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
        // The process id keeps two runs at the same time from writing to one file.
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
    // Made on first use, so the file is written only if a benchmark needs it, and removed when the
    // static is destroyed at exit.
    static MapFile map;
    return map;
}

// The query at every random point, per iteration.
template <typename Query>
void TimeQueries(benchmark::State& state, Query query)
{
    // Generated before the loop, so only the queries are timed.
    const std::vector<Vector3> points = RandomPoints();
    for (auto _ : state)
        for (const Vector3& p : points)
            benchmark::DoNotOptimize(query(p));
    // Counts single queries, so the report shows queries per second besides the time for a
    // million.
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_AtlasGetHeight(benchmark::State& state)
{
    TerrainAtlas atlas;
    // Open returns 0 on success.
    if (atlas.Open(Map().path.c_str(), nullptr, 0) != 0) {
        state.SkipWithError("map did not open");
        return;
    }
    TimeQueries(state, [&atlas](const Vector3& p) { return atlas.GetHeight(p); });
}
BENCHMARK(BM_AtlasGetHeight)->Unit(benchmark::kMillisecond);

// The walkable surface: the bridge lookup and a point-in-polygon test per
// swamp on top of the atlas.
void BM_TerrainGetHeight(benchmark::State& state)
{
    Terrain terrain;
    if (terrain.Load(Map().path.c_str(), nullptr, 0, 0) != 0) {
        state.SkipWithError("map did not open");
        return;
    }
    // The terrain receives raw pointers to the bridges and, further down, the swamps. The vectors
    // own them and must live until the queries are done.
    std::vector<std::unique_ptr<pathtest::TestBridge>> bridges;
    for (int i = 0; i < 8; ++i) {
        const float x = 1500.0f + 1700.0f * static_cast<float>(i);
        // i % 5 moves the bridges over five rows: number 7 starts at x 13400, y 5000, still inside
        // the 16384-unit map.
        const float y = 2000.0f + 1500.0f * static_cast<float>(i % 5);
        bridges.push_back(std::make_unique<pathtest::TestBridge>(Vector2(x, y), Vector2(x + 200.0f, y + 250.0f)));
        // Set before registration, so the bridge is registered at its raised position.
        bridges.back()->mPosition.z = 300.0f;
        terrain.mPathFinder.RegisterBridge(bridges.back().get());
    }
    std::vector<std::unique_ptr<Swamp>> swamps;
    for (int i = 0; i < 4; ++i) {
        const float x = 3000.0f + 3500.0f * static_cast<float>(i);
        // The swamps run diagonally, from (3000, 12000) to (13500, 4500), clear of the map's
        // edges.
        const float y = 12000.0f - 2500.0f * static_cast<float>(i);
        swamps.push_back(std::make_unique<Swamp>());
        swamps.back()->mArea = pathtest::Closed({{x, y},
                                                 {x + 500.0f, y - 200.0f},
                                                 {x + 900.0f, y + 100.0f},
                                                 {x + 1000.0f, y + 700.0f},
                                                 {x + 400.0f, y + 1100.0f},
                                                 {x - 200.0f, y + 600.0f}});
        terrain.RegisterSwamp(swamps.back().get());
    }
    TimeQueries(state, [&terrain](const Vector3& p) { return terrain.GetHeight(p); });
}
BENCHMARK(BM_TerrainGetHeight)->Unit(benchmark::kMillisecond);

// The same triangles over a plain grid of samples.
void BM_PlainGridHeight(benchmark::State& state)
{
    // Widened before multiplying; the grid takes 1025 * 1025 = 1,050,625 bytes, stored row by row.
    std::vector<uint8_t> grid(static_cast<size_t>(kSamples) * kSamples);
    for (int32_t r = 0; r < kSamples; ++r)
        for (int32_t c = 0; c < kSamples; ++c)
            grid[static_cast<size_t>(r) * kSamples + c] = HeightAt(c, r);
    const std::vector<Vector3> points = RandomPoints();
    // One step of a sample byte is 2 units of height, so a sample of 128 stands at 256.
    auto h = [&](int32_t c, int32_t r) { return 2.0f * grid[static_cast<size_t>(r) * kSamples + c]; };
    for (auto _ : state)
        for (const Vector3& p : points) {
            // The cap of 1022 keeps c + 2 at or below 1024, the last column. Without it a point on
            // the far edge would read past its row.
            int32_t c = std::min(static_cast<int32_t>(p.x / 16.0f), kSamples - 3);
            int32_t r = std::min(static_cast<int32_t>(p.y / 16.0f), kSamples - 3);
            // Rounds down to an even sample, as cells span two samples or 32 units. For p.x = 120,
            // c goes from 7 to 6 and fx becomes 120 - 96 = 24.
            c -= c % 2;
            r -= r % 2;
            const float fx = p.x - 16.0f * c;
            const float fy = p.y - 16.0f * r;
            const Vector3 sw(0, 0, h(c, r));
            const Vector3 ne(32, 32, h(c + 2, r + 2));
            // The diagonal from sw to ne splits the cell: fx > fy takes the south-east triangle,
            // the rest the north-west one. Points on the diagonal lie in both planes, so either
            // choice gives the same height up to rounding.
            benchmark::DoNotOptimize(fx > fy ? PlaneHeightAt(sw, Vector3(32, 0, h(c + 2, r)), ne, fx, fy)
                                             : PlaneHeightAt(ne, Vector3(0, 32, h(c, r + 2)), sw, fx, fy));
        }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainGridHeight)->Unit(benchmark::kMillisecond);

} // namespace
