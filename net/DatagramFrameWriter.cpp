/*
 * Puts the signature before a frame and counts it in the frame's size, so capacity checks cover
 * the whole datagram.
 */
#include "net/DatagramFrameWriter.h"

#include "net/FrameReader.h"

#include <cstring>

uint32_t DatagramFrameWriter::FrameSize(uint8_t header, uint16_t n) const
{
    return FrameWriter::FrameSize(header, n) + sizeof kDatagramSignature;
}

bool DatagramFrameWriter::CanWrite(uint8_t header, uint16_t n) const
{
    // The block must be empty: a second frame in the same datagram would be ignored by the
    // receiver.
    return mValid && mFilled == 0 && FrameSize(header, n) <= mCapacity;
}

bool DatagramFrameWriter::WriteFrame(uint8_t header, const uint8_t* payload, uint16_t n)
{
    if (!mValid || static_cast<uint32_t>(mFilled) + FrameSize(header, n) > mCapacity)
        return false;
    if ((header & kFrameHasLength) && n > 0 && payload == nullptr)
        return false;
    const uint16_t before = mFilled;
    std::memcpy(mBlock + mFilled, kDatagramSignature, sizeof kDatagramSignature);
    mFilled = static_cast<uint16_t>(mFilled + sizeof kDatagramSignature);
    if (!AppendFrame(header, payload, n)) {
        // Takes the signature back out, so a failed frame leaves no pending bytes.
        mFilled = before;
        return false;
    }
    return true;
}
