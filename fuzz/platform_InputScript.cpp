// Writes arbitrary bytes as a headless run's input script and pumps it into a
// window once per line and once more, draining the window's messages as it
// goes ("frames" and "sleep" hold the lines after them as in a run).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QuietLog.h"
#include "Scratch.h"
#include "platform/headless/InputScript.h"
#include "platform/win32/Window.h"

namespace {

LRESULT QuietProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND Window()
{
    static const HWND window = [] {
        setenv("BRANNOCH_HEADLESS", "1", 1);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = QuietProcedure;
        windowClass.lpszClassName = "FuzzScripted";
        RegisterClassExA(&windowClass);
        HWND made = CreateWindowExA(0, "FuzzScripted", "w", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                    nullptr, nullptr, nullptr);
        if (made == nullptr)
            std::abort();
        SetFocus(made);
        return made;
    }();
    return window;
}

void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    const HWND window = Window();
    static const std::string path = fuzzing::MakeScratchFile("input");
    if (!fuzzing::WriteInput(path, data, size))
        return 0;

    InputScript script(path);
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n' ? 1 : 0;
    for (size_t i = 0; i <= lines; ++i) {
        script.Pump(window);
        Drain();
    }
    return 0;
}
