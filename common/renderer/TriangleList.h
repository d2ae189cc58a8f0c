// One material's batch of a triangle-list part: the vertices built from the
// mesh's corners and the triangles as three 16-bit vertex indices each.
#pragma once

#include <cstdint>
#include <vector>

#include "common/renderer/Vertex.h"

class Material;

struct TriangleList
{
    int32_t mVertexCount = 0;
    // Sized once when the list is made: lit parts keep pointers into it.
    std::vector<Vertex> mVertices;
    std::vector<uint16_t> mTriangles;
    int32_t mTriangleCount = 0;
    Material* mMaterial = nullptr;
};
