#include "terrain/QVEFile.h"

#include <algorithm>
#include <cstring>

#include "core/LogStream.h"
#include "platform/win32/FileSystem.h"

namespace {

bool ReadInt32(FILE* file, int32_t& value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                 (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    return true;
}

} // namespace

bool QVEFile::CheckSignature(FILE* file)
{
    char signature[4];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature) {
        gLogStream << "*** couldn't read QVE signature!\n";
        gLogStream.Flush();
        return false;
    }
    if (std::memcmp(signature, "QVE ", sizeof signature) != 0) {
        gLogStream << ".QVE file signature is incorrect!\n";
        gLogStream.Flush();
        return false;
    }
    return true;
}

int32_t QVEFile::ReadTimeStamp(const char* name)
{
    if (name == nullptr)
        return 0;
    FILE* file = OpenFileResolved(name, "rb");
    if (file == nullptr)
        return 0;
    int32_t version = 0;
    int32_t stamp = 0;
    const bool ok = CheckSignature(file) && ReadInt32(file, version) && version == kVersion && ReadInt32(file, stamp);
    std::fclose(file);
    return ok ? stamp : 0;
}

bool QVEFile::ReadTerrainMaterials(const char*)
{
    return false;
}

namespace {

// Bytes from the current position to the end of the file.
int64_t BytesLeft(FILE* file)
{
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
    name.assign(bytes.c_str(), std::min(std::strlen(bytes.c_str()), size));
    return true;
}

bool ReadMaterials(FILE* file, int32_t count, ElevationLayer& layer)
{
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
        transition.texture.assign(name.c_str());
        if (!IsPlainBaseName(transition.texture))
            return false;
    }
    return true;
}

} // namespace

bool IsPlainBaseName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

bool QVEFile::ReadElevationLayerData(FILE* file, ElevationLayer& layer, bool keepMap)
{
    layer = ElevationLayer();
    if (!ReadName(file, 256, layer.terrainName) || !ReadInt32(file, layer.firstSize) ||
        !ReadInt32(file, layer.secondSize))
        return false;
    gMapExtent = static_cast<int32_t>(static_cast<uint32_t>(layer.firstSize) * 16u);
    if (layer.terrainName.empty())
        return true;
    if (!IsPlainBaseName(layer.terrainName))
        return false;
    int32_t materials = 0;
    int32_t transitions = 0;
    if (!ReadInt32(file, materials) || !ReadMaterials(file, materials, layer) || !ReadInt32(file, transitions) ||
        !ReadTransitions(file, transitions, layer))
        return false;
    const int64_t mapBytes = static_cast<int64_t>(layer.firstSize) * layer.secondSize / 4;
    if (layer.firstSize < 0 || layer.secondSize < 0 || mapBytes > BytesLeft(file))
        return false;
    if (keepMap) {
        layer.materialMap.resize(static_cast<size_t>(mapBytes));
        if (std::fread(layer.materialMap.data(), 1, layer.materialMap.size(), file) != layer.materialMap.size())
            return false;
    } else if (std::fseek(file, static_cast<long>(mapBytes), SEEK_CUR) != 0) {
        return false;
    }
    return CheckSignature(file);
}

bool QVEFile::SkipElevationLayer(FILE* file)
{
    ElevationLayer layer;
    if (!ReadElevationLayerData(file, layer, false))
        return false;
    for (const ElevationLayer::Material& material : layer.materials) {
        gLogStream << "reading " << material.name << "\n";
        gLogStream.Flush();
    }
    return true;
}
