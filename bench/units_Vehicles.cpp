// One battle tick of 320 vehicles at 60 frames a second: 64 of each kind
// (tracked, bridgelayer, wheeled, helicopter, aeroplane) driving across a
// 4096-unit map with their physics, speed limits, motion states and
// animation steps, without a sound device. Reported: the tick's share of
// the 16.7 ms frame ("frame_share", target at most 0.10).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Clock.h"
#include "app/GameApp.h"
#include "core/RandomGenerator.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAtlas.h"
#include "tests/fixtures/QuadrantWriter.h"
#include "units/Bridgelayer.h"
#include "units/FixedWing.h"
#include "units/RotaryWing.h"
#include "units/Tracked.h"
#include "units/Wheeled.h"
#include "world/ObjectManager.h"

namespace {

constexpr int kPerKind = 64;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kMapSize = 4096.0f;

class VehicleScene
{
public:
    VehicleScene()
        : mSavedManager(gGameApp->mObjectManager), mSavedRules(gGameApp->mRulesEngine),
          mSavedTerrain(gGameApp->mTerrain), mSavedClock(gGameApp->mClock), mSavedRandom(gGameApp->mRandom),
          mSavedSounds(gGameApp->mSoundManager), mSavedGlobalRules(gRulesEngine), mSavedArbiter(gArbiter),
          mRandom(2025u)
    {
        gGameApp->mObjectManager = &mManager;
        gGameApp->mRulesEngine = &mRules;
        gRulesEngine = &mRules;
        gArbiter = &mArbiter;
        gGameApp->mClock = &mClock;
        gGameApp->mRandom = &mRandom;
        gGameApp->mSoundManager = nullptr;
        mRules.SetSessionMode(kSessionSinglePlayer, false);
        mArbiter.SetSessionMode(kSessionSinglePlayer, false);
        mRules.ResetForces(2);
        for (int force = 1; force <= 2; ++force) {
            mRules.CreateForce(force, force, "Force", false);
            mRules.SetForceTeam(force, force);
        }
        mRules.mLocalForce = 1;

        mFolder = std::filesystem::temp_directory_path() / ("units_Vehicles-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        const std::filesystem::path map = mFolder / "map.tgf";
        fixtures::QuadrantWriter(4, 4).Write(map);
        mTerrain.mAtlas = std::make_unique<TerrainAtlas>();
        mTerrain.mAtlas->Open(map.string().c_str(), nullptr, 0);
        gGameApp->mTerrain = &mTerrain;

        std::mt19937 layout(11u);
        std::uniform_real_distribution<float> place(300.0f, kMapSize - 300.0f);
        std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
        for (int i = 0; i < kPerKind; ++i) {
            Add(new Tracked, place(layout), place(layout), 0.0f, angle(layout));
            Add(new Bridgelayer, place(layout), place(layout), 0.0f, angle(layout));
            Add(new Wheeled, place(layout), place(layout), 0.0f, angle(layout));
            Add(new RotaryWing, place(layout), place(layout), 60.0f, angle(layout));
            Add(new FixedWing, place(layout), place(layout), 80.0f, angle(layout));
        }
    }

    ~VehicleScene()
    {
        for (Actor* vehicle : mVehicles)
            delete vehicle;
        mVehicles.clear();
        gGameApp->mObjectManager = mSavedManager;
        gGameApp->mRulesEngine = mSavedRules;
        gGameApp->mTerrain = mSavedTerrain;
        gGameApp->mClock = mSavedClock;
        gGameApp->mRandom = mSavedRandom;
        gGameApp->mSoundManager = mSavedSounds;
        gRulesEngine = mSavedGlobalRules;
        gArbiter = mSavedArbiter;
        mTerrain.mAtlas.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    VehicleScene(const VehicleScene&) = delete;
    VehicleScene& operator=(const VehicleScene&) = delete;

    void Tick()
    {
        mClock.mGameTime += kFrame;
        ++mTicks;
        // Every 120 ticks each vehicle turns its drive vector a little, so
        // the drives keep steering and the motion states keep changing.
        if (mTicks % 120 == 0)
            for (size_t i = 0; i < mVehicles.size(); ++i)
                Steer(*mVehicles[i], 0.3f * static_cast<float>((i + static_cast<size_t>(mTicks)) % 7) - 0.9f);
        for (Actor* vehicle : mVehicles)
            vehicle->Update(kFrame);
    }

    int64_t mTicks = 0;

private:
    void Add(Actor* vehicle, float x, float y, float z, float heading)
    {
        vehicle->mId = mManager.NextObjectId(false);
        vehicle->mForce = 1 + static_cast<int>(mVehicles.size() % 2);
        vehicle->mPosition = Vector3(x, y, z);
        vehicle->mBoxMin = Vector3(-4, -2, -1);
        vehicle->mBoxMax = Vector3(4, 2, 2);
        vehicle->mMaxSpeed = vehicle->mSpeedLimit = (vehicle->mFlags & kFlagFixedWing) != 0 ? 210.0f : 30.0f;
        vehicle->mSlopeLimit = 0.349f;
        vehicle->mDynamic = true;
        mManager.RegisterObject(vehicle);
        vehicle->UpdateBounds();
        Steer(*vehicle, heading);
        mVehicles.push_back(vehicle);
    }

    static void Steer(Actor& vehicle, float heading)
    {
        const float speed = (vehicle.mFlags & kFlagFixedWing) != 0 ? 200.0f : 20.0f;
        MessageArg x;
        MessageArg y;
        x.SetFloat(std::cos(heading) * speed);
        y.SetFloat(std::sin(heading) * speed);
        vehicle.HandleMessage(46, &x, &y);
        MessageArg desired;
        desired.SetFloat(heading);
        vehicle.HandleMessage(43, &desired, nullptr);
    }

    ObjectManager* mSavedManager;
    RulesEngine* mSavedRules;
    Terrain* mSavedTerrain;
    Clock* mSavedClock;
    RandomGenerator* mSavedRandom;
    ZemvaraSoundManager* mSavedSounds;
    RulesEngine* mSavedGlobalRules;
    Arbiter* mSavedArbiter;

    RandomGenerator mRandom;
    Clock mClock;
    RulesEngine mRules;
    Arbiter mArbiter;
    Terrain mTerrain;
    ObjectManager mManager;
    std::filesystem::path mFolder;
    std::vector<Actor*> mVehicles;
};

void BM_VehicleTick(benchmark::State& state)
{
    VehicleScene scene;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        scene.Tick();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["frame_share"] = elapsed.count() / static_cast<double>(scene.mTicks) / kFrame;
}
BENCHMARK(BM_VehicleTick)->Unit(benchmark::kMicrosecond);

} // namespace
