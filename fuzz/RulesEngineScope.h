// A quiet rules engine made current for one fuzz input.
#pragma once

#include "QuietLog.h"
#include "game/RulesEngine.h"
#include "tests/fixtures/ManagerScope.h"

class RulesEngineScope
{
public:
    RulesEngineScope()
    {
        fuzzing::QuietLog();
        mManagers.Rules(&mRules);
    }
    RulesEngineScope(const RulesEngineScope&) = delete;
    RulesEngineScope& operator=(const RulesEngineScope&) = delete;

    RulesEngine mRules;

private:
    // Last: the old engine is back before this one is destroyed.
    fixtures::ManagerScope mManagers;
};
