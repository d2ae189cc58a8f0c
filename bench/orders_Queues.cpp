// The move orders of 64 platoons (five vehicles each) for one battle tick at
// 60 frames a second: half in column, half in a line whose outer spots
// leave the legal ground, so that both the column walk and the blending
// toward it run. The path search is a straight line here (its own benchmark
// measures it). Reported: the tick's share of the 16.7 ms frame
// ("frame_share", target below 0.02).
//
// Also the stored queues of those 64 platoons, eight move orders each with
// 50-point paths, written and read back in binary: "ms_share" is the time
// of one write and read of all 64 against 1 ms (target below 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "bench/BenchWorld.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/MoveOrder.h"
#include "orders/VehicleOrderController.h"
#include "terrain/ContainmentInfo.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "tests/fixtures/ManagerScope.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kPlatoons = 64;
using bench::kFrame;
constexpr float kMapSize = 8000.0f;

void Rectangle(Polygon& polygon, float x0, float y0, float x1, float y1)
{
    const Vector2 corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 5; ++i)
        polygon.mPoints.At(i) = corners[i];
    polygon.mIsOuter = 1;
    polygon.UpdateDerived();
}

// Flat land over the map; paths are straight lines through one bend.
class BenchTerrain : public Terrain
{
  public:
    BenchTerrain()
    {
        Rectangle(mLand.GetArea(0), 0.0f, 0.0f, kMapSize, kMapSize);
        mLand.mOuterAreas.At(0) = 0;
        Rectangle(mAir.GetArea(0), 0.0f, 0.0f, kMapSize, kMapSize);
        mAir.mOuterAreas.At(0) = 0;
        mPathFinder.SetRecords(&mAir, &mLand);
    }
    ~BenchTerrain() override { mPathFinder.SetRecords(nullptr, nullptr); }
    float GetHeight(const Vector3&) const override { return 0.0f; }
    Bridge* FindBridgeAt(const Vector3&) const override { return nullptr; }
    bool FindPath(const Vector2& start, const Vector2& goal, Polygon& path, bool, int32_t) override
    {
        path.Clear();
        path.mPoints.At(0) = start;
        path.mPoints.At(1) = Vector2(0.5f * (start.x + goal.x), start.y);
        path.mPoints.At(2) = goal;
        return true;
    }
    ContainmentInfo mLand;
    ContainmentInfo mAir;
};

// Takes its station point at once, as if it had driven there.
class BenchVehicle : public Actor
{
  public:
    BenchVehicle() { mFlags |= kFlagActor | kFlagTracked; }
    GameObject* Clone() const override { return new BenchVehicle(*this); }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgReportPosition && a1 != nullptr && a1->GetVector2() != nullptr &&
            mController != nullptr) {
            mController->mStationPoint = *a1->GetVector2();
            mPosition.x = mController->mStationPoint.x;
            mPosition.y = mController->mStationPoint.y;
            return 1;
        }
        return Actor::HandleMessage(number, a1, a2);
    }
};

class BenchPlatoon : public Unit
{
  public:
    BenchPlatoon() { mFlags |= kFlagUnit; }
    GameObject* Clone() const override { return new BenchPlatoon(*this); }
    void UpdateEngineSounds(bool) override {}
};

