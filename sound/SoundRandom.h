// The cheap random source that the music and the environmental sounds draw
// from (made, and seeded from the clock, on first use).
#pragma once

#include "core/SimpleRandom.h"

SimpleRandom& SoundRandom();
