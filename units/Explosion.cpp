/*
 * Shows a blast as one animated sprite: Move advances the animation and Draw paints it in the
 * effects pass.
 */
#include "units/Explosion.h"

#include <new>

#include "units/EffectBlending.h"

Explosion::Explosion() : mSprite(MakeSprite()) {}

// A copy builds its own sprite, so the two animations advance separately.
Explosion::Explosion(const Explosion& other) : SpecialFX(other), mSprite(MakeSprite()) {}

Explosion::~Explosion() = default;

std::unique_ptr<WorldSprite> Explosion::MakeSprite()
{
    return WorldSprite::Make("explosion.tga", kSize, kSize, 3, 3, 1.0f, false);
}

GameObject* Explosion::Clone() const
{
    return new (std::nothrow) Explosion(*this);
}

void Explosion::Move(float dt)
{
    mSprite->Advance(dt);
}

void Explosion::Draw(int32_t pass)
{
    Vector3 facing;
    if (!GetEffectFacing(pass, facing))
        return;
    // Lives until the function returns, so the states cover the draw below.
    EffectBlending blending(EffectBlending::ColorKey::kOn);
    mSprite->Draw(facing, mPosition);
}
