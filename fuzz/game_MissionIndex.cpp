// Reads arbitrary bytes as a mission index file from the scenarios folder of
// a private temporary folder (the current folder while the target runs),
// then asks the file checks and writes the descriptor's network form.
#include <cstdint>
#include <filesystem>

#include "MissionQuestions.h"
#include "RulesEngineScope.h"
#include "Scratch.h"
#include "game/MissionDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path file = fuzzing::EnterScenariosFolder("index") / "fuzz.IDX";
    fuzzing::WriteInput(file, data, size);
    RulesEngineScope scope;
    MissionDescriptor mission;
    if (mission.ReadFromFile("fuzz.qve"))
        fuzzing::AskMission(mission);
    return 0;
}
