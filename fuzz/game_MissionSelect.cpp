// Writes arbitrary bytes as a mission index file in the scenarios folder of a
// private temporary folder (the current folder while the target runs) and
// selects it the way the game does before a load (RulesEngine::SelectMission),
// then asks what the briefing, the force setup and the load ask of it: the
// file checks, the forces, their sides and teams and the network form.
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

const std::filesystem::path& PrivateFolder()
{
    static const std::filesystem::path* folder = [] {
        char pattern[] = "/tmp/brannoch-fuzz-select-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        auto* path = new std::filesystem::path(made);
        std::filesystem::create_directories(*path / "scenarios");
        std::filesystem::current_path(*path);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return path;
    }();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = PrivateFolder() / "scenarios" / "select.IDX";
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    RulesEngineScope scope;
    RulesEngine& rules = scope.mRules;
    rules.SetSessionMode(kSessionSinglePlayer, false);
    if (!rules.SelectMission("select.qve"))
        return 0;
    MissionDescriptor& mission = rules.mMission;
    mission.AreFilesPresent();
    mission.MatchesFile();
    mission.IsFileDateCurrent();
    mission.GetMissionStatus();
    for (int force = -1; force <= MissionDescriptor::kForceCount + 1; ++force) {
        mission.IsForcePlayable(force);
        mission.GetForceName(force);
    }
    CommBuffer buffer;
    mission.Write(buffer);
    MissionDescriptor copy;
    copy.Read(buffer);
    rules.SetMissionDescriptor(copy);
    return 0;
}
