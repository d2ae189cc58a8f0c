// Picking along rays: one tick of 500 rays against 3000 physical objects
// spread over 8192 x 8192 units. Half the rays are player picks (mode set,
// from a camera above the ground towards a point in front of it), half are
// line-of-sight rays from one object towards another within 1500 units
// (mode clear, skipping the looking object, every second one skipping
// vehicles). Baseline: the linear walk over every object; target for
// PickObject: under 2 ms a tick at -O2. The grid index must give the same
// object at the same distance for every ray, which the set-up checks before
// timing; the third case moves 300 objects by message 0 before each tick.
#include "app/GameApp.h"
#include "core/BoundingBox.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"
#include "tests/fixtures/ManagerScope.h"
#include "world/WorldAccess.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kObjectCount = 3000;
constexpr int kRaysPerTick = 500;
constexpr float kMapSize = 8192.0f;
constexpr float kSightRange = 1500.0f;
constexpr int kMovingObjects = 300;

struct Ray
{
    Vector3 mStart;
    Vector3 mDirection;
    bool mPlayerPick;
    const GameObject* mSkip;
    bool mSkipVehicles;
};

Vector3 Normalized(const Vector3& v)
{
    return (1.0f / std::sqrt(v.Dot(v))) * v;
}

// The world of the benchmark, current in the application object while it
// lives.
class PickScene
{
public:
    PickScene()
    {
        mRules.mLocalForce = 1;
        mManagers.Objects(&mManager).Rules(&mRules);
        std::mt19937 random(17u);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kObjectCount; ++i)
            mObjects.push_back(AddObject(i, random, unit));
        for (int i = 0; i < kRaysPerTick; ++i)
            mRays.push_back(i % 2 == 0 ? PlayerPick(random, unit) : LineOfSight(random, unit, i));
    }
    PickScene(const PickScene&) = delete;
    PickScene& operator=(const PickScene&) = delete;

    // Whether the index gives the walk's answer for every ray of the tick.
    bool Agrees()
    {
        for (const Ray& ray : mRays) {
            float walked = 0.0f;
            float indexed = 0.0f;
            PhysicalObject* expected = PickLinear(ray, walked);
            PhysicalObject* found = Pick(ray, indexed);
            if (expected != found || std::memcmp(&walked, &indexed, sizeof(float)) != 0)
                return false;
        }
        return true;
    }

    PhysicalObject* Pick(const Ray& ray, float& distance) const
    {
        return mManager.PickObject(ray.mStart, ray.mDirection, distance, ray.mPlayerPick, ray.mSkip,
                                   ray.mSkipVehicles);
    }
    PhysicalObject* PickLinear(const Ray& ray, float& distance) const
    {
        return mManager.PickObjectLinear(ray.mStart, ray.mDirection, distance, ray.mPlayerPick, ray.mSkip,
                                         ray.mSkipVehicles);
    }

    // All rays of one tick, through PickObject or the linear walk; the
    // number of hits.
    int RunTick(bool linear) const
    {
        int hits = 0;
        for (const Ray& ray : mRays) {
            float distance = 0.0f;
            hits += (linear ? PickLinear(ray, distance) : Pick(ray, distance)) != nullptr;
        }
        benchmark::DoNotOptimize(hits);
        return hits;
    }

    // Moves some objects a little, back and forth, as vehicles would.
    void MoveSome(int tick)
    {
        const float step = tick % 2 == 0 ? 3.0f : -3.0f;
        for (int i = 0; i < kMovingObjects; ++i) {
            PhysicalObject* object = mObjects[static_cast<size_t>(i * (kObjectCount / kMovingObjects))];
            MessageArg where(object->mPosition + Vector3(step, step, 0.0f));
            object->HandleMessage(kMsgSetPosition, &where, nullptr);
        }
    }

    ObjectManager mManager;
    RulesEngine mRules;
    std::vector<PhysicalObject*> mObjects;
    std::vector<Ray> mRays;

