// A force's spotted objects: 20,000 messages 32 and 33 (spotted, lost)
// through Force::HandleMessage against the same inserts and erases on a
// std::map<uint32_t, Vector2> (target: within 2 times). The rules engine's
// journal part written and read against fwrite and fread of the same bytes,
// in bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "app/GameApp.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "platform/win32/DebugOutput.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "tests/fixtures/ManagerScope.h"
#include "world/WorldAccess.h"

namespace {

// Ids run from 1 to this number. One iteration sends each id twice, so it handles 2 * 10,000 =
// 20,000 messages.
constexpr uint32_t kObjects = 10000;

// A world of kObjects registered objects, made current while it lives.
struct SpottingWorld
{
    SpottingWorld()
    {
        // The empty sink drops debug text, so printing it does not count in the timings.
        SetDebugOutputSink([](const char*) {});
        mManagers.Objects(&mObjects);
        for (uint32_t id = 1; id <= kObjects; ++id) {
            auto* object = new GameObject;
            object->mId = id;
            // The x position repeats the id, so no two objects share a place: object 7 stands at
            // (7, 2, 0).
            object->mPosition = Vector3(static_cast<float>(id), 2.0f, 0.0f);
            mObjects.RegisterObject(object);
        }
    }
    ObjectManager mObjects;
    // Last: the old manager is back before this one is destroyed.
    fixtures::ManagerScope mManagers;
};

// Reports every id as spotted and then the same ids as lost, so that each iteration starts from
// the state the previous one started from.
void BM_ForceSpottedMessages(benchmark::State& state)
{
    SpottingWorld world;
    Force force("Force", true);
    for (auto _ : state) {
        for (uint32_t id = 1; id <= kObjects; ++id) {
            MessageArg arg(id);
            force.HandleMessage(kMsgForceSpottedObject, &arg, nullptr);
        }
        for (uint32_t id = 1; id <= kObjects; ++id) {
            MessageArg arg(id);
            force.HandleMessage(kMsgForceLostObject, &arg, nullptr);
        }
        benchmark::DoNotOptimize(force.mSpottedObjects.Count());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_ForceSpottedMessages);

// Looks each object up in the same kind of world before touching the map, so the baseline pays for
// the lookup as well as for the map's nodes.
void BM_StdMapSpotted(benchmark::State& state)
{
    SpottingWorld world;
    std::map<uint32_t, Vector2> spotted;
    for (auto _ : state) {
        for (uint32_t id = 1; id <= kObjects; ++id) {
            const GameObject* object = world.mObjects.FindObject(id);
            // The result is used without a null check because SpottingWorld registered every id in
            // this range. Only x and y are kept.
            spotted.emplace(id, Vector2(object->mPosition.x, object->mPosition.y));
        }
        for (uint32_t id = 1; id <= kObjects; ++id)
            if (world.mObjects.FindObject(id) != nullptr)
                spotted.erase(id);
        benchmark::DoNotOptimize(spotted.size());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_StdMapSpotted);

// Fills the given engine with a fixed state and returns its journal bytes. The engine keeps that
// state, which BM_RulesJournal then goes on writing.
std::string WrittenRules(RulesEngine& rules)
{
    rules.SetSessionMode(kSessionSinglePlayer, false);
    rules.ResetForces(4);
    for (int slot = 1; slot <= 4; ++slot)
        rules.CreateForce(slot, 1, "Force", slot != 1);
    // The remainder spreads the 64 objectives over the values 0 to 4: 0 to 3 get 13 each and 4
    // gets 12.
    for (int id = 0; id < 64; ++id)
        rules.AddObjective("Key", id % 5, id);
    std::ostringstream out;
    rules.WriteJournal(out);
    return out.str();
}

// Reads each journal back into the engine that wrote it, so an iteration writes the state the one
// before it read.
void BM_RulesJournal(benchmark::State& state)
{
    RulesEngine rules;
    fixtures::ManagerScope managers;
    managers.Rules(&rules);
    const std::string bytes = WrittenRules(rules);
    for (auto _ : state) {
        std::ostringstream out;
        rules.WriteJournal(out);
        std::istringstream in(out.str());
        benchmark::DoNotOptimize(rules.ReadJournal(in));
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_RulesJournal);

void BM_RulesJournalFileBaseline(benchmark::State& state)
{
    std::string bytes;
    {
        RulesEngine rules;
        fixtures::ManagerScope managers;
        managers.Rules(&rules);
        bytes = WrittenRules(rules);
    }
    // Sized before the loop, because fread fills existing bytes and does not grow the string.
    std::string back(bytes.size(), '\0');
    FILE* file = std::tmpfile();
    for (auto _ : state) {
        // Going back to the start overwrites the same bytes, so the file does not grow with the
        // iterations.
        std::rewind(file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // C requires a repositioning call between writing and reading one stream; this one also
        // moves back to the first byte.
        std::rewind(file);
        benchmark::DoNotOptimize(std::fread(back.data(), 1, back.size(), file));
    }
    std::fclose(file);
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_RulesJournalFileBaseline);

} // namespace
