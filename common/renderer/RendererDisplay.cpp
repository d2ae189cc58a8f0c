// The display side of the renderer: full screen and window, the buffers,
// cooperative level and display mode, the window-message filter with the
// rebuild after a resize, lost surfaces and the presentation of a frame.
#include <algorithm>
#include <cstring>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/SurfaceCache.h"
#include "common/renderer/Texture.h"
#include "common/renderer/TextureManager.h"
#include "common/renderer/Viewport.h"
#include "core/LogStream.h"
#include "platform/win32/Window.h"

namespace {

// DirectDraw defines its own out-of-memory code as the same value as E_OUTOFMEMORY, so these two
// codes cover both system and video memory. The callers use the answer only to choose whether to
// log advice to the user; the error is thrown either way.
bool IsOutOfMemory(HRESULT hr)
{
    return hr == E_OUTOFMEMORY || hr == DDERR_OUTOFVIDEOMEMORY;
}

// These texts go to the log just before the error is thrown. They come in pairs because the remedy
// differs: in full screen the user can choose another mode, in a window the memory is shared with
// the desktop and its settings have to shrink.
const char kFullScreenMemoryText[] =
    "There was not enough video memory to create the rendering surface.\nPlease restart the program and try "
    "another fullscreen mode with less resolution or lower bit depth.";
const char kWindowMemoryText[] =
    "There was not enough video memory to create the rendering surface.\nTo run this program in a window of "
    "this size, please adjust your display settings for a smaller desktop area or a lower palette size and "
    "restart the program.";
const char kFullScreenZMemoryText[] =
    "There was not enough video memory to create the Z-buffer surface.\nPlease restart the program and try "
    "another fullscreen mode with less resolution or lower bit depth.";
const char kWindowZMemoryText[] =
    "There was not enough video memory to create the Z-buffer surface.\nTo run this program in a window of this "
    "size, please adjust your display settings for a smaller desktop area or a lower palette size and restart "
    "the program.";

} // namespace

// ---- full screen and window ------------------------------------------------------

bool Renderer::Fullscreen(int width, int height, int bitDepth)
{
    // Each step below reports failure by throwing RendererError, so one catch can undo a switch
    // that stopped at any point. The mode is looked up before anything is released, but a failed
    // lookup still runs the full teardown in FailDisplaySwitch.
    try {
        // While this is false, HandleWindowMessage returns at once and Flip refuses to draw, so
        // messages sent during the switch cannot touch half-built surfaces.
        mReady = false;
        int found = 0;
        if (!FindDisplayMode(&found, width, height, bitDepth))
            THROW_RENDERER_ERROR("Unable to find a display mode to match request", 0);
        int deviceIndex = 0;
        // The mode found above is the starting value; PickDriverAndMode receives its address and
        // may replace it, so the code below uses modeIndex and not found.
        int modeIndex = found;
        PickDriverAndMode(&deviceIndex, &modeIndex, false, width, height, bitDepth);
        ReleaseForDisplaySwitch();
        // The window size is saved only when coming from a window. Going from a 640x480 window to
        // 800x600 and then to 1024x768 still leaves 640x480 saved, because the second switch finds
        // mFullScreen already set.
        if (!mFullScreen) {
            mSavedWindowWidth = mCurrentWidth;
            mSavedWindowHeight = mCurrentHeight;
        }
        mCurrentWidth = mDisplayModes[modeIndex].mWidth;
        mCurrentHeight = mDisplayModes[modeIndex].mHeight;
        // DirectDraw allows a change of display mode only to the holder of the exclusive level, so
        // this must come before SetDisplayMode. It also sets mFullScreen, which the palette and
        // Z-buffer steps read later.
        SetCoopLevel(mWindow, true);
        SetDisplayMode(width, height, bitDepth);
        SetCoopLevel(mWindow, true);
        // The index and the pointer describe the same entry and have to change together.
        // UpdateWindowGeometry and the WM_GETMINMAXINFO case take the full-screen size from the
        // pointer.
        mCurrentModeIndex = modeIndex;
        mCurrentMode = &mDisplayModes[modeIndex];

        CreateDisplayObjects(width, height, true, &mDevices[deviceIndex]);
        CompleteDisplaySwitch(width, height);
        return true;
    } catch (const RendererError& error) {
        return FailDisplaySwitch("Renderer::Fullscreen() failed during ", error);
    }
}

