// The battle's frame in the shell, headless at 640 x 480: the whole
// GameApp::Update of the bundled ridge1 battle against the 16.7 ms of a
// 60 Hz display, the shell's own share of it (the overlay callback, the
// input handler's poll and a pick under the pointer), the interface's draw
// on the software device with the widgets' cached layer and in full, and
// the end picture's repaint into both display pages against a memcpy of
// the same bytes.
//
// The battle needs an install folder written by make_sample_data: set
// BRANNOCH_BENCH_DATA to it (tools/run.sh writes data/). The folder is
// copied to a scratch folder first, as the game writes its log and options.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/Display.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "app/ProgramEntry.h"
#include "app/RenderCallbacks.h"
#include "bench/HeadlessGame.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "platform/win32/Window.h"
#include "screens/OverlayRepaintTimer.h"
#include "screens/UIManager.h"
#include "ui/PaintCache.h"

namespace {

namespace fs = std::filesystem;

// Frames a mission load may take before the bench gives up.
constexpr int kLoadFrameLimit = 600;
// Frames played before timing starts, so the camera and units settle.
constexpr int kWarmUpFrames = 30;

// The game started headless with "qvefile=ridge1.qve gogogo", played until
// the battle runs; taken down at the end of the scope.
class RidgeBattle
{
public:
    explicit RidgeBattle(bool software = false)
        : mGame("brannoch-battle-frame", software ? "window software qvefile=ridge1.qve gogogo"
                                                  : "window qvefile=ridge1.qve gogogo")
    {
        if (!mGame.mProblem.empty() || !mGame.PlayUntil(kStateBattle, kLoadFrameLimit, "ridge1 did not reach the battle"))
            return;
        for (int i = 0; i < kWarmUpFrames; ++i)
            bench::GameFrame();
    }

