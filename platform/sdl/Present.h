// Showing the display's pixels in a real window (SDL backend). Every call is
// made on the main thread. Without a native window (headless windowing, or
// a window that is gone) the calls do nothing and report false: the frame
// then simply stays in the primary surface's memory.
#pragma once

#include "platform/sdl/PresentConvert.h"
#include "platform/win32/WinTypes.h"

// Shows `image` in the window's client area of clientWidth x clientHeight
// pixels, its top-left corner at (offsetX, offsetY) of the client area; the
// rest of the client area is black. In full screen the client size is the
// display mode's size and the picture is scaled to the screen keeping its
// aspect.
bool PresentFrame(HWND window, const PresentImage& image, int clientWidth, int clientHeight, int offsetX,
                  int offsetY);

// Full screen at a display mode of width x height (the screen keeps its own
// resolution; frames are scaled), or back to a window.
bool PresentSetFullScreen(HWND window, bool fullScreen, int width, int height);

// The size of the screen the windows live on; false when headless.
bool PresentGetDesktopSize(int* width, int* height);

// Drops the window's presentation objects (texture and renderer).
void PresentForget(HWND window);

// Frames handed to PresentFrame since start (also counted when headless).
unsigned long PresentFrameCount();
