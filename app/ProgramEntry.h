// The program's entry, its main window procedure and the small functions the
// shell uses to warn the user and to end the program.
#pragma once

#include "platform/win32/WinTypes.h"

// The product name: single-instance marker, window class and the caption of
// every message box.
inline constexpr const char* kProductName = "Brannoch";

// How long a turn of the main loop rests when it has no frame to present,
// so that a program without a display does not keep a core busy.
inline constexpr DWORD kIdleTurnMilliseconds = 10;

// Runs the program; returns the exit code. The command line is the text
// after the program name and is lower-cased in place.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the single-instance marker and stores its handle (null on
// failure); true only when another copy holds it.
bool IsAlreadyRunning(HANDLE* handle);

// Shows the text in a warning box; a null text shows nothing.
void ShowWarningBox(const char* text);

// Shows the text and ends the process with exit code 1. Only the first call
// does anything; later ones return at once.
void FatalExit(const char* text);

// Ends the main loop through the quit message once; later calls do nothing.
void QuitOnRendererFailure();
