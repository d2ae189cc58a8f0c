/*
 * Splits text into tokens, holding one line at a time. GetToken moves mCursor through mLine and
 * refills it at the terminating zero; the Read functions call GetToken and convert mToken. Lines
 * are taken straight from the stream buffer, so ReadLine sets the stream's state itself, and
 * FetchLine's peek decides when the input is over. A token that runs to the end of its line has
 * already loaded the next one, so mLine may be ahead of mToken.
 */
#include "core/Parser.h"

#include <charconv>
#include <climits>
#include <limits>
#include <cstring>
#include <string>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The characters the C library's conversions skip before a number.
bool IsLeadingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

Parser::Parser(std::istream& stream) : Parser(&stream) {}

Parser::Parser(std::istream* stream)
    : mStream(stream), mAtEnd(false), mPushedBack(false), mCursor(mLine)
{
    // An empty line sends the first GetToken straight to FetchLine.
    mLine[0] = '\0';
    mToken[0] = '\0';
}

Parser::~Parser()
{
    mCursor = nullptr;
}

void Parser::ReadLine()
{
    // Reset before any early return, so that a failed read leaves an empty line and a cursor that
    // points into it.
    mCursor = mLine;
    mLine[0] = '\0';
    if (!mStream || !*mStream)
        return;
    std::streambuf* buffer = mStream->rdbuf();
    if (!buffer) {
        mStream->setstate(std::ios::badbit);
        return;
    }
    using Traits = std::streambuf::traits_type;
    const auto kEof = Traits::eof();
    int stored = 0;
    for (;;) {
        const auto c = buffer->sbumpc();
        if (c == kEof) {
            // Only eofbit is set, so a last line without a line end is still delivered; the next
            // FetchLine reports the end.
            mStream->setstate(std::ios::eofbit);
            break;
        }
        if (c == '\n')
            break;
        if (c == '\r') {
            if (buffer->sgetc() == '\n')
                buffer->sbumpc();
            break;
        }
        mLine[stored++] = Traits::to_char_type(c);
        if (stored == kMaxLine) {
            // A full piece: the rest of the physical line comes with the
            // next read as a line of its own. A line end right here belongs
            // to this piece.
            const auto next = buffer->sgetc();
            // A line of exactly 1023 characters thus gives one piece with no empty line after it,
            // while 1024 characters give pieces of 1023 and 1.
            if (next == '\n') {
                buffer->sbumpc();
            } else if (next == '\r') {
                buffer->sbumpc();
                if (buffer->sgetc() == '\n')
                    buffer->sbumpc();
            }
            break;
        }
    }
    mLine[stored] = '\0';
}

bool Parser::FetchLine()
{
    // peek also returns eof on a stream that has failed, so a read error counts as the end of the
    // input.
    if (!mStream || mStream->peek() == std::char_traits<char>::eof()) {
        mAtEnd = true;
        mToken[0] = '\0';
        return false;
    }
    ReadLine();
    return true;
}

bool Parser::GetToken()
{
    if (mAtEnd) {
        mToken[0] = '\0';
        return false;
    }
    // mToken still holds the last token, so setting mPushedBack makes the next call deliver it
    // again. Only one token can be held back this way.
    if (mPushedBack) {
        mPushedBack = false;
        return true;
    }
    for (;;) {
        // This steps past the terminator as well. FetchLine then resets the cursor, or sets
        // mAtEnd, which keeps later calls from reading through it.
        const char c = *mCursor++;
        if (c == '\0') {
            if (!FetchLine())
                return false;
            continue;
        }
        if (IsBlank(c))
            continue;
        // Tested only on a token's first character, so a//b is one token. A single slash starts an
        // ordinary token.
        if (c == '/' && *mCursor == '/') {
            if (!FetchLine())
                return false;
            continue;
        }
        if (c == '/' && *mCursor == '*') {
            ++mCursor;
            for (;;) {
                const char d = *mCursor;
                if (d == '\0') {
                    // An unclosed comment swallows the rest of the input and ends here with false.
                    if (!FetchLine())
                        return false;
                    continue;
                }
                if (d == '*' && mCursor[1] == '/') {
                    mCursor += 2;
                    break;
                }
                ++mCursor;
            }
            continue;
        }

        int length = 0;
        // The closing quote ends the token even without a blank: "ab"cd gives ab, then cd. An
        // empty pair of quotes gives an empty token and true, so test the result of GetToken, not
        // mToken, for the end.
        if (c == '"') {
            for (;;) {
                const char d = *mCursor;
                if (d == '\0') {
                    // A quoted token never spans lines.
                    ReadLine();
                    break;
                }
                ++mCursor;
                if (d == '"')
                    break;
                if (length < kMaxLine)
                    mToken[length++] = d;
            }
        } else {
            mToken[length++] = c;
            for (;;) {
                const char d = *mCursor;
                if (d == '\0') {
                    // ReadLine and not FetchLine: running out of input here must not set mAtEnd
                    // while a good token is in hand. The next call finds the empty line and
                    // reports the end.
                    ReadLine();
                    break;
                }
                ++mCursor;
                if (IsBlank(d))
                    break;
                if (length < kMaxLine)
                    mToken[length++] = d;
            }
        }
        mToken[length] = '\0';
        return true;
    }
}

