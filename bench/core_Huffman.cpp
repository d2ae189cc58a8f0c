// Output throughput of the packed-terrain decoder on 16 MB of smooth height
// values, beside zlib's inflate on the same bytes packed at level 6.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/HuffmanDecoder.h"
#include "platform/win32/DebugOutput.h"
#include "tests/fixtures/HuffmanWriter.h"

#ifdef BRANNOCH_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// Measures how fast packed height data is unpacked, from memory and through C streams, with zlib's
// inflate beside them when it is built in. GetData() makes the terrain and its packed forms once,
// for the first benchmark that asks, before that benchmark's timed loop. Rates count the unpacked
// bytes, so decoders whose input differs in size are compared on the same output. A decoder that
// reports failure ends its benchmark with an error.
constexpr int kSide = 4096; // 4096 x 4096 bytes = 16 MB

// A height field of several octaves of value noise, as map-making tools
// produce: smooth slopes with a little grain.
std::vector<uint8_t> MakeTerrain()
{
    // The fixed seed makes the same terrain on every run. The unsigned arithmetic wraps by design,
    // and the low 8 bits are shifted out because they repeat with short periods in a generator of
    // this kind.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<float> height(static_cast<size_t>(kSide) * kSide, 0.0f);
    float amplitude = 90.0f;
    // Seven octaves, with cells of 512 down to 8. The amplitude halves with the cell, from 90 to
    // about 1.4, so broad hills dominate and fine detail stays slight.
    for (int cell = 512; cell >= 8; cell /= 2, amplitude *= 0.5f) {
        // Interpolation reads one lattice point past the cell. For cells of 512 the last x, 4095,
        // lies in cell 7 and reads points 7 and 8, so the 10 points allotted cover it.
        const int points = kSide / cell + 2;
        std::vector<float> lattice(static_cast<size_t>(points) * points);
        // The remainder 0 to 2000 becomes -1 to 1 before it is scaled by the amplitude.
        for (float& v : lattice)
            v = (static_cast<float>(next() % 2001) / 1000.0f - 1.0f) * amplitude;
        for (int y = 0; y < kSide; ++y) {
            const int gy = y / cell;
            float fy = static_cast<float>(y % cell) / static_cast<float>(cell);
            // Smoothstep flattens the slope at the cell borders, so neighbouring cells meet
            // without a crease; a quarter of the way across, 0.25 becomes about 0.156.
            fy = fy * fy * (3.0f - 2.0f * fy);
            for (int x = 0; x < kSide; ++x) {
                const int gx = x / cell;
                float fx = static_cast<float>(x % cell) / static_cast<float>(cell);
                fx = fx * fx * (3.0f - 2.0f * fx);
                const float* row0 = &lattice[static_cast<size_t>(gy) * points];
                const float* row1 = row0 + points;
                const float top = row0[gx] + (row0[gx + 1] - row0[gx]) * fx;
                const float bottom = row1[gx] + (row1[gx + 1] - row1[gx]) * fx;
                height[static_cast<size_t>(y) * kSide + x] += top + (bottom - top) * fy;
            }
        }
    }
    std::vector<uint8_t> bytes(height.size());
    for (size_t i = 0; i < height.size(); ++i) {
        // Centres the heights on 128 and adds a grain of -1, 0 or 1.
        const float h = 128.0f + height[i] + static_cast<float>(next() % 3) - 1.0f;
        // The octaves can add up to about 178 either way, so the sum is clamped first; unclamped,
        // 300 would wrap to 44 as a byte.
        bytes[i] = static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, h))));
    }
    return bytes;
}

struct Data
{
    std::vector<uint8_t> mPlain;
    std::vector<uint8_t> mPacked;
    // Stays empty when the build has no zlib.
    std::vector<uint8_t> mDeflated;
};

const Data& GetData()
{
    static const Data data = [] {
        SetDebugOutputSink([](const char*) {});
        Data d;
        d.mPlain = MakeTerrain();
        d.mPacked = HuffmanWriter::Encode(d.mPlain);
#ifdef BRANNOCH_HAVE_ZLIB
        // compress2 takes the buffer's capacity in size and returns the packed length there, so
        // the buffer starts at the worst case and is then trimmed. The trimmed length feeds
        // inflate and the ratio.
        uLongf size = compressBound(static_cast<uLong>(d.mPlain.size()));
        d.mDeflated.resize(size);
        compress2(d.mDeflated.data(), &size, d.mPlain.data(), static_cast<uLong>(d.mPlain.size()), 6);
        d.mDeflated.resize(size);
#endif
        return d;
    }();
    return data;
}

void BM_HuffmanDecodeMemory(benchmark::State& state)
{
    const Data& data = GetData();
    std::vector<uint8_t> out;
    // Reserved once outside the loop; clear() keeps the capacity, so the passes need not pay for
    // allocation.
    out.reserve(data.mPlain.size());
    for (auto _ : state) {
        out.clear();
        const bool ok = HuffmanDecodeMemory(data.mPacked.data(), data.mPacked.size(), out);
        if (!ok || out.size() != data.mPlain.size()) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.mPlain.size()));
    state.counters["packed_ratio"] =
        static_cast<double>(data.mPacked.size()) / static_cast<double>(data.mPlain.size());
}
BENCHMARK(BM_HuffmanDecodeMemory)->Unit(benchmark::kMillisecond);

// Through C streams, as the terrain atlas unpacks a file.
void BM_HuffmanDecodeFile(benchmark::State& state)
{
    const Data& data = GetData();
    FILE* in = std::tmpfile();
    FILE* out = std::tmpfile();
    if (in == nullptr || out == nullptr) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::fwrite(data.mPacked.data(), 1, data.mPacked.size(), in);
    for (auto _ : state) {
        // Besides returning to the start, this lets the stream just written be read, since C
        // requires repositioning between the two. Each pass then overwrites the same output file.
        std::rewind(in);
        std::rewind(out);
        if (!HuffmanDecodeFile(in, out)) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    std::fclose(in);
    std::fclose(out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.mPlain.size()));
}
BENCHMARK(BM_HuffmanDecodeFile)->Unit(benchmark::kMillisecond);

#ifdef BRANNOCH_HAVE_ZLIB
void BM_ZlibInflate(benchmark::State& state)
{
    const Data& data = GetData();
    std::vector<uint8_t> out(data.mPlain.size());
    for (auto _ : state) {
        // uncompress replaces the capacity with the length it produced, so it is set again for
        // every pass.
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, data.mDeflated.data(), static_cast<uLong>(data.mDeflated.size())) != Z_OK ||
            size != data.mPlain.size()) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.mPlain.size()));
    state.counters["packed_ratio"] =
        static_cast<double>(data.mDeflated.size()) / static_cast<double>(data.mPlain.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
#endif

} // namespace
