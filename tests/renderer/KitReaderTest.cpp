// The model kit file reader: header checks, materials, hierarchy, object
// bodies in both index-group forms, mesh sharing between reads, and damaged
// files that must fail whole with one log line.
#include "common/renderer/KitReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "KitTestSupport.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Mesh.h"

namespace {

using namespace kit_test;
using fixtures::KitFile;
using renderer_test::HasLogLine;
using renderer_test::LogLines;

// Builds kits in memory, whole or damaged, writes them to disk and reads them back through a kit
// library, then checks the meshes, hierarchy, attachment points, registrations and log lines that
// come out. gtest makes a new fixture for each test, so mLibrary starts with no meshes and its
// count can be compared with plain numbers. Within one test the reads share that library, and a
// mesh registered by one read can be found by the next. The log lives outside the fixture, so the
// loops that judge it clear it before each read.
class KitReaderTest : public KitFileTest
{
protected:
    struct Result
    {
        bool ok = false;
        std::vector<Mesh*> meshes;
        // Object name to the name of its parent; a root object has "*" as its parent.
        std::map<String, String> hierarchy;
        // One inner list per object, in the order of meshes: parts[i] holds the attachment points
        // of meshes[i].
        std::vector<std::vector<KitPartRecord>> parts;
    };

    // Starts from an empty Result each time, so whatever a test finds in it came from this one
    // read. The path is the program's form with a backslash, as WriteKit returns it.
    Result Read(const std::string& path)
    {
        Result r;
        r.ok = mLibrary.ReadKitFile(path.c_str(), r.meshes, r.hierarchy, r.parts);
        return r;
    }

    std::string InvalidLine(const std::string& path) { return "\"" + path + "\" is NOT a valid .KIT file!"; }

    KitLibrary mLibrary;
};

TEST_F(KitReaderTest, AMinimalKitReadsWithNothingInIt)
{
    const Result r = Read(WriteKit("minimal.kit", fixtures::MinimalKit()));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.meshes.empty());
    EXPECT_TRUE(r.hierarchy.empty());
    EXPECT_TRUE(r.parts.empty());
    // A good read must also be silent, which is what lets the damaged-file tests take a log line
    // as the sign of a refusal.
    EXPECT_TRUE(LogLines().empty());
}

// Each header field is damaged alone in an otherwise good kit, so a refusal can only come from
// that field.
TEST_F(KitReaderTest, HeadersThatDoNotCheckAreLogged)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; each one
        // alters the kit passed to it and no shared state.
        void (*change)(KitFile&);
    } cases[] = {
        {"version", [](KitFile& k) { k.version = 1.0000001f; }},
        {"tag", [](KitFile& k) { k.tag = "kt"; }},
        {"begin", [](KitFile& k) { k.begin = "BeginModel "; }},
    };
    for (const Case& k : cases) {
        KitFile kit = fixtures::TwoObjectKit();
        k.change(kit);
        const std::string path = WriteKit(std::string(k.name) + ".kit", kit);
        // Cleared after the file is written and just before the read, so the line found below
        // belongs to this case and not to the one before.
        LogLines().clear();
        EXPECT_FALSE(Read(path).ok) << k.name;
        EXPECT_TRUE(HasLogLine(InvalidLine(path))) << k.name;
    }
    LogLines().clear();
    EXPECT_FALSE(Read("Models\\absent.kit").ok);
    // For a file that cannot be found the line carries an empty name instead of the path asked
    // for.
    EXPECT_TRUE(HasLogLine(InvalidLine("")));
}

