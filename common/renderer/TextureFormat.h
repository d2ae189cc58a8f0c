// One entry of the texture manager's table of texture formats.
#pragma once

#include <cstdint>

#include "platform/ddraw/DDraw.h"

struct TextureFormat
{
    DDSURFACEDESC mDesc = {};
    bool mPalettized = false;
    int32_t mRedBits = 0;
    int32_t mBlueBits = 0;
    int32_t mGreenBits = 0;
    int32_t mAlphaBits = 0;
    int32_t mIndexBits = 0;
};
