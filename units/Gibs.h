// A debris burst with a scorch mark. Only what other classes call is
// declared so far.
#pragma once

#include "core/Vector3.h"
#include "units/EffectBase.h"

class Gibs : public SpecialFX
{
public:
    virtual void Launch(int pieces, const Vector3& direction, float scale, int flags, int style) = 0;
};
