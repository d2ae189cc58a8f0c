// Two columns of tanks of the bundled template, one from each end of a
// line along x, driven at each other at full speed through one 256-unit
// collision band: the heads meet, push and slide past each other while the
// tails keep closing up. 10, 40, 80 and 160 tanks in all, 20 units apart in
// their columns; the world's tick (the objects' update, then the arbiter's
// with the collision step first) over the first 10 s of game time, the
// same scene on every run. Reported beside the time: the tanks that ended
// more than one tank's width off the line they came on (they parted).
//
// The tanks belong to no force, so they neither see nor fire at each other.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchWorld.h"
#include "common/renderer/KitLibrary.h"
#include "core/Quat.h"
#include "fixtures/TempFolder.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "tools/missions/BundledForces.h"
#include "tools/sample_data/SampleData.h"
#include "units/Actor.h"

namespace {

using bench::kFrame;
// The columns meet at x = kMeetX; their heads start kHeadGap apart.
constexpr float kMeetX = 2048.0f;
constexpr float kHeadGap = 80.0f;
constexpr float kSpacing = 20.0f;
// The middle of band 7; the east column comes along a line kOffset
// north of the west column's, so that the heads meet off centre.
constexpr float kLineY = 1920.0f;
constexpr float kOffset = 2.0f;
constexpr float kDriveSpeed = 30.0f;
constexpr int kTicks = 600;

// The bundled vehicles' kits written to a scratch folder, made the current
// folder, a kit library on the application and the application in battle
// (the arbiter's update runs only then); a base of the scene before the
// world, so that it goes after the world's objects.
class KitFolder
{
public:
    KitFolder() : mSavedKits(gGameApp->mKitLibrary), mSavedState(gGameApp->mState)
    {
        gGameApp->mKitLibrary = mKits.get();
        gGameApp->mState = kStateBattle;
        mWritten = sampledata::WriteVehicles(mKitFolder.Path());
    }
    ~KitFolder()
    {
        gGameApp->mKitLibrary = mSavedKits;
        gGameApp->mState = mSavedState;
    }
    KitFolder(const KitFolder&) = delete;
    KitFolder& operator=(const KitFolder&) = delete;

protected:
    TempFolder mKitFolder{"brannoch-bench-columns-"};
    CurrentFolderGuard mCurrent{mKitFolder.Path()};
    bool mWritten = false;

private:
    std::unique_ptr<KitLibrary> mKits = std::make_unique<KitLibrary>();
    KitLibrary* mSavedKits;
    decltype(gGameApp->mState) mSavedState;
};

class ColumnScene : private KitFolder, public bench::BenchWorld
{
public:
    explicit ColumnScene(int tanks) : BenchWorld(2026u)
    {
        OpenQuadrantMap("world_CollisionColumns");
        if (!mWritten) {
            mProblem = "the bundled vehicles' kits were not written";
            return;
        }
        if (!ReadTemplates())
            return;
        for (int i = 0; i < tanks; ++i) {
            const bool west = i % 2 == 0;
            const float back = kSpacing * static_cast<float>(i / 2);
            const float x = west ? kMeetX - 0.5f * kHeadGap - back : kMeetX + 0.5f * kHeadGap + back;
            Actor* tank = Place(Vector3(x, west ? kLineY : kLineY + kOffset, 0.0f), west ? 0.0f : 3.14159265f);
            if (tank == nullptr)
                return;
            mTanks.push_back(tank);
        }
        // One tick to settle them on the ground, then the drive.
        Tick();
        mTicks = 0;
        for (size_t i = 0; i < mTanks.size(); ++i)
            Drive(*mTanks[i], i % 2 == 0 ? kDriveSpeed : -kDriveSpeed);
    }

    ColumnScene(const ColumnScene&) = delete;
    ColumnScene& operator=(const ColumnScene&) = delete;

    void Tick()
    {
        NextFrame();
        mManager.Update(kFrame);
        mArbiter.Update(kFrame);
    }

    // Tanks more than a tank's width off the line.
    int Parted() const
    {
        int parted = 0;
        for (const Actor* tank : mTanks)
            parted += std::fabs(tank->mPosition.y - kLineY) > tank->mBoxMax.y - tank->mBoxMin.y ? 1 : 0;
        return parted;
    }

    std::string mProblem;

private:
    bool ReadTemplates()
    {
        const std::vector<uint8_t> bytes = missions::BundledTemplates();
        const std::filesystem::path file = mKitFolder.Path() / "templates.bin";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FILE* in = std::fopen(file.string().c_str(), "rb");
        const bool read = in != nullptr && mManager.ReadTemplates(in);
        if (in != nullptr)
            std::fclose(in);
        if (!read)
            mProblem = "the bundled templates were not read";
        return read;
    }

    // A tank of no force facing along the heading, bound to its kit.
    Actor* Place(const Vector3& at, float heading)
    {
        auto* tank = dynamic_cast<Actor*>(mArbiter.CreateObjectFromTemplate(missions::kTankTemplate, 0, &at));
        if (tank == nullptr) {
            mProblem = "no tank was made from the template";
            return nullptr;
        }
        MessageArg turn;
        turn.SetQuat(Quat(Vector3::kZAxis, heading));
        tank->HandleMessage(kMsgSetOrientation, &turn, nullptr);
        tank->OpenResourceFiles();
        if (!(tank->mBoxMax.x - tank->mBoxMin.x > 1.0f)) {
            mProblem = "the tank has no kit";
            return nullptr;
        }
        return tank;
    }

    static void Drive(Actor& tank, float x)
    {
        MessageArg ax;
        ax.SetFloat(x);
        MessageArg ay;
        ay.SetFloat(0.0f);
        tank.HandleMessage(kMsgSetDriveGoal, &ax, &ay);
    }

    std::vector<Actor*> mTanks;
};

void BM_CollisionColumns(benchmark::State& state)
{
    ColumnScene scene(static_cast<int>(state.range(0)));
    if (!scene.mProblem.empty()) {
        state.SkipWithError(scene.mProblem.c_str());
        return;
    }
    for (auto _ : state)
        scene.Tick();
    state.counters["parted"] = scene.Parted();
}
BENCHMARK(BM_CollisionColumns)
    ->ArgName("tanks")
    ->Arg(10)
    ->Arg(40)
    ->Arg(80)
    ->Arg(160)
    ->Iterations(kTicks)
    ->Unit(benchmark::kMillisecond);

} // namespace