// A wrong chunk type or value also refuses the file but writes no log line, unlike a bad header or
// damaged data. Callers have just the return value to tell them.
TEST_F(KitReaderTest, ChunksOfAnotherKindFailQuietly)
{
    struct Case
    {
        const char* name;
        void (*change)(KitFile&);
    } cases[] = {
        {"materials type", [](KitFile& k) { k.materialsType = 9; }},
        {"materials value", [](KitFile& k) { k.materialsValue = 0; }},
        {"material type", [](KitFile& k) { k.materials[1].chunkType = 3; }},
        {"hierarchy type", [](KitFile& k) { k.hierarchyType = 26; }},
        {"hierarchy value", [](KitFile& k) { k.hierarchyValue = 0; }},
        {"objects type", [](KitFile& k) { k.objectsType = 6; }},
        {"objects value", [](KitFile& k) { k.objectsValue = 0; }},
    };
    for (const Case& k : cases) {
        KitFile kit = fixtures::TwoObjectKit();
        k.change(kit);
        LogLines().clear();
        // The count is compared before and after each read, so a refused kit may not leave a mesh
        // behind even when an earlier part of the file was good.
        const size_t meshesBefore = static_cast<size_t>(mLibrary.mCount);
        EXPECT_FALSE(Read(WriteKit("quiet.kit", kit)).ok) << k.name;
        EXPECT_TRUE(LogLines().empty()) << k.name;
        EXPECT_EQ(static_cast<size_t>(mLibrary.mCount), meshesBefore);
    }
}

// Follows one object from file to mesh, then the hierarchy and attachment lists that come back
// beside the meshes.
TEST_F(KitReaderTest, ObjectsBecomeMeshesWithTheirAttachmentPoints)
{
    KitFile kit = fixtures::TwoObjectKit();
    // One channel above the range, one below and one inside it: 300, -5 and 17 become 255, 0 and
    // 17, or 0xFF, 0x00 and 0x11, which gives 0xFFFF0011 below.
    kit.objects[0].records[0].rgb = {300, -5, 17};
    const std::string path = WriteKit("tank.kit", kit);
    const Result r = Read(path);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.meshes.size(), 2u);
    const Mesh& hull = *r.meshes[0];
    EXPECT_EQ(hull.mName, "Hull");
    EXPECT_EQ(hull.mPositions.mCount, 8);
    // A box has 8 corners but 24 records, four for each of its six sides, so a face corner needs
    // one index for its position and another for its record. The 12 faces are two triangles per
    // side.
    EXPECT_EQ(hull.mRecords.mCount, 24);
    EXPECT_EQ(hull.mFaces.mCount, 12);
    EXPECT_EQ(hull.mBounds.mMin, Vector3(-2, -1, -0.5f));
    EXPECT_EQ(hull.mBounds.mMax, Vector3(2, 1, 0.5f));
    // Channels clamp to 0..255; alpha is opaque.
    EXPECT_EQ(hull.mRecords.mData[0].mColor.mValue, 0xFFFF0011u);
    const Face& face = hull.mFaces.mData[5];
    EXPECT_EQ(face.mOwner, &hull);
    // The tag is the face's place in the file's face list.
    EXPECT_EQ(face.mTag, 5);
    EXPECT_EQ(face.GetVertexIndex(1), kit.objects[0].faces[5].positions[1]);
    // The normal index of a corner selects an entry of mRecords, which holds the colour as well.
    EXPECT_EQ(face.GetNormalIndex(2), kit.objects[0].faces[5].records[2]);
    EXPECT_EQ(face.mNormal, Vector3(kit.objects[0].faces[5].normal[0], kit.objects[0].faces[5].normal[1],
                                    kit.objects[0].faces[5].normal[2]));
    // All twelve faces name material 0: the mesh lists it once.
    EXPECT_EQ(hull.mMaterials.mCount, 1);
    // An index into the mesh's own mMaterials, not into the file's material list. The two happen
    // to agree here because material 0 is the first one used.
    EXPECT_EQ(face.mMaterialIndex, 0);

    EXPECT_EQ(r.hierarchy.at("Hull"), "*");
    EXPECT_EQ(r.hierarchy.at("Turret"), "Hull");
    ASSERT_EQ(r.parts.size(), 2u);
    ASSERT_EQ(r.parts[0].size(), 2u);
    EXPECT_EQ(r.parts[0][0].mName, "Turret");
    EXPECT_EQ(r.parts[0][0].mPosition, Vector3(1, 0, 1));
    // The position is given twice, by itself and as the translation of the transform, and both
    // must agree.
    EXPECT_EQ(r.parts[0][0].mTransform.mT, Vector3(1, 0, 1));
    // The owner is the object that carries the attachment point, so Hull owns the point named
    // Turret, in line with the hierarchy above.
    EXPECT_EQ(r.parts[0][0].mOwnerName, "Hull");
    EXPECT_EQ(r.parts[1][0].mName, "Muzzle");
    EXPECT_EQ(r.parts[1][0].mOwnerName, "Turret");
}

