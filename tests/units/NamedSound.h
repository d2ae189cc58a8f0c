// A 3-D sound for the units tests: it knows its name (lower case, as the
// sound manager keeps it) and a two-second length, and never plays.
#pragma once

#include "sound/Sound3DBuffer.h"

class NamedSound : public Sound3DBuffer
{
public:
    explicit NamedSound(const char* name)
    {
        mName = name;
        mName.ToLower();
        mDuration = 2.0f;
    }
};
