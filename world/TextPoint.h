// A labelled point: a key point with a text of up to 32 characters.
#pragma once

#include <cstdio>

#include "core/String.h"
#include "world/KeyPoint.h"

class TextPoint : public KeyPoint
{
public:
    static constexpr int kTextSize = 32;

    TextPoint() { mFlags |= kFlagTextPoint; }
    GameObject* Clone() const override;
    // GameObject's record, then char[32]: up to the first zero byte, all 32
    // characters when there is none.
    bool ReadTemplate(FILE* file) override;

    String mText;
};