// Five records cover the ways a texture name is taken: a plain file, three spellings of no
// texture, and a path that climbs out of the installation folder.
TEST_F(KitReaderTest, MaterialRecordsBecomeLibraryMaterials)
{
    KitFile kit = fixtures::MinimalKit();
    fixtures::KitMaterialRecord textured;
    textured.texture = "Camo.BMP";
    textured.illumination = 0.5f;
    textured.opacity = 0.5f;
    textured.diffuse = {10, 20, 30};
    textured.doubleSided = 1;
    fixtures::KitMaterialRecord none = fixtures::MakeFlatMaterial({40, 50, 60});
    none.texture = "NONE";
    none.illumination = 0.75f;
    fixtures::KitMaterialRecord null = fixtures::MakeFlatMaterial({70, 80, 90});
    null.texture = "Null";
    fixtures::KitMaterialRecord empty = fixtures::MakeFlatMaterial({1, 2, 3});
    empty.texture = "";
    fixtures::KitMaterialRecord escaping;
    escaping.texture = "..\\..\\Secret\\Grass.bmp";
    kit.materials = {textured, none, null, empty, escaping};
    fixtures::KitObject box = fixtures::MakeBoxObject("Box", {0, 0, 0}, {1, 1, 1}, 0);
    // A mesh lists just the materials its faces use, in order of first use. Cycling through 0 to 4
    // uses all five in file order, so mMaterials.mData[i] below is file material i.
    for (size_t i = 0; i < box.faces.size(); ++i)
        box.faces[i].material = static_cast<int32_t>(i % 5);
    kit.objects.push_back(box);
    kit.hierarchy = {{"Box", "*"}};

    // Taken before the read, since the textured material gets the next serial number.
    const int32_t counter = gRenderer.mMaterialLibrary->mSerialCounter;
    const Result r = Read(WriteKit("materials.kit", kit));
    ASSERT_TRUE(r.ok);
    const Mesh& mesh = *r.meshes[0];
    ASSERT_EQ(mesh.mMaterials.mCount, 5);
    const Material* camo = mesh.mMaterials.mData[0];
    EXPECT_EQ(camo->mName, "camo.bmp");
    EXPECT_EQ(camo->mSerialNumber, counter + 1);
    EXPECT_FLOAT_EQ(camo->mIllumination, 0.5f);
    // Opacity 0.5 gives 127.5, cut down to 127 or 0x7F. The same alpha leads the diffuse colour,
    // followed by 10, 20, 30 as 0A, 14, 1E.
    EXPECT_EQ(camo->mAlpha, 127);
    EXPECT_TRUE(camo->mDoubleSided);
    EXPECT_EQ(camo->GetDiffuseColor().mValue, 0x7F0A141Eu);
    // "none", "null" and "" in any case: the shared flat material of the
    // diffuse colour, its illumination ignored.
    const Color flat[3] = {Color(0xFF28323Cu), Color(0xFF46505Au), Color(0xFF010203u)};
    for (int i = 0; i < 3; ++i) {
        // Compares pointers, not colours: the mesh must hold the very material the renderer hands
        // out for that colour. The offset of 1 skips the textured material.
        EXPECT_EQ(mesh.mMaterials.mData[i + 1], gRenderer.GetColorMaterial(flat[i])) << i;
        EXPECT_FLOAT_EQ(mesh.mMaterials.mData[i + 1]->mIllumination, 0.0f);
    }
    // A texture name that would leave the installation is cut to its file name.
    EXPECT_EQ(mesh.mMaterials.mData[4]->mName, "grass.bmp");
}

