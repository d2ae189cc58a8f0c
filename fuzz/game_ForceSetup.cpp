// Feeds the mission file's force block reader arbitrary bytes, in single
// player and networked, then asks the rules engine what it built.
#include <cstdint>
#include <cstdio>

#include "RulesEngineScope.h"
#include "game/Arbiter.h"
#include "game/Force.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RulesEngineScope scope;
    RulesEngine& rules = scope.mRules;
    Arbiter arbiter;
    FILE* file = std::tmpfile();
    if (file == nullptr)
        return 0;
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::fclose(file);
        return 0;
    }
    for (int mode : {kSessionSinglePlayer, kSessionNetworked}) {
        rules.SetSessionMode(mode, true);
        std::rewind(file);
        arbiter.ReadForceSetup(file);
        std::rewind(file);
        arbiter.SkipForceSetup(file);
        for (int slot = -1; slot <= RulesEngine::kForceSlots; ++slot)
            (void)rules.GetForceTeam(slot);
        (void)rules.GetLocalForceSide();
    }
    std::fclose(file);
    return 0;
}
