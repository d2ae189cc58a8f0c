// The renderer's life: start, window and full screen, resizes, lost
// surfaces, presentation, release, and the failure of every set-up step.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/Viewport.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/ddraw/SoftwareDevice.h"
#include "platform/ddraw/SoftwareViewport.h"

namespace {

using namespace renderer_test;

// What the application callbacks saw. Equal counts of created and destroyed mean that each
// announced device was withdrawn again, which the failure tests rely on.
int gCreated = 0;
int gDestroyed = 0;
int gLastWidth = 0;
int gLastHeight = 0;
bool gDestroyResult = true;

bool Created(int width, int height)
{
    ++gCreated;
    gLastWidth = width;
    gLastHeight = height;
    return true;
}

// The answer can be switched, so that a test can play an application that refuses to let its
// device go.
bool Destroyed()
{
    ++gDestroyed;
    return gDestroyResult;
}

// The renderer works with the client area, but SetWindowPos takes the outer size, so the frame is
// added first. The adjusted rectangle has a negative left and top, hence the differences.
// SetWindowPos sends WM_SIZE before it returns, so a test can read the renderer right afterwards.
void ResizeClient(HWND window, int width, int height)
{
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int BackWidth()
{
    return gRenderer.mBackBuffer.mWidth;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Index of the first log line that starts with prefix, or -1.
int FindLine(const std::string& prefix)
{
    for (size_t i = 0; i < LogLines().size(); ++i)
        if (StartsWith(LogLines()[i], prefix))
            return static_cast<int>(i);
    return -1;
}

// Reads one pixel of a 16-bit surface. The pitch counts bytes, so the row is found on a byte
// pointer and only then indexed in pixels. A failed lock gives 0xDEAD, a value that no test here
// expects.
uint16_t SurfacePixel(Surface& surface, int x, int y)
{
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!surface.Lock(&bits, &desc))
        return 0xDEAD;
    const uint16_t value = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x];
    surface.Unlock();
    return value;
}


class LifecycleTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The counters are globals, so they start from zero for each test, as the checks below use
        // absolute numbers.
        gCreated = gDestroyed = gLastWidth = gLastHeight = 0;
        gDestroyResult = true;
        mWindow = MakeWindow(640, 480);
    }

    HWND mWindow = nullptr;
};

// One long run in which each stage starts from the state the stage before left behind, so the
// order of the blocks and the running counts belong together.
TEST_F(LifecycleTest, WindowResizesLossAndNestedFailure)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    // The start only picks driver, device and mode. Buffers, device and viewport come with the
    // switch to a window, and that makes the renderer ready.
    EXPECT_FALSE(gRenderer.mReady);
    ASSERT_TRUE(gRenderer.Window(640, 480));
    EXPECT_TRUE(gRenderer.mReady);
    EXPECT_FALSE(gRenderer.mFullScreen);
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(gLastWidth, 640);
    EXPECT_EQ(BackWidth(), 640);
    EXPECT_EQ(gRenderer.mBackBuffer.mDesc.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_NE(gRenderer.mZBuffer.mSurface, nullptr);
    ASSERT_NE(gRenderer.mDefaultViewport, nullptr);
    EXPECT_EQ(gRenderer.mCurrentViewport, gRenderer.mDefaultViewport);

    // Grown: the buffers are rebuilt at the new size.
    ResizeClient(mWindow, 700, 480);
    EXPECT_TRUE(gRenderer.mReady);
    EXPECT_EQ(BackWidth(), 700);
    EXPECT_EQ(gRenderer.mBufferWidth, 700);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(gCreated, 2);
    EXPECT_EQ(gLastWidth, 700);

    // Shrunk by less than half: kept, the window shows part of them.
    ResizeClient(mWindow, 400, 300);
    EXPECT_TRUE(gRenderer.mReady);
    EXPECT_EQ(BackWidth(), 700);
    EXPECT_EQ(gRenderer.mCurrentWidth, 400);
    EXPECT_EQ(gRenderer.mCurrentHeight, 300);
    EXPECT_EQ(gCreated, 3);
    EXPECT_EQ(gLastWidth, 400);
    EXPECT_EQ(gLastHeight, 300);

    // Lost surfaces come back cleared.
    ASSERT_TRUE(gRenderer.mBackBuffer.Fill(nullptr, 0x1234));
    ObjectRegistry::LoseSurfaces(nullptr);
    ASSERT_TRUE(gRenderer.RestoreLostSurfaces());
    EXPECT_EQ(gRenderer.mFrontBuffer.mSurface->IsLost(), DD_OK);
    EXPECT_EQ(gRenderer.mZBuffer.mSurface->IsLost(), DD_OK);
    EXPECT_TRUE(AllPixels(gRenderer.mBackBuffer, 0));

    // A failure inside CreateBuffers: its own two lines, then the Window pair.
    FaultInjector::Get().Fail("CreateClipper", DDERR_OUTOFMEMORY);
    LogLines().clear();
    EXPECT_FALSE(gRenderer.Window(640, 480));
    EXPECT_FALSE(gRenderer.mReady);
    const int first = FindLine("Renderer::CreateBuffers() failed during CreateClipper() in file ");
    ASSERT_GE(first, 0);
    // Guards the slice below, which would run past the end of the log if fewer than four lines
    // followed.
    ASSERT_LT(first + 3, static_cast<int>(LogLines().size()));
    const std::vector<std::string> lines(LogLines().begin() + first, LogLines().begin() + first + 4);
    EXPECT_NE(lines[0].find("RendererDisplay.cpp at line "), std::string::npos);
    EXPECT_EQ(lines[1], "  Error = \"DirectDraw does not have enough memory to perform the operation.\"");
    EXPECT_TRUE(StartsWith(lines[2], "Renderer::Window() failed during Renderer::CreateBuffers() in file "));
    EXPECT_EQ(lines[3], "  Error = \"No error.\"");
    for (const std::string& line : lines)
        std::cout << line << "\n";
    // Withdrawn once for every announcement.
    EXPECT_EQ(gCreated, gDestroyed);
    EXPECT_EQ(gRenderer.mFrontBuffer.mSurface, nullptr);
    EXPECT_EQ(gRenderer.mClipper, nullptr);
    EXPECT_EQ(ObjectRegistry::LiveObjects(), 1);   // the DirectDraw object only
}

