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
    static constexpr float kSensorRange = 880.0f;
    static constexpr float kRadarSensorRange = 1500.0f;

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
    // The behaviour mode the platoon's order controller keeps (the first
    // argument of message 61); 0 without a controller.
    virtual int32_t GetBehavior() const = 0;
    // Sensor radius 880, or 1500 with a non-jamming electronic-warfare
    // vehicle aboard (none jamming), times the sensor scale; true when the
    // point lies strictly inside it on the ground plane.
    bool IsPointInSensorRange(const Vector3& point)
    {
        float radius = kSensorRange;
        bool radar = false;
        for (const Actor* vehicle : mVehicles) {
            if (vehicle == nullptr || (vehicle->mAbilities & kAbilityElectronicWarfare) == 0)
                continue;
            if (vehicle->mJamming) {
                radar = false;
                break;
            }
            radar = true;
        }
        if (radar)
            radius = kRadarSensorRange;
        radius *= GetSensorRangeScale();
        const float dx = point.x - mPosition.x;
        const float dy = point.y - mPosition.y;
        return radius * radius > dx * dx + dy * dy;
    }
    // Declared here for the force; built with the platoon itself.
    // Chooses and starts the platoon's engine sounds; selected tells whether
    // it is the local force's selected platoon.
    virtual void UpdateEngineSounds(bool selected) = 0;
    // Sets and clears the order controller's selected flag, when there is
    // one.
    virtual void MarkControllerSelected() = 0;
    virtual void ClearControllerSelected() = 0;
    // Some vehicle in a slot is active, not destroyed and able to carry out
    // the message.
    virtual bool AnyVehicleCan(int message) const = 0;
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
