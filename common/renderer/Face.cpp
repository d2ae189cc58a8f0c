/*
 * Resolves a triangle's corners, normals and material through its owning mesh and computes its
 * plane. The face stores only indices, so the accessors return references into the mesh, and
 * writing through them changes data that other faces may share. With no owner they return
 * per-thread scratch objects instead, so callers need no null test.
 */
#include "common/renderer/Face.h"

#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/VertexRecord.h"
#include "core/FastSqrt.h"

namespace {

// Stands in for the corner data of a face without a mesh.
Vector3& ScratchVector()
{
    static thread_local Vector3 scratch;
    // Cleared on each call, so earlier writes do not leak through; references from two calls alias
    // the same object.
    scratch = Vector3(0.0f, 0.0f, 0.0f);
    return scratch;
}

VertexRecord& ScratchRecord()
{
    static thread_local VertexRecord scratch;
    scratch = VertexRecord();
    return scratch;
}

int Corner(int i)
{
    // Clamps instead of failing: -1 reads corner 0 and 7 reads corner 2.
    return i < 0 ? 0 : (i > 2 ? 2 : i);
}

} // namespace

Vector3 CrossProduct(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vector3 NormalizeVector(const Vector3& v)
{
    const float scale = FastInvSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vector3(v.x * scale, v.y * scale, v.z * scale);
}

void Face::SetVertexIndices(int32_t a, int32_t b, int32_t c)
{
    mPositionIndices[0] = a;
    mPositionIndices[1] = b;
    mPositionIndices[2] = c;
}

void Face::SetNormalIndices(int32_t a, int32_t b, int32_t c)
{
    mRecordIndices[0] = a;
    mRecordIndices[1] = b;
    mRecordIndices[2] = c;
}

Vector3& Face::GetPosition(int i) const
{
    if (mOwner == nullptr)
        return ScratchVector();
    return mOwner->GetVertexPosition(mPositionIndices[Corner(i)]);
}

VertexRecord& Face::GetRecord(int i) const
{
    if (mOwner == nullptr)
        return ScratchRecord();
    return mOwner->GetVertexRecord(mRecordIndices[Corner(i)]);
}

Vector3& Face::GetCornerNormal(int i) const
{
    return GetRecord(i).mNormal;
}

void Face::SetCornerNormal(int i, const Vector3& normal)
{
    GetRecord(i).mNormal = normal;
}

Material* Face::GetMaterial() const
{
    if (mMaterialIndex == -1)
        return gRenderer.GetColorMaterial(GetRecord(0).mColor);
    return mOwner != nullptr ? mOwner->GetMaterial(mMaterialIndex) : nullptr;
}

void Face::SetMaterial(Material* material)
{
    // Without an owner there is no list to index, so the old index stays.
    if (mOwner != nullptr)
        mMaterialIndex = mOwner->FindOrAddMaterial(material);
}

const Vector3& Face::CalculateNormal()
{
    const Vector3 p0 = GetPosition(0);
    const Vector3 p1 = GetPosition(1);
    const Vector3 p2 = GetPosition(2);
    const Vector3 e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    // Both edges start at corner 0, so swapping corners 1 and 2 flips the normal.
    const Vector3 e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    mNormal = NormalizeVector(CrossProduct(e1, e2));
    // Makes normal · p + distance zero on the plane: normal (0, 0, 1) through z = 5 stores -5.
    mPlaneDistance = -(mNormal.x * p0.x + mNormal.y * p0.y + mNormal.z * p0.z);
    return mNormal;
}
