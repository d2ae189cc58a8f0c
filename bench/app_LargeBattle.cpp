// The largest battle on the bundled sample map (5 x 5 quadrants), played
// by the whole game headless: two forces of 16 platoons of five tanks, each
// platoon ordered by the mission's script to attack its opposite number,
// from the same battle seed on every run (the bench fails when the game's
// log names another).
// Measured:
// - the mission load, from the start message ("Enter Mission") to the end
//   of the first battle frame (target: under 2 s);
// - the world's update per tick, the objects then the arbiter (forces,
//   rules and script) as the battle's frame runs them, and the sound
//   manager's step that the frame ends with (target: 5% of a 60 Hz frame,
//   0.83 ms);
// - a save of the battle in full fight (target: under 100 ms), and the
//   journal's writing alone;
// - the whole frame (GameApp::Update with its presentation) with the
//   software device at 640 x 480 (target: half a 60 Hz frame, 8.3 ms), at
//   1024 x 768, and with the default device at 640 x 480.
// Every run also reports the process's peak resident memory so far.
//
// Needs an install folder written by make_sample_data in
// BRANNOCH_BENCH_DATA; the mission is written over the first bundled
// mission's file in a scratch copy of it.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Display.h"
#include "app/GameApp.h"
#include "bench/HeadlessGame.h"
#include "core/Clock.h"
#include "fixtures/MissionWriter.h"
#include "fixtures/SupportRecords.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "sound/ZemvaraSoundManager.h"
#include "tools/missions/BundledMissions.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPlatoonsPerForce = Force::kPlatoonSlots;
constexpr int kTanksPerPlatoon = Unit::kVehicleSlots;
// Frames the splash movie and the front end may take before the bench
// gives up.
constexpr int kFrontEndFrameLimit = 3600;
// Frames played before timing starts (30 s), so that the lines have
// closed in and the fight is on.
constexpr int kWarmUpFrames = 1800;
constexpr double kFrameMs = 1000.0 / 60.0;
// The battle's seed unless the caller sets BRANNOCH_BATTLE_SEED.
constexpr const char* kBattleSeed = "2024";

// Force 1's lines west of the houses facing east, force 2's facing west,
// 4 x 4 platoons each, 150 apart; the fronts 400 apart across the track.
constexpr float kLineSpacing = 150.0f;
constexpr float kForce1FirstX = 950.0f;
constexpr float kForce2FirstX = 1800.0f;
constexpr float kFirstRowY = 1900.0f;

// Slot i of each force attacks slot i of the other at the start; every
// 3 s the side left without platoons loses, as in the bundled scripts.
std::string BattleScript()
{
    std::ostringstream s;
    s << "globals int\nblock\nentry 0\n";
    for (int slot = 0; slot < kPlatoonsPerForce; ++slot) {
        for (const auto& [attacker, target] : {std::pair{1, 2}, std::pair{2, 1}}) {
            s << "    pushint " << attacker << "\n    pushint " << slot << "\n    call GetPlatoonId\n"
              << "    pushint " << target << "\n    pushint " << slot << "\n    call GetPlatoonId\n"
              << "    call OrderAttack\n";
        }
    }
    s << "entry 1\n    locals int int\n    loadglobal 0\n    jumpiffalse @check\n    jump @done\ncheck:\n";
    for (const auto& [force, action] : {std::pair{2, "DeclareVictory"}, std::pair{1, "DeclareDefeat"}}) {
        s << "    pushint " << force << "\n    call GetLivePlatoons\n    pushint 0\n    eq\n"
          << "    jumpiffalse @not" << force << "\n    pushint 1\n    call " << action << "\n"
          << "    jump @decided\nnot" << force << ":\n";
    }
    s << "    jump @done\ndecided:\n    pushint 1\n    storeglobal 0\n    pop\ndone:\n"
      << "block\nentry 6\n    locals int int int\n    pushint -2\n"
      << "    pushtext \"A platoon is out of the fight.\"\n    call ShowText\n";
    return s.str();
}

