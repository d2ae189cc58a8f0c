// The send buffer of a UDP port: one datagram at a time, the signature and
// one frame.
#pragma once

#include "net/FrameWriter.h"

class DatagramFrameWriter : public FrameWriter
{
public:
    explicit DatagramFrameWriter(uint16_t capacity) : FrameWriter(capacity) {}

    bool WriteFrame(uint8_t header, const uint8_t* payload, uint16_t n) override;
    bool CanWrite(uint8_t header, uint16_t n) const override;
    uint32_t FrameSize(uint8_t header, uint16_t n) const override;
};
