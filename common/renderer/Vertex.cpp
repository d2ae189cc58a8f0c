/*
 * Resets and fills vertices and stores them as seven 32-bit words, lowest byte first, whatever the
 * byte order of the host. WriteVertex and ReadVertex must keep the same field order.
 */
#include "common/renderer/Vertex.h"

#include <bit>
#include <cstring>

namespace {

void WriteWord(std::ostream& out, uint32_t value)
{
    // Shifting fixes the order: 0x01020304 is written as 04 03 02 01.
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    out.write(bytes, 4);
}

bool ReadWord(std::istream& in, uint32_t& value)
{
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4))
        return false;
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

} // namespace

Vertex::Vertex()
{
    // Clear zeroes both colours, so black must be set after it.
    Clear();
    color = kColorBlack;
    specular = kColorBlack;
}

void Vertex::Clear()
{
    x = y = z = 0.0f;
    reserved = 0;
    color = Color(0);
    specular = Color(0);
    u = v = 0.0f;
}

// Specular and the reserved word keep their values, so a reused vertex may need Clear first.
void Vertex::Set(const Vector3& position, const Vector2& textureCoords, const Color& c)
{
    x = position.x;
    y = position.y;
    z = position.z;
    u = textureCoords.x;
    v = textureCoords.y;
    color = c;
}

std::ostream& WriteVertex(std::ostream& out, const Vertex& vertex)
{
    // The float's bits are stored unchanged, so a value reads back exactly.
    WriteWord(out, std::bit_cast<uint32_t>(vertex.x));
    WriteWord(out, std::bit_cast<uint32_t>(vertex.y));
    WriteWord(out, std::bit_cast<uint32_t>(vertex.z));
    WriteWord(out, vertex.color.mValue);
    WriteWord(out, vertex.specular.mValue);
    WriteWord(out, std::bit_cast<uint32_t>(vertex.u));
    WriteWord(out, std::bit_cast<uint32_t>(vertex.v));
    return out;
}

std::istream& ReadVertex(std::istream& in, Vertex& vertex)
{
    // All seven words are read before a field is assigned; callers learn of a short record from
    // the returned stream's state.
    uint32_t words[7];
    for (uint32_t& word : words)
        if (!ReadWord(in, word))
            return in;   // a short record changes nothing
    vertex.x = std::bit_cast<float>(words[0]);
    vertex.y = std::bit_cast<float>(words[1]);
    vertex.z = std::bit_cast<float>(words[2]);
    vertex.color = Color(words[3]);
    vertex.specular = Color(words[4]);
    vertex.u = std::bit_cast<float>(words[5]);
    vertex.v = std::bit_cast<float>(words[6]);
    return in;
}