// The sample map's scenery and both forces as one layer, the bundled
// templates and the script above, under the mission's name and time stamp.
std::string WriteBattleMission(const fs::path& file, const missions::BundledMission& mission)
{
    fixtures::PlatoonRecord tanks;
    for (std::string& name : tanks.vehicles)
        name = missions::kTankTemplate;
    fixtures::MissionWriter body;
    int32_t count = 0;
    uint32_t nextId = missions::kFirstPlacedId;
    missions::AppendBundledScenery(body, count, nextId);
    for (int force = 1; force <= 2; ++force) {
        for (int i = 0; i < kPlatoonsPerForce; ++i) {
            const float x = (force == 1 ? kForce1FirstX : kForce2FirstX) + kLineSpacing * static_cast<float>(i % 4);
            const float y = kFirstRowY + kLineSpacing * static_cast<float>(i / 4);
            fixtures::GameObjectRecord g =
                missions::PlacedWithId(nextId, x, y, 0.0f, force == 1 ? 0.0f : 180.0f, force);
            g.tag = missions::kPlatoonScriptBlock;
            body.InstanceHeader("Unit");
            fixtures::WritePlatoonData(body, g, tanks);
            ++count;
        }
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!missions::BuildMissionFile(mission, BattleScript(), missions::SampleElevationLayer(), bytes, error,
                                    missions::OneLayer("Battle", body, count), missions::BundledTemplates()))
        return "the battle's script does not assemble: " + error;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? std::string() : "cannot write " + file.string();
}

double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Vehicles of both forces with a target.
int AimingVehicles()
{
    int aiming = 0;
    for (int force = 1; force <= 2; ++force) {
        const Force* f = WorldRules()->GetForce(force);
        for (int slot = 0; f != nullptr && slot < f->GetPlatoonCount(); ++slot) {
            const Unit* platoon = f->GetPlatoon(slot);
            for (int v = 0; platoon != nullptr && v < kTanksPerPlatoon; ++v) {
                const Actor* vehicle = platoon->GetVehicle(v);
                aiming += vehicle != nullptr && vehicle->GetTargetId() != kNoObjectId ? 1 : 0;
            }
        }
    }
    return aiming;
}

// The game started in the front end at the resolution given, the battle
// loaded from there as the briefing's "Enter Mission" loads it; taken down
// at the end of the scope.
class LargeBattle
{
public:
    LargeBattle(int width, int height, bool software)
        : mGame("brannoch-large-battle",
                std::string("window ") + (software ? "software " : "") + "qvefile=" + Mission().mName + ".qve",
                [width, height](const fs::path& folder) {
                    std::ofstream(folder / "Brannoch.ini", std::ios::binary | std::ios::trunc)
                        << "[Brannoch]\r\nScreenWidth=" << width << "\r\nScreenHeight=" << height << "\r\n";
                    return WriteBattleMission(folder / "scenarios" / (std::string(Mission().mName) + ".qve"),
                                              Mission());
                })
    {
        if (!mGame.mProblem.empty() || !mGame.PlayUntil(kStateShell, kFrontEndFrameLimit, "no front end"))
            return;
        // One battle on every run, so that two builds are timed on the same
        // fight; BRANNOCH_BATTLE_SEED set by the caller chooses another.
        const std::string seed = bench::FixBattleSeed(kBattleSeed);
        const auto start = std::chrono::steady_clock::now();
        if (!mGame.StartSinglePlayerBattle())
            return;
        mLoadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!mGame.CheckBattleSeed(seed))
            return;
        for (int force = 1; force <= 2; ++force) {
            const Force* f = WorldRules()->GetForce(force);
            if (f == nullptr || f->GetPlatoonCount() != kPlatoonsPerForce ||
                f->CountLiveVehicles() != kPlatoonsPerForce * kTanksPerPlatoon) {
                mGame.mProblem = "force " + std::to_string(force) + " is not 16 platoons of five tanks";
                return;
            }
        }
    }

    static const missions::BundledMission& Mission() { return missions::kBundledMissions[0]; }

    bool Ready(benchmark::State& state)
    {
        if (!mGame.mProblem.empty())
            state.SkipWithError(mGame.mProblem.c_str());
        return mGame.mProblem.empty();
    }

    void WarmUp()
    {
        for (int i = 0; i < kWarmUpFrames; ++i)
            bench::GameFrame();
    }

    // The live vehicles before and after the timed part, those aiming at
    // its end, whether the battle still runs, and the process's peak
    // memory.
    void Report(benchmark::State& state, int liveBefore) const
    {
        state.counters["live_before"] = liveBefore;
        state.counters["live_after"] = bench::LiveVehicles();
        state.counters["in_battle"] = gGameApp->mState == kStateBattle ? 1 : 0;
        state.counters["peak_rss_MB"] = PeakResidentMegabytes();
        state.counters["aiming_after"] = AimingVehicles();
    }

    double mLoadSeconds = 0.0;

