// A physical munition that falls (a bomb) or steers itself (a missile,
// which adds kFlagMissile) and bursts on landing or when hit. Only what the
// world objects read is declared so far.
#pragma once

#include <cstdint>

#include "world/PhysicalObject.h"

class Bomb : public PhysicalObject
{
public:
    int32_t mDamageKind = 1;
    int32_t mDamage = 375000;
    // The aircraft or weapon that launched it; never hit by its blast.
    uint32_t mLauncherId = kNoObjectId;
};
