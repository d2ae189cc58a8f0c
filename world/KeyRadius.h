// A circle a mission places for its script and rules: the marker's position
// and the radius to a point on the circle read from its template.
#pragma once

#include <cstdio>

#include "world/GameObject.h"

class KeyRadius : public GameObject
{
public:
    KeyRadius() { mFlags |= kFlagKeyRadius; }
    GameObject* Clone() const override;
    // GameObject's record, then a point on the circle (x, y), read before
    // either is mirrored: the radius is the fast square root of the squared
    // distance, and the squared radius the square of that.
    bool ReadTemplate(FILE* file) override;

    float mRadius = 1.0f;
    // mRadius x mRadius.
    float mRadiusSquared = 1.0f;
};
