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
    void Register() override
    {
        GameObject::Register();
        if (gGameApp != nullptr && gGameApp->mObjectManager != nullptr)
            gGameApp->mObjectManager->mUnits.Insert(mId, this);
    }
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
