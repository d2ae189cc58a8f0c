// Writes arbitrary bytes as a headless run's input script and pumps it into a
// window once per line and once more, draining the window's messages as it
// goes ("frames" and "sleep" hold the lines after them as in a run).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QuietLog.h"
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

const std::string& FilePath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/brannoch-fuzz-input-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            std::abort();
        ::close(fd);
        static const std::string made = pattern;
        std::atexit([] { std::remove(made.c_str()); });
        return made;
    }();
    return path;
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
    const std::string& path = FilePath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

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
