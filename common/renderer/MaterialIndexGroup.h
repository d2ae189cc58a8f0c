// A named run of 16-bit indices stored with a mesh in the model-kit file.
// Kept with the mesh; nothing draws from it.
#pragma once

#include <cstdint>

#include "core/DynamicArray.h"
#include "core/String.h"

class Mesh;

class MaterialIndexGroup
{
public:
    MaterialIndexGroup();

    // Name, count (negative counts as 0) with the first entries kept,
    // number 0, valid.
    void Reset(const String& name, int32_t count);
    void SetIndex(int32_t i, uint16_t value);
    void Invalidate() { mValid = false; }

    DynamicArray<uint16_t> mIndices{1};
    bool mValid = false;
    String mName;
    Mesh* mOwner = nullptr;
    int32_t mNumber = 0;
};
