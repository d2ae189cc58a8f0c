// One entry of the renderer's table of display modes.
#pragma once

#include <cstdint>

struct DisplayMode
{
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mBitDepth = 0;
    bool mFlag = false;   // always false
};
