/*
 * Checks one datagram, strips its signature and accepts its frame by advancing the fill mark last,
 * so a rejected datagram is simply overwritten by the next.
 */
#include "net/DatagramFrameReader.h"

#include <cstring>

int DatagramFrameReader::SplitFrames(uint16_t n)
{
    if (!mValid)
        return 0;
    // Bytes of an earlier incomplete frame never stay behind.
    DropPartial();
    const uint32_t start = mFilled;
    if (n > mCapacity - start)
        n = static_cast<uint16_t>(mCapacity - start);
    if (n < 5 || std::memcmp(mBlock + start, kDatagramSignature, sizeof kDatagramSignature) != 0)
        return 0;
    const uint32_t size = n - 4U;
    std::memmove(mBlock + start, mBlock + start + 4, size);
    const uint8_t h = mBlock[start];
    if ((h & kFrameRestMask) || !(h & kFrameData))
        return 0;
    uint32_t length = 1;
    if (h & kFrameHasLength) {
        if (size < 3)
            return 0;
        // The length is low byte first and excludes the three header bytes: bytes 5 and 1 mean
        // 261, so the frame takes 264.
        length = 3U + static_cast<uint32_t>(mBlock[start + 1] | (mBlock[start + 2] << 8));
    }
    if (length > size)
        return 0;
    mFilled = static_cast<uint16_t>(start + length);
    mEndComplete = mFilled;
    ++mCount;
    return 1;
}
