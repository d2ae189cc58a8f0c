/*
 * Reads QVE files: a signature, version and time stamp, then the environment, force setup,
 * elevation layer, object templates, script and object layers. Sections can be read only in file
 * order, so each public read opens the frame, which leaves the file at the elevation layer, and
 * continues from there. Terrain building, material loading and object reading are separate passes
 * over the same file, each loading what it needs and stepping over the rest. Readers return false
 * on a short or invalid section, and the first player-readable reason is kept per thread for
 * LastFault. Whoever receives an open FILE from the frame functions must close it.
 */
#include "terrain/QVEFile.h"

#include <algorithm>
#include <cstring>

#include "app/GameApp.h"
#include "app/RegistryAccess.h"
#include "common/renderer/RendererFiles.h"
#include "core/LogStream.h"
#include "core/Matrix4.h"
#include "core/String.h"
#include "game/Arbiter.h"
#include "game/GameEvents.h"
#include "world/ObjectManager.h"
#include "platform/win32/FileSystem.h"
#include "terrain/Terrain.h"
#include "world/WorldAccess.h"

namespace {

// The first fault of the current read (see QVEFile::LastFault).
thread_local std::string tFault;

// Inner readers run before their callers report, so keeping the first text lets a precise reason,
// such as a bad map size, win over the caller's general "damaged" message. It relies on tFault
// being cleared when a new read starts.
void NoteFault(const std::string& text)
{
    if (tFault.empty())
        tFault = text;
}

// Leaves value untouched on a short read, so callers' initial values survive a failure.
bool ReadInt32(FILE* file, int32_t& value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    // Builds the number from little-endian bytes whatever the host order: 00 01 00 00 gives 256.
    // The bytes are widened to unsigned first because shifting a byte of 128 or more by 24 would
    // overflow a signed int.
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                 (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    return true;
}

} // namespace

// Used for the file's opening mark and again as the closing mark after the force setup, the
// elevation layer, the templates and each object layer, so a reader that consumed the wrong number
// of bytes is caught at the next mark. It logs and notes its own fault, which is why callers pass
// null texts when it fails.
bool QVEFile::CheckSignature(FILE* file)
{
    char signature[4];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature) {
        gLogStream << "*** couldn't read QVE signature!\n";
        gLogStream.Flush();
        NoteFault("the file ends early");
        return false;
    }
    if (std::memcmp(signature, "QVE ", sizeof signature) != 0) {
        gLogStream << ".QVE file signature is incorrect!\n";
        gLogStream.Flush();
        NoteFault("a section's signature is wrong");
        return false;
    }
    return true;
}

// The reference is to the calling thread's own string, which the next read on that thread clears;
// copy it if it must outlast that.
const std::string& QVEFile::LastFault()
{
    return tFault;
}

// Returns 0 for every failure, so a stored stamp of 0 cannot be told from an unreadable file. A
// file that won't open or has another version leaves LastFault empty; only a signature failure
// notes a reason here.
int32_t QVEFile::ReadTimeStamp(const char* name)
{
    tFault.clear();
    if (name == nullptr)
        return 0;
    FILE* file = OpenFileResolved(name, "rb");
    if (file == nullptr)
        return 0;
    int32_t version = 0;
    int32_t stamp = 0;
    // The && order is the file order: each read moves the position for the next, and the stamp is
    // read only once the version matches.
    const bool ok = CheckSignature(file) && ReadInt32(file, version) && version == kVersion && ReadInt32(file, stamp);
    std::fclose(file);
    return ok ? stamp : 0;
}