bool Renderer::Window(int width, int height)
{
    // This test stands before the try block, so a refused request leaves the current display
    // running, whereas a failure further down tears it down.
    if (!mIsPrimary) {
        LogLine("It is not possible to create a D3D window with a hardware DirectDraw device.  Check the mIsPrimary "
                "flag before calling D3DAppWindow.");
        return false;
    }
    try {
        // Read now because SetCoopLevel below overwrites mFullScreen, and the display mode needs
        // restoring only when the program really was in full screen.
        const bool wasFullScreen = mFullScreen;
        mReady = false;
        int deviceIndex = 0;
        int modeIndex = 0;
        PickDriverAndMode(&deviceIndex, &modeIndex, true, width, height, 16);
        ReleaseForDisplaySwitch();
        if (wasFullScreen)
            RestoreDisplayMode();
        // The cooperative level goes back to normal only after the display mode is restored, while
        // the renderer still holds the exclusive level. CreateDisplayObjects then runs with
        // mFullScreen false and the window already at its new size.
        SetCoopLevel(mWindow, false);
        SetWindowClientSize(mWindow, width, height);

        CreateDisplayObjects(width, height, false, &mDevices[deviceIndex]);
        // The buffer size is passed on here, which is the requested size raised to kMinBufferSize
        // where the request was smaller.
        CompleteDisplaySwitch(mBufferWidth, mBufferHeight);
        return true;
    } catch (const RendererError& error) {
        return FailDisplaySwitch("Renderer::Window() failed during ", error);
    }
}

void Renderer::ReleaseForDisplaySwitch()
{
    // The callback comes first, while the device, viewport and surfaces still exist, so the
    // application can let go of what it built on them. If it refuses, the throw reaches the catch
    // in Fullscreen or Window.
    if (!CallDeviceDestroyCallback())
        THROW_RENDERER_ERROR("CallDeviceDestroyCallback()", 0);
    if (mFullScreen)
        ClearBuffers();
    DeleteViewport(mDefaultViewport);
    // Cleared at once so that FailDisplaySwitch, which may run after a later step throws, does not
    // delete the same viewport a second time.
    mDefaultViewport = nullptr;
    ReleaseResourceSurfaces();
    ReleaseDisplayObjects();
}

void Renderer::CreateDisplayObjects(int width, int height, bool fullScreen, DeviceInfo* device)
{
    // The order matters. The palette is attached to the buffers just made, the Z-buffer is
    // attached to the back buffer, and Direct3D expects that attachment to be in place before the
    // device is created on the surface. The viewport needs the device, so it comes last.
    CreateBuffers(width, height, fullScreen, device->mIsHardware);
    CheckForPalettized();
    // The Z buffer takes the size the back buffer got.
    CreateZBuffer(mBufferWidth, mBufferHeight, device);
    CreateDevice(device);
    // CreateViewport reports failure by returning null; turning that into a throw lets the callers
    // handle it like each other step.
    Viewport* viewport = CreateViewport(0, 0, width, height);
    if (viewport == nullptr)
        THROW_RENDERER_ERROR("CreateDevice() : CreateViewport()", 0);
    mDefaultViewport = viewport;
    mCurrentViewport = viewport;
}

void Renderer::CompleteDisplaySwitch(int width, int height)
{
    // Textures and cached bitmaps are back before the callback runs, so the application can use
    // them while it rebuilds its scene. mReady is set last, which opens Flip and the message
    // handling only once everything has succeeded.
    ReloadResourceSurfaces();
    if (!CallDeviceCreateCallback(width, height))
        THROW_RENDERER_ERROR("CallDeviceCreateCallback()", 0);
    SetRenderState();
    mReady = true;
}

bool Renderer::FailDisplaySwitch(const char* prefix, const RendererError& error)
{
    // The error is logged before the cleanup so that the cause appears ahead of anything the
    // cleanup may log. The result of the destroy callback is ignored, since the teardown has to go
    // on regardless. The return value is always false, so the callers can return it directly.
    LogRendererError(prefix, error);
    mReady = false;
    CallDeviceDestroyCallback();
    // The viewport of a device that is going away goes with it.
    DeleteViewport(mDefaultViewport);
    mDefaultViewport = nullptr;
    ReleaseResourceSurfaces();
    ReleaseDisplayObjects();
    return false;
}

void Renderer::ReleaseResourceSurfaces()
{
    // Either manager may be absent, in which case its part is skipped. ReloadResourceSurfaces is
    // the counterpart and brings back both groups after a switch.
    if (mTextureManager != nullptr)
        mTextureManager->ReleaseAllTextures();
    if (mSurfaceCache != nullptr)
        mSurfaceCache->ReleaseAll();
}

