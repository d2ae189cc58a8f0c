// The order controllers at 60 frames a second: 64 platoons of five vehicles
// (320 in all, two forces of 32 platoons facing each other) driving to
// station points across a flat 4096-unit map while they spot, acquire and
// spread fire. One benchmark iteration is one tick of every platoon and
// vehicle controller; the vehicles then move by their drive vectors.
// Reported: microseconds per vehicle per tick ("us_per_vehicle") and the
// tick's share of the 16.7 ms frame ("frame_share", target below 0.1).
//
// With the Debian package librecast-dev present, the same number of agents
// moves through DetourCrowd on a flat one-polygon mesh, with obstacle
// avoidance, for the comparison ("us_per_agent").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchWorld.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "units/Actor.h"
#include "units/Unit.h"

#if defined(BRANNOCH_HAVE_DETOUR)
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#endif

namespace {

// Times one tick of order control for two facing forces and, where Detour is present, one update
// of a DetourCrowd with as many agents on a similar layout. ControllerScene builds the platoons
// and vehicles with a controller for each; its Tick runs the platoon controllers, then the vehicle
// controllers, and only then moves the vehicles. The drive vector comes back through
// BenchVehicle::HandleMessage, which stores it for that last step. Both benchmarks turn seconds
// per tick into microseconds per mover and a share of the frame, so their counters can be
// compared.
constexpr int kPlatoonsPerForce = 32;
// The 5 has to agree with Unit::kVehicleSlots, which the scene loops over, or the per-vehicle
// figure is divided by the wrong number.
constexpr int kVehicles = 2 * kPlatoonsPerForce * 5;
using bench::kFrame;
constexpr float kMapSize = 4096.0f;

// A vehicle that only stores what the controllers tell it.
class BenchVehicle : public Actor
{
public:
    BenchVehicle() { mFlags |= kFlagActor | kFlagTracked; }
    GameObject* Clone() const override { return new BenchVehicle(*this); }
    int32_t GetCategory() const override { return 0; }
    uint32_t GetTargetId() const override { return kNoObjectId; }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        // The goal's x and y arrive as two floats. Other messages, or a goal with a null argument,
        // leave mDrive as it was, so a vehicle keeps its last drive until a new one comes; the
        // answer is 1 either way.
        if (number == kMsgSetDriveGoal && a1 != nullptr && a2 != nullptr)
            mDrive = Vector3(a1->GetFloat(), a2->GetFloat(), 0.0f);
        return 1;
    }
    Vector3 mDrive{0.0f, 0.0f, 0.0f};
};

class ControllerScene : public bench::BenchWorld
{
public:
    ControllerScene() : BenchWorld(2024u)
    {
        AddForces(2, true);
        for (int force = 1; force <= 2; ++force)
            mRules.GetForce(force)->mCommanderEffects = false;
        OpenQuadrantMap("orders_Controllers");

        // Force 1 along x = 1200, force 2 along x = 2000; each vehicle's
        // station lies 1200 units across, so the columns pass each other.
        std::mt19937 layout(7u);
        // The generator's seed is fixed, so repeated runs of one build start from the same
        // positions.
        std::uniform_real_distribution<float> jitter(-20.0f, 20.0f);
        for (int force = 1; force <= 2; ++force) {
            const float x = force == 1 ? 1200.0f : 2000.0f;
            // Force 1 heads for x near 2400 and force 2 for x near 800. They start about 800
            // apart, so at a full speed of 10 units a second each they would meet after some 40
            // seconds, inside the timed minute.
            const float across = force == 1 ? 1200.0f : -1200.0f;
            for (int p = 0; p < kPlatoonsPerForce; ++p) {
                const float y = 400.0f + 100.0f * static_cast<float>(p);
                auto* platoon = Register(new Unit, force, Vector3(x, y, 0.0f), true);
                for (int v = 0; v < Unit::kVehicleSlots; ++v) {
                    const Vector3 at(x + 15.0f * static_cast<float>(v) + jitter(layout), y + jitter(layout), 0.0f);
                    auto* vehicle = Register(new BenchVehicle, force, at, true);
                    vehicle->mActive = true;
                    vehicle->mMaxSpeed = 10.0f;
                    vehicle->mBoundingRadius = 5.0f;
                    vehicle->mHullRadius = 2.0f;
                    vehicle->mDetectability = 1.0f;
                    vehicle->mHullRear = Vector3(-3.0f, 0.0f, 0.0f);
                    vehicle->mHullFront = Vector3(3.0f, 0.0f, 0.0f);
                    // The link is kept in both directions: the platoon's slot points to the
                    // vehicle, and the vehicle names its platoon by id.
                    platoon->mVehicles[v] = vehicle;
                    vehicle->mOwnerUnitId = platoon->mId;
                    auto controller = std::make_unique<VehicleOrderController>(vehicle->mId);
                    controller->mStationPoint = Vector2(at.x + across, at.y);
                    mVehicles.push_back(vehicle);
                    mVehicleControllers.push_back(std::move(controller));
                }
                platoon->mVehicleCount = Unit::kVehicleSlots;
                auto controller = std::make_unique<PlatoonOrderController>();
                // Bound only after the slots and the vehicle count are filled, so the controller
                // never sees a half-built platoon.
                controller->BindToUnit(platoon->mId);
                mPlatoonControllers.push_back(std::move(controller));
            }
        }
        // Every vehicle is watched by the other force.
        for (BenchVehicle* vehicle : mVehicles)
            mRules.GetForce(3 - vehicle->mForce)->mWatchedObjects.Insert(vehicle->mId, vehicle);
    }