namespace {

// Bytes from the current position to the end of the file.
int64_t BytesLeft(FILE* file)
{
    // Measures by seeking to the end and back, so the caller's position is kept. A failed
    // measurement gives 0, which makes the size checks below refuse any positive count.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end > here ? end - here : 0;
}

// A fixed-size name: up to the first zero, or the whole array.
bool ReadName(FILE* file, size_t size, std::string& name)
{
    std::string bytes(size, '\0');
    if (std::fread(bytes.data(), 1, size, file) != size)
        return false;
    // A std::string keeps a zero after its last character, so strlen stops even when the field is
    // full: 32 bytes without a zero give a 32-character name.
    name.assign(bytes.c_str(), std::min(std::strlen(bytes.c_str()), size));
    return true;
}

bool ReadMaterials(FILE* file, int32_t count, ElevationLayer& layer)
{
    // A material takes 68 bytes: a 32-byte name, a 4-byte value and a 32-byte texture name.
    // Checking before the resize stops a damaged count from causing a huge allocation, and
    // dividing avoids overflow: with 200 bytes left, 2 materials pass and 3 are refused.
    if (count < 0 || count > BytesLeft(file) / 68)
        return false;
    layer.materials.resize(static_cast<size_t>(count));
    for (ElevationLayer::Material& material : layer.materials)
        if (!ReadName(file, 32, material.name) || !ReadInt32(file, material.value) ||
            !ReadName(file, 32, material.texture) || !IsPlainBaseName(material.texture))
            return false;
    return true;
}

bool ReadTransitions(FILE* file, int32_t count, ElevationLayer& layer)
{
    // Names vary in length, so only the 8 fixed bytes of code and length can be checked for the
    // whole list; each name's length is checked against the remaining bytes in the loop.
    if (count < 0 || count > BytesLeft(file) / 8)
        return false;
    layer.transitions.resize(static_cast<size_t>(count));
    for (ElevationLayer::Transition& transition : layer.transitions) {
        int32_t length = 0;
        if (!ReadInt32(file, transition.code) || !ReadInt32(file, length) || length < 0 ||
            length > QVEFile::kMaxTransitionName || length > BytesLeft(file))
            return false;
        std::string name(static_cast<size_t>(length), '\0');
        if (std::fread(name.data(), 1, name.size(), file) != name.size())
            return false;
        // Cuts the name at its first zero, since the stored length may include padding. A length
        // of 0, or a name starting with a zero, becomes empty and is refused by the next check.
        transition.texture.assign(name.c_str());
        if (!IsPlainBaseName(transition.texture))
            return false;
    }
    return true;
}

} // namespace

// Keeps names read from the file from leading out of the folder they are later joined to.
// Separators and drive colons are refused, as is ".." anywhere, so "a..b" fails too; an empty name
// also fails, and callers that allow one must test for it first.
bool IsPlainBaseName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

bool QVEFile::IsMapSizeAccepted(int32_t first, int32_t second)
{
    return first == second && first >= kMinMapCells && first <= kMaxMapCells;
}

// With keepMap false the material map is stepped over and layer.materialMap stays empty;
// everything else is read and checked the same way. On failure the layer may be partly filled, so
// callers must not use it.
bool QVEFile::ReadElevationLayerData(FILE* file, ElevationLayer& layer, bool keepMap)
{
    layer = ElevationLayer();
    if (!ReadName(file, 256, layer.terrainName) || !ReadInt32(file, layer.firstSize) ||
        !ReadInt32(file, layer.secondSize))
        return false;
    // A layer naming no terrain ends here; its sizes are not a map's.
    if (layer.terrainName.empty()) {
        // This early success leaves the file right after the two sizes: no counts, map or closing
        // signature are read. The extent is 0 unless the sizes would be valid for a map.
        layer.extent = IsMapSizeAccepted(layer.firstSize, layer.secondSize) ? layer.firstSize * kCellUnits : 0;
        return true;
    }
    if (!IsMapSizeAccepted(layer.firstSize, layer.secondSize)) {
        const std::string size = std::to_string(layer.firstSize) + " x " + std::to_string(layer.secondSize);
        gLogStream << "*** elevation layer map size " << size << " is not a square of " << kMinMapCells << " to "
                   << kMaxMapCells << " cells\n";
        gLogStream.Flush();
        NoteFault("its map size " + size + " is not one a terrain can have");
        return false;
    }
    if (!IsPlainBaseName(layer.terrainName))
        return false;
    int32_t materials = 0;
    int32_t transitions = 0;
    if (!ReadInt32(file, materials) || !ReadMaterials(file, materials, layer) || !ReadInt32(file, transitions) ||
        !ReadTransitions(file, transitions, layer))
        return false;
    // Four cells share one byte, so a 256 x 256 map takes 16384 bytes. The product is made in 64
    // bits before dividing.
    const int64_t mapBytes = static_cast<int64_t>(layer.firstSize) * layer.secondSize / 4;
    // Needed for the skipping case as well, because fseek can move past the end of a file without
    // reporting an error.
    if (mapBytes > BytesLeft(file))
        return false;
    if (keepMap) {
        layer.materialMap.resize(static_cast<size_t>(mapBytes));
        if (std::fread(layer.materialMap.data(), 1, layer.materialMap.size(), file) != layer.materialMap.size())
            return false;
    } else if (std::fseek(file, static_cast<long>(mapBytes), SEEK_CUR) != 0) {
        return false;
    }
    if (!CheckSignature(file))
        return false;
    layer.extent = layer.firstSize * kCellUnits;
    return true;
}

