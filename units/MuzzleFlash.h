// The flash at a gun's muzzle: one 3 x 3 atlas played once over a second.
// A weapon rescales, places and orients it after creating it.
#pragma once

#include <cstdint>
#include <memory>

#include "units/EffectBase.h"
#include "units/WorldSprite.h"

class MuzzleFlash : public SpecialFX
{
public:
    static constexpr float kSize = 10.0f;

    // Scales itself to (10, 10, 10) and sets up its sprite.
    MuzzleFlash();
    // A copy rebuilds its sprite from the same texture.
    MuzzleFlash(const MuzzleFlash& other);
    ~MuzzleFlash() override;

    GameObject* Clone() const override;
    void Move(float dt) override;
    void Draw(int32_t pass) override;

    std::unique_ptr<WorldSprite> mSprite;

private:
    void SetupSprite();
};
