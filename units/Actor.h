// A vehicle: the physical object that platoons are made of, with weapons,
// a current target, abilities, camouflage, fortification and jamming. Only
// what the world objects read is declared so far.
#pragma once

#include <cstdint>

#include "world/PhysicalObject.h"

// Bits of Actor::mAbilities.
inline constexpr uint32_t kAbilityTank = 0x1;
inline constexpr uint32_t kAbilityCategory1 = 0x2;
inline constexpr uint32_t kAbilityCamouflage = 0x4;
inline constexpr uint32_t kAbilityMines = 0x8;
inline constexpr uint32_t kAbilityElectronicWarfare = 0x10;
inline constexpr uint32_t kAbilityCategory7 = 0x20;
inline constexpr uint32_t kAbilityArtillery = 0x40;

class Actor : public PhysicalObject
{
public:
    // The vehicle's category 0..7 by class and abilities, -1 for none.
    virtual int32_t GetCategory() const = 0;
    // The id of the current target's object, or 0xFFFFFFFF.
    virtual uint32_t GetTargetId() const = 0;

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
};
