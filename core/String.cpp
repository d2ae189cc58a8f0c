/*
 * Implements a text class that owns one heap buffer or none, where a null buffer is a state of its
 * own and does not equal an empty text. The length is not stored but counted up to the first zero
 * byte whenever it is needed. Blocks are made one byte longer than mCapacity, and that spare byte
 * stays zero. There are two stream forms: WriteString and ReadString carry the capacity and the
 * raw buffer, while the << and >> operators carry plain text, one word at a time on input.
 */
#include "core/String.h"

#include "core/LogStream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <istream>
#include <locale>
#include <ostream>
#include <string>
#include <vector>

namespace {

// True when p points into [begin, begin + size]; std::less gives a total
// order on pointers of unrelated objects.
bool PointsInto(const char* p, const char* begin, int32_t size)
{
    if (!p || !begin)
        return false;
    std::less<const char*> less;
    // The end counts as inside because the block has its spare byte at begin + size.
    return !less(p, begin) && !less(begin + size, p);
}

} // namespace

String::String() : mData(nullptr), mCapacity(0) {}

String::String(const char* text) : mData(nullptr), mCapacity(0)
{
    // Null leaves the String without a buffer, whereas "" allocates one of capacity 1.
    if (text)
        Assign(text);
}

String::String(const String& other) : mData(nullptr), mCapacity(0)
{
    // Copies the text and not the buffer: the new capacity is the length plus one, whatever the
    // source had reserved.
    if (other.mData)
        Assign(other.mData);
}

String::~String()
{
    Free();
}

void String::Free()
{
    delete[] mData;
    mData = nullptr;
    mCapacity = 0;
}

void String::Allocate(int n)
{
    // One byte more than the capacity, always zero: a buffer filled from a
    // file or by a platform call stays terminated whatever it holds.
    char* block = new char[static_cast<size_t>(n) + 1]();
    // The old block goes only once the new one exists, so a failed allocation leaves the String as
    // it was. Its text is not carried over.
    delete[] mData;
    mData = block;
    mCapacity = n;
}

String& String::operator=(const char* text)
{
    // A pointer further inside the own buffer is not caught here; Assign makes a copy of that text
    // first.
    if (text != mData)
        Assign(text);
    return *this;
}

String& String::operator=(const String& other)
{
    if (this != &other)
        Assign(other.mData);
    return *this;
}

void String::Assign(const char* text)
{
    if (!text) {
        Free();
        return;
    }
    // A text inside our own buffer would be wiped by the zero fill.
    std::string saved;
    if (PointsInto(text, mData, mCapacity)) {
        saved.assign(text);
        text = saved.c_str();
    }
    const size_t len = std::strlen(text);
    const int32_t n = static_cast<int32_t>(len + 1);
    // A buffer that is large enough is kept, so the capacity does not shrink here: "abc" needs 4
    // bytes and reuses a block of 10.
    if (!mData || mCapacity < n)
        Allocate(n);
    // Clears the whole capacity and not just the text, because WriteString stores all of it and
    // would otherwise write out remains of the older text.
    std::memset(mData, 0, static_cast<size_t>(mCapacity));
    std::memcpy(mData, text, len + 1);
}

// Throws the current text away and makes the capacity exactly n, even if it was larger, so it
// belongs before filling a buffer and cannot extend a text in use.
void String::Reserve(int n)
{
    if (n <= 0)
        return;
    Allocate(n);
}

void String::Clear()
{
    if (mData)
        std::memset(mData, 0, static_cast<size_t>(mCapacity));
}

int String::Length() const
{
    return mData ? static_cast<int>(std::strlen(mData)) : 0;
}

char String::operator[](int i) const
{
    // An index equal to mCapacity is allowed, as it reads the spare zero byte.
    if (!mData || i < 0 || i > mCapacity)
        return 0;
    return mData[i];
}

String& String::operator+=(char c)
{
    const int len = Length();
    // Room is needed for the text, the new character and the terminator: "ab" fits in place at
    // capacity 4, while capacity 3 leads to a new block. Growth is exact, so a run of appends may
    // allocate each time.
    if (mData && mCapacity >= len + 2) {
        mData[len] = c;
        mData[len + 1] = 0;
        return *this;
    }
    const int32_t n = len + 2;
    char* block = new char[static_cast<size_t>(n) + 1]();
    if (len > 0)
        std::memcpy(block, mData, static_cast<size_t>(len));
    block[len] = c;
    delete[] mData;
    mData = block;
    mCapacity = n;
    return *this;
}

