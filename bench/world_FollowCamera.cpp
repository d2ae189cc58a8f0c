// One update of the camera following a platoon (Observer::Update while
// following) on a 5 x 5 map of level ground with a wall 60 high along the
// map's south limit (y = 1024, as a compound's wall by the edge of the map):
// the platoon in the open, the camera in its place with a clear view, which
// is what nearly every frame costs; and the platoon south of the wall beyond
// the limits, the camera held back on the limit and looking over the wall.
// Each iteration the platoon moves a little (back and forth), so every
// update looks at a new line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/GameApp.h"
#include "platform/win32/DebugOutput.h"
#include "terrain/Terrain.h"
#include "tests/fixtures/ManagerScope.h"
#include "tests/fixtures/QuadrantWriter.h"
#include "tests/game/FakeUnits.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"

namespace {

constexpr int32_t kQuadrants = 5;
constexpr float kFrame = 1.0f / 60.0f;

// Height bytes (twice the byte is the height) over the 16-unit samples: 80
// everywhere, 140 on the wall from x = 1920 to 2240, y = 960 to 992.
uint8_t WallHeight(int32_t column, int32_t row)
{
    return column >= 120 && column <= 140 && row >= 60 && row <= 62 ? 70 : 40;
}

struct MapFile
{
    MapFile()
    {
        SetDebugOutputSink([](const char*) {});
        path = std::filesystem::temp_directory_path() /
               ("brannoch-bench-follow-" + std::to_string(getpid()) + ".tgf");
        fixtures::QuadrantWriter writer(kQuadrants, kQuadrants);
        writer.SetWorldHeights(WallHeight);
        writer.Write(path);
    }
    ~MapFile() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

class FollowScene
{
public:
    explicit FollowScene(const Vector3& platoonAt) : mOldTerrain(gGameApp->mTerrain), mAt(platoonAt)
    {
        mManagers.Objects(&mObjects);
        mLoaded = mTerrain.Load(mMap.path.c_str(), nullptr, 0, 0) == 0;
        gGameApp->mTerrain = &mTerrain;
        auto* platoon = new gametest::FakeUnit;
        platoon->mId = mObjects.NextObjectId(false);
        mObjects.RegisterObject(platoon);
        mVehicle.mBoxMin = Vector3(-3.0f, -2.0f, -1.0f);
        mVehicle.mBoxMax = Vector3(3.0f, 2.0f, 4.0f);
        platoon->mVehicles[0] = &mVehicle;
        mPlatoon = platoon;
        Place(0.0f);
        mCamera.SetMapLimits(Vector2(1024.0f, 1024.0f), Vector2(4096.0f, 4096.0f));
        mCamera.StartFollowing(platoon->mId);
        // Settled in its place (and lifted) before the timing starts.
        for (int frame = 0; frame < 120; ++frame)
            mCamera.Update(kFrame);
    }
    ~FollowScene()
    {
        mPlatoon->mVehicles[0] = nullptr;
        gGameApp->mTerrain = mOldTerrain;
    }
    FollowScene(const FollowScene&) = delete;
    FollowScene& operator=(const FollowScene&) = delete;

    // The platoon `east` units east of where it started, on the ground.
    void Place(float east)
    {
        const Vector3 at(mAt.x + east, mAt.y, 0.0f);
        mPlatoon->mPosition = Vector3(at.x, at.y, mTerrain.GetHeight(at));
        mVehicle.mPosition = mPlatoon->mPosition;
    }

    bool mLoaded = false;
    Observer mCamera;

private:
    MapFile mMap;
    Terrain* mOldTerrain;
    Vector3 mAt;
    Terrain mTerrain;
    ObjectManager mObjects;
    gametest::FakeVehicle mVehicle;
    Unit* mPlatoon = nullptr;
    // Last: the old manager is back before this one is destroyed.
    fixtures::ManagerScope mManagers;
};

void TimeFollowing(benchmark::State& state, const Vector3& platoonAt)
{
    FollowScene scene(platoonAt);
    if (!scene.mLoaded) {
        state.SkipWithError("map did not open");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        scene.Place(0.2f * static_cast<float>(frame % 200 < 100 ? frame % 100 : 100 - frame % 100));
        ++frame;
        scene.mCamera.Update(kFrame);
        benchmark::DoNotOptimize(scene.mCamera.mPosition);
    }
}

void BM_FollowInTheOpen(benchmark::State& state)
{
    TimeFollowing(state, Vector3(2500.0f, 2500.0f, 0.0f));
}
BENCHMARK(BM_FollowInTheOpen)->Unit(benchmark::kMicrosecond);

void BM_FollowBeyondTheLimitsBehindAWall(benchmark::State& state)
{
    TimeFollowing(state, Vector3(2000.0f, 900.0f, 0.0f));
}
BENCHMARK(BM_FollowBeyondTheLimitsBehindAWall)->Unit(benchmark::kMicrosecond);

} // namespace
