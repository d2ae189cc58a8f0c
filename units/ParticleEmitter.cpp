/*
 * Runs a pool of particle records whose slots are marked live in a bitset. Init sizes the pool;
 * each active Update first ages, retires and moves the live records, then turns elapsed time into
 * a number of emissions and hands free slots to the subclass's Emit, which is expected to finish
 * through StartParticle. Drawing walks the same live bits and changes nothing in the pool.
 */
#include "units/ParticleEmitter.h"

#include <new>

#include "core/LogStream.h"
#include "units/EffectRandom.h"
#include "units/WorldSprite.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

bool ParticleEmitter::Init(int32_t capacity, float rate, const Transform& frame)
{
    // The live set has one bit per record.
    if (capacity < 0 || static_cast<int64_t>(mRecords.size()) + capacity > kMaxParticles) {
        gLogStream << "ParticleEmitter::Init: a pool of " << capacity << " more particles passes "
                   << kMaxParticles << "\n";
        gLogStream.Flush();
        return false;
    }
    // Old and new records together, since a second Init extends the pool instead of replacing it.
    mCapacity = static_cast<int32_t>(mRecords.size()) + capacity;
    mRate = rate;
    mFrame = frame;
    for (int32_t i = 0; i < capacity; ++i)
        mRecords.push_back(NewParticle());
    mLiveCount = 0;
    mClock = 0.0f;
    return true;
}

std::unique_ptr<Particle> ParticleEmitter::NewParticle()
{
    return std::make_unique<Particle>();
}

void ParticleEmitter::Update(float dt, const Vector3& position, const Vector3& direction)
{
    if (!mActive)
        return;
    mEmitterPosition = position;
    mEmitterDirection = direction;
    for (int32_t i = 0; i < mCapacity; ++i) {
        if (!mLive.test(static_cast<size_t>(i)))
            continue;
        Particle& p = *mRecords[static_cast<size_t>(i)];
        p.mAge += dt;
        // Strictly greater, so a particle whose age equals its lifetime is still moved and drawn.
        // Retiring before the emission below lets a slot be refilled in the same update.
        if (p.mAge > p.mLifetime) {
            mLive.reset(static_cast<size_t>(i));
            --mLiveCount;
            continue;
        }
        p.mPosition = p.mPosition + p.mVelocity * dt;
        p.mPreviousPosition = p.mPosition;
        // A fixed damping per update, whatever the frame time.
        p.mVelocity = p.mVelocity * kDamping;
    }
    mClock += dt;
    const float due = mClock * mRate;
    // Casting NaN or a value beyond int32_t is undefined, so both become 0. At rate 15 and steps
    // of 1/60 s the clock reads 1/60, 3/60 and 5/60 here, so the third update has 1.25 due and
    // emits one.
    int32_t n = due >= 1.0f && due < 2147483648.0f ? static_cast<int32_t>(due) : 0;
    if (n < 1) {
        // The step counts twice while nothing is due.
        mClock += dt;
        return;
    }
    // A full pool ends the scan with particles still due; they are dropped, as the clock is zeroed
    // either way.
    for (int32_t i = 0; i < mCapacity && n > 0; ++i) {
        if (mLive.test(static_cast<size_t>(i)))
            continue;
        Emit(i);
        --n;
    }
    mClock = 0.0f;
}

void ParticleEmitter::StartParticle(Particle& particle, int32_t index)
{
    particle.mLifetime = mParticleLifetime;
    particle.mAge = 0.0f;
    particle.mRotation = gParticleRandom.UniformFloat(0.0f, kMaxRotation);
    if (mActive)
        mLive.set(static_cast<size_t>(index));
    ++mLiveCount;
}

float ParticleEmitter::DrawSpeed()
{
    return gParticleRandom.Spread(mSpeedCentre, mSpeedRange);
}

void ParticleEmitter::DrawParticles(WorldSprite& sprite, const Color* birth, const Color* death)
{
    const Observer* camera = WorldCamera();
    const Vector3 eye = camera != nullptr ? camera->mPosition : Vector3(0.0f, 0.0f, 0.0f);
    // Only live records: never-emitted and dead ones are past their
    // animation anyway.
    for (int32_t i = 0; i < mCapacity; ++i) {
        if (!mLive.test(static_cast<size_t>(i)))
            continue;
        const Particle& p = *mRecords[static_cast<size_t>(i)];
        if (p.mPosition.x < 0.0f || p.mPosition.y < 0.0f)
            continue;
        const Vector3 facing = eye - p.mPosition;
        if (birth == nullptr) {
            sprite.DrawAt(facing, p.mPosition, p.mAge, p.mRotation);
            continue;
        }
        // The test avoids dividing by a zero lifetime. A channel going from 255 to 55 is 205 at a
        // quarter of the life.
        const float t = p.mLifetime != 0.0f ? p.mAge / p.mLifetime : 0.0f;
        auto mix = [t](int from, int to) {
            return static_cast<int32_t>(static_cast<float>(from) * (1.0f - t) + static_cast<float>(to) * t);
        };
        WorldSprite::TintedDraw draw;
        draw.mFacing = facing;
        draw.mPosition = p.mPosition;
        draw.mAlpha = 255;
        draw.mColor.Set(mix(birth->Red(), death->Red()), mix(birth->Green(), death->Green()),
                        mix(birth->Blue(), death->Blue()), 255);
        draw.mRotation = p.mRotation;
        draw.mTime = p.mAge;
        sprite.DrawTinted(draw);
    }
}

void ParticleEmitter::Draw(WorldSprite& sprite)
{
    DrawParticles(sprite, nullptr, nullptr);
}

void ParticleEmitter::DrawTinted(WorldSprite& sprite, Color birth, Color death)
{
    DrawParticles(sprite, &birth, &death);
}
