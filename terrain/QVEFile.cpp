#include "terrain/QVEFile.h"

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
