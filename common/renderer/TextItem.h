// One debug text line of the renderer: position, text, colour value and the
// pending flag the text panel sets and the drawing clears.
#pragma once

#include <cstdint>

#include "core/String.h"

struct TextItem
{
    int32_t mX = -1;   // -1 until the line is first placed
    int32_t mY = 0;
    String mText;
    int32_t mColor = 0;
    bool mPending = false;
};