// The other side of the half rule: 300 is less than half of 640, so the buffers are rebuilt at the
// smaller size instead of being kept.
TEST_F(LifecycleTest, ShrinkingBelowHalfRebuildsAndTinyWindowsGetFiftyPixels)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_TRUE(gRenderer.Window(640, 480));
    ResizeClient(mWindow, 300, 300);
    EXPECT_EQ(BackWidth(), 300);
    EXPECT_EQ(gRenderer.mBufferHeight, 300);
    // A client area of zero still needs surfaces. Width and height are raised to 50, and the
    // application is told 50 x 50, not the real size.
    ResizeClient(mWindow, 0, 0);
    EXPECT_TRUE(gRenderer.mReady);
    EXPECT_EQ(BackWidth(), 50);
    EXPECT_EQ(gLastWidth, 50);
    EXPECT_EQ(gLastHeight, 50);

    // The same lower limit applies when the size is asked for directly: 30 x 20 becomes 50 x 50
    // for the back and Z buffers and the announcement.
    ASSERT_TRUE(gRenderer.Window(30, 20));
    EXPECT_EQ(gRenderer.mBufferWidth, 50);
    EXPECT_EQ(gRenderer.mBufferHeight, 50);
    EXPECT_EQ(BackWidth(), 50);
    EXPECT_EQ(gRenderer.mZBuffer.mWidth, 50);
    EXPECT_EQ(gLastWidth, 50);
}

TEST_F(LifecycleTest, HugeResizeFailsCleanly)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_TRUE(gRenderer.Window(640, 480));
    LRESULT result = 0;
    // The handler is called directly, with the width in the low word and the height in the high
    // word, so the window itself keeps its size. At 16 bits per pixel one such surface would take
    // about 8 GB.
    EXPECT_FALSE(gRenderer.HandleWM_SIZE(&result, WM_SIZE, SIZE_RESTORED, MAKELONG(65535, 65535)));
    EXPECT_FALSE(gRenderer.mReady);
    EXPECT_TRUE(HasLogLine("There was not enough video memory to create the rendering surface.\nTo run this program "
                           "in a window of this size, please adjust your display settings for a smaller desktop "
                           "area or a lower palette size and restart the program."));
    EXPECT_GE(FindLine("Renderer::HandleWM_SIZE() failed during Renderer::CreateBuffers() in file "), 0);
    EXPECT_EQ(gCreated, gDestroyed);
    // The window procedure's path reports the failure too.
    bool handled = false;
    // Two answers come back: the return value says that nothing went wrong, and handled says
    // whether the caller should skip its own processing.
    EXPECT_TRUE(gRenderer.HandleWindowMessage(&handled, &result, mWindow, WM_SIZE, SIZE_RESTORED, MAKELONG(300, 300)));
    EXPECT_FALSE(handled);   // not ready: the renderer leaves it alone
}

