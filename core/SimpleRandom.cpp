/*
 * Draws random numbers from a single 32-bit state shared by the SimpleRandom instances, while
 * PrivateSimpleRandom runs the same Step on its own state. The range and spread functions each use
 * up one step, so adding or removing a call shifts the numbers that later callers get.
 */
#include "core/SimpleRandom.h"

#include <cstdint>

#include "platform/win32/TimeFunctions.h"

namespace {

// The one shared state; 1 before any seeding, as the C library starts.
uint32_t gSimpleRandomState = 1;

// Advances the state modulo 2^32 and returns 15 of its upper bits: state 1 becomes 2745024, which
// gives 41.
int Step(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

int NextRaw()
{
    return Step(gSimpleRandomState);
}

int UniformInt(int raw, int a, int b)
{
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    // 64-bit width: the full int range cannot overflow or divide by zero.
    const int64_t width = static_cast<int64_t>(hi) - lo + 1;
    // Raw 41 with bounds 5 and 1 has width 5 and gives 1 + 41 % 5 = 2. Raw ends at 32767, so a
    // width above 32768 does not reach its top values.
    return static_cast<int>(lo + raw % width);
}

// The float nearest 1/32767.
constexpr float kInvRandMax = 3.0518509e-05f;

}  // namespace

// The shared state has a constant initialiser, which takes effect before this constructor runs, so
// the tick-count seed is not overwritten by the 1.
SimpleRandom gSimpleRandom;

SimpleRandom::SimpleRandom()
{
    Seed(GetTickCount());
}

void SimpleRandom::Seed(uint32_t seed)
{
    gSimpleRandomState = seed;
    mSeed = seed;
}

uint32_t SimpleRandom::SharedState()
{
    return gSimpleRandomState;
}

void SimpleRandom::SetSharedState(uint32_t state)
{
    gSimpleRandomState = state;
}

float SimpleRandom::RandomUnitFloat()
{
    return static_cast<float>(NextRaw()) * kInvRandMax;
}

float SimpleRandom::RandomUniformFloat(float a, float b)
{
    float lo = a;
    float hi = b;
    if (a > b)
    {
        lo = b;
        hi = a;
    }
    return lo + RandomUnitFloat() * (hi - lo);
}

int SimpleRandom::RandomNext()
{
    return NextRaw();
}

int SimpleRandom::RandomUniformInt(int a, int b)
{
    return UniformInt(NextRaw(), a, b);
}

bool SimpleRandom::RandomCoin()
{
    return (NextRaw() & 1) != 0;
}

float SimpleRandom::RandomSpread(float centre, float range)
{
    return centre + RandomUnitFloat() * range * 2.0f - range;
}

int PrivateSimpleRandom::RandomNext()
{
    return Step(mState);
}

int PrivateSimpleRandom::RandomUniformInt(int a, int b)
{
    return UniformInt(Step(mState), a, b);
}

float PrivateSimpleRandom::RandomSpread(float centre, float range)
{
    return centre + static_cast<float>(Step(mState)) * kInvRandMax * range * 2.0f - range;
}
