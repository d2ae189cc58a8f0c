// Mission index files, the mission list and commander lists:
// MissionDescriptor::ReadFromFile over 200 index files of a temporary
// scenarios folder against fopen and fread of the same files (target: within
// 3 times, name resolution included); MissionList::Add of 500 descriptors,
// each a linear replace-by-name (target: under 50 ms in all); and
// CommanderList::Load of 22 commanders with their profile files against the
// tokenizer over the same bytes in memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "core/Parser.h"
#include "core/PathManager.h"
#include "game/CommanderList.h"
#include "game/MissionDescriptor.h"
#include "game/MissionList.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "tests/fixtures/MissionIndexWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kIndexFiles = 200;
constexpr int kListed = 500;

// A scratch installation folder made current for the game's paths while it
// lives.
class Installation
{
public:
    // The current path manager is remembered here, before the body replaces it, so that the
    // destructor can put it back.
    Installation() : mSaved(gGameApp->mPathManager)
    {
        SetDebugOutputSink([](const char*) {});
        mRoot = fs::temp_directory_path() / ("brannoch-bench-missions-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left behind, so the benchmarks
        // see only their own files.
        fs::remove_all(mRoot);
        // The folders are made here because Write opens files but creates no folders.
        fs::create_directories(mRoot / "scenarios");
        fs::create_directories(mRoot / "text" / "Commanders");
        mPaths.SetInstallFolder(String(ToWindowsPath(mRoot.string()).c_str()));
        gGameApp->mPathManager = &mPaths;
    }
    ~Installation()
    {
        // The old manager goes back before mPaths is destroyed with the other members; otherwise
        // the game would hold a dangling pointer.
        gGameApp->mPathManager = mSaved;
        // The error code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }
    // The path is relative to the scratch root and its folder must already exist. Binary mode
    // leaves line ends and index bytes unchanged.
    void Write(const fs::path& relative, const std::string& bytes) const
    {
        std::ofstream out(mRoot / relative, std::ios::binary);
        out << bytes;
    }
    const fs::path& Root() const { return mRoot; }

private:
    fs::path mRoot;
    PathManager mPaths;
    PathManager* mSaved;
};

std::string IndexName(int i)
{
    return "Mission" + std::to_string(i);
}

// Each record names a .qve file, but only the .IDX file is written: number 3 gives Mission3.IDX,
// whose record says Mission3.qve. The date stamp differs from file to file.
void WriteIndexFiles(const Installation& install)
{
    for (int i = 0; i < kIndexFiles; ++i) {
        fixtures::MissionIndexRecord record;
        record.missionFile = IndexName(i) + ".qve";
        record.dateStamp = i;
        const std::vector<uint8_t> bytes = fixtures::BuildMissionIndex(record);
        install.Write(fs::path("scenarios") / (IndexName(i) + ".IDX"), std::string(bytes.begin(), bytes.end()));
    }
}

// Passes the .qve names, so finding the matching .IDX file in the scenarios folder is part of the
// timed work. The names are built beforehand and each read fills a new descriptor.
void BM_ReadIndexFiles(benchmark::State& state)
{
    Installation install;
    WriteIndexFiles(install);
    std::vector<std::string> names;
    for (int i = 0; i < kIndexFiles; ++i)
        names.push_back(IndexName(i) + ".qve");
    for (auto _ : state) {
        for (const std::string& name : names) {
            MissionDescriptor mission;
            benchmark::DoNotOptimize(mission.ReadFromFile(name.c_str()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kIndexFiles);
}
BENCHMARK(BM_ReadIndexFiles)->Unit(benchmark::kMillisecond);

// The full paths are built before the loop, so only open, read and close are timed, with no name
// resolution.
void BM_FreadIndexFiles(benchmark::State& state)
{
    Installation install;
    WriteIndexFiles(install);
    std::vector<std::string> paths;
    for (int i = 0; i < kIndexFiles; ++i)
        paths.push_back((install.Root() / "scenarios" / (IndexName(i) + ".IDX")).string());
    unsigned char bytes[MissionDescriptor::kIndexFileSize];
    for (auto _ : state) {
        for (const std::string& path : paths) {
            FILE* file = std::fopen(path.c_str(), "rb");
            benchmark::DoNotOptimize(std::fread(bytes, 1, sizeof bytes, file));
            std::fclose(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * kIndexFiles);
}
BENCHMARK(BM_FreadIndexFiles)->Unit(benchmark::kMillisecond);

// The descriptors are built once, but every iteration starts with an empty list, so its
// construction and destruction are timed as well.
void BM_MissionListAdd(benchmark::State& state)
{
    std::vector<MissionDescriptor> missions(kListed);
    for (int i = 0; i < kListed; ++i) {
        missions[i].mValid = true;
        // Every key is different, so no descriptor shares its name with an earlier one.
        missions[i].mNameKey = ("MISSION_" + std::to_string(i)).c_str();
        // Runs through 1 to 4; descriptor 6 gets 1 + 6 % 4 = 3.
        missions[i].mForceCount = 1 + i % 4;
    }
    for (auto _ : state) {
        MissionList list;
        for (const MissionDescriptor& mission : missions)
            list.Add(mission);
        benchmark::DoNotOptimize(list.GetEnabledCount());
    }
    state.SetItemsProcessed(state.iterations() * kListed);
}
BENCHMARK(BM_MissionListAdd)->Unit(benchmark::kMillisecond);

std::string CommanderLine(int i)
{
    return "cmd" + std::to_string(i) + " face" + std::to_string(i) + ".bmp armor 0.5 0.6 0.7 1\n";
}

std::string ProfileText(int i)
{
    return "\"Commander " + std::to_string(i) + "\" \"A steady leader who keeps a platoon together.\"\n";
}

// The profile files carry the first word of their list line, so the line that starts with cmd3
// goes with cmd3.txt. All files are written before the timing, and each iteration loads into a new
// list.
void BM_CommanderListLoad(benchmark::State& state)
{
    Installation install;
    std::string list;
    for (int i = 0; i < CommanderList::kMaxCommanders; ++i) {
        list += CommanderLine(i);
        install.Write(fs::path("text") / "Commanders" / ("cmd" + std::to_string(i) + ".txt"), ProfileText(i));
    }
    install.Write(fs::path("text") / "USCommanders.txt", list);
    const PathName path(CommanderList::ListFilePath(1));
    for (auto _ : state) {
        CommanderList commanders;
        benchmark::DoNotOptimize(commanders.Load(path));
    }
    state.SetItemsProcessed(state.iterations() * CommanderList::kMaxCommanders);
}
BENCHMARK(BM_CommanderListLoad)->Unit(benchmark::kMicrosecond);

// Tokenizes the same list and profile texts from strings, which leaves out the file access and
// whatever Load does with the tokens.
void BM_CommanderTokensInMemory(benchmark::State& state)
{
    std::string list;
    std::vector<std::string> profiles;
    for (int i = 0; i < CommanderList::kMaxCommanders; ++i) {
        list += CommanderLine(i);
        profiles.push_back(ProfileText(i));
    }
    for (auto _ : state) {
        std::istringstream in(list);
        Parser parser(in);
        int tokens = 0;
        // The loop ends when GetToken reports no further token; the count gives the optimiser a
        // result it must keep.
        while (parser.GetToken())
            ++tokens;
        for (const std::string& text : profiles) {
            std::istringstream profile(text);
            Parser reader(profile);
            while (reader.GetToken())
                ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    // Counts commanders and not tokens, so the rate can be set beside that of
    // BM_CommanderListLoad.
    state.SetItemsProcessed(state.iterations() * CommanderList::kMaxCommanders);
}
BENCHMARK(BM_CommanderTokensInMemory)->Unit(benchmark::kMicrosecond);

} // namespace
