// The receive buffer of a UDP port: each datagram is the signature and one
// frame. Several datagrams may wait in the block, one frame each.
#pragma once

#include "net/FrameReader.h"

class DatagramFrameReader : public FrameReader
{
public:
    explicit DatagramFrameReader(uint16_t capacity) : FrameReader(capacity) {}

    // n is the size of one datagram received at the receive pointer. A
    // datagram without the signature, with an incomplete frame, or whose frame
    // is not a data frame is forgotten; frames already queued are kept.
    // Bytes after the frame are ignored, so one datagram never yields more
    // than one frame (the socket keeps one sender per datagram).
    int SplitFrames(uint16_t n) override;
};
