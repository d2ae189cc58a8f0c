// Vertices, faces and meshes: normals, smoothing, materials and the
// vertex's stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "DrawTestSupport.h"
#include "common/renderer/Face.h"
#include "common/renderer/MaterialIndexGroup.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Vertex.h"

namespace {

// Radians in one degree: multiplying turns degrees into radians, and Angle divides by it to go
// back.
constexpr float kDegree = 3.14159265f / 180.0f;

// Two triangles sharing the edge from position 0 to position 1 along x,
// with a fold of `angle` degrees between their normals; each face has its
// own records.
void TwoFaces(Mesh& mesh, float angle)
{
    mesh.SetVertexPositionXYZ(0, 0.0f, 0.0f, 0.0f);
    mesh.SetVertexPositionXYZ(1, 1.0f, 0.0f, 0.0f);
    mesh.SetVertexPositionXYZ(2, 0.0f, 1.0f, 0.0f);
    const float a = angle * kDegree;
    // Position 3 swings around the x axis. The faces' normals are (0, 0, 1) and (0, sin a, cos a),
    // which lie exactly a apart; at 0 degrees the point is (0.5, -1, 0) and both faces lie in the
    // plane z = 0.
    mesh.SetVertexPositionXYZ(3, 0.5f, -std::cos(a), std::sin(a));
    Face& first = mesh.GetFace(0);
    first.mOwner = &mesh;
    first.SetVertexIndices(0, 1, 2);
    first.SetNormalIndices(0, 1, 2);
    Face& second = mesh.GetFace(1);
    second.mOwner = &mesh;
    // The shared edge runs from 1 to 0 here and from 0 to 1 in the first face. This keeps both
    // faces wound the same way; with the edge in the same direction the normals would be opposed
    // at angle 0.
    second.SetVertexIndices(1, 0, 3);
    // Position 0 is served by records 0 and 4, position 1 by records 1 and 3. No record is shared,
    // so any blending between the faces has to come from their common positions.
    second.SetNormalIndices(3, 4, 5);
    // Asks for the highest record the faces name, so that records 0 to 5 exist before any normals
    // are written to them.
    mesh.GetVertexRecord(5);
    // Face normals and bounds depend on the positions set above, so both are brought up to date
    // before a test calls CalculateVertexNormals.
    mesh.CalculateFaceNormals();
    mesh.ComputeBounds();
}

float Angle(const Vector3& a, const Vector3& b)
{
    // Expects unit vectors. Rounding can push the dot product of two equal ones slightly past 1,
    // where acos returns NaN, hence the clamp.
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.Dot(b)))) / kDegree;
}

} // namespace

TEST(Mesh, FacesUnderSixtyDegreesApartAreSmoothed)
{
    {
        Mesh mesh;
        TwoFaces(mesh, 59.0f);
        // Checks the fold itself first, so that a wrong set-up is not mistaken for a smoothing
        // error.
        EXPECT_NEAR(Angle(mesh.GetFace(0).mNormal, mesh.GetFace(1).mNormal), 59.0f, 0.05f);
        mesh.CalculateVertexNormals();
        // Records on the shared edge get both normals: half way between.
        EXPECT_NEAR(Angle(mesh.GetVertexRecord(0).mNormal, mesh.GetFace(0).mNormal), 29.5f, 0.1f);
        // Record 4 is the second face's own record at position 0. It must reach the same half-way
        // normal as record 0: 59 / 2 = 29.5 degrees from either face.
        EXPECT_NEAR(Angle(mesh.GetVertexRecord(4).mNormal, mesh.GetFace(1).mNormal), 29.5f, 0.1f);
        // Records off the edge keep their face's normal.
        EXPECT_NEAR(Angle(mesh.GetVertexRecord(2).mNormal, mesh.GetFace(0).mNormal), 0.0f, 0.1f);
    }
    {
        Mesh mesh;
        // 59 and 61 enclose the limit from both sides. Exactly 60 is not tried, as rounding would
        // decide the outcome there.
        TwoFaces(mesh, 61.0f);
        mesh.CalculateVertexNormals();
        EXPECT_NEAR(Angle(mesh.GetVertexRecord(0).mNormal, mesh.GetFace(0).mNormal), 0.0f, 0.1f);
        EXPECT_NEAR(Angle(mesh.GetVertexRecord(4).mNormal, mesh.GetFace(1).mNormal), 0.0f, 0.1f);
    }
}

