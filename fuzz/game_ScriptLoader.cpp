// Loads arbitrary bytes as a script section, then runs every entry with an
// action set that only answers, ticks the events and timers, and writes and
// reads the script's journal part.
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "game/ScriptVM.h"

namespace {

// Answers every action with a value of its result kind; StartTimer and
// KillTimer reach the machine's timers.
class AnsweringActions : public ScriptActionSet
{
public:
    void Execute(ScriptVM& vm, int n, ScriptValue* arguments, ScriptValue& result) override
    {
        if (n == 3)
            result.SetInt(vm.StartTimer(arguments[0].mInt));
        else if (n == 4)
            vm.KillTimer(arguments[0].mInt);
        else if (kScriptActions[n].mResultKind == kScriptText)
            result.SetString(arguments[0].GetText());
        else if (kScriptActions[n].mResultKind == kScriptFloat)
            result.SetFloat(arguments[0].ToFloat());
        else if (kScriptActions[n].mResultKind == kScriptInt)
            result.SetInt(arguments[0].mInt);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptVM vm;
    AnsweringActions actions;
    vm.mActions = &actions;
    vm.mInstructionLimit = 20000; // keeps endless loops quick here
    FILE* file = std::tmpfile();
    if (file != nullptr) {
        if (size == 0 || std::fwrite(data, 1, size, file) == size) {
            std::rewind(file);
            vm.Load(file, 0);
        }
        std::fclose(file);
    }
    if (!vm.Load(data, size, 0))
        return 0;
    for (size_t entry = 0; entry < vm.mEntries.size() && entry < 64; ++entry) {
        ScriptInvocation invocation;
        invocation.mEntry = static_cast<int32_t>(entry);
        invocation.mArgumentCount = 3;
        invocation.mArguments[0] = static_cast<int32_t>(entry);
        invocation.mArguments[1] = -1;
        invocation.mArguments[2] = 0x7FFFFFFF;
        vm.Run(invocation);
    }
    vm.QueueEvent0();
    for (int tick = 0; tick < 4; ++tick)
        vm.RunPending(1.5f);
    std::stringstream journal;
    vm.WriteState(journal);
    vm.mTimers.clear();
    vm.ReadState(journal);
    vm.BindObjectHandlers();
    return 0;
}