void Renderer::ReloadResourceSurfaces()
{
    // The counter goes up here, in Flip and in RestoreLostSurfaces, at the points where surface
    // contents have been lost or rebuilt. Comparing it with a remembered value shows whether that
    // has happened since.
    ++mSurfaceRestores;
    // Textures first: LoadAllTextures throws, and the catch of the switch
    // then releases the cached bitmaps with everything else.
    if (mTextureManager != nullptr)
        mTextureManager->LoadAllTextures();
    if (mSurfaceCache != nullptr)
        mSurfaceCache->RestoreAll();
}

void Renderer::FetchTextureHandles()
{
    // Used after a resize that replaced the device but kept the texture surfaces. A full display
    // switch does not need it, because it releases the textures and loads them again.
    if (mTextureManager == nullptr || mCurrentDevice == nullptr || !mCurrentDevice->mHasTextures)
        return;
    for (MappingPair<String, Texture*>& entry : mTextureManager->mTextures) {
        Texture* texture = entry.mValue;
        // A texture left unloaded (it did not fit into video memory) has no
        // handle to fetch; asking would fail and take the whole display down.
        if (texture->mTexture == nullptr)
            continue;
        texture->GetHandle();
    }
}

void Renderer::SetWindowClientSize(HWND window, int width, int height)
{
    // SetWindowPos sends WM_SIZE before it returns. With mBusy set, HandleWindowMessage leaves
    // that message alone and does not start a rebuild in the middle of this one.
    mBusy = true;
    // The frame around the client area as the window has it now: the
    // window rectangle for this client size.
    RECT windowRect{};
    RECT clientRect{};
    int frameWidth = 0;
    int frameHeight = 0;
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. If the
    // window is 648 wide around a client area of 640, the frame is 8, and a request for 800 makes
    // the window 808 wide. If either query fails the frame counts as zero and the outer size
    // equals the requested size.
    if (GetWindowRect(window, &windowRect) && GetClientRect(window, &clientRect)) {
        frameWidth = (windowRect.right - windowRect.left) - clientRect.right;
        frameHeight = (windowRect.bottom - windowRect.top) - clientRect.bottom;
    }
    SetWindowPos(window, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A second call is needed because the first passes SWP_NOZORDER. This one only takes the
    // window out of the topmost group and leaves position and size as they are.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    mBusy = false;
    // Flip copies to the screen at this origin, so it is read after the window has its final size
    // and frame.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    mWindowOriginX = origin.x;
    mWindowOriginY = origin.y;
    mCurrentWidth = width;
    mCurrentHeight = height;
}

void Renderer::UpdateWindowGeometry(HWND window)
{
    // In full screen the picture starts at the screen corner and the size comes from the display
    // mode, not from the window. Without a current mode the previous size stays.
    if (mFullScreen) {
        mWindowOriginX = 0;
        mWindowOriginY = 0;
        if (mCurrentMode != nullptr) {
            mCurrentWidth = mCurrentMode->mWidth;
            mCurrentHeight = mCurrentMode->mHeight;
        }
        return;
    }
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    mWindowOriginX = origin.x;
    mWindowOriginY = origin.y;
    RECT client{};
    // If the query fails, the last known size is kept instead of an empty one.
    if (GetClientRect(window, &client)) {
        mCurrentWidth = client.right - client.left;
        mCurrentHeight = client.bottom - client.top;
    }
}

// ---- buffers ---------------------------------------------------------------------

void Renderer::CreateBuffers(int width, int height, bool fullScreen, bool hardware)
{
    // The steps leave their partial results in the members when they throw. Releasing them here in
    // one place means a failed attempt leaves no buffer or clipper behind. The HRESULT is logged
    // here, since the error thrown onward carries 0.
    try {
        CreateBuffersSteps(width, height, fullScreen, hardware);
    } catch (const RendererError& error) {
        LogRendererError("Renderer::CreateBuffers() failed during ", error);
        mFrontBuffer.Release();
        mBackBuffer.Release();
        if (mClipper != nullptr)
            mClipper->Release();
        mClipper = nullptr;
        THROW_RENDERER_ERROR("Renderer::CreateBuffers()", 0);
    }
}

void Renderer::CreateBuffersSteps(int width, int height, bool fullScreen, bool hardware)
{
    // Both sides are raised to at least kMinBufferSize, and the members record the raised size.
    // HandleWM_SIZE later compares against it to decide whether the buffers can stay.
    width = std::max(width, kMinBufferSize);
    height = std::max(height, kMinBufferSize);
    mBufferWidth = width;
    mBufferHeight = height;
    DDSURFACEDESC desc;

    if (fullScreen) {
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(DDSURFACEDESC);
        // One complex surface holds the visible buffer and one back buffer as a flipping chain, so
        // Flip can swap them without copying. The size is not given because a primary surface
        // takes it from the display mode.
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE |
                              (hardware ? DDSCAPS_VIDEOMEMORY : 0);
        HRESULT hr = CreateSurface(&desc, mFrontBuffer);
        if (FAILED(hr)) {
            if (IsOutOfMemory(hr))
                LogLine(kFullScreenMemoryText);
            THROW_RENDERER_ERROR("CreateSurface()", hr);
        }
        // The back buffer was created along with the front buffer and is only fetched here. On
        // failure the pointer is set to null so that the cleanup in CreateBuffers does not release
        // a value the call left behind.
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        hr = mFrontBuffer.mSurface->GetAttachedSurface(&caps, &mBackBuffer.mSurface);
        if (FAILED(hr)) {
            mBackBuffer.mSurface = nullptr;
            THROW_RENDERER_ERROR("GetAttachedSurface()", hr);
        }
        hr = mBackBuffer.mSurface->QueryInterface(IID_IDirectDrawSurface3,
                                                  reinterpret_cast<void**>(&mBackBuffer.mSurface3));
        if (FAILED(hr)) {
            mBackBuffer.mSurface3 = nullptr;
            THROW_RENDERER_ERROR("GetAttachedSurface()", hr);
        }
        hr = GetSurfaceDesc(&desc, mBackBuffer);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("GetSurfaceDesc()", hr);
        // The description is read back because it shows where the surface really ended up,
        // whatever was requested.
        mBackBufferInVideoMemory = (desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0;
    } else {
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(DDSURFACEDESC);
        desc.dwFlags = DDSD_CAPS;
        // In a window the primary surface is the whole desktop, shared with other programs, so it
        // cannot flip. A separate off-screen back buffer is made below and copied into the window
        // area.
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        HRESULT hr = CreateSurface(&desc, mFrontBuffer);
        if (FAILED(hr)) {
            if (IsOutOfMemory(hr))
                LogLine(kWindowMemoryText);
            THROW_RENDERER_ERROR("CreateSurface()", hr);
        }
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(DDSURFACEDESC);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        // A hardware device renders to video memory, a software device to system memory, where the
        // processor reads and writes quickly. The Z-buffer follows the same choice.
        desc.ddsCaps.dwCaps =
            DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | (hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
        hr = CreateSurface(&desc, mBackBuffer);
        if (FAILED(hr)) {
            if (IsOutOfMemory(hr))
                LogLine(kWindowMemoryText);
            THROW_RENDERER_ERROR("CreateSurface()", hr);
        }
        hr = GetSurfaceDesc(&desc, mBackBuffer);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("GetSurfaceDesc()", hr);
        mBackBufferInVideoMemory = (desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0;

        // The clipper follows the window's visible region, so blits to the desktop surface do not
        // paint over windows lying on top.
        hr = mDirectDraw->CreateClipper(0, &mClipper, nullptr);
        if (FAILED(hr)) {
            mClipper = nullptr;
            THROW_RENDERER_ERROR("CreateClipper()", hr);
        }
        hr = mClipper->SetHWnd(0, mWindow);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("mClipper->SetHWnd()", hr);
        hr = mFrontBuffer.mSurface->SetClipper(mClipper);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("mFrontBuffer.mSurface->SetClipper()", hr);
    }
    // The wrappers refresh their stored descriptions now that the surfaces exist. The clear has to
    // follow the clipper: the front buffer is the whole desktop in a window, and without the
    // clipper the fill would blacken all of it.
    mFrontBuffer.GetSurfaceDesc();
    mBackBuffer.GetSurfaceDesc();
    ClearBuffers();
}

void Renderer::CheckForPalettized()
{
    DDSURFACEDESC desc;
    HRESULT hr = GetSurfaceDesc(&desc, mBackBuffer);
    if (FAILED(hr))
        THROW_RENDERER_ERROR("CheckForPalettized() : GetSurfaceDesc()", hr);
    // Only 8-bit indexed surfaces need a palette. For the other formats the method ends here with
    // mPalettized false, which also switches off the palette work on WM_ACTIVATE.
    mPalettized = (desc.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    if (!mPalettized)
        return;
    GetSystemPaletteEntries(nullptr, 0, 256, mPaletteEntries);
    for (int i = 0; i < 256; ++i) {
        // In a window the first ten and last ten entries, 0 to 9 and 246 to 255, are the 20 static
        // colours of Windows and must stay as they are. In full screen only entries 0 and 255 are
        // kept, leaving 254 to use. mFullScreen must therefore be correct before this runs.
        const bool readOnly = mFullScreen ? (i == 0 || i == 255) : (i < 10 || i > 245);
        mPaletteEntries[i].peFlags = readOnly ? D3DPAL_READONLY : PC_RESERVED;
    }
    // This method runs again after each rebuild of the buffers, so the palette from the previous
    // round is released before its pointer is replaced.
    if (mPalette != nullptr)
        mPalette->Release();
    mPalette = nullptr;
    hr = mDirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, mPaletteEntries, &mPalette, nullptr);
    if (FAILED(hr)) {
        mPalette = nullptr;
        THROW_RENDERER_ERROR("CheckForPalettized() : CreatePalette()", hr);
    }
    // Both buffers need the same palette, or pixel indices drawn in the back buffer would show as
    // other colours once they reach the front. If either call fails, the palette is dropped and
    // the pointer cleared.
    hr = mBackBuffer.mSurface->SetPalette(mPalette);
    if (FAILED(hr)) {
        mPalette->Release();
        mPalette = nullptr;
        THROW_RENDERER_ERROR("CheckForPalettized() : BackBuffer SetPalette()", hr);
    }
    hr = mFrontBuffer.mSurface->SetPalette(mPalette);
    if (FAILED(hr)) {
        mPalette->Release();
        mPalette = nullptr;
        THROW_RENDERER_ERROR("CheckForPalettized() : FrontBuffer SetPalette()", hr);
    }
    mPaletteMade = true;
}

void Renderer::CreateZBuffer(int width, int height, DeviceInfo* device)
{
    // The old Z-buffer goes first in every case. A missing device or one without Z support then
    // leaves the renderer without a Z-buffer, which counts as success.
    mZBuffer.Release();
    if (device == nullptr || !device->mHasZBuffer)
        return;
    const DWORD depths = device->mDesc.dwDeviceZBufferBitDepth;
    DWORD depth = 0;
    // The mask can hold several depths and the deepest wins: a device offering 16 and 24 bits gets
    // 24.
    if (depths & DDBD_32)
        depth = 32;
    else if (depths & DDBD_24)
        depth = 24;
    else if (depths & DDBD_16)
        depth = 16;
    else if (depths & DDBD_8)
        depth = 8;
    if (depth == 0) {
        LogLine("Unsupported Z-buffer depth requested by device.");
        THROW_RENDERER_ERROR("CreateZBuffer()", 0);
    }
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
    desc.dwWidth = static_cast<DWORD>(std::max(width, 1));
    desc.dwHeight = static_cast<DWORD>(std::max(height, 1));
    desc.dwZBufferBitDepth = depth;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | (device->mIsHardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    HRESULT hr = CreateSurface(&desc, mZBuffer);
    if (FAILED(hr)) {
        if (IsOutOfMemory(hr))
            LogLine(mFullScreen ? kFullScreenZMemoryText : kWindowZMemoryText);
        mZBuffer.Release();
        THROW_RENDERER_ERROR("CreateZBuffer()", hr);
    }
    // A missing back buffer is turned into an error code, so it takes the same failure path as a
    // refused attachment.
    hr = mBackBuffer.mSurface != nullptr ? mBackBuffer.mSurface->AddAttachedSurface(mZBuffer.mSurface)
                                         : DDERR_INVALIDOBJECT;
    if (FAILED(hr)) {
        mZBuffer.Release();
        THROW_RENDERER_ERROR("CreateZBuffer() : AddAttachedSurface()", hr);
    }
    hr = GetSurfaceDesc(&desc, mZBuffer);
    if (FAILED(hr)) {
        mZBuffer.Release();
        THROW_RENDERER_ERROR("CreateZBuffer() : GetSurfaceDesc()", hr);
    }
    mZBufferInVideoMemory = (desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0;
    // A hardware device cannot work with a Z-buffer in system memory, so this ends in an error and
    // not in a slower fallback.
    if (device->mIsHardware && !mZBufferInVideoMemory) {
        LogLine("Could not fit the Z-buffer in video memory for this hardware device.");
        mZBuffer.Release();
        THROW_RENDERER_ERROR("CreateZBuffer()", 0);
    }
}

// ---- cooperative level and display mode --------------------------------------------

void Renderer::SetCoopLevel(HWND window, bool fullScreen)
{
    // Changing the level can resize the window and send WM_SIZE before the call returns; mBusy
    // makes the message filter pass over it. A failure is kept in mLastResult and traced but not
    // thrown, unlike in SetDisplayMode.
    mBusy = true;
    HRESULT hr = DDERR_INVALIDOBJECT;
    if (mDirectDraw != nullptr)
        hr = mDirectDraw->SetCooperativeLevel(window, fullScreen ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)
                                                                 : DDSCL_NORMAL);
    mBusy = false;
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace(fullScreen ? "Renderer::SetCoopLevel FAILED (fullscreen)" : "Renderer::SetCoopLevel FAILED (windows)",
                      hr);
    }
    mFullScreen = fullScreen;
}

void Renderer::SetDisplayMode(int width, int height, int depth)
{
    mBusy = true;
    HRESULT hr = DDERR_INVALIDOBJECT;
    if (mDirectDraw != nullptr)
        hr = mDirectDraw->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                         static_cast<DWORD>(depth));
    // Cleared before the result is checked, because the failure path throws and would otherwise
    // leave it set.
    mBusy = false;
    if (FAILED(hr)) {
        mLastResult = hr;
        gLogStream << "SetDisplayMode to " << width << "x" << height << "x" << depth << " failed." << "\n";
        gLogStream.Flush();
        THROW_RENDERER_ERROR("Renderer::SetDisplayMode()", hr);
    }
}

bool Renderer::RestoreDisplayMode()
{
    // Busy never stays set: the renderer would ignore every later resize.
    if (mDirectDraw == nullptr)
        return true;
    mBusy = true;
    const HRESULT hr = mDirectDraw->RestoreDisplayMode();
    mBusy = false;
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace("RestoreDisplayMode failed", hr);
        return false;
    }
    return true;
}

void Renderer::ClearBuffers()
{
    Surface* buffers[2] = {&mFrontBuffer, &mBackBuffer};
    for (Surface* buffer : buffers) {
        // Absent buffers are skipped, so this can be called with only part of the set in place.
        // Failures are thrown; Flip and RestoreLostSurfaces catch them and return false instead.
        if (buffer->mSurface == nullptr)
            continue;
        DDSURFACEDESC desc;
        HRESULT hr = GetSurfaceDesc(&desc, *buffer);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("ClearBuffers() : GetSurfaceDesc()", hr);
        RECT all{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)};
        DDBLTFX fx;
        std::memset(&fx, 0, sizeof(fx));
        fx.dwSize = sizeof(DDBLTFX);
        // The fill value is a raw pixel: black in the RGB formats, palette entry 0 on an 8-bit
        // surface.
        fx.dwFillColor = 0;
        hr = buffer->mSurface->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        if (FAILED(hr))
            THROW_RENDERER_ERROR("ClearBuffers() : Blt()", hr);
    }
}

// ---- window messages -------------------------------------------------------------

bool Renderer::HandleWindowMessage(bool* handled, LRESULT* result, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam)
{
    // The return value and the handled flag mean different things. False is returned only when a
    // resize failed and the renderer has been released; handled tells the caller that the message
    // needs no default processing. Either output pointer may be null, and a local then takes its
    // place.
    bool localHandled = false;
    LRESULT localResult = 0;
    bool& isHandled = handled != nullptr ? *handled : localHandled;
    LRESULT& out = result != nullptr ? *result : localResult;
    isHandled = false;
    if (!mReady)
        return true;

    switch (message) {
    case WM_MOVE: {
        POINT origin{0, 0};
        if (ClientToScreen(window, &origin)) {
            mWindowOriginX = origin.x;
            mWindowOriginY = origin.y;
        }
        break;
    }
    case WM_SIZE:
        // Size changes caused by the renderer's own calls are not handled here, since the method
        // that caused them does the rebuilding itself.
        if (mBusy)
            break;
        isHandled = true;
        return HandleWM_SIZE(&out, message, wParam, lParam);
    case WM_ACTIVATE:
        // Another program may have changed the colours while it was in front, so the palette is
        // set on the visible surface again.
        if (mPaletteMade && mPalettized && mFrontBuffer.mSurface != nullptr && mPalette != nullptr)
            mFrontBuffer.mSurface->SetPalette(mPalette);
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        // A window is repainted by copying the back buffer again. In full screen the same call
        // would swap the two buffers and bring up the other image, so it is left out.
        if (mReady && !mFullScreen)
            Flip();
        EndPaint(window, &paint);
        out = 1;
        break;
    }
    case WM_ACTIVATEAPP:
        mApplicationActive = wParam != 0;
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info != nullptr) {
            if (mFullScreen) {
                const LONG width = mCurrentMode != nullptr ? mCurrentMode->mWidth : mCurrentWidth;
                const LONG height = mCurrentMode != nullptr ? mCurrentMode->mHeight : mCurrentHeight;
                // Equal minimum and maximum sizes pin the window to the display mode, so it cannot
                // be resized in full screen. In a window only the upper limit is set, to the
                // desktop size.
                info->ptMinTrackSize = POINT{width, height};
                info->ptMaxTrackSize = POINT{width, height};
            } else {
                info->ptMaxTrackSize = POINT{mDesktopWidth, mDesktopHeight};
            }
        }
        isHandled = true;
        out = 0;
        break;
    }
    case WM_NCPAINT:
        // Claiming the message keeps Windows from drawing the frame and title bar over the
        // full-screen picture.
        if (mFullScreen) {
            isHandled = true;
            out = 0;
        }
        break;
    case WM_MOVING:
        if (mFullScreen) {
            // For this message lParam points to the rectangle the window is about to take. Writing
            // the present rectangle into it holds the window in place, and a result of 1 tells
            // Windows the message was processed.
            auto* proposed = reinterpret_cast<RECT*>(lParam);
            if (proposed != nullptr)
                GetWindowRect(window, proposed);
            isHandled = true;
            out = 1;
        }
        break;
    default:
        break;
    }
    return true;
}

