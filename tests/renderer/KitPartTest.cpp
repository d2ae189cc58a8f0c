// Triangle-list parts: per-material batching, double-sided faces, the split
// at the device's vertex limit, passes and the render states around them,
// relighting, gamma, fading, and the stored form.
#include "common/renderer/LitTriangleListPart.h"

#include <gtest/gtest.h>

#include <sstream>

#include "FontTestSupport.h"
#include "common/renderer/DirectionalLight.h"
#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"

namespace {

using namespace kit_test;

// What the renderer's lit-draw hook saw: the vertices of each draw and the
// cached render states in force.
struct DrawSeen
{
    std::vector<Vertex> vertices;
    int32_t alphaBlend, sourceBlend, destBlend, zWrite, cull, colorKey, filter;
};

// RecordDraw is a free function without access to the fixture, so the draws are gathered in one
// list shared by all tests. SetUp empties it, and tests clear it again between draws they want to
// count separately.
std::vector<DrawSeen>& Seen()
{
    static std::vector<DrawSeen> seen;
    return seen;
}

// Installed as the renderer's hook before each lit draw. The pointer must refer to count Vertex
// objects. They are copied, so later changes to a list do not alter what was recorded, and the
// states are read while the draw's own settings are still in force.
void RecordDraw(void* vertices, int count)
{
    const RenderStateCache& s = gRenderer.mRenderStateCache;
    DrawSeen d;
    d.vertices.assign(static_cast<Vertex*>(vertices), static_cast<Vertex*>(vertices) + count);
    d.alphaBlend = s.GetValue(RenderStateCache::kAlphaBlendEnable);
    d.sourceBlend = s.GetValue(RenderStateCache::kSourceBlend);
    d.destBlend = s.GetValue(RenderStateCache::kDestBlend);
    d.zWrite = s.GetValue(RenderStateCache::kZWriteEnable);
    d.cull = s.GetValue(RenderStateCache::kCullMode);
    d.colorKey = s.GetValue(RenderStateCache::kColorKeyEnable);
    d.filter = s.GetValue(RenderStateCache::kTextureFilter);
    Seen().push_back(d);
}

// Tests here change the global renderer's current device, so its vertex limit and hardware flag
// are saved in SetUp and put back in TearDown. Otherwise a limit of 30 or a switched flag would
// carry over into later tests.
class KitPartTest : public RunningRendererTest
{
protected:
    void SetUp() override
    {
        RunningRendererTest::SetUp();
        Seen().clear();
        gRenderer.mBeforeLitDraw = RecordDraw;
        mSavedMaxVertices = gRenderer.mCurrentDevice->mDesc.dwMaxVertexCount;
        mSavedHardware = gRenderer.mCurrentDevice->mIsHardware;
    }
    void TearDown() override
    {
        // The hook and device fields are put back before the base TearDown, in the reverse order
        // of SetUp, because these lines still go through the current device.
        gRenderer.mBeforeLitDraw = nullptr;
        gRenderer.mCurrentDevice->mDesc.dwMaxVertexCount = mSavedMaxVertices;
        gRenderer.mCurrentDevice->mIsHardware = mSavedHardware;
        RunningRendererTest::TearDown();
    }

    // The material comes from the renderer, and tests do not delete it. Transparency is set
    // through mAlpha while the colour itself stays at 255. Alpha and sidedness are written on each
    // call, but other fields are not, so a test that changes those puts them back itself.
    Material* Flat(uint8_t r, uint8_t g, uint8_t b, int alpha = 255, bool doubleSided = false)
    {
        Color c;
        c.Set(r, g, b, 255);
        Material* m = gRenderer.GetColorMaterial(c);
        m->mAlpha = alpha;
        m->mDoubleSided = doubleSided;
        return m;
    }

