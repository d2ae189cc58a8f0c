// Gradient noise for the animated water: one set of tables for the whole
// program, drawn with the C library's sequence from a generator of their own.
// The first evaluation after start-up builds them from seed 1.
#pragma once

#include <cstdint>

// Fills the 256 gradients and the permutation from that sequence seeded with seed.
void PerlinInit(uint32_t seed);

// Noise at (x, y, z), within about -1.5 .. 1.5; 0 at every lattice point.
float PerlinNoise3(float x, float y, float z);
