// A region polygon a mission places for its script. Only what the script
// actions read is declared so far; the region starts empty.
#pragma once

#include "terrain/Polygon.h"
#include "world/GameObject.h"

class KeyRegion : public GameObject
{
public:
    KeyRegion() { mFlags |= kFlagKeyRegion; }

    Polygon mRegion;
};