// A minimised window reports size 0 x 0, which would otherwise count as shrinking below half and
// rebuild everything. The flag keeps the buffers alive until the window returns.
TEST_F(LifecycleTest, MinimisedWindowKeepsItsBuffersAndRestoresOnReturn)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_TRUE(gRenderer.Window(640, 480));
    IDirectDrawSurface* back = gRenderer.mBackBuffer.mSurface;
    LRESULT result = 0;
    ASSERT_TRUE(gRenderer.HandleWM_SIZE(&result, WM_SIZE, SIZE_MINIMIZED, 0));
    EXPECT_TRUE(gRenderer.mMinimized);
    ObjectRegistry::LoseSurfaces(nullptr);
    ASSERT_TRUE(gRenderer.HandleWM_SIZE(&result, WM_SIZE, SIZE_RESTORED, MAKELONG(640, 480)));
    EXPECT_FALSE(gRenderer.mMinimized);
    // The same surface pointer and a single announcement show that the buffers were kept. That
    // they are no longer lost shows that the return restored them.
    EXPECT_EQ(gRenderer.mBackBuffer.mSurface, back);
    EXPECT_EQ(back->IsLost(), DD_OK);
    EXPECT_EQ(gCreated, 1);
}

TEST_F(LifecycleTest, FlipShowsTheBackBufferInTheWindowAndSurvivesLoss)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_TRUE(gRenderer.Window(320, 240));
    ASSERT_TRUE(gRenderer.mBackBuffer.Fill(nullptr, 0x1234));
    ASSERT_TRUE(gRenderer.Flip());
    // In a window the front buffer is the whole desktop, so the pixels are looked up in screen
    // coordinates, starting at the client area's corner.
    POINT origin{0, 0};
    ClientToScreen(mWindow, &origin);
    EXPECT_EQ(gRenderer.mWindowOriginX, origin.x);
    EXPECT_EQ(SurfacePixel(gRenderer.mFrontBuffer, origin.x, origin.y), 0x1234);
    // The 320 x 240 picture covers offsets 0 to 319 and 0 to 239. Offset 319, 239 is its last
    // pixel, and offset 320 already lies outside and must be untouched.
    EXPECT_EQ(SurfacePixel(gRenderer.mFrontBuffer, origin.x + 319, origin.y + 239), 0x1234);
    EXPECT_EQ(SurfacePixel(gRenderer.mFrontBuffer, origin.x + 320, origin.y), 0);

    // A flip that finds its surfaces lost restores and clears them and still gives true. The
    // picture itself is gone until the next frame is drawn.
    ObjectRegistry::LoseSurfaces(nullptr);
    EXPECT_TRUE(gRenderer.Flip());
    EXPECT_TRUE(AllPixels(gRenderer.mBackBuffer, 0));
    EXPECT_EQ(gRenderer.mBackBuffer.mSurface->IsLost(), DD_OK);

    // A clear that fails after the restore is reported, not thrown.
    ObjectRegistry::LoseSurfaces(nullptr);
    // Ten failures in a row, none skipped, so the restore works but the clearing after it does
    // not.
    FaultInjector::Get().Fail("GetSurfaceDesc", E_FAIL, 0, 10);
    EXPECT_FALSE(gRenderer.Flip());
    EXPECT_TRUE(HasTrace("ClearBuffers() : GetSurfaceDesc()"));
    // Failures that were not used up would hit the next step, so they are withdrawn here.
    FaultInjector::Get().Clear();

    ObjectRegistry::LoseSurfaces(nullptr);
    FaultInjector::Get().Fail("Restore", DDERR_WRONGMODE);
    EXPECT_FALSE(gRenderer.RestoreLostSurfaces());
    EXPECT_TRUE(HasTrace("Restoring front buffer failed."));
}