    // count separate triangles side by side, each with its own three
    // positions and records; faces alternate between the materials given.
    void FillTriangles(Mesh& mesh, int count, const std::vector<Material*>& materials)
    {
        for (int t = 0; t < count; ++t) {
            for (int k = 0; k < 3; ++k) {
                const int i = t * 3 + k;
                // Triangle t has its corners at (t, 0), (t + 1, 0) and (t, 1), so the x of a
                // vertex tells which triangle it came from, and n triangles extend to (n, 1, 0).
                mesh.SetVertexPosition(i, Vector3(static_cast<float>(t) + (k == 1), static_cast<float>(k == 2), 0));
                VertexRecord& r = mesh.GetVertexRecord(i);
                r.u = 0.25f * k;
                r.v = 0.5f;
                r.mNormal = Vector3(0, 0, 1);
                r.mColor = Color(0xFF102030u);
            }
            Face& f = mesh.GetFace(t);
            f.mOwner = &mesh;
            // The tag is the face's number, which is what a face filter passed to Build receives.
            f.mTag = t;
            f.SetVertexIndices(t * 3, t * 3 + 1, t * 3 + 2);
            f.SetNormalIndices(t * 3, t * 3 + 1, t * 3 + 2);
            // Materials are dealt out in turn: with two of them, faces 0 and 2 take the first and
            // faces 1 and 3 the second.
            f.SetMaterial(materials[static_cast<size_t>(t) % materials.size()]);
        }
        mesh.ComputeBounds();
    }

    static std::vector<int> Triangles(const TriangleList& list)
    {
        return std::vector<int>(list.mTriangles.begin(), list.mTriangles.end());
    }

