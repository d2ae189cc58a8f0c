// The loading-progress record of the loading screens: the screens set the
// step count to 0 before a load and add 1 after each loading step, and draw
// their progress bar from it. The application only creates and deletes it.
#pragma once

#include <cstdint>

class LoadProgress
{
public:
    LoadProgress() = default;
    virtual ~LoadProgress() = default;

    // Values of the loading screens, created as 8, 3, 1 and 1.
    int32_t mValues[4] = {8, 3, 1, 1};
    float mStepCount = 0.0f;
};
