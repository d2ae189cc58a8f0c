// Reads arbitrary bytes as a mission index file from the scenarios folder of
// a private temporary folder (the current folder while the target runs),
// then asks the file checks and writes the descriptor's network form.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RulesEngineScope.h"
#include "game/MissionDescriptor.h"
#include "net/CommBuffer.h"

namespace {

// Made once; removed when the process ends. Kept on the heap so that it
// outlives the exit handler that removes it.
const std::filesystem::path& PrivateFolder()
{
    static const std::filesystem::path* folder = [] {
        char pattern[] = "/tmp/brannoch-fuzz-index-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        auto* path = new std::filesystem::path(made);
        std::filesystem::create_directories(*path / "scenarios");
        std::filesystem::current_path(*path);
        return path;
    }();
    static const bool removal = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return true;
    }();
    (void)removal;
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = PrivateFolder() / "scenarios" / "fuzz.IDX";
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    RulesEngineScope scope;
    MissionDescriptor mission;
    if (mission.ReadFromFile("fuzz.qve")) {
        mission.GetMissionStatus();
        for (int force = 0; force <= MissionDescriptor::kForceCount + 1; ++force) {
            mission.IsForcePlayable(force);
            mission.GetForceName(force);
        }
        CommBuffer buffer;
        mission.Write(buffer);
        MissionDescriptor copy;
        copy.Read(buffer);
    }
    return 0;
}
