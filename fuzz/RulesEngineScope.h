// A quiet rules engine made current for one fuzz input.
#pragma once

#include "game/RulesEngine.h"
#include "platform/win32/DebugOutput.h"

class RulesEngineScope
{
public:
    RulesEngineScope() : mSaved(gRulesEngine)
    {
        static const bool quiet = [] {
            SetDebugOutputSink([](const char*) {});
            return true;
        }();
        (void)quiet;
        gRulesEngine = &mRules;
    }
    ~RulesEngineScope() { gRulesEngine = mSaved; }
    RulesEngineScope(const RulesEngineScope&) = delete;
    RulesEngineScope& operator=(const RulesEngineScope&) = delete;

    RulesEngine mRules;

private:
    RulesEngine* mSaved;
};
