/*
 * Splits one line into tokens with a Parser over a stream the object owns. Next and the Read calls
 * advance the same parser, so a keyword must be tested before its values are read; Rest leaves the
 * position alone.
 */
#include "ui/LayoutLine.h"

#include <cstring>

LayoutLine::LayoutLine(const String& line) : LayoutLine(static_cast<const char*>(line)) {}

// The stream is declared before the parser, so it exists when the parser is built on it. A null
// line reads as empty.
LayoutLine::LayoutLine(const char* line) : mStream(line ? std::string(line) : std::string()), mParser(mStream) {}

bool LayoutLine::Next()
{
    return mParser.GetToken();
}

int LayoutLine::ReadInt()
{
    int value = 0;
    mParser.ReadInt(value);
    return value;
}

int LayoutLine::ReadCoordinate()
{
    return ClampCoordinate(ReadInt());
}

int LayoutLine::ClampCoordinate(int value)
{
    if (value > kMaxCoordinate)
        return kMaxCoordinate;
    if (value < -kMaxCoordinate)
        return -kMaxCoordinate;
    return value;
}

String LayoutLine::ReadString()
{
    String value;
    mParser.ReadString(value);
    return value;
}

uint32_t LayoutLine::ReadColor()
{
    // Named locals keep the file's order, since function arguments may be evaluated in any order.
    const int a = ReadInt();
    const int b = ReadInt();
    const int c = ReadInt();
    return PackColor(a, b, c);
}

String LayoutLine::Rest() const
{
    // The parser keeps the unread part of its current line behind its cursor;
    // after the last token of a line it has moved on to an empty line.
    if (mParser.mAtEnd || !mParser.mCursor)
        return String("");
    return String(mParser.mCursor);
}

bool LayoutLine::EndsWith(const char* text, const char* suffix)
{
    if (!text || !suffix)
        return false;
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(suffix);
    // The length test comes first to keep the offset from wrapping; an empty suffix matches any
    // text.
    return m <= n && std::memcmp(text + (n - m), suffix, m) == 0;
}

uint32_t LayoutLine::PackColor(int a, int b, int c)
{
    // Values wrap rather than clamp: 256 becomes 0, -1 becomes 255.
    return (static_cast<uint32_t>(a) & 0xFFu) | ((static_cast<uint32_t>(b) & 0xFFu) << 8) |
           ((static_cast<uint32_t>(c) & 0xFFu) << 16);
}
