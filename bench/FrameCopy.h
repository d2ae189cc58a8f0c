// The reference the screen-drawing benchmarks compare with: one 640 x 480
// frame of 16-bit pixels (614,400 bytes) copied, the memory traffic a full
// redraw cannot beat.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

inline void CopyOneFrame(benchmark::State& state)
{
    std::vector<uint8_t> from(614400, 7);
    std::vector<uint8_t> to(614400);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

} // namespace bench