String Parser::GetTokenString() const
{
    return String(mToken);
}

void Parser::ReadInt(int& value)
{
    if (!GetToken())
        throw ReadException();
    // A token that is no number gives 0, not an exception; value keeps its old content only when
    // the input is exhausted.
    value = ToInt(mToken);
}

void Parser::ReadString(String& value)
{
    if (!GetToken())
        throw ReadException();
    value = mToken;
}

void Parser::ReadBool(bool& value)
{
    if (!GetToken())
        throw ReadException();
    value = ToInt(mToken) != 0;
}

int Parser::ToInt(const char* text)
{
    if (!text)
        return 0;
    while (IsLeadingSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Out-of-range values saturate as the C library's strtol does.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long value = 0;
    while (IsDigit(*text)) {
        value = value * 10 + (*text++ - '0');
        // Checked after each digit, so value cannot overflow however long the text is. The limit
        // is 2147483648, one above INT_MAX, so that -2147483648 converts exactly while the same
        // digits without the sign saturate to 2147483647.
        if (value > limit)
            return negative ? INT_MIN : INT_MAX;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double Parser::ToDouble(const char* text)
{
    if (!text)
        return 0.0;
    while (IsLeadingSpace(*text))
        ++text;
    // The sign is taken off here because from_chars accepts no plus; it is put back on the result.
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    // Measure the longest prefix of the form digits [point digits]
    // [exponent], then convert exactly that text.
    const char* p = text;
    // Decimal position of the first significant digit, for the overflow case.
    long long magnitude = 0;
    // Leading zeros do not count: "123.4" gives magnitude 3, and "0.001" gives -2 for the two
    // zeros after the point.
    bool significant = false;
    while (IsDigit(*p)) {
        if (*p != '0')
            significant = true;
        if (significant)
            ++magnitude;
        ++p;
    }
    bool digits = p != text;
    if (*p == '.') {
        const char* fraction = ++p;
        while (IsDigit(*p)) {
            if (*p != '0')
                significant = true;
            if (!significant)
                --magnitude;
            ++p;
        }
        // Digits on either side of the point are enough: "5." and ".5" are numbers, a lone "." is
        // not.
        digits = digits || p != fraction;
    }
    if (!digits)
        return 0.0;
    long long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        const bool negativeExponent = *e == '-';
        if (*e == '+' || *e == '-')
            ++e;
        // Without a digit the "e" is not part of the number, so "3ex" converts as 3.
        if (IsDigit(*e)) {
            while (IsDigit(*e)) {
                // Stops the exponent from overflowing; by then it is far outside the range of a
                // double, and only its sign still matters.
                if (exponent < 1000000)
                    exponent = exponent * 10 + (*e - '0');
                ++e;
            }
            if (negativeExponent)
                exponent = -exponent;
            p = e;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(text, p, value, std::chars_format::general);
    // from_chars reports overflow and underflow alike and leaves value alone, so the decimal
    // position decides: "1e400" gives 1 + 400 and becomes infinity, "0.001e-400" gives -2 - 400
    // and becomes 0.
    if (result.ec == std::errc::result_out_of_range)
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}
