// Table-driven square roots against the hardware ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/FastSqrt.h"

namespace {

// Compares table-driven square roots and inverse square roots with std::sqrt on the same 65536
// floats, built once from a fixed seed. Each is 2 raised to an exponent drawn evenly from -20 to
// 20, so small and large magnitudes, from about a millionth to a million, get equal weight and
// zero never occurs. The results are summed and the sum kept, so the calls cannot be optimised
// away.
const std::vector<float>& Inputs()
{
    static const std::vector<float> values = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
        std::vector<float> v(1 << 16);
        for (float& x : v)
            x = std::exp2(exponent(rng));
        return v;
    }();
    return values;
}

void BM_FastSqrt(benchmark::State& state)
{
    // Filled before timing starts, and in both table benchmarks, because a filter may run either
    // one alone.
    InitSqrtTables();
    const std::vector<float>& in = Inputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : in)
            sum += FastSqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_StdSqrt(benchmark::State& state)
{
    const std::vector<float>& in = Inputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : in)
            sum += std::sqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_FastInvSqrt(benchmark::State& state)
{
    InitSqrtTables();
    const std::vector<float>& in = Inputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : in)
            sum += FastInvSqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_StdInvSqrt(benchmark::State& state)
{
    const std::vector<float>& in = Inputs();
    for (auto _ : state)
    {
        // The standard version pays for a root and a division.
        float sum = 0.0f;
        for (float x : in)
            sum += 1.0f / std::sqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

BENCHMARK(BM_FastSqrt);
BENCHMARK(BM_StdSqrt);
BENCHMARK(BM_FastInvSqrt);
BENCHMARK(BM_StdInvSqrt);

}  // namespace
