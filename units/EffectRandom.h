// The effects' own generators, one each for the particle system, snow,
// impact effects and debris bursts. Each is built at start-up and seeded
// from the tick count; they only decide how effects look, never what happens
// in a battle, and are local to each machine, so no effect draws from a
// sequence that the battle, its world checksum or a saved journal keeps.
// Tests and demos give them fixed seeds to repeat a run exactly.
#pragma once

#include <cstdint>

#include "core/RandomGenerator.h"

extern RandomGenerator gParticleRandom;
extern RandomGenerator gSnowRandom;
extern RandomGenerator gImpactRandom;
extern RandomGenerator gDebrisRandom;

// Seeds all four (the particles with seed, snow with seed + 1, impacts
// with seed + 2, debris with seed + 3).
void SeedEffectRandom(uint32_t seed);
