// Little-endian field access on binary streams for the image readers and
// writers, and the size check every reader makes before it allocates.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace ImageStream {

// Largest width or height any image reader accepts; larger headers are
// refused before anything is allocated.
inline constexpr int32_t kMaxImageSide = 16384;

// Bytes left between the read position and the end of the stream; -1 when
// the stream cannot tell (not seekable or not good).
inline int64_t RemainingBytes(std::istream& in)
{
    if (!in.good())
        return -1;
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return -1;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (end == std::istream::pos_type(-1) || !in.good())
        return -1;
    return static_cast<int64_t>(end - here);
}

// Each reads its bytes or leaves the value unchanged and the stream failed.
inline bool ReadBytes(std::istream& in, void* data, int64_t count)
{
    if (count <= 0)
        return in.good();
    in.read(static_cast<char*>(data), static_cast<std::streamsize>(count));
    return in.good() && in.gcount() == count;
}

inline bool ReadU8(std::istream& in, uint8_t& value)
{
    return ReadBytes(in, &value, 1);
}

inline bool ReadU16(std::istream& in, uint16_t& value)
{
    uint8_t b[2];
    if (!ReadBytes(in, b, 2))
        return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

inline bool ReadU32(std::istream& in, uint32_t& value)
{
    uint8_t b[4];
    if (!ReadBytes(in, b, 4))
        return false;
    value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

inline bool ReadI32(std::istream& in, int32_t& value)
{
    uint32_t raw = 0;
    if (!ReadU32(in, raw))
        return false;
    value = static_cast<int32_t>(raw);
    return true;
}

inline void WriteU8(std::ostream& out, uint8_t value)
{
    out.put(static_cast<char>(value));
}

inline void WriteU16(std::ostream& out, uint16_t value)
{
    const char b[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.write(b, 2);
}

inline void WriteU32(std::ostream& out, uint32_t value)
{
    const char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    out.write(b, 4);
}

inline void WriteI32(std::ostream& out, int32_t value)
{
    WriteU32(out, static_cast<uint32_t>(value));
}

} // namespace ImageStream
