// A mesh: faces, positions, per-corner records, index groups and the list
// of materials its faces use (not owned: the material library owns them).
#pragma once

#include <cstdint>

#include "common/renderer/Face.h"
#include "common/renderer/MaterialIndexGroup.h"
#include "common/renderer/VertexRecord.h"
#include "core/BoundingBox.h"
#include "core/DynamicArray.h"
#include "core/PathName.h"
#include "core/Vector3.h"

class Material;

class Mesh
{
public:
    Mesh() = default;
    // Virtual so that a mesh built by a derived class is deleted whole.
    virtual ~Mesh() = default;

    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Element i; an index at or past the count grows the array.
    Face& GetFace(int i) { return mFaces.At(i); }
    VertexRecord& GetVertexRecord(int i) { return mRecords.At(i); }
    Vector3& GetVertexPosition(int i) { return mPositions.At(i); }
    void SetVertexPosition(int i, const Vector3& v) { mPositions.At(i) = v; }
    void SetVertexPositionXYZ(int i, float x, float y, float z) { mPositions.At(i) = Vector3(x, y, z); }
    int AddVertexPosition(const Vector3& v);

    // Null for a negative index or one not below the count (no growth).
    Material* GetMaterial(int i) const;
    int FindOrAddMaterial(Material* material);
    int AddMaterial(Material* material);

    // The bounding box of every position.
    void ComputeBounds();
    virtual void CalculateFaceNormals();
    // Smooths the record normals of corners that share a position where the
    // faces meet at 60 degrees or less. Needs up-to-date bounds.
    virtual void CalculateVertexNormals();

    DynamicArray<Face> mFaces{1};
    DynamicArray<Vector3> mPositions{1};
    DynamicArray<VertexRecord> mRecords{1};
    DynamicArray<MaterialIndexGroup> mGroups{1};
    DynamicArray<Material*> mMaterials{1};
    PathName mName;
    BoundingBox mBounds;
    // The records' colours have been through the gamma table. Every kit
    // that names the mesh shares it, so the table is applied only once.
    bool mGammaApplied = false;
};
