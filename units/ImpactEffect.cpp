#include "units/ImpactEffect.h"

#include <new>

#include "units/EffectBlending.h"
#include "units/EffectRandom.h"

namespace {

constexpr float kMaxTurn = 3.1415870f;

} // namespace

ImpactEffect::ImpactEffect() : mAge(0.0f), mSpriteScale(0.0f) {}

ImpactEffect::ImpactEffect(const ImpactEffect& other)
    : SpecialFX(other), mAge(other.mAge), mVelocity(other.mVelocity), mSpriteScale(other.mSpriteScale)
{
    if (other.mSprite != nullptr) {
        mSprite = WorldSprite::Make("mgimpactgroup1.tga", 5.0f * mSpriteScale, 5.0f * mSpriteScale, 2, 2, kShowTime,
                                    false);
        mSprite->mTime = other.mSprite->mTime;
        mSprite->mFrame = other.mSprite->mFrame;
    }
}

ImpactEffect::~ImpactEffect() = default;

GameObject* ImpactEffect::Clone() const
{
    return new (std::nothrow) ImpactEffect(*this);
}

void ImpactEffect::Setup(float scale, float vx, float vy, float vz)
{
    mSpriteScale = scale;
    mSprite = WorldSprite::Make("mgimpactgroup1.tga", 5.0f * scale, 5.0f * scale, 2, 2, kShowTime, false);
    mAge = 0.0f;
    mVelocity = Vector3(vx, vy, vz);
}

void ImpactEffect::Move(float dt)
{
    mAge += dt;
    mPosition = mPosition + mVelocity * dt;
    if (mSprite != nullptr)
        mSprite->Advance(dt);
}

void ImpactEffect::Draw(int32_t pass)
{
    Vector3 facing;
    if (mSprite == nullptr || mAge > kShowTime || !GetEffectFacing(pass, facing))
        return;
    EffectBlending blending(EffectBlending::ColorKey::kOffWhereSupported);
    mSprite->Draw(facing, mPosition, gImpactRandom.UniformFloat(0.0f, kMaxTurn));
}
