// The windowing backend without a display: windows exist only as records of
// the windowing layer, input comes from DeliverInputEvent, message boxes go
// to standard error and the clipboard is a string of the process. With
// BRANNOCH_INPUT_SCRIPT set, input also comes from that file (InputScript.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/InputScript.h"
#include "platform/win32/WindowBackend.h"

class HeadlessBackend : public WindowBackend
{
public:
    // The screen of a headless run.
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    bool IsHeadless() const override { return true; }
    HeadlessBackend();

    bool CreateNativeWindow(HWND window, const std::string&, const RECT&, DWORD, DWORD) override;
    void DestroyNativeWindow(HWND window) override;
    void* NativeWindow(HWND) override { return nullptr; }
    void SetNativeTitle(HWND, const std::string&) override {}
    void SetNativeClientRect(HWND, const RECT&) override {}
    void SetNativeVisible(HWND, bool) override {}
    void SetNativeMinimized(HWND, bool) override {}
    void RaiseNative(HWND) override {}
    void PumpEvents() override;
    void WaitForEvents(int) override {}
    void GetScreenSize(int* width, int* height) override;
    int ShowMessageBox(const char* text, const char* caption, UINT type) override;
    void WarpCursor(HWND, int, int, int, int) override {}
    void SetCursorVisible(bool) override {}
    void SetMouseCapture(bool) override {}
    bool SetClipboardText(const std::string& text) override;
    bool GetClipboardText(std::string* text) override;

private:
    std::string mClipboard;
    // The windows in the order they were made; script input goes to the
    // oldest.
    std::vector<HWND> mWindows;
    std::unique_ptr<InputScript> mScript;
};