// Sets extent only on success, so a caller may pass a live value and keep it when the layer is
// damaged.
bool QVEFile::SkipElevationLayer(FILE* file, int32_t& extent)
{
    ElevationLayer layer;
    if (!ReadElevationLayerData(file, layer, false))
        return false;
    extent = layer.extent;
    for (const ElevationLayer::Material& material : layer.materials) {
        gLogStream << "reading " << material.name << "\n";
        gLogStream.Flush();
    }
    return true;
}

// ---- frame, environment and terrain ------------------------------------------------------

namespace {

// Logs the line, keeps the player's text as the read's fault (unless an
// earlier one was kept) and returns false.
bool FailWith(const char* line, const char* fault = nullptr)
{
    if (line != nullptr)
        gLogStream << line << "\n";
    gLogStream.Flush();
    if (fault != nullptr)
        NoteFault(fault);
    return false;
}

// The environment's texture and sound names must stay in their folders too
// (an empty name is none).
bool EnvironmentNamesArePlain(const EnvironInfo& record)
{
    const size_t offsets[] = {EnvironInfo::kCloudTexture,
                              EnvironInfo::kWaterTextures,
                              EnvironInfo::kWaterTextures + EnvironInfo::kNameBytes,
                              EnvironInfo::kWaterTextures + 2 * EnvironInfo::kNameBytes,
                              EnvironInfo::kAmbientSound,
                              EnvironInfo::kSound1,
                              EnvironInfo::kSound2};
    for (const size_t offset : offsets) {
        const std::string name = record.Name(offset);
        if (!name.empty() && !IsPlainBaseName(name))
            return false;
    }
    return true;
}

} // namespace

// The index is stored between the section name and the raw record, and is handed out only after
// both were read. A null scriptBlockIndex means the caller does not need it.
bool QVEFile::ReadEnvironment(FILE* file, int32_t* scriptBlockIndex, EnvironInfo& record)
{
    std::string sectionName;
    if (!ReadName(file, 32, sectionName))
        return false;
    gLogStream << "reading " << sectionName << "\n";
    gLogStream.Flush();
    int32_t index = 0;
    if (!ReadInt32(file, index) || std::fread(record.bytes.data(), 1, record.bytes.size(), file) != record.bytes.size())
        return false;
    if (scriptBlockIndex != nullptr)
        *scriptBlockIndex = index;
    return true;
}

// On success the file stands at the start of the elevation layer and belongs to the caller; on
// failure it is already closed and null is returned. Every pass must go through here first, since
// this also clears the previous read's fault.
FILE* QVEFile::OpenFrame(const char* name, EnvironInfo& record, int32_t* scriptBlockIndex, bool readForces)
{
    gLogStream << "Reading QVE file " << (name != nullptr ? name : "") << "\n";
    tFault.clear();
    FILE* file = name != nullptr ? OpenFileResolved(name, "rb") : nullptr;
    if (file == nullptr) {
        FailWith((std::string("Cannot open .QVE file ") + (name != nullptr ? name : "")).c_str(),
                 "the file cannot be opened");
        return nullptr;
    }
    const auto fail = [file](const char* line, const char* fault) -> FILE* {
        FailWith(line, fault);
        std::fclose(file);
        return nullptr;
    };
    if (!CheckSignature(file))
        return fail(nullptr, nullptr);
    int32_t version = 0;
    if (!ReadInt32(file, version))
        return fail("*** couldn't read QVE version number.", "the file ends early");
    if (version != kVersion)
        return fail(".QVE file version is incorrect!", "the file is of another version");
    int32_t stamp = 0;
    if (!ReadInt32(file, stamp))
        return fail("*** couldn't read time stamp.", "the file ends early");
    if (!ReadEnvironment(file, scriptBlockIndex, record))
        return fail("*** couldn't read environment info!", "its environment is damaged");
    // The force setup has to be consumed in either case to reach the next section. Reading it
    // fills the world's arbiter and fails when there is none; skipping needs no world.
    const bool forces = readForces ? WorldArbiter() != nullptr && WorldArbiter()->ReadForceSetup(file) : Arbiter::SkipForceSetup(file);
    if (!forces)
        return fail("*** couldn't read game data!", "its forces are damaged");
    if (!CheckSignature(file))
        return fail(nullptr, nullptr);
    return file;
}

