// The game journal's Save and Load of a battle whose objects carry about
// 1 MB of state (256 objects of 4 KB) against fwrite and fread of the same
// bytes to and from a file, in bytes per second (target: at least a quarter
// of the plain file's rate).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "game/JournalManager.h"
#include "platform/win32/DebugOutput.h"
#include "tests/fixtures/JournalWorld.h"

namespace {

constexpr uint32_t kObjects = 256;
// With kObjects this gives 256 * 4096 = 1,048,576 bytes of payload; the journal's own records come
// on top.
constexpr size_t kPayloadBytes = 4096;

// The process id keeps two runs at the same time from sharing a file. Within one process every
// benchmark gets the same path, so each removes the file when its loop is done.
std::string JournalPath()
{
    return (std::filesystem::temp_directory_path() / ("journal-bench-" + std::to_string(::getpid()) + ".jnl"))
        .string();
}

int64_t FileSize(const std::string& path)
{
    // With an error code the size query does not throw; a file that cannot be measured counts as 0
    // bytes.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<int64_t>(size);
}

void BM_JournalSave(benchmark::State& state)
{
    SetDebugOutputSink([](const char*) {});
    fixtures::JournalWorld world(kObjects, kPayloadBytes);
    const std::string path = JournalPath();
    JournalManager journal;
    for (auto _ : state)
        benchmark::DoNotOptimize(journal.Save(path.c_str()));
    // The size is taken from the last saved file, so this must come before the removal.
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_JournalSave);

// Saves once outside the timed loop, then loads that one file again and again into the world it
// was saved from.
void BM_JournalLoad(benchmark::State& state)
{
    SetDebugOutputSink([](const char*) {});
    fixtures::JournalWorld world(kObjects, kPayloadBytes);
    const std::string path = JournalPath();
    JournalManager journal;
    if (!journal.Save(path.c_str())) {
        state.SkipWithError("the journal was not saved");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(journal.Load(path.c_str()));
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_JournalLoad);

// The journal's bytes, to write and read plainly.
std::string JournalBytes(const std::string& path)
{
    SetDebugOutputSink([](const char*) {});
    fixtures::JournalWorld world(kObjects, kPayloadBytes);
    JournalManager journal;
    journal.Save(path.c_str());
    // Binary mode keeps the bytes and their count exactly as saved.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening with "wb" empties the file each time, so its size stays the same. The open and the close
// are timed too, and the close hands over what stdio still buffers.
void BM_FwriteBaseline(benchmark::State& state)
{
    const std::string path = JournalPath();
    const std::string bytes = JournalBytes(path);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_FwriteBaseline);

// Reads the file that JournalBytes left at this path, so it must not be removed before the loop
// ends.
void BM_FreadBaseline(benchmark::State& state)
{
    const std::string path = JournalPath();
    const std::string bytes = JournalBytes(path);
    std::string back(bytes.size(), '\0');
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(back.data(), 1, back.size(), file));
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_FreadBaseline);

} // namespace
