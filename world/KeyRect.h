// An axis-aligned rectangle a mission places for its script. Only what the
// script actions read is declared so far; the rectangle starts empty.
#pragma once

#include "world/GameObject.h"

class KeyRect : public GameObject
{
public:
    KeyRect() { mFlags |= kFlagKeyRect; }

    float mMinX = 100000.0f;
    float mMinY = 100000.0f;
    float mMaxX = -1.0f;
    float mMaxY = -1.0f;
};
