// One battle tick of 320 vehicles at 60 frames a second: 64 of each kind
// (tracked, bridgelayer, wheeled, helicopter, aeroplane) driving across a
// 4096-unit map with their physics, speed limits, motion states and
// animation steps, without a sound device. Reported: the tick's share of
// the 16.7 ms frame ("frame_share", target at most 0.10).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchWorld.h"
#include "units/Bridgelayer.h"
#include "units/FixedWing.h"
#include "units/RotaryWing.h"
#include "units/Tracked.h"
#include "units/Wheeled.h"
#include "world/ObjectManager.h"

namespace {

constexpr int kPerKind = 64;
using bench::kFrame;
constexpr float kMapSize = 4096.0f;

class VehicleScene : public bench::BenchWorld
{
public:
    VehicleScene() : BenchWorld(2025u)
    {
        AddForces(2, false);
        OpenQuadrantMap("units_Vehicles");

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
    }

    void Tick()
    {
        NextFrame();
        // Every 120 ticks each vehicle turns its drive vector a little, so
        // the drives keep steering and the motion states keep changing.
        if (mTicks % 120 == 0)
            for (size_t i = 0; i < mVehicles.size(); ++i)
                Steer(*mVehicles[i], 0.3f * static_cast<float>((i + static_cast<size_t>(mTicks)) % 7) - 0.9f);
        for (Actor* vehicle : mVehicles)
            vehicle->Update(kFrame);
    }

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

    std::vector<Actor*> mVehicles;
};

void BM_VehicleTick(benchmark::State& state)
{
    VehicleScene scene;
    state.counters["frame_share"] = bench::SecondsPerTick(state, scene) / kFrame;
}
BENCHMARK(BM_VehicleTick)->Unit(benchmark::kMicrosecond);

} // namespace
