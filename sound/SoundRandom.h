// The cheap random source that the music and the environmental sounds draw
// from: the C-library-style generator with a state of its own, seeded from
// the tick count on first use. Kept apart from the shared sequence so that
// whether and when sounds play never changes a battle's game logic.
#pragma once

#include "core/SimpleRandom.h"

PrivateSimpleRandom& SoundRandom();
