// The record every widget handler and every screen receives. It lives on the
// sender's stack for the duration of one call.
#pragma once

#include <cstdint>

class VComponent;

// Message types. 4-16 and 24, 29-31 are sent by the manager and the widgets;
// 17-23, 25-28, 32 and 33 are commands that only the game sends.
enum : int
{
    kUIDown = 4,
    kUIUp = 5,
    kUIChar = 7,
    kUIMouseMove = 8,
    kUIWheel = 11,
    kUIMoved = 15,
    kUIValueChanged = 16,
    kUITakeGroupRole = 17,
    kUIInvalidate = 18,
    kUISetAttributes = 19,
    kUIClearAttributes = 20,
    kUISetRelX = 21,
    kUISetRelY = 22,
    kUISetValue = 23,
    kUIActivated = 24,
    kUIHide = 25,
    kUIShow = 26,
    kUIStopBlink = 27,
    kUIStartBlink = 28,
    kUIPressed = 29,
    kUIDoubleClicked = 30,
    kUITextChanged = 31,
    kUISetTextField = 32,
    kUISetText = 33,
};

// Keys in param1, as key codes of kUIDown and kUIUp and as characters of
// kUIChar (F12 has no character).
inline constexpr intptr_t kKeyTab = 9;
inline constexpr intptr_t kKeyEnter = 13;
inline constexpr intptr_t kKeyEscape = 27;
inline constexpr intptr_t kKeyF12 = 123;

class UIMessage
{
public:
    UIMessage(int messageType = 0, intptr_t first = 0, intptr_t second = 0, VComponent* from = nullptr)
        : type(messageType), param1(first), param2(second), sender(from)
    {
    }
    virtual ~UIMessage() = default;

    // Mouse messages pack the point into param1: x in the low 16 bits, y in
    // the high 16 bits, each a signed 16-bit value (drags can leave the
    // window).
    int MouseX() const { return static_cast<int16_t>(static_cast<uint16_t>(param1 & 0xFFFF)); }
    int MouseY() const { return static_cast<int16_t>(static_cast<uint16_t>((param1 >> 16) & 0xFFFF)); }

    // Commands 32 and 33 carry a zero-terminated text in param1, which is
    // wide enough for a pointer.
    const char* TextParam() const { return reinterpret_cast<const char*>(param1); }

    static intptr_t PackPoint(int x, int y)
    {
        return static_cast<intptr_t>(static_cast<uint32_t>(x & 0xFFFF) | (static_cast<uint32_t>(y & 0xFFFF) << 16));
    }

    int type;
    intptr_t param1;
    intptr_t param2;
    VComponent* sender;
};
