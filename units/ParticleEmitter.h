// A fixed pool of particles that an effect emits at a rate into free slots,
// moves and ages every update and draws as camera-facing sprites. The
// concrete emitters (ParticleEmitters.h) decide where particles start and
// how they fly. Random numbers come from gParticleRandom.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/renderer/Color.h"
#include "core/Transform.h"
#include "core/Vector3.h"
#include "units/Particle.h"

class WorldSprite;

class ParticleEmitter
{
public:
    static constexpr int32_t kMaxParticles = 2048;
    // Velocity factor per update (not per second).
    static constexpr float kDamping = 0.95f;
    // Emitted rotations are uniform in [0, kMaxRotation).
    static constexpr float kMaxRotation = 3.1415870f;

    ParticleEmitter() = default;
    virtual ~ParticleEmitter() = default;

    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Stores capacity, rate and frame, appends capacity zeroed records and
    // clears the live count and the emission clock. False (one log line,
    // nothing added) when the pool would pass kMaxParticles or capacity is
    // negative.
    virtual bool Init(int32_t capacity, float rate, const Transform& frame);
    // One new zeroed record.
    virtual std::unique_ptr<Particle> NewParticle();
    // Ages and moves the live particles, then emits; nothing while inactive.
    virtual void Update(float dt, const Vector3& position, const Vector3& direction);
    // Each live particle through DrawAt, facing the observer.
    virtual void Draw(WorldSprite& sprite);
    // The same, tinted from birth to death colour over the particle's life.
    virtual void DrawTinted(WorldSprite& sprite, Color birth, Color death);
    // Places record i (position, velocity, age, lifetime, rotation).
    virtual void Emit(int32_t index) = 0;

    void SetSpeed(float centre, float range)
    {
        mSpeedCentre = centre;
        mSpeedRange = range;
    }
    void SetLifetime(float seconds) { mParticleLifetime = seconds; }
    void SetRate(float rate) { mRate = rate; }
    void Activate() { mActive = true; }

    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetLiveCount() const { return mLiveCount; }
    bool IsLive(int32_t index) const { return index >= 0 && index < mCapacity && mLive.test(static_cast<size_t>(index)); }
    const Particle& GetParticle(int32_t index) const { return *mRecords[static_cast<size_t>(index)]; }
    float GetClock() const { return mClock; }
    float GetRate() const { return mRate; }

    int32_t mCapacity = 0;
    int32_t mLiveCount = 0;
    float mSpeedCentre = 0.0f;
    float mSpeedRange = 0.0f;
    float mParticleLifetime = 0.0f;
    float mRate = 0.0f; // particles per second; 0 stops emission
    float mClock = 0.0f;
    bool mActive = false;
    Vector3 mBoxScale{1.0f, 1.0f, 1.0f};
    std::vector<std::unique_ptr<Particle>> mRecords;
    std::bitset<kMaxParticles> mLive;
    Transform mFrame;
    Vector3 mEmitterPosition;
    Vector3 mEmitterDirection;
    Vector3 mOffset; // the box centre of the box emitter
    Vector3 mBoxSize;

protected:
    // Age, lifetime and rotation of a new particle, its live bit and count.
    void StartParticle(Particle& particle, int32_t index);
    // Uniform speed in [centre - range, centre + range).
    float DrawSpeed();

private:
    void DrawParticles(WorldSprite& sprite, const Color* birth, const Color* death);
};