    DWORD mSavedMaxVertices = 0;
    bool mSavedHardware = false;
};

TEST_F(KitPartTest, TransparentMaterialsGetTheirOwnLists)
{
    Mesh mesh;
    Material* solid = Flat(200, 0, 0);
    Material* glass = Flat(0, 0, 200, 128);
    FillTriangles(mesh, 4, {solid, glass});
    LitTriangleListPart part;
    ASSERT_TRUE(part.Build(&mesh, nullptr));
    EXPECT_TRUE(part.mBuilt);
    EXPECT_TRUE(part.mBlended);
    ASSERT_EQ(part.mOpaqueLists.mCount, 1);
    ASSERT_EQ(part.mTransparentLists.mCount, 1);
    const TriangleList& opaque = *part.mOpaqueLists.mHead->mValue;
    EXPECT_EQ(opaque.mMaterial, solid);
    EXPECT_EQ(opaque.mVertexCount, 6);
    // Faces 0 and 2 end up here. Indices count within the list, so face 2's corners 6 to 8 of the
    // mesh become 3 to 5.
    EXPECT_EQ(Triangles(opaque), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(opaque.mVertices[1].x, 1.0f);
    EXPECT_EQ(opaque.mVertices[1].u, 0.25f);
    EXPECT_EQ(opaque.mVertices[1].color.mValue, 0xFF102030u);
    // The transparent list's records took the material's alpha, in the
    // mesh too.
    EXPECT_EQ(mesh.mRecords.mData[3].mColor.Alpha(), 128);
    EXPECT_EQ(mesh.mRecords.mData[0].mColor.Alpha(), 255);
    EXPECT_EQ(part.mTransparentLists.mHead->mValue->mVertices[0].color.Alpha(), 128);
    EXPECT_EQ(part.mBounds.mMax, Vector3(4, 1, 0));
}

// Corners are merged when both position and record agree. The second face reuses corners 1 and 2
// and adds corner 3, so six corners need four vertices. The per-position and per-record tables
// then hold one entry for a shared corner, not one per face.
TEST_F(KitPartTest, SharedCornersBecomeOneVertex)
{
    // Two faces over the same four corners (a quad).
    Mesh mesh;
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i gives x and bit 1 gives y: (0, 0), (1, 0), (0, 1), (1, 1).
        mesh.SetVertexPosition(i, Vector3(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0));
        mesh.GetVertexRecord(i).mColor = Color(0xFF808080u);
    }
    Material* m = Flat(1, 2, 3);
    for (int t = 0; t < 2; ++t) {
        Face& f = mesh.GetFace(t);
        f.mOwner = &mesh;
        if (t == 0) {
            f.SetVertexIndices(0, 1, 2);
            f.SetNormalIndices(0, 1, 2);
        } else {
            f.SetVertexIndices(1, 3, 2);
            f.SetNormalIndices(1, 3, 2);
        }
        f.SetMaterial(m);
    }
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    const TriangleList& list = *part.mOpaqueLists.mHead->mValue;
    EXPECT_EQ(list.mVertexCount, 4);
    EXPECT_EQ(Triangles(list), (std::vector<int>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(part.mPositionVertices[1].size(), 1u);
    EXPECT_EQ(part.mRecordVertices[2].size(), 1u);
}

TEST_F(KitPartTest, DoubleSidedFacesDependOnTheDevice)
{
    Mesh mesh;
    FillTriangles(mesh, 1, {Flat(9, 9, 9, 255, true)});
    {
        // Not a hardware device: the reversed winding is added.
        gRenderer.mCurrentDevice->mIsHardware = false;
        LitTriangleListPart part;
        part.Build(&mesh, nullptr);
        const TriangleList& list = *part.mOpaqueLists.mHead->mValue;
        EXPECT_EQ(list.mTriangleCount, 2);
        EXPECT_EQ(Triangles(list), (std::vector<int>{0, 1, 2, 0, 2, 1}));
    }
    {
        // On a hardware device the face is stored once, and Draw turns culling off for the list
        // instead of adding a reversed copy.
        gRenderer.mCurrentDevice->mIsHardware = true;
        LitTriangleListPart part;
        part.Build(&mesh, nullptr);
        const TriangleList& list = *part.mOpaqueLists.mHead->mValue;
        EXPECT_EQ(list.mTriangleCount, 1);
        // A start value other than 2 makes both the change during the draw and the return to 1
        // visible.
        gRenderer.mRenderStateCache.SetCullMode(1);
        part.Draw(0, 3);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].cull, 2); // culling off while the list is drawn
        EXPECT_EQ(gRenderer.mRenderStateCache.GetValue(RenderStateCache::kCullMode), 1);
    }
}

TEST_F(KitPartTest, BatchesStayBelowTheDeviceVertexLimit)
{
    // The 14 separate triangles have 42 corners, so one list cannot hold them under this limit. A
    // batch has to stay strictly below it, which is why nine faces fit and not ten.
    gRenderer.mCurrentDevice->mDesc.dwMaxVertexCount = 30;
    Mesh mesh;
    FillTriangles(mesh, 14, {Flat(5, 5, 5)});
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    ASSERT_EQ(part.mOpaqueLists.mCount, 2);
    const TriangleList& first = *part.mOpaqueLists.mHead->mValue;
    const TriangleList& second = *part.mOpaqueLists.mTail->mValue;
    // The first batch ends with the face at which 27 corners + 3 reach 30.
    EXPECT_EQ(first.mVertexCount, 27);
    EXPECT_EQ(first.mTriangleCount, 9);
    EXPECT_EQ(second.mVertexCount, 15);
    EXPECT_EQ(second.mTriangleCount, 5);
    // Face 9 opens the second batch, and its first corner lies at x = 9.
    EXPECT_EQ(second.mVertices[0].x, 9.0f);
    // Indices start again from 0 in each batch. Carried on from the mesh they would run from 27 to
    // 41, past this list's 15 vertices.
    for (int i : Triangles(second))
        EXPECT_LT(i, 15);
}

TEST_F(KitPartTest, TheFaceFilterChoosesFaces)
{
    Mesh mesh;
    FillTriangles(mesh, 6, {Flat(5, 5, 5)});
    LitTriangleListPart part;
    // The filter keeps tags 1, 3 and 5, so the first vertex is that of face 1 at x = 1. Tests that
    // pass null get all faces.
    part.Build(&mesh, [](Mesh*, int32_t tag) { return tag % 2 == 1; });
    const TriangleList& list = *part.mOpaqueLists.mHead->mValue;
    EXPECT_EQ(list.mTriangleCount, 3);
    EXPECT_EQ(list.mVertices[0].x, 1.0f);
}

TEST_F(KitPartTest, PassFlagsChooseTheListsAndStatesAreRestored)
{
    Mesh mesh;
    FillTriangles(mesh, 2, {Flat(200, 0, 0), Flat(0, 200, 0, 100)});
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    RenderStateCache& states = gRenderer.mRenderStateCache;
    // These values differ from the ones the transparent pass sets, apart from the flags' encoding,
    // so a state left unrestored would show up in the comparison below.
    states.SetAlphaBlendEnable(1);
    states.SetSourceBlend(1);
    states.SetDestBlend(1);
    states.SetZWriteEnable(1);
    const int32_t before[4] = {states.GetValue(RenderStateCache::kAlphaBlendEnable),
                               states.GetValue(RenderStateCache::kSourceBlend),
                               states.GetValue(RenderStateCache::kDestBlend),
                               states.GetValue(RenderStateCache::kZWriteEnable)};

    part.Draw(0, ModelPart::kPassOpaque);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].vertices[0].color.Alpha(), 255);
    Seen().clear();
    part.Draw(0, ModelPart::kPassTransparent);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].vertices[0].color.Alpha(), 100);
    // Blending on (0), source alpha (2), inverse source alpha (3), no depth
    // writes (0) while the transparent list is drawn.
    EXPECT_EQ(Seen()[0].alphaBlend, 0);
    EXPECT_EQ(Seen()[0].sourceBlend, 2);
    EXPECT_EQ(Seen()[0].destBlend, 3);
    EXPECT_EQ(Seen()[0].zWrite, 0);
    Seen().clear();
    // With both flags set, the opaque list is drawn before the transparent one, so blended faces
    // mix with what is already behind them.
    part.Draw(0, 3);
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[0].vertices[0].color.Alpha(), 255);
    EXPECT_EQ(Seen()[1].vertices[0].color.Alpha(), 100);
    const int32_t after[4] = {states.GetValue(RenderStateCache::kAlphaBlendEnable),
                              states.GetValue(RenderStateCache::kSourceBlend),
                              states.GetValue(RenderStateCache::kDestBlend),
                              states.GetValue(RenderStateCache::kZWriteEnable)};
    EXPECT_TRUE(std::equal(before, before + 4, after));

    // The renderer can keep depth writes for blended lists.
    Seen().clear();
    // With this flag the draw leaves depth writes at the 1 set above. It belongs to the shared
    // renderer, so it is switched off again straight after the draw.
    gRenderer.mKeepDepthWritesForBlended = true;
    part.Draw(0, ModelPart::kPassTransparent);
    gRenderer.mKeepDepthWritesForBlended = false;
    EXPECT_EQ(Seen()[0].zWrite, 1);
}

