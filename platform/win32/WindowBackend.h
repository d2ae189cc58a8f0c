// The native side of the windowing layer: what a backend (SDL or headless)
// does for the Win32 functions of Window.h. Only the windowing layer and the
// backends include this header.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/Window.h"

class WindowBackend
{
public:
    virtual ~WindowBackend() = default;

    virtual bool IsHeadless() const = 0;

    // A native window for a new window, hidden. client is the client area in
    // screen coordinates; a position of CW_USEDEFAULT lets the backend choose.
    virtual bool CreateNativeWindow(HWND window, const std::string& title, const RECT& client, DWORD style,
                                    DWORD exStyle) = 0;
    virtual void DestroyNativeWindow(HWND window) = 0;
    virtual void* NativeWindow(HWND window) = 0;
    virtual void SetNativeTitle(HWND window, const std::string& title) = 0;
    virtual void SetNativeClientRect(HWND window, const RECT& client) = 0;
    virtual void SetNativeVisible(HWND window, bool visible) = 0;
    virtual void SetNativeMinimized(HWND window, bool minimized) = 0;
    virtual void RaiseNative(HWND window) = 0;

    // Turns pending native events into DeliverInputEvent calls.
    virtual void PumpEvents() = 0;
    // Waits up to the time for a native event (headless: returns at once).
    virtual void WaitForEvents(int milliseconds) = 0;

    virtual void GetScreenSize(int* width, int* height) = 0;
    virtual int ShowMessageBox(const char* text, const char* caption, UINT type) = 0;
    virtual void WarpCursor(HWND window, int clientX, int clientY, int screenX, int screenY) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetMouseCapture(bool capture) = 0;

    // Clipboard text in Windows-1252.
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual bool GetClipboardText(std::string* text) = 0;
};

std::unique_ptr<WindowBackend> CreateHeadlessBackend();
// Null when SDL's video cannot start, with SDL's reason in failure.
std::unique_ptr<WindowBackend> CreateSdlBackend(std::string* failure);

// The answer of a message box whose user takes the default button.
int DefaultMessageBoxAnswer(UINT type);
// The box on standard error: "caption: text".
void WriteMessageBoxToStandardError(const char* text, const char* caption);
