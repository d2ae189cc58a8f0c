// A swamp: a world object whose area slows ground units. Only what the
// terrain asks of it is declared so far: its area polygon, whose cost value
// holds the swamp value. The swamp itself is built with the other terrain
// features.
#pragma once

#include "terrain/Polygon.h"
#include "world/GameObject.h"

class Swamp : public GameObject
{
public:
    Polygon mArea;
};
