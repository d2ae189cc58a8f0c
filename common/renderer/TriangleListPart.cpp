/*
 * Turns a mesh into per-material batches of vertices and 16-bit triangles, draws them in an opaque
 * and a transparent pass, and saves and loads them. Build walks the faces and hands the first
 * untaken one of a material to BuildMaterialList, which gathers the rest of that material and
 * marks them in a shared table. Draw sends the lists of the requested passes through
 * DrawTriangleList and restores the blend, depth and colour key states. Those state changes depend
 * on mBlended and mColorKeyed, which Build and Read set along with the lists. The part owns its
 * lists.
 */
#include "common/renderer/TriangleListPart.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/Texture.h"
#include "core/String.h"

namespace {

// Batches end before this many vertices when the device names no limit;
// 16-bit indices allow no more than 65536 in any case.
constexpr int32_t kDefaultMaxVertices = 1024;
constexpr int32_t kMaxIndexableVertices = 65536;
// Bounds of the stored form, so a damaged stream cannot ask for huge lists.
constexpr int32_t kMaxStoredLists = 65536;
// 4194304 triangles give 12582912 indices, so the triangleCount * 3 in ReadList stays within
// int32_t.
constexpr int32_t kMaxStoredTriangles = 1 << 22;

int32_t MaxVertices()
{
    int32_t limit = kDefaultMaxVertices;
    // The minimum is taken while the value is still unsigned: a limit of 0xFFFFFFFF becomes 65536
    // here, where a cast first would make it -1.
    if (gRenderer.mCurrentDevice != nullptr && gRenderer.mCurrentDevice->mDesc.dwMaxVertexCount > 0)
        limit = static_cast<int32_t>(std::min<DWORD>(gRenderer.mCurrentDevice->mDesc.dwMaxVertexCount,
                                                     kMaxIndexableVertices));
    return limit;
}

bool HasAlphaTexture(const Material* material)
{
    return material != nullptr && material->mTexture != nullptr && material->mTexture->mHasAlpha;
}

// Whether every index of the face names an element of its mesh.
bool FaceIsSound(const Mesh& mesh, const Face& face)
{
    // Positions and records are later reached through these indices without another test, so a
    // face that fails here must stay out of both scans in BuildMaterialList.
    for (int i = 0; i < 3; ++i) {
        const int32_t p = face.GetVertexIndex(i);
        const int32_t r = face.GetNormalIndex(i);
        if (p < 0 || p >= mesh.mPositions.mCount || r < 0 || r >= mesh.mRecords.mCount)
            return false;
    }
    return true;
}

// Packs the pair into one hash key, position in the high half: (2, 5) gives 0x0000000200000005.
// The casts through uint32_t keep a sign from spreading into the other half.
uint64_t KeyOf(int32_t position, int32_t record)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(position)) << 32) | static_cast<uint32_t>(record);
}

// The batches are deleted first and the list emptied after, so no dangling pointer is left for a
// later Clear or the destructor.
void DeleteLists(SinglyLinkedList<TriangleList*>& lists)
{
    for (TriangleList* list : lists)
        delete list;
    lists.RemoveAll();
}

// The field order must match ReadList: material name, vertex count, vertices, triangle count,
// indices. The counts come from the fields but the loops run over the vectors, so both must agree
// or a reader loses its place.
bool WriteList(std::ostream& out, const TriangleList& list)
{
    String name;
    if (list.mMaterial != nullptr)
        name = list.mMaterial->mName;
    name.WriteString(out);
    auto writeI32 = [&](int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        const char bytes[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                               static_cast<char>(u >> 24)};
        out.write(bytes, 4);
    };
    writeI32(list.mVertexCount);
    for (const Vertex& v : list.mVertices)
        WriteVertex(out, v);
    writeI32(list.mTriangleCount);
    for (uint16_t index : list.mTriangles) {
        const char bytes[2] = {static_cast<char>(index), static_cast<char>(index >> 8)};
        out.write(bytes, 2);
    }
    return out.good();
}

bool ReadI32(std::istream& in, int32_t& value)
{
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4))
        return false;
    // The bytes are unsigned so that one above 0x7F does not sign-extend over the others; the
    // lowest byte comes first.
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

