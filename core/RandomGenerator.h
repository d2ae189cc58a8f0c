// The program's own additive lag generator (55 words, 30-bit outputs). Seeded
// runs give the same numbers on every machine.
#pragma once

#include <cstdint>

class RandomGenerator
{
public:
    // Seeds with the millisecond tick count.
    RandomGenerator();
    explicit RandomGenerator(uint32_t seed) { Seed(seed); }

    void Seed(uint32_t seed);
    uint32_t GetSeed() const { return mSeed; }

    // The next 30-bit value, 0 to 2^30 - 1.
    uint32_t Next()
    {
        // The words 1 and 32 back of the new one, as (i + 54) and (i + 23)
        // modulo 55 are.
        mIndex = mIndex == kStateWords - 1 ? 0 : mIndex + 1;
        const int32_t a = mIndex >= 1 ? mIndex - 1 : mIndex + kStateWords - 1;
        const int32_t b = mIndex >= 32 ? mIndex - 32 : mIndex + kStateWords - 32;
        mState[mIndex] = (mState[a] + mState[b]) & kMask30;
        return mState[mIndex];
    }
    // Next() * 2^-30.
    float NextFloat()
    {
        // Exact in double, then one rounding to float: the largest value
        // rounds to 1.0 as it always did.
        return static_cast<float>(static_cast<double>(Next()) * (1.0 / 1073741824.0));
    }
    // Uniform between a and b, given in either order.
    float UniformFloat(float a, float b);
    // An integer from min(a, b) to max(a, b) inclusive; uniform for widths
    // up to 2^17.
    int UniformInt(int a, int b);
    // An angle from -pi to just under pi.
    float RandomAngle();
    // True for the upper half of the 30-bit range.
    bool RandomBool();
    // Uniform from centre - range up to centre + range.
    float Spread(float centre, float range) { return centre + NextFloat() * range * 2.0f - range; }

    static constexpr int kStateWords = 55;

    // The whole state, kept by a saved battle: the seed, the lag table and
    // the index of the last word drawn.
    struct State
    {
        uint32_t mSeed = 0;
        uint32_t mWords[kStateWords] = {};
        int32_t mIndex = kStateWords - 1;
    };
    State GetState() const;
    // False, and nothing changed, for an index outside the table.
    bool SetState(const State& state);

private:
    static constexpr uint32_t kMask30 = 0x3FFFFFFF;

    uint32_t mSeed = 0;
    uint32_t mState[kStateWords] = {};
    int32_t mIndex = kStateWords - 1;
};

// The library's own static generator, built (and seeded from the tick count)
// before the program's main entry; the screen quotes, one order kind and the
// weapons draw from it. The game's main generator belongs to the application.
extern RandomGenerator gStaticRandom;