// Adds the name check for the passes that hand the environment record to a terrain.
FILE* QVEFile::OpenTerrainFrame(const char* name, EnvironInfo& record)
{
    FILE* file = OpenFrame(name, record, nullptr);
    if (file != nullptr && !EnvironmentNamesArePlain(record)) {
        std::fclose(file);
        FailWith("*** couldn't read environment info!", "its environment is damaged");
        return nullptr;
    }
    return file;
}

// A local terrain folder wins over the CD one. The fallback is not tested for existence: a CDPath
// of "D:" gives "D:\terrain", and a missing folder shows up only when the terrain file is loaded.
std::string QVEFile::TerrainFolder()
{
    if (PathExistsResolved(".\\terrain"))
        return ".\\terrain";
    // An unset or empty CD folder means the current one.
    String cd;
    if (!RegistryAccess::GetString(RegistryAccess::kKey, "CDPath", cd, "") || cd.Length() == 0)
        cd = ".";
    return std::string(static_cast<const char*>(cd)) + "\\terrain";
}

// Always returns four names, the base and its a, b and c variants, with the base standing in for a
// missing variant. If only "grassb.bmp" exists beside "grass.bmp", the result is grass, grass,
// grassb, grass, each with .bmp.
std::vector<std::string> QVEFile::MaterialTextureNames(const std::string& base)
{
    std::vector<std::string> names{base + ".bmp"};
    for (const char variant : {'a', 'b', 'c'}) {
        const std::string candidate = base + variant + ".bmp";
        String found;
        names.push_back(FindRendererFile(found, String(candidate.c_str())) ? candidate : names.front());
    }
    return names;
}

// Needs the material map, so it reads with keepMap true. The caller's terrain is replaced only
// after the load succeeded.
bool QVEFile::ReadElevationLayer(FILE* file, std::unique_ptr<Terrain>& terrain)
{
    ElevationLayer layer;
    if (!ReadElevationLayerData(file, layer, true))
        return false;
    // The terrain needs a quadrant file.
    if (layer.terrainName.empty())
        return false;
    gLogStream << "Initializing terrain engine.\n";
    gLogStream.Flush();
    std::unique_ptr<Terrain> made(new (std::nothrow) Terrain);
    if (made == nullptr)
        return false;
    const size_t mapBytes = layer.materialMap.size();
    std::unique_ptr<uint8_t[]> map(new uint8_t[mapBytes > 0 ? mapBytes : 1]);
    if (mapBytes > 0)
        std::memcpy(map.get(), layer.materialMap.data(), mapBytes);
    const std::string path = TerrainFolder() + "\\" + layer.terrainName;
    // Load returns 0 on success and takes ownership of the map copy. The fault noted here names
    // the path and, being first, outlasts the general one ReadTerrain adds.
    if (made->Load(path.c_str(), std::move(map), mapBytes, static_cast<int32_t>(layer.materials.size())) != 0) {
        NoteFault("the terrain file " + path + " cannot be read");
        return false;
    }
    made->SetView(Vector3(Terrain::kInitialViewPoint, Terrain::kInitialViewPoint, 0.0f), Matrix4());
    terrain = std::move(made);
    return true;
}

// The whole layer is read before the terrain is touched, so a damaged layer leaves its materials
// as they were. A layer without a terrain name is accepted here and sets an empty texture list.
bool QVEFile::ReadMaterialLayer(FILE* file, Terrain& terrain)
{
    ElevationLayer layer;
    if (!ReadElevationLayerData(file, layer, false))
        return false;
    std::vector<std::string> textures;
    for (const ElevationLayer::Material& material : layer.materials) {
        gLogStream << "reading " << material.name << "\n";
        gLogStream.Flush();
        // Four names per material in file order keep the list regular: material 2 has entries 8 to
        // 11.
        for (std::string& name : MaterialTextureNames(material.texture))
            textures.push_back(std::move(name));
    }
    for (const ElevationLayer::Transition& transition : layer.transitions)
        terrain.AddTransitionMaterial(transition.code, transition.texture.c_str());
    terrain.SetGroundMaterials(textures);
    return true;
}

