/*
 * Fills a mesh's arrays and derives its bounds, face normals and smoothed vertex normals from
 * them. Faces refer to positions and to per-corner records by index, so two corners can share a
 * position while keeping separate normals. Smoothing reads the bounds and the face normals, so
 * both must be in place before it runs. It gives each record a face normal, adds the normals of
 * neighbouring faces that meet at a shallow enough angle, then scales the sums to unit length.
 */
#include "common/renderer/Mesh.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/renderer/Face.h"
#include "core/FastSqrt.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/Stopwatch.h"

namespace {

constexpr int kSlices = 32;

// Slice number of a coordinate along an axis, 0..31; an axis of no extent
// (or a coordinate that is not a number) lands in slice 0.
int Slice(float c, float minimum, float extent)
{
    // Written as a negated test so that an extent that is not a number also ends here, before the
    // division.
    if (!(extent > 0.0f))
        return 0;
    const float s = (c - minimum) / extent * static_cast<float>(kSlices);
    if (!(s > 0.0f))
        return 0;
    // The coordinate at the maximum gives 32 and is held to 31. With minimum 0 and extent 64, a
    // coordinate of 10 gives slice 5. Testing before the cast also keeps huge values out of the
    // integer conversion.
    if (s >= static_cast<float>(kSlices - 1))
        return kSlices - 1;
    return static_cast<int>(s);
}

// Sets the bits from low to high, both included: 2 and 4 give binary 11100. Both must lie in
// 0..31, which Slice ensures, because a wider shift is undefined.
uint32_t SliceMask(int low, int high)
{
    uint32_t mask = 0;
    for (int i = low; i <= high; ++i)
        mask |= 1u << i;
    return mask;
}

} // namespace

int Mesh::AddVertexPosition(const Vector3& v)
{
    // The count is read before At grows the array, so it is the index of the new element.
    const int index = mPositions.mCount;
    mPositions.At(index) = v;
    return index;
}

Material* Mesh::GetMaterial(int i) const
{
    if (i < 0 || i >= mMaterials.mCount)
        return nullptr;
    return mMaterials.mData[i];
}

// Materials are matched by pointer, so two objects with equal contents get separate entries.
int Mesh::FindOrAddMaterial(Material* material)
{
    for (int i = 0; i < mMaterials.mCount; ++i)
        if (mMaterials.mData[i] == material)
            return i;
    return AddMaterial(material);
}

int Mesh::AddMaterial(Material* material)
{
    const int index = mMaterials.mCount;
    mMaterials.At(index) = material;
    return index;
}

void Mesh::ComputeBounds()
{
    mBounds.Reset();
    for (int i = 0; i < mPositions.mCount; ++i)
        mBounds.ExtendByPoint(mPositions.mData[i]);
}

void Mesh::CalculateFaceNormals()
{
    for (int i = 0; i < mFaces.mCount; ++i)
        mFaces.mData[i].CalculateNormal();
}

