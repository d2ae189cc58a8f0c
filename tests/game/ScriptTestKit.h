// Helpers of the script machine tests: scripts are written in the
// assembler's form and loaded from its bytes; a spy action set records each
// action called with its arguments and answers with a chosen result.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "game/ScriptVM.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"

namespace scripttest {

struct ActionCall
{
    int mAction;
    std::vector<ScriptValue> mArguments;
};

class SpyActions : public ScriptActionSet
{
public:
    void Execute(ScriptVM& vm, int n, ScriptValue* arguments, ScriptValue& result) override
    {
        ActionCall call{n, {}};
        for (int i = 0; i < kScriptActions[n].mArgumentCount; ++i)
            call.mArguments.push_back(arguments[i]);
        mCalls.push_back(std::move(call));
        if (mAnswer)
            mAnswer(vm, n, arguments, result);
    }
    // The arguments' integers of every call of action n, in call order.
    std::vector<int32_t> FirstArguments(int n) const
    {
        std::vector<int32_t> seen;
        for (const ActionCall& call : mCalls)
            if (call.mAction == n && !call.mArguments.empty())
                seen.push_back(call.mArguments[0].mInt);
        return seen;
    }

    std::vector<ActionCall> mCalls;
    std::function<void(ScriptVM&, int, ScriptValue*, ScriptValue&)> mAnswer;
};

inline std::vector<uint8_t> Section(std::string_view source)
{
    return script_asm::AssembleOrThrow(source);
}

// Loads the source's section with the mission block given.
inline bool Load(ScriptVM& vm, std::string_view source, int missionBlock = 0)
{
    const std::vector<uint8_t> bytes = Section(source);
    return vm.Load(bytes.data(), bytes.size(), missionBlock);
}

inline bool RunEntry(ScriptVM& vm, int32_t entry, std::vector<int32_t> arguments = {})
{
    ScriptInvocation invocation;
    invocation.mEntry = entry;
    invocation.mArgumentCount = static_cast<int32_t>(arguments.size());
    for (size_t i = 0; i < arguments.size() && i < 3; ++i)
        invocation.mArguments[i] = arguments[i];
    return vm.Run(invocation);
}

} // namespace scripttest
