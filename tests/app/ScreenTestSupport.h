// Shared set-up of the tests of the window on screen: a scratch install
// folder as the current folder, the program's window class, an application
// object of the test's own that the display and the interface reach through
// gGameApp, and a headless display with its renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "fixtures/ImageWriter.h"
#include "fixtures/LayoutWriter.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/ProgramEntry.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/Surface.h"
#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/ObjectRegistry.h"
#include "platform/win32/TimeFunctions.h"
#include "platform/win32/Window.h"

namespace screentest {

// Points gGameApp at a test's own application object for one scope.
class CurrentApp
{
public:
    explicit CurrentApp(GameApp& app) : mSaved(gGameApp) { gGameApp = &app; }
    ~CurrentApp() { gGameApp = mSaved; }
    CurrentApp(const CurrentApp&) = delete;
    CurrentApp& operator=(const CurrentApp&) = delete;

private:
    GameApp* mSaved;
};

// A test's millisecond clock.
inline DWORD& FakeMilliseconds()
{
    static DWORD now = 0;
    return now;
}
inline DWORD FakeMillisecondSource()
{
    return FakeMilliseconds();
}

// One 24-bit BMP of a single colour, or of the given pixels.
inline void WriteBmp(const std::filesystem::path& file, int width, int height, fixtures::Rgba colour)
{
    fixtures::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    fixtures::WriteImageFile(file, fixtures::BuildBmp(layout, std::vector<fixtures::Rgba>(width * height, colour)));
}

inline void WriteBmp(const std::filesystem::path& file, int width, int height,
                     const std::vector<fixtures::Rgba>& pixels)
{
    fixtures::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    fixtures::WriteImageFile(file, fixtures::BuildBmp(layout, pixels));
}

// The pixel at (x, y) of a 16-bit surface, or -1 when it cannot be read.
inline int ReadPixel16(Surface& surface, int x, int y)
{
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!surface.Lock(&bits, &desc) || bits == nullptr)
        return -1;
    int value = -1;
    if (x >= 0 && y >= 0 && x < static_cast<int>(desc.dwWidth) && y < static_cast<int>(desc.dwHeight))
        value = static_cast<const uint16_t*>(bits)[y * (desc.lPitch / 2) + x];
    surface.Unlock();
    return value;
}

// Fills a 16-bit surface with one value.
inline void FillSurface(Surface& surface, uint16_t value)
{
    surface.Fill(nullptr, value);
}

// A scratch install folder (the current folder), a registry of its own, the
// program's window class and an application object of the test's own.
// The four layout files a battle test needs, each with the bare screens
// the switcher and the load screen look for, and the resource list naming
// them, written into the folder.
inline void WriteBareBattleLayouts(const apptest::TempDir& dir)
{
    const auto root = [](const char* name, std::vector<fixtures::LayoutWidget> children = {}) {
        return fixtures::LayoutWidget{"ProcessContainer", name, 0, 0, 640, 480, {}, std::move(children)};
    };
    const auto screen = [](const char* name) {
        return fixtures::LayoutWidget{"VContainer", name, 0, 0, 640, 480, {}, {}};
    };
    const std::vector<std::pair<std::string, fixtures::LayoutWidget>> layouts = {
        {"FrontEnd.rsf", root("FrontEnd", {screen("MainMenu"), screen("MultiplayerSetup"), screen("AAR"),
                                           screen("MPAAR"), screen("RootDialog")})},
        {"ChinaInterface.rsf", root("ChinaInterface")},
        {"USInterface.rsf", root("USInterface")},
        {"InGame.rsf", root("InGame", {screen("LoadScreen")})},
    };
    std::string list;
    for (const auto& [file, layoutRoot] : layouts) {
        fixtures::LayoutFile layout;
        layout.root = layoutRoot;
        dir.Write(file, fixtures::BuildLayout(layout));
        list += file + "\n";
    }
    dir.Write("resourcefiles.txt", list);
}

class ScreenTest : public ::testing::Test
{
protected:
    ScreenTest()
        : mRegistry("BRANNOCH_REGISTRY", mDir.Posix("registry")), mFolder(mDir.Path()), mCurrent(mApp)
    {
        ::setenv("BRANNOCH_HEADLESS", "1", 1);
        DDrawSettings::Get().Reset();
        FaultInjector::Get().Clear();
        ResetWindowing();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(WNDCLASSEXA);
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kProductName;
        RegisterClassExA(&windowClass);
    }

    ~ScreenTest() override
    {
        // The display releases the renderer; the application's managers go
        // as at shutdown.
        mApp.Shutdown();
        gRenderer.Release();
        FaultInjector::Get().Clear();
        DDrawSettings::Get().Reset();
        SetMillisecondSource(nullptr);
        ResetWindowing();
    }

    // A display started in a window (or full screen) at 640 x 480, owned by
    // the application; false when it could not start.
    bool StartDisplay(int requestedWidth = 640, int requestedHeight = 480, bool fullScreen = false,
                      bool software = false)
    {
        mApp.mDisplay = new Display(640, 480, requestedWidth, requestedHeight, software, fullScreen);
        return mApp.mDisplay->Initialize(nullptr, SW_SHOWNORMAL);
    }

    Display& TheDisplay() { return *mApp.mDisplay; }

    apptest::TempDir mDir;
    apptest::EnvGuard mRegistry;
    apptest::CurrentFolderGuard mFolder;
    GameApp mApp;
    CurrentApp mCurrent;
};

} // namespace screentest
