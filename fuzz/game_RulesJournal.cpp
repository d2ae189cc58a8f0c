// Reads arbitrary bytes as the rules engine's journal part into a prepared
// rules engine (neutral force, forces 1 and 2, three objectives and an empty
// roster), then writes it back.
#include <cstdint>
#include <sstream>
#include <string>

#include "RulesEngineScope.h"
#include "game/Force.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RulesEngineScope scope;
    RulesEngine& rules = scope.mRules;
    rules.SetSessionMode(kSessionSinglePlayer, false);
    rules.ResetForces(2);
    rules.CreateForce(1, 1, "Force", false);
    rules.CreateForce(2, 2, "Force", true);
    for (int id : {3, 1, 2})
        rules.AddObjective("Key", id, id);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    rules.ReadJournal(in);
    std::ostringstream out;
    rules.WriteJournal(out);
    rules.CheckVictory();
    return 0;
}
