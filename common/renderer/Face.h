// One triangle of a mesh: position and record indices per corner, a
// material index into the mesh's list, and its plane.
#pragma once

#include <cstdint>

#include "core/Vector3.h"

class Material;
class Mesh;
class VertexRecord;

class Face
{
public:
    Face() = default;
    Face(const Face&) = default;
    Face& operator=(const Face&) = default;

    void SetVertexIndices(int32_t a, int32_t b, int32_t c);
    int32_t GetVertexIndex(int i) const { return mPositionIndices[i]; }
    void SetNormalIndices(int32_t a, int32_t b, int32_t c);
    int32_t GetNormalIndex(int i) const { return mRecordIndices[i]; }

    Vector3& GetPosition(int i) const;
    VertexRecord& GetRecord(int i) const;
    Vector3& GetCornerNormal(int i) const;
    void SetCornerNormal(int i, const Vector3& normal);

    // Index -1: the flat material of corner 0's record colour; otherwise
    // the owner's material of that index.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    // Unit normal of the corners' plane and the plane distance.
    const Vector3& CalculateNormal();

    Mesh* mOwner = nullptr;
    int32_t mTag = -1;
    int32_t mPositionIndices[3] = {-1, -1, -1};
    int32_t mRecordIndices[3] = {-1, -1, -1};
    int32_t mMaterialIndex = -1;
    Vector3 mNormal{0.0f, 0.0f, 1.0f};
    float mPlaneDistance = 0.0f;
};

// a x b.
Vector3 CrossProduct(const Vector3& a, const Vector3& b);
// v scaled to unit length through the fast reciprocal square root.
Vector3 NormalizeVector(const Vector3& v);
