// The world a benchmark scene runs in: its own object manager, rules,
// arbiter, clock, random stream and terrain swapped into gGameApp (and the
// rules and arbiter globals) for the scene's lifetime, with no sound device.
// A scene derives from it, builds its objects through Register and steps
// the clock one frame a tick with NextFrame.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/GameApp.h"
#include "core/Clock.h"
#include "core/RandomGenerator.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAtlas.h"
#include "tests/fixtures/ManagerScope.h"
#include "tests/fixtures/QuadrantWriter.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace bench {

// One frame at 60 frames a second, in seconds.
inline constexpr float kFrame = 1.0f / 60.0f;

class BenchWorld
{
public:
    explicit BenchWorld(uint32_t seed)
        : mRandom(seed), mSavedTerrain(gGameApp->mTerrain), mSavedClock(gGameApp->mClock),
          mSavedRandom(gGameApp->mRandom), mSavedSounds(gGameApp->mSoundManager)
    {
        mManagers.Objects(&mManager).Rules(&mRules).Arbiter(&mArbiter);
        gGameApp->mClock = &mClock;
        mClock.mGameTime = 0.0f;
        gGameApp->mRandom = &mRandom;
        gGameApp->mSoundManager = nullptr;
        mRules.SetSessionMode(kSessionSinglePlayer, false);
        mArbiter.SetSessionMode(kSessionSinglePlayer, false);
    }

    // Called after the scene's own destructor, so its objects go first; the
    // managers come back (mManagers) before the members go.
    ~BenchWorld()
    {
        gGameApp->mTerrain = mSavedTerrain;
        gGameApp->mClock = mSavedClock;
        gGameApp->mRandom = mSavedRandom;
        gGameApp->mSoundManager = mSavedSounds;
        mTerrain.mAtlas.reset();
        if (!mFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
        }
    }

    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    // Forces 1..count, each its own team; force 1 is the local one.
    void AddForces(int count, bool computer)
    {
        mRules.ResetForces(count);
        for (int force = 1; force <= count; ++force) {
            mRules.CreateForce(force, force, "Force", computer);
            mRules.SetForceTeam(force, force);
        }
        mRules.mLocalForce = 1;
    }

    // A 4 x 4 quadrant map written to a temporary folder named after the
    // benchmark and this process, opened as the world's terrain.
    void OpenQuadrantMap(const char* name)
    {
        mFolder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        const std::filesystem::path map = mFolder / "map.tgf";
        fixtures::QuadrantWriter(4, 4).Write(map);
        mTerrain.mAtlas = std::make_unique<TerrainAtlas>();
        mTerrain.mAtlas->Open(map.string().c_str(), nullptr, 0);
        gGameApp->mTerrain = &mTerrain;
    }

    template <class T>
    T* Register(T* object, int force, const Vector3& position, bool localId = false)
    {
        object->mId = mManager.NextObjectId(localId);
        object->mForce = force;
        object->mPosition = position;
        mManager.RegisterObject(object);
        return object;
    }

    void NextFrame()
    {
        mClock.mGameTime += kFrame;
        ++mTicks;
    }

    int64_t mTicks = 0;
    RandomGenerator mRandom;
    Clock mClock;
    RulesEngine mRules;
    Arbiter mArbiter;
    Terrain mTerrain;
    ObjectManager mManager;

private:
    Terrain* mSavedTerrain;
    Clock* mSavedClock;
    RandomGenerator* mSavedRandom;
    ZemvaraSoundManager* mSavedSounds;
    std::filesystem::path mFolder;
    // Last: the old managers are back before these are destroyed.
    fixtures::ManagerScope mManagers;
};

// Runs one scene tick a benchmark iteration; the wall time of a tick in seconds.
template <class Scene>
double SecondsPerTick(benchmark::State& state, Scene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        scene.Tick();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(scene.mTicks);
}

} // namespace bench