// Full screen differs from a window in two ways: presenting exchanges surfaces in a flipping
// chain, and several window messages are answered by the renderer so that the window cannot be
// moved, sized or have its frame drawn.
TEST_F(LifecycleTest, FullScreenFlipsAndGoesBackToAWindow)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_TRUE(gRenderer.Window(320, 240));
    ASSERT_TRUE(gRenderer.Fullscreen(640, 480, 16));
    EXPECT_TRUE(gRenderer.mFullScreen);
    // The window size is kept for the way back.
    EXPECT_EQ(gRenderer.mSavedWindowWidth, 320);
    EXPECT_EQ(gRenderer.mCurrentWidth, 640);
    EXPECT_TRUE(gRenderer.mFrontBuffer.mDesc.ddsCaps.dwCaps & DDSCAPS_FLIP);
    EXPECT_EQ(BackWidth(), 640);
    DDSURFACEDESC mode{};
    mode.dwSize = sizeof(mode);
    ASSERT_EQ(gRenderer.mDirectDraw->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 640u);

    ASSERT_TRUE(gRenderer.mBackBuffer.Fill(nullptr, 0x0F0F));
    ASSERT_TRUE(gRenderer.Flip());
    // The far corner is read without an origin, since in full screen the front buffer is exactly
    // the size of the mode.
    EXPECT_EQ(SurfacePixel(gRenderer.mFrontBuffer, 639, 479), 0x0F0F);

    bool handled = false;
    // Starts at a value the renderer does not give, so the 0 below must have been written by it.
    LRESULT result = 5;
    // Smallest and largest size are both set to the mode, which leaves Windows no room to resize
    // the window.
    MINMAXINFO info{};
    gRenderer.HandleWindowMessage(&handled, &result, mWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(handled);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(info.ptMinTrackSize.x, 640);
    EXPECT_EQ(info.ptMaxTrackSize.y, 480);
    gRenderer.HandleWindowMessage(&handled, &result, mWindow, WM_NCPAINT, 0, 0);
    EXPECT_TRUE(handled);
    // While a window is dragged, Windows takes the new position from this rectangle. The renderer
    // overwrites it with the actual one and returns 1, the answer Windows expects for a changed
    // rectangle, so the window stays put.
    RECT proposed{1, 2, 3, 4};
    RECT actual{};
    GetWindowRect(mWindow, &actual);
    gRenderer.HandleWindowMessage(&handled, &result, mWindow, WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_TRUE(handled);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(proposed.left, actual.left);
    EXPECT_EQ(proposed.bottom, actual.bottom);

    // The switch back gives up the full-screen mode, and the display returns to the desktop's 1024
    // pixels. Window, full screen and window make three announcements, of which the last is still
    // standing.
    ASSERT_TRUE(gRenderer.Window(320, 240));
    EXPECT_FALSE(gRenderer.mFullScreen);
    ASSERT_EQ(gRenderer.mDirectDraw->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 1024u);
    EXPECT_EQ(gCreated, 3);
    EXPECT_EQ(gDestroyed, 2);
    // In a window the frame belongs to Windows again, so the message is left to the default
    // processing.
    gRenderer.HandleWindowMessage(&handled, &result, mWindow, WM_NCPAINT, 0, 0);
    EXPECT_FALSE(handled);
    gRenderer.HandleWindowMessage(&handled, &result, mWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, 1024);
    // The renderer only notes the change of activity. It does not claim the message, so the
    // application can still act on it.
    gRenderer.HandleWindowMessage(&handled, &result, mWindow, WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(gRenderer.mApplicationActive);
    EXPECT_FALSE(handled);
}

// 1024 x 768 is not one of the sizes the mode table keeps. The search fails inside the switch, by
// which time the earlier window set-up has been withdrawn, so the renderer ends up not ready
// instead of falling back to its window.
TEST_F(LifecycleTest, UnknownFullScreenModeFailsAndLeavesTheRendererNotReady)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_TRUE(gRenderer.Window(640, 480));
    LogLines().clear();
    EXPECT_FALSE(gRenderer.Fullscreen(1024, 768, 16));
    EXPECT_FALSE(gRenderer.mReady);
    ASSERT_FALSE(LogLines().empty());
    // The step here is a phrase and not a function name, and as no DirectX call failed the second
    // line says "No error."
    EXPECT_TRUE(StartsWith(LogLines()[0], "Renderer::Fullscreen() failed during Unable to find a display mode to "
                                          "match request in file "));
    ASSERT_GE(LogLines().size(), 2u);
    EXPECT_EQ(LogLines()[1], "  Error = \"No error.\"");
    EXPECT_EQ(gCreated, gDestroyed);
}

// Reads the states back from the software device behind the interface, which shows that they
// reached it and were not just remembered by the renderer.
TEST_F(LifecycleTest, InitialRenderStatesReachTheDevice)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_TRUE(gRenderer.Window(320, 240));
    const SoftwareDevice* device = SoftwareDevice::From(gRenderer.mDevice);
    ASSERT_NE(device, nullptr);
    const std::pair<D3DRENDERSTATETYPE, DWORD> expected[] = {
        {D3DRENDERSTATE_ZENABLE, TRUE},           {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST}, {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},   {D3DRENDERSTATE_DITHERENABLE, FALSE},
        {D3DRENDERSTATE_SPECULARENABLE, FALSE},     {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE},
        {D3DRENDERSTATE_FOGENABLE, FALSE},          {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},     {D3DRENDERSTATE_WRAPU, FALSE},
        {D3DRENDERSTATE_WRAPV, FALSE},              {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
        {D3DRENDERSTATE_COLORKEYENABLE, FALSE},     {D3DRENDERSTATE_STIPPLEENABLE, FALSE},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO},   {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
        {D3DRENDERSTATE_ZWRITEENABLE, TRUE}};
    for (const auto& [state, value] : expected)
        EXPECT_EQ(device->RenderState(state), value) << state;
    // The set-up opens a scene of its own. It must be closed again, or the BeginScene of the first
    // frame would come inside an open one.
    EXPECT_FALSE(device->InScene());
    ASSERT_NE(gRenderer.mCurrentViewport, nullptr);
    EXPECT_EQ(device->CurrentViewport(), SoftwareViewport::From(gRenderer.mCurrentViewport->mInterface));
}

TEST_F(LifecycleTest, ReleaseWhenNotReadyDoesNothingAndAFailingCallbackStopsIt)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    // Nothing has been set up yet, so Release gives true at once and even keeps the DirectDraw
    // object.
    EXPECT_TRUE(gRenderer.Release());
    EXPECT_NE(gRenderer.mDirectDraw, nullptr);
    EXPECT_EQ(gDestroyed, 0);

    ASSERT_TRUE(gRenderer.Window(320, 240));
    // The callback is asked before anything is freed. When it refuses, device and surfaces stay,
    // as the application may still hold on to them, but the renderer is no longer ready.
    gDestroyResult = false;
    EXPECT_FALSE(gRenderer.Release());
    EXPECT_FALSE(gRenderer.mReady);
    EXPECT_NE(gRenderer.mDevice, nullptr);
    EXPECT_NE(gRenderer.mBackBuffer.mSurface, nullptr);
    EXPECT_EQ(gDestroyed, 1);
    // Not ready now: nothing more happens, and the callback is not called again.
    gDestroyResult = true;
    EXPECT_TRUE(gRenderer.Release());
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(LifecycleTest, ReleaseOfAReadyRendererLetsGoOfEverything)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_TRUE(gRenderer.Fullscreen(640, 480, 16));
    // A hook is installed so that the null check after the release shows it being cleared, and not
    // merely unset from the start.
    gRenderer.mBeforeLitDraw = [](void*, int) {};
    ASSERT_TRUE(gRenderer.Release());
    // Unlike a failed switch, which keeps the DirectDraw object, a full release leaves no object
    // at all.
    EXPECT_EQ(ObjectRegistry::LiveObjects(), 0);
    EXPECT_EQ(gRenderer.mWindow, nullptr);
    EXPECT_EQ(gRenderer.mBeforeLitDraw, nullptr);
    EXPECT_EQ(gRenderer.mDefaultViewport, nullptr);
    EXPECT_EQ(gRenderer.mTextureManager, nullptr);
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(LifecycleTest, DeviceCallbacksAreAnnouncedAndWithdrawnOnce)
{
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    // A withdrawal without an announcement succeeds but does not reach the application. After one
    // announcement two withdrawals make one call, so clean-up code may run twice.
    EXPECT_TRUE(gRenderer.CallDeviceDestroyCallback());
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_TRUE(gRenderer.CallDeviceCreateCallback(10, 20));
    EXPECT_TRUE(gRenderer.CallDeviceDestroyCallback());
    EXPECT_TRUE(gRenderer.CallDeviceDestroyCallback());
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(gDestroyed, 1);
    // Both callbacks are optional. With none given, both calls succeed and the counts stay as they
    // were.
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, nullptr, nullptr));
    EXPECT_TRUE(gRenderer.CallDeviceCreateCallback(1, 1));
    EXPECT_TRUE(gRenderer.CallDeviceDestroyCallback());
    EXPECT_EQ(gCreated, 1);
}

