/*
 * Encodes values into a growing byte array and decodes them again, with mSize as the write end and
 * mReadPos as the read position. Writers obtain room through Reserve, which may move the storage,
 * and advance mSize only once that has succeeded, so a failed write leaves the content as it was.
 * Readers go through CheckField, which makes sure that the whole field lies inside the content
 * before any of it is used. A malformed field sets mError, and further reads are then refused
 * until the error is cleared. A typed buffer can be read but not written.
 */
#include "net/CommBuffer.h"

#include "core/String.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Largest exponent a packed float can carry in its signed exponent byte.
constexpr int kPackedMaxExponent = 127;
// This is the exponent frexp gives for the smallest normal float, 2^-126 = 0.5 * 2^-125. Anything
// smaller is packed as zero.
constexpr int kPackedMinExponent = -125;
// The packed fraction is at most 0.5 in size, so scaling gives at most 32767 steps, which fits a
// signed 16-bit value.
constexpr double kPackedScale = 65534.0;

} // namespace

CommBuffer::CommBuffer()
{
    // A failed allocation does not throw. The buffer stays invalid, and reads and writes on it
    // return false.
    mData = new (std::nothrow) uint8_t[kMinCapacity];
    if (mData != nullptr) {
        mCapacity = kMinCapacity;
        mValid = true;
    }
}

CommBuffer::CommBuffer(const CommBuffer& other)
{
    // Copying an invalid buffer gives another invalid one, because the members keep their
    // defaults.
    if (!other.mValid)
        return;
    // Assign resets the read position and the error, so both are taken over afterwards. The copy's
    // capacity follows the content size and not the capacity of the source.
    if (Assign(other.mSize, other.mData, other.mTyped)) {
        mReadPos = other.mReadPos;
        mError = other.mError;
    }
}

CommBuffer& CommBuffer::operator=(const CommBuffer& other)
{
    if (this == &other)
        return *this;
    if (!other.mValid) {
        // Assigning from an invalid buffer drops the storage and makes this one invalid too.
        FreeStorage();
        return *this;
    }
    if (Assign(other.mSize, other.mData, other.mTyped)) {
        mReadPos = other.mReadPos;
        mError = other.mError;
    }
    return *this;
}

CommBuffer::~CommBuffer()
{
    FreeStorage();
}

void CommBuffer::FreeStorage()
{
    delete[] mData;
    mData = nullptr;
    mValid = false;
    mSize = 0;
    mCapacity = 0;
    mReadPos = 0;
    mError = false;
    mTyped = false;
}

bool CommBuffer::Assign(uint16_t n, const uint8_t* source, bool typed)
{
    // A missing source is refused before anything changes, so the old content survives.
    if (n > 0 && source == nullptr)
        return false;
    // The new block is filled before the old one is deleted, so source may point into this
    // buffer's own storage. The branch that reuses the storage uses memmove for the same reason.
    if (mData == nullptr || mCapacity < n) {
        const uint16_t capacity = n > kMinCapacity ? n : kMinCapacity;
        uint8_t* block = new (std::nothrow) uint8_t[capacity];
        if (block == nullptr) {
            // When memory runs out the old content is given up as well, and the buffer becomes
            // invalid.
            FreeStorage();
            return false;
        }
        if (n > 0)
            std::memcpy(block, source, n);
        delete[] mData;
        mData = block;
        mCapacity = capacity;
    } else if (n > 0) {
        std::memmove(mData, source, n);
    }
    mSize = n;
    mReadPos = 0;
    mError = false;
    mTyped = typed;
    mValid = true;
    return true;
}

void CommBuffer::Rewind()
{
    mReadPos = 0;
    mError = false;
}

void CommBuffer::Clear()
{
    if (!mValid)
        return;
    // The storage is kept for reuse. Resetting mTyped is what makes a received typed buffer
    // writable again.
    mSize = 0;
    mReadPos = 0;
    mError = false;
    mTyped = false;
}

