// The collision step (ObjectManager::UpdateCollisions: fill the bands, then
// every mover against its band and one neighbour, narrow phase and response)
// for 300 movers among 5000 colliders. Two layouts: spread over a map of
// 8192 x 8192 units, and packed into the four bands of y = 0 .. 1024, where
// each mover meets the 1250 or so colliders of its band (and of a neighbour
// near a band's edge) a step. The movers' positions and
// velocities are put back before every step, so each step sees the same
// scene; the hits and near misses of the last step are reported.
#include "app/GameApp.h"
#include "core/BoundingBox.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"
#include "tests/fixtures/ManagerScope.h"
#include "world/WorldAccess.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kColliders = 5000;
constexpr int kMovers = 300;
constexpr float kMapSize = 8192.0f;
constexpr float kPackedDepth = 1024.0f;
constexpr float kStep = 1.0f / 30.0f;

// Takes the position messages of the response; counts hits and warnings
// instead of running the damage and sound of a real hit.
class BenchObject : public PhysicalObject
{
public:
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgHit)
            ++mHits;
        else if (number == kMsgCollision)
            ++mWarnings;
        else
            return PhysicalObject::HandleMessage(number, a1, a2);
        return 1;
    }
    int mHits = 0;
    int mWarnings = 0;
};

class CollisionScene
{
public:
    explicit CollisionScene(bool packed)
    {
        mManagers.Objects(&mManager).Arbiter(&mArbiter);
        std::mt19937 random(23u);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float depth = packed ? kPackedDepth : kMapSize;
        for (int i = 0; i < kColliders; ++i) {
            const Vector3 half(2.0f + 4.0f * unit(random), 2.0f + 4.0f * unit(random), 2.0f + 3.0f * unit(random));
            BenchObject& structure = Add({kMapSize * unit(random), depth * unit(random), 0.0f}, half, random, unit,
                                         kMotionRespond | kMotionCollider);
            structure.mDynamic = false;
        }
        for (int i = 0; i < kMovers; ++i) {
            // The motion flags are set before Add registers it as a mover.
            BenchObject& vehicle = Add({kMapSize * unit(random), depth * unit(random), 0.0f}, {3.0f, 1.5f, 1.2f},
                                       random, unit, kMotionRespond | kMotionCollider | kMotionMover);
            vehicle.mVelocity = Vector3(10.0f, 0.0f, 0.0f);
            mMovers.push_back(&vehicle);
            mStartPositions.push_back(vehicle.mPosition);
            mStartVelocities.push_back(vehicle.mVelocity);
        }
    }
    CollisionScene(const CollisionScene&) = delete;
    CollisionScene& operator=(const CollisionScene&) = delete;

    void Reset()
    {
        for (size_t i = 0; i < mMovers.size(); ++i) {
            mMovers[i]->mPosition = mStartPositions[i];
            mMovers[i]->mVelocity = mStartVelocities[i];
            mMovers[i]->mHits = 0;
            mMovers[i]->mWarnings = 0;
        }
    }

    int Hits() const
    {
        int hits = 0;
        for (const BenchObject* vehicle : mMovers)
            hits += vehicle->mHits;
        return hits;
    }
    int Warnings() const
    {
        int warnings = 0;
        for (const BenchObject* vehicle : mMovers)
            warnings += vehicle->mWarnings;
        return warnings;
    }

    ObjectManager mManager;
    Arbiter mArbiter;
    std::vector<BenchObject*> mMovers;

private:
    BenchObject& Add(const Vector3& position, const Vector3& half, std::mt19937& random,
                     std::uniform_real_distribution<float>& unit, uint32_t motionFlags)
    {
        auto* object = new BenchObject;
        object->mMotionFlags = motionFlags;
        // Local ids: the messages of the response go straight to the objects.
        object->mId = mManager.NextObjectId(true);
        object->mPosition = position;
        object->mBoxMin = -1.0f * half;
        object->mBoxMax = half;
        object->mBox = BoundingBox(object->mBoxMin, object->mBoxMax);
        object->mBoundingRadius = std::sqrt(half.Dot(half));
        object->mOrientation = Quat(Vector3::kZAxis, 6.2831855f * unit(random));
        object->mWorldToBody = Quat(-object->mOrientation.x, -object->mOrientation.y, -object->mOrientation.z,
                                    object->mOrientation.w);
        mManager.RegisterObject(object);
        return *object;
    }

    std::vector<Vector3> mStartPositions;
    std::vector<Vector3> mStartVelocities;
    // Last: the old managers are back before these are destroyed.
    fixtures::ManagerScope mManagers;
};

void BM_CollisionStep(benchmark::State& state)
{
    CollisionScene scene(state.range(0) != 0);
    for (auto _ : state) {
        scene.Reset();
        scene.mManager.UpdateCollisions(kStep);
    }
    state.SetLabel(state.range(0) != 0 ? "packed into 4 bands" : "spread over the map");
    state.counters["hits"] = scene.Hits();
    state.counters["near misses"] = scene.Warnings();
}
BENCHMARK(BM_CollisionStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
