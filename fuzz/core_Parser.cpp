// Tokenizes arbitrary bytes: every token must fit its buffer, no token may
// hold a line end, and the read must end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "core/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    Parser parser(in);
    size_t tokens = 0;
    while (parser.GetToken()) {
        const size_t length = std::strlen(parser.mToken);
        if (length > static_cast<size_t>(Parser::kMaxLine) || std::memchr(parser.mToken, '\r', length) ||
            std::memchr(parser.mToken, '\n', length))
            std::abort();
        // Each token but an empty quoted one consumes at least one byte, and
        // an empty one at least its quote.
        if (++tokens > size + 1)
            std::abort();
        Parser::ToInt(parser.mToken);
        Parser::ToDouble(parser.mToken);
    }
    if (!parser.mAtEnd || parser.mToken[0] != '\0')
        std::abort();
    int value = 0;
    try {
        parser.ReadInt(value);
        std::abort();
    } catch (const Parser::ReadException&) {
    }
    return 0;
}
