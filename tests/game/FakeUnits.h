// Platoons and vehicles for the force tests: a platoon that enters the
// object manager's platoon table when it registers, and a vehicle that only
// carries a damage state.
#pragma once

#include <memory>
#include <vector>

#include "app/GameApp.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace gametest {

class FakeVehicle : public Actor
{
public:
    GameObject* Clone() const override { return nullptr; }
    int32_t GetCategory() const override { return mCategory; }
    uint32_t GetTargetId() const override { return kNoObjectId; }
    int32_t mCategory = 0;
};

class FakeUnit : public Unit
{
public:
    FakeUnit() { mFlags |= kFlagUnit; }
    FakeUnit(const FakeUnit& other) : Unit(other) {}
    GameObject* Clone() const override { return new FakeUnit(*this); }
    int32_t GetBehavior() const override { return mBehavior; }
    // The selection hooks and engine sounds as counts; AnyVehicleCan answers
    // from mCan.
    void UpdateEngineSounds(bool selected) override { mEngineSounds.push_back(selected); }
    void MarkControllerSelected() override { mControllerSelected = true; }
    void ClearControllerSelected() override { mControllerSelected = false; }
    bool AnyVehicleCan(int message) const override { return message == mCan && CountLiveVehicles() > 0; }
    void Register() override
    {
        GameObject::Register();
        if (WorldObjects() != nullptr)
            WorldObjects()->mUnits.Insert(mId, this);
    }
    int32_t mBehavior = 0;
    std::vector<bool> mEngineSounds;
    bool mControllerSelected = false;
    int mCan = -1;
};

// Owns the vehicles it hands to platoons.
class VehiclePool
{
public:
    // Fills the platoon's first slots: `live` vehicles, then `dead` ones.
    void Fill(Unit& platoon, int live, int dead = 0)
    {
        for (int i = 0; i < live + dead && i < Unit::kVehicleSlots; ++i) {
            auto& vehicle = mVehicles.emplace_back(std::make_unique<FakeVehicle>());
            vehicle->mDamageState = i < live ? PhysicalObject::kIntact : PhysicalObject::kDestroyed;
            platoon.mVehicles[i] = vehicle.get();
            ++platoon.mVehicleCount;
        }
    }
    std::vector<std::unique_ptr<FakeVehicle>> mVehicles;
};

} // namespace gametest
