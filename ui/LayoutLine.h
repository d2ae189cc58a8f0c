// One line of a layout file (or of a keyword handed to a widget), read token
// by token with the text Parser: blanks and tabs separate tokens, "..." keeps
// blanks, // ends the line. Keywords are matched by suffix: a token matches
// a keyword when it ends with the keyword's text.
#pragma once

#include <sstream>

#include "core/Parser.h"
#include "core/String.h"

class LayoutLine
{
public:
    explicit LayoutLine(const String& line);
    explicit LayoutLine(const char* line);

    LayoutLine(const LayoutLine&) = delete;
    LayoutLine& operator=(const LayoutLine&) = delete;

    // Reads the next token; false when the line has none left.
    bool Next();
    // The current token (empty before the first Next and after the end).
    const char* Token() const { return mParser.mToken; }
    String TokenString() const { return String(mParser.mToken); }

    // The current token ends with the text.
    bool Is(const char* keyword) const { return EndsWith(Token(), keyword); }

    // Positions and sizes from a file are kept within this many pixels either
    // way, so that sums over a deep tree cannot overflow.
    static constexpr int kMaxCoordinate = 65535;

    // Each reads one further token and throws Parser::ReadException when the
    // line has none.
    int ReadInt();
    // An integer cut to [-kMaxCoordinate, kMaxCoordinate].
    int ReadCoordinate();
    String ReadString();
    // Three integers packed as first | second << 8 | third << 16, each cut
    // to 8 bits.
    uint32_t ReadColor();

    // What follows the current token on the line (the creation line's tail
    // after its type name).
    String Rest() const;

    static bool EndsWith(const char* text, const char* suffix);
    static uint32_t PackColor(int a, int b, int c);
    static int ClampCoordinate(int value);

private:
    std::istringstream mStream;
    Parser mParser;
};
