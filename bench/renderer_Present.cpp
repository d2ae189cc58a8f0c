// Presenting a 16-bit frame: converting it to the window texture's 32-bit
// pixels (and, with a display, uploading and showing it through SDL),
// against a plain memcpy of the same 16-bit bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sdl/Present.h"
#include "platform/sdl/PresentConvert.h"
#include "platform/win32/Window.h"

namespace {

// The generator starts from the same constant on each call, so every benchmark at a given size
// works on the same pixels and their rates can be compared.
std::vector<uint16_t> Frame(int width, int height)
{
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    uint32_t seed = 12345;
    for (uint16_t& p : pixels) {
        seed = seed * 214013u + 2531011u;
        // The upper half of the state is kept because the low bits of such a generator repeat
        // quickly: with an odd multiplier and an odd increment, the lowest bit merely alternates.
        p = static_cast<uint16_t>(seed >> 16);
    }
    return pixels;
}

void BM_Memcpy16BitFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::vector<uint16_t> source = Frame(width, height);
    std::vector<uint16_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 2);
        // Makes the compiler treat memory as observed here, so that it keeps the repeated copies
        // into a buffer nobody reads.
        benchmark::ClobberMemory();
    }
    // Two bytes per pixel: a 640 x 480 frame counts as 307,200 * 2 = 614,400 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()) * 2);
}

void BM_Convert565ToXrgb(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::vector<uint16_t> source = Frame(width, height);
    std::vector<uint32_t> target(source.size());
    PresentImage image;
    image.pixels = source.data();
    image.width = width;
    image.height = height;
    // Pitches are in bytes, not pixels: at width 640 the source row is 1280 bytes and the 32-bit
    // target row passed below is 2560.
    image.pitch = width * 2;
    image.format = PresentPixels::k565;
    for (auto _ : state) {
        ConvertToXrgb8888(image, target.data(), width * 4);
        benchmark::ClobberMemory();
    }
    // Counts the 16-bit source bytes, not the 32-bit output, so that the rate can be set directly
    // against the memcpy one.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()) * 2);
}

LRESULT PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Conversion, texture upload and present into a real window; skipped
// without a display.
void BM_PresentThroughSdl(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // Tested before a window class or window exists, so this exit has nothing to undo.
    if (IsHeadlessWindowing()) {
        state.SkipWithError("no display (headless windowing)");
        return;
    }
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = PlainProcedure;
    windowClass.lpszClassName = "PresentBench";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "PresentBench", "present bench", WS_POPUP, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    const std::vector<uint16_t> source = Frame(width, height);
    PresentImage image;
    image.pixels = source.data();
    image.width = width;
    image.height = height;
    image.pitch = width * 2;
    image.format = PresentPixels::k565;
    // One frame is presented outside the timed loop. If it fails, the benchmark ends before its
    // first iteration, and the window has to be destroyed here because the clean-up at the end is
    // not reached.
    if (!PresentFrame(window, image, width, height, 0, 0)) {
        state.SkipWithError("the window has no native presentation");
        DestroyWindow(window);
        return;
    }
    for (auto _ : state)
        PresentFrame(window, image, width, height, 0, 0);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()) * 2);
    // Comes before DestroyWindow, while the handle still names a live window.
    PresentForget(window);
    DestroyWindow(window);
}

} // namespace

BENCHMARK(BM_Memcpy16BitFrame)->Args({640, 480})->Args({1920, 1080});
BENCHMARK(BM_Convert565ToXrgb)->Args({640, 480})->Args({1920, 1080});
// Uses wall-clock time, since time spent waiting during a present would not show up as CPU time of
// this thread.
BENCHMARK(BM_PresentThroughSdl)->Args({640, 480})->Args({1920, 1080})->UseRealTime();