// Reads one list; a count beyond the format's bounds, an index past the
// vertices or a short stream fails it.
TriangleList* ReadList(std::istream& in)
{
    String name;
    if (!name.ReadString(in))
        return nullptr;
    auto list = std::make_unique<TriangleList>();
    int32_t vertexCount = 0;
    if (!ReadI32(in, vertexCount) || vertexCount < 0 || vertexCount > kMaxIndexableVertices)
        return nullptr;
    // Vertices are appended as they arrive instead of being sized from the count, so a short
    // stream fails before a large count has cost its memory.
    for (int32_t i = 0; i < vertexCount; ++i) {
        Vertex v;
        if (!ReadVertex(in, v))
            return nullptr;
        list->mVertices.push_back(v);
    }
    int32_t triangleCount = 0;
    if (!ReadI32(in, triangleCount) || triangleCount < 0 || triangleCount > kMaxStoredTriangles)
        return nullptr;
    for (int32_t i = 0; i < triangleCount * 3; ++i) {
        unsigned char bytes[2];
        if (!in.read(reinterpret_cast<char*>(bytes), 2))
            return nullptr;
        const uint16_t index = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
        // With no vertices even index 0 fails, so such a list can only be read with no triangles.
        if (index >= vertexCount)
            return nullptr;
        list->mTriangles.push_back(index);
    }
    list->mVertexCount = vertexCount;
    list->mTriangleCount = triangleCount;
    // The material is looked up only once the whole list has proved readable; a name of length 0
    // leaves the list without one.
    if (name.Length() > 0)
        list->mMaterial = gRenderer.GetMaterial(name, true);
    return list.release();
}

// On failure the lists read so far stay in the container; Read deletes them through Clear.
bool ReadLists(std::istream& in, SinglyLinkedList<TriangleList*>& lists)
{
    int32_t count = 0;
    if (!ReadI32(in, count) || count < 0 || count > kMaxStoredLists)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        TriangleList* list = ReadList(in);
        if (list == nullptr)
            return false;
        lists.PushBack(list);
    }
    return true;
}

} // namespace

TriangleListPart::TriangleListPart()
{
    mKind = kKindTriangleList;
}

TriangleListPart::~TriangleListPart()
{
    DeleteLists(mOpaqueLists);
    DeleteLists(mTransparentLists);
}

// Leaves mBounds and mName alone: Build resets the box itself, and Read takes it from the stream.
void TriangleListPart::Clear()
{
    DeleteLists(mOpaqueLists);
    DeleteLists(mTransparentLists);
    mBuilt = false;
    mBlended = false;
    mColorKeyed = false;
}

// Allocates nothing here; while both link pointers are null, BuildMaterialList records no links.
void TriangleListPart::PrepareLinks(Mesh*) {}

bool TriangleListPart::Build(Mesh* mesh, FaceFilter filter)
{
    Clear();
    mBounds.Reset();
    if (mesh == nullptr)
        return false;
    // Must run before the first BuildMaterialList call, which receives the link pointers this may
    // set.
    PrepareLinks(mesh);
    // One flag per face, shared by the calls below. A negative count is raised to 0 because the
    // cast to size_t would turn it into a huge size.
    std::vector<bool> done(static_cast<size_t>(std::max(mesh->mFaces.mCount, 0)), false);
    for (int32_t i = 0; i < mesh->mFaces.mCount; ++i) {
        Face& face = mesh->mFaces.mData[i];
        // With faces of materials A, B, A, B, face 0 takes faces 0 and 2, face 1 takes 1 and 3,
        // and the loop then passes over the last two as done.
        if (done[i] || !FaceIsSound(*mesh, face) || (filter != nullptr && !filter(mesh, face.mTag)))
            continue;
        Material* material = face.GetMaterial();
        if (material != nullptr && material->mTexture != nullptr && material->mTexture->mTransparent)
            mColorKeyed = true;
        // This must stay the same test as `transparent` in BuildMaterialList: Draw sets up its
        // blend states for the transparent lists only when mBlended is true.
        if (HasAlphaTexture(material) || (material != nullptr && material->mAlpha < 255))
            mBlended = true;
        BuildMaterialList(mesh, material, i, filter, done, mPositionLinks, mRecordLinks);
    }
    mBuilt = true;
    mName = mesh->mName;
    return true;
}

