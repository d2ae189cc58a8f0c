// An axis-aligned rectangle a mission places for its script, in world
// coordinates; it starts empty.
#pragma once

#include <cstdio>

#include "world/GameObject.h"

class KeyRect : public GameObject
{
public:
    KeyRect() { mFlags |= kFlagKeyRect; }
    GameObject* Clone() const override;
    // GameObject's record, then the second corner (y from the north edge).
    // Both corners are taken in world coordinates: the position is mirrored
    // as the instance reader will mirror it.
    bool ReadTemplate(FILE* file) override;

    float mMinX = 100000.0f;
    float mMinY = 100000.0f;
    float mMaxX = -1.0f;
    float mMaxY = -1.0f;
};
