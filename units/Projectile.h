// One gun shell in flight: an invisible world object that lands on a timer.
// Only what the world objects read is declared so far.
#pragma once

#include <cstdint>

#include "world/GameObject.h"

class Projectile : public GameObject
{
public:
    int32_t mDamageKind = 0;
    int32_t mDamage = 10;
    // The weapon that fired it.
    uint32_t mLauncherId = kNoObjectId;
};
