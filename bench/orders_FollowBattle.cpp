// The bundled Gorge Road battle played by the whole game headless from its
// own files, with every platoon of each side sent to follow the other
// side's first platoon at the start, for ten minutes of battle time in
// 60 Hz frames, from the same battle seed on every run. Followers whose
// leader is lost, stands where they cannot go or drives off keep planning
// paths; the benchmark counts the path searches and times the world's
// tick.
// Measured:
// - the world's tick (objects, then the arbiter) over the whole ten minutes
//   (from 0) and over the last two, after the fight (from 8);
// - the path searches of the ten minutes, and those per tick of the timed
//   part.
//
// Needs an install folder written by make_sample_data in
// BRANNOCH_BENCH_DATA.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "app/GameApp.h"
#include "bench/HeadlessGame.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kFrontEndFrameLimit = 3600;
constexpr const char* kBattleSeed = "2024";
// Ten minutes of 60 Hz frames, and the ticks of a minute.
constexpr int kTicksPerMinute = 60 * 1000 / static_cast<int>(bench::kFrameMilliseconds);
constexpr int kMinutes = 10;

// The bundled Gorge Road's file in the install folder's scenarios.
constexpr const char* kMissionFile = "gorge1.qve";

uint64_t Searches()
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->mPathFinder.GetSearchCount() : 0;
}

// Every platoon of each force follows the other force's first platoon.
bool SendEveryoneToFollow()
{
    RulesEngine* rules = WorldRules();
    for (int force = 1; force <= 2; ++force) {
        Force* own = rules->GetForce(force);
        const Force* other = rules->GetForce(3 - force);
        Unit* leader = other != nullptr ? other->GetPlatoon(0) : nullptr;
        if (own == nullptr || leader == nullptr)
            return false;
        for (int slot = 0; slot < own->GetPlatoonCount(); ++slot) {
            MessageArg id(leader->mId);
            MessageArg none;
            WorldArbiter()->SendToObject(own->GetPlatoon(slot), kMsgMoveFollow, &id, &none);
        }
    }
    return true;
}

// The battle started from the front end, as the briefing's "Enter Mission"
// starts it, and the follow orders given after its first frame.
class FollowBattle
{
public:
    FollowBattle() : mGame("brannoch-follow-battle", std::string("window software qvefile=") + kMissionFile)
    {
        if (!mGame.mProblem.empty() || !mGame.PlayUntil(kStateShell, kFrontEndFrameLimit, "no front end"))
            return;
        const std::string seed = bench::FixBattleSeed(kBattleSeed);
        if (!mGame.StartSinglePlayerBattle() || !mGame.CheckBattleSeed(seed))
            return;
        mStart = Searches();
        if (!SendEveryoneToFollow())
            mGame.mProblem = "a force or its first platoon is missing";
    }

    bool Ready(benchmark::State& state)
    {
        if (!mGame.mProblem.empty())
            state.SkipWithError(mGame.mProblem.c_str());
        return mGame.mProblem.empty();
    }

    uint64_t SearchesSinceStart() const { return Searches() - mStart; }

private:
    bench::HeadlessGame mGame;
    uint64_t mStart = 0;
};

// Argument: the minute the timing starts at; the ticks before it are played
// untimed, those after it to the tenth minute are timed.
void BM_FollowBattleTick(benchmark::State& state)
{
    FollowBattle battle;
    if (!battle.Ready(state))
        return;
    const int untimed = static_cast<int>(state.range(0)) * kTicksPerMinute;
    for (int i = 0; i < untimed; ++i)
        bench::WorldTick();
    const uint64_t before = battle.SearchesSinceStart();
    int ticks = 0;
    for (auto _ : state) {
        bench::WorldTick();
        ++ticks;
    }
    const uint64_t timed = battle.SearchesSinceStart() - before;
    for (int i = untimed + ticks; i < kMinutes * kTicksPerMinute; ++i)
        bench::WorldTick();
    state.counters["searches_10min"] = static_cast<double>(battle.SearchesSinceStart());
    state.counters["searches_per_tick"] = ticks > 0 ? static_cast<double>(timed) / ticks : 0.0;
    state.counters["live_after"] = bench::LiveVehicles();
}
BENCHMARK(BM_FollowBattleTick)
    ->ArgName("from_minute")
    ->Arg(0)
    ->Iterations(kMinutes * kTicksPerMinute)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowBattleTick)
    ->ArgName("from_minute")
    ->Arg(8)
    ->Iterations(2 * kTicksPerMinute)
    ->Unit(benchmark::kMillisecond);

} // namespace