String& String::operator+=(const char* text)
{
    if (!text)
        return *this;
    // Measured before anything moves, since a self-append overwrites the old terminator with its
    // first copied byte.
    const size_t k = std::strlen(text);
    if (k == 0)
        return *this;
    const int len = Length();
    const size_t need = static_cast<size_t>(len) + k + 1;
    if (mData && static_cast<size_t>(mCapacity) >= need) {
        // The text may be the tail of our own buffer (self-append).
        std::memmove(mData + len, text, k);
        mData[len + k] = 0;
        return *this;
    }
    char* block = new char[need + 1]();
    if (len > 0)
        std::memcpy(block, mData, static_cast<size_t>(len));
    std::memcpy(block + len, text, k);
    // Freed after both copies, because text may point into this very block. "abc" appended to
    // itself at capacity 4 needs 7 bytes and comes this way.
    delete[] mData;
    mData = block;
    mCapacity = static_cast<int32_t>(need);
    return *this;
}

String& String::operator+=(const String& other)
{
    return *this += other.mData;
}

String operator+(const String& left, const char* right)
{
    String result(left);
    result += right;
    return result;
}

String operator+(const char* left, const String& right)
{
    String result(left);
    result += right;
    return result;
}

String operator+(const String& left, const String& right)
{
    String result(left);
    result += right;
    return result;
}

int String::Find(int start, char c) const
{
    const int len = Length();
    // The start must lie inside the text, so an empty or null String gives -1. The terminator is
    // not searched either; the result counts from the beginning of the text, not from start.
    if (start < 0 || start >= len)
        return -1;
    const void* hit = std::memchr(mData + start, static_cast<unsigned char>(c),
                                  static_cast<size_t>(len - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - mData) : -1;
}

bool String::StartsWith(const String& prefix) const
{
    if (!mData)
        return false;
    const int len = Length();
    const int plen = prefix.Length();
    if (len < plen)
        return false;
    // The length test comes first so that memcmp is not handed the null buffer of a null prefix. A
    // null prefix matches like an empty one, but a null String matches nothing.
    return plen == 0 || std::memcmp(mData, prefix.mData, static_cast<size_t>(plen)) == 0;
}

bool String::EndsWith(const String& suffix) const
{
    if (!mData)
        return false;
    const int len = Length();
    const int slen = suffix.Length();
    if (len < slen)
        return false;
    return slen == 0 ||
           std::memcmp(mData + (len - slen), suffix.mData, static_cast<size_t>(slen)) == 0;
}

// Changes the buffer in place, A to Z only and whatever the locale, and returns the String's own
// pointer: null for a null String, and invalid once the buffer is replaced.
char* String::ToLower()
{
    if (mData) {
        for (char* p = mData; *p; ++p) {
            if (*p >= 'A' && *p <= 'Z')
                *p = static_cast<char>(*p - 'A' + 'a');
        }
    }
    return mData;
}

String String::Mid(int start, int count) const
{
    if (!mData)
        return String();
    const int len = Length();
    if (start < 0 || start >= len || count == 0)
        return String("");
    // The sum is taken unsigned, so a negative count whose sum with start is
    // negative also yields the whole text.
    const uint32_t end = static_cast<uint32_t>(start) + static_cast<uint32_t>(count);
    // A range that runs past the end gives the whole text, not the tail: on "hello", Mid(1, 3)
    // gives "ell", but Mid(3, 4) sums to 7 and gives "hello".
    if (end > static_cast<uint32_t>(len))
        return String(*this);
    if (count < 0)
        return String("");
    return String(std::string(mData + start, static_cast<size_t>(count)).c_str());
}

String String::Left(int n) const
{
    return Mid(0, n);
}

String String::Right(int n) const
{
    // Right(2) of "hello" is Mid(3, 2), "lo". When n exceeds the length the start turns negative
    // and the result is empty, whereas Left gives the whole text of a non-empty String.
    return Mid(Length() - n, n);
}

bool String::operator==(const String& other) const
{
    // Covers two null Strings, which are equal; null against an empty text fails the next test.
    if (mData == other.mData)
        return true;
    if (!mData || !other.mData)
        return false;
    return std::strcmp(mData, other.mData) == 0;
}

bool String::operator==(const char* text) const
{
    if (mData == text)
        return true;
    if (!mData || !text)
        return false;
    return std::strcmp(mData, text) == 0;
}

int String::Compare(const String& other) const
{
    // Null sorts before any text, the empty one included, which agrees with operator==.
    if (!mData)
        return other.mData ? -1 : 0;
    if (!other.mData)
        return 1;
    // strcmp compares the bytes as unsigned char.
    const int r = std::strcmp(mData, other.mData);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool String::WriteString(std::ostream& out) const
{
    // The count is the capacity, low byte first, and the padding is written as well: "abc" at
    // capacity 4 gives 4, 0, 0, 0, then the letters and a zero. A null String is just four zero
    // bytes.
    const uint32_t cap = static_cast<uint32_t>(mCapacity);
    const char bytes[4] = {static_cast<char>(cap & 0xFF), static_cast<char>((cap >> 8) & 0xFF),
                           static_cast<char>((cap >> 16) & 0xFF),
                           static_cast<char>((cap >> 24) & 0xFF)};
    out.write(bytes, 4);
    if (mCapacity > 0)
        out.write(mData, mCapacity);
    return out.good();
}

bool String::ReadString(std::istream& in)
{
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4)) {
        gLogStream << "String::ReadString: stored count cut short\n";
        gLogStream.Flush();
        return false;
    }
    const uint32_t n = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                       (static_cast<uint32_t>(bytes[2]) << 16) |
                       (static_cast<uint32_t>(bytes[3]) << 24);
    // A stored null String comes back as a cleared buffer if this String already has one.
    if (n == 0) {
        Clear();
        return true;
    }
    if (n > kMaxStoredCapacity) {
        in.setstate(std::ios::failbit);
        gLogStream << "String::ReadString: stored count " << n << " is too large\n";
        gLogStream.Flush();
        return false;
    }
    // Read in pieces so that a count larger than the data left never turns
    // into a large allocation; the String changes only once all bytes arrived.
    constexpr size_t kPiece = 64 * 1024;
    std::vector<char> data;
    size_t got = 0;
    while (got < n) {
        // A count of 150000 is read as 65536, 65536 and 18928 bytes.
        const size_t piece = std::min(kPiece, static_cast<size_t>(n) - got);
        data.resize(got + piece);
        in.read(data.data() + got, static_cast<std::streamsize>(piece));
        // Added before the stream is tested, so a short last piece still counts in the logged
        // number.
        got += static_cast<size_t>(in.gcount());
        if (!in)
            break;
    }
    if (got < n) {
        in.setstate(std::ios::failbit);
        gLogStream << "String::ReadString: stored count " << n << " but only " << got
                   << " bytes left\n";
        gLogStream.Flush();
        return false;
    }
    const int32_t count = static_cast<int32_t>(n);
    // A null String has capacity 0 and the count is at least 1 here, so the copy below always has
    // a buffer.
    if (count > mCapacity)
        Allocate(count);
    std::memcpy(mData, data.data(), n);
    return true;
}

