// A path of five points a mission places for its script, with a value.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/Vector2.h"
#include "world/GameObject.h"

class KeyPath : public GameObject
{
public:
    static constexpr int kPointCount = 5;

    KeyPath();
    GameObject* Clone() const override;
    // GameObject's record, five points (y from the north edge), int32 value;
    // all five points are always read.
    bool ReadTemplate(FILE* file) override;

    Vector2 mPoints[kPointCount];
    int32_t mPathValue = -1;
};