TEST_F(LifecycleTest, FailedDirectDrawCreateWritesTwoLinesAndLeavesNothing)
{
    FaultInjector::Get().Fail("DirectDrawCreate", DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_FALSE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
    ASSERT_EQ(LogLines().size(), 2u);
    // The step names the inner function as well, because the error is thrown in CreateDirectDraw
    // and caught in Initialize.
    EXPECT_TRUE(StartsWith(LogLines()[0], "Renderer::Initialize() failed during DirectDrawCreate() in "
                                          "Renderer::CreateDirectDraw() in file "));
    EXPECT_EQ(LogLines()[1], "  Error = \"The GUID passed to DirectDrawCreate is not a valid DirectDraw driver "
                             "identifier.\"");
    EXPECT_EQ(gRenderer.mDirectDraw, nullptr);
    EXPECT_EQ(ObjectRegistry::LiveObjects(), 0);
}

TEST_F(LifecycleTest, EveryInitializeStepFailsWithoutLeaving)
{
    const char* steps[] = {"DirectDrawEnumerateA", "QueryInterface(IDirectDraw2)", "GetDisplayMode",
                           "EnumDisplayModes", "QueryInterface(IDirect3D2)", "EnumDevices"};
    for (const char* step : steps) {
        // Each round starts from a ready renderer, so the failing Initialize also has to let go of
        // the earlier window, device and DirectDraw object. The count of live objects therefore
        // has to reach 0, not 1.
        ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
        ASSERT_TRUE(gRenderer.Window(320, 240));
        FaultInjector::Get().Fail(step, E_FAIL);
        LogLines().clear();
        EXPECT_FALSE(gRenderer.Initialize(0, mWindow, Created, Destroyed)) << step;
        // Index 0 means that the failure is the first line logged, with nothing written before it.
        EXPECT_EQ(FindLine("Renderer::Initialize() failed during "), 0) << step;
        EXPECT_EQ(ObjectRegistry::LiveObjects(), 0) << step;
        EXPECT_EQ(gCreated, gDestroyed) << step;
        FaultInjector::Get().Clear();
    }
}

// Every call of these operations that a switch makes is failed in turn: the
// switch either copes (a failure it only reports) or fails, and then holds
// nothing but the DirectDraw object and has withdrawn every device it
// announced.
TEST_F(LifecycleTest, EverySwitchStepFailsWithoutLeaving)
{
    const char* operations[] = {"CreateSurface", "SurfaceQueryInterface", "GetAttachedSurface", "GetSurfaceDesc",
                                "CreateClipper", "SetHWnd", "SetClipper", "Blt", "AddAttachedSurface",
                                "CreateDevice", "EnumTextureFormats", "CreateViewport", "AddViewport",
                                "SetViewport2", "SetCurrentViewport", "SetDisplayMode", "SetCooperativeLevel",
                                "BeginScene"};
    for (bool fullScreen : {false, true}) {
        for (const char* operation : operations) {
            // The number of calls let through before the one that fails: 0 hits the first
            // CreateSurface, 1 the second. Once the switch succeeds, the loop moves on to the next
            // operation. The 40 is just an upper bound.
            for (int skip = 0; skip < 40; ++skip) {
                // The round before may have left the renderer not ready, so each one begins with a
                // fresh start.
                ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
                FaultInjector::Get().Fail(operation, E_FAIL, skip, 1);
                const bool ok = fullScreen ? gRenderer.Fullscreen(640, 480, 16) : gRenderer.Window(640, 480);
                // Withdrawn before the checks, because a failure that was not reached would strike
                // in the next round's start.
                FaultInjector::Get().Clear();
                if (ok) {
                    EXPECT_TRUE(gRenderer.mReady);
                    break;
                }
                EXPECT_FALSE(gRenderer.mReady) << operation << " " << skip;
                EXPECT_EQ(ObjectRegistry::LiveObjects(), 1) << operation << " " << skip;
                EXPECT_EQ(gCreated, gDestroyed) << operation << " " << skip;
                EXPECT_EQ(gRenderer.mDefaultViewport, nullptr);
            }
        }
    }
}

// The same method for a rebuild that a resize sets off. The failure comes in the message handler,
// so the log must name HandleWM_SIZE and not Window.
TEST_F(LifecycleTest, EveryRebuildStepFailsCleanly)
{
    const char* operations[] = {"CreateSurface", "GetSurfaceDesc", "CreateClipper", "SetHWnd", "SetClipper", "Blt",
                                "AddAttachedSurface", "CreateDevice", "EnumTextureFormats", "CreateViewport",
                                "AddViewport", "SetViewport2"};
    for (const char* operation : operations) {
        for (int skip = 0; skip < 20; ++skip) {
            ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));
            ASSERT_TRUE(gRenderer.Window(640, 480));
            FaultInjector::Get().Fail(operation, E_FAIL, skip, 1);
            LRESULT result = 0;
            // 100 x 100 is less than half of 640 x 480 both ways, which forces a rebuild. A mild
            // shrink would keep the buffers and reach few of these calls.
            const bool ok = gRenderer.HandleWM_SIZE(&result, WM_SIZE, SIZE_RESTORED, MAKELONG(100, 100));
            FaultInjector::Get().Clear();
            if (ok)
                break;
            EXPECT_FALSE(gRenderer.mReady) << operation << " " << skip;
            EXPECT_GE(FindLine("Renderer::HandleWM_SIZE() failed during "), 0) << operation;
            EXPECT_EQ(gCreated, gDestroyed) << operation << " " << skip;
        }
    }
}

