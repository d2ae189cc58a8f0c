// The byte buffer every network message is encoded into and decoded from.
// Fields are little-endian and follow each other with nothing between them;
// writer and reader agree on the order. A typed buffer (only ever received)
// carries one type-code byte in front of every field.
#pragma once

#include <cstdint>

class String;

enum CommFieldType : uint8_t
{
    kFieldBool = 0,
    kFieldChar = 1,
    kFieldByte = 2,
    kFieldShort = 3,
    kFieldUShort = 4,
    kFieldInt = 5,
    kFieldUInt = 6,
    kFieldBuffer = 7,
    kFieldString = 8,
    kFieldReserved = 9,
    kFieldPackedFloat = 10,
    kFieldQuantizedFloat = 11,
};

class CommBuffer
{
public:
    static constexpr uint16_t kMinCapacity = 64;
    static constexpr uint32_t kMaxSize = 0xFFFF;

    CommBuffer();
    CommBuffer(const CommBuffer& other);
    CommBuffer& operator=(const CommBuffer& other);
    virtual ~CommBuffer();

    // Replaces the content with n bytes of source.
    bool Assign(uint16_t n, const uint8_t* source, bool typed);
    // Read position back to the start, error cleared; content kept.
    void Rewind();
    // Empties the buffer for a new message.
    void Clear();

    bool Reserve(uint16_t n);
    bool Grow(uint16_t extra);

    bool IsValid() const { return mValid; }
    const uint8_t* Data() const { return mData; }
    uint16_t Size() const { return mSize; }
    uint16_t Capacity() const { return mCapacity; }
    uint16_t ReadPosition() const { return mReadPos; }
    bool HasError() const { return mError; }
    bool IsTyped() const { return mTyped; }

    bool WriteByte(int v);
    bool WriteShort(int v);
    bool WriteUShort(int v);
    bool WriteInt(int32_t v);
    bool WriteUInt(uint32_t v);
    bool WriteString(const char* s);
    bool WriteString(const String& s);
    bool WriteBuffer(const CommBuffer& b);
    bool WriteQuantizedFloat(float x, int lo, int hi);
    bool WritePackedFloat(float x);

    bool ReadBool(bool* out);
    bool ReadChar(int8_t* out);
    bool ReadByte(uint8_t* out);
    bool ReadShort(int16_t* out);
    bool ReadUShort(uint16_t* out);
    bool ReadInt(int32_t* out);
    bool ReadUInt(uint32_t* out);
    bool ReadBuffer(CommBuffer* out);
    // A new NUL-terminated copy (new[]), owned by the caller.
    bool ReadString(char** out);
    bool ReadString(String* out);
    bool ReadPackedFloat(float* out);
    bool ReadQuantizedFloat(float* out, int lo, int hi);

    // The common first step of every reader: checks the type byte of a typed
    // buffer and measures the field at the read position.
    bool CheckField(uint8_t code, uint16_t* length = nullptr);

private:
    bool CanWrite() const { return mValid && !mTyped; }
    bool Append(const uint8_t* bytes, uint16_t n);
    // Reads a little-endian u16 at position p (the caller checked the bounds).
    uint16_t PeekU16(uint32_t p) const;
    void FreeStorage();

    bool mValid = false;
    uint8_t* mData = nullptr;
    uint16_t mSize = 0;
    uint16_t mCapacity = 0;
    uint16_t mReadPos = 0;
    bool mError = false;
    bool mTyped = false;
};
