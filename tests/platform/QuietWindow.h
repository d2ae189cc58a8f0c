// A window class whose procedure leaves every message to the default one,
// on the headless backend, for tests that drive a window with input.
#pragma once

#include <cstdlib>

#include "platform/win32/Window.h"

namespace platformtest {

// Set before any window is made; a test reads it to make sure of that.
inline const bool kHeadless = (setenv("BRANNOCH_HEADLESS", "1", 1), true);

inline LRESULT QuietProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// False when the class cannot be registered.
inline bool RegisterQuietClass(const char* name, UINT style = 0)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = QuietProcedure;
    windowClass.lpszClassName = name;
    return RegisterClassExA(&windowClass) != 0;
}

} // namespace platformtest
