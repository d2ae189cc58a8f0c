// The send buffer of a socket: frames wait in one fixed block until the
// socket has sent them.
#pragma once

#include <cstdint>

class FrameWriter
{
public:
    explicit FrameWriter(uint16_t capacity);
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;
    virtual ~FrameWriter();

    virtual bool WriteFrame(uint8_t header, const uint8_t* payload, uint16_t n);
    virtual const uint8_t* SendPointer() const;
    virtual uint16_t PendingBytes() const;
    virtual bool CanWrite(uint8_t header, uint16_t n) const;
    virtual bool IsEmpty() const;
    virtual void OnSent(uint16_t n);
    virtual void Clear();
    virtual uint32_t FrameSize(uint8_t header, uint16_t n) const;

    bool IsValid() const { return mValid; }
    uint16_t Capacity() const { return mCapacity; }
    uint16_t Filled() const { return mFilled; }

protected:
    // Appends one frame without any room check beyond the block's end.
    bool AppendFrame(uint8_t header, const uint8_t* payload, uint16_t n);

    uint8_t* mBlock = nullptr;
    uint16_t mCapacity = 0;
    uint16_t mFilled = 0;
    uint16_t mSent = 0;
    bool mValid = false;
};