TEST_F(KitPartTest, MipMappedMaterialsDrawWithMipFiltering)
{
    Mesh mesh;
    Material* m = Flat(3, 3, 3);
    m->mMipMapped = true;
    FillTriangles(mesh, 1, {m});
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    part.Draw(0, 3);
    // Put back before the ASSERT, which could leave the test early, because the material belongs
    // to the renderer.
    m->mMipMapped = false;
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].filter, 3);
    EXPECT_EQ(gRenderer.mRenderStateCache.GetValue(RenderStateCache::kTextureFilter), 1);
}

TEST_F(KitPartTest, LightingColoursOneVertexPerRecordOncePerPass)
{
    Mesh mesh;
    Material* m = Flat(200, 100, 50);
    FillTriangles(mesh, 2, {m});
    // Both faces share record 0 at corner 0.
    mesh.mFaces.mData[1].SetNormalIndices(0, 4, 5);
    for (int r = 0; r < mesh.mRecords.mCount; ++r)
        mesh.mRecords.mData[r].mColor = Color(0x4D000000u);
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    DirectionalLight light; // travelling down -z onto +z normals
    part.Light(light, true, true);
    // Applied once to record 0 although two faces name it.
    EXPECT_EQ(part.mRecordVertices[0].front()->color.mValue, 0x4DC76331u);
    EXPECT_EQ(mesh.mRecords.mData[0].mColor.mValue, 0x4DC76331u);
    // Only the first vertex of a record is lit; propagation copies it.
    ASSERT_EQ(part.mRecordVertices[0].size(), 2u);
    EXPECT_EQ(part.mRecordVertices[0][1]->color.mValue, 0x4D000000u);
    part.PropagateColors();
    EXPECT_EQ(part.mRecordVertices[0][1]->color.mValue, 0x4DC76331u);

    // Relit without store-back, the mesh keeps its colours.
    part.ClearLighting();
    // Clearing sets the colour back to black and keeps the alpha.
    EXPECT_EQ(part.mRecordVertices[1].front()->color.mValue, 0x4D000000u);
    // With the last argument false the vertex stays black even after ClearLighting. The call
    // further down passes true and does colour it.
    part.Light(light, false, false);
    EXPECT_EQ(part.mRecordVertices[1].front()->color.mValue, 0x4D000000u);

    // A material with illumination 0.5 colours its corners 127 grey.
    m->mIllumination = 0.5f;
    // Half of 255 is 127.5, cut to 127 or 0x7F. All three channels are equal, so the material's
    // own 200, 100, 50 plays no part in the result.
    part.Light(light, false, true);
    m->mIllumination = 0.0f;
    EXPECT_EQ(part.mRecordVertices[1].front()->color.mValue, 0x4D7F7F7Fu);
}

