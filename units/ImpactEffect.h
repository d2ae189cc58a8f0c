// A bullet strike that drifts with the velocity it is given. Only what
// other classes call is declared so far.
#pragma once

#include "units/EffectBase.h"

class ImpactEffect : public SpecialFX
{
public:
    virtual void Setup(float scale, float vx, float vy, float vz) = 0;
};
