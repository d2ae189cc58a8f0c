/*
 * Turns the generator's raw draws into floats, integers, angles and booleans, and seeds, saves and
 * restores its state. The word table, the index into it and the seed together make up that state,
 * so putting back a snapshot resumes the sequence where it was taken.
 */
#include "core/RandomGenerator.h"

#include "core/MathConstants.h"
#include "platform/win32/TimeFunctions.h"

RandomGenerator gStaticRandom;

RandomGenerator::RandomGenerator()
{
    Seed(GetTickCount());
}

void RandomGenerator::Seed(uint32_t seed)
{
    // Word 0 keeps the seed unmasked; the first draw overwrites it unread.
    mState[0] = seed;
    // Each word follows from the one before: seed 1 gives 32, then 993.
    for (int i = 1; i < kStateWords; ++i)
        mState[i] = (mState[i - 1] * 31u + 1u) & kMask30;
    mIndex = kStateWords - 1;
    mSeed = seed;
}

RandomGenerator::State RandomGenerator::GetState() const
{
    State state;
    state.mSeed = mSeed;
    for (int i = 0; i < kStateWords; ++i)
        state.mWords[i] = mState[i];
    state.mIndex = mIndex;
    return state;
}

bool RandomGenerator::SetState(const State& state)
{
    // The index is checked before anything is written, so a rejected state leaves the generator as
    // it was.
    if (state.mIndex < 0 || state.mIndex >= kStateWords)
        return false;
    mSeed = state.mSeed;
    for (int i = 0; i < kStateWords; ++i)
        mState[i] = state.mWords[i];
    mIndex = state.mIndex;
    return true;
}

float RandomGenerator::UniformFloat(float a, float b)
{
    float lo = a;
    float hi = b;
    if (a > b)
    {
        lo = b;
        hi = a;
    }
    return lo + NextFloat() * (hi - lo);
}

int RandomGenerator::UniformInt(int a, int b)
{
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    // Unsigned 32-bit arithmetic throughout, as the generator always did;
    // the width of the full int range wraps to 0 rather than overflowing.
    const uint32_t width = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    // Scales the draw's bits from 15 up by the width, so both ends can occur. For 1 to 6, 16384
    // gives 98304 >> 15 = 3, hence 4; the top value 32767 gives 5, hence 6.
    const uint32_t offset = ((Next() >> 15) * width) >> 15;
    return static_cast<int>(static_cast<uint32_t>(lo) + offset);
}

float RandomGenerator::RandomAngle()
{
    return NextFloat() * kTwoPi - kPi;
}

bool RandomGenerator::RandomBool()
{
    // The limit is 2^29 - 1, so for a 30-bit draw the top bit decides.
    return Next() > 536870911u;
}