void TriangleListPart::BuildMaterialList(Mesh* mesh, Material* material, int32_t first, FaceFilter filter,
                                         std::vector<bool>& done, VertexLinks* positionVertices,
                                         VertexLinks* recordVertices)
{
    const bool transparent = material != nullptr && (material->mAlpha < 255 || HasAlphaTexture(material));
    // On a device that is not hardware, a double-sided triangle is stored twice, the second time
    // with reversed winding. AddTriangle repeats this test, and the two must agree because the
    // index array is sized from it.
    const bool doubled = material != nullptr && material->mDoubleSided && !gRenderer.CurrentDeviceIsHardware();
    const int32_t maxVertices = MaxVertices();
    // Runs in both the counting and the storing scan, so the filter must give the same answer each
    // time for a face, or the triangle count no longer fits.
    auto takesPart = [&](int32_t f) {
        Face& face = mesh->mFaces.mData[f];
        return !done[f] && FaceIsSound(*mesh, face) && (filter == nullptr || filter(mesh, face.mTag)) &&
               face.GetMaterial() == material;
    };

    int32_t start = first;
    // Each turn makes one batch. A turn that reaches the vertex limit ends early, and the next one
    // goes on after its last face.
    while (start < mesh->mFaces.mCount) {
        std::vector<CornerKey> keys;
        keys.reserve(100);
        std::unordered_map<uint64_t, int32_t> index;
        int32_t triangles = 0;
        int32_t end = mesh->mFaces.mCount - 1;
        bool early = false;
        for (int32_t f = start; f < mesh->mFaces.mCount; ++f) {
            if (!takesPart(f))
                continue;
            Face& face = mesh->mFaces.mData[f];
            triangles += doubled ? 2 : 1;
            for (int corner = 0; corner < 3; ++corner) {
                const int32_t p = face.GetVertexIndex(corner);
                const int32_t r = face.GetNormalIndex(corner);
                // The emplace succeeds only for a pair not yet seen in this batch, so corners with
                // equal position and record share a vertex. Two triangles with pairs (0,0) (1,1)
                // (2,2) and (0,0) (2,2) (3,3) give 4 vertices and 6 indices.
                if (index.emplace(KeyOf(p, r), static_cast<int32_t>(keys.size())).second)
                    keys.push_back(CornerKey{p, r, static_cast<int32_t>(keys.size())});
                // Writes the material's alpha into the mesh's own record, which outlasts this
                // build. It has to happen in this scan, because the vertices copy the record's
                // colour further down.
                if (transparent)
                    mesh->mRecords.mData[r].mColor.SetAlpha(material->mAlpha);
            }
            // A face adds at most 3 vertices. With a limit of 1024 the batch ends at 1021 or more,
            // so it holds at most 1020 before a face and 1023 after it.
            if (static_cast<int32_t>(keys.size()) + 3 >= maxVertices) {
                end = f;
                early = true;
                break;
            }
        }
        // Happens when the previous batch ended early on the last face of this material.
        if (keys.empty())
            break;

        auto* list = new TriangleList();
        list->mVertexCount = static_cast<int32_t>(keys.size());
        list->mVertices.resize(keys.size());
        list->mTriangles.resize(static_cast<size_t>(triangles) * 3);
        list->mTriangleCount = triangles;
        list->mMaterial = material;
        for (size_t k = 0; k < keys.size(); ++k) {
            Vertex& v = list->mVertices[k];
            const Vector3& position = mesh->mPositions.mData[keys[k].mPosition];
            const VertexRecord& record = mesh->mRecords.mData[keys[k].mRecord];
            v.SetPosition(position.x, position.y, position.z);
            v.SetTextureCoords(record.u, record.v);
            v.SetColor(record.mColor);
            // The pointers stay valid because mVertices was given its full size above. The link
            // tables need an entry for each position and record used.
            if (positionVertices != nullptr)
                (*positionVertices)[keys[k].mPosition].push_back(&v);
            if (recordVertices != nullptr)
                (*recordVertices)[keys[k].mRecord].push_back(&v);
            mBounds.ExtendByPoint(position);
        }
        int32_t counter = 0;
        // Repeats the first scan over the same range. A face is marked done only after it is
        // stored, so takesPart still accepts the faces that were counted.
        for (int32_t f = start; f <= end; ++f) {
            if (!takesPart(f))
                continue;
            AddTriangle(list, mesh->mFaces.mData[f], keys, counter);
            done[f] = true;
        }
        if (transparent)
            mTransparentLists.PushBack(list);
        else
            mOpaqueLists.PushBack(list);
        if (!early)
            break;
        start = end + 1;
    }
}

