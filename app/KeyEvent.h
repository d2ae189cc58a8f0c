// One key message reduced to what the binding tables compare: the key, the
// three modifiers and whether it was a press or a release.
#pragma once

#include <cstdint>

struct KeyEvent
{
    int32_t mVirtualKey = 0;
    uint8_t mShift = 0;
    uint8_t mControl = 0;
    uint8_t mAlt = 0;
    uint8_t mReleased = 0;

    // The order of the binding table: key x 65536 + released x 8 + shift x 4
    // + control x 2 + alt, as an unsigned 32-bit value.
    uint32_t SortKey() const
    {
        return static_cast<uint32_t>(mVirtualKey) * 65536u + (mReleased != 0 ? 8u : 0u) + (mShift != 0 ? 4u : 0u) +
               (mControl != 0 ? 2u : 0u) + (mAlt != 0 ? 1u : 0u);
    }

    // Codes above 16 bits would share a sort key with smaller ones; the code
    // itself then tells them apart.
    bool operator<(const KeyEvent& other) const
    {
        const uint32_t a = SortKey();
        const uint32_t b = other.SortKey();
        return a != b ? a < b : mVirtualKey < other.mVirtualKey;
    }
    bool operator==(const KeyEvent& other) const
    {
        return mVirtualKey == other.mVirtualKey && (mShift != 0) == (other.mShift != 0) &&
               (mControl != 0) == (other.mControl != 0) && (mAlt != 0) == (other.mAlt != 0) &&
               (mReleased != 0) == (other.mReleased != 0);
    }
};

// A press (released false) or release of the key with the given modifiers.
inline KeyEvent MakeKeyEvent(int32_t virtualKey, bool shift, bool control, bool alt, bool released)
{
    KeyEvent event;
    event.mVirtualKey = virtualKey;
    event.mShift = shift ? 1 : 0;
    event.mControl = control ? 1 : 0;
    event.mAlt = alt ? 1 : 0;
    event.mReleased = released ? 1 : 0;
    return event;
}
