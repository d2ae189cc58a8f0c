// A quiet rules engine made current for one fuzz input.
#pragma once

#include "QuietLog.h"
#include "game/RulesEngine.h"
#include "world/WorldAccess.h"

class RulesEngineScope
{
public:
    RulesEngineScope() : mSaved(WorldRules())
    {
        fuzzing::QuietLog();
        gRulesEngine = &mRules;
    }
    ~RulesEngineScope() { gRulesEngine = mSaved; }
    RulesEngineScope(const RulesEngineScope&) = delete;
    RulesEngineScope& operator=(const RulesEngineScope&) = delete;

    RulesEngine mRules;

private:
    RulesEngine* mSaved;
};