void Mesh::CalculateVertexNormals()
{
    const int faceCount = mFaces.mCount;
    const int recordCount = mRecords.mCount;
    const int positionCount = mPositions.mCount;
    Face* faces = mFaces.mData;
    VertexRecord* records = mRecords.mData;

    // A corner whose record index is outside the records is left alone.
    auto record = [&](const Face& face, int corner) -> VertexRecord* {
        const int index = face.mRecordIndices[corner];
        return index >= 0 && index < recordCount ? &records[index] : nullptr;
    };

    // A record that no face corner refers to stays at zero through the whole pass.
    for (int r = 0; r < recordCount; ++r)
        records[r].mNormal = Vector3(0.0f, 0.0f, 0.0f);
    // This assigns rather than adds, so a record used by several corners starts from the last such
    // face's normal.
    for (int f = 0; f < faceCount; ++f)
        for (int corner = 0; corner < 3; ++corner)
            if (VertexRecord* rec = record(faces[f], corner))
                rec->mNormal = faces[f].mNormal;

    // Three 32-slice masks per face, one per axis: faces whose masks do not
    // overlap on every axis cannot share a position.
    std::vector<uint32_t> masks[3];
    const float minimum[3] = {mBounds.mMin.x, mBounds.mMin.y, mBounds.mMin.z};
    const float extent[3] = {mBounds.mMax.x - mBounds.mMin.x, mBounds.mMax.y - mBounds.mMin.y,
                             mBounds.mMax.z - mBounds.mMin.z};
    for (int axis = 0; axis < 3; ++axis) {
        masks[axis].resize(static_cast<size_t>(faceCount));
        for (int f = 0; f < faceCount; ++f) {
            float low = 0.0f, high = 0.0f;
            for (int corner = 0; corner < 3; ++corner) {
                const int index = faces[f].mPositionIndices[corner];
                float c = 0.0f;
                // A corner with an invalid position index counts as coordinate 0, which keeps the
                // read inside the array.
                if (index >= 0 && index < positionCount) {
                    const Vector3& p = mPositions.mData[index];
                    c = axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
                }
                if (corner == 0 || c < low)
                    low = c;
                if (corner == 0 || c > high)
                    high = c;
            }
            // Slice numbers never fall as the coordinate rises, so a face's mask includes the
            // slice of each of its corners. Two faces with a common position therefore overlap on
            // all three axes and pass the test below.
            masks[axis][static_cast<size_t>(f)] =
                SliceMask(Slice(low, minimum[axis], extent[axis]), Slice(high, minimum[axis], extent[axis]));
        }
    }

    Stopwatch stopwatch;
    stopwatch.Start();
    const float threshold = kPi * static_cast<float>(1.0 / 3.0);
    for (int j = 0; j < faceCount; ++j) {
        const Face& fj = faces[j];
        // Each pair of faces is visited once, and both sides are updated in that visit.
        for (int k = j + 1; k < faceCount; ++k) {
            const size_t sj = static_cast<size_t>(j), sk = static_cast<size_t>(k);
            if (!(masks[0][sj] & masks[0][sk]) || !(masks[1][sj] & masks[1][sk]) || !(masks[2][sj] & masks[2][sk]))
                continue;
            const Face& fk = faces[k];
            for (int l = 0; l < 3; ++l) {
                for (int m = 0; m < 3; ++m) {
                    // Positions are compared by index, so equal coordinates stored under two
                    // indices are not smoothed together.
                    if (fj.mPositionIndices[l] != fk.mPositionIndices[m])
                        continue;
                    float dot = fk.mNormal.Dot(fj.mNormal);
                    // Rounding may push the product of two unit normals just
                    // past 1; faces in one plane still smooth.
                    if (dot > 1.0f)
                        dot = 1.0f;
                    if (dot < -1.0f)
                        dot = -1.0f;
                    // Perpendicular faces give a dot product of 0 and an angle of about 1.57,
                    // above the threshold of about 1.05, so their edge stays hard. Faces 45
                    // degrees apart give about 0.79 and are smoothed.
                    const float angle = std::acos(dot);
                    if (!(angle <= threshold))
                        continue;
                    VertexRecord* rj = record(fj, l);
                    VertexRecord* rk = record(fk, m);
                    // The face normals are added, not the growing record normals, so sums made for
                    // earlier pairs do not feed into later ones.
                    if (rj != nullptr)
                        rj->mNormal += fk.mNormal;
                    if (rk != nullptr)
                        rk->mNormal += fj.mNormal;
                }
            }
        }
    }
    stopwatch.Stop();
    gLogStream << "\t\tCalculateVertexNormals(): setting vertex normals" << " took " << stopwatch.GetElapsed()
               << " msec." << "\n";
    gLogStream.Flush();

    for (int r = 0; r < recordCount; ++r) {
        Vector3& n = records[r].mNormal;
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        // Skips zero sums, such as those of unused records, which have no direction to scale.
        if (squared > 0.0f)
            n *= FastInvSqrt(squared);
    }
}
