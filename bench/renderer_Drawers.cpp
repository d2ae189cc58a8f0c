// Fill rate of the software span drawers on seeded scenes (small, medium and
// full-screen triangles) into a 16-bit 800 x 600 target with a 16-bit depth
// surface and a 256 x 256 texture, against memset on a buffer of the target's
// size. Counters: "pix/s" is pixels per second through the span loops; "frac"
// is bytes touched per pixel times pixels per second as a fraction of the
// measured memset bandwidth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/renderer/ScreenVertex.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "platform/ddraw/DDraw.h"
#include "platform/ddraw/PixelFormat.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTextureSize = 256;

struct Drawer
{
    const char* name;
    uint32_t mask;
    int bytesPerPixel;   // colour write + texel read (+ depth read and write)
};

const Drawer kDrawers[] = {
    {"D0_default", 8, 8},   {"D1_textured", 0, 4},      {"D2_keyed", 1, 4},         {"D3_ztest", 16, 6},
    {"D4_zbuffer", 48, 8},  {"D5_zbuffer_keyed", 49, 8}, {"D6_modulate565", 56, 8}, {"D7_modulate565_keyed", 57, 8},
    {"D8_modulate555", 184, 8}, {"D9_modulate555_keyed", 185, 8},
};

struct Triangle
{
    ScreenVertex v[3];
};

// The project's own linear congruential generator, for repeatable scenes.
struct Random
{
    uint32_t seed;
    float Next()
    {
        seed = seed * 214013u + 2531011u;
        return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f;
    }
};

std::vector<Triangle> MakeScene(int kind)
{
    std::vector<Triangle> scene;
    Random random{kind == 0 ? 1u : 2u};
    auto vertex = [&](float x, float y) {
        return ScreenVertex{x, y, 0.55f + 0.4f * random.Next(), 1.0f, 0xFF000000u | (random.Next() > 0.5f ? 0xC08040u : 0x40C0F0u),
                            0, random.Next() * 2.0f, random.Next() * 2.0f};
    };
    if (kind == 2) {
        // Two triangles covering the target.
        scene.push_back(Triangle{{vertex(0, 0), vertex(kWidth, 0), vertex(kWidth, kHeight)}});
        scene.push_back(Triangle{{vertex(0, 0), vertex(kWidth, kHeight), vertex(0, kHeight)}});
        return scene;
    }
    // Small: legs of about 6 pixels (some 16 pixels of area); medium: legs
    // of about 45 pixels (about a thousand pixels).
    const float size = kind == 0 ? 6.0f : 45.0f;
    const int count = kind == 0 ? 20000 : 800;
    for (int i = 0; i < count; ++i) {
        const float x = random.Next() * (kWidth - size - 2) + 1;
        const float y = random.Next() * (kHeight - size - 2) + 1;
        scene.push_back(Triangle{{vertex(x, y), vertex(x + size, y + size * 0.2f * random.Next()),
                                  vertex(x + size * random.Next(), y + size)}});
    }
    return scene;
}

IDirectDrawSurface3* MakeSurface(IDirectDraw* dd, int width, int height, bool depth)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    if (depth) {
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        desc.dwZBufferBitDepth = 16;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    } else {
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = PixelFormat::Rgb565();
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    }
    IDirectDrawSurface* surface = nullptr;
    if (FAILED(dd->CreateSurface(&desc, &surface, nullptr)) || surface == nullptr)
        std::abort();
    IDirectDrawSurface3* third = nullptr;
    if (FAILED(surface->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&third))))
        std::abort();
    surface->Release();
    return third;
}

void Fill(IDirectDrawSurface3* surface, uint16_t value)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    surface->Lock(nullptr, &desc, 0, nullptr);
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch);
        for (DWORD x = 0; x < desc.dwWidth; ++x)
            row[x] = value;
    }
    surface->Unlock(desc.lpSurface);
}

// Bytes per second memset reaches on a buffer of the target's size.
double MemsetBandwidth()
{
    std::vector<uint8_t> buffer(static_cast<size_t>(kWidth) * kHeight * 2);
    const int rounds = 300;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memset(buffer.data(), i & 0xFF, buffer.size());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return static_cast<double>(buffer.size()) * rounds / seconds.count();
}

