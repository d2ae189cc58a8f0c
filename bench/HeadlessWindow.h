// The hidden window a renderer benchmark draws through: the headless
// backend, quiet debug output, one window per program.
#pragma once

#include <cstdlib>

#include "common/renderer/Renderer.h"
#include "platform/win32/Window.h"

namespace benchwindow
{
inline LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    LRESULT result = 0;
    if (gRenderer.HandleWindowMessage(&handled, &result, window, message, wParam, lParam) && handled)
        return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The program's window, made on the first call under the class name given.
inline HWND Window(const char* className)
{
    static HWND window = [className] {
        setenv("BRANNOCH_HEADLESS", "1", 1);
        setenv("BRANNOCH_QUIET_DEBUG", "1", 1);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = className;
        RegisterClassExA(&windowClass);
        HWND w = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 700, 560, nullptr, nullptr,
                                 nullptr, nullptr);
        ShowWindow(w, SW_SHOWNORMAL);
        return w;
    }();
    return window;
}
} // namespace benchwindow