std::ostream& WriteString(std::ostream& out, const String& s)
{
    s.WriteString(out);
    return out;
}

std::istream& ReadString(std::istream& in, String& s)
{
    // The result is dropped, but each failure leaves the stream's failbit set for the caller to
    // test.
    s.ReadString(in);
    return in;
}

std::ostream& operator<<(std::ostream& out, const String& s)
{
    if (s.mData) {
        const int len = s.Length();
        if (len > 0)
            out.write(s.mData, len);
    }
    return out;
}

std::istream& operator>>(std::istream& in, String& s)
{
    // Skips leading white space unless the stream's skipws flag is off.
    std::istream::sentry ok(in);
    if (!ok)
        return in;
    const std::ctype<char>& ct = std::use_facet<std::ctype<char>>(in.getloc());
    std::streambuf* buf = in.rdbuf();
    std::string word;
    bool cut = false;
    std::ios::iostate state = std::ios::goodbit;
    for (;;) {
        // Looks at the character without taking it, so the white space that ends the word stays in
        // the stream.
        const int ch = buf->sgetc();
        if (ch == std::char_traits<char>::eof()) {
            state |= std::ios::eofbit;
            break;
        }
        const char c = static_cast<char>(ch);
        if (ct.is(std::ctype_base::space, c))
            break;
        if (static_cast<int>(word.size()) < String::kMaxTextWord)
            word.push_back(c);
        else
            cut = true;
        // Characters beyond the limit are consumed too; otherwise the next read would take the
        // rest of a long word for a new one.
        buf->sbumpc();
    }
    if (word.empty()) {
        // With no character read, s keeps its old text and the stream reports failure.
        state |= std::ios::failbit;
    } else {
        s = word.c_str();
        if (cut) {
            gLogStream << "String: word longer than " << String::kMaxTextWord
                       << " characters cut\n";
            gLogStream.Flush();
        }
    }
    // Set last, because setstate throws when the stream has exceptions enabled, and by now s holds
    // its word.
    in.setstate(state);
    return in;
}
