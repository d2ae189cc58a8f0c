// A small battle for the script orders' tests: land on both sides of a
// river that runs north-south between x = 1000 and x = 1000 + gap (the air
// record spans both banks), a game clock the tests set, forces 1 and 2, a
// spy router that records what goes to the forces, and platoons of
// recording vehicles with real vehicle controllers (whose station point is
// what message 45 last set).
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "game/GameMessages.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "terrain/PathFixtures.h"
#include "units/Unit.h"
#include "world/PhysicalTestWorld.h"

namespace scriptorders {

using physicaltest::FakeActor;

// A vehicle with abilities of its choosing that records every message.
class WorkVehicle : public FakeActor
{
public:
    explicit WorkVehicle(uint32_t classFlags = kFlagTracked) : FakeActor(classFlags) {}
    GameObject* Clone() const override { return new WorkVehicle(*this); }
    bool CanPerformAction(int message) const override
    {
        if (mDamageState == kDestroyed)
            return false;
        for (int able : mAble)
            if (able == message)
                return true;
        return false;
    }
    bool IsBridgeLaid() const override { return mLaid; }
    Vector2 Station() const
    {
        Vector2 station(0.0f, 0.0f);
        if (mController != nullptr)
            mController->GetPosition(station);
        return station;
    }
    // Drives straight onto the station point.
    void GoToStation()
    {
        const Vector2 s = Station();
        mPosition = Vector3(s.x, s.y, 0.0f);
    }
    int Count(int number) const
    {
        int n = 0;
        for (int seen : mNumbers)
            n += seen == number ? 1 : 0;
        return n;
    }
    std::vector<int> mAble;
    bool mLaid = false;
};

// The test terrain with a path search that can be told to find nothing.
class PlanTerrain : public FakeTerrain
{
public:
    bool FindPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air, int32_t force) override
    {
        ++mSearches;
        if (mRefuse) {
            path = Polygon();
            return false;
        }
        for (const auto& [to, scripted] : mScripted)
            if (std::fabs(to.x - goal.x) < 0.01f && std::fabs(to.y - goal.y) < 0.01f) {
                path = scripted;
                return path.mPoints.mCount >= 2;
            }
        return FakeTerrain::FindPath(start, goal, path, air, force);
    }
    // A path given for a goal, whatever the start.
    void Script(const Vector2& goal, const std::vector<Vector2>& points)
    {
        Polygon path;
        for (const Vector2& p : points)
            path.mPoints.At(path.mPoints.mCount) = p;
        mScripted.push_back({goal, path});
    }
    bool mRefuse = false;
    int mSearches = 0;
    std::vector<std::pair<Vector2, Polygon>> mScripted;
};

class ScriptOrderWorld : public physicaltest::PhysicalWorld
{
public:
    static constexpr float kSpeed = 10.0f;

    // With deliver set the single-player router delivers what it is given
    // (the spy still records it).
    explicit ScriptOrderWorld(float gap = 200.0f, bool deliver = false)
    {
        mApp.mClock = new Clock;
        mApp.mClock->mGameTime = 0.0f;
        pathtest::AddArea(mLand, pathtest::Box(0, 0, 1000, 1000), true);
        pathtest::AddArea(mLand, pathtest::Box(1000 + gap, 0, 2000 + gap, 1000), true);
        mLandReady = mLand.ComputeLegal();
        pathtest::AddArea(mAir, pathtest::Box(0, 0, 3000, 1000), true);
        mAirReady = mAir.ComputeLegal();
        mPlan.mPathFinder.SetRecords(&mAir, &mLand);
        mApp.mTerrain = &mPlan;
        mSpy = new gametest::SpyRouter(deliver);
        delete Arb().mRouter;
        Arb().mRouter = mSpy;
        Rules().mLocalForce = 1;
    }
    ~ScriptOrderWorld()
    {
        delete mApp.mObjectManager;
        mApp.mObjectManager = nullptr;
        mApp.mTerrain = nullptr;
        mPlan.mPathFinder.SetRecords(nullptr, nullptr);
    }

    void SetTime(float seconds) { mApp.mClock->mGameTime = seconds; }

    WorkVehicle& Vehicle(const Vector3& at, std::vector<int> able = {}, int force = 1)
    {
        WorkVehicle& vehicle = Add<WorkVehicle>(at);
        vehicle.mForce = force;
        vehicle.mActive = true;
        vehicle.mSpeedLimit = kSpeed;
        vehicle.mMaxSpeed = kSpeed;
        vehicle.mAble = std::move(able);
        vehicle.mController = new VehicleOrderController(vehicle.mId);
        return vehicle;
    }

    // A platoon at the point with a bound controller and the vehicles in
    // slots 0, 1, ... (all at the platoon's position unless placed).
    Unit& Platoon(const Vector3& at, const std::vector<WorkVehicle*>& vehicles, int force = 1)
    {
        Unit& platoon = Add<Unit>(at);
        platoon.mForce = force;
        platoon.mActive = true;
        platoon.mOrderController = std::make_unique<PlatoonOrderController>();
        platoon.mOrderController->BindToUnit(platoon.mId);
        for (size_t slot = 0; slot < vehicles.size(); ++slot) {
            platoon.mVehicles[slot] = vehicles[slot];
            vehicles[slot]->mOwnerUnitId = platoon.mId;
        }
        platoon.mVehicleCount = static_cast<uint32_t>(vehicles.size());
        return platoon;
    }

    // The messages routed to a force, by number.
    int ForceMessages(int number) const
    {
        int n = 0;
        for (const gametest::SeenMessage& seen : mSpy->mRouted)
            n += seen.mKind == kRouteForce && seen.mNumber == number ? 1 : 0;
        return n;
    }

    ContainmentInfo mLand;
    ContainmentInfo mAir;
    PlanTerrain mPlan;
    bool mLandReady = false;
    bool mAirReady = false;
    gametest::SpyRouter* mSpy = nullptr;
};

} // namespace scriptorders
