// The receive buffer of a socket: collects received bytes in one fixed block,
// splits them into frames and hands out complete frames in order.
//
// A frame is a header byte, and for most frames a u16 length (low byte first)
// and that many payload bytes.
#pragma once

#include <cstdint>

enum FrameHeaderBits : uint8_t
{
    kFrameTyped = 0x01,
    kFrameHasLength = 0x02,
    kFrameRestMask = 0x1c,
    kFrameKeepAlive = 0x20,
    kFrameData = 0x40,
};

enum FrameKindValue : int
{
    kFrameKindKeepAlive = 5,
    kFrameKindData = 6,
    kFrameKindNone = 8,
};

// The four bytes that begin every datagram.
inline constexpr uint8_t kDatagramSignature[4] = {0xC0, 0xDE, 0xF1, 0x11};

class FrameReader
{
public:
    explicit FrameReader(uint16_t capacity);
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;
    virtual ~FrameReader();

    // Drops the frame at the read position.
    virtual void Consume();
    // Where the socket receives into (the first free byte).
    virtual uint8_t* ReceivePointer();
    virtual uint16_t FreeSpace() const;
    // Takes n bytes just received at the receive pointer; returns how many
    // frames they completed.
    virtual int SplitFrames(uint16_t n);
    virtual void Reset();
    virtual uint32_t NextFramePosition(uint32_t position) const;
    // Length of the frame at position; complete means the header (with its
    // length bytes) is whole, not that the payload has arrived.
    virtual bool MeasureFrame(uint32_t position, uint32_t* length, bool* complete) const;
    // Forgets the bytes of an incomplete frame.
    virtual void DropPartial();

    // Kind of the frame at the read position (8 when none is complete).
    int FrameKind() const;
    uint8_t HeaderByte() const;
    const uint8_t* Payload() const;
    // Payload length of the front frame; never more than the frame holds.
    uint16_t PayloadLength() const;

    bool IsValid() const { return mValid; }
    bool IsFailed() const { return mFailed; }
    int FrameCount() const { return mCount; }
    uint16_t Capacity() const { return mCapacity; }
    uint16_t Filled() const { return mFilled; }
    uint16_t ReadPosition() const { return mReadPos; }
    uint16_t EndOfComplete() const { return mEndComplete; }

protected:
    uint16_t ReadU16(uint32_t position) const
    {
        return static_cast<uint16_t>(mBlock[position] | (mBlock[position + 1] << 8));
    }

    uint8_t* mBlock = nullptr;
    uint16_t mCapacity = 0;
    uint16_t mReadPos = 0;
    uint16_t mEndComplete = 0;
    uint16_t mFilled = 0;
    int16_t mCount = 0;
    bool mValid = false;
    bool mFailed = false;
};
