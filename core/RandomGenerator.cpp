#include "core/RandomGenerator.h"

#include "core/MathConstants.h"
#include "platform/win32/TimeFunctions.h"

namespace {

constexpr uint32_t kMask30 = 0x3FFFFFFF;
constexpr float kTwoToMinus30 = 1.0f / 1073741824.0f;

}  // namespace

RandomGenerator gStaticRandom;

RandomGenerator::RandomGenerator()
{
    Seed(GetTickCount());
}

void RandomGenerator::Seed(uint32_t seed)
{
    // Word 0 keeps the seed unmasked; the first draw overwrites it unread.
    mState[0] = seed;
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
    if (state.mIndex < 0 || state.mIndex >= kStateWords)
        return false;
    mSeed = state.mSeed;
    for (int i = 0; i < kStateWords; ++i)
        mState[i] = state.mWords[i];
    mIndex = state.mIndex;
    return true;
}

uint32_t RandomGenerator::Next()
{
    mIndex = (mIndex + 1) % kStateWords;
    mState[mIndex] = (mState[(mIndex + 54) % kStateWords] + mState[(mIndex + 23) % kStateWords]) & kMask30;
    return mState[mIndex];
}

float RandomGenerator::NextFloat()
{
    // Exact in double, then one rounding to float: the largest value rounds
    // to 1.0 as it always did.
    return static_cast<float>(static_cast<double>(Next()) * static_cast<double>(kTwoToMinus30));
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
    const uint32_t offset = ((Next() >> 15) * width) >> 15;
    return static_cast<int>(static_cast<uint32_t>(lo) + offset);
}

float RandomGenerator::RandomAngle()
{
    return NextFloat() * kTwoPi - kPi;
}

bool RandomGenerator::RandomBool()
{
    return Next() > 536870911u;
}

float RandomGenerator::Spread(float centre, float range)
{
    return centre + NextFloat() * range * 2.0f - range;
}
