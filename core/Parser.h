// The text tokenizer behind every text-file reader.
//
// Tokens are separated by blanks and tabs; a token in double quotes keeps its
// blanks but ends at the end of its line; "//" drops the rest of a line and
// "/* ... */" may span lines, both only where a token could start. Lines
// longer than kMaxLine characters are read in pieces, each piece a line of
// its own. CR LF, LF and a lone CR all end a line, so a CR never reaches a
// token.
#pragma once

#include <istream>

#include "core/String.h"

class Parser
{
public:
    // Thrown by the Read operations when the input has no token left.
    class ReadException
    {
    };
    // Declared for readers that catch it beside ReadException; never thrown.
    class TokenException
    {
    };

    static constexpr int kMaxLine = 1023;

    // The stream is opened, owned and closed by the caller and must outlive
    // the Parser. Nothing is read yet.
    explicit Parser(std::istream& stream);
    explicit Parser(std::istream* stream);
    ~Parser();

    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Reads the next token into mToken. False once the input is exhausted:
    // mToken is then empty and mAtEnd set.
    bool GetToken();
    // A copy of the current token; reads nothing.
    String GetTokenString() const;

    // Each reads one token and throws ReadException when there is none.
    void ReadInt(int& value);
    void ReadString(String& value);
    void ReadBool(bool& value);

    // The C library's conversions without locale or the words "inf" and
    // "nan": leading blanks, a sign and the leading digits (and for the
    // float a point and an exponent); the rest is ignored, no number gives 0.
    static int ToInt(const char* text);
    static double ToDouble(const char* text);

    std::istream* mStream;
    bool mAtEnd;
    bool mPushedBack;
    char mLine[kMaxLine + 1];
    char* mCursor;
    char mToken[kMaxLine + 1];

private:
    // Peeks for more input, then reads a line; false (and mAtEnd) at the end.
    bool FetchLine();
    // Reads up to kMaxLine characters of the next line into mLine.
    void ReadLine();
    bool EndOfToken();
};
