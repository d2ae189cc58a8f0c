// Little-endian fields read in order from a block of bytes that may be
// hostile (a mapped quadrant file's tail). Every read checks the bytes left;
// after the first short read the reader stays failed and reads give zero.
// The two writers give the same forms to streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>

class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool Failed() const { return mFailed; }
    size_t Remaining() const { return mFailed ? 0 : mSize - mPos; }
    size_t Position() const { return mPos; }

    bool ReadBytes(void* out, size_t count)
    {
        if (mFailed || count > mSize - mPos) {
            mFailed = true;
            std::memset(out, 0, count);
            return false;
        }
        std::memcpy(out, mData + mPos, count);
        mPos += count;
        return true;
    }
    int32_t ReadInt32()
    {
        uint8_t b[4];
        ReadBytes(b, sizeof b);
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                    (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    float ReadFloat()
    {
        const uint32_t bits = static_cast<uint32_t>(ReadInt32());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    uint8_t ReadUint8()
    {
        uint8_t b = 0;
        ReadBytes(&b, 1);
        return b;
    }
    // Whether count items of itemSize bytes could still follow; a count
    // that cannot is a damaged file, so the reader fails.
    bool CanHold(int64_t count, size_t itemSize)
    {
        if (count < 0 || mFailed || static_cast<uint64_t>(count) > Remaining() / itemSize) {
            mFailed = true;
            return false;
        }
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    bool mFailed = false;
};

inline void WriteInt32Le(std::ostream& out, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 24)};
    out.write(bytes, sizeof bytes);
}

inline void WriteFloatLe(std::ostream& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteInt32Le(out, static_cast<int32_t>(bits));
}
