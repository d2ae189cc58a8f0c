/*
 * Answers, without changing the vehicle, whether its damage state, type flags and abilities permit
 * a numbered order, and whether a weapon it holds has a given point in range.
 */
#include "units/Actor.h"
#include "units/Weapon.h"

bool Actor::CanPerformAction(int message) const
{
    if (mDamageState == kDestroyed)
        return false;
    const bool tracked = (mFlags & kFlagTracked) != 0;
    const bool bridgelayer = (mFlags & kFlagBridgelayer) != 0;
    switch (message) {
    case 49:
    case 50:
    case 51:
    case 52:
        return true;
    case 53:
        // A live bridgelayer accepts exactly one of 53 and 54 at a time, depending on whether its
        // bridge is laid.
        return bridgelayer && !IsBridgeLaid();
    case 54:
        return bridgelayer && IsBridgeLaid();
    case 55:
    case 56:
        return (mAbilities & kAbilityMines) != 0;
    case 62:
    case 63:
        return tracked && (mAbilities & kAbilityArtillery) != 0;
    case 64:
    case 65:
    case 66:
        return (mAbilities & kAbilityElectronicWarfare) != 0;
    case 67:
        return (mAbilities & kAbilityCamouflage) != 0;
    case 68:
        return tracked && !bridgelayer;
    case 69:
        return (mFlags & kFlagRotaryWing) != 0;
    default:
        return false;
    }
}

bool Actor::AnyWeaponCanReach(const Vector3& point) const
{
    for (Weapon* weapon : mWeapons)
        if (weapon != nullptr && weapon->IsInRange(point))
            return true;
    // Null slots are passed over, so a vehicle without weapons reaches nothing.
    return false;
}