struct Bench
{
    Bench()
    {
        setenv("BRANNOCH_HEADLESS", "1", 0);
        if (FAILED(DirectDrawCreate(nullptr, &directDraw, nullptr)))
            std::abort();
        target = MakeSurface(directDraw, kWidth, kHeight, false);
        depth = MakeSurface(directDraw, kWidth, kHeight, true);
        texture = MakeSurface(directDraw, kTextureSize, kTextureSize, false);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        texture->Lock(nullptr, &desc, 0, nullptr);
        for (int t = 0; t < kTextureSize; ++t) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(desc.lpSurface) + t * desc.lPitch);
            for (int s = 0; s < kTextureSize; ++s)
                row[s] = ((s ^ t) & 31) == 0 ? 0xF81F : static_cast<uint16_t>((s >> 3) << 11 | (t >> 2) << 5 | ((s + t) >> 4));
        }
        texture->Unlock(desc.lpSurface);
        for (int kind = 0; kind < 3; ++kind)
            scenes[kind] = MakeScene(kind);
        memsetBandwidth = MemsetBandwidth();
        // Pixels each scene's span loops cover, counted once.
        for (int kind = 0; kind < 3; ++kind) {
            SoftwareRasterizer counter;
            counter.SetTexture(texture);
            long long total = 0;
            for (const Triangle& t : scenes[kind]) {
                Fill(target, 0x0001);
                counter.SetRenderTargets(target, nullptr);
                counter.mDrawer(&counter, &t.v[0], &t.v[1], &t.v[2]);
                DDSURFACEDESC d{};
                d.dwSize = sizeof(d);
                target->Lock(nullptr, &d, 0, nullptr);
                // Only the triangle's box can have changed.
                float x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
                for (const ScreenVertex& v : t.v) {
                    x0 = std::min(x0, v.sx);
                    y0 = std::min(y0, v.sy);
                    x1 = std::max(x1, v.sx);
                    y1 = std::max(y1, v.sy);
                }
                for (int y = std::max(0, static_cast<int>(y0) - 1); y <= std::min(kHeight - 1, static_cast<int>(y1) + 1); ++y) {
                    const auto* row = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch);
                    for (int x = std::max(0, static_cast<int>(x0) - 1); x <= std::min(kWidth - 1, static_cast<int>(x1) + 1); ++x)
                        total += row[x] != 0x0001;
                }
                target->Unlock(d.lpSurface);
            }
            pixels[kind] = total;
        }
    }

    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface3* target = nullptr;
    IDirectDrawSurface3* depth = nullptr;
    IDirectDrawSurface3* texture = nullptr;
    std::vector<Triangle> scenes[3];
    long long pixels[3] = {};
    double memsetBandwidth = 1.0;
};

Bench& Get()
{
    static Bench bench;
    return bench;
}

void BM_Memset(benchmark::State& state)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(kWidth) * kHeight * 2);
    int i = 0;
    for (auto _ : state) {
        std::memset(buffer.data(), ++i & 0xFF, buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_Memset);

void BM_Drawer(benchmark::State& state)
{
    Bench& bench = Get();
    const Drawer& drawer = kDrawers[state.range(0)];
    const int kind = static_cast<int>(state.range(1));
    std::vector<Triangle> scene = bench.scenes[kind];
    const std::vector<Triangle> original = scene;

    SoftwareRasterizer rasterizer;
    rasterizer.SetRenderTargets(bench.target, bench.depth);
    rasterizer.SetTexture(bench.texture);
    rasterizer.SetColorKey(0xF81F);
    // The mask at once: the setters one by one would pass through masks
    // without a drawer of their own.
    rasterizer.mStateMask = drawer.mask;
    rasterizer.mDrawer = rasterizer.mDrawers[drawer.mask];
    Fill(bench.depth, 0xFFFF);

    // Each pass comes a little nearer than the one before, so depth tests
    // pass against earlier passes and fail within a pass as the scene's own
    // order says; the depth surface is cleared every 1000 passes.
    int pass = 0;
    for (auto _ : state) {
        if (pass == 1000) {
            state.PauseTiming();
            Fill(bench.depth, 0xFFFF);
            scene = original;
            pass = 0;
            state.ResumeTiming();
        }
        for (Triangle& t : scene) {
            rasterizer.mDrawer(&rasterizer, &t.v[0], &t.v[1], &t.v[2]);
            t.v[0].sz -= 0.0004f;
            t.v[1].sz -= 0.0004f;
            t.v[2].sz -= 0.0004f;
        }
        ++pass;
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(bench.pixels[kind]) * static_cast<double>(state.iterations());
    state.counters["pix/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate);
    state.counters["frac"] =
        benchmark::Counter(pixels * drawer.bytesPerPixel / bench.memsetBandwidth, benchmark::Counter::kIsRate);
    state.counters["bytes/px"] = drawer.bytesPerPixel;
    state.SetLabel(std::string(drawer.name) + (kind == 0 ? " small" : kind == 1 ? " medium" : " full"));
}

void DrawerArgs(benchmark::internal::Benchmark* b)
{
    for (int d = 0; d < static_cast<int>(std::size(kDrawers)); ++d)
        for (int kind = 0; kind < 3; ++kind)
            b->Args({d, kind});
}
BENCHMARK(BM_Drawer)->Apply(DrawerArgs);

} // namespace
