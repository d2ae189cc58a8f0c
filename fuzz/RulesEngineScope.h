// A quiet rules engine made current for one fuzz input.
#pragma once

#include "QuietLog.h"
#include "game/RulesEngine.h"

class RulesEngineScope
{
public:
    RulesEngineScope() : mSaved(gRulesEngine)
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
