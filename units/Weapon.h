// One gun, launcher or machine gun mounted on a vehicle; a world object of
// its own without a model. Only what the world objects read is declared so
// far.
#pragma once

#include <cstdint>

#include "core/Vector3.h"
#include "world/GameObject.h"

class Actor;

// Weapon::mKind: what one shot produces.
inline constexpr int32_t kWeaponGun = 0;
inline constexpr int32_t kWeaponMissile = 1;
inline constexpr int32_t kWeaponSelectiveMissile = 2;
inline constexpr int32_t kWeaponMachineGun = 3;

class Weapon : public GameObject
{
public:
    // Passed to each munition and read by the hit handler; 0 makes a
    // machine-gun hit leave an impact effect.
    int32_t mDamageKind = 0;
    int32_t mDamage = 0;
    int32_t mKind = kWeaponGun;
    // Factor on the scale of the muzzle flash; also picks impact sounds.
    float mMuzzleFlashScale = 1.0f;
    // Ranges in world units.
    int32_t mMaxRange = 1000;
    int32_t mMinRange = 0;
    // The vehicle carrying the weapon, resolved from mOwnerId on first use.
    Actor* mOwner = nullptr;
    uint32_t mOwnerId = kNoObjectId;

    // The vehicle, looked up by mOwnerId when not yet resolved.
    Actor* GetOwner();
    // Beyond the minimum range and within the maximum (880 at most); a gun
    // on an artillery vehicle reaches any point beyond its minimum.
    bool IsInRange(const Vector3& point);
};
