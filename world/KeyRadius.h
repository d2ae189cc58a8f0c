// A circle a mission places for its script and rules: the marker's position
// and the radius to a point on the circle read from its template. Only what
// the object manager reads is declared so far.
#pragma once

#include "world/GameObject.h"

class KeyRadius : public GameObject
{
public:
    KeyRadius() { mFlags |= kFlagKeyRadius; }

    float mRadius = 1.0f;
    // mRadius x mRadius.
    float mRadiusSquared = 1.0f;
};
