// A blast seen from anywhere: a 40 x 40 sprite playing a 3 x 3 atlas once
// over a second.
#pragma once

#include <cstdint>
#include <memory>

#include "units/EffectBase.h"
#include "units/WorldSprite.h"

class Explosion : public SpecialFX
{
public:
    static constexpr float kSize = 40.0f;

    Explosion();
    Explosion(const Explosion& other);
    ~Explosion() override;

    GameObject* Clone() const override;
    void Move(float dt) override;
    void Draw(int32_t pass) override;

    std::unique_ptr<WorldSprite> mSprite;

private:
    static std::unique_ptr<WorldSprite> MakeSprite();
};
