/*
 * Builds an animated sprite from the object's scale, advances it on each move and draws it in the
 * passes that give a facing; both constructors go through SetupSprite.
 */
#include "units/MuzzleFlash.h"

#include <new>

#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/EffectBlending.h"

MuzzleFlash::MuzzleFlash()
{
    // The scale has to be set first, because SetupSprite reads the width and height from mScale.
    MessageArg size(Vector3(kSize, kSize, kSize));
    HandleMessage(kMsgSetScale, &size, nullptr);
    SetupSprite();
}

MuzzleFlash::MuzzleFlash(const MuzzleFlash& other) : SpecialFX(other)
{
    SetupSprite();
}

MuzzleFlash::~MuzzleFlash() = default;

void MuzzleFlash::SetupSprite()
{
    // The object's scale is the sprite's size.
    mSprite = WorldSprite::Make("tankmuzzleflash-group1.tga", mScale.x, mScale.y, 3, 3, 1.0f, false);
}

GameObject* MuzzleFlash::Clone() const
{
    return new (std::nothrow) MuzzleFlash(*this);
}

void MuzzleFlash::Move(float dt)
{
    mSprite->Advance(dt);
}

void MuzzleFlash::Draw(int32_t pass)
{
    Vector3 facing;
    if (!GetEffectFacing(pass, facing))
        return;
    EffectBlending blending(EffectBlending::ColorKey::kOn);
    mSprite->Draw(facing, mPosition);
}
