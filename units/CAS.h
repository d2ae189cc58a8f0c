// Close air support: a world object without a model through which a force
// calls in air strikes. Only the fields the force reads and writes are
// declared so far.
#pragma once

#include <cstdint>

#include "world/GameObject.h"

class CAS : public GameObject
{
public:
    CAS() { mFlags |= kFlagCAS; }
    GameObject* Clone() const override { return new CAS(*this); }

    // Strikes left; the force set-up overwrites it.
    int32_t mUsesLeft = 0;
    // A strike is under way.
    bool mBusy = false;
    // The price of one support level for this object.
    int32_t mCostPerLevel = 0;
};
