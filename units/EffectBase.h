// SpecialFX, the base of the short-lived visible effects: muzzle flashes,
// explosions, debris, missile trails, burning wrecks, bullet impacts and
// snow. It adds nothing but its class flag.
#pragma once

#include <cstdint>

#include "core/Vector3.h"
#include "world/VisibleObject.h"

class SpecialFX : public VisibleObject
{
public:
    SpecialFX();
    SpecialFX(const SpecialFX& other) = default;

    GameObject* Clone() const override;

protected:
    // The direction sprites face (against the camera's view) when the pass
    // is the effects pass and there is a camera; false otherwise.
    static bool GetEffectFacing(int32_t pass, Vector3& facing);
};
