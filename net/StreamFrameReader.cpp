/*
 * Adds the TCP link's own rules to the base splitting: a longer typed frame, and a check of each
 * newly counted frame.
 */
#include "net/StreamFrameReader.h"

bool StreamFrameReader::MeasureFrame(uint32_t position, uint32_t* length, bool* complete) const
{
    if (!FrameReader::MeasureFrame(position, length, complete))
        return false;
    const uint8_t h = mBlock[position];
    if (*complete && (h & kFrameData) && (h & kFrameTyped) && !(h & kFrameRestMask))
        *length += 4;
    return true;
}

int StreamFrameReader::SplitFrames(uint16_t n)
{
    if (!mValid)
        return 0;
    // Read before the base class splits, so the walk below starts at the first new frame.
    uint32_t position = mEndComplete;
    const int counted = FrameReader::SplitFrames(n);
    if (mFailed)
        return 0;
    for (int i = 0; i < counted; ++i) {
        const uint8_t h = mBlock[position];
        if ((h & kFrameRestMask) || !(h & (kFrameData | kFrameKeepAlive))) {
            // One bad frame discards the whole batch, including good frames before it.
            mFailed = true;
            Reset();
            return 0;
        }
        position = NextFramePosition(position);
    }
    return counted;
}
