/*
 * Turns a version into text and back, and into three bytes on the wire. Parsing runs on a small
 * scanner that mimics the C library's unsigned conversion, and the members change only once the
 * scanned values are accepted. Write and Read share one byte order: major, minor, letter, with 0
 * for no letter.
 */
#include "net/VersionNumber.h"

#include "net/CommBuffer.h"

#include <cstdio>

namespace {

// One "%Nu" conversion: white space, an optional sign and digits, at most
// width characters after the white space. False when nothing matched.
bool ScanUnsigned(const char*& p, int width, uint64_t& value)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    const char* q = p;
    bool negative = false;
    if (width > 0 && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
        // The sign counts towards the width, so "+123" at width 3 yields 12 and leaves p at the 3.
        --width;
    }
    uint64_t v = 0;
    int digits = 0;
    while (width > 0 && *q >= '0' && *q <= '9') {
        v = v * 10 + static_cast<uint64_t>(*q - '0');
        ++q;
        --width;
        ++digits;
    }
    if (digits == 0)
        return false;
    // A minus sign makes the unsigned conversion wrap, as the C library does.
    value = negative ? static_cast<uint64_t>(0) - v : v;
    p = q;
    return true;
}

} // namespace

VersionNumber::VersionNumber(const char* text)
{
    // The result is dropped: a rejected text leaves the 0.0 of the member initializers.
    Parse(text);
}

bool VersionNumber::Parse(const char* text)
{
    if (text == nullptr)
        return false;
    uint64_t major = 0;
    uint64_t minor = 0;
    char letter = 0;
    const char* p = text;
    if (ScanUnsigned(p, 3, major) && *p == '.') {
        ++p;
        if (ScanUnsigned(p, 2, minor) && *p != '\0')
            letter = *p;
    }
    // Three digits can reach 999, so major needs the check; two digits stop at 99, so minor fails
    // only when a minus sign wrapped it, as in "1.-5".
    if (major > 255 || minor >= 100)
        return false;
    mMajor = static_cast<uint8_t>(major);
    mMinor = static_cast<uint8_t>(minor);
    mLetter = letter;
    return true;
}

bool VersionNumber::Write(CommBuffer& buffer) const
{
    return buffer.WriteByte(mMajor) && buffer.WriteByte(mMinor) && buffer.WriteByte(static_cast<uint8_t>(mLetter));
}

bool VersionNumber::Read(CommBuffer& buffer)
{
    uint8_t letter = 0;
    buffer.ReadByte(&mMajor);
    buffer.ReadByte(&mMinor);
    const bool ok = buffer.ReadByte(&letter);
    if (ok)
        mLetter = static_cast<char>(letter);
    return ok;
}

std::string VersionNumber::ToString() const
{
    // The longest result, "255.255b", takes 9 bytes with its terminator.
    char text[16];
    if (mLetter != 0)
        std::snprintf(text, sizeof text, "%.3u.%.2u%c", static_cast<unsigned>(mMajor), static_cast<unsigned>(mMinor),
                      mLetter);
    else
        std::snprintf(text, sizeof text, "%.3u.%.2u", static_cast<unsigned>(mMajor), static_cast<unsigned>(mMinor));
    return text;
}
