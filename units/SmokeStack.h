// A burning wreck: fire and a column of rising smoke particles. Kind 0 is
// small, kind 2 large; any other kind shows nothing. The hit handler of
// PhysicalObject makes it; its lifetime decides when the fire goes out (at
// 5 s left) and when it goes.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "units/EffectBase.h"
#include "units/ParticleEmitters.h"
#include "units/WorldSprite.h"

class SmokeStack : public SpecialFX
{
public:
    static constexpr int32_t kSmall = 0;
    static constexpr int32_t kLarge = 2;
    // The fire shows, and smoke is emitted, while more than this is left.
    static constexpr float kFireOutLifetime = 5.0f;

    SmokeStack();
    // A copy rebuilds its sprites and emitter by its kind.
    SmokeStack(const SmokeStack& other);
    ~SmokeStack() override;

    GameObject* Clone() const override;
    void Move(float dt) override;
    void Draw(int32_t pass) override;
    // After VisibleObject's state, the kind (from the second form on); a
    // loaded kind builds the fire and smoke anew.
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;

    // Only the kind is used: 0 small, 2 large.
    virtual void Setup(int a, int b, float c, int kind);

    int32_t mKind;
    std::unique_ptr<WorldSprite> mSmoke;
    std::unique_ptr<WorldSprite> mFire;
    std::unique_ptr<BoxJetParticleEmitter> mEmitter;
};
