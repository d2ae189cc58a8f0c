// Input for a headless run from a file that another program writes as it
// goes: BRANNOCH_INPUT_SCRIPT names the file, and every complete line added
// to it becomes input events of the program's main window, as a player's
// mouse and keys would give them. Lines:
//   move X Y | click X Y | rclick X Y | ldown X Y | lup X Y | rdown X Y | rup X Y
//   key K | keydown K | keyup K        K: a virtual-key number or a name
//   text <rest of the line>            one character per byte
//   frames N                           the next lines wait N further pumps
//   sleep MS                           the next lines wait MS milliseconds
// Coordinates are client coordinates. Each line taken is written to
// standard error as "Input script: <line>"; a line that cannot be read as
// "Input script: cannot read <line>" and is skipped. No line is taken, and
// no pump counted, while keyboard or mouse messages of earlier lines wait in
// the queue: once a line is reported, the program has taken every event of
// the lines before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Window.h"

class InputScript
{
public:
    // Longest line taken; the rest of a longer line is dropped with it.
    static constexpr size_t kMaxLine = 4096;

    explicit InputScript(std::string path);
    ~InputScript();
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    // Reads what was added to the file since the last call and performs the
    // lines that are due, sending their events to window.
    void Pump(HWND window);

    // A virtual-key code for a name or number; 0 when it names no key.
    static int KeyCode(const std::string& name);

private:
    void ReadNewLines();
    // False when the line cannot be read.
    bool Perform(const std::string& line, HWND window);

    std::string mPath;
    // Once found, the file stays open: a frame reads what was added without
    // opening it again.
    int mFile = -1;
    uint64_t mOffset = 0;
    std::string mPartial;
    bool mDroppingLongLine = false;
    std::vector<std::string> mPending;
    size_t mNext = 0;
    int mFramesToWait = 0;
    uint64_t mWaitUntil = 0;
};
