// A region polygon a mission places for its script, in world coordinates;
// it starts empty.
#pragma once

#include <cstdio>

#include "terrain/Polygon.h"
#include "world/GameObject.h"

class KeyRegion : public GameObject
{
public:
    static constexpr int kPointCount = 5;

    KeyRegion() { mFlags |= kFlagKeyRegion; }
    GameObject* Clone() const override;
    // GameObject's record, then five vertices (y from the north edge). The
    // region runs from the (mirrored) position through the five and back.
    bool ReadTemplate(FILE* file) override;

    Polygon mRegion;
};
