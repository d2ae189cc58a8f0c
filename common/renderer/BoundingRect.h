// A rectangle of four int32 edges; Reset makes the empty rectangle that any
// clamp or union turns valid.
#pragma once

#include <cstdint>

struct BoundingRect
{
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;

    void Reset()
    {
        mLeft = mTop = 2147483647;
        mRight = mBottom = -2147483647;
    }
};
