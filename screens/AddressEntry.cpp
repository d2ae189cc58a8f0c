/*
 * Reads a host and an optional port from the front of a text and checks whether a host is a dotted
 * IPv4 address. Parse measures the host run, then lets ReadInt judge what follows the colon, and
 * fills the caller's entry only on success.
 */
#include "screens/AddressEntry.h"

#include <climits>

namespace addressentry {

namespace {

// Upper case ends the run, so "Play.net" has no host at all and "play.Net" gives "play.".
bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

enum class Number {
    kNone,
    kRead,
    kTooLarge,
};

// A scanf-style "%d" at the start of the text: blanks, an optional sign,
// at least one digit. A number that does not fit an int (where scanf's
// result is undefined) is reported as too large.
Number ReadInt(std::string_view text, long long& value)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i]))
        return Number::kNone;
    long long number = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        number = number * 10 + (text[i] - '0');
        // Testing after each digit stops long input before the sum can overflow. One above INT_MAX
        // is let through because a minus sign makes it INT_MIN; without the sign the last test
        // refuses it.
        if (number > static_cast<long long>(INT_MAX) + 1)
            return Number::kTooLarge;
    }
    value = negative ? -number : number;
    return value >= INT_MIN && value <= INT_MAX ? Number::kRead : Number::kTooLarge;
}

} // namespace

bool Parse(std::string_view text, Entry& out)
{
    size_t hostLength = 0;
    while (hostLength < text.size() && IsHostChar(text[hostLength]))
        ++hostLength;
    if (hostLength == 0 || hostLength > kMaxHostLength)
        return false;
    Entry entry;
    entry.mHost.assign(text.substr(0, hostLength));
    if (hostLength < text.size() && text[hostLength] == ':') {
        long long port = 0;
        const Number number = ReadInt(text.substr(hostLength + 1), port);
        if (number == Number::kTooLarge)
            return false;
        // No number after the colon is no error: "play.net:abc" keeps the default port. "play.net:
        // 80" gives 80, while "play.net:-5" is refused by the range test.
        if (number == Number::kRead) {
            if (port < 1 || port > 65535)
                return false;
            entry.mPort = static_cast<uint16_t>(port);
            entry.mHasPort = true;
        }
    }
    // Built in a local and moved at the end, so an early return leaves the caller's entry as it
    // was.
    out = std::move(entry);
    return true;
}

bool IsDottedIPv4(std::string_view host)
{
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        int value = 0;
        size_t digits = 0;
        // Up to four digits are taken, which is enough to notice a part that is too long and keeps
        // the value at 9999 or less. "0255" is refused for its length, "010" is read as decimal
        // 10.
        while (i < host.size() && IsDigit(host[i]) && digits < 4) {
            value = value * 10 + (host[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        ++parts;
        // No dot is expected after the fourth part, so the index stays on whatever follows it.
        if (parts == 4)
            break;
        if (i >= host.size() || host[i] != '.')
            return false;
        ++i;
    }
    // For "1.2.3.4." the index stops at 7 of 8 characters, and the leftover dot makes the host
    // invalid.
    return i == host.size();
}

} // namespace addressentry
