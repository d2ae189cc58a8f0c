/*
 * Splits a received byte stream into frames inside one block, using three marks that keep mReadPos
 * <= mEndComplete <= mFilled. The socket writes at most FreeSpace bytes at ReceivePointer and
 * passes the count to SplitFrames, which moves mEndComplete over whole frames. Callers read the
 * front frame, then call Consume to reach the next. Bytes past mEndComplete belong to a frame
 * still arriving.
 */
#include "net/FrameReader.h"

#include <cstring>
#include <new>

FrameReader::FrameReader(uint16_t capacity)
{
    mBlock = new (std::nothrow) uint8_t[capacity > 0 ? capacity : 1];
    if (mBlock != nullptr) {
        mCapacity = capacity;
        mValid = true;
    }
}

FrameReader::~FrameReader()
{
    delete[] mBlock;
}

uint8_t* FrameReader::ReceivePointer()
{
    return mBlock != nullptr ? mBlock + mFilled : nullptr;
}

uint16_t FrameReader::FreeSpace() const
{
    return mValid ? static_cast<uint16_t>(mCapacity - mFilled) : 0;
}

// Leaves mFailed alone, so a protocol error can still be seen after the buffer is emptied.
void FrameReader::Reset()
{
    if (!mValid)
        return;
    mReadPos = 0;
    mEndComplete = 0;
    mFilled = 0;
    mCount = 0;
}

void FrameReader::DropPartial()
{
    mFilled = mEndComplete;
}

bool FrameReader::MeasureFrame(uint32_t position, uint32_t* length, bool* complete) const
{
    if (!mValid || position >= mFilled || length == nullptr || complete == nullptr)
        return false;
    const uint8_t h = mBlock[position];
    // The rest bits win over the length bit: such a frame takes all bytes held from position on,
    // whatever length it declares.
    if (h & kFrameRestMask) {
        *length = mFilled - position;
        *complete = true;
    } else if (!(h & kFrameHasLength)) {
        *length = 1;
        *complete = true;
    } else if (position + 3 > mFilled) {
        // The length bytes have not all arrived yet.
        *length = 3;
        *complete = false;
    } else {
        *length = 3U + ReadU16(position + 1);
        *complete = true;
    }
    return true;
}

uint32_t FrameReader::NextFramePosition(uint32_t position) const
{
    uint32_t length = 0;
    bool complete = false;
    if (!MeasureFrame(position, &length, &complete))
        return mFilled;
    return position + length;
}

int FrameReader::SplitFrames(uint16_t n)
{
    if (!mValid)
        return 0;
    if (n > mCapacity - mFilled)
        n = static_cast<uint16_t>(mCapacity - mFilled);
    mFilled = static_cast<uint16_t>(mFilled + n);
    int counted = 0;
    // Starts at the first byte not yet in a whole frame, so a partial frame is measured again from
    // its header when more bytes come.
    uint32_t position = mEndComplete;
    while (position < mFilled) {
        uint32_t length = 0;
        bool complete = false;
        if (!MeasureFrame(position, &length, &complete)) {
            DropPartial();
            mFailed = true;
            return 0;
        }
        // A frame longer than the whole block could never complete and would
        // stall the link: a protocol error.
        if (complete && length > mCapacity) {
            DropPartial();
            mFailed = true;
            return 0;
        }
        if (complete && position + length <= mFilled) {
            ++counted;
            ++mCount;
            mEndComplete = static_cast<uint16_t>(mEndComplete + length);
        }
        position += length;
    }
    return counted;
}

// While other whole frames wait, only mReadPos moves; FreeSpace does not grow until the last of
// them is consumed.
void FrameReader::Consume()
{
    if (!mValid || mCount <= 0)
        return;
    uint32_t length = 0;
    bool complete = false;
    if (!MeasureFrame(mReadPos, &length, &complete) || !complete || mReadPos + length > mEndComplete) {
        Reset();
        mFailed = true;
        return;
    }
    --mCount;
    if (mCount > 0) {
        mReadPos = static_cast<uint16_t>(mReadPos + length);
        return;
    }
    // The last complete frame is gone: move what follows to the front.
    const uint16_t rest = static_cast<uint16_t>(mFilled - mEndComplete);
    // The two ranges may overlap. With mFilled 10 and mEndComplete 4, the 6 bytes left move to the
    // front and the next receive continues after them.
    if (rest > 0)
        std::memmove(mBlock, mBlock + mEndComplete, rest);
    mFilled = rest;
    mReadPos = 0;
    mEndComplete = 0;
}

int FrameReader::FrameKind() const
{
    if (!mValid || mCount <= 0)
        return kFrameKindNone;
    // Data is tested first, so a header of 0x60 counts as data and not as keep-alive.
    const uint8_t h = mBlock[mReadPos];
    if (h & kFrameData)
        return kFrameKindData;
    if (h & kFrameKeepAlive)
        return kFrameKindKeepAlive;
    return kFrameKindNone;
}

uint8_t FrameReader::HeaderByte() const
{
    if (!mValid || mCount <= 0)
        return 0;
    return mBlock[mReadPos];
}

const uint8_t* FrameReader::Payload() const
{
    if (!mValid || mCount <= 0)
        return nullptr;
    return mBlock + mReadPos + 3;
}

uint16_t FrameReader::PayloadLength() const
{
    if (!mValid || mCount <= 0)
        return 0;
    const uint8_t h = mBlock[mReadPos];
    if (!(h & kFrameHasLength) || mReadPos + 3U > mEndComplete)
        return 0;
    const uint16_t declared = ReadU16(mReadPos + 1U);
    uint32_t length = 0;
    bool complete = false;
    if (!MeasureFrame(mReadPos, &length, &complete) || length < 3)
        return 0;
    // A frame that runs to the end of the data may declare more than it holds.
    const uint32_t held = length - 3;
    // A frame with header 0x46 that holds 10 bytes but declares a payload of 20 gives 7.
    return static_cast<uint16_t>(declared < held ? declared : held);
}
