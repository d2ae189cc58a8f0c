// Field readers for the template and instance records of a mission file:
// little-endian, fixed width, each false on a short read with the value
// unchanged. Every class's ReadTemplate reads its data with these.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

// A 32-byte name field: the bytes up to the first NUL, all 32 when there is
// none, always NUL-terminated in the 33-byte buffer.
inline constexpr int kTemplateNameSize = 32;
using TemplateName = char[kTemplateNameSize + 1];

inline bool ReadTemplateUInt32(FILE* file, uint32_t& value)
{
    unsigned char bytes[4];
    if (file == nullptr || std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

inline bool ReadTemplateInt32(FILE* file, int32_t& value)
{
    uint32_t bits = 0;
    if (!ReadTemplateUInt32(file, bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

inline bool ReadTemplateFloat(FILE* file, float& value)
{
    uint32_t bits = 0;
    if (!ReadTemplateUInt32(file, bits))
        return false;
    value = std::bit_cast<float>(bits);
    return true;
}

inline bool ReadTemplateName(FILE* file, TemplateName& name)
{
    char bytes[kTemplateNameSize];
    if (file == nullptr || std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    std::memcpy(name, bytes, sizeof bytes);
    name[kTemplateNameSize] = 0;
    return true;
}

// Bytes from the current position to the end of the file; -1 when the file
// cannot tell (not seekable).
inline int64_t TemplateBytesLeft(FILE* file)
{
    if (file == nullptr)
        return -1;
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here)
        return -1;
    return static_cast<int64_t>(end) - here;
}
