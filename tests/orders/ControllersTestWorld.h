// A small battle world for the order controllers' tests: forces 1 (team 1,
// side 1) and 2 (team 2, side 2), a game clock the tests set, a flat loaded
// map of 3 x 3 quadrants (so line of sight works), and helpers that place
// vehicles and platoons.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Clock.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "terrain/Terrain.h"
#include "world/PhysicalTestWorld.h"
#include "world/PickIndex.h"

namespace controllertest {

using physicaltest::FakeActor;
using physicaltest::FakePlatoon;
using physicaltest::FloatArg;

class ControllerWorld : public physicaltest::PhysicalWorld
{
public:
    ControllerWorld()
    {
        mApp.mClock = new Clock;
        mApp.mClock->mGameTime = 0.0f;
        fixtures::QuadrantWriter writer(3, 3);
        writer.SetWorldHeights([](int32_t, int32_t) { return static_cast<uint8_t>(0); });
        writer.tiles.assign(9, {});
        writer.Write(mFolder.Path() / "map.tgf");
        mLoaded = mMap.Load(mFolder.Win("map.tgf").c_str(), nullptr, 0, 0) == 0;
        mApp.mTerrain = &mMap;
        // Commander ratings scale sight; tests that want them turn them on.
        Rules().GetForce(1)->mCommanderEffects = false;
        Rules().GetForce(2)->mCommanderEffects = false;
    }
    ~ControllerWorld() { mApp.mTerrain = nullptr; }

    void SetTime(float seconds) { mApp.mClock->mGameTime = seconds; }

    // An active vehicle of the force with a visibility and sight factor of
    // 1, a 5-unit hull box and a bounding radius of 5.
    // id 0: a fresh local id.
    FakeActor& Vehicle(const Vector3& at, int force = 1, uint32_t kind = kFlagTracked, uint32_t id = 0)
    {
        auto* vehicle = new FakeActor(kind);
        vehicle->mId = id != 0 ? id : Objects().NextObjectId(true);
        vehicle->mPosition = at;
        vehicle->mForce = force;
        vehicle->mActive = true;
        vehicle->mDetectability = 1.0f;
        vehicle->mSensorRangeScale = 1.0f;
        vehicle->mBoundingRadius = 5.0f;
        vehicle->mHullRadius = 2.0f;
        vehicle->mMaxSpeed = 10.0f;
        vehicle->mMotionFlags |= kMotionCollider;
        vehicle->mBox = BoundingBox(Vector3(-2.0f, -2.0f, 0.0f), Vector3(2.0f, 2.0f, 3.0f));
        vehicle->mBoxMin = vehicle->mBox.mMin;
        vehicle->mBoxMax = vehicle->mBox.mMax;
        vehicle->mRadius = 3.0f;
        Objects().RegisterObject(vehicle);
        NotePickBoundsChanged(*vehicle);
        return *vehicle;
    }

    // Gives the vehicle one weapon of the reach (the object manager owns it,
    // as it owns every weapon).
    physicaltest::FakeWeapon& Arm(FakeActor& vehicle, int32_t reach, int32_t kind = kWeaponGun)
    {
        auto* weapon = new physicaltest::FakeWeapon;
        weapon->mId = Objects().NextObjectId(true);
        Objects().RegisterObject(weapon);
        weapon->mOwner = &vehicle;
        weapon->mOwnerId = vehicle.mId;
        weapon->mMinRange = 0;
        weapon->mMaxRange = reach;
        weapon->mKind = kind;
        vehicle.mWeapons[vehicle.mWeaponCount++] = weapon;
        return *weapon;
    }

    // Puts the vehicles into the platoon's slots 0, 1, ...
    template <typename P>
    void Man(P& platoon, const std::vector<FakeActor*>& vehicles)
    {
        for (size_t slot = 0; slot < vehicles.size(); ++slot) {
            platoon.mVehicles[slot] = vehicles[slot];
            vehicles[slot]->mOwnerUnitId = platoon.mId;
        }
        platoon.mVehicleCount = static_cast<uint32_t>(vehicles.size());
    }

    // A recording platoon of the force.
    FakePlatoon& Recorder(const Vector3& at, int force = 1)
    {
        FakePlatoon& platoon = Add<FakePlatoon>(at);
        platoon.mForce = force;
        platoon.mActive = true;
        return platoon;
    }

    // A real platoon of the force with a bound controller.
    Unit& Platoon(const Vector3& at, int force = 1)
    {
        Unit& platoon = Add<Unit>(at);
        platoon.mForce = force;
        platoon.mActive = true;
        platoon.mOrderController = std::make_unique<PlatoonOrderController>();
        platoon.mOrderController->BindToUnit(platoon.mId);
        return platoon;
    }

    // The force's watch list holds the object.
    void Watch(int force, GameObject& object) { Rules().GetForce(force)->mWatchedObjects.Insert(object.mId, &object); }

    bool mLoaded = false;

private:
    TempFolder mFolder;
    Terrain mMap;
};

// The middle of the map, where the tests stand.
inline const Vector3 kHere(1500.0f, 1500.0f, 0.0f);

// A test with one force-1 platoon at kHere and its bound controller.
class PlatoonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mWorld.mLoaded);
        mPlatoon = &mWorld.Platoon(kHere, 1);
        mController = mPlatoon->mOrderController.get();
    }

    ControllerWorld mWorld;
    Unit* mPlatoon = nullptr;
    PlatoonOrderController* mController = nullptr;
};

} // namespace controllertest
