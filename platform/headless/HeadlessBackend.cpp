#include "platform/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

HeadlessBackend::HeadlessBackend()
{
    const char* script = std::getenv("BRANNOCH_INPUT_SCRIPT");
    if (script != nullptr && *script != '\0')
        mScript = std::make_unique<InputScript>(script);
}

bool HeadlessBackend::CreateNativeWindow(HWND window, const std::string&, const RECT&, DWORD, DWORD)
{
    mWindows.push_back(window);
    return true;
}

void HeadlessBackend::DestroyNativeWindow(HWND window)
{
    mWindows.erase(std::remove(mWindows.begin(), mWindows.end(), window), mWindows.end());
}

void HeadlessBackend::PumpEvents()
{
    if (mScript && !mWindows.empty())
        mScript->Pump(mWindows.front());
}

void HeadlessBackend::GetScreenSize(int* width, int* height)
{
    *width = kScreenWidth;
    *height = kScreenHeight;
}

int HeadlessBackend::ShowMessageBox(const char* text, const char* caption, UINT type)
{
    WriteMessageBoxToStandardError(text, caption);
    return DefaultMessageBoxAnswer(type);
}

bool HeadlessBackend::SetClipboardText(const std::string& text)
{
    mClipboard = text;
    return true;
}

bool HeadlessBackend::GetClipboardText(std::string* text)
{
    *text = mClipboard;
    return true;
}

std::unique_ptr<WindowBackend> CreateHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

int DefaultMessageBoxAnswer(UINT type)
{
    static const int kButtons[6][3] = {
        {IDOK, IDOK, IDOK},             // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},            // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
    };
    const UINT buttons = type & MB_TYPEMASK;
    const UINT choice = (type & MB_DEFMASK) >> 8;
    if (buttons > 5 || choice > 2)
        return IDOK;
    return kButtons[buttons][choice];
}

void WriteMessageBoxToStandardError(const char* text, const char* caption)
{
    const std::string line = std::string(caption) + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
