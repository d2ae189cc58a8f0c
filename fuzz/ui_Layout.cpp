// Reads arbitrary bytes as a layout file into a UI manager, then draws what
// was built. A bad layout must fail with a log line and leave the manager as
// it was; nothing may crash, leak or loop.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/renderer/FontManager.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Window.h"
#include "ui/LayoutReader.h"
#include "ui/VComponent.h"
#include "ui/VUIManager.h"

namespace {

// Stands in for the game's UI manager: it owns the fonts it hands out and offers no sound manager,
// so whatever is built or drawn here must cope with a null one.
class FuzzUIManager : public VUIManager
{
public:
    FuzzUIManager() { mFonts.mFontFolder = "\\brannoch-fuzz-no-such-folder"; }
    // The tree goes here, while mFonts and the overrides still exist; by the time the base
    // destructor runs, mFonts is destroyed and virtual calls no longer reach this class.
    ~FuzzUIManager() override { DeleteRoot(); }
    SoundManager* GetSoundManager() override { return nullptr; }
    FontManager* GetFontManager() override { return &mFonts; }

private:
    FontManager mFonts;
};

void Quiet(const char*) {}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow()
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "LayoutFuzzWindow";
    RegisterClassExA(&windowClass);
    return CreateWindowExA(0, "LayoutFuzzWindow", "fuzz", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                           nullptr);
}

// The lambda runs on the first call only, so the window, renderer and 64 x 64 surface are made
// once and shared by later inputs, while each input gets its own manager.
Surface* Target()
{
    static Surface* target = []() -> Surface* {
        // Set before Initialize, so that the variable is already in place when the renderer
        // starts.
        setenv("BRANNOCH_HEADLESS", "1", 1);
        SetDebugOutputSink(Quiet);
        gRenderer.Initialize(0, MakeWindow(), nullptr, nullptr);
        gRenderer.Window(640, 480);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = 64;
        desc.dwHeight = 64;
        desc.ddpfPixelFormat = PixelFormat::Rgb565();
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        Surface* surface = new Surface();
        if (FAILED(gRenderer.CreateSurface(&desc, *surface)))
            return nullptr;
        surface->GetSurfaceDesc();
        return surface;
    }();
    return target;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Surface* target = Target();
    FuzzUIManager manager;
    manager.Initialize();
    manager.mResourceFolder = "\\brannoch-fuzz-no-such-folder\\";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    LayoutReader reader(manager, String("fuzz.rsf"));
    const bool loaded = reader.ReadFrom(in);
    // The manager is new for each input, so being unchanged means no root, no current component
    // and only the fixed roles.
    if (!loaded && (manager.mRoot || manager.mCurrent || manager.RoleCount() != VUIManager::kFixedRoleCount))
        std::abort();
    if (loaded && !manager.mRoot)
        std::abort();
    if (manager.mRoot) {
        manager.Draw(target);
        // A press at (10, 10) and a release at (12, 12) make a click with a slight drag; the
        // second draw then shows whatever state the messages left.
        manager.HandleWindowMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        manager.HandleWindowMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
        manager.HandleWindowMessage(WM_LBUTTONUP, 0, MAKELPARAM(12, 12));
        manager.HandleWindowMessage(WM_CHAR, 'a', 0);
        manager.Draw(target);
    }
    // Roles the layout added must go with its tree, bringing the count back to the fixed ones. The
    // destructor calls DeleteRoot again, so it must also work with no root.
    manager.DeleteRoot();
    if (manager.RoleCount() != VUIManager::kFixedRoleCount)
        std::abort();
    return 0;
}
