/*
 * Queues outgoing frames back to back in one block. WriteFrame adds a whole frame or nothing; the
 * socket sends up to PendingBytes bytes from SendPointer and reports what went out through OnSent,
 * which moves the remainder to the front. New frames go in at mFilled, so they leave in the order
 * written.
 */
#include "net/FrameWriter.h"

#include "net/FrameReader.h"

#include <cstring>
#include <new>

FrameWriter::FrameWriter(uint16_t capacity)
{
    mBlock = new (std::nothrow) uint8_t[capacity > 0 ? capacity : 1];
    if (mBlock != nullptr) {
        mCapacity = capacity;
        mValid = true;
    }
}

FrameWriter::~FrameWriter()
{
    delete[] mBlock;
}

uint32_t FrameWriter::FrameSize(uint8_t header, uint16_t n) const
{
    return (header & kFrameHasLength) ? n + 3U : 1U;
}

bool FrameWriter::AppendFrame(uint8_t header, const uint8_t* payload, uint16_t n)
{
    // Without the length bit the frame is the header byte alone, and n and payload are ignored.
    const uint32_t size = (header & kFrameHasLength) ? n + 3U : 1U;
    if (mFilled + size > mCapacity)
        return false;
    if ((header & kFrameHasLength) && n > 0 && payload == nullptr)
        return false;
    uint8_t* p = mBlock + mFilled;
    p[0] = header;
    if (header & kFrameHasLength) {
        // Low byte first, as FrameReader reads it: n = 300 goes out as 2C 01.
        p[1] = static_cast<uint8_t>(n & 0xFF);
        p[2] = static_cast<uint8_t>(n >> 8);
        if (n > 0)
            std::memcpy(p + 3, payload, n);
    }
    mSent = 0;
    mFilled = static_cast<uint16_t>(mFilled + size);
    return true;
}

bool FrameWriter::WriteFrame(uint8_t header, const uint8_t* payload, uint16_t n)
{
    if (!mValid)
        return false;
    return AppendFrame(header, payload, n);
}

const uint8_t* FrameWriter::SendPointer() const
{
    return mBlock != nullptr ? mBlock + mSent : nullptr;
}

uint16_t FrameWriter::PendingBytes() const
{
    return mValid ? static_cast<uint16_t>(mFilled - mSent) : 0;
}

bool FrameWriter::CanWrite(uint8_t header, uint16_t n) const
{
    return mValid && static_cast<uint32_t>(mCapacity) >= mFilled + FrameSize(header, n);
}

bool FrameWriter::IsEmpty() const
{
    return mValid && mFilled == 0;
}

void FrameWriter::OnSent(uint16_t n)
{
    if (!mValid)
        return;
    const uint32_t sent = static_cast<uint32_t>(mSent) + n;
    if (sent >= mFilled) {
        Clear();
        return;
    }
    const uint16_t rest = static_cast<uint16_t>(mFilled - sent);
    // A send may stop inside a frame: with 10 bytes filled and 4 sent, the last 6 move to the
    // front and the next send starts there.
    std::memmove(mBlock, mBlock + sent, rest);
    mFilled = rest;
    mSent = 0;
}

void FrameWriter::Clear()
{
    if (!mValid)
        return;
    mFilled = 0;
    mSent = 0;
}