void TriangleListPart::AddTriangle(TriangleList* list, const Face& face, const std::vector<CornerKey>& keys,
                                   int32_t& counter)
{
    int32_t corners[3] = {0, 0, 0};
    for (int corner = 0; corner < 3; ++corner) {
        const int32_t p = face.GetVertexIndex(corner);
        const int32_t r = face.GetNormalIndex(corner);
        // The key's mOutput equals its place in the list's mVertices, which was filled in key
        // order.
        for (const CornerKey& key : keys)
            if (key.mPosition == p && key.mRecord == r) {
                corners[corner] = key.mOutput;
                break;
            }
    }
    auto store = [&](int32_t a, int32_t b, int32_t c) {
        // The counter runs on across calls for one list; this bound keeps writes inside
        // mTriangles. Triangle 4 fills entries 12, 13 and 14.
        if (counter >= list->mTriangleCount)
            return;
        list->mTriangles[static_cast<size_t>(counter) * 3] = static_cast<uint16_t>(a);
        list->mTriangles[static_cast<size_t>(counter) * 3 + 1] = static_cast<uint16_t>(b);
        list->mTriangles[static_cast<size_t>(counter) * 3 + 2] = static_cast<uint16_t>(c);
        ++counter;
    };
    store(corners[0], corners[1], corners[2]);
    const Material* material = list->mMaterial;
    // Swapping the last two corners reverses the winding, so the copy faces the other way.
    if (material != nullptr && material->mDoubleSided && !gRenderer.CurrentDeviceIsHardware())
        store(corners[0], corners[2], corners[1]);
}

// The passes are independent bits, so one call may draw both, opaque first. A list that fails to
// draw is traced and does not stop the rest; the result is true either way.
bool TriangleListPart::Draw(int32_t, int32_t passFlags)
{
    RenderStateCache& states = gRenderer.mRenderStateCache;
    gRenderer.mTexturingOn = mTextured;
    if ((passFlags & kPassOpaque) && mOpaqueLists.mCount > 0) {
        const int32_t colorKey = states.GetValue(RenderStateCache::kColorKeyEnable);
        if (mColorKeyed)
            states.SetColorKeyEnable(0);
        for (TriangleList* list : mOpaqueLists)
            DrawTriangleList(list, list->mMaterial);
        if (mColorKeyed)
            states.SetColorKeyEnable(colorKey);
    }
    if ((passFlags & kPassTransparent) && mTransparentLists.mCount > 0) {
        const int32_t colorKey = states.GetValue(RenderStateCache::kColorKeyEnable);
        if (mColorKeyed)
            states.SetColorKeyEnable(0);
        // The current values are read before anything changes, so that the states can be put back
        // after the lists.
        const int32_t alphaBlend = states.GetValue(RenderStateCache::kAlphaBlendEnable);
        const int32_t sourceBlend = states.GetValue(RenderStateCache::kSourceBlend);
        const int32_t destBlend = states.GetValue(RenderStateCache::kDestBlend);
        const int32_t depthWrite = states.GetValue(RenderStateCache::kZWriteEnable);
        bool depthChanged = false;
        if (mBlended) {
            states.SetAlphaBlendEnable(0);
            states.SetDestBlend(3);
            states.SetSourceBlend(2);
            // depthChanged remembers the choice made here, so the depth state is restored only if
            // this call changed it.
            if (!gRenderer.mKeepDepthWritesForBlended) {
                states.SetZWriteEnable(0);
                depthChanged = true;
            }
        }
        for (TriangleList* list : mTransparentLists)
            DrawTriangleList(list, list->mMaterial);
        if (mBlended) {
            states.SetAlphaBlendEnable(alphaBlend);
            states.SetSourceBlend(sourceBlend);
            states.SetDestBlend(destBlend);
        }
        if (depthChanged)
            states.SetZWriteEnable(depthWrite);
        if (mColorKeyed)
            states.SetColorKeyEnable(colorKey);
    }
    return true;
}

