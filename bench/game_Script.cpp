// The script machine's interpreter on one loop, s += i * i for i below
// 1,000,000 with a compare and a jump per turn, against a plain
// switch-dispatch loop over the same instructions with integer-only values
// and against Lua 5.4's reference interpreter running the same loop.
// Targets: 50 M instructions/s, within 4x of the switch loop's time and
// within 10x of Lua's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/ScriptOpcodes.h"
#include "game/ScriptVM.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"

#ifdef BRANNOCH_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr int32_t kTurns = 1000000;

const char* const kLoop = R"(
entry 0
locals int int
    pushint 0
    storelocal 0
    pop
    pushint 0
    storelocal 1
    pop
loop:
    loadlocal 1
    pushint 1000000
    lt
    jumpiffalse @done
    loadlocal 0
    loadlocal 1
    loadlocal 1
    mul
    add
    storelocal 0
    pop
    loadlocal 1
    pushint 1
    add
    storelocal 1
    pop
    jump @loop
done:
)";

// 6 to set up, 4 per test of the condition (kTurns + 1 of them), 13 per
// turn of the body.
constexpr int64_t kInstructions = 6 + 4 * (int64_t{kTurns} + 1) + 13 * int64_t{kTurns};

void ScriptVMLoop(benchmark::State& state)
{
    ScriptVM vm;
    const std::vector<uint8_t> section = script_asm::AssembleOrThrow(kLoop);
    if (!vm.Load(section.data(), section.size(), 0)) {
        state.SkipWithError("the loop did not load");
        return;
    }
    vm.mInstructionLimit = kInstructions; // the loop runs past one run's usual limit
    ScriptInvocation invocation;
    invocation.mEntry = 0;
    for (auto _ : state) {
        if (!vm.Run(invocation)) {
            state.SkipWithError("the loop was stopped");
            return;
        }
        benchmark::DoNotOptimize(vm.mLocals[0].mInt);
    }
    state.SetItemsProcessed(state.iterations() * kInstructions);
}
BENCHMARK(ScriptVMLoop)->Unit(benchmark::kMillisecond);

// The same instructions on integers only, one switch per instruction.
void SwitchLoop(benchmark::State& state)
{
    struct Op
    {
        int32_t mOpcode;
        int32_t mOperand;
    };
    ScriptVM loader;
    const std::vector<uint8_t> section = script_asm::AssembleOrThrow(kLoop);
    loader.Load(section.data(), section.size(), 0);
    std::vector<Op> code;
    for (const ScriptInstruction& in : loader.mEntries[0].mInstructions)
        code.push_back({in.mOpcode, in.mInt});
    const int32_t count = static_cast<int32_t>(code.size());
    for (auto _ : state) {
        int32_t locals[300] = {};
        int32_t stack[1024];
        int sp = 0;
        int32_t pc = 0;
        while (pc < count) {
            const Op& op = code[static_cast<size_t>(pc)];
            switch (op.mOpcode) {
            case kOpPushInt:
                stack[sp++] = op.mOperand;
                break;
            case kOpLoadLocal:
                stack[sp++] = locals[op.mOperand];
                break;
            case kOpStoreLocal:
                locals[op.mOperand] = stack[sp - 1];
                break;
            case kOpPop:
                --sp;
                break;
            case kOpLess:
                --sp;
                stack[sp - 1] = stack[sp - 1] < stack[sp] ? 1 : 0;
                break;
            case kOpAdd:
                --sp;
                stack[sp - 1] = static_cast<int32_t>(static_cast<uint32_t>(stack[sp - 1]) + static_cast<uint32_t>(stack[sp]));
                break;
            case kOpMultiply:
                --sp;
                stack[sp - 1] = static_cast<int32_t>(static_cast<uint32_t>(stack[sp - 1]) * static_cast<uint32_t>(stack[sp]));
                break;
            case kOpJump:
                pc = op.mOperand;
                continue;
            case kOpJumpIfFalse:
                if (stack[--sp] == 0) {
                    pc = op.mOperand;
                    continue;
                }
                break;
            default:
                break;
            }
            ++pc;
        }
        benchmark::DoNotOptimize(locals[0]);
    }
    state.SetItemsProcessed(state.iterations() * kInstructions);
}
BENCHMARK(SwitchLoop)->Unit(benchmark::kMillisecond);

#ifdef BRANNOCH_HAVE_LUA
void LuaLoop(benchmark::State& state)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    const char* source = "local s, i = 0, 0\n"
                         "while i < 1000000 do s = s + i * i; i = i + 1 end\n"
                         "return s\n";
    if (luaL_loadstring(lua, source) != LUA_OK) {
        state.SkipWithError("Lua did not compile the loop");
        lua_close(lua);
        return;
    }
    for (auto _ : state) {
        lua_pushvalue(lua, -1);
        lua_call(lua, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(lua, -1));
        lua_pop(lua, 1);
    }
    // Counted in the script machine's instructions, for comparison.
    state.SetItemsProcessed(state.iterations() * kInstructions);
    lua_close(lua);
}
BENCHMARK(LuaLoop)->Unit(benchmark::kMillisecond);
#endif

} // namespace
