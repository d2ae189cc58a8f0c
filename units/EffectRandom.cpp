#include "units/EffectRandom.h"

RandomGenerator gParticleRandom;
RandomGenerator gSnowRandom;
RandomGenerator gImpactRandom;

void SeedEffectRandom(uint32_t seed)
{
    gParticleRandom.Seed(seed);
    gSnowRandom.Seed(seed + 1);
    gImpactRandom.Seed(seed + 2);
}