bool Renderer::HandleWM_SIZE(LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT localResult = 0;
    LRESULT& out = result != nullptr ? *result : localResult;
    try {
        // Minimizing releases nothing; the flag only makes the next size message check for
        // surfaces lost in the meantime.
        if (wParam == SIZE_MINIMIZED) {
            mMinimized = true;
            out = DefWindowProcA(mWindow, message, wParam, lParam);
            return true;
        }
        // The buffers belong to the display mode in full screen, so a size message never rebuilds
        // them.
        if (mFullScreen) {
            if (mMinimized)
                RestoreLostSurfaces();
            mMinimized = false;
            out = DefWindowProcA(mWindow, message, wParam, lParam);
            return true;
        }
        if (mMinimized) {
            RestoreLostSurfaces();
            mMinimized = false;
            out = DefWindowProcA(mWindow, message, wParam, lParam);
            return true;
        }
        UpdateWindowGeometry(mWindow);
        // The low word of lParam is the new client width and the high word the height. The same
        // minimum as in CreateBuffersSteps applies, so both sides of the comparison below follow
        // one rule.
        const int width = std::max<int>(LOWORD(static_cast<uintptr_t>(lParam)), kMinBufferSize);
        const int height = std::max<int>(HIWORD(static_cast<uintptr_t>(lParam)), kMinBufferSize);
        mReady = false;
        if (!CallDeviceDestroyCallback()) {
            LogLine("CallDeviceDestroyCallback() failed.");
            Release();
            return false;
        }
        // Buffers that are somewhat too large are kept, which saves a rebuild for each small step
        // of a drag. With buffers of 800x600, a window of 700x500 or 400x300 keeps them, while a
        // width of 801 or 399 replaces them.
        if (width > mBufferWidth || height > mBufferHeight || width < mBufferWidth / 2 ||
            height < mBufferHeight / 2) {
            // The pointer is copied before ReleaseDisplayObjects runs, so the rebuild uses the
            // same device whatever that call does to mCurrentDevice.
            DeviceInfo* device = mCurrentDevice;
            if (device == nullptr)
                THROW_RENDERER_ERROR("CreateDevice()", 0);
            // The old default viewport belongs to the device about to go.
            DeleteViewport(mDefaultViewport);
            mDefaultViewport = nullptr;
            ReleaseDisplayObjects();
            CreateDisplayObjects(width, height, false, device);
            // Texture handles belong to the device just replaced.
            FetchTextureHandles();
        } else {
            RestoreLostSurfaces();
        }
        // The destroy callback ran in both branches, so its counterpart must run in both as well,
        // even when the buffers were kept.
        if (!CallDeviceCreateCallback(width, height))
            THROW_RENDERER_ERROR("CallDeviceCreateCallback()", 0);
        SetRenderState();
        mReady = true;
        out = DefWindowProcA(mWindow, message, wParam, lParam);
        return true;
    } catch (const RendererError& error) {
        LogRendererError("Renderer::HandleWM_SIZE() failed during ", error);
        // A resize that fails partway leaves no usable display, so the whole renderer is released
        // and the caller gets false.
        Release();
        return false;
    }
}

