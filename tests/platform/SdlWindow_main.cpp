// A check of the SDL windowing backend on a real (or virtual) display:
// opens the window, checks the calls that need a display, then prints every
// input message it gets until it is closed (window close, SIGTERM) or the
// time given as the first argument (seconds, default 10) runs out.
//
//   Xvfb :99 & DISPLAY=:99 ./SdlWindow 20 &
//   DISPLAY=:99 xdotool search --name "SDL check" windowactivate --sync key KP_8 type "ab"
//
// Exit code 0 when every check passed, 1 otherwise, 77 without a display.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Process.h"
#include "platform/win32/Window.h"

namespace {

// Counts failed checks without stopping the run; main turns it into the exit code.
int gFailures = 0;
bool gSawSize = false;

void Check(bool ok, const char* what)
{
    std::printf("%s %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++gFailures;
}

// Returns nullptr for a message that is not to be printed; main still translates and dispatches
// it.
const char* Name(UINT message)
{
    switch (message) {
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    case WM_SIZE: return "WM_SIZE";
    case WM_MOVE: return "WM_MOVE";
    case WM_ACTIVATEAPP: return "WM_ACTIVATEAPP";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_PAINT: return "WM_PAINT";
    default: return nullptr;
    }
}

// Notes WM_SIZE for the resize check and ends the program on WM_DESTROY: PostQuitMessage queues
// the WM_QUIT that main's loop waits for. WM_CLOSE goes to DefWindowProcA, whose Win32 behaviour
// is to destroy the window, which leads here.
LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        gSawSize = true;
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number; the message loop is then skipped and the run
    // ends as timed out.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (IsHeadlessWindowing()) {
        std::printf("no display: nothing to check\n");
        return 77;
    }
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "Brannoch";
    Check(RegisterClassExA(&windowClass) != 0, "class registered");
    const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT rect{100, 100, 740, 580};
    // The rectangle starts as a 640 x 480 client area (740 - 100 by 580 - 100) and grows by the
    // frame, so the window is created with the outer size.
    AdjustWindowRect(&rect, style, TRUE);
    HWND window = CreateWindowExA(0, "Brannoch", "SDL check \xE9", style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    Check(window != nullptr, "window created");
    Check(GetNativeWindow(window) != nullptr, "native window");
    Check(GetSystemMetrics(SM_CXSCREEN) > 0, "screen width known");

    // Cleared because creating the window may already have reported a size.
    gSawSize = false;
    // The right side of && runs as soon as SetWindowPos returns, with no message loop between, so
    // WM_SIZE has to reach Procedure during the call.
    Check(SetWindowPos(window, nullptr, 50, 50, 700, 560, SWP_NOZORDER) && gSawSize, "resize reports WM_SIZE");

    // \xE9 is one byte in Windows-1252 but two in UTF-8, so a missed conversion shows up in the
    // comparison. With the final zero the text is 9 bytes.
    const char text[] = "clip \xE9t\xE9";
    bool clipboard = false;
    if (OpenClipboard(window)) {
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        std::memcpy(GlobalLock(memory), text, sizeof text);
        GlobalUnlock(memory);
        // A successful call hands the memory to the clipboard, so it is not freed here. The handle
        // read back belongs to the clipboard too and is only locked and unlocked.
        SetClipboardData(CF_TEXT, memory);
        HANDLE back = GetClipboardData(CF_TEXT);
        clipboard = back != nullptr && std::strcmp(static_cast<const char*>(GlobalLock(back)), text) == 0;
        if (back != nullptr)
            GlobalUnlock(back);
        CloseClipboard();
    }
    Check(clipboard, "clipboard round trip in Windows-1252");

    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // A mouse move reported at this spot would print lParam=0x1e0014: y 30 in the high word, x 20
    // in the low word.
    SetCursorPos(origin.x + 20, origin.y + 30);
    std::fflush(stdout);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool quit = false;
    while (!quit && std::chrono::steady_clock::now() < end) {
        MSG msg;
        // Empties the queue before the clock is looked at again. The break on WM_QUIT leaves this
        // inner loop only; the quit flag ends the outer one.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            // Queues WM_CHAR for key presses that make a character, so it is printed in a later
            // pass, after its WM_KEYDOWN.
            TranslateMessage(&msg);
            if (const char* name = Name(msg.message)) {
                std::printf("MSG %s wParam=0x%lx lParam=0x%lx shift=%d\n", name,
                            static_cast<unsigned long>(msg.wParam), static_cast<unsigned long>(msg.lParam),
                            GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
                std::fflush(stdout);
            }
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
    std::printf("%s\n", quit ? "closed" : "timed out");
    // Running out of time is no failure; only the checks decide.
    return gFailures == 0 ? 0 : 1;
}