class MoveScene : public bench::BenchWorld
{
  public:
    MoveScene() : BenchWorld(2027u)
    {
        gGameApp->mTerrain = &mFlatLand;
        mRules.ResetForces(1);
        mRules.CreateForce(1, 1, "Force", false);
        mRules.mLocalForce = 1;
        for (int p = 0; p < kPlatoons; ++p) {
            // Line platoons run along the southern edge: their right-hand
            // spots fall outside the land and blend toward the column.
            const bool column = p % 2 == 0;
            const Vector2 at(200.0f, column ? 400.0f + 110.0f * p : 15.0f + 0.0f * p);
            auto* platoon = Register(new BenchPlatoon, 1, Vector3(at.x + 40.0f * p, at.y, 0.0f));
            platoon->mFormation = column ? 2 : 3;
            for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
                Vector2 spot;
                platoon->GetFormationPosition(slot, 1.0f, 0.0f, platoon->mFormation, spot);
                auto* vehicle = Register(new BenchVehicle, 1, Vector3(spot.x, spot.y, 0.0f));
                vehicle->mSpeedLimit = 12.0f;
                vehicle->mBoundingRadius = 5.0f;
                vehicle->mOwnerUnitId = platoon->mId;
                vehicle->mController = new VehicleOrderController(vehicle->mId);
                vehicle->mController->mStationPoint = spot;
                platoon->mVehicles[slot] = vehicle;
                ++platoon->mVehicleCount;
            }
            mPlatoons.push_back(platoon);
            mOrders.push_back(NewOrder(*platoon));
        }
    }

    ~MoveScene() { mOrders.clear(); }

    void Tick()
    {
        NextFrame();
        for (size_t i = 0; i < mOrders.size(); ++i) {
            if (mOrders[i]->mDone || !mOrders[i]->mValid)
                mOrders[i] = NewOrder(*mPlatoons[i]);
            mOrders[i]->Update(kFrame);
        }
    }

    std::vector<Unit*> mPlatoons;
    std::vector<std::unique_ptr<MoveOrder>> mOrders;

  private:
    std::unique_ptr<MoveOrder> NewOrder(Unit& platoon)
    {
        const Vector3 to(platoon.mPosition.x > kMapSize / 2 ? 300.0f : kMapSize - 300.0f, platoon.mPosition.y,
                         0.0f);
        return std::make_unique<MoveOrder>(platoon.mId, to);
    }

    BenchTerrain mFlatLand;
};

void BM_MoveOrdersTick(benchmark::State& state)
{
    MoveScene scene;
    state.counters["frame_share"] = bench::SecondsPerTick(state, scene) / kFrame;
}
BENCHMARK(BM_MoveOrdersTick)->Unit(benchmark::kMicrosecond);

// 64 queues of 8 move orders, each with a 50-point path and a 3-point route.
std::vector<std::unique_ptr<OrderQueue>> MakeQueues()
{
    std::vector<std::unique_ptr<OrderQueue>> queues;
    for (int q = 0; q < kPlatoons; ++q) {
        auto queue = std::make_unique<OrderQueue>();
        for (int o = 0; o < 8; ++o) {
            std::unique_ptr<Order> order = CreateOrderOfKind(kOrderMove);
            auto* move = static_cast<MoveOrder*>(order.get());
            // A path as the search gives it: no three points in a line.
            for (int i = 0; i < 50; ++i)
                move->mPath.mPoints.At(i) =
                    Vector2(40.0f * i + q, 200.0f * std::sin(0.125f * static_cast<float>(i)) + o);
            move->mRoute = {Vector3(1, 2, 0), Vector3(3, 4, 0), Vector3(5, 6, 0)};
            move->mPathIndex = 7;
            queue->PushBack(std::move(order));
        }
        queues.push_back(std::move(queue));
    }
    return queues;
}

void BM_QueuesWriteRead(benchmark::State& state)
{
    ObjectManager manager;
    fixtures::ManagerScope managers;
    managers.Objects(&manager);
    const auto queues = MakeQueues();
    int64_t rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& queue : queues) {
            std::stringstream stream;
            WriteOrderQueueBinary(stream, *queue);
            OrderQueue read;
            ReadOrderQueueBinary(stream, read);
            benchmark::DoNotOptimize(read.GetLength());
        }
        ++rounds;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["ms_share"] = elapsed.count() / static_cast<double>(rounds) / 0.001;
}
BENCHMARK(BM_QueuesWriteRead)->Unit(benchmark::kMicrosecond);

} // namespace