TEST(Mesh, CoplanarFacesAndASharedRecordSmoothTogether)
{
    Mesh mesh;
    TwoFaces(mesh, 0.0f);
    // Both faces name record 0 at position 0: it collects both normals.
    mesh.GetFace(1).SetNormalIndices(3, 0, 5);
    mesh.GetVertexRecord(6);   // referenced by no face
    mesh.CalculateVertexNormals();
    const Vector3& n = mesh.GetVertexRecord(0).mNormal;
    EXPECT_NEAR(n.Dot(mesh.GetFace(0).mNormal), 1.0f, 1e-3f);
    // Two equal unit normals add up to length 2, so a length of 1 shows that the sum was
    // normalised.
    EXPECT_NEAR(std::sqrt(n.Dot(n)), 1.0f, 1e-3f);
    const Vector3& unused = mesh.GetVertexRecord(6).mNormal;
    // Nothing was added to this record. Dividing by its zero length would give NaN, so it has to
    // stay a plain zero vector.
    EXPECT_EQ(unused.x, 0.0f);
    EXPECT_EQ(unused.y, 0.0f);
    EXPECT_EQ(unused.z, 0.0f);
    // The mesh is flat in z: every face lands in slice 0 there and still
    // smooths (the normal is the face normal, not zero).
    EXPECT_NEAR(mesh.GetVertexRecord(3).mNormal.z, 1.0f, 1e-3f);
}

TEST(Mesh, BadRecordAndPositionIndicesAreSkipped)
{
    Mesh mesh;
    TwoFaces(mesh, 30.0f);
    // Only records 0 to 5 and positions 0 to 3 were set up, so -1, 99 and the position 1234 below
    // are all out of range; record 4 remains valid.
    mesh.GetFace(1).SetNormalIndices(-1, 4, 99);
    mesh.GetFace(1).mPositionIndices[2] = 1234;
    const int records = mesh.mRecords.mCount;
    mesh.CalculateVertexNormals();
    // An unchanged count shows that smoothing does not create the records it fails to find;
    // growing up to index 99 would show here.
    EXPECT_EQ(mesh.mRecords.mCount, records);
}

TEST(Mesh, MaterialListDoesNotGrowOnLookup)
{
    Mesh mesh;
    // Made-up addresses are enough because the mesh only stores and compares these pointers.
    // Nothing in this test may dereference them.
    auto* a = reinterpret_cast<Material*>(0x10);
    auto* b = reinterpret_cast<Material*>(0x20);
    EXPECT_EQ(mesh.GetMaterial(-1), nullptr);
    EXPECT_EQ(mesh.GetMaterial(0), nullptr);
    EXPECT_EQ(mesh.mMaterials.mCount, 0);
    EXPECT_EQ(mesh.FindOrAddMaterial(a), 0);
    EXPECT_EQ(mesh.FindOrAddMaterial(b), 1);
    // A material already in the list gives back its old index, so a second request for the first
    // one returns 0 and adds nothing.
    EXPECT_EQ(mesh.FindOrAddMaterial(a), 0);
    EXPECT_EQ(mesh.GetMaterial(1), b);
    EXPECT_EQ(mesh.GetMaterial(2), nullptr);
    EXPECT_EQ(mesh.mMaterials.mCount, 2);
    Face& face = mesh.GetFace(0);
    face.mOwner = &mesh;
    // The face stores an index into its owner's list, not the pointer, so mOwner has to be set
    // before SetMaterial and GetMaterial are used. Material b is already entry 1, so no third
    // entry appears.
    face.SetMaterial(b);
    EXPECT_EQ(face.mMaterialIndex, 1);
    EXPECT_EQ(face.GetMaterial(), b);
    EXPECT_EQ(mesh.AddVertexPosition(Vector3(1, 2, 3)), 0);
    EXPECT_EQ(mesh.AddVertexPosition(Vector3(4, 5, 6)), 1);
}

TEST(Mesh, DefaultsOfFacesRecordsAndGroups)
{
    Face face;
    // -1 stands for "none" in a face's tag, material and indices, which keeps an unset corner
    // distinct from the valid index 0.
    EXPECT_EQ(face.mTag, -1);
    EXPECT_EQ(face.mMaterialIndex, -1);
    EXPECT_EQ(face.GetVertexIndex(2), -1);
    EXPECT_EQ(face.GetNormalIndex(0), -1);
    EXPECT_EQ(face.mNormal.z, 1.0f);
    VertexRecord record;
    // Opaque grey: alpha 255 and 100 (0x64) in each colour channel.
    EXPECT_EQ(record.mColor, Color(0xFF646464u));
    EXPECT_EQ(record.mPassStamp, 0);

    MaterialIndexGroup group;
    EXPECT_EQ(std::string(group.mName), "unnamed");
    EXPECT_FALSE(group.mValid);
    group.Reset("wheels", 5);
    EXPECT_TRUE(group.mValid);
    EXPECT_EQ(group.mIndices.mCount, 5);
    group.SetIndex(7, 42);
    // Writing past the end extends the list just far enough: index 7 needs 8 entries where Reset
    // had made 5.
    EXPECT_EQ(group.mIndices.mCount, 8);
    MaterialIndexGroup copy = group;
    copy.SetIndex(0, 9);
    // The copy owns its indices, so its 9 at entry 0 does not reach the group. The 0 found here is
    // also what Reset put there.
    EXPECT_EQ(group.mIndices.mData[0], 0);
    EXPECT_EQ(copy.mIndices.mData[7], 42);
    group.Reset("none", -4);
    // A negative count gives an empty list.
    EXPECT_EQ(group.mIndices.mCount, 0);
    group.Invalidate();
    EXPECT_FALSE(group.mValid);
}