bool CommBuffer::Reserve(uint16_t n)
{
    if (!CanWrite())
        return false;
    if (static_cast<uint32_t>(mCapacity) - mSize >= n)
        return true;
    // The 16-bit size cannot describe more than kMaxSize bytes.
    if (static_cast<uint32_t>(mSize) + n > kMaxSize)
        return false;
    // A small request doubles the capacity, and one at least as large as the capacity adds itself
    // on top. With capacity 64 and size 60, 10 more bytes give 128, while 100 more give 64 + 164 =
    // 228.
    uint32_t extra;
    if (n < mCapacity)
        extra = mCapacity > kMinCapacity ? mCapacity : kMinCapacity;
    else
        extra = static_cast<uint32_t>(n) + mCapacity;
    if (extra < kMinCapacity)
        extra = kMinCapacity;
    // Growth is cut at the limit: a capacity of 40000 that would double gains only 25535. This is
    // still enough, because size plus n was checked against the limit above.
    if (mCapacity + extra > kMaxSize)
        extra = kMaxSize - mCapacity;
    return Grow(static_cast<uint16_t>(extra));
}

bool CommBuffer::Grow(uint16_t extra)
{
    if (!mValid)
        return false;
    const uint32_t capacity = static_cast<uint32_t>(mCapacity) + extra;
    if (capacity > kMaxSize)
        return false;
    uint8_t* block = new (std::nothrow) uint8_t[capacity];
    if (block == nullptr)
        return false;
    if (mSize > 0)
        std::memcpy(block, mData, mSize);
    // The old block is released only after the copy, so a failed allocation above loses nothing.
    // Pointers obtained earlier from Data are stale from here on.
    delete[] mData;
    mData = block;
    mCapacity = static_cast<uint16_t>(capacity);
    return true;
}

// The bytes must not lie in this buffer, since Reserve can free the storage they would be read
// from.
bool CommBuffer::Append(const uint8_t* bytes, uint16_t n)
{
    if (!Reserve(n))
        return false;
    if (n > 0)
        std::memcpy(mData + mSize, bytes, n);
    mSize = static_cast<uint16_t>(mSize + n);
    return true;
}

uint16_t CommBuffer::PeekU16(uint32_t p) const
{
    // Combining the bytes by hand keeps the low byte first on any host and needs no alignment.
    return static_cast<uint16_t>(mData[p] | (mData[p + 1] << 8));
}

bool CommBuffer::WriteByte(int v)
{
    if (!CanWrite())
        return false;
    // Only the low eight bits are kept: 300 is written as 44 and -1 as 255.
    const uint8_t b = static_cast<uint8_t>(v & 0xFF);
    return Append(&b, 1);
}

bool CommBuffer::WriteShort(int v)
{
    // Signed and unsigned shorts share one encoding, and the sign comes back from the cast in
    // ReadShort. For example, -2 is written as the bytes FE FF.
    return WriteUShort(v);
}

bool CommBuffer::WriteUShort(int v)
{
    if (!CanWrite())
        return false;
    const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
    return Append(b, 2);
}

bool CommBuffer::WriteInt(int32_t v)
{
    return WriteUInt(static_cast<uint32_t>(v));
}

bool CommBuffer::WriteUInt(uint32_t v)
{
    if (!CanWrite())
        return false;
    const uint8_t b[4] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
                          static_cast<uint8_t>((v >> 16) & 0xFF), static_cast<uint8_t>((v >> 24) & 0xFF)};
    return Append(b, 4);
}

bool CommBuffer::WriteString(const char* s)
{
    if (!CanWrite())
        return false;
    // A null pointer is written like an empty text, as a zero length with nothing after it.
    const size_t length = s != nullptr ? std::strlen(s) : 0;
    // The test uses the full size before the length is narrowed to 16 bits, so an overlong text is
    // refused instead of wrapping. The longest text an empty buffer takes is 65533 bytes.
    if (length + 2 > kMaxSize || mSize + length + 2 > kMaxSize)
        return false;
    const uint16_t n = static_cast<uint16_t>(length);
    if (!Reserve(static_cast<uint16_t>(n + 2)))
        return false;
    // The length goes first and no terminating NUL is stored: "abc" becomes 03 00 61 62 63.
    mData[mSize] = static_cast<uint8_t>(n & 0xFF);
    mData[mSize + 1] = static_cast<uint8_t>(n >> 8);
    if (n > 0)
        std::memcpy(mData + mSize + 2, s, n);
    mSize = static_cast<uint16_t>(mSize + n + 2);
    return true;
}

bool CommBuffer::WriteString(const String& s)
{
    return WriteString(static_cast<const char*>(s));
}

