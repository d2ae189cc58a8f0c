// The effects' own generators, one each for the particle system, snow and
// impact effects. Each is built at start-up and seeded from the tick count;
// they only decide how effects look, never what happens in a battle, and are
// local to each machine. Tests and demos give them fixed seeds to repeat a
// run exactly.
#pragma once

#include <cstdint>

#include "core/RandomGenerator.h"

extern RandomGenerator gParticleRandom;
extern RandomGenerator gSnowRandom;
extern RandomGenerator gImpactRandom;

// Seeds all three (the particles with seed, snow with seed + 1, impacts
// with seed + 2).
void SeedEffectRandom(uint32_t seed);
