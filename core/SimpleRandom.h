// The cheap random source for sound variants, music, explosions and terrain
// decoration: a C-library-style linear congruential generator of our own
// (multiplier 214013, increment 2531011, output bits 16 to 30), so that fixed
// seeds give the same layouts on every machine. Its state is process-wide:
// every instance draws from, and re-seeding any of them resets, the same
// sequence. Main thread only.
#pragma once

#include <cstdint>

class SimpleRandom
{
public:
    // Seeds with the millisecond tick count.
    SimpleRandom();
    explicit SimpleRandom(uint32_t seed) { Seed(seed); }

    // Seeds the shared sequence and keeps the seed.
    void Seed(uint32_t seed);
    uint32_t GetSeed() const { return mSeed; }

    // rand() * (1/32767): 0 to 1 inclusive.
    float RandomUnitFloat();
    // Between a and b (either order), both included.
    float RandomUniformFloat(float a, float b);
    // The raw value, 0 to 32767.
    int RandomNext();
    // min(a, b) + rand() % (width); bounds in either order.
    int RandomUniformInt(int a, int b);
    // True when the raw value is odd.
    bool RandomCoin();
    // From centre - range to centre + range inclusive.
    float RandomSpread(float centre, float range);

    static constexpr int kRandMax = 32767;

    // The shared sequence's current state, for checks that two runs drew
    // alike; reading it draws nothing.
    static uint32_t SharedState();
    // Puts the shared sequence back where SharedState read it (a saved
    // battle's load); the kept seed stays.
    static void SetSharedState(uint32_t state);

private:
    uint32_t mSeed = 1;
};

// The same generator with a state of its own, for callers that need a fixed
// sequence without disturbing the shared one (the water noise tables, the mine
// layout).
class PrivateSimpleRandom
{
public:
    explicit PrivateSimpleRandom(uint32_t seed = 1) : mState(seed) {}

    void Seed(uint32_t seed) { mState = seed; }
    // The raw value, 0 to 32767.
    int RandomNext();
    // min(a, b) + raw % (width); bounds in either order.
    int RandomUniformInt(int a, int b);
    // From centre - range to centre + range inclusive.
    float RandomSpread(float centre, float range);
    // True when the raw value is odd.
    bool RandomCoin() { return (RandomNext() & 1) != 0; }

private:
    uint32_t mState;
};

// The static instance, built before the program's main entry; the terrain
// drawing re-seeds it.
extern SimpleRandom gSimpleRandom;

// The operations on the shared sequence, for callers without an instance of
// their own (all instances draw from the same sequence anyway).
inline float RandomUnitFloat() { return gSimpleRandom.RandomUnitFloat(); }
inline float RandomUniformFloat(float a, float b) { return gSimpleRandom.RandomUniformFloat(a, b); }
inline int RandomNext() { return gSimpleRandom.RandomNext(); }
inline int RandomUniformInt(int a, int b) { return gSimpleRandom.RandomUniformInt(a, b); }
inline bool RandomCoin() { return gSimpleRandom.RandomCoin(); }
inline float RandomSpread(float centre, float range) { return gSimpleRandom.RandomSpread(centre, range); }
