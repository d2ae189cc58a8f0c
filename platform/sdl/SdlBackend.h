// The windowing backend on SDL2: a real window per top-level window, SDL's
// events turned into window messages, SDL's message boxes, cursor and
// clipboard. Everything runs on the main thread, as SDL asks.
#pragma once

#include <map>
#include <string>

#include "platform/win32/WindowBackend.h"

struct SDL_Window;
union SDL_Event;

class SdlBackend : public WindowBackend
{
public:
    // False with SDL's reason when its video cannot start on a display.
    bool Start(std::string* failure);
    ~SdlBackend() override;

    bool IsHeadless() const override { return false; }
    bool CreateNativeWindow(HWND window, const std::string& title, const RECT& client, DWORD style,
                            DWORD exStyle) override;
    void DestroyNativeWindow(HWND window) override;
    void* NativeWindow(HWND window) override;
    void SetNativeTitle(HWND window, const std::string& title) override;
    void SetNativeClientRect(HWND window, const RECT& client) override;
    void SetNativeVisible(HWND window, bool visible) override;
    void SetNativeMinimized(HWND window, bool minimized) override;
    void RaiseNative(HWND window) override;
    void PumpEvents() override;
    void WaitForEvents(int milliseconds) override;
    void GetScreenSize(int* width, int* height) override;
    int ShowMessageBox(const char* text, const char* caption, UINT type) override;
    void WarpCursor(HWND window, int clientX, int clientY, int screenX, int screenY) override;
    void SetCursorVisible(bool visible) override;
    void SetMouseCapture(bool capture) override;
    bool SetClipboardText(const std::string& text) override;
    bool GetClipboardText(std::string* text) override;

private:
    SDL_Window* Lookup(HWND window) const;
    HWND WindowForId(unsigned id) const;
    void Translate(const SDL_Event& event);

    bool mStarted = false;
    std::map<HWND, SDL_Window*> mWindows;
    std::map<unsigned, HWND> mWindowIds;
};
