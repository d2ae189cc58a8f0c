/*
 * Gives a pool slot its starting place and velocity. Each Setup stores its geometry and lets Init
 * build the pool; each Emit ends with StartParticle, which sets the remaining fields. The plain
 * box works in the fixed frame given at setup, while the two jets follow the position and
 * direction of the latest Update.
 */
#include "units/ParticleEmitters.h"

#include "units/EffectRandom.h"

// ---- BoxParticleEmitter ----

Vector3 BoxParticleEmitter::PointInBox(const Vector3& centre)
{
    // Separate statements fix the order of draws from the shared generator, which constructor
    // arguments would not. A size of 10 at scale 1 spreads 5 to either side.
    const float x = gParticleRandom.Spread(centre.x, mBoxSize.x * 0.5f * mBoxScale.x);
    const float y = gParticleRandom.Spread(centre.y, mBoxSize.y * 0.5f * mBoxScale.y);
    const float z = gParticleRandom.Spread(centre.z, mBoxSize.z * 0.5f * mBoxScale.z);
    return Vector3(x, y, z);
}

void BoxParticleEmitter::Emit(int32_t index)
{
    Particle& p = *mRecords[static_cast<size_t>(index)];
    const Vector3 local = PointInBox(mOffset);
    // Multiplies the offset from the centre, not a unit vector: at speed 3 a point 2 units out
    // gets a velocity of 6 before rotation.
    const float speed = DrawSpeed();
    p.mPosition = mFrame.TransformPoint(local);
    p.mPreviousPosition = p.mPosition;
    // Outward from the centre.
    p.mVelocity = mFrame.RotateVector((local - mOffset) * speed);
    StartParticle(p, index);
}

bool BoxParticleEmitter::Setup(int32_t capacity, float rate, const Transform& frame, const Vector3& centre,
                               const Vector3& size)
{
    mOffset = centre;
    mBoxSize = size;
    return Init(capacity, rate, frame);
}

// ---- BoxJetParticleEmitter ----

void BoxJetParticleEmitter::Emit(int32_t index)
{
    Particle& p = *mRecords[static_cast<size_t>(index)];
    p.mPosition = PointInBox(mEmitterPosition + mOffset);
    p.mPreviousPosition = p.mPosition;
    p.mVelocity = mEmitterDirection * DrawSpeed();
    StartParticle(p, index);
}

bool BoxJetParticleEmitter::Setup(int32_t capacity, float rate, const Transform& frame, const Vector3& offset,
                                  const Vector3& size, const Vector3& direction)
{
    mOffset = offset;
    mBoxSize = size;
    // Holds only until the first active Update, which overwrites it before emitting.
    mEmitterDirection = direction;
    return Init(capacity, rate, frame);
}

// ---- JetParticleEmitter ----

void JetParticleEmitter::Emit(int32_t index)
{
    Particle& p = *mRecords[static_cast<size_t>(index)];
    p.mPosition = mEmitterPosition + mOffset;
    p.mPreviousPosition = p.mPosition;
    p.mVelocity = mEmitterDirection * DrawSpeed();
    StartParticle(p, index);
}

bool JetParticleEmitter::Setup(int32_t capacity, float rate, const Transform& frame, const Vector3& offset,
                               const Vector3& direction, float)
{
    mOffset = offset;
    mEmitterDirection = direction;
    return Init(capacity, rate, frame);
}
