// One battle tick of the platoon layer at 60 frames a second: 64 platoons of
// five vehicles (320 in all, two forces of 32 platoons) with contact traffic
// (each platoon spots one enemy vehicle and loses another every tick), 20
// minefields whose checks fall due as the clock runs (half the enemy
// vehicles drive through them) and two air strikes flown across a 4096-unit
// map. Reported: the tick's share of the 16.7 ms frame ("frame_share",
// target below 0.02) and the shells and bombs made per tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/BenchWorld.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/Actor.h"
#include "units/CAS.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"

namespace {

constexpr int kPlatoonsPerForce = 32;
constexpr int kMinefields = 20;
using bench::kFrame;
constexpr float kMapSize = 4096.0f;

class BenchVehicle : public Actor
{
public:
    explicit BenchVehicle(uint32_t classFlags) { mFlags |= kFlagActor | classFlags; }
    GameObject* Clone() const override { return new BenchVehicle(*this); }
    int32_t GetCategory() const override { return 0; }
    uint32_t GetTargetId() const override { return kNoObjectId; }
};

// Shells and bombs made during a tick; the scene deletes them afterwards.
std::vector<GameObject*>& Made()
{
    static std::vector<GameObject*> made;
    return made;
}

class BenchMunition : public GameObject
{
public:
    GameObject* Clone() const override { return new BenchMunition(*this); }
    int HandleMessage(int, MessageArg*, MessageArg*) override { return 1; }
    void Register() override
    {
        GameObject::Register();
        Made().push_back(this);
    }
};

class PlatoonScene : public bench::BenchWorld
{
public:
    PlatoonScene() : BenchWorld(2024u)
    {
        AddForces(2, false);
        OpenQuadrantMap("units_Platoons");

        auto* jet = new BenchVehicle(kFlagFixedWing);
        jet->mTemplateName = "Jet";
        jet->mSpeedLimit = 200.0f;
        mManager.AddTemplate(jet);
        for (const char* name : {"Projectile", "Bomb"}) {
            auto* munition = new BenchMunition;
            munition->mTemplateName = name;
            mManager.AddTemplate(munition);
        }

        std::mt19937 layout(7u);
        std::uniform_real_distribution<float> place(300.0f, kMapSize - 300.0f);
        for (int i = 0; i < kMinefields; ++i) {
            auto* field = Register(new Minefield, 2, Vector3(place(layout), place(layout), 0.0f));
            mFields.push_back(field);
        }
        for (int force = 1; force <= 2; ++force) {
            for (int p = 0; p < kPlatoonsPerForce; ++p) {
                auto* platoon = Register(new Unit, force, Vector3(0, 0, 0));
                // Half of force 1's platoons stand in a minefield.
                Vector3 at(place(layout), place(layout), 0.0f);
                if (force == 1 && p % 2 == 0)
                    at = mFields[static_cast<size_t>(p / 2) % mFields.size()]->mPosition;
                for (int v = 0; v < Unit::kVehicleSlots; ++v) {
                    auto* vehicle =
                        Register(new BenchVehicle(kFlagTracked), force, at + Vector3(8.0f * v, 0.0f, 0.0f));
                    vehicle->mMotionState = kMotionMoving;
                    mManager.mVehicles.At(mManager.mVehicles.mCount) = vehicle;
                    platoon->AddVehicle(vehicle->mId);
                    (force == 1 ? mForce1Vehicles : mForce2Vehicles).push_back(vehicle->mId);
                }
                mPlatoons.push_back(platoon);
            }
        }
        for (float y : {1000.0f, 3000.0f}) {
            auto* support = Register(new CAS, 1, Vector3(100.0f, y, 0.0f));
            std::snprintf(support->mAircraftTemplateUS, sizeof support->mAircraftTemplateUS, "Jet");
            mStrikes.push_back(support);
        }
        Made().clear();
    }

    ~PlatoonScene()
    {
        for (GameObject* object : Made())
            delete object;
        Made().clear();
        mPlatoons.clear();
        mFields.clear();
        mStrikes.clear();
    }

    void Tick()
    {
        NextFrame();
        // Contact traffic: each platoon sees one enemy vehicle and loses the
        // one it saw 16 ticks ago.
        for (size_t i = 0; i < mPlatoons.size(); ++i) {
            Unit* platoon = mPlatoons[i];
            const std::vector<uint32_t>& enemies = platoon->mForce == 1 ? mForce2Vehicles : mForce1Vehicles;
            const uint32_t seer = platoon->GetVehicle(static_cast<int>(mTicks % 5))->mId;
            platoon->OnContactSpotted(enemies[(mTicks + i * 7) % enemies.size()], seer);
            platoon->OnContactLost(enemies[(mTicks + i * 7 + enemies.size() - 16) % enemies.size()], seer);
            platoon->Update(kFrame);
        }
        for (Minefield* field : mFields)
            field->Update(kFrame);
        for (CAS* support : mStrikes)
            FlyStrike(*support);
        for (GameObject* object : Made())
            delete object;
        mHits += static_cast<int64_t>(Made().size());
        Made().clear();
    }

    int64_t mHits = 0;

private:
    // A strike toward the middle of the map; a new one once it has ended.
    void FlyStrike(CAS& support)
    {
        if (!support.mBusy) {
            support.mUsesLeft = 2;
            MessageArg point(Vector3(kMapSize / 2, support.mPosition.y, 0.0f));
            support.HandleMessage(kMsgRequestCAS, &point, nullptr);
            if (support.mAircraft != nullptr) {
                support.mAircraft->mOrientation = Quat();
                support.mAircraft->mVelocity = Vector3(200.0f, 0.0f, 0.0f);
                support.mAircraft->mPosition.z = 150.0f;
            }
        }
        if (support.mAircraft != nullptr)
            support.mAircraft->mPosition.x += 200.0f * kFrame;
        support.Update(kFrame);
    }

    std::vector<Unit*> mPlatoons;
    std::vector<Minefield*> mFields;
    std::vector<CAS*> mStrikes;
    std::vector<uint32_t> mForce1Vehicles;
    std::vector<uint32_t> mForce2Vehicles;
};

void BM_PlatoonTick(benchmark::State& state)
{
    PlatoonScene scene;
    state.counters["frame_share"] = bench::SecondsPerTick(state, scene) / kFrame;
    state.counters["munitions_per_tick"] = static_cast<double>(scene.mHits) / static_cast<double>(scene.mTicks);
}
BENCHMARK(BM_PlatoonTick)->Unit(benchmark::kMicrosecond);

} // namespace