private:
    PhysicalObject* AddObject(int i, std::mt19937& random, std::uniform_real_distribution<float>& unit)
    {
        auto* object = new PhysicalObject;
        object->mId = static_cast<uint32_t>(i + 1);
        object->mForce = 1 + i % 2;
        object->mPosition = Vector3(kMapSize * unit(random), kMapSize * unit(random), 20.0f * unit(random));
        Vector3 half(1.0f + 5.0f * unit(random), 1.0f + 3.0f * unit(random), 1.0f + 2.0f * unit(random));
        if (i % 50 == 7) {
            object->mFlags |= kFlagBridge;
            half = Vector3(60.0f, 8.0f, 2.0f);
        } else if (i % 10 == 3) {
            object->mFlags |= kFlagActor;
            object->mSelected = unit(random) < 0.3f;
        }
        const float scale = 1.0f + unit(random);
        object->mScale = Vector3(scale, scale, scale);
        object->mBoxMin = -1.0f * half;
        object->mBoxMax = half;
        object->mBox = BoundingBox(object->mBoxMin, object->mBoxMax);
        object->mRadius = scale * std::sqrt(half.Dot(half)) + 0.01f;
        object->mOrientation = Quat(Vector3::kZAxis, 6.2831855f * unit(random));
        mManager.RegisterObject(object);
        NotePickRegistered(*object);
        return object;
    }

    Ray PlayerPick(std::mt19937& random, std::uniform_real_distribution<float>& unit) const
    {
        const Vector3 focus = mObjects[random() % mObjects.size()]->mPosition;
        const Vector3 camera = focus + Vector3(0.0f, -150.0f, 120.0f);
        const Vector3 target(camera.x + 600.0f * (unit(random) - 0.5f), camera.y + 150.0f + 300.0f * unit(random), 0.0f);
        return {camera, Normalized(target - camera), true, nullptr, false};
    }

    Ray LineOfSight(std::mt19937& random, std::uniform_real_distribution<float>& unit, int i) const
    {
        const PhysicalObject* looker = mObjects[random() % mObjects.size()];
        const PhysicalObject* target = nullptr;
        while (target == nullptr || target == looker) {
            const PhysicalObject* candidate = mObjects[random() % mObjects.size()];
            const Vector3 d = candidate->mPosition - looker->mPosition;
            if (d.x * d.x + d.y * d.y < kSightRange * kSightRange)
                target = candidate;
        }
        const Vector3 eye = looker->mPosition + Vector3(0.0f, 0.0f, 2.0f + unit(random));
        return {eye, Normalized(target->mPosition + Vector3(0.0f, 0.0f, 1.0f) - eye), false, looker, i % 4 == 1};
    }

    // Last: the old managers are back before these are destroyed.
    fixtures::ManagerScope mManagers;
};

void BM_PickTickLinear(benchmark::State& state)
{
    PickScene scene;
    int hits = 0;
    for (auto _ : state)
        hits = scene.RunTick(true);
    state.counters["hits/tick"] = hits;
}
BENCHMARK(BM_PickTickLinear)->Unit(benchmark::kMillisecond);

void BM_PickTick(benchmark::State& state)
{
    PickScene scene;
    if (!scene.Agrees()) {
        state.SkipWithError("PickObject differs from the linear walk");
        return;
    }
    state.counters["indexed"] = scene.mManager.mPickIndex.GetCount() == kObjectCount ? 1.0 : 0.0;
    int hits = 0;
    for (auto _ : state)
        hits = scene.RunTick(false);
    state.counters["hits/tick"] = hits;
    state.counters["cell"] = scene.mManager.mPickIndex.GetCellSize();
}
BENCHMARK(BM_PickTick)->Unit(benchmark::kMillisecond);

// 300 objects move by message 0 before each tick's rays.
void BM_PickTickWithMovers(benchmark::State& state)
{
    PickScene scene;
    int hits = 0;
    int tick = 0;
    for (auto _ : state) {
        scene.MoveSome(tick++);
        hits = scene.RunTick(false);
    }
    if (!scene.Agrees())
        state.SkipWithError("PickObject differs from the linear walk after moves");
    state.counters["hits/tick"] = hits;
}
BENCHMARK(BM_PickTickWithMovers)->Unit(benchmark::kMillisecond);

} // namespace
