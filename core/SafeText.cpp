/*
 * Builds bounded lines by passing outside text through one filter, AppendClean, which drops
 * control bytes and stops at a total length.
 */
#include "core/SafeText.h"

#include <cstring>

namespace safetext {

namespace {

// Taken as unsigned, bytes from 0x80 up pass; as negative chars they would fall below 0x20.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Appends the text's printable bytes until out holds limit bytes.
void AppendClean(std::string& out, const char* text, std::size_t limit)
{
    if (text == nullptr)
        return;
    // The limit is on the whole of out, not on this text, and dropped bytes do not use it up.
    for (const char* p = text; *p != '\0' && out.size() < limit; ++p)
        if (!IsControl(static_cast<unsigned char>(*p)))
            out += *p;
}

} // namespace

std::string Clean(const char* text, std::size_t maxBytes)
{
    std::string out;
    AppendClean(out, text, maxBytes);
    return out;
}

std::string FormatWithName(const char* pattern, const char* name)
{
    const std::string cleanName = Clean(name, kMaxNameBytes);
    if (pattern == nullptr)
        return std::string();
    std::string out;
    const char* marker = std::strstr(pattern, "%s");
    if (marker == nullptr) {
        AppendClean(out, pattern, kMaxLineBytes);
        return out;
    }
    // The pattern's own bytes are cleaned too: the text table is data.
    const std::string head(pattern, static_cast<std::size_t>(marker - pattern));
    AppendClean(out, head.c_str(), kMaxLineBytes);
    out += cleanName;
    // The limit leaves room for the name, and the whole is cut afterwards: a 250-byte head and a
    // 31-byte name make 281, the tail adds up to 5, and 255 remain.
    AppendClean(out, marker + 2, kMaxLineBytes + cleanName.size());
    if (out.size() > kMaxLineBytes)
        out.resize(kMaxLineBytes);
    return out;
}

std::string JoinLine(const char* a, const char* b, const char* c)
{
    std::string out;
    AppendClean(out, a, kMaxLineBytes);
    AppendClean(out, b, kMaxLineBytes);
    AppendClean(out, c, kMaxLineBytes);
    return out;
}

} // namespace safetext
