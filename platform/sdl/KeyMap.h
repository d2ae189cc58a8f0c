// SDL's keys as Windows keys. The scancode is SDL's number of the physical
// key (the USB usage number); no SDL header is needed to use the table.
#pragma once

struct KeyMapping
{
    int virtualKey; // 0 for keys the program has no code for
    int scanCode;   // the PC keyboard's scan code (set 1), without the E0 prefix
    bool extended;  // the key is one of the E0-prefixed (extended) keys
};

// Keypad keys keep their keypad codes (VK_NUMPAD0 ...) whatever NumLock
// says; left and right modifiers give VK_LSHIFT, VK_RCONTROL and so on.
KeyMapping KeyMappingForScancode(int scancode);
