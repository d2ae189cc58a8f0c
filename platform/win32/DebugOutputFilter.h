// What the debugger output's stand-in (DebugOutput.h) shows on standard
// error when no sink is set: only the lines that report a warning or an
// error, with paths shown with '/' (Debug.txt has every line).
// BRANNOCH_LOG_ALL=1 shows every line; BRANNOCH_QUIET_DEBUG none.
#pragma once

// Whether a line reads as a warning or an error: it names one ("error",
// "warning") or says that something failed, could not be done, was not
// found or was refused.
bool IsWarningOrErrorLine(const char* text);
