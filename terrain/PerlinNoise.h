// Gradient noise for the animated water: one set of tables for the whole
// program, seeded through the C library's generator (shared with the rest of
// the program). The first evaluation after start-up reseeds with 1.
#pragma once

#include <cstdint>

// Fills the 256 gradients and the permutation from the shared generator seeded with seed.
void PerlinInit(uint32_t seed);

// Noise at (x, y, z), within about -1.5 .. 1.5; 0 at every lattice point.
float PerlinNoise3(float x, float y, float z);