// A face may name a material the file does not have without failing the read, in contrast to
// position and record indices, where a bad value refuses the whole file.
TEST_F(KitReaderTest, FaceMaterialsOutsideTheFileGiveNoMaterial)
{
    KitFile kit = fixtures::TwoObjectKit();
    kit.objects[0].faces[0].material = -1;
    kit.objects[0].faces[1].material = 2; // M: one past the file's materials
    kit.objects[0].faces[2].material = 1;
    const Result r = Read(WriteKit("nomaterial.kit", kit));
    ASSERT_TRUE(r.ok);
    const Mesh& hull = *r.meshes[0];
    EXPECT_EQ(hull.mFaces.mData[0].mMaterialIndex, -1);
    EXPECT_EQ(hull.mFaces.mData[1].mMaterialIndex, -1);
    // Materials are listed in order of first use.
    EXPECT_EQ(hull.mFaces.mData[2].mMaterialIndex, 0);
    // Face 2 names file material 1 first and so gets mesh index 0; face 3 still names file
    // material 0, which comes second and gets mesh index 1. Faces 0 and 1 add nothing to the list.
    EXPECT_EQ(hull.mFaces.mData[3].mMaterialIndex, 1);
    // Drawn with the flat material of its corner-0 colour.
    const Color corner0 = hull.mRecords.mData[hull.mFaces.mData[0].GetNormalIndex(0)].mColor;
    EXPECT_EQ(hull.mFaces.mData[0].GetMaterial(), gRenderer.GetColorMaterial(corner0));
}

// The object version is optional, and groups are written in a form that depends on it. Whatever
// the form, the reader has to stop exactly where the attachments begin.
TEST_F(KitReaderTest, IndexGroupsFollowTheObjectVersion)
{
    struct Case
    {
        std::optional<int32_t> version;
    } cases[] = {{std::nullopt}, {0}, {1}, {2}};
    for (const Case& k : cases) {
        KitFile kit = fixtures::MinimalKit();
        // Material -1 gives the faces no material, so this kit needs no material records.
        fixtures::KitObject o = fixtures::MakeBoxObject("Box", {0, 0, 0}, {1, 1, 1}, -1);
        o.version = k.version;
        o.versionWords = {77, 88};
        fixtures::KitIndexGroup group;
        group.name = "wheels";
        group.skipped = {9, 9, 9};
        // Indices are 32 bits wide here but kept as 16: 0x12345 loses its top digit and becomes
        // 0x2345, and -1 becomes 0xFFFF.
        group.indices = {1, 0x12345, -1};
        group.number = 42;
        group.trailer = "end";
        o.groups = {group, group};
        // Attachments come after the groups, so a group read too long or too short would spoil
        // this name or fail the read.
        o.attachments.push_back(fixtures::MakeAttachment("Exhaust", {0, 0, 2}));
        kit.objects.push_back(o);
        const Result r = Read(WriteKit("groups.kit", kit));
        const int version = k.version.value_or(0);
        ASSERT_TRUE(r.ok) << version;
        const Mesh& mesh = *r.meshes[0];
        ASSERT_EQ(mesh.mGroups.mCount, 2) << version;
        const MaterialIndexGroup& g = mesh.mGroups.mData[1];
        EXPECT_EQ(g.mName, "wheels");
        EXPECT_TRUE(g.mValid);
        EXPECT_EQ(g.mOwner, &mesh);
        EXPECT_EQ(g.mNumber, 42);
        ASSERT_EQ(g.mIndices.mCount, 3);
        EXPECT_EQ(g.mIndices.mData[1], 0x2345);
        EXPECT_EQ(g.mIndices.mData[2], 0xFFFF);
        // What follows the groups is in place.
        ASSERT_EQ(r.parts[0].size(), 1u) << version;
        EXPECT_EQ(r.parts[0][0].mName, "Exhaust");
    }
}

