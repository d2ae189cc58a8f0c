// The three concrete particle emitters.
#pragma once

#include "units/ParticleEmitter.h"

// Particles start anywhere in a box about a centre and fly outward from it.
class BoxParticleEmitter : public ParticleEmitter
{
public:
    void Emit(int32_t index) override;
    bool Setup(int32_t capacity, float rate, const Transform& frame, const Vector3& centre, const Vector3& size);

protected:
    // Per-axis uniform within +-size x 0.5 x scale about the point.
    Vector3 PointInBox(const Vector3& centre);
};

// Particles start in a box at the emitter's position plus an offset and fly
// along the emitter's direction.
class BoxJetParticleEmitter : public BoxParticleEmitter
{
public:
    void Emit(int32_t index) override;
    bool Setup(int32_t capacity, float rate, const Transform& frame, const Vector3& offset, const Vector3& size,
               const Vector3& direction);
};

// Particles start at the emitter's position plus an offset and fly along its
// direction. The angle is accepted and has no effect.
class JetParticleEmitter : public ParticleEmitter
{
public:
    void Emit(int32_t index) override;
    bool Setup(int32_t capacity, float rate, const Transform& frame, const Vector3& offset, const Vector3& direction,
               float angle);
};
