// What the effects cost in a bundled battle: ridge2 played by the whole game
// headless, the camera on force 2's road platoon, which the mission's air
// strike bombs after 20 s while force 1's two tank platoons drive up the
// road and fight it. Measured over the first 60 s of game time:
// - the whole frame (GameApp::Update with its presentation) at 640 x 480 on
//   the default device and on the software rasteriser (target: half a
//   60 Hz frame, 8.3 ms, on the default device);
// - the world's tick alone (objects, then the arbiter), without the view.
// The battle is the one seed 2024 gives (BRANNOCH_BATTLE_SEED set by the
// caller chooses another); the bench fails when the game's log names
// another seed. Besides the mean, the whole frame's counters give the worst
// frame and the 99th percentile of the frames while a burst (the debris of
// a bomb or shell) is alive, and how many of those frames took more than
// half a 60 Hz frame, each frame timed in this thread's processor time.
// Counters: the vehicles lost in the 60 s, the live effects (special
// effects and tread marks) and their particles at the start, at their peak
// and at the end of the 60 s, and the effects still live after a further
// 90 s, when every lifetime the fight gave has run out. The victory check is
// off, so that the battle runs on through those 90 s (force 1 wins ridge2
// within them, and the game would leave the battle); the bench fails when
// it is no longer in the battle when it counts.
//
// Needs an install folder written by make_sample_data in
// BRANNOCH_BENCH_DATA.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/Display.h"
#include "app/GameApp.h"
#include "bench/HeadlessGame.h"
#include "bench/ThreadClock.h"
#include "core/Clock.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "sound/ZemvaraSoundManager.h"
#include "units/Gibs.h"
#include "units/MissileTrail.h"
#include "units/SmokeStack.h"
#include "units/TreadMark.h"
#include "units/Unit.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kLoadFrameLimit = 600;
constexpr int kTimedFrames = 3600;  // 60 s of game time at 60 Hz
constexpr int kAfterFrames = 5400;  // a further 90 s
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr const char* kBattleSeed = "2024";

struct EffectCount
{
    int objects = 0;
    int particles = 0;
    // Of the objects: those without a lifetime (0 or less: such as the mark
    // a standing tank still adds to), and the tread marks.
    int unlimited = 0;
    int marks = 0;
    // Bursts: the debris of a bomb or shell.
    int bursts = 0;
};

EffectCount CountEffects()
{
    EffectCount count;
    const ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return count;
    for (GameObject* object : objects->GetAllObjects()) {
        if ((object->mFlags & kFlagSpecialFX) == 0 && dynamic_cast<TreadMark*>(object) == nullptr)
            continue;
        ++count.objects;
        count.bursts += dynamic_cast<Gibs*>(object) != nullptr ? 1 : 0;
        count.unlimited += object->mLifetime <= 0.0f ? 1 : 0;
        count.marks += dynamic_cast<TreadMark*>(object) != nullptr ? 1 : 0;
        if (const auto* stack = dynamic_cast<SmokeStack*>(object); stack != nullptr && stack->mEmitter != nullptr)
            count.particles += stack->mEmitter->GetLiveCount();
        else if (const auto* trail = dynamic_cast<MissileTrail*>(object); trail != nullptr && trail->mEmitter != nullptr)
            count.particles += trail->mEmitter->GetLiveCount();
    }
    return count;
}

class EffectsBattle
{
public:
    explicit EffectsBattle(bool software)
        : mSeed(bench::FixBattleSeed(kBattleSeed)),
          mGame("brannoch-effects-battle",
                std::string("window ") + (software ? "software " : "") + "qvefile=ridge2.qve gogogo")
    {
        if (!mGame.mProblem.empty() ||
            !mGame.PlayUntil(kStateBattle, kLoadFrameLimit, "ridge2 did not reach the battle") ||
            !mGame.CheckBattleSeed(mSeed))
            return;
        bench::GameFrame();
        // The mission's end would take the world away before the lifetimes
        // have run out.
        WorldRules()->mVictoryCheckOff = true;
        const Force* own = WorldRules()->GetForce(1);
        const Force* enemy = WorldRules()->GetForce(2);
        const Unit* target = enemy != nullptr ? enemy->GetPlatoon(0) : nullptr;
        if (own == nullptr || target == nullptr) {
            mGame.mProblem = "ridge2 has not its forces";
            return;
        }
        // Both tank platoons up the road into range of the enemy.
        const Vector3 goal = target->mPosition - Vector3(350.0f, 0.0f, 0.0f);
        for (int slot : {0, 1})
            if (Unit* platoon = own->GetPlatoon(slot))
                for (int twice = 0; twice < 2; ++twice) {
                    MessageArg where(goal);
                    MessageArg none;
                    WorldArbiter()->SendToObject(platoon, kMsgOrderMove, &where, &none);
                }
        // A free camera south-west of the enemy, looking past it along the
        // road towards the oncoming tanks.
        Observer* camera = WorldCamera();
        camera->mFollowing = false;
        const Vector3 look = target->mPosition - Vector3(120.0f, 0.0f, 0.0f);
        const Vector3 eye = look + Vector3(-60.0f, -260.0f, 140.0f);
        Quat turn = camera->mOrientation;
        Observer::LookAlong(look - eye, turn);
        camera->PlaceAt(eye, turn);
        mStart = CountEffects();
        mLiveAtStart = bench::LiveVehicles();
    }

