// The send buffer of a TCP link; frames go back to back.
#pragma once

#include "net/FrameWriter.h"

class StreamFrameWriter : public FrameWriter
{
public:
    explicit StreamFrameWriter(uint16_t capacity) : FrameWriter(capacity) {}
};
