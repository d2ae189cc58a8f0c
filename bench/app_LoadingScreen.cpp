// Frames per second of the front end showing the loading picture with the
// cursor: the full frame of Display::Present (viewport clear, the user
// interface's picture, the cursor, the flip and the presentation), at the
// front end's 640 x 480 and in a 1920 x 1080 window. With a display (DISPLAY
// set and BRANNOCH_HEADLESS unset) the frames are shown through SDL;
// otherwise they stay in memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Display.h"
#include "app/GameApp.h"
#include "app/ProgramEntry.h"
#include "common/renderer/Renderer.h"
#include "core/ResourceFileList.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "screens/UIManager.h"

namespace {

namespace fs = std::filesystem;

void Put(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 640 x 480 picture of colour bands and the front end's layout showing it.
void WriteFrontEnd(const fs::path& folder)
{
    std::ofstream bmp(folder / "BRNLoading.Bmp", std::ios::binary);
    const uint32_t size = 54 + 640 * 480 * 3;
    Put(bmp, 0x4D42, 2);
    Put(bmp, size, 4);
    Put(bmp, 0, 4);
    Put(bmp, 54, 4);
    Put(bmp, 40, 4);
    Put(bmp, 640, 4);
    Put(bmp, 480, 4);
    Put(bmp, 1, 2);
    Put(bmp, 24, 2);
    for (int i = 0; i < 6; ++i)
        Put(bmp, 0, 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bmp.put(static_cast<char>(x / 3));
            bmp.put(static_cast<char>(y / 2));
            bmp.put(static_cast<char>((x + y) / 5));
        }
    std::ofstream(folder / "zemvara.rsf") << "VContainer FrontEnd 0 0 640 480\n.set_surface BRNLoading.Bmp\n}\n";
}

void Drain()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void BM_LoadingScreenFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const fs::path folder = fs::temp_directory_path() / ("brannoch-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path saved = fs::current_path();
    fs::current_path(folder);
    WriteFrontEnd(folder);

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.lpszClassName = kProductName;
    RegisterClassExA(&windowClass);

    GameApp& app = *gGameApp;
    app.mDisplay = new Display(640, 480, width, height, false, false);
    bool ready = app.mDisplay->Initialize(nullptr, SW_SHOWNORMAL);
    if (ready && (width != 640 || height != 480))
        ready = app.mDisplay->Reset(true);
    if (ready) {
        app.mResourceFiles = new ResourceFileList;
        app.mResourceFiles->SetFolder(String(ToWindowsPath(folder.string()).c_str()));
        // The end of the splash movie: the loading picture, layout 0 and the
        // front end's handler and callbacks.
        app.SetState(kStateSplashMovie);
        app.SetState(kStateShell);
        ready = app.mDisplay->mUIManager != nullptr && app.mDisplay->mUIManager->mRoot != nullptr;
    }
    if (!ready) {
        state.SkipWithError("the display could not start");
    } else {
        for (auto _ : state) {
            app.mDisplay->Present();
            Drain();
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
        state.SetLabel(IsHeadlessWindowing() ? "in memory" : "through SDL");
    }

    app.Shutdown();
    UnregisterClassA(kProductName, nullptr);
    fs::current_path(saved);
    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace

BENCHMARK(BM_LoadingScreenFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
