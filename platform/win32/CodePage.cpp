/*
 * Converts text both ways between Windows-1252 bytes and UTF-8, by way of Unicode code points. One
 * table of 32 entries serves both directions: outgoing bytes index it and incoming code points are
 * searched for in it, so each byte survives the round trip. The decoder checks the UTF-8 itself
 * and picks up again one byte further on after a malformed sequence.
 */
#include "platform/win32/CodePage.h"

#include <cstdint>

namespace {

// Code points of the bytes 0x80 to 0x9F; the other bytes are their own.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code must lie below 0x10000, as there is no four-byte form; the table and the plain bytes
// stay within that. Byte 0x80 maps to 0x20AC, written as E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Gives -1 when no byte fits. Codes 0x80 to 0x9F go through the table search: 0x81 is found there
// as itself, 0x80 is not found.
int ByteForCodePoint(uint32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == code)
            return 0x80 + i;
    return -1;
}

} // namespace

std::string Utf8FromCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte);
    }
    return out;
}

std::string Cp1252FromUtf8(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t length = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
        }
        // The length test comes before the loop, which therefore never reads past the end. A stray
        // continuation byte in lead position leaves length at 0 and fails here.
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are malformed.
        constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
            valid = false;
        if (!valid) {
            if (replacement != 0)
                out += replacement;
            // Skipping a single byte keeps a valid character that follows a broken one; the
            // overlong pair C0 80 gives two replacements.
            ++i;
            continue;
        }
        i += length;
        const int byte = ByteForCodePoint(code);
        if (byte >= 0)
            out += static_cast<char>(byte);
        else if (replacement != 0)
            out += replacement;
    }
    return out;
}
