/*
 * Converts one float per call to or from a stream, as raw bytes or as text, so that larger types
 * are written by chaining calls. The text side is uneven on purpose: the writer emits only the
 * number, while the reader throws away whatever stands before the next one, so brackets and commas
 * need no parsing of their own. Failures show only in the stream's state, which callers test after
 * the last call.
 */
#include "core/MathStream.h"

#include <bit>
#include <cstdint>

std::ostream& WriteFloatBinary(std::ostream& out, float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    // Shifts fix the byte order whatever the host's is: 1.0f has the bits 0x3F800000 and is
    // written as 00 00 80 3F.
    const char bytes[4] = {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                           static_cast<char>((bits >> 16) & 0xFF), static_cast<char>((bits >> 24) & 0xFF)};
    return out.write(bytes, 4);
}

std::istream& ReadFloatBinary(std::istream& in, float& value)
{
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4))
        return in;
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                          (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    value = std::bit_cast<float>(bits);
    return in;
}

std::ostream& WriteFloatText(std::ostream& out, float value)
{
    const std::ios::fmtflags field = out.flags() & std::ios::floatfield;
    // In fixed and scientific notation the precision counts digits after the point, so the
    // six-digit cap would mean something else there.
    if (field == std::ios::fixed || field == std::ios::scientific || out.precision() <= 6)
        return out << value;
    const std::streamsize saved = out.precision(6);
    out << value;
    out.precision(saved);
    return out;
}

std::istream& ReadFloatLenient(std::istream& in, float& value)
{
    if (!in.good())
        return in;
    for (;;)
    {
        // A failed extraction stores zero in its target, so a local takes it and value stays
        // untouched.
        float read = 0.0f;
        in >> read;
        if (!in.fail())
        {
            value = read;  // also when the number ended at the end of the input
            return in;
        }
        if (in.eof())
            return in;
        // A character that cannot start a number: drop it and try again.
        // Every pass takes at least one character, so this ends.
        in.clear();
        // For ",2" the first pass fails on the comma and drops it here; the second reads 2.
        in.get();
    }
}

std::istream& ConsumeChar(std::istream& in, char c)
{
    using Traits = std::istream::traits_type;
    for (;;)
    {
        const Traits::int_type next = in.peek();
        if (Traits::eq_int_type(next, Traits::eof()))
            return in;
        const char ch = Traits::to_char_type(next);
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f')
        {
            in.get();
            continue;
        }
        if (ch == c)
            in.get();
        return in;
    }
}