    ~ControllerScene()
    {
        // Clearing by hand fixes the order: vehicle controllers go first, and both kinds go while
        // the base world still exists. Left to the compiler, members die in reverse order of
        // declaration, platoon controllers first.
        mVehicleControllers.clear();
        mPlatoonControllers.clear();
    }

    void Tick()
    {
        NextFrame();
        for (auto& controller : mPlatoonControllers)
            controller->Update(kFrame);
        for (auto& controller : mVehicleControllers)
            controller->Update(kFrame);
        // Moving after both controller loops means every controller in a tick works from the same
        // positions, whatever its place in the list. A drive of (10, 0, 0) moves a vehicle about
        // 0.17 units in a 1/60 s frame.
        for (BenchVehicle* vehicle : mVehicles) {
            vehicle->mVelocity = vehicle->mDrive;
            vehicle->mPosition += vehicle->mDrive * kFrame;
        }
    }

private:
    std::vector<BenchVehicle*> mVehicles;
    std::vector<std::unique_ptr<VehicleOrderController>> mVehicleControllers;
    std::vector<std::unique_ptr<PlatoonOrderController>> mPlatoonControllers;
};

void BM_ControllerTick(benchmark::State& state)
{
    ControllerScene scene;
    const double perTick = bench::SecondsPerTick(state, scene);
    // A tick of 1.6 ms gives 0.0016 * 1e6 / 320 = 5 us per vehicle and a frame share of about
    // 0.096, just under the target.
    state.counters["us_per_vehicle"] = perTick * 1e6 / kVehicles;
    state.counters["frame_share"] = perTick / kFrame;
}
// 3600 ticks: one minute of game time, spotting checks and all.
BENCHMARK(BM_ControllerTick)->Unit(benchmark::kMicrosecond)->Iterations(3600);

#if defined(BRANNOCH_HAVE_DETOUR)

