// The attributes of one face corner that several corners may share:
// texture coordinates, normal, colour and the lit list's pass stamp.
#pragma once

#include <cstdint>

#include "common/renderer/Color.h"
#include "core/Vector3.h"

class VertexRecord
{
public:
    float u = 0.0f;
    float v = 0.0f;
    Vector3 mNormal{0.0f, 0.0f, 1.0f};
    Color mColor{0xFF646464u};
    // The lit triangle list stores its pass number here so that a record is
    // processed once per pass.
    int32_t mPassStamp = 0;
};
