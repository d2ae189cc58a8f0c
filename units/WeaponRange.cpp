/*
 * Tells whether a point lies within a weapon's reach, measured from the owner's position, not the
 * weapon's own. The owner is looked up by id on first need and then kept.
 */
#include <algorithm>

#include "units/Actor.h"
#include "units/Weapon.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

Actor* Weapon::GetOwner()
{
    // A failed lookup leaves mOwner null, so the next call searches again.
    if (mOwner == nullptr && mOwnerId != kNoObjectId) {
        ObjectManager* objects = WorldObjects();
        mOwner = objects != nullptr ? objects->FindActor(mOwnerId) : nullptr;
    }
    return mOwner;
}

bool Weapon::IsInRange(const Vector3& point)
{
    Actor* owner = GetOwner();
    if (owner == nullptr)
        return false;
    const float dx = point.x - owner->mPosition.x;
    const float dy = point.y - owner->mPosition.y;
    const float dz = point.z - owner->mPosition.z;
    const float distanceSquared = dx * dx + dy * dy + dz * dz;
    const float minimum = static_cast<float>(mMinRange);
    if (distanceSquared < minimum * minimum)
        return false;
    const float maximum = static_cast<float>(mMaxRange);
    if (distanceSquared <= std::min(maximum * maximum, kRangeCapSquared))
        return true;
    // Beyond the far limit just a gun owned by an artillery unit still reaches.
    return mKind == kWeaponGun && (owner->mAbilities & kAbilityArtillery) != 0;
}
