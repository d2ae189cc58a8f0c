/*
 * Draws a missile's trail as smoke particles left along its path, with two stars at the head. The
 * lifetime is the switch between its two phases: once it is above zero, Move stops the emission
 * and Draw shows only the remaining smoke. Both constructors run Setup, so a copy has its own
 * sprites and emitter.
 */
#include "units/MissileTrail.h"

#include <cmath>
#include <new>

#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/Transform.h"
#include "world/ObjectManager.h"
#include "units/EffectBlending.h"

namespace {

// GameObject's lifetime before anyone sets one.
constexpr float kNoLifetime = -1.0f;

} // namespace

MissileTrail::MissileTrail() : mAge(0.0f)
{
    Setup();
}

MissileTrail::MissileTrail(const MissileTrail& other) : SpecialFX(other), mAge(other.mAge)
{
    Setup();
}

MissileTrail::~MissileTrail() = default;

void MissileTrail::Setup()
{
    mStar = WorldSprite::Make("light_star.tga", kStarSize, kStarSize, 1, 1, 2.0f, false);
    mRotatedStar = WorldSprite::Make("light_star_rot.tga", kStarSize, kStarSize, 1, 1, 2.0f, false);
    mSmoke = WorldSprite::Make("smoke1-group.tga", 25.0f, 25.0f, 4, 4, 2.0f, false);
    mEmitter = std::make_unique<JetParticleEmitter>();
    // Uses the orientation, so the base class must be constructed before Setup runs.
    mEmitter->Setup(kParticleCapacity, kParticleRate, Transform(mOrientation), Vector3(0.0f, 0.0f, 0.0f),
                    mOrientation.Rotate(Vector3::kXAxis), 30.0f);
    // The smoke stays where it is emitted.
    mEmitter->SetSpeed(0.0f, 0.0f);
    mEmitter->SetLifetime(kParticleLifetime);
    mEmitter->Activate();
}

GameObject* MissileTrail::Clone() const
{
    return new (std::nothrow) MissileTrail(*this);
}

void MissileTrail::Move(float dt)
{
    mAge += dt;
    if (mLifetime > 0.0f) {
        // The missile is gone: let the smoke die out.
        mEmitter->SetRate(0.0f);
    } else {
        // The cosine plus 1 runs from 0 to 2, so the star pulses between nothing and twice
        // kStarSize about once every 1.05 seconds.
        const float size = (std::cos(6.0f * mAge) + 1.0f) * kStarSize;
        mStar->SetSize(Vector3(size, size, size));
        mStar->Advance(dt);
        mRotatedStar->Advance(dt);
    }
    // Still needed at rate zero, so that smoke already emitted can age and vanish.
    mEmitter->Update(dt, mPosition, mOrientation.Rotate(Vector3::kXAxis));
}

void MissileTrail::Draw(int32_t pass)
{
    Vector3 facing;
    if (!GetEffectFacing(pass, facing))
        return;
    EffectBlending blending(EffectBlending::ColorKey::kOn);
    // While the missile lives its lifetime is still the "none" value.
    if (mLifetime == kNoLifetime) {
        mStar->Draw(facing, mPosition);
        mRotatedStar->Draw(facing, mPosition);
    }
    mEmitter->Draw(*mSmoke);
}

bool MissileTrail::SaveState(std::ostream& out)
{
    if (!SpecialFX::SaveState(out))
        return false;
    // LoadState must make the same test, or the reads after it would be 4 bytes out of step.
    // Records in the first form leave the age as it is.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm)
        WriteFloatBinary(out, mAge);
    return out.good();
}

bool MissileTrail::LoadState(std::istream& in)
{
    if (!SpecialFX::LoadState(in))
        return false;
    if (ObjectManager::CurrentStateForm() <= ObjectManager::kFirstStateForm)
        return true;
    float age = 0.0f;
    // An age that is not finite would spoil the star's size on every later tick.
    if (ReadFloatBinary(in, age).fail() || !std::isfinite(age)) {
        LogLine("MissileTrail: short or bad trail state");
        in.setstate(std::ios::failbit);
        return false;
    }
    mAge = age;
    return true;
}