bool CommBuffer::WriteBuffer(const CommBuffer& b)
{
    if (!CanWrite())
        return false;
    // An invalid buffer is nested as an empty one. The three header bytes are the 16-bit length
    // and the typed flag, which lets the reader restore the kind of the inner buffer.
    const uint16_t n = b.mValid ? b.mSize : 0;
    if (static_cast<uint32_t>(mSize) + n + 3 > kMaxSize)
        return false;
    if (!Reserve(static_cast<uint16_t>(n + 3)))
        return false;
    mData[mSize] = static_cast<uint8_t>(n & 0xFF);
    mData[mSize + 1] = static_cast<uint8_t>(n >> 8);
    mData[mSize + 2] = b.mTyped ? 1 : 0;
    // The source pointer is read after Reserve and n was taken before it, so a buffer can be
    // written into itself even if its storage has just moved.
    if (n > 0)
        std::memmove(mData + mSize + 3, b.mData, n);
    mSize = static_cast<uint16_t>(mSize + n + 3);
    return true;
}

bool CommBuffer::WriteQuantizedFloat(float x, int lo, int hi)
{
    if (!CanWrite())
        return false;
    if (hi <= lo)
        return false;
    // A NaN fails both comparisons and counts as outside.
    if (!(x >= static_cast<float>(lo) && x <= static_cast<float>(hi)))
        return false;
    // The difference is taken in 64 bits because hi - lo can overflow an int.
    const int64_t range = static_cast<int64_t>(hi) - lo;
    // The whole number of steps per unit is derived from the bounds, so the reader must pass the
    // same bounds. For 0 to 100 it is 655, and 12.5 becomes 8187, read back as about 12.4992. A
    // range above 65535 gives zero steps and is refused.
    const uint32_t step = static_cast<uint32_t>(65535 / range);
    if (step == 0)
        return false;
    // The bounds were compared as floats, which round large integers, so x can still lie slightly
    // outside. A negative result is refused here and one that is too large is clamped below.
    const double scaled = (static_cast<double>(x) - lo) * step;
    if (!(scaled >= 0.0))
        return false;
    const uint32_t v = scaled >= 65535.0 ? 65535U : static_cast<uint32_t>(scaled);
    return WriteUShort(static_cast<int>(v & 0xFFFF));
}

bool CommBuffer::WritePackedFloat(float x)
{
    if (!CanWrite())
        return false;
    int e = 0;
    double m = 0.0;
    // NaN has no packed form and goes out as zero.
    if (std::isnan(x)) {
        m = 0.0;
    } else if (std::isinf(x)) {
        // An infinity saturates to the largest value of its sign.
        m = x > 0 ? 0.5 : -0.5;
        e = kPackedMaxExponent + 1;
    } else {
        // This splits x into m * 2^e with m between 0.5 and 1 in size, or m = 0 for zero.
        m = std::frexp(static_cast<double>(x), &e);
    }
    // Zero takes two bytes without an exponent. CheckField recognises the short form by its zero
    // 16-bit value.
    if (m == 0.0 || e < kPackedMinExponent) {
        const uint8_t zero[2] = {0, 0};
        return Append(zero, 2);
    }
    if (!Reserve(3))
        return false;
    // The fraction is stored as its distance from 1, with the opposite sign. For 3.0, m is 0.75
    // and e is 2, so d is -0.25 and f is -16383, giving the bytes 01 C0 02.
    const double d = m >= 0.0 ? m - 1.0 : m + 1.0;
    int f;
    if (e <= kPackedMaxExponent) {
        // Truncated toward zero, with an allowance for the float rounding of
        // a value that was itself read from the wire (below 0.002 steps), so
        // a relayed value writes back the same bytes instead of losing a
        // step per hop.
        constexpr double kReadBackAllowance = 0.004;
        f = static_cast<int>(d * kPackedScale + (d > 0.0 ? kReadBackAllowance : -kReadBackAllowance));
        // A fraction of zero would be read as the two-byte zero form, so a value just under a
        // power of two takes the nearest nonzero step and keeps its sign.
        if (f == 0)
            f = d > 0.0 ? 1 : -1;
    } else {
        // The exponent byte is signed: beyond 2^127 the value saturates to
        // the largest one the byte can carry instead of wrapping to 2^-128.
        f = d > 0.0 ? 1 : -1;
        e = kPackedMaxExponent;
    }
    const uint16_t fu = static_cast<uint16_t>(static_cast<int16_t>(f));
    const uint8_t b[3] = {static_cast<uint8_t>(fu & 0xFF), static_cast<uint8_t>(fu >> 8),
                          static_cast<uint8_t>(static_cast<int8_t>(e))};
    return Append(b, 3);
}