bool QVEFile::ReadTerrain(const char* name, std::unique_ptr<Terrain>& terrain)
{
    EnvironInfo record;
    FILE* file = OpenTerrainFrame(name, record);
    if (file == nullptr)
        return false;
    std::unique_ptr<Terrain> made;
    const bool ok = ReadElevationLayer(file, made);
    std::fclose(file);
    if (!ok)
        return FailWith("*** couldn't read elevation layer!", "its elevation layer is damaged");
    made->SetEnvironmentValues(record);
    terrain = std::move(made);
    return true;
}

bool QVEFile::ReadTerrain(const char* name)
{
    if (gGameApp == nullptr)
        return false;
    std::unique_ptr<Terrain> terrain;
    if (!ReadTerrain(name, terrain))
        return false;
    // The old terrain is deleted only once the new one is complete, so a failed read keeps the
    // current map. gGameApp holds a raw owning pointer, hence the release.
    delete gGameApp->mTerrain;
    gGameApp->mTerrain = terrain.release();
    // The strategic map is built from the terrain just read.
    TheGameEvents().MapRebuilt();
    return true;
}

bool QVEFile::ReadTerrainMaterials(const char* name, Terrain& terrain)
{
    EnvironInfo record;
    FILE* file = OpenTerrainFrame(name, record);
    if (file == nullptr)
        return false;
    const bool ok = ReadMaterialLayer(file, terrain);
    std::fclose(file);
    if (!ok)
        return FailWith("*** couldn't read elevation layer!", "its elevation layer is damaged");
    // Runs after the materials are set, and only when the layer was read in full.
    terrain.ApplyEnvironment(record);
    return true;
}

bool QVEFile::ReadTerrainMaterials(const char* name)
{
    if (gGameApp == nullptr || gGameApp->mTerrain == nullptr)
        return false;
    if (!ReadTerrainMaterials(name, *gGameApp->mTerrain))
        return false;
    TheGameEvents().MapMaterialsRead();
    return true;
}

// Reads into the live world as it goes: forces first, then the map extent, templates, script and
// instances. A failure partway does not roll back the steps already done, so a false result means
// the world may be partly filled.
bool QVEFile::ReadObjects(const char* name, bool readScript, bool readLayers)
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr || WorldArbiter() == nullptr)
        return FailWith("*** no world to read the mission's objects into");
    EnvironInfo record;
    int32_t scriptBlock = 0;
    FILE* file = OpenFrame(name, record, &scriptBlock, true);
    if (file == nullptr)
        return false;
    const auto fail = [file](const char* line, const char* fault) {
        FailWith(line, fault);
        std::fclose(file);
        return false;
    };
    // The templates and instances below are mirrored against the extent.
    if (!SkipElevationLayer(file, objects->mMapExtent))
        return fail("*** couldn't read elevation layer!", "its elevation layer is damaged");
    gLogStream << "Reading QVE templates...\n";
    gLogStream.Flush();
    if (!objects->ReadTemplates(file))
        return fail("*** error reading templates", "its object templates are damaged");
    if (!CheckSignature(file))
        return fail(nullptr, nullptr);
    gLogStream << "Reading QVE layers...\n";
    gLogStream.Flush();
    // Script loading needs the block index that the environment section supplied through
    // OpenFrame. No log line is given here, only the player's text.
    if (readScript && !WorldArbiter()->mScriptVM.Load(file, scriptBlock))
        return fail(nullptr, "its mission script is damaged");
    if (readLayers) {
        int32_t layers = 0;
        if (!ReadInt32(file, layers))
            return fail("*** error reading numlayers from QVE file", "the file ends early");
        // Each layer is a 256-byte name, which is read only to move past it, then its instances
        // and a closing signature. A count of zero or less reads no layers and still succeeds.
        for (int32_t i = 0; i < layers; ++i) {
            std::string layerName;
            if (!ReadName(file, 256, layerName))
                return fail(nullptr, "the file ends early");
            if (!objects->ReadInstances(file))
                return fail("*** error reading instances", "its object layers are damaged");
            if (!CheckSignature(file))
                return fail(nullptr, nullptr);
        }
    }
    std::fclose(file);
    return true;
}
