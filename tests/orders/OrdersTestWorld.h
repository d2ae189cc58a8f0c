// The small world of the order and controller tests: land with a river, a
// terrain whose path search is a straight line that can be told to fail, a
// router that records every message the arbiter sends (and delivers it), a
// game clock, the game's random generator and recorded sounds. Platoons and
// vehicles get shared ids so that every message to them passes the router.
//
// Land: the west bank x 0..1000 and the east bank x 1200..3000, y 0..2000;
// the river between them lies in no land area. Air: one area over it all.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "orders/VehicleOrderController.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Polygon.h"
#include "units/Unit.h"
#include "world/PhysicalTestWorld.h"

namespace orderstest {

inline constexpr float kRiverWest = 1000.0f;
inline constexpr float kRiverEast = 1200.0f;
inline constexpr float kLandEast = 3000.0f;
inline constexpr float kLandNorth = 2000.0f;

// A closed counter-clockwise rectangle.
// Whether name is one of the names.
inline bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
        if (name == candidate)
            return true;
    return false;
}

inline void MakeRectangle(Polygon& polygon, float x0, float y0, float x1, float y1)
{
    polygon.Clear();
    const Vector2 corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 5; ++i)
        polygon.mPoints.At(i) = corners[i];
    polygon.mIsOuter = 1;
    polygon.UpdateDerived();
}

// One message the arbiter routed, with owned copies of its arguments.
struct Sent
{
    uint32_t mTo;
    int mNumber;
    MessageArg mA1;
    MessageArg mA2;
};

// Records what the arbiter routes to objects, then delivers it.
class RecordingRouter : public Router
{
  public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        uint32_t to = 0xFFFFFFFFu;
        if (target != nullptr && target->GetType() == kArgObject && target->GetObject() != nullptr)
            to = target->GetObject()->mId;
        else if (target != nullptr)
            to = target->GetUnsigned();
        Sent sent{to, number, MessageArg(), MessageArg()};
        if (a1 != nullptr)
            sent.mA1 = MessageArg(*a1).MakeOwned();
        if (a2 != nullptr)
            sent.mA2 = MessageArg(*a2).MakeOwned();
        mSent.push_back(std::move(sent));
        return Router::Route(kind, target, number, a1, a2);
    }

    // The message numbers sent to one object, in order.
    std::vector<int> NumbersTo(uint32_t id) const
    {
        std::vector<int> numbers;
        for (const Sent& sent : mSent)
            if (sent.mTo == id)
                numbers.push_back(sent.mNumber);
        return numbers;
    }
    int Count(uint32_t id, int number) const
    {
        const std::vector<int> numbers = NumbersTo(id);
        return static_cast<int>(std::count(numbers.begin(), numbers.end(), number));
    }

    std::vector<Sent> mSent;
};

// Flat ground with the river's containment; the path search is a straight
// line from start to goal (through mVia when set) unless mFails says no.
class RiverTerrain : public FakeTerrain
{
  public:
    struct PathCall
    {
        Vector2 mStart;
        Vector2 mGoal;
        bool mAir;
        int32_t mForce;
    };

    RiverTerrain()
    {
        MakeRectangle(mLand.GetArea(0), 0.0f, 0.0f, kRiverWest, kLandNorth);
        MakeRectangle(mLand.GetArea(1), kRiverEast, 0.0f, kLandEast, kLandNorth);
        mLand.mOuterAreas.At(0) = 0;
        mLand.mOuterAreas.At(1) = 1;
        MakeRectangle(mAir.GetArea(0), 0.0f, 0.0f, kLandEast, kLandNorth);
        mAir.mOuterAreas.At(0) = 0;
        mPathFinder.SetRecords(&mAir, &mLand);
    }
    ~RiverTerrain() override { mPathFinder.SetRecords(nullptr, nullptr); }

    bool FindPath(const Vector2& start, const Vector2& goal, Polygon& path, bool air, int32_t force) override
    {
        mPathCalls.push_back({start, goal, air, force});
        path.Clear();
        if (mFailAll || (mFails && mFails(start, goal)))
            return false;
        int32_t n = 0;
        path.mPoints.At(n++) = start;
        for (const Vector2& via : mVia)
            path.mPoints.At(n++) = via;
        path.mPoints.At(n++) = goal;
        return true;
    }

    ContainmentInfo mLand;
    ContainmentInfo mAir;
    bool mFailAll = false;
    std::function<bool(const Vector2& start, const Vector2& goal)> mFails;
    std::vector<Vector2> mVia;
    std::vector<PathCall> mPathCalls;
};