TEST(Vertex, ConstructionClearAndStoredForm)
{
    Vertex v;
    EXPECT_EQ(v.color, kColorBlack);
    EXPECT_EQ(v.specular, kColorBlack);
    EXPECT_EQ(v.x, 0.0f);
    v.Clear();
    // Clear writes 0 to the whole colour, alpha byte included, whereas the constructor sets
    // kColorBlack.
    EXPECT_EQ(v.color, Color(0u));

    v.SetPosition(1.5f, -2.0f, 3.25f);
    v.SetColor(Color(0x80112233u));
    v.SetSpecular(Color(0x44556677u));
    v.SetTextureCoords(0.25f, 0.75f);
    v.SetReserved(-7);
    v.SetAlpha(0x10);
    // Alpha is the top byte, so SetAlpha turns 0x80112233 into 0x10112233 and leaves the other
    // three bytes alone.
    EXPECT_EQ(v.GetColorValue(), Color(0x10112233u));
    std::stringstream stream;
    WriteVertex(stream, v);
    // Seven fields of 4 bytes: x, y, z, the two colours, u and v. The reserved field is not
    // written; with it the size would be 32.
    EXPECT_EQ(stream.str().size(), 28u);
    EXPECT_EQ(static_cast<uint8_t>(stream.str()[12]), 0x33);   // colour, little-endian
    Vertex back;
    // A value that differs from the -7 in v, so the check below can tell that reading leaves the
    // reserved field as it was.
    back.SetReserved(99);
    ReadVertex(stream, back);
    EXPECT_EQ(back.x, 1.5f);
    EXPECT_EQ(back.y, -2.0f);
    EXPECT_EQ(back.z, 3.25f);
    EXPECT_EQ(back.color, v.color);
    EXPECT_EQ(back.specular, v.specular);
    EXPECT_EQ(back.GetTextureCoords().x, 0.25f);
    EXPECT_EQ(back.v, 0.75f);
    EXPECT_EQ(back.reserved, 99u);

    // A short record changes nothing.
    std::stringstream shortRecord(std::string(20, '\x01'));
    Vertex untouched;
    ReadVertex(shortRecord, untouched);
    EXPECT_TRUE(shortRecord.fail());
    // The 20 bytes hold a complete, non-zero x. It still reads 0, so ReadVertex must have the
    // whole 28-byte record before it changes the vertex.
    EXPECT_EQ(untouched.x, 0.0f);
}

namespace {

// The colour material comes from the global gRenderer, so tests of this fixture run on a started
// renderer. The base class's SetUp goes first, then Start.
class FaceMaterialTest : public draw_test::ReadyRendererTest
{
protected:
    void SetUp() override
    {
        ReadyRendererTest::SetUp();
        Start();
    }
};

} // namespace

TEST_F(FaceMaterialTest, AFaceWithoutMaterialShowsItsCornerColour)
{
    Mesh mesh;
    Face& face = mesh.GetFace(0);
    face.mOwner = &mesh;
    face.SetVertexIndices(0, 1, 2);
    // All three corners name record 0, so the expected colour is the same whichever corner the
    // face takes it from.
    face.SetNormalIndices(0, 0, 0);
    mesh.GetVertexRecord(0).mColor = Color(0xFF0A141Eu);
    Material* material = face.GetMaterial();
    ASSERT_NE(material, nullptr);
    // Comparing pointers shows that the renderer hands out one material per colour: asking again
    // for 0xFF0A141E returns the same object.
    EXPECT_EQ(material, gRenderer.GetColorMaterial(Color(0xFF0A141Eu)));
    // The substitute is not entered in the mesh's own list, so drawing a bare face leaves the
    // material indices alone.
    EXPECT_EQ(mesh.mMaterials.mCount, 0);
}
