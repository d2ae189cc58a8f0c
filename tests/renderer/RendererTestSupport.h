// Shared helpers of the renderer tests: a headless window, the log and trace
// lines of a test, and a clean stand-in display for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "fixtures/LogCapture.h"
#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Window.h"

namespace renderer_test {

struct TraceCall
{
    std::string text;
    HRESULT result;
};

inline std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::vector<TraceCall>& TraceCalls()
{
    static std::vector<TraceCall> calls;
    return calls;
}

inline void RecordLog(const char* text)
{
    std::string line = text;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    LogLines().push_back(line);
}

inline void RecordTrace(const char* text, HRESULT result)
{
    TraceCalls().push_back(TraceCall{text != nullptr ? text : "", result});
}

inline bool HasLogLine(const std::string& text)
{
    const std::string logged = AsLogged(text);
    for (const std::string& line : LogLines())
        if (line == logged)
            return true;
    return false;
}

inline bool HasTrace(const std::string& text)
{
    for (const TraceCall& call : TraceCalls())
        if (call.text == text)
            return true;
    return false;
}

inline LRESULT TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    LRESULT result = 0;
    if (!gRenderer.HandleWindowMessage(&handled, &result, window, message, wParam, lParam))
        return 0;
    if (handled)
        return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Every pixel of a 16-bit surface has the value.
inline bool AllPixels(Surface& surface, uint16_t value)
{
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!surface.Lock(&bits, &desc))
        return false;
    bool all = true;
    for (DWORD y = 0; y < desc.dwHeight && all; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch);
        for (DWORD x = 0; x < desc.dwWidth && all; ++x)
            all = row[x] == value;
    }
    surface.Unlock();
    return all;
}

// A visible headless window whose client area is width x height.
inline HWND MakeWindow(int width = 640, int height = 480)
{
    // Registered again after every reset of the windowing layer; a second
    // registration of a live class just fails.
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = TestWindowProcedure;
    windowClass.lpszClassName = "RendererTestWindow";
    RegisterClassExA(&windowClass);
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, "RendererTestWindow", "renderer test", WS_OVERLAPPEDWINDOW, 100, 50,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr,
                                  nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// Releases the global renderer as a program ends and leaves it as a new
// one: a start that fails at its first step releases whatever the renderer
// still holds, ready or not, and gives it fresh, empty resource managers
// (the picture cache among them) without making a device.
inline void ReleaseRenderer()
{
    gRenderer.Release();
    gRenderer.mUsePrimaryDisplay = false;
    gRenderer.mUseDisplayDeviceGuid = false;
    DDrawSettings::Get().Reset();
    FaultInjector::Get().Clear();
    FaultInjector::Get().Fail("DirectDrawCreate", E_FAIL, 0, 1000);
    gRenderer.Initialize(0, nullptr, nullptr, nullptr);
    FaultInjector::Get().Clear();
}

// Every test starts with the default display, no injected faults, empty
// log and trace records, and leaves the global renderer released.
class RendererTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("BRANNOCH_HEADLESS", "1", 1); }

    void SetUp() override
    {
        DDrawSettings::Get().Reset();
        FaultInjector::Get().Clear();
        LogLines().clear();
        TraceCalls().clear();
        SetDebugOutputSink(RecordLog);
        SetRendererTraceFunction(RecordTrace);
    }

    void TearDown() override
    {
        ReleaseRenderer();
        EXPECT_EQ(ObjectRegistry::LiveObjects(), 0) << "stand-in objects outlived the test";
        SetDebugOutputSink(nullptr);
        SetRendererTraceFunction(nullptr);
        DDrawSettings::Get().Reset();
        ResetWindowing();
    }

};

} // namespace renderer_test
