// A bullet strike: a small animated puff that drifts with the velocity it is
// given and shows for 0.2 s, turned by a fresh random angle every frame
// (gImpactRandom).
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "core/Vector3.h"
#include "units/EffectBase.h"
#include "units/WorldSprite.h"

class ImpactEffect : public SpecialFX
{
public:
    // Seconds the puff shows.
    static constexpr float kShowTime = 0.2f;

    ImpactEffect();
    ImpactEffect(const ImpactEffect& other);
    ~ImpactEffect() override;

    GameObject* Clone() const override;
    void Move(float dt) override;
    void Draw(int32_t pass) override;
    // After VisibleObject's state (from the second form on): the sprite's
    // scale, the velocity and the age.
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;

    virtual void Setup(float scale, float vx, float vy, float vz);

    std::unique_ptr<WorldSprite> mSprite;
    float mAge;
    Vector3 mVelocity;
    float mSpriteScale; // what Setup was given, so a copy rebuilds the sprite
};
