/*
 * Writes integers, colours and texts as tokens, each followed by a blank and a line break, and
 * reads them back through a Parser. The output carries no names or types, so values must be read
 * in the order they were written.
 */
#include "ui/LayoutDump.h"

#include <cstring>
#include <ostream>
#include <string>

#include "core/LogStream.h"
#include "core/Parser.h"

void LayoutDump::WriteInt(std::ostream& out, int value)
{
    out << value << " \n";
}

void LayoutDump::WriteColor(std::ostream& out, uint32_t color)
{
    // The top byte is dropped: 0x00FF8040 gives 64, 128, 255.
    WriteInt(out, static_cast<int>(color & 0xFF));
    WriteInt(out, static_cast<int>((color >> 8) & 0xFF));
    WriteInt(out, static_cast<int>((color >> 16) & 0xFF));
}

void LayoutDump::WriteText(std::ostream& out, const String& text)
{
    const char* raw = text;
    std::string value = raw ? raw : "";
    bool altered = false;
    if (value.size() > static_cast<size_t>(kMaxText)) {
        value.resize(kMaxText);
        altered = true;
    }
    // Tested before the loop turns a leading quote into an apostrophe, so such a text is still
    // written in quotes.
    bool quote = value.empty() || value[0] == '"';
    for (char& c : value) {
        if (c == '"') {
            c = '\'';
            altered = true;
        } else if (c == '\r' || c == '\n') {
            c = ' ';
            altered = true;
        }
        // Sees the replaced character, so a line break that became a blank forces quotes too.
        if (c == ' ' || c == '\t')
            quote = true;
    }
    if (value.find("//") != std::string::npos || value.find("/*") != std::string::npos)
        quote = true;
    if (altered) {
        gLogStream << "LayoutDump: text changed to fit the dump: " << value.c_str() << "\n";
        gLogStream.Flush();
    }
    if (quote)
        out << '"' << value << "\" \n";
    else
        out << value << " \n";
}

int LayoutDump::ReadInt(Parser& parser)
{
    int value = 0;
    parser.ReadInt(value);
    return value;
}

bool LayoutDump::ReadFlag(Parser& parser)
{
    return ReadInt(parser) != 0;
}

uint32_t LayoutDump::ReadColor(Parser& parser)
{
    // Separate statements fix the reading order; operands of | may be evaluated in any order.
    const uint32_t a = static_cast<uint32_t>(ReadInt(parser)) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(ReadInt(parser)) & 0xFF;
    const uint32_t c = static_cast<uint32_t>(ReadInt(parser)) & 0xFF;
    return a | (b << 8) | (c << 16);
}

String LayoutDump::ReadText(Parser& parser)
{
    String value;
    parser.ReadString(value);
    return value;
}