// Meshes are registered under the kit path and object name, and a later read of the same path
// returns the registered ones.
TEST_F(KitReaderTest, ASecondReadSharesTheMeshes)
{
    const std::string path = WriteKit("shared.kit", fixtures::TwoObjectKit());
    const Result first = Read(path);
    ASSERT_TRUE(first.ok);
    const int32_t registered = mLibrary.mCount;
    EXPECT_EQ(registered, 2);
    EXPECT_EQ(mLibrary.FindMesh(PathName((path + ":Hull").c_str())), first.meshes[0]);
    PathName turretKey((path + ":Turret").c_str());
    // The second object's key ends in an extra byte of value 1, while the first object's key is
    // just path, colon and name. A lookup without that byte would not be using the key checked
    // here.
    turretKey += '\x01';
    EXPECT_EQ(mLibrary.FindMesh(turretKey), first.meshes[1]);
    const Result second = Read(path);
    ASSERT_TRUE(second.ok);
    // Equal vectors of pointers: the same Mesh objects, not equal copies. The attachment lists, by
    // contrast, are filled again on each read.
    EXPECT_EQ(second.meshes, first.meshes);
    EXPECT_EQ(mLibrary.mCount, registered);
    EXPECT_EQ(second.parts.size(), 2u);
}

// Cuts the file at each length from 0 to one byte short of whole, so even the last byte must be
// needed for a successful read. The reader is called on memory directly, which spares a file per
// cut.
TEST_F(KitReaderTest, EveryCutOfAFileFailsWhole)
{
    const std::vector<uint8_t> bytes = fixtures::BuildKit(fixtures::TwoObjectKit());
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<uint8_t> cut = fixtures::Truncated(bytes, n);
        Result r;
        KitReader reader(mLibrary);
        ASSERT_FALSE(reader.Read(cut.data(), cut.size(), "cut.kit", "cut.kit", r.meshes, r.hierarchy, r.parts)) << n;
        EXPECT_TRUE(r.meshes.empty());
        EXPECT_TRUE(r.parts.empty());
        // Many cuts fall after the first object is complete. A mesh registered on the way must be
        // taken out again on failure, or a later read would be handed a mesh from a damaged file.
        EXPECT_EQ(mLibrary.mCount, 0) << "a mesh of a damaged file stayed registered, cut at " << n;
    }
    // The uncut bytes still read well with the same library, so the failures above came from the
    // cuts and left nothing that blocks a good file.
    EXPECT_TRUE(Read(WriteBytes("whole.kit", bytes)).ok);
}

// The count fields are set apart from the data that follows, so a count can promise more than the
// file holds. The reader has to refuse it before trusting it for an allocation or a loop.
TEST_F(KitReaderTest, CountsAndIndicesBeyondTheDataFailTheRead)
{
    struct Case
    {
        const char* name;
        void (*change)(KitFile&);
    } cases[] = {
        {"huge position count", [](KitFile& k) { k.objects[1].positionCount = 0x7FFFFFFF; }},
        {"huge record count", [](KitFile& k) { k.objects[1].recordCount = 100000000; }},
        {"huge face count", [](KitFile& k) { k.objects[0].faceCount = 0x10000000; }},
        {"huge group count", [](KitFile& k) { k.objects[0].groupCount = 0x7FFFFFF0; }},
        {"negative attachment count", [](KitFile& k) { k.objects[0].attachmentCount = -1; }},
        {"huge object count", [](KitFile& k) { k.objectCount = 0x40000000; }},
        {"huge material count", [](KitFile& k) { k.materialCount = 0x7FFFFFFF; }},
        {"huge pair count", [](KitFile& k) { k.pairCount = 0x20000000; }},
        {"position index past the end", [](KitFile& k) { k.objects[0].faces[3].positions[2] = 8; }},
        {"negative position index", [](KitFile& k) { k.objects[0].faces[0].positions[0] = -1; }},
        {"record index past the end", [](KitFile& k) { k.objects[1].faces[11].records[1] = 24; }},
        {"no positions but faces", [](KitFile& k) { k.objects[1].positionCount = -3; }},
    };
    for (const Case& k : cases) {
        KitFile kit = fixtures::TwoObjectKit();
        k.change(kit);
        std::vector<uint8_t> bytes = fixtures::BuildKit(kit);
        const std::string path = WriteBytes("damaged.kit", bytes);
        LogLines().clear();
        const Result r = Read(path);
        EXPECT_FALSE(r.ok) << k.name;
        EXPECT_TRUE(HasLogLine(InvalidLine(path))) << k.name;
        // Cases that damage objects[1] leave the first object intact, so a count of 0 also shows
        // that its mesh was not kept.
        EXPECT_EQ(mLibrary.mCount, 0) << k.name;
    }
}

} // namespace
