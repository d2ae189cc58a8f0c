// Game messages: a message with two int arguments sent to an object through
// the arbiter and the single-player router against a direct virtual call of
// the object's handler (target: at least a third of its rate); a message to
// everybody; a text argument's copy against a std::string copy of the same
// text (target: within 1.5 times). The allocations per operation are
// reported: integer, float and id arguments make none.
#include "app/GameApp.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "platform/win32/DebugOutput.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<long> gAllocations{0};

} // namespace

// Counts every allocation of the program; the replacements pair malloc with
// free, which the compiler cannot see through the inlined operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class CountingObject : public GameObject
{
public:
    GameObject* Clone() const override { return new CountingObject(*this); }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        mSum += number + a1->GetInt() + a2->GetInt();
        return 1;
    }
    long mSum = 0;
};

// A single-player game with one shared object in the world.
class Game
{
public:
    Game()
    {
        SetDebugOutputSink([](const char*) {});
        gGameApp->mRulesEngine = new RulesEngine;
        gGameApp->mObjectManager = new ObjectManager;
        gGameApp->mArbiter = new Arbiter;
        WorldArbiter()->SetSessionMode(kSessionSinglePlayer, false);
        mObject = new CountingObject;
        mObject->mId = 5;
        WorldObjects()->RegisterObject(mObject);
    }
    CountingObject* mObject;
};

Game& TheGame()
{
    static Game game;
    return game;
}

void ReportAllocations(benchmark::State& state, long before)
{
    state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before),
                                                     benchmark::Counter::kAvgIterations);
}

void BM_SendToObjectThroughRouter(benchmark::State& state)
{
    CountingObject* object = TheGame().mObject;
    MessageArg a1(3);
    MessageArg a2(4);
    const long before = gAllocations.load();
    for (auto _ : state)
        WorldArbiter()->SendToObject(object, kMsgFireAtObject, &a1, &a2);
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(object->mSum);
}
BENCHMARK(BM_SendToObjectThroughRouter);

void BM_DirectHandleMessage(benchmark::State& state)
{
    GameObject* object = TheGame().mObject;
    MessageArg a1(3);
    MessageArg a2(4);
    for (auto _ : state) {
        // Hidden from the optimiser, so the call stays virtual.
        benchmark::DoNotOptimize(object);
        object->HandleMessage(kMsgFireAtObject, &a1, &a2);
    }
    benchmark::DoNotOptimize(TheGame().mObject->mSum);
}
BENCHMARK(BM_DirectHandleMessage);

void BM_SendToEverybodyObjectiveState(benchmark::State& state)
{
    TheGame();
    MessageArg a1(2);
    MessageArg a2(1);
    const long before = gAllocations.load();
    for (auto _ : state)
        WorldArbiter()->SendToEverybody(kMsgObjectiveState, &a1, &a2);
    ReportAllocations(state, before);
}
BENCHMARK(BM_SendToEverybodyObjectiveState);

// A mission file name, longer than std::string keeps without allocating.
const char* const kText = "scenarios\\campaign\\us\\ridge_crossing_night.qve";

void BM_CopyStringArgument(benchmark::State& state)
{
    MessageArg source;
    source.SetString(kText);
    for (auto _ : state) {
        MessageArg copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyStringArgument);

void BM_CopyStdString(benchmark::State& state)
{
    const std::string source(kText);
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyStdString);

void BM_CopyIntFloatAndIdArguments(benchmark::State& state)
{
    MessageArg number(7);
    MessageArg id(uint32_t{42});
    MessageArg value;
    value.SetFloat(1.5f);
    MessageArg machine;
    machine.SetNetworkID(kNetIdServer);
    const long before = gAllocations.load();
    for (auto _ : state) {
        MessageArg a(number);
        MessageArg b(id);
        MessageArg c(value);
        MessageArg d(machine);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(d);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_CopyIntFloatAndIdArguments);

} // namespace