TEST_F(KitPartTest, GammaOfOneChangesNothing)
{
    Mesh mesh;
    FillTriangles(mesh, 1, {Flat(9, 9, 9)});
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    // Runs under the gamma the fixture leaves in force, where the table has to map 0x10, 0x20 and
    // 0x30 to themselves.
    part.ApplyGamma();
    EXPECT_EQ(part.mRecordVertices[0].front()->color.mValue, 0xFF102030u);

    const float savedGamma = gRenderer.mGamma;
    uint8_t savedTable[256];
    // SetGamma rebuilds the renderer's table, so the bytes are kept along with the value and both
    // are written back directly at the end.
    std::copy(gRenderer.mGammaTable, gRenderer.mGammaTable + 256, savedTable);
    gRenderer.SetGamma(2.0f);
    const uint8_t red = gRenderer.mGammaTable[0x10];
    part.ApplyGamma();
    EXPECT_EQ(part.mRecordVertices[0].front()->color.Red(), red);
    EXPECT_EQ(mesh.mRecords.mData[0].mColor.Red(), red);
    // Guards the two checks above: if the table left 0x10 as it was, they would pass without any
    // gamma having been applied.
    EXPECT_NE(red, 0x10);
    gRenderer.mGamma = savedGamma;
    std::copy(savedTable, savedTable + 256, gRenderer.mGammaTable);
}

TEST_F(KitPartTest, FadingSetsTheAlphaOfEveryVertex)
{
    Mesh mesh;
    FillTriangles(mesh, 2, {Flat(9, 9, 9)});
    // Gives record 0 two vertices. SetAlpha has to reach the second one too, with no
    // PropagateColors call afterwards. 40 is 0x28, and red, green and blue stay as they were.
    mesh.mFaces.mData[1].SetNormalIndices(0, 4, 5);
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    part.SetAlpha(40);
    for (TriangleList* list : part.mOpaqueLists)
        for (const Vertex& v : list->mVertices)
            EXPECT_EQ(v.color.mValue, 0x28102030u);
}

TEST_F(KitPartTest, SyncCopiesTheFirstVertexOfEachRecordAndPosition)
{
    Mesh mesh;
    FillTriangles(mesh, 3, {Flat(9, 9, 9)});
    // Position 0 also with record 3; record 0 also at position 6.
    mesh.mFaces.mData[1].SetVertexIndices(0, 4, 5);
    mesh.mFaces.mData[2].SetNormalIndices(0, 7, 8);
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    ASSERT_EQ(part.mPositionVertices[0].size(), 2u);
    ASSERT_EQ(part.mRecordVertices[0].size(), 2u);
    part.mPositionVertices[0][0]->SetPosition(7, 8, 9);
    part.mRecordVertices[0][0]->SetTextureCoords(0.5f, 0.75f);
    part.mRecordVertices[0][0]->SetColor(Color(0x11223344u));
    // Positions are copied among the vertices of one position, texture coordinates and colour
    // among those of one record. A vertex sharing just the record keeps its place, here x = 2 from
    // triangle 2.
    part.SyncVertices();
    const Vertex& samePlace = *part.mPositionVertices[0][1];
    EXPECT_EQ(samePlace.x, 7.0f);
    EXPECT_EQ(samePlace.z, 9.0f);
    const Vertex& sameRecord = *part.mRecordVertices[0][1];
    EXPECT_EQ(sameRecord.u, 0.5f);
    EXPECT_EQ(sameRecord.v, 0.75f);
    EXPECT_EQ(sameRecord.color.mValue, 0x11223344u);
    EXPECT_EQ(sameRecord.x, 2.0f); // its own place
}

TEST_F(KitPartTest, MaterialAndColourReachTheMeshToo)
{
    Mesh mesh;
    // Two materials give two opaque lists, so SetMaterial has to change more than the first list,
    // and the faces in the mesh as well. The mesh must therefore still exist when these setters
    // are called after Build.
    FillTriangles(mesh, 2, {Flat(1, 1, 1), Flat(2, 2, 2)});
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    Material* other = Flat(50, 60, 70);
    part.SetMaterial(other);
    for (TriangleList* list : part.mOpaqueLists)
        EXPECT_EQ(list->mMaterial, other);
    EXPECT_EQ(mesh.mFaces.mData[0].GetMaterial(), other);
    EXPECT_EQ(mesh.mFaces.mData[1].GetMaterial(), other);
    part.SetColor(Color(0xFF0A0B0Cu));
    EXPECT_EQ(mesh.mRecords.mData[4].mColor.mValue, 0xFF0A0B0Cu);
    EXPECT_EQ(part.mOpaqueLists.mHead->mValue->mVertices[2].color.mValue, 0xFF0A0B0Cu);
}