// A vehicle with a controller. Station points (message 45) are stored in the
// controller here, and with mStandOnStation the vehicle is put on them, as
// its controller would drive it there.
class OrdersVehicle : public physicaltest::FakeActor
{
  public:
    explicit OrdersVehicle(uint32_t classFlags = kFlagTracked) : FakeActor(classFlags) {}
    GameObject* Clone() const override { return new OrdersVehicle(*this); }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgReportPosition && a1 != nullptr && a1->GetVector2() != nullptr) {
            const Vector2 station = *a1->GetVector2();
            mStations.push_back(station);
            if (mController != nullptr)
                mController->mStationPoint = station;
            if (mStandOnStation) {
                mPosition.x = station.x;
                mPosition.y = station.y;
            }
            mNumbers.push_back(number);
            return 1;
        }
        return FakeActor::HandleMessage(number, a1, a2);
    }

    bool mStandOnStation = true;
    std::vector<Vector2> mStations;
};

// A platoon that records its messages and then handles them as a platoon.
class OrdersPlatoon : public Unit
{
  public:
    OrdersPlatoon() { mFlags |= kFlagUnit; }
    GameObject* Clone() const override { return new OrdersPlatoon(*this); }
    void UpdateEngineSounds(bool) override {}
    void MarkControllerSelected() override {}
    void ClearControllerSelected() override {}
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        mNumbers.push_back(number);
        return Unit::HandleMessage(number, a1, a2);
    }
    // Script variable slot 7 (finished orders) names the handler.
    void SetFinishedOrderHandler(int32_t handler)
    {
        mScriptVariables.reset(new int32_t[12]);
        std::fill(mScriptVariables.get(), mScriptVariables.get() + 12, -1);
        mScriptVariables[7] = handler;
    }
    std::vector<int> mNumbers;
};

class World : public physicaltest::PhysicalWorld
{
  public:
    World()
    {
        mApp.mTerrain = &mRiver;
        mApp.mClock = new Clock;
        mApp.mClock->mGameTime = 0.0f;
        mRouter = new RecordingRouter;
        delete Arb().mRouter;
        Arb().mRouter = mRouter;
        Rules().mLocalForce = 1;
    }
    ~World()
    {
        // The objects go before the river terrain they may still ask.
        delete mApp.mObjectManager;
        mApp.mObjectManager = nullptr;
        mApp.mTerrain = nullptr;
    }

    // An object with a shared id, registered with the object manager.
    template <typename T, typename... Args> T& AddShared(const Vector3& position, Args&&... args)
    {
        auto* object = new T(std::forward<Args>(args)...);
        object->mId = Objects().NextObjectId(false);
        object->mPosition = position;
        Objects().RegisterObject(object);
        return *object;
    }

    // A platoon of the force at the point facing heading, with vehicles of
    // the class in slots 0.. (speed limit speed, standing on their
    // formation spots, each with a controller).
    OrdersPlatoon& AddPlatoon(const Vector2& at, int force, int vehicles, float speed = 10.0f,
                              uint32_t classFlags = kFlagTracked, int formation = 3, float heading = 0.0f)
    {
        auto& platoon = AddShared<OrdersPlatoon>(Vector3(at.x, at.y, 0.0f));
        platoon.mForce = force;
        platoon.mHeading = heading;
        platoon.mFormation = formation;
        for (int slot = 0; slot < vehicles; ++slot) {
            Vector2 spot = at;
            platoon.GetFormationPosition(slot, std::cos(heading), std::sin(heading), formation, spot);
            auto& vehicle = AddShared<OrdersVehicle>(Vector3(spot.x, spot.y, 0.0f), classFlags);
            vehicle.mForce = force;
            vehicle.mSpeedLimit = speed;
            vehicle.mBoundingRadius = 5.0f;
            vehicle.mOwnerUnitId = platoon.mId;
            vehicle.mController = new VehicleOrderController(vehicle.mId);
            vehicle.mController->mStationPoint = spot;
            platoon.mVehicles[slot] = &vehicle;
            ++platoon.mVehicleCount;
        }
        return platoon;
    }

    OrdersVehicle& VehicleOf(const Unit& platoon, int slot)
    {
        return *static_cast<OrdersVehicle*>(platoon.GetVehicle(slot));
    }

    // The voices played, by file name (the folder left off).
    std::vector<std::string> Voices() const
    {
        std::vector<std::string> names;
        for (const std::string& path : mSounds->Names())
            names.push_back(path.substr(path.find_last_of('\\') + 1));
        return names;
    }

    // The mission-script handlers queued.
    std::deque<ScriptInvocation>& Scripts() { return Arb().mScriptVM.mPending; }

    void AdvanceClock(float seconds) { mApp.mClock->mGameTime += seconds; }

    RiverTerrain mRiver;
    RecordingRouter* mRouter = nullptr;
};

} // namespace orderstest
