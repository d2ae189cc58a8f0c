// A vehicle: the physical object that platoons are made of, with weapons,
// a current target, abilities, camouflage, fortification and jamming. Only
// what the world objects read is declared so far.
#pragma once

#include <cstdint>

#include "world/PhysicalObject.h"

class VehicleOrderController;

// Bits of Actor::mAbilities.
inline constexpr uint32_t kAbilityTank = 0x1;
inline constexpr uint32_t kAbilityCategory1 = 0x2;
inline constexpr uint32_t kAbilityCamouflage = 0x4;
inline constexpr uint32_t kAbilityMines = 0x8;
inline constexpr uint32_t kAbilityElectronicWarfare = 0x10;
inline constexpr uint32_t kAbilityCategory7 = 0x20;
inline constexpr uint32_t kAbilityArtillery = 0x40;

// Motion states of a vehicle (Actor::mMotionState).
inline constexpr int32_t kMotionIdle = 0;
inline constexpr int32_t kMotionStarting = 1;
inline constexpr int32_t kMotionStopping = 2;
inline constexpr int32_t kMotionMoving = 3;

class Weapon;

class Actor : public PhysicalObject
{
public:
    // The vehicle's category 0..7 by class and abilities, -1 for none.
    virtual int32_t GetCategory() const = 0;
    // The id of the current target's object, or 0xFFFFFFFF.
    virtual uint32_t GetTargetId() const = 0;
    // The vehicle's worth as a target: a base by the tank bit, a share per
    // ability and per airframe, doubled while damaged.
    virtual int32_t GetScoreValue() const
    {
        static constexpr int32_t kAbilityScores[] = {0, 90, 40, 55, 60, 20, 100};
        int32_t score = (mAbilities & kAbilityTank) != 0 ? 201 : 1;
        for (int bit = 1; bit < 7; ++bit)
            if ((mAbilities & (1u << bit)) != 0)
                score += kAbilityScores[bit];
        if ((mFlags & kFlagBridgelayer) != 0)
            score += 45;
        if ((mFlags & kFlagRotaryWing) != 0)
            score += 200;
        if ((mFlags & kFlagFixedWing) != 0)
            score += 250;
        return mDamageState == kDamaged ? score * 2 : score;
    }

    // Whether the vehicle may carry out the order message now.
    virtual bool CanPerformAction(int message) const;
    // Some weapon of the four slots can reach the point.
    bool AnyWeaponCanReach(const Vector3& point) const;
    // A bridgelayer's bridge is laid; vehicles without one have none.
    virtual bool IsBridgeLaid() const { return false; }

    static constexpr int kWeaponSlots = 4;
    Weapon* mWeapons[kWeaponSlots] = {};
    uint32_t mWeaponCount = 0;
    uint32_t mAbilities = 0;
    // The vehicle's price in force set-up points, and the side (1 United
    // States, 2 China) whose forces may buy it.
    int32_t mPointCost = 0;
    int32_t mSide = 0;
    // In the object manager's jammer list.
    bool mJamming = false;
    bool mCamouflaged = false;
    bool mFortified = false;
    // Seconds until camouflage or fortification takes effect.
    float mConcealmentDelay = 0.0f;
    // The current speed limit; the controller drives at no more than this.
    float mSpeedLimit = 0.0f;
    // The vehicle's order controller, made on message 16 by the vehicle
    // kinds, which own it; null until then.
    VehicleOrderController* mController = nullptr;
    // The motion state of this tick and of the tick before (kMotion...).
    int32_t mMotionState = kMotionIdle;
    int32_t mPreviousMotionState = kMotionIdle;

    // The motion state the platoon and the minefields see; the vehicle
    // kinds refine it with their own two-tick rule.
    virtual int32_t GetMotionState() const { return mMotionState; }
    // The vehicle's own engine sounds, played when it runs alone in its
    // platoon and stopped when the platoon plays one engine for all; the
    // vehicle kinds that have engine sounds override them.
    virtual void PlayEngineSounds() {}
    virtual void StopEngineSound() {}
};
