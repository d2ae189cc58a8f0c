/*
 * Recolours the built vertices of a mesh without rebuilding them. Build keeps the mesh, and
 * PrepareLinks sets up one vertex list per position and per record, which the colour methods then
 * walk. Light, ClearLighting and ApplyGamma change just the first vertex of a record, so
 * PropagateColors or SyncVertices has to follow before the others show it. The colour held in the
 * mesh record is the stored state that RestoreColors and SetAlpha start from. Raising sPassCounter
 * makes old stamps stale at once, so a record shared by several corners is handled once per pass.
 */
#include "common/renderer/LitTriangleListPart.h"

#include <algorithm>
#include <cmath>

#include "common/renderer/Light.h"
#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"

int32_t LitTriangleListPart::sPassCounter = 1;
int32_t LitTriangleListPart::sDebugFace = -1;

namespace {

// The record index of a face corner when it names a record with built
// vertices; -1 otherwise.
int32_t BuiltRecord(const TriangleListPart::VertexLinks& links, const Face& face, int corner)
{
    // The face's normal index doubles as its record index. The empty-list test matters because
    // Light takes front() of the list this index selects.
    const int32_t r = face.GetNormalIndex(corner);
    if (r < 0 || static_cast<size_t>(r) >= links.size() || links[static_cast<size_t>(r)].empty())
        return -1;
    return r;
}

uint8_t IlluminationLevel(float illumination)
{
    // Truncates: 0.5 gives 127.5 and so 127. Written as !(scaled > 0), the test below also sends
    // NaN to 0, and the upper bound keeps the conversion to uint8_t in range.
    const float scaled = illumination * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

} // namespace

LitTriangleListPart::LitTriangleListPart()
{
    mKind = kKindLitTriangleList;
}

LitTriangleListPart::~LitTriangleListPart() = default;

void LitTriangleListPart::Clear()
{
    TriangleListPart::Clear();
    mPositionVertices.clear();
    mRecordVertices.clear();
    mPositionLinks = nullptr;
    mRecordLinks = nullptr;
}

void LitTriangleListPart::PrepareLinks(Mesh* mesh)
{
    // A negative count is raised to 0 first, since as size_t it would ask for a huge array. assign
    // also drops the lists of an earlier build, whose vertex pointers would be stale.
    mPositionVertices.assign(static_cast<size_t>(std::max(mesh->mPositions.mCount, 0)), {});
    mRecordVertices.assign(static_cast<size_t>(std::max(mesh->mRecords.mCount, 0)), {});
    mPositionLinks = &mPositionVertices;
    mRecordLinks = &mRecordVertices;
}

bool LitTriangleListPart::Build(Mesh* mesh, FaceFilter filter)
{
    // Just the pointer is kept, so the mesh has to outlive any later relighting or recolouring of
    // this part.
    mSourceMesh = mesh;
    return TriangleListPart::Build(mesh, filter);
}

bool LitTriangleListPart::Read(std::istream&)
{
    // Reports success and leaves the stream where it was.
    return true;
}

bool LitTriangleListPart::Write(std::ostream&) const
{
    return true;
}

bool LitTriangleListPart::Relight(::Light& light, bool storeBack)
{
    return Light(light, storeBack, true);
}

bool LitTriangleListPart::Relight(::Light& light)
{
    // With lit false, ApplyToVertex leaves colours alone, but records of materials with
    // illumination still get their grey level.
    return Light(light, false, false);
}

// The parameter type needs the leading :: because inside this class the plain name Light means
// this method.
bool LitTriangleListPart::Light(::Light& light, bool storeBack, bool lit)
{
    ++sPassCounter;
    Mesh* mesh = mSourceMesh;
    if (mesh == nullptr)
        return false;
    for (int32_t f = 0; f < mesh->mFaces.mCount; ++f) {
        const Face& face = mesh->mFaces.mData[f];
        Material* material = face.GetMaterial();
        // The base colour comes from the face, not the record. When faces with different materials
        // share a record, the first face in mesh order decides its colour.
        const Color base = material != nullptr ? material->GetDiffuseColor() : Color(0xFF808080u);
        for (int corner = 0; corner < 3; ++corner) {
            const int32_t r = BuiltRecord(mRecordVertices, face, corner);
            const int32_t p = face.GetVertexIndex(corner);
            if (r < 0 || p < 0 || p >= mesh->mPositions.mCount)
                continue;
            VertexRecord& record = mesh->mRecords.mData[r];
            Vertex* first = mRecordVertices[static_cast<size_t>(r)].front();
            if (record.mPassStamp == sPassCounter)
                continue;
            record.mPassStamp = sPassCounter;
            Color colour = first->GetColorValue();
            // Illumination replaces the light altogether: 0.5 gives the grey 127, 127, 127
            // whatever the normal is. Alpha is carried over, so a faded part stays faded.
            if (material != nullptr && material->mIllumination > 0.0f) {
                const uint8_t m = IlluminationLevel(material->mIllumination);
                colour.Set(m, m, m, colour.Alpha());
            } else {
                light.ApplyToVertex(mesh->mPositions.mData[p], record.mNormal, colour, base, lit);
            }
            first->SetColor(colour);
            // Storing back makes the lit colour the one RestoreColors returns to; without it the
            // record keeps its earlier colour and the lighting can be undone.
            if (storeBack)
                record.mColor = colour;
        }
    }
    return true;
}

void LitTriangleListPart::ClearLighting()
{
    ++sPassCounter;
    if (mSourceMesh == nullptr)
        return;
    for (size_t r = 0; r < mRecordVertices.size() && r < static_cast<size_t>(mSourceMesh->mRecords.mCount); ++r) {
        VertexRecord& record = mSourceMesh->mRecords.mData[r];
        if (mRecordVertices[r].empty() || record.mPassStamp == sPassCounter)
            continue;
        record.mPassStamp = sPassCounter;
        Vertex* first = mRecordVertices[r].front();
        // Alpha survives the blackening, and the mesh record is not touched, so RestoreColors can
        // still bring the old colour back.
        Color black;
        black.Set(0, 0, 0, first->GetColorValue().Alpha());
        first->SetColor(black);
    }
}

void LitTriangleListPart::RestoreColors()
{
    if (mSourceMesh == nullptr)
        return;
    // Writes to the whole list rather than its first vertex, so no PropagateColors is needed
    // afterwards.
    for (size_t r = 0; r < mRecordVertices.size() && r < static_cast<size_t>(mSourceMesh->mRecords.mCount); ++r)
        for (Vertex* vertex : mRecordVertices[r])
            vertex->SetColor(mSourceMesh->mRecords.mData[r].mColor);
}

void LitTriangleListPart::PropagateColors()
{
    // Starting at 1 skips empty and single-vertex lists, so front() is not called on an empty one.
    for (const std::vector<Vertex*>& vertices : mRecordVertices)
        for (size_t i = 1; i < vertices.size(); ++i)
            vertices[i]->SetColor(vertices.front()->GetColorValue());
}

void LitTriangleListPart::ApplyGamma()
{
    // A shared mesh's records already hold mapped colours, and this part's
    // vertices were built from them.
    if (gRenderer.mGamma == 1.0f || mSourceMesh == nullptr || mSourceMesh->mGammaApplied)
        return;
    // The flag sits on the mesh, not the part, because the mapped colours go into the mesh's
    // records; mapping them again for another part would apply the curve twice.
    mSourceMesh->mGammaApplied = true;
    for (size_t r = 0; r < mRecordVertices.size() && r < static_cast<size_t>(mSourceMesh->mRecords.mCount); ++r) {
        if (mRecordVertices[r].empty())
            continue;
        Vertex* first = mRecordVertices[r].front();
        const Color before = first->GetColorValue();
        Color after;
        // Each channel byte is the index into the table; alpha is not a brightness and passes
        // through unmapped.
        after.Set(gRenderer.mGammaTable[before.Red()], gRenderer.mGammaTable[before.Green()],
                  gRenderer.mGammaTable[before.Blue()], before.Alpha());
        first->SetColor(after);
        // The record must take the mapped colour too, or RestoreColors and SetAlpha would bring
        // back the unmapped one.
        mSourceMesh->mRecords.mData[r].mColor = after;
    }
}

void LitTriangleListPart::SyncVertices()
{
    // A vertex is linked both by record and by position. Colour and texture coordinates follow the
    // record, the place follows the position, so vertices at one spot can still differ in colour.
    for (const std::vector<Vertex*>& vertices : mRecordVertices)
        for (size_t i = 1; i < vertices.size(); ++i) {
            vertices[i]->SetTextureCoords(vertices.front()->GetTextureCoords());
            vertices[i]->SetColor(vertices.front()->GetColorValue());
        }
    for (const std::vector<Vertex*>& vertices : mPositionVertices)
        for (size_t i = 1; i < vertices.size(); ++i)
            vertices[i]->SetPosition(vertices.front()->x, vertices.front()->y, vertices.front()->z);
}

void LitTriangleListPart::SetAlpha(uint8_t alpha)
{
    if (mSourceMesh == nullptr)
        return;
    for (size_t r = 0; r < mRecordVertices.size() && r < static_cast<size_t>(mSourceMesh->mRecords.mCount); ++r) {
        if (mRecordVertices[r].empty())
            continue;
        // Starts from the stored colour, not the vertex's current one, so lighting that was not
        // stored back is replaced here as well.
        Color colour = mSourceMesh->mRecords.mData[r].mColor;
        colour.SetAlpha(alpha);
        mRecordVertices[r].front()->SetColor(colour);
    }
    PropagateColors();
}

void LitTriangleListPart::SetMaterial(Material* material)
{
    TriangleListPart::SetMaterial(material);
    if (mSourceMesh == nullptr)
        return;
    // The faces belong to the mesh, so other parts built from it will also take this material's
    // colour and illumination when relit.
    for (int32_t f = 0; f < mSourceMesh->mFaces.mCount; ++f)
        mSourceMesh->mFaces.mData[f].SetMaterial(material);
}

void LitTriangleListPart::SetColor(const Color& color)
{
    TriangleListPart::SetColor(color);
    if (mSourceMesh == nullptr)
        return;
    // Keeps the stored colours in step; otherwise the next RestoreColors or SetAlpha would undo
    // the new colour.
    for (int32_t r = 0; r < mSourceMesh->mRecords.mCount; ++r)
        mSourceMesh->mRecords.mData[r].mColor = color;
}

void LitTriangleListPart::DrawVertexNormals(const Vector3& position, const Quat& orientation, int32_t ignored,
                                            int32_t passFlags)
{
    if (mSourceMesh == nullptr)
        return;
    // The stick is made for the call: a part kept across calls would hold
    // materials of a renderer that may have been rebuilt since.
    Mesh box;
    gRenderer.BuildBoxMesh(1.0f, 1.0f, 1.0f, &box);
    const int32_t records = box.mRecords.mCount;
    // The colours go into the records before Build, because the stick's vertices are built from
    // them.
    for (int32_t r = 0; r < records; ++r)
        box.mRecords.mData[r].mColor = r < records / 2 ? Color(0xFFFFFF00u) : Color(0xFFFF0000u);
    // Declared after the box, so it is destroyed first and does not outlive the mesh it points to.
    LitTriangleListPart stick;
    stick.Build(&box, nullptr);

    ++sPassCounter;
    const int32_t faceCount = mSourceMesh->mFaces.mCount;
    // With 12 faces, sDebugFace 5 shows face 5 alone, while -1 or 12 falls outside the range and
    // shows them all.
    const bool one = sDebugFace >= 0 && sDebugFace < faceCount;
    for (int32_t f = one ? sDebugFace : 0; f < (one ? sDebugFace + 1 : faceCount); ++f) {
        const Face& face = mSourceMesh->mFaces.mData[f];
        for (int corner = 0; corner < 3; ++corner) {
            const int32_t r = face.GetNormalIndex(corner);
            const int32_t p = face.GetVertexIndex(corner);
            // Only the mesh's own ranges matter here, not the built vertices, so normals are drawn
            // for faces without built vertices too.
            if (r < 0 || r >= mSourceMesh->mRecords.mCount || p < 0 || p >= mSourceMesh->mPositions.mCount)
                continue;
            VertexRecord& record = mSourceMesh->mRecords.mData[r];
            if (record.mPassStamp == sPassCounter)
                continue;
            record.mPassStamp = sPassCounter;
            // 15 is half the stick's length of 30, which puts the stick's middle that far out
            // along the normal.
            const Vector3 place = position + mSourceMesh->mPositions.mData[p] + 15.0f * record.mNormal;
            Quat turn;
            // Turns the stick's long axis, z, onto the normal.
            turn.SetFromTo(Vector3(0.0f, 0.0f, 1.0f), record.mNormal);
            stick.DrawAt(place, QuatMultiply(orientation, turn), Vector3(2.0f, 2.0f, 30.0f), ignored, passFlags);
        }
    }
}
