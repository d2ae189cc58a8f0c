// A screen-space vertex in the layout of the device's transformed and lit
// vertex: position in pixels, z / w, 1 / w, colour, specular, texture
// coordinates. The renderer's pre-transformed vertices and the clipper's
// output use it.
#pragma once

#include <cstdint>

struct ScreenVertex
{
    float sx;
    float sy;
    float sz;
    float rhw;
    uint32_t color;
    uint32_t specular;
    float tu;
    float tv;
};

static_assert(sizeof(ScreenVertex) == 32, "a screen vertex is eight 32-bit fields");
