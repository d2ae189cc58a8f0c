// A missile's light and smoke trail: two stars at the missile while it
// lives and a jet of smoke particles left where they are emitted. The
// missile's destructor gives the trail a lifetime of 5 s, after which its
// smoke stops and it fades out.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "units/EffectBase.h"
#include "units/ParticleEmitters.h"
#include "units/WorldSprite.h"

class MissileTrail : public SpecialFX
{
public:
    static constexpr int32_t kParticleCapacity = 75;
    static constexpr float kParticleRate = 15.0f;
    static constexpr float kParticleLifetime = 2.0f;
    static constexpr float kStarSize = 30.0f;

    MissileTrail();
    MissileTrail(const MissileTrail& other);
    ~MissileTrail() override;

    GameObject* Clone() const override;
    void Move(float dt) override;
    void Draw(int32_t pass) override;
    // After VisibleObject's state (from the second form on): the age.
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;

    std::unique_ptr<WorldSprite> mStar;
    std::unique_ptr<WorldSprite> mRotatedStar;
    std::unique_ptr<WorldSprite> mSmoke;
    std::unique_ptr<JetParticleEmitter> mEmitter;
    float mAge;

private:
    void Setup();
};
