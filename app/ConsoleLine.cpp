#include "app/ConsoleLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

#include "platform/win32/FileSystem.h"

// ---- reading a line ----------------------------------------------------------------------

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the leading numeric text: sign, digits, point, digits, then an
// exponent only when digits follow it. 0 when no digit comes before the
// exponent.
size_t NumericPrefix(const char* text, bool whole)
{
    size_t n = 0;
    if (text[n] == '+' || text[n] == '-')
        ++n;
    size_t digits = 0;
    while (IsDigit(text[n])) {
        ++n;
        ++digits;
    }
    if (whole)
        return digits > 0 ? n : 0;
    if (text[n] == '.') {
        ++n;
        while (IsDigit(text[n])) {
            ++n;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (text[n] == 'e' || text[n] == 'E') {
        size_t e = n + 1;
        if (text[e] == '+' || text[e] == '-')
            ++e;
        if (IsDigit(text[e])) {
            while (IsDigit(text[e]))
                ++e;
            n = e;
        }
    }
    return n;
}

// The power of ten of the leading non-zero digit of a numeric text that
// NumericPrefix accepted (the exponent saturates far beyond any double).
int64_t DecimalMagnitude(const char* text, size_t length)
{
    size_t n = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    int64_t integerDigits = 0;
    int64_t digitIndex = 0;
    int64_t leading = -1;
    bool point = false;
    for (; n < length && text[n] != 'e' && text[n] != 'E'; ++n) {
        if (text[n] == '.') {
            point = true;
            continue;
        }
        if (!point)
            ++integerDigits;
        if (leading < 0 && text[n] != '0')
            leading = digitIndex;
        ++digitIndex;
    }
    int64_t exponent = 0;
    if (n < length) {
        ++n;
        const bool negative = text[n] == '-';
        if (text[n] == '+' || text[n] == '-')
            ++n;
        for (; n < length; ++n)
            exponent = std::min<int64_t>(exponent * 10 + (text[n] - '0'), int64_t{1} << 40);
        if (negative)
            exponent = -exponent;
    }
    return leading < 0 ? 0 : integerDigits - 1 - leading + exponent;
}

} // namespace

char* ConsoleLine::NextToken()
{
    if (mNext == nullptr)
        return nullptr;
    while (IsSeparator(*mNext))
        ++mNext;
    if (*mNext == '\0') {
        mNext = nullptr;
        return nullptr;
    }
    char* token = mNext;
    while (*mNext != '\0' && !IsSeparator(*mNext))
        ++mNext;
    if (*mNext != '\0')
        *mNext++ = '\0';
    return token;
}

bool ConsoleLine::ParseNumber(const char* token, double& value)
{
    value = 0.0;
    const size_t length = NumericPrefix(token, false);
    if (length == 0)
        return true;
    // from_chars takes no leading plus.
    const char* first = token[0] == '+' ? token + 1 : token;
    const std::from_chars_result result = std::from_chars(first, token + length, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0 (as the C library gives it); overflow is
        // refused below.
        value = DecimalMagnitude(token, length) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

int32_t ConsoleLine::ParseWholeNumber(const char* token)
{
    const size_t length = NumericPrefix(token, true);
    if (length == 0)
        return 0;
    const bool negative = token[0] == '-';
    const size_t start = (token[0] == '+' || token[0] == '-') ? 1 : 0;
    int64_t value = 0;
    for (size_t i = start; i < length; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > int64_t{1} << 31)
            break;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool ConsoleLine::ReadNumber(float& value)
{
    const char* token = NextToken();
    if (token == nullptr)
        return false;
    double parsed = 0.0;
    if (!ParseNumber(token, parsed))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

bool ConsoleLine::ReadWholeNumber(int32_t& value)
{
    const char* token = NextToken();
    if (token == nullptr)
        return false;
    value = ParseWholeNumber(token);
    return true;
}

bool ConsoleLine::ReadWord(const char*& word)
{
    word = NextToken();
    return word != nullptr;
}

// ---- file names ---------------------------------------------------------------------------

namespace {

// Whether the path, its links followed as far as they exist, lies below the
// (canonical) folder.
bool LeadsBelow(const std::filesystem::path& root, const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    auto r = root.begin();
    auto p = resolved.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end())
            break; // a root that ends in a separator
        if (p == resolved.end() || *p != *r)
            return false;
    }
    return p != resolved.end();
}

} // namespace

bool IsPathInsideFolder(const char* name, const std::filesystem::path& folder)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    std::string relative(name);
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
        // No control bytes in a file name the player typed.
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    if (relative.front() == '/' || relative.find(':') != std::string::npos)
        return false;
    const std::filesystem::path path(relative);
    for (const std::filesystem::path& part : path)
        if (part == "..")
            return false;
    if (path.filename().empty() || path.filename() == ".")
        return false;
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    // Both the name as typed and the file it opens (the file functions
    // match each component without case) must stay below the folder.
    const std::filesystem::path typed = root / path;
    return LeadsBelow(root, typed) && LeadsBelow(root, std::filesystem::path(ResolvePath(typed.string())));
}
