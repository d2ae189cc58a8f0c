// One goal of a mission for a force, created by the mission script and
// completed by it.
#pragma once

#include <cstdint>

#include "core/String.h"

class Objective
{
public:
    virtual ~Objective() = default;

    String mText = "Objective not set.";
    bool mDone = false;
    int32_t mId = -1;
};
