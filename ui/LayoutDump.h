// Values of the text dump that VContainer::SaveFile writes and LoadFile
// reads back: tokens in the text Parser's format, one value a line so that no
// line reaches the Parser's line limit.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/String.h"

class Parser;

class LayoutDump
{
public:
    // Longest text a dump carries; the Parser keeps at most 1023 characters
    // of a token.
    static constexpr int kMaxText = 1000;

    static void WriteInt(std::ostream& out, int value);
    // Three numbers, low byte first.
    static void WriteColor(std::ostream& out, uint32_t color);
    // A text that is empty or holds blanks, tabs or comment marks is written
    // in double quotes so that it reads back as one token. Quotes and line
    // breaks cannot be carried inside a token: each becomes one blank or
    // apostrophe, so positions into the text stay valid.
    static void WriteText(std::ostream& out, const String& text);

    // Each throws Parser::ReadException when the input has no token left.
    static int ReadInt(Parser& parser);
    static bool ReadFlag(Parser& parser);
    static uint32_t ReadColor(Parser& parser);
    static String ReadText(Parser& parser);
};
