// Table-driven square roots used by nearly every length, distance and
// normalisation. A 1024-entry table indexed by the exponent's parity and the
// top nine mantissa bits gives a seed that Newton steps refine: one step for
// FastSqrt, two for FastInvSqrt.
#pragma once

#include <cstdint>

extern uint32_t InvSqrtTable[1024];
extern uint32_t SqrtTable[1024];
extern bool SqrtTablesBuilt;

// Builds both tables once; later calls do nothing.
void InitSqrtTables();

// About 1/sqrt(x) for x > 0; 0 gives a large finite value (about 2.93e19), so
// scaling a zero vector by it leaves the zero vector. The sign is ignored.
float FastInvSqrt(float x);

// About sqrt(x), relative error below 6e-6; 0 for x below 2^-46, negative
// values and NaN.
float FastSqrt(float x);
