/*
 * Gives the visual effects their class flag, their copying, and a shared test that limits sprites
 * to the effects pass and turns them against the camera's view.
 */
#include "units/EffectBase.h"

#include <new>

#include "world/ObjectClassRegistry.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

SpecialFX::SpecialFX()
{
    mFlags |= kFlagSpecialFX;
}

GameObject* SpecialFX::Clone() const
{
    return new (std::nothrow) SpecialFX(*this);
}

bool SpecialFX::GetEffectFacing(int32_t pass, Vector3& facing)
{
    const Observer* camera = WorldCamera();
    if ((pass & kPassEffects) == 0 || camera == nullptr)
        return false;
    facing = -camera->mForward;
    return true;
}