// ---- presentation and lost surfaces ------------------------------------------------

bool Renderer::Flip()
{
    if (!mReady || mFrontBuffer.mSurface == nullptr || mBackBuffer.mSurface == nullptr)
        return false;
    HRESULT hr;
    if (mFullScreen) {
        hr = mFrontBuffer.mSurface->Flip(nullptr, DDFLIP_WAIT);
    } else {
        mFrontBuffer.GetSurfaceDesc();
        // Both rectangles have the same size, so the copy does not stretch, and only the top left
        // part of a larger back buffer is shown. With the origin at 100,80 and a 640x480 client
        // area, the target is 100,80 to 740,560.
        RECT source{0, 0, mCurrentWidth, mCurrentHeight};
        RECT dest{mWindowOriginX, mWindowOriginY, mWindowOriginX + mCurrentWidth, mWindowOriginY + mCurrentHeight};
        hr = mFrontBuffer.mSurface->Blt(&dest, mBackBuffer.mSurface, &source, DDBLT_WAIT, nullptr);
    }
    // A lost surface, for instance after another program changed the display mode, costs this
    // frame but is not an error. The buffers are restored and cleared because their contents are
    // undefined, and true is returned so that the next frame can be drawn. The Z-buffer and the
    // textures are left to RestoreLostSurfaces.
    if (hr == DDERR_SURFACELOST) {
        ++mSurfaceRestores;
        mFrontBuffer.Restore();
        mBackBuffer.Restore();
        try {
            ClearBuffers();
        } catch (const RendererError& error) {
            mLastResult = error.mResult;
            RendererTrace(error.mStep, error.mResult);
            return false;
        }
        return true;
    }
    if (FAILED(hr)) {
        mLastResult = hr;
        RendererTrace(mFullScreen ? "Flipping complex display surface failed." : "Blt of back buffer to front buffer failed.",
                      hr);
        return false;
    }
    return true;
}

