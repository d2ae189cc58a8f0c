// A named point a mission places for its script; only its position counts.
#pragma once

#include "world/GameObject.h"

class KeyPoint : public GameObject
{
public:
    KeyPoint() { mFlags |= kFlagKeyPoint; }
    GameObject* Clone() const override;
};
