// 500 shells in flight for one battle tick at 60 frames a second: each
// shell's update counts its time to impact down (none lands during the
// run). Reported: the tick's share of the 16.7 ms frame ("frame_share",
// target below 0.01).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "app/GameApp.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/Projectile.h"
#include "world/ObjectManager.h"
#include "tests/fixtures/ManagerScope.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kShells = 500;
constexpr float kFrame = 1.0f / 60.0f;

class ShellScene
{
public:
    ShellScene()
    {
        mManagers.Objects(&mManager);
        for (int i = 0; i < kShells; ++i) {
            auto* shell = new Projectile;
            shell->mId = mManager.NextObjectId(true);
            shell->mPosition = Vector3(static_cast<float>(i), 0.0f, 0.0f);
            mManager.RegisterObject(shell);
            // A point far enough away that the shell stays in flight.
            MessageArg point(Vector3(static_cast<float>(i), 1.0e6f, 0.0f));
            MessageArg error(Vector3(0.0f, 0.0f, 0.0f));
            shell->HandleMessage(kMsgSetMunitionTargetPoint, &point, &error);
            mShells.push_back(shell);
        }
    }
    ShellScene(const ShellScene&) = delete;
    ShellScene& operator=(const ShellScene&) = delete;

    void Tick()
    {
        for (Projectile* shell : mShells)
            shell->Update(kFrame);
    }

private:
    ObjectManager mManager;
    std::vector<Projectile*> mShells;
    // Last: the old manager is back before this one is destroyed.
    fixtures::ManagerScope mManagers;
};

void BM_ShellsInFlight(benchmark::State& state)
{
    ShellScene scene;
    int64_t ticks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.Tick();
        ++ticks;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["frame_share"] = elapsed.count() / static_cast<double>(ticks) / kFrame;
}
BENCHMARK(BM_ShellsInFlight)->Unit(benchmark::kMicrosecond);

} // namespace