    bool Ready(benchmark::State& state)
    {
        if (!mGame.mProblem.empty())
            state.SkipWithError(mGame.mProblem.c_str());
        return mGame.mProblem.empty();
    }

    // After each timed frame; milliseconds the frame took, or a negative
    // number when the frame was not timed on its own.
    void Note(double frameMs = -1.0)
    {
        const EffectCount now = CountEffects();
        mPeak.objects = std::max(mPeak.objects, now.objects);
        mPeak.particles = std::max(mPeak.particles, now.particles);
        if (frameMs >= 0.0 && now.bursts > 0)
            mBurstFrames.push_back(frameMs);
    }

    // The frames while a burst was alive: how many, the worst, the 99th
    // percentile (nearest rank) and those over the target.
    void ReportBurstFrames(benchmark::State& state, double targetMs)
    {
        std::vector<double> frames = mBurstFrames;
        std::sort(frames.begin(), frames.end());
        const auto count = static_cast<double>(frames.size());
        state.counters["burst_frames"] = count;
        if (frames.empty())
            return;
        const auto rank = static_cast<size_t>(std::ceil(0.99 * count));
        state.counters["burst_p99_ms"] = frames[std::max<size_t>(rank, 1) - 1];
        state.counters["burst_worst_ms"] = frames.back();
        state.counters["burst_over_target"] = static_cast<double>(
            frames.end() - std::upper_bound(frames.begin(), frames.end(), targetMs));
    }

    void Report(benchmark::State& state, const std::function<void()>& step)
    {
        const EffectCount end = CountEffects();
        state.counters["vehicles_lost"] = mLiveAtStart - bench::LiveVehicles();
        for (int i = 0; i < kAfterFrames; ++i)
            step();
        const EffectCount after = CountEffects();
        state.counters["fx_start"] = mStart.objects;
        state.counters["fx_peak"] = mPeak.objects;
        state.counters["fx_end"] = end.objects;
        state.counters["fx_after_90s"] = after.objects;
        state.counters["fx_unlimited_after_90s"] = after.unlimited;
        state.counters["marks_after_90s"] = after.marks;
        state.counters["particles_peak"] = mPeak.particles;
        state.counters["particles_after_90s"] = after.particles;
        const bool inBattle = gGameApp->mState == kStateBattle;
        state.counters["in_battle"] = inBattle ? 1 : 0;
        if (!inBattle)
            state.SkipWithError("the battle had ended before its effects were counted");
    }

private:
    // Before the game, which reads it when its mission starts.
    std::string mSeed;
    bench::HeadlessGame mGame;
    std::vector<double> mBurstFrames;
    EffectCount mStart;
    EffectCount mPeak;
    int mLiveAtStart = 0;
};

// The whole frame; arg 1 for the software rasteriser.
void BM_EffectsBattleFrame(benchmark::State& state)
{
    EffectsBattle battle(state.range(0) != 0);
    if (!battle.Ready(state))
        return;
    for (auto _ : state) {
        const double start = bench::ThreadSeconds();
        bench::GameFrame();
        const double end = bench::ThreadSeconds();
        state.PauseTiming();
        battle.Note(1000.0 * (end - start));
        state.ResumeTiming();
    }
    // A kept folder shows what the last frame drew.
    if (std::getenv("BRANNOCH_BENCH_KEEP") != nullptr)
        gGameApp->mDisplay->SaveScreenshot();
    state.counters["target_ms"] = 0.5 * kFrameMs;
    battle.ReportBurstFrames(state, 0.5 * kFrameMs);
    battle.Report(state, [] { bench::GameFrame(); });
}
BENCHMARK(BM_EffectsBattleFrame)->ArgName("software")->Arg(0)->Arg(1)->Iterations(kTimedFrames)->Unit(benchmark::kMillisecond);

void BM_EffectsBattleWorldTick(benchmark::State& state)
{
    EffectsBattle battle(false);
    if (!battle.Ready(state))
        return;
    for (auto _ : state) {
        bench::WorldTick();
        state.PauseTiming();
        battle.Note();
        state.ResumeTiming();
    }
    state.counters["target_ms"] = 0.05 * kFrameMs;
    battle.Report(state, bench::WorldTick);
}
BENCHMARK(BM_EffectsBattleWorldTick)->Iterations(kTimedFrames)->Unit(benchmark::kMillisecond);

} // namespace
