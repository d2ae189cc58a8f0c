/*
 * Defines the effect generators and seeds them with consecutive values, so no two share a seed.
 */
#include "units/EffectRandom.h"

RandomGenerator gParticleRandom;
RandomGenerator gSnowRandom;
RandomGenerator gImpactRandom;
RandomGenerator gDebrisRandom;

void SeedEffectRandom(uint32_t seed)
{
    gParticleRandom.Seed(seed);
    gSnowRandom.Seed(seed + 1);
    gImpactRandom.Seed(seed + 2);
    gDebrisRandom.Seed(seed + 3);
}