// One square polygon over the map, y up as Detour has it.
dtNavMesh* FlatMesh()
{
    constexpr int kCells = 4096;
    // Corners are given in cells, not world units; with cs = 4096 / 4096 = 1 the two are the same
    // here.
    const unsigned short verts[] = {0, 0, 0, 0, 0, kCells, kCells, 0, kCells, kCells, 0, 0};
    // Detour wants 2 * nvp = 12 entries per polygon: six vertex indices, padded with 0xffff after
    // the four in use, then six edge neighbours, where 0xffff marks an outer border.
    const unsigned short polys[] = {0, 1, 2, 3, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
    // The flag must not be zero, since Detour's default query filter passes only polygons that
    // share a bit with its include mask.
    const unsigned short flags[] = {1};
    const unsigned char areas[] = {0};
    dtNavMeshCreateParams params{};
    params.verts = verts;
    params.vertCount = 4;
    params.polys = polys;
    params.polyFlags = flags;
    params.polyAreas = areas;
    params.polyCount = 1;
    params.nvp = 6;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.6f;
    params.walkableClimb = 0.9f;
    params.bmin[0] = params.bmin[1] = params.bmin[2] = 0.0f;
    params.bmax[0] = params.bmax[2] = kMapSize;
    params.bmax[1] = 10.0f;
    params.cs = kMapSize / kCells;
    params.ch = 0.5f;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return nullptr;
    dtNavMesh* mesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the data block to the mesh, which frees it when it is destroyed; the
    // caller then frees only the mesh.
    if (mesh == nullptr || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFreeNavMesh(mesh);
        return nullptr;
    }
    return mesh;
}

void BM_DetourCrowdTick(benchmark::State& state)
{
    dtNavMesh* mesh = FlatMesh();
    dtCrowd* crowd = dtAllocCrowd();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    // The null tests come first, so neither init call runs on a missing object. The 5.0 is the
    // largest agent radius the crowd accepts and must cover params.radius below.
    if (mesh == nullptr || crowd == nullptr || query == nullptr || !crowd->init(kVehicles, 5.0f, mesh) ||
        dtStatusFailed(query->init(mesh, 64))) {
        state.SkipWithError("DetourCrowd set-up failed");
        // Detour's free functions accept null, so one path serves whichever step failed.
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        return;
    }
    dtCrowdAgentParams params{};
    // Radius and top speed repeat the BenchVehicle's mBoundingRadius and mMaxSpeed; change them
    // together to keep the comparison fair.
    params.radius = 5.0f;
    params.height = 2.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 10.0f;
    params.collisionQueryRange = 30.0f;
    params.pathOptimizationRange = 60.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                         DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // An index into the crowd's table of avoidance settings, which this code leaves as init filled
    // it.
    params.obstacleAvoidanceType = 3;
    const float extents[3] = {10.0f, 10.0f, 10.0f};
    const dtQueryFilter* filter = crowd->getFilter(0);
    int moving = 0;
    for (int i = 0; i < kVehicles; ++i) {
        const int force = i < kVehicles / 2 ? 1 : 2;
        // Agent 167 is in force 2; 167 % 160 = 7 and 7 / 5 = 1 make it platoon 1, and 167 % 5 = 2
        // its slot. It starts at x = 2030, z = 500 and heads for x = 830. Unlike the scene above,
        // there is no jitter.
        const int p = (i % (kVehicles / 2)) / 5;
        const float x = (force == 1 ? 1200.0f : 2000.0f) + 15.0f * static_cast<float>(i % 5);
        const float z = 400.0f + 100.0f * static_cast<float>(p);
        const float at[3] = {x, 0.0f, z};
        const float to[3] = {x + (force == 1 ? 1200.0f : -1200.0f), 0.0f, z};
        const int agent = crowd->addAgent(at, &params);
        dtPolyRef ref = 0;
        float nearest[3];
        // findNearestPoly can succeed and still find nothing, leaving ref at 0, so ref is tested
        // as well. Only agents that accept their target are counted.
        if (agent >= 0 && dtStatusSucceed(query->findNearestPoly(to, extents, filter, &ref, nearest)) && ref != 0 &&
            crowd->requestMoveTarget(agent, ref, nearest))
            ++moving;
    }
    // An agent left without a target would stand idle and make the crowd look cheaper, so the run
    // is reported as an error.
    if (moving != kVehicles)
        state.SkipWithError("DetourCrowd agents did not take their targets");
    int64_t ticks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        crowd->update(kFrame, nullptr);
        ++ticks;
    }
    // The clock is read right after the loop, so the clean-up below stays out of the figure.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perTick = elapsed.count() / static_cast<double>(ticks);
    state.counters["us_per_agent"] = perTick * 1e6 / kVehicles;
    state.counters["frame_share"] = perTick / kFrame;
    // The crowd and the query both refer to the mesh, so it is freed last.
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}
// The same 3600 updates as the controller benchmark, so both cover one minute of movement.
BENCHMARK(BM_DetourCrowdTick)->Unit(benchmark::kMicrosecond)->Iterations(3600);

#endif

} // namespace
