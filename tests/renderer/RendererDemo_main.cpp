// Starts the renderer in a real window (or full screen with the argument
// "fullscreen"), draws eight vertical colour bars over a white-bordered
// black frame into the back buffer and presents it, then keeps the window
// alive for the given number of seconds (default 5) so that a screenshot
// can be taken. Prints "DEMO READY" once the first frame is shown.
//
//   Xvfb :99 -screen 0 1024x768x24 &
//   DISPLAY=:99 ./RendererDemo 8 &
//   sleep 3; import -window root /tmp/shot.png
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/renderer/Renderer.h"
#include "platform/win32/Window.h"

namespace {

bool gQuit = false;

LRESULT DemoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    LRESULT result = 0;
    if (!gRenderer.HandleWindowMessage(&handled, &result, window, message, wParam, lParam))
        gQuit = true;
    if (handled)
        return result;
    if (message == WM_CLOSE) {
        gQuit = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Eight bars across the buffer, a 4-pixel white border.
void DrawPattern(Surface& target, int width, int height)
{
    const uint8_t colours[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 255},
                                   {0, 0, 0},     {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    target.Fill(nullptr, 0);
    for (int i = 0; i < 8; ++i) {
        RECT bar{i * width / 8, 0, (i + 1) * width / 8, height};
        target.Fill(&bar, target.ColorToValue(colours[i][0], colours[i][1], colours[i][2], 255));
    }
    const uint32_t white = target.ColorToValue(255, 255, 255, 255);
    const RECT border[4] = {{0, 0, width, 4}, {0, height - 4, width, height}, {0, 0, 4, height},
                            {width - 4, 0, width, height}};
    for (const RECT& edge : border)
        target.Fill(&edge, white);
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 5;
    bool fullScreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "fullscreen") == 0)
            fullScreen = true;
        else
            seconds = std::atoi(argv[i]);
    }
    if (IsHeadlessWindowing())
        std::printf("no display: the frame stays in memory\n");

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DemoProcedure;
    windowClass.lpszClassName = "RendererDemo";
    if (RegisterClassExA(&windowClass) == 0) {
        std::fprintf(stderr, "cannot register the window class\n");
        return 1;
    }
    RECT rect{0, 0, 640, 480};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, "RendererDemo", "Renderer demo", WS_OVERLAPPEDWINDOW, 0, 0,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "cannot create the window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);

    if (!gRenderer.Initialize(0, window, nullptr, nullptr) ||
        !(fullScreen ? gRenderer.Fullscreen(640, 480, 16) : gRenderer.Window(640, 480))) {
        std::fprintf(stderr, "renderer start failed\n");
        return 1;
    }
    DrawPattern(gRenderer.mBackBuffer, gRenderer.mBufferWidth, gRenderer.mBufferHeight);
    if (!gRenderer.Flip()) {
        std::fprintf(stderr, "present failed\n");
        return 1;
    }
    std::printf("DEMO READY\n");
    std::fflush(stdout);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!gQuit && std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                gQuit = true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // The back buffer keeps the pattern: present it again every turn.
        DrawPattern(gRenderer.mBackBuffer, gRenderer.mBufferWidth, gRenderer.mBufferHeight);
        gRenderer.Flip();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    gRenderer.Release();
    DestroyWindow(window);
    return 0;
}