TEST_F(KitPartTest, VertexNormalsAreShownOncePerRecord)
{
    Mesh mesh;
    FillTriangles(mesh, 2, {Flat(1, 1, 1)});
    // Replaces record 3 by record 0, which leaves records 0, 1, 2, 4 and 5 in use among six
    // corners.
    mesh.mFaces.mData[1].SetNormalIndices(0, 4, 5);
    LitTriangleListPart part;
    part.Build(&mesh, nullptr);
    Seen().clear();
    part.DrawVertexNormals(Vector3(0, 0, 0), Quat(), 0, 3);
    // Five distinct records, each a stick of two colours (two lists).
    EXPECT_EQ(Seen().size(), 10u);
    Seen().clear();
    // Limits the display to face 1, whose records 0, 4 and 5 give three sticks of two lists each.
    // The member is static, so it goes back to -1, which sets no limit, before the check.
    LitTriangleListPart::sDebugFace = 1;
    part.DrawVertexNormals(Vector3(0, 0, 0), Quat(), 0, 3);
    LitTriangleListPart::sDebugFace = -1;
    EXPECT_EQ(Seen().size(), 6u);
}

TEST_F(KitPartTest, TheStoredFormRoundTripsAndRefusesDamage)
{
    Mesh mesh;
    FillTriangles(mesh, 3, {Flat(200, 0, 0), Flat(0, 0, 200, 64)});
    LitTriangleListPart built;
    built.Build(&mesh, nullptr);
    // A plain triangle-list part takes the lists over for storing.
    TriangleListPart plain;
    std::stringstream buffer;
    {
        TriangleListPart source;
        source.Build(&mesh, nullptr);
        ASSERT_TRUE(source.Write(buffer));
    }
    const std::string bytes = buffer.str();
    std::istringstream in(bytes);
    ASSERT_TRUE(plain.Read(in));
    ASSERT_EQ(plain.mOpaqueLists.mCount, 1);
    ASSERT_EQ(plain.mTransparentLists.mCount, 1);
    const TriangleList& opaque = *plain.mOpaqueLists.mHead->mValue;
    const TriangleList& original = *built.mOpaqueLists.mHead->mValue;
    // The stored form holds the material's name, and reading finds the very same material again
    // rather than making another.
    EXPECT_EQ(opaque.mMaterial, original.mMaterial);
    EXPECT_EQ(Triangles(opaque), Triangles(original));
    ASSERT_EQ(opaque.mVertexCount, original.mVertexCount);
    EXPECT_EQ(opaque.mVertices[3].x, original.mVertices[3].x);
    EXPECT_EQ(opaque.mVertices[3].color, original.mVertices[3].color);
    EXPECT_EQ(plain.mBounds.mMax, built.mBounds.mMax);
    EXPECT_TRUE(plain.mBlended);

    // Cuts the data at every seventh length, starting with an empty stream. Each shortened form
    // must be refused and must leave no half-read lists in the part.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        std::istringstream cut(bytes.substr(0, n));
        TriangleListPart damaged;
        EXPECT_FALSE(damaged.Read(cut)) << n;
        EXPECT_EQ(damaged.mOpaqueLists.mCount + damaged.mTransparentLists.mCount, 0);
    }
    // An index past the list's vertices.
    std::string bad = bytes;
    // Skips the fields before the first index, among them the material's name with its terminator
    // and six vertices of 28 bytes. A change to what Write stores moves this offset.
    const size_t firstIndex = 4 + 4 + (String(opaque.mMaterial->mName).Length() + 1) + 4 + 28 * 6 + 4;
    // The opaque list has six vertices from faces 0 and 2, so valid indices run from 0 to 5, and 6
    // is the first one Read must refuse.
    bad[firstIndex] = 6;
    std::istringstream badIn(bad);
    TriangleListPart refused;
    EXPECT_FALSE(refused.Read(badIn));
}

} // namespace