    const std::string& Problem() const { return mGame.mProblem; }

private:
    bench::HeadlessGame mGame;
};

// The end picture copied onto both pages of a 640 x 480 display by the
// repaint timer's step, run on this thread.
void BM_RepaintBothPages(benchmark::State& state)
{
    ::setenv("BRANNOCH_HEADLESS", "1", 1);
    const fs::path folder = fs::temp_directory_path() / ("brannoch-repaint-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path saved = fs::current_path();
    fs::current_path(folder);
    {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(WNDCLASSEXA);
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kProductName;
        RegisterClassExA(&windowClass);
        Display* display = new Display(640, 480, 640, 480, false, false);
        gGameApp->mDisplay = display;
        if (!display->Initialize(nullptr, SW_SHOWNORMAL)) {
            state.SkipWithError("the headless display did not start");
        } else {
            // A plain 640 x 480 picture; a timer period far beyond the run
            // keeps the timer thread from copying as well.
            Surface picture;
            DDSURFACEDESC desc;
            std::memset(&desc, 0, sizeof desc);
            desc.dwSize = sizeof desc;
            desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
            desc.dwWidth = 640;
            desc.dwHeight = 480;
            desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
            if (FAILED(gRenderer.CreateSurface(&desc, picture))) {
                state.SkipWithError("no picture surface");
            } else {
                picture.Fill(nullptr, 0x5A5A);
                OverlayRepaintTimer timer;
                // 1000 s: the longest period the timer takes.
                if (!timer.Start(1000000, &picture))
                    state.SkipWithError("the repaint timer did not start");
                for (auto _ : state)
                    timer.OnTimer();
                timer.Stop();
                state.SetBytesProcessed(state.iterations() * 640 * 480 * 2 * 2);
            }
        }
        gGameApp->Shutdown();
        UnregisterClassA(kProductName, nullptr);
    }
    fs::current_path(saved);
    std::error_code error;
    fs::remove_all(folder, error);
}
BENCHMARK(BM_RepaintBothPages)->Unit(benchmark::kMicrosecond);

// The same bytes with memcpy: two 640 x 480 pages of 16-bit pixels.
void BM_MemcpyBothPages(benchmark::State& state)
{
    const size_t page = 640 * 480 * 2;
    std::vector<uint8_t> source(page, 0x5A);
    std::vector<uint8_t> front(page);
    std::vector<uint8_t> back(page);
    for (auto _ : state) {
        std::memcpy(front.data(), source.data(), page);
        std::memcpy(back.data(), source.data(), page);
        benchmark::DoNotOptimize(front.data());
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * page * 2);
}
BENCHMARK(BM_MemcpyBothPages)->Unit(benchmark::kMicrosecond);

// The whole frame, and beside it (not counted in the frame's time) what the
// shell adds to it: the overlay (border, interface, text lines, cursor), the
// input handler's poll and a pick under a pointer in the middle of the view.
// One battle serves the whole run: the game starts once per process.
void BM_BattleUpdate(benchmark::State& state)
{
    RidgeBattle battle;
    if (!battle.Problem().empty()) {
        state.SkipWithError(battle.Problem().c_str());
        return;
    }
    InputHandler* input = gGameApp->mInputHandler;
    const int x = gGameApp->GetViewWidth() / 2;
    const int y = gGameApp->GetViewHeight() / 2;
    double shellSeconds = 0.0;
    for (auto _ : state) {
        bench::GameFrame();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        RenderBattleOverlay();
        if (input != nullptr) {
            input->MouseMove(x, y, false, false, false);
            input->Poll();
        }
        shellSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["frame_budget_ms"] = 16.7;
    state.counters["shell_share_ms"] = 1000.0 * shellSeconds / static_cast<double>(state.iterations());
    state.counters["shell_budget_ms"] = 0.1;
}
BENCHMARK(BM_BattleUpdate)->Iterations(300)->Unit(benchmark::kMillisecond);

// The whole frame of the same battle on the software device, the widgets
// drawn as the game draws them.
void BM_SoftwareBattleFrame(benchmark::State& state)
{
    RidgeBattle battle(true);
    if (!battle.Problem().empty()) {
        state.SkipWithError(battle.Problem().c_str());
        return;
    }
    for (auto _ : state)
        bench::GameFrame();
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_SoftwareBattleFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// The interface of a software-device battle frame drawn onto the back
// buffer as the overlay draws it: arg 1 through the cached layer, 0 in full
// (every widget every frame). A game frame runs between the timed draws
// (not timed, its overlay without the interface), so the map's markers
// move and values change as in play.
void BM_BattleInterface(benchmark::State& state)
{
    RidgeBattle battle(true);
    if (!battle.Problem().empty()) {
        state.SkipWithError(battle.Problem().c_str());
        return;
    }
    Display* display = gGameApp->mDisplay;
    if (display == nullptr || display->mUIManager == nullptr) {
        state.SkipWithError("no interface");
        return;
    }
    UIManager& ui = *display->mUIManager;
    ui.mLayerCache = state.range(0) != 0;
    const ViewRect area = BattleViewArea();
    const RECT view{0, 0, area.width, area.height};
    Surface* target = &gRenderer.mBackBuffer;
    double redrawn = 0.0;
    double live = 0.0;
    // The frame's own overlay leaves the interface out: the timed draw is
    // the one that meets the frame's changes.
    gGameApp->mFlags &= ~kAppShowInterface;
    for (auto _ : state) {
        state.PauseTiming();
        bench::GameFrame();
        state.ResumeTiming();
        ui.DrawLayered(target, view);
        if (const PaintCache* cache = ui.mLayerCache ? ui.LayerCache() : nullptr) {
            redrawn += cache->LastFrame().redrawn;
            live += cache->LastFrame().live;
        }
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["layer_redrawn"] = redrawn / frames;
    state.counters["live"] = live / frames;
}
BENCHMARK(BM_BattleInterface)->ArgName("cached")->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace
