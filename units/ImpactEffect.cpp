/*
 * Runs a short-lived puff: Setup gives it a sprite, a velocity and an age of zero, Move drifts it
 * and advances the animation, and Draw shows it until its time is up. Before Setup there is no
 * sprite, and both Move and Draw allow for that. Saving stores the scale, velocity and age but not
 * the sprite, which LoadState builds again through Setup.
 */
#include "units/ImpactEffect.h"

#include <cmath>
#include <new>

#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/StoredPlace.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"

#include "units/EffectBlending.h"
#include "units/EffectRandom.h"

namespace {

// Slightly below pi, so the random angle in Draw covers about half a turn.
constexpr float kMaxTurn = 3.1415870f;

} // namespace

ImpactEffect::ImpactEffect() : mAge(0.0f), mSpriteScale(0.0f) {}

ImpactEffect::ImpactEffect(const ImpactEffect& other)
    : SpecialFX(other), mAge(other.mAge), mVelocity(other.mVelocity), mSpriteScale(other.mSpriteScale)
{
    if (other.mSprite != nullptr) {
        // The sprite has a single owner, so the copy makes its own from the copied scale. Its time
        // and frame are then carried over, or the copy's animation would start again from the
        // beginning.
        mSprite = WorldSprite::Make("mgimpactgroup1.tga", 5.0f * mSpriteScale, 5.0f * mSpriteScale, 2, 2, kShowTime,
                                    false);
        mSprite->mTime = other.mSprite->mTime;
        mSprite->mFrame = other.mSprite->mFrame;
    }
}

ImpactEffect::~ImpactEffect() = default;

GameObject* ImpactEffect::Clone() const
{
    // Null when there is no memory for the object, so the caller has to test the result.
    return new (std::nothrow) ImpactEffect(*this);
}

void ImpactEffect::Setup(float scale, float vx, float vy, float vz)
{
    mSpriteScale = scale;
    // The size grows with the scale: 2 gives 10 by 10. A sprite from an earlier Setup is released
    // by the assignment.
    mSprite = WorldSprite::Make("mgimpactgroup1.tga", 5.0f * scale, 5.0f * scale, 2, 2, kShowTime, false);
    mAge = 0.0f;
    mVelocity = Vector3(vx, vy, vz);
}

bool ImpactEffect::SaveState(std::ostream& out)
{
    if (!SpecialFX::SaveState(out))
        return false;
    // The first state form has no place for these values, so they are written just for later
    // forms; LoadState makes the same test to stay in step with the stream.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm) {
        WriteFloatBinary(out, mSpriteScale);
        WriteVector3(out, mVelocity);
        WriteFloatBinary(out, mAge);
    }
    return out.good();
}

bool ImpactEffect::LoadState(std::istream& in)
{
    if (!SpecialFX::LoadState(in))
        return false;
    // In the first form nothing more follows, and a newly made effect stays without a sprite and
    // draws nothing.
    if (ObjectManager::CurrentStateForm() <= ObjectManager::kFirstStateForm)
        return true;
    float scale = 0.0f;
    Vector3 velocity(0.0f, 0.0f, 0.0f);
    float age = 0.0f;
    ReadFloatBinary(in, scale);
    ReadVector3(in, velocity);
    ReadFloatBinary(in, age);
    // Everything is tested before Setup, so bad values never reach the sprite or the position.
    // Setting failbit below also lets later readers of the stream see the failure.
    if (in.fail() || !std::isfinite(scale) || std::fabs(scale) > kLargestScale || !std::isfinite(age) ||
        StoredSpeedFault(velocity) != nullptr) {
        LogLine("ImpactEffect: short or bad puff state");
        in.setstate(std::ios::failbit);
        return false;
    }
    Setup(scale, velocity.x, velocity.y, velocity.z);
    // Must follow Setup, which sets the age to zero; otherwise a loaded puff would show for its
    // full time again.
    mAge = age;
    return true;
}

void ImpactEffect::Move(float dt)
{
    // The age and position go on changing after the puff has stopped showing; nothing here removes
    // the object.
    mAge += dt;
    mPosition = mPosition + mVelocity * dt;
    if (mSprite != nullptr)
        mSprite->Advance(dt);
}

void ImpactEffect::Draw(int32_t pass)
{
    Vector3 facing;
    // An age of exactly kShowTime still draws. The random angle is drawn after these tests, so a
    // hidden puff takes nothing from gImpactRandom.
    if (mSprite == nullptr || mAge > kShowTime || !GetEffectFacing(pass, facing))
        return;
    EffectBlending blending(EffectBlending::ColorKey::kOffWhereSupported);
    mSprite->Draw(facing, mPosition, gImpactRandom.UniformFloat(0.0f, kMaxTurn));
}
