// The debug console: one line typed into the battle's command line runs one
// named command on the running battle (a render, terrain, camera or rules
// setting, a cheat, a printed diagnostic or a change of program state).
// There is no window of its own; the echo and every printed result go to the
// text panel in white. The commands are a fixed table of (handler, name)
// rows ended by a row with a null handler.
#pragma once

#include <cstdint>

#include "app/ConsoleLine.h"

// A console command: reads its arguments from the line; true when it did
// its work, false when an argument is missing, nothing is under the mouse
// or the service it called failed.
using ConsoleHandler = bool (*)(ConsoleLine& arguments);

struct ConsoleCommandRow
{
    ConsoleHandler mHandler;
    const char* mName;
};

// The 79 commands in their order, then the end row.
inline constexpr int kConsoleCommandCount = 79;
// The search gives up after this many rows.
inline constexpr int kConsoleTableLimit = 512;
inline constexpr const char* kConsoleEndName = "DontUseMeAsACommand";
// Colour of the echo and of every printed line.
inline constexpr uint32_t kConsoleColour = 0xFFFFFF;

// The table: kConsoleCommandCount rows and the end row.
const ConsoleCommandRow* GetConsoleCommandTable();

// Runs one line; the buffer is split in place. False when the line holds no
// word or its first word (in any case) names no command; otherwise the
// command's result, after the echo (the table's spelling of the name, then
// the line after the first word unchanged) went to the text panel.
bool ExecuteConsoleCommand(char* line);
