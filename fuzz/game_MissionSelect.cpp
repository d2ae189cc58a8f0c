// Writes arbitrary bytes as a mission index file in the scenarios folder of a
// private temporary folder (the current folder while the target runs) and
// selects it the way the game does before a load (RulesEngine::SelectMission),
// then asks what the briefing, the force setup and the load ask of it: the
// file checks, the forces, their sides and teams and the network form.
#include <cstdint>
#include <filesystem>

#include "MissionQuestions.h"
#include "RulesEngineScope.h"
#include "Scratch.h"
#include "game/MissionDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path file = fuzzing::EnterScenariosFolder("select") / "select.IDX";
    fuzzing::WriteInput(file, data, size);
    RulesEngineScope scope;
    RulesEngine& rules = scope.mRules;
    rules.SetSessionMode(kSessionSinglePlayer, false);
    if (!rules.SelectMission("select.qve"))
        return 0;
    MissionDescriptor& mission = rules.mMission;
    mission.AreFilesPresent();
    mission.MatchesFile();
    mission.IsFileDateCurrent();
    rules.SetMissionDescriptor(fuzzing::AskMission(mission));
    return 0;
}
