// A burning wreck: fire and rising smoke. Only what other classes call is
// declared so far.
#pragma once

#include "units/EffectBase.h"

class SmokeStack : public SpecialFX
{
public:
    // Only the kind is used: 0 small, 2 large.
    virtual void Setup(int a, int b, float c, int kind) = 0;
};
