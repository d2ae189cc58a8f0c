// A vertex in homogeneous clip space: the lit vertex layout with w in its
// fourth field. The visible volume is -w <= x <= w, -w <= y <= w, 0 <= z <= w.
#pragma once

#include <cstdint>

struct ClipVertex
{
    float x;
    float y;
    float z;
    float w;
    uint32_t color;
    uint32_t specular;   // carried, never read
    float u;
    float v;
};

static_assert(sizeof(ClipVertex) == 32, "a clip vertex is eight 32-bit fields");