bool CommBuffer::CheckField(uint8_t code, uint16_t* length)
{
    if (!mValid)
        return false;
    // Reading at the end of the content fails without setting mError, so a caller can tell a
    // finished buffer from a damaged one.
    if (mReadPos >= mSize || mError)
        return false;
    if (mTyped) {
        // The type byte is stepped over even when it does not match. After a success the read
        // position is at the value itself, so readers need not know whether the buffer is typed.
        const uint8_t tag = mData[mReadPos];
        ++mReadPos;
        if (tag != code) {
            mError = true;
            return false;
        }
    }
    if (code > kFieldQuantizedFloat) {
        mError = true;
        return false;
    }
    // Lengths are computed in 32 bits, because a header plus a 16-bit length from the wire can
    // exceed 65535. A wrapped length would pass the bounds check below.
    const uint32_t remaining = static_cast<uint32_t>(mSize) - mReadPos;
    uint32_t len = 0;
    switch (code) {
    case kFieldBool:
    case kFieldChar:
    case kFieldByte:
        len = 1;
        break;
    case kFieldShort:
    case kFieldUShort:
    case kFieldQuantizedFloat:
        len = 2;
        break;
    case kFieldInt:
    case kFieldUInt:
        len = 4;
        break;
    case kFieldBuffer:
        // The header must be complete before PeekU16 may look at the length inside it.
        if (remaining < 3) {
            mError = true;
            return false;
        }
        len = 3U + PeekU16(mReadPos);
        break;
    case kFieldString:
    case kFieldReserved:
        if (remaining < 2) {
            mError = true;
            return false;
        }
        len = 2U + PeekU16(mReadPos);
        break;
    case kFieldPackedFloat:
        if (remaining < 2) {
            mError = true;
            return false;
        }
        len = PeekU16(mReadPos) == 0 ? 2 : 3;
        break;
    default:
        mError = true;
        return false;
    }
    if (remaining < len) {
        mError = true;
        return false;
    }
    // The narrowing loses nothing, since the length was just shown to fit in the remaining bytes.
    // It covers the field's own header but not the type byte.
    if (length != nullptr)
        *length = static_cast<uint16_t>(len);
    return true;
}

bool CommBuffer::ReadBool(bool* out)
{
    // The check runs before the null test, so a bad field is recorded even when no target is
    // given. The value is not consumed in that case.
    if (!CheckField(kFieldBool) || out == nullptr)
        return false;
    *out = mData[mReadPos] != 0;
    mReadPos = static_cast<uint16_t>(mReadPos + 1);
    return true;
}

bool CommBuffer::ReadChar(int8_t* out)
{
    if (!CheckField(kFieldChar) || out == nullptr)
        return false;
    *out = static_cast<int8_t>(mData[mReadPos]);
    mReadPos = static_cast<uint16_t>(mReadPos + 1);
    return true;
}

bool CommBuffer::ReadByte(uint8_t* out)
{
    if (!CheckField(kFieldByte) || out == nullptr)
        return false;
    *out = mData[mReadPos];
    mReadPos = static_cast<uint16_t>(mReadPos + 1);
    return true;
}

bool CommBuffer::ReadShort(int16_t* out)
{
    // The cast to a signed type restores negative values: the bytes FE FF give -2.
    if (!CheckField(kFieldShort) || out == nullptr)
        return false;
    *out = static_cast<int16_t>(PeekU16(mReadPos));
    mReadPos = static_cast<uint16_t>(mReadPos + 2);
    return true;
}

bool CommBuffer::ReadUShort(uint16_t* out)
{
    if (!CheckField(kFieldUShort) || out == nullptr)
        return false;
    *out = PeekU16(mReadPos);
    mReadPos = static_cast<uint16_t>(mReadPos + 2);
    return true;
}

bool CommBuffer::ReadInt(int32_t* out)
{
    uint32_t v = 0;
    if (!CheckField(kFieldInt) || out == nullptr)
        return false;
    // Each byte is widened to unsigned before the shift. A plain byte would be promoted to int,
    // and shifting it by 24 could reach the sign bit.
    v = static_cast<uint32_t>(mData[mReadPos]) | (static_cast<uint32_t>(mData[mReadPos + 1]) << 8) |
        (static_cast<uint32_t>(mData[mReadPos + 2]) << 16) | (static_cast<uint32_t>(mData[mReadPos + 3]) << 24);
    *out = static_cast<int32_t>(v);
    mReadPos = static_cast<uint16_t>(mReadPos + 4);
    return true;
}

