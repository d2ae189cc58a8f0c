// The receive buffer of a TCP link: frames back to back in the byte stream.
#pragma once

#include "net/FrameReader.h"

class StreamFrameReader : public FrameReader
{
public:
    explicit StreamFrameReader(uint16_t capacity) : FrameReader(capacity) {}

    // A typed data frame carries four more bytes after its payload.
    bool MeasureFrame(uint32_t position, uint32_t* length, bool* complete) const override;
    // A new frame with any bit of kFrameRestMask, or one that is neither data
    // nor keep-alive (nobody would ever take it), fails the reader.
    int SplitFrames(uint16_t n) override;
};
