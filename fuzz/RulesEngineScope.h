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
        gGameApp->mRulesEngine = &mRules;
    }
    ~RulesEngineScope() { gGameApp->mRulesEngine = mSaved; }
    RulesEngineScope(const RulesEngineScope&) = delete;
    RulesEngineScope& operator=(const RulesEngineScope&) = delete;

    RulesEngine mRules;

private:
    RulesEngine* mSaved;
};
