// Unit directions covering the upper hemisphere, and the degrees-to-radians
// factor. Entry 0 is straight up; entry 1 + 32 a + e has azimuth a and
// elevation e in steps of pi/64 (128 azimuths from +X towards +Y, 32
// elevations from the horizon up). Components carry six decimals.
#pragma once

#include <array>

#include "core/Vector3.h"

inline constexpr int kDirectionTableSize = 4097;

extern const std::array<Vector3, kDirectionTableSize> DirectionTable;

inline constexpr float kDegreesToRadians = static_cast<float>(3.141592653589793 / 180.0);