bool TriangleListPart::DrawTriangleList(TriangleList* list, Material* material)
{
    // A list without a material is skipped and counts as success.
    if (material == nullptr || list == nullptr)
        return true;
    RenderStateCache& states = gRenderer.mRenderStateCache;
    const int32_t cullMode = states.GetValue(RenderStateCache::kCullMode);
    if (material->mDoubleSided)
        states.SetCullMode(2);
    if (material->mMipMapped)
        states.SetTextureFilter(3);
    gRenderer.SetMaterial(material);
    const HRESULT hr = gRenderer.DrawIndexedTriangles(list->mVertices.data(), list->mVertexCount,
                                                      list->mTriangles.data(), list->mTriangleCount * 3, 0);
    // The states are set back before the result is checked, so a failed draw leaves them as a good
    // one does.
    if (material->mDoubleSided)
        states.SetCullMode(cullMode);
    if (material->mMipMapped)
        states.SetTextureFilter(1);
    if (FAILED(hr)) {
        RendererTrace("Unable to Draw() the triangle list", hr);
        return false;
    }
    return true;
}

bool TriangleListPart::Read(std::istream& in)
{
    Clear();
    // The order must match Write. Evaluation stops at the first failure, and Clear then drops
    // whatever was read before it.
    if (!ReadLists(in, mOpaqueLists) || !ReadLists(in, mTransparentLists) || !ReadBoundingBox(in, mBounds)) {
        Clear();
        return false;
    }
    // The flags follow from the lists and their materials.
    mBlended = mTransparentLists.mCount > 0;
    for (SinglyLinkedList<TriangleList*>* lists : {&mOpaqueLists, &mTransparentLists})
        for (TriangleList* list : *lists)
            if (list->mMaterial != nullptr && list->mMaterial->mTexture != nullptr &&
                list->mMaterial->mTexture->mTransparent)
                mColorKeyed = true;
    mBuilt = true;
    return true;
}

bool TriangleListPart::Write(std::ostream& out) const
{
    auto writeCount = [&](int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        const char bytes[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                               static_cast<char>(u >> 24)};
        out.write(bytes, 4);
    };
    writeCount(mOpaqueLists.mCount);
    for (const TriangleList* list : mOpaqueLists)
        WriteList(out, *list);
    writeCount(mTransparentLists.mCount);
    for (const TriangleList* list : mTransparentLists)
        WriteList(out, *list);
    WriteBoundingBox(out, mBounds);
    // Stream errors persist, so this one test also covers the WriteList results ignored above.
    return out.good();
}

// Nothing to recompute: the vertex colours were copied from the mesh's records at build time and
// do not depend on lights.
bool TriangleListPart::Relight(::Light&, bool)
{
    return true;
}

bool TriangleListPart::Relight(::Light&)
{
    return true;
}

// Lists keep the pass they were sorted into, and mBlended and mColorKeyed keep their values.
void TriangleListPart::SetMaterial(Material* material)
{
    for (TriangleList* list : mOpaqueLists)
        list->mMaterial = material;
    for (TriangleList* list : mTransparentLists)
        list->mMaterial = material;
}

// Replaces the whole vertex colour, alpha included, and leaves the mesh's records as they are; a
// new Build takes the colours from those again.
void TriangleListPart::SetColor(const Color& color)
{
    for (TriangleList* list : mOpaqueLists)
        for (Vertex& v : list->mVertices)
            v.SetColor(color);
    for (TriangleList* list : mTransparentLists)
        for (Vertex& v : list->mVertices)
            v.SetColor(color);
}