bool CommBuffer::ReadUInt(uint32_t* out)
{
    if (!CheckField(kFieldUInt) || out == nullptr)
        return false;
    *out = static_cast<uint32_t>(mData[mReadPos]) | (static_cast<uint32_t>(mData[mReadPos + 1]) << 8) |
           (static_cast<uint32_t>(mData[mReadPos + 2]) << 16) | (static_cast<uint32_t>(mData[mReadPos + 3]) << 24);
    mReadPos = static_cast<uint16_t>(mReadPos + 4);
    return true;
}

bool CommBuffer::ReadBuffer(CommBuffer* out)
{
    uint16_t length = 0;
    if (!CheckField(kFieldBuffer, &length) || out == nullptr)
        return false;
    const uint16_t n = PeekU16(mReadPos);
    const bool typed = mData[mReadPos + 2] != 0;
    if (out == this) {
        // Reading a buffer into itself would pull the bytes from under the
        // read; take a copy first.
        CommBuffer copy;
        // An empty inner buffer leaves the copy as a new empty one. The assignment replaces the
        // whole outer content, so there is no outer read position left to advance.
        if (n > 0)
            copy.Assign(n, mData + mReadPos + 3, typed);
        *this = copy;
        return true;
    }
    if (n > 0) {
        out->Assign(n, mData + mReadPos + 3, typed);
    } else if (out->mValid) {
        // An empty inner buffer only resets a valid target, which keeps its storage.
        out->mSize = 0;
        out->mReadPos = 0;
        out->mError = false;
        out->mTyped = false;
    }
    mReadPos = static_cast<uint16_t>(mReadPos + length);
    return true;
}

bool CommBuffer::ReadString(char** out)
{
    uint16_t length = 0;
    if (!CheckField(kFieldString, &length) || out == nullptr)
        return false;
    const uint16_t n = PeekU16(mReadPos);
    // The extra byte holds the NUL that the wire form lacks, and the sum is made in size_t so that
    // a length of 65535 does not wrap.
    char* text = new (std::nothrow) char[static_cast<size_t>(n) + 1];
    if (text == nullptr) {
        mError = true;
        return false;
    }
    if (n > 0)
        std::memcpy(text, mData + mReadPos + 2, n);
    text[n] = '\0';
    *out = text;
    mReadPos = static_cast<uint16_t>(mReadPos + length);
    return true;
}

bool CommBuffer::ReadString(String* out)
{
    if (out == nullptr) {
        // Same observable effect as the C-text form with no target.
        return ReadString(static_cast<char**>(nullptr));
    }
    char* text = nullptr;
    if (!ReadString(&text))
        return false;
    *out = text;
    delete[] text;
    return true;
}

bool CommBuffer::ReadPackedFloat(float* out)
{
    uint16_t length = 0;
    if (!CheckField(kFieldPackedFloat, &length) || out == nullptr)
        return false;
    const uint16_t raw = PeekU16(mReadPos);
    if (raw == 0) {
        *out = 0.0f;
    } else {
        // The exponent is signed. CheckField has already made sure that this third byte exists
        // whenever the 16-bit part is nonzero.
        const int e = static_cast<int8_t>(mData[mReadPos + 2]);
        const double g = static_cast<int16_t>(raw) / kPackedScale;
        // This undoes the distance from 1: -16383 gives g of about -0.249992 and m of about
        // 0.750008, so with exponent 2 the result is about 3.00003.
        const double m = g >= 0.0 ? g - 1.0 : g + 1.0;
        *out = static_cast<float>(std::ldexp(m, e));
    }
    mReadPos = static_cast<uint16_t>(mReadPos + length);
    return true;
}

bool CommBuffer::ReadQuantizedFloat(float* out, int lo, int hi)
{
    // Unusable bounds are refused before CheckField, so they neither consume a type byte nor set
    // the error.
    if (hi <= lo)
        return false;
    const int64_t range = static_cast<int64_t>(hi) - lo;
    const uint32_t step = static_cast<uint32_t>(65535 / range);
    if (step == 0)
        return false;
    if (!CheckField(kFieldQuantizedFloat) || out == nullptr)
        return false;
    // Dividing by the step count and adding lo reverses the writer. The writer truncated, so the
    // result can be up to one step below the original value.
    const uint16_t v = PeekU16(mReadPos);
    *out = static_cast<float>(static_cast<double>(v) / step + lo);
    mReadPos = static_cast<uint16_t>(mReadPos + 2);
    return true;
}
