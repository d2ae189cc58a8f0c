// The platoon: the piece a player or a mission script commands, a world
// object without a model that leads up to five vehicles. Only the fields and
// the queries that other classes read are declared so far.
#pragma once

#include <cstdint>
#include <deque>

#include "core/String.h"
#include "units/Actor.h"
#include "world/GameObject.h"

class Unit : public GameObject
{
public:
    static constexpr int kVehicleSlots = 5;

    // The vehicle of slot 0..4; null for an empty slot or any other slot.
    Actor* GetVehicle(int slot) const
    {
        return slot >= 0 && slot < kVehicleSlots ? mVehicles[slot] : nullptr;
    }
    uint32_t GetVehicleCount() const { return mVehicleCount; }
    // The slots whose vehicle is not destroyed.
    int CountLiveVehicles() const
    {
        int live = 0;
        for (const Actor* vehicle : mVehicles)
            live += vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed ? 1 : 0;
        return live;
    }
    // Sets or clears the selected flag of every vehicle in a slot.
    void SetSelected(bool selected)
    {
        for (Actor* vehicle : mVehicles)
            if (vehicle != nullptr)
                vehicle->mSelected = selected;
    }

    int32_t mFormation = 3;
    // Vehicle template names waiting to be built, at most 5.
    std::deque<String> mVehicleNames;
    // Not owned: the object manager owns the vehicles. A destroyed vehicle
    // keeps its slot until another takes it.
    Actor* mVehicles[kVehicleSlots] = {};
    uint32_t mVehicleCount = 0;
    // The platoon's slot 0..15 in its force; written by the force.
    int32_t mPlatoonIndex = 0;
    // The commander profile's index.
    int32_t mCommander = 0;
};
