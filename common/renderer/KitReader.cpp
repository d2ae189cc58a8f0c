/*
 * Parses the bytes of a kit file into meshes, child-to-parent names and attachment points. Read
 * takes the blocks strictly in order: signature, materials, hierarchy, objects. The materials have
 * to come first because faces refer to them by index. All fields pass through Cursor, which
 * returns false when the bytes run out, and the helpers hand that failure up to Read. New meshes
 * reach the scene, and results the caller's containers, only after the last object has been read,
 * so a failed read leaves those containers as they were.
 */
#include "common/renderer/KitReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/renderer/Color.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Scene.h"
#include "core/LogStream.h"
#include "core/PathName.h"

namespace {

// Smallest stored sizes, to bound every count by the bytes left.
constexpr size_t kPositionSize = 12;
// A normal, three floats and three colour integers: 12 + 12 + 12.
constexpr size_t kRecordSize = 36;
// Six indices, a normal, a tag and a material index: 24 + 12 + 4 + 4.
constexpr size_t kFaceSize = 44;
// Six 4-byte fields, with both strings empty; the extra list in versions other than 1 only adds to
// this.
constexpr size_t kGroupSize = 24;
// An integer, an empty name and five vectors: 4 + 4 + 60.
constexpr size_t kAttachmentSize = 68;
// Two empty strings, each just its 4-byte length.
constexpr size_t kPairSize = 8;
// Header 12, empty texture name 4, three 4-byte fields 12, three colours 36, power 4 and a flag
// byte 1.
constexpr size_t kMaterialSize = 69;
// A header without version, 12 bytes, and five zero counts: positions, records, faces, groups and
// attachments.
constexpr size_t kObjectSize = 32;

// Little-endian fields over the file's bytes; nothing is read past the end.
class Cursor
{
public:
    Cursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    // Cannot wrap below zero, because each read tests it before moving mPos, which therefore never
    // passes mSize.
    size_t Remaining() const { return mSize - mPos; }