bool Renderer::RestoreLostSurfaces()
{
    // Pairs each buffer with the text for its failure, so one loop serves all three.
    struct Buffer
    {
        Surface* surface;
        const char* failure;
    };
    const Buffer buffers[3] = {{&mFrontBuffer, "Restoring front buffer failed."},
                               {&mBackBuffer, "Restoring back buffer failed."},
                               {&mZBuffer, "Restoring z-buffer failed."}};
    bool restored = false;
    for (const Buffer& buffer : buffers) {
        IDirectDrawSurface* surface = buffer.surface->mSurface;
        // Buffers that do not exist or are still intact are passed over, so calling this when
        // nothing is lost changes nothing.
        if (surface == nullptr || surface->IsLost() != DDERR_SURFACELOST)
            continue;
        const HRESULT hr = surface->Restore();
        if (FAILED(hr)) {
            mLastResult = hr;
            RendererTrace(buffer.failure, hr);
            return false;
        }
        restored = true;
    }
    // One restored buffer is enough to clear both the front and the back buffer; if only the
    // Z-buffer was lost, the picture is wiped as well and has to be drawn again.
    if (restored) {
        ++mSurfaceRestores;
        try {
            ClearBuffers();
        } catch (const RendererError& error) {
            mLastResult = error.mResult;
            RendererTrace(error.mStep, error.mResult);
            return false;
        }
    }
    // Textures are checked even when no buffer was lost, because each surface can be lost on its
    // own. The first one that cannot be restored or reloaded ends the loop, and those after it
    // stay untouched until the next call.
    if (mTextureManager == nullptr)
        return true;
    for (MappingPair<String, Texture*>& entry : mTextureManager->mTextures) {
        Texture* texture = entry.mValue;
        IDirectDrawSurface* surface = texture->mSurface;
        if (surface == nullptr || surface->IsLost() != DDERR_SURFACELOST)
            continue;
        const HRESULT hr = surface->Restore();
        if (FAILED(hr)) {
            mLastResult = hr;
            RendererTrace("Restoring texture failed.", hr);
            return false;
        }
        // A restored surface holds no image until it is loaded again.
        if (!mTextureManager->ReloadTextureSurface(texture)) {
            gLogStream << "ReloadTextureSurface() failed for texture " << texture->mFileName << "\n";
            gLogStream.Flush();
            return false;
        }
    }
    return true;
}