// In a palettised mode part of the palette stays out of the application's reach. How much depends
// on whether the desktop is still visible.
TEST_F(LifecycleTest, PalettisedDesktopKeepsTheSystemColoursReadOnly)
{
    DDrawSettings::Get().SetDesktop(1024, 768, PixelFormat::Palette8());
    DDrawSettings::Get().SetModes({{640, 480, 8}, {640, 480, 16}});
    DeviceOffer device;
    device.guid = IID_IDirect3DRGBDevice;
    device.name = "RGB";
    device.hardware = DDrawSettings::SoftwareDeviceHardwareDesc();
    device.emulation = DDrawSettings::SoftwareDeviceEmulationDesc();
    // The device must render 8 bits to be chosen for this desktop and for the 8-bit full-screen
    // mode.
    device.emulation.dwDeviceRenderBitDepth = DDBD_8 | DDBD_16;
    DDrawSettings::Get().SetDevices({device});
    ASSERT_TRUE(gRenderer.Initialize(0, mWindow, Created, Destroyed));

    struct Case
    {
        bool fullScreen;
        int lastLowReadOnly;    // entries 0..this are read-only
        int firstHighReadOnly;  // entries this..255 are read-only
    };
    // Windows keeps 20 system colours, ten at each end, so in a window entries 10 to 245 are free.
    // Full screen gives up only 0 and 255, which leaves 1 to 254. The second round switches
    // straight from the window, so the palette has to be made anew.
    for (const Case& test : {Case{false, 9, 246}, Case{true, 0, 255}}) {
        ASSERT_TRUE(test.fullScreen ? gRenderer.Fullscreen(640, 480, 8) : gRenderer.Window(320, 240));
        ASSERT_TRUE(gRenderer.mPalettized);
        ASSERT_TRUE(gRenderer.mPaletteMade);
        PALETTEENTRY entries[256];
        ASSERT_EQ(gRenderer.mPalette->GetEntries(0, 0, 256, entries), DD_OK);
        for (int i = 0; i < 256; ++i) {
            const bool readOnly = i <= test.lastLowReadOnly || i >= test.firstHighReadOnly;
            EXPECT_EQ(entries[i].peFlags, readOnly ? D3DPAL_READONLY : PC_RESERVED) << i;
        }
        // GetPalette adds a reference to what it returns, which is why the pointer is released
        // after the comparison. Without that the palette would outlive the renderer's own release.
        IDirectDrawPalette* onFront = nullptr;
        ASSERT_EQ(gRenderer.mFrontBuffer.mSurface->GetPalette(&onFront), DD_OK);
        EXPECT_EQ(onFront, gRenderer.mPalette);
        onFront->Release();
    }
}

} // namespace