    bool I32(int32_t& value)
    {
        if (Remaining() < 4)
            return false;
        uint32_t u = 0;
        // Shifting the bytes together works on any host byte order and needs no alignment; 2C 01
        // 00 00 gives 300.
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(mData[mPos + i]) << (8 * i);
        mPos += 4;
        value = static_cast<int32_t>(u);
        return true;
    }
    bool F32(float& value)
    {
        int32_t bits = 0;
        if (!I32(bits))
            return false;
        // Copies the bits instead of converting the number: 0x3F800000 becomes 1.0.
        std::memcpy(&value, &bits, 4);
        return true;
    }
    bool U8(uint8_t& value)
    {
        if (Remaining() < 1)
            return false;
        value = mData[mPos++];
        return true;
    }
    bool Skip(size_t bytes)
    {
        if (Remaining() < bytes)
            return false;
        mPos += bytes;
        return true;
    }
    // A byte count, then the bytes: the text up to the first zero byte.
    bool Str(String& text)
    {
        int32_t count = 0;
        if (!I32(count) || count < 0 || static_cast<size_t>(count) > Remaining())
            return false;
        const char* bytes = reinterpret_cast<const char*>(mData + mPos);
        const size_t length = static_cast<size_t>(std::find(bytes, bytes + count, '\0') - bytes);
        text = std::string(bytes, length).c_str();
        // Advances by the stored count, not by the text's length: 8 bytes holding "body", a zero
        // and three more give "body" and still move on by 8.
        mPos += static_cast<size_t>(count);
        return true;
    }
    bool Vec3(Vector3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
    // A count for records of at least recordSize bytes; negative counts
    // read nothing.
    bool Count(int32_t& count, size_t recordSize)
    {
        if (!I32(count))
            return false;
        if (count < 0)
            count = 0;
        // Dividing avoids the overflow that multiplying a huge count could cause. With 100 bytes
        // left, at most 2 faces of 44 bytes are accepted, so callers can size their arrays by the
        // count.
        return static_cast<size_t>(count) <= Remaining() / recordSize;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

struct ChunkHeader
{
    int32_t value = 0;
    int32_t type = 0;
    int32_t version = 0;
    String name;
};

// The name "Version" marks a longer form, in which a version number and then the real name follow.
// Otherwise the string just read is the name and the version stays 0.
bool ReadChunkHeader(Cursor& in, ChunkHeader& header)
{
    if (!in.I32(header.value) || !in.I32(header.type) || !in.Str(header.name))
        return false;
    header.version = 0;
    if (header.name == "Version")
        return in.I32(header.version) && in.Str(header.name);
    return true;
}

uint8_t Channel(int32_t value)
{
    return static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
}

// Opacity 0..1 as an alpha byte, truncated; out-of-range values clamp.
uint8_t AlphaOf(float opacity)
{
    const float scaled = opacity * 255.0f;
    // An opacity of 0.5 scales to 127.5 and ends as 127. The negated test also sends NaN to 0,
    // keeping it away from the cast below, where it would be undefined.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(scaled);
}

bool ReadRgb(Cursor& in, uint8_t rgb[3])
{
    for (int i = 0; i < 3; ++i) {
        int32_t v = 0;
        if (!in.I32(v))
            return false;
        rgb[i] = Channel(v);
    }
    return true;
}

// A texture name from the file that would leave the installation is cut to
// its file name.
String ContainedTextureName(const String& name)
{
    const char* text = name;
    if (text == nullptr || KitReader::StaysInside(text))
        return name;
    const std::string s(text);
    // "..\shared\hull.tga" is cut to "hull.tga".
    const size_t cut = s.find_last_of("\\/:");
    return String(s.substr(cut + 1).c_str());
}

void LogInvalid(const String& foundPath)
{
    gLogStream << "\"" << (static_cast<const char*>(foundPath) ? static_cast<const char*>(foundPath) : "")
               << "\" is NOT a valid .KIT file!" << "\n";
    gLogStream.Flush();
}

enum class Outcome
{
    Ok,
    Damaged,  // logged as not a valid file
    Refused   // a chunk or material the reader does not accept: no message
};

} // namespace

KitReader::KitReader(Scene& scene) : mMaterials(1), mScene(scene) {}

// Refuses null, a leading separator of either kind, a colon anywhere and a ".." segment; an empty
// name passes.
bool KitReader::StaysInside(const char* name)
{
    if (name == nullptr)
        return false;
    const std::string s(name);
    if (!s.empty() && (s.front() == '\\' || s.front() == '/'))
        return false;
    if (s.find(':') != std::string::npos)
        return false;
    // Segments are compared whole, so "a..b" passes while "a/../b" does not.
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = s.size();
        if (end - start == 2 && s.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

KitReader::~KitReader() = default;

namespace {

// One material record into a material of the library (or a refusal).
Outcome ReadMaterial(Cursor& in, Material*& result)
{
    ChunkHeader header;
    if (!ReadChunkHeader(in, header))
        return Outcome::Damaged;
    if (header.type != 2)
        return Outcome::Refused;
    String texture;
    float opacity = 0.0f;
    float illumination = 0.0f;
    int32_t unused = 0;
    uint8_t ambient[3], diffuse[3], specular[3];
    float power = 0.0f;
    uint8_t doubleSided = 0;
    if (!in.Str(texture) || !in.F32(opacity) || !in.F32(illumination) || !in.I32(unused) || !ReadRgb(in, ambient) ||
        !ReadRgb(in, diffuse) || !ReadRgb(in, specular) || !in.F32(power) || !in.U8(doubleSided))
        return Outcome::Damaged;
    // Lower-cased before the tests below, so that "None" or "NULL" in a file also counts as no
    // texture.
    texture.ToLower();
    texture = ContainedTextureName(texture);
    Material* material = nullptr;
    const bool flat = texture.Length() == 0 || texture == "none" || texture == "null";
    if (!flat) {
        material = gRenderer.GetMaterial(texture, true);
        if (material == nullptr)
            return Outcome::Refused;
        material->mName = texture;
        if (gRenderer.mMaterialLibrary != nullptr)
            material->mSerialNumber = ++gRenderer.mMaterialLibrary->mSerialCounter;
        // Only a positive value is written; with 0 the material keeps the illumination it has. A
        // name with "none" anywhere in it is passed over too.
        if (std::strstr(texture, "none") == nullptr && illumination > 0.0f)
            material->mIllumination = illumination;
    } else {
        // Without a texture the diffuse colour picks the material, at full alpha; the file's
        // opacity is applied further down.
        Color colour;
        colour.Set(diffuse[0], diffuse[1], diffuse[2], 255);
        material = gRenderer.GetColorMaterial(colour);
        if (material == nullptr)
            return Outcome::Refused;
    }
    const uint8_t alpha = AlphaOf(opacity);
    material->SetAmbient(ambient[0], ambient[1], ambient[2], alpha);
    material->SetDiffuse(diffuse[0], diffuse[1], diffuse[2], alpha);
    material->SetSpecular(specular[0], specular[1], specular[2], alpha);
    material->mAlpha = alpha;
    material->SetPower(power);
    material->mDoubleSided = doubleSided != 0;
    material->Update();
    result = material;
    return Outcome::Ok;
}

// The body of one object into the mesh: positions, vertex records, faces,
// index groups. Every index is checked against its array.
bool ReadBody(Cursor& in, int32_t version, Mesh& mesh, const DynamicArray<Material*>& materials)
{
    // Versioned bodies begin with 8 bytes that are not used. Unless they are skipped, the position
    // count would be read from the wrong place.
    if (version > 0 && !in.Skip(8))
        return false;

    int32_t positions = 0;
    if (!in.Count(positions, kPositionSize) || !mesh.mPositions.Resize(positions))
        return false;
    for (int32_t i = 0; i < positions; ++i)
        if (!in.Vec3(mesh.mPositions.mData[i]))
            return false;

    int32_t records = 0;
    if (!in.Count(records, kRecordSize) || !mesh.mRecords.Resize(records))
        return false;
    for (int32_t i = 0; i < records; ++i) {
        VertexRecord& r = mesh.mRecords.mData[i];
        float unusedW = 0.0f;
        uint8_t rgb[3];
        if (!in.Vec3(r.mNormal) || !in.F32(r.u) || !in.F32(r.v) || !in.F32(unusedW) || !ReadRgb(in, rgb))
            return false;
        // Packed from the top byte down as opaque alpha, red, green and blue: 255, 128, 0 gives
        // 0xFFFF8000.
        r.mColor.mValue = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
    }

    int32_t faces = 0;
    if (!in.Count(faces, kFaceSize) || !mesh.mFaces.Resize(faces))
        return false;
    for (int32_t i = 0; i < faces; ++i) {
        Face& f = mesh.mFaces.mData[i];
        // Each corner has two separate indices, p into the positions and r into the vertex
        // records. One outside its array fails the whole body.
        int32_t p[3], r[3], material = 0;
        for (int32_t& v : p)
            if (!in.I32(v) || v < 0 || v >= positions)
                return false;
        for (int32_t& v : r)
            if (!in.I32(v) || v < 0 || v >= records)
                return false;
        if (!in.Vec3(f.mNormal) || !in.I32(f.mTag) || !in.I32(material))
            return false;
        f.mOwner = &mesh;
        f.SetVertexIndices(p[0], p[1], p[2]);
        f.SetNormalIndices(r[0], r[1], r[2]);
        // The file numbers materials across the whole kit, whereas a face refers to its own mesh's
        // list, so the index is translated. One outside the kit's list becomes -1 and does not
        // fail the file.
        f.mMaterialIndex = material >= 0 && material < materials.mCount
                               ? mesh.FindOrAddMaterial(materials.mData[material])
                               : -1;
    }

    int32_t groups = 0;
    if (!in.Count(groups, kGroupSize) || !mesh.mGroups.Resize(groups))
        return false;
    for (int32_t i = 0; i < groups; ++i) {
        MaterialIndexGroup& g = mesh.mGroups.mData[i];
        int32_t unused = 0;
        String name;
        if (!in.I32(unused) || !in.Str(name))
            return false;
        // Version 1 bodies lack this list. Its contents are not used, but it must be passed over
        // to reach the indices.
        if (version != 1) {
            int32_t skipped = 0;
            if (!in.Count(skipped, 4) || !in.Skip(static_cast<size_t>(skipped) * 4))
                return false;
        }
        int32_t indices = 0;
        if (!in.Count(indices, 4))
            return false;
        g.Reset(name, indices);
        for (int32_t k = 0; k < indices; ++k) {
            int32_t index = 0;
            if (!in.I32(index))
                return false;
            g.SetIndex(k, static_cast<uint16_t>(static_cast<uint32_t>(index) & 0xFFFFu));
        }
        String trailer;
        if (!in.I32(g.mNumber) || !in.Str(trailer) || !in.I32(unused))
            return false;
        g.mOwner = &mesh;
    }
    return true;
}

bool ReadAttachments(Cursor& in, const String& owner, std::vector<KitPartRecord>& records)
{
    int32_t stored = 0;
    if (!in.I32(stored))
        return false;
    // The count is unsigned: a negative one is a huge one.
    const uint32_t count = static_cast<uint32_t>(stored);
    // Count would turn a negative number into 0; here a stored -1 becomes 4294967295 and fails the
    // file. The test has to come before reserve, which would otherwise ask for that many records.
    if (count > in.Remaining() / kAttachmentSize)
        return false;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t unused = 0;
        String name;
        Vector3 position;
        Transform transform;
        if (!in.I32(unused) || !in.Str(name) || !in.Vec3(position) || !in.Vec3(transform.mX) ||
            !in.Vec3(transform.mY) || !in.Vec3(transform.mZ) || !in.Vec3(transform.mT))
            return false;
        records.emplace_back(name, position, transform, owner);
    }
    return true;
}

} // namespace

bool KitReader::Read(const uint8_t* data, size_t size, const String& fileName, const String& foundPath,
                     std::vector<Mesh*>& meshes, std::map<String, String>& hierarchy,
                     std::vector<std::vector<KitPartRecord>>& partLists)
{
    Cursor in(data, size);
    String tag;
    float version = 0.0f;
    String begin;
    if (!in.Str(tag) || tag != "KT" || !in.F32(version) || version != 1.0f || !in.Str(begin) ||
        begin != "BeginModel") {
        LogInvalid(foundPath);
        return false;
    }

    ChunkHeader header;
    int32_t materialCount = 0;
    if (!ReadChunkHeader(in, header)) {
        LogInvalid(foundPath);
        return false;
    }
    // A block of another type, or one with value 0, ends the read without a log line; only damaged
    // data is reported.
    if (header.type != 8 || header.value == 0)
        return false;
    if (!in.Count(materialCount, kMaterialSize)) {
        LogInvalid(foundPath);
        return false;
    }
    // Emptied first, so that a reader used for a second file does not resolve face indices to the
    // first file's materials.
    mMaterials.Resize(0);
    for (int32_t i = 0; i < materialCount; ++i) {
        Material* material = nullptr;
        const Outcome outcome = ReadMaterial(in, material);
        if (outcome == Outcome::Damaged)
            LogInvalid(foundPath);
        if (outcome != Outcome::Ok)
            return false;
        mMaterials.At(i) = material;
    }

    // The hierarchy header has no version form.
    int32_t value = 0, type = 0, pairs = 0;
    String name;
    if (!in.I32(value) || !in.I32(type) || !in.Str(name)) {
        LogInvalid(foundPath);
        return false;
    }
    if (type != 27 || value == 0)
        return false;
    std::map<String, String> parents;
    if (!in.Count(pairs, kPairSize)) {
        LogInvalid(foundPath);
        return false;
    }
    for (int32_t i = 0; i < pairs; ++i) {
        String child, parent;
        if (!in.Str(child) || !in.Str(parent)) {
            LogInvalid(foundPath);
            return false;
        }
        // When a child is listed twice, emplace keeps its first parent.
        parents.emplace(child, parent);
    }

    if (!ReadChunkHeader(in, header)) {
        LogInvalid(foundPath);
        return false;
    }
    if (header.type != 7 || header.value == 0)
        return false;
    int32_t objects = 0;
    if (!in.Count(objects, kObjectSize)) {
        LogInvalid(foundPath);
        return false;
    }

    // New meshes join the scene only once the whole file has been read.
    std::vector<std::pair<PathName, Mesh*>> made;
    std::vector<Mesh*> found;
    std::vector<std::vector<KitPartRecord>> lists;
    // Failures inside the object loop leave through here, because the scene does not own the new
    // meshes yet and they would leak. Meshes found in the scene are not in made and stay
    // untouched.
    auto fail = [&]() {
        for (auto& [key, mesh] : made)
            delete mesh;
        LogInvalid(foundPath);
        return false;
    };
    for (int32_t i = 0; i < objects; ++i) {
        ChunkHeader object;
        if (!ReadChunkHeader(in, object))
            return fail();
        PathName key = fileName + ":" + object.name;
        // The object's position keeps objects of the same name apart: "body" at index 65 of
        // "tank.kit" gets an 'A' after "tank.kit:body". The value wraps at 256, so equal names 256
        // places apart share a key and therefore a mesh.
        key += static_cast<char>(i % 256);
        Mesh* shared = mScene.FindMesh(key);
        for (auto& [madeKey, mesh] : made)
            if (shared == nullptr && madeKey == key)
                shared = mesh;
        // The body is parsed even when a shared mesh exists, since only parsing it brings the
        // cursor to the attachment points that follow. The new mesh is then thrown away.
        Mesh* mesh = new Mesh();
        if (!ReadBody(in, object.version, *mesh, mMaterials)) {
            delete mesh;
            return fail();
        }
        if (shared != nullptr) {
            delete mesh;
            mesh = shared;
        } else {
            mesh->mName = object.name;
            mesh->ComputeBounds();
            made.emplace_back(key, mesh);
        }
        found.push_back(mesh);
        // Added for each object, even one without points, so that lists and found correspond by
        // index.
        lists.emplace_back();
        if (!ReadAttachments(in, object.name, lists.back()))
            return fail();
    }

    // No check follows that could still refuse the file, so the new meshes can now pass to the
    // scene. Shared ones already there are not added again.
    for (auto& [key, mesh] : made)
        mScene.AddMesh(key, mesh);
    meshes.insert(meshes.end(), found.begin(), found.end());
    for (auto& list : lists)
        partLists.push_back(std::move(list));
    // A child name already in the caller's map keeps the parent it has.
    for (auto& [child, parent] : parents)
        hierarchy.emplace(child, parent);
    return true;
}