private:
    bench::HeadlessGame mGame;
};

// A new game for each load; the time from the start message to the end of
// the first battle frame.
void BM_LargeBattleLoad(benchmark::State& state)
{
    for (auto _ : state) {
        LargeBattle battle(640, 480, true);
        if (!battle.Ready(state))
            return;
        state.SetIterationTime(battle.mLoadSeconds);
    }
    state.counters["target_s"] = 2.0;
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_LargeBattleLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One tick of the world as the battle's frame runs it, without the view,
// the interface and the presentation; the sound manager steps as the frame
// does, so that the sounds the fight starts finish and are let go.
void BM_LargeBattleWorldTick(benchmark::State& state)
{
    LargeBattle battle(640, 480, true);
    if (!battle.Ready(state))
        return;
    battle.WarmUp();
    const int live = bench::LiveVehicles();
    for (auto _ : state) {
        bench::WorldTick();
    }
    state.counters["target_ms"] = 0.05 * kFrameMs;
    battle.Report(state, live);
}
BENCHMARK(BM_LargeBattleWorldTick)->Iterations(3600)->Unit(benchmark::kMillisecond); // 60 s of game time

// A save of the battle in full fight, to a file in the game's folder: the
// journal written, read back as a load reads it, and put in place
// (target: under 100 ms, a pause the player hardly sees); beside it the
// writing alone, into memory.
void BM_LargeBattleSave(benchmark::State& state)
{
    LargeBattle battle(640, 480, true);
    if (!battle.Ready(state))
        return;
    battle.WarmUp();
    const bool whole = state.range(0) != 0;
    JournalManager journal;
    for (auto _ : state) {
        if (whole) {
            if (!journal.Save("bench.jnl")) {
                state.SkipWithError("the battle was not saved (see Debug.txt)");
                return;
            }
        } else {
            std::ostringstream out(std::ios::binary);
            if (!journal.Write(out)) {
                state.SkipWithError("the battle was not written");
                return;
            }
            benchmark::DoNotOptimize(out.tellp());
        }
    }
    state.counters["target_ms"] = 100.0;
    state.counters["objects"] = static_cast<double>(WorldObjects()->GetAllObjects().size());
}
BENCHMARK(BM_LargeBattleSave)->ArgName("whole")->Arg(1)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);

// The whole frame: width, height, 1 for the software device.
void BM_LargeBattleFrame(benchmark::State& state)
{
    LargeBattle battle(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    if (!battle.Ready(state))
        return;
    battle.WarmUp();
    const int live = bench::LiveVehicles();
    for (auto _ : state)
        bench::GameFrame();
    // A kept folder shows what the frames drew.
    if (std::getenv("BRANNOCH_BENCH_KEEP") != nullptr)
        gGameApp->mDisplay->SaveScreenshot();
    state.counters["target_ms"] = 0.5 * kFrameMs;
    state.counters["view_width"] = gGameApp->GetViewWidth();
    state.counters["load_s"] = battle.mLoadSeconds;
    battle.Report(state, live);
}
BENCHMARK(BM_LargeBattleFrame)
    ->ArgNames({"width", "height", "software"})
    ->Args({640, 480, 1})
    ->Args({1024, 768, 1})
    ->Args({640, 480, 0})
    ->Iterations(600) // 10 s of game time
    ->Unit(benchmark::kMillisecond);

} // namespace
