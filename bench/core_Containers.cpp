// Id look-ups in the program's own maps against the standard containers,
// and bulk appends to DynamicArray (whole-step growth) against std::vector.
#include "core/DynamicArray.h"
#include "core/HashTable.h"
#include "core/RBTree.h"
#include "core/String.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times finds, ascending inserts and appends, setting the program's own containers beside standard
// ones on the same data. Objects() and Probes() build the shared ids once, on first use, and the
// look-up benchmarks fill their table before the timed loop, so only the searches count. The
// insert and append benchmarks make a new container in each iteration, so its construction, growth
// and destruction are timed too. Rates are given per single find, insert or append, which lets
// them be compared directly.
constexpr uint32_t kIds = 10000;
constexpr uint32_t kFirstId = 1000; // object ids are dense counters

struct Obj
{
    uint32_t mId;
};

// Handed out as non-const because the containers store Obj pointers into this vector. Nothing may
// resize it once built, or those pointers would dangle. The ids run from 1000 to 10999 without
// gaps.
std::vector<Obj>& Objects()
{
    static std::vector<Obj> objects = [] {
        std::vector<Obj> v(kIds);
        for (uint32_t i = 0; i < kIds; ++i)
            v[i].mId = kFirstId + i;
        return v;
    }();
    return objects;
}

// The ids looked up, in a shuffled order so that the walk is not a scan.
const std::vector<uint32_t>& Probes()
{
    static std::vector<uint32_t> probes = [] {
        std::vector<uint32_t> v(kIds);
        for (uint32_t i = 0; i < kIds; ++i)
            v[i] = kFirstId + i;
        // The fixed seed gives every look-up benchmark the same order, and repeats it from run to
        // run with the same standard library.
        std::shuffle(v.begin(), v.end(), std::mt19937(42));
        return v;
    }();
    return probes;
}

void BM_HashTableFind(benchmark::State& state)
{
    HashTable<Obj> table(8191);
    for (Obj& o : Objects())
        table.Insert(o.mId, &o);
    const auto& probes = Probes();
    for (auto _ : state) {
        // Every probe is an id that was inserted, so only successful searches are timed.
        // DoNotOptimize keeps the compiler from dropping a find whose result is unused.
        for (uint32_t id : probes)
            benchmark::DoNotOptimize(table.Find(id));
    }
    state.SetItemsProcessed(state.iterations() * probes.size());
}
BENCHMARK(BM_HashTableFind);

void BM_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<uint32_t, Obj*> table;
    for (Obj& o : Objects())
        table.emplace(o.mId, &o);
    const auto& probes = Probes();
    for (auto _ : state) {
        for (uint32_t id : probes)
            benchmark::DoNotOptimize(table.find(id));
    }
    state.SetItemsProcessed(state.iterations() * probes.size());
}
BENCHMARK(BM_UnorderedMapFind);

void BM_RBTreeFind(benchmark::State& state)
{
    RBTree<uint32_t, Obj*> tree;
    for (Obj& o : Objects())
        tree.Insert(o.mId, &o);
    const auto& probes = Probes();
    for (auto _ : state) {
        for (uint32_t id : probes)
            benchmark::DoNotOptimize(tree.Find(id));
    }
    state.SetItemsProcessed(state.iterations() * probes.size());
}
BENCHMARK(BM_RBTreeFind);

void BM_MultimapFind(benchmark::State& state)
{
    // A multimap accepts equal keys, but the ids are unique, so each find has just one entry to
    // reach.
    std::multimap<uint32_t, Obj*> tree;
    for (Obj& o : Objects())
        tree.emplace(o.mId, &o);
    const auto& probes = Probes();
    for (auto _ : state) {
        for (uint32_t id : probes)
            benchmark::DoNotOptimize(tree.find(id));
    }
    state.SetItemsProcessed(state.iterations() * probes.size());
}
BENCHMARK(BM_MultimapFind);

// Ids inserted in ascending order, as the world hands them out.
void BM_RBTreeInsert(benchmark::State& state)
{
    // The tree goes out of scope inside the iteration, so the time covers building it from empty
    // and tearing it down again.
    for (auto _ : state) {
        RBTree<uint32_t, Obj*> tree;
        for (Obj& o : Objects())
            tree.Insert(o.mId, &o);
        benchmark::DoNotOptimize(tree.mCount);
    }
    state.SetItemsProcessed(state.iterations() * kIds);
}
BENCHMARK(BM_RBTreeInsert);

void BM_MultimapInsert(benchmark::State& state)
{
    for (auto _ : state) {
        std::multimap<uint32_t, Obj*> tree;
        for (Obj& o : Objects())
            tree.emplace(o.mId, &o);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetItemsProcessed(state.iterations() * kIds);
}
BENCHMARK(BM_MultimapInsert);

constexpr int kAppends = 100000;

// Argument: the grow step (the object manager uses 80, 512 and 8191).
void BM_DynamicArrayAppend(benchmark::State& state)
{
    const int step = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Growing in whole steps, 100000 appends take 1250 steps of 80, 196 of 512 or 13 of 8191,
        // which is why the step is the benchmark's argument.
        DynamicArray<Obj*> array(step);
        // Writing to the element at the current count is what appends, so mCount has to be read
        // again on each pass.
        for (int i = 0; i < kAppends; ++i)
            array.At(array.mCount) = nullptr;
        benchmark::DoNotOptimize(array.mData);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_DynamicArrayAppend)->Arg(80)->Arg(512)->Arg(8191)->Unit(benchmark::kMillisecond);

void BM_VectorAppend(benchmark::State& state)
{
    for (auto _ : state) {
        // Nothing is reserved, so the vector's own reallocations are part of the time, as the
        // array's growth is above.
        std::vector<Obj*> array;
        for (int i = 0; i < kAppends; ++i)
            array.push_back(nullptr);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_VectorAppend)->Unit(benchmark::kMillisecond);

// Exact-size growth of String appends, for comparison with std::string.
constexpr int kCharAppends = 10000;

void BM_StringAppendChar(benchmark::State& state)
{
    for (auto _ : state) {
        // With exact-size growth each added character may move the whole text: up to 0 + 1 + ... +
        // 9999, about 50 million characters copied for 10000 appends.
        String s;
        for (int i = 0; i < kCharAppends; ++i)
            s += 'x';
        benchmark::DoNotOptimize(static_cast<const char*>(s));
    }
    state.SetItemsProcessed(state.iterations() * kCharAppends);
}
BENCHMARK(BM_StringAppendChar)->Unit(benchmark::kMillisecond);

void BM_StdStringAppendChar(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kCharAppends; ++i)
            s += 'x';
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharAppends);
}
BENCHMARK(BM_StdStringAppendChar)->Unit(benchmark::kMillisecond);

} // namespace
