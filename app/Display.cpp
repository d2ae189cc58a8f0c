/*
 * Runs the program's screen from window creation through renderer start-up, mode changes, frames
 * and screenshots to shutdown. Initialize goes through window, texture folders, renderer, then
 * cursor and user interface, and each stage relies on the ones before it. Reset tears down what
 * depends on the renderer, releases it and repeats the last two stages for the front end or a
 * battle. Free functions work on the shared gRenderer and gGameApp: the device callback makes the
 * main camera, and ReleaseRenderer clears the application's pointer once the renderer's camera
 * list no longer holds it. The side colour tables are refilled on every successful renderer start,
 * because their 16-bit halves depend on the back buffer's pixel format.
 */
#include "app/Display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppAccess.h"
#include "app/Cursor.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/ProgramEntry.h"
#include "app/TextPanel.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Font.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/TextureManager.h"
#include "common/renderer/Viewport.h"
#include "core/DirectoryCache.h"
#include "core/LogStream.h"
#include "core/PathManager.h"
#include "core/PathName.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "screens/CompassDial.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"

// Filled by BuildSideColors at the end of InitializeRenderer; all zero until the first successful
// start.
uint32_t SideColors[kSideColorCount];
uint16_t SideColors16[kSideColorCount];
uint32_t SideTints[kSideColorCount];
uint16_t SideTints16[kSideColorCount];

namespace {

// Bytes run red, green, blue here, the reverse of the triple that ColorToPixel takes, so
// BuildSideColors swaps them.
struct Triple
{
    uint8_t r, g, b;
};

constexpr Triple kWhite{255, 255, 255};

// One row per side. Column 0 is white in every row, and the last row is white throughout.
constexpr Triple kSideColorRows[5][5] = {
    {kWhite, {255, 0, 0}, {175, 0, 0}, {255, 101, 101}, {175, 86, 86}},
    {kWhite, {0, 0, 255}, {0, 0, 135}, {120, 120, 255}, {86, 86, 171}},
    {kWhite, {136, 255, 108}, {96, 158, 82}, {48, 255, 0}, {37, 201, 0}},
    {kWhite, {254, 255, 120}, {171, 171, 86}, {134, 135, 0}, {254, 255, 0}},
    {kWhite, kWhite, kWhite, kWhite, kWhite},
};

// Rows 1, 3 and 4 repeat the normal table so that one flag can pick a whole table; a change to one
// of those rows has to be made in both.
constexpr Triple kAlternateSideColorRows[5][5] = {
    {kWhite, {190, 142, 0}, {220, 180, 60}, {255, 190, 0}, {255, 223, 128}},
    {kWhite, {0, 0, 255}, {0, 0, 135}, {120, 120, 255}, {86, 86, 171}},
    {kWhite, {255, 0, 255}, {255, 128, 255}, {190, 0, 190}, {190, 128, 190}},
    {kWhite, {254, 255, 120}, {171, 171, 86}, {134, 135, 0}, {254, 255, 0}},
    {kWhite, kWhite, kWhite, kWhite, kWhite},
};

// One tint per side, shared by columns 1 to 4; BuildSideColors gives column 0 white instead.
constexpr Triple kSideTintRows[5] = {{255, 205, 205}, {208, 205, 255}, {206, 255, 205}, {255, 255, 205}, kWhite};
constexpr Triple kAlternateSideTintRows[5] = {
    {255, 232, 180}, {208, 205, 255}, {255, 180, 253}, {255, 255, 205}, kWhite};

} // namespace

// Initialize adds these to the directory cache in this order; AddTextureFolder can add more
// afterwards. The array length is fixed by kTextureFolderCount, so a new entry needs that constant
// raised.
const char* const Display::kTextureFolders[kTextureFolderCount] = {
    ".\\Bitmaps\\Shell",
    ".\\Models\\Vehicle Textures",
    ".\\Models\\Structures",
    ".\\Bitmaps\\Interface",
    ".\\Bitmaps\\Interface\\ForceStructure",
    ".\\Bitmaps",
    ".\\Bitmaps\\SpecialFX",
    ".\\Bitmaps\\StratView",
    ".\\Scenarios",
    ".\\Bitmaps\\Portraits",
    ".\\Bitmaps\\VehicleIcons",
};

// Creates nothing but the text panel, which therefore exists before there is a window or renderer.
// The current size starts as the default size because InitializeWindow needs it before
// InitializeRenderer has set a mode.
Display::Display(int defaultWidth, int defaultHeight, int requestedWidth, int requestedHeight, bool software,
                 bool fullScreen)
    : mUIManager(nullptr), mCursor(nullptr), mTextPanel(nullptr), mCompass(nullptr), mInitialised(false),
      mSoftware(software), mFullScreen(fullScreen), mShowCursor(true), mPresenting(true), mDefaultWidth(defaultWidth), mDefaultHeight(defaultHeight),
      mRequestedWidth(requestedWidth), mRequestedHeight(requestedHeight), mWidth(defaultWidth),
      mHeight(defaultHeight), mWindow(nullptr), mTextureFolders(nullptr)
{
    mTextPanel = new TextPanel;
}

// Also covers a start that stopped half way: each pointer is null until its stage has run, and
// deleting null does nothing.
Display::~Display()
{
    delete mUIManager;
    mUIManager = nullptr;
    // The renderer borrows this cache, so its pointer is cleared before the cache is deleted, but
    // only if it still points to this one.
    if (gRenderer.mDirectoryCache == mTextureFolders)
        gRenderer.mDirectoryCache = nullptr;
    delete mTextureFolders;
    mTextureFolders = nullptr;
    delete mCursor;
    mCursor = nullptr;
    delete mTextPanel;
    mTextPanel = nullptr;
    delete mCompass;
    mCompass = nullptr;
    // The display started the renderer; its buffers and cameras go with it,
    // before the window they present to.
    if (mWindow != nullptr)
        ReleaseRenderer();
    mWindow = nullptr;
    // Windows keeps a display count for the pointer; this raises it again after the
    // ShowCursor(FALSE) in InitializeWindow.
    if (mFullScreen)
        ShowCursor(TRUE);
}

// Stops at the first stage that fails and logs which one it was. Whatever was already made stays
// in the members for the destructor to release.
bool Display::Initialize(HINSTANCE instance, int showCommand)
{
    if (!InitializeWindow(instance, showCommand)) {
        LogLine("InitializeWindow() failed.");
        return false;
    }

    delete mTextureFolders;
    mTextureFolders = new DirectoryCache;
    for (const char* folder : kTextureFolders)
        mTextureFolders->AddDirectory(folder);
    // Set before the renderer starts, and left in place by Reset, so the same folder list serves
    // later restarts.
    gRenderer.mDirectoryCache = mTextureFolders;

    // False picks the default size, so the program starts in the front end's mode.
    if (!InitializeRenderer(false)) {
        LogLine("InitializeRenderer() failed.");
        return false;
    }
    if (!PostInitialize()) {
        LogLine("PostInitialize() failed.");
        return false;
    }
    return true;
}

// The show command is not used: the windowed style already has WS_VISIBLE, and the full-screen
// pop-up is shown explicitly at the end.
bool Display::InitializeWindow(HINSTANCE instance, int)
{
    const DWORD style = mFullScreen ? WS_POPUP : (WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    RECT rect{100, 100, 100 + mWidth, 100 + mHeight};
    // Grows the rectangle by the borders and caption so that the client area, not the whole
    // window, is mWidth by mHeight. Full screen then replaces the result with the whole screen.
    AdjustWindowRect(&rect, style, TRUE);
    if (mFullScreen)
        rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};

    // The product name serves as both window class and title, so a class of that name must be
    // registered before this call.
    mWindow = CreateWindowExA(0, kProductName, kProductName, style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (mWindow == nullptr) {
        // The system's text of the error rather than its number.
        const DWORD error = GetLastError();
        char text[256] = {};
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, text, sizeof text, nullptr);
        // System messages usually end in a full stop and a line break, which would split the log
        // line: "Access is denied.\r\n" is cut to "Access is denied". If no text was found the
        // length is 0 and the zeroed buffer stays empty.
        while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
            text[--length] = '\0';
        gLogStream << "CreateWindow() failed: " << text << "\n";
        gLogStream.Flush();
        const std::string display = GetDisplayFailure();
        if (!display.empty())
            LogLine(("Display: " + display).c_str());
        return false;
    }
    // The program draws its own cursor.
    SetCursor(nullptr);
    if (mFullScreen) {
        ShowCursor(FALSE);
        // Exclusive full-screen output reaches the screen whatever the
        // window's visibility; here frames are presented through the
        // window, so the pop-up is shown.
        ShowWindow(mWindow, SW_SHOW);
    }
    return true;
}

// The limits are 512 KB, 1 MB, 2 MB and 4 MB, tested from the smallest up, and each belongs to the
// step above it. So 700 KB gives 8, exactly 1 MB gives 4 and 3 MB gives 2.
int Display::TextureReductionFor(unsigned freeBytes, int current)
{
    if (freeBytes < 0x80000u)
        return 16;
    if (freeBytes < 0x100000u)
        return 8;
    if (freeBytes < 0x200000u)
        return 4;
    if (freeBytes < 0x400000u)
        return 2;
    return current;
}

// Needs the front buffer's description, so it runs after the mode switch. The software device asks
// for the one format that matches the screen; hardware takes the first it accepts of 8-bit
// palette, 565 and 555.
bool Display::SelectTextureFormat()
{
    const DDPIXELFORMAT& primary = gRenderer.mFrontBuffer.mDesc.ddpfPixelFormat;
    // Red in bits 10 to 14 and green in bits 5 to 9 mean five bits per channel; any other layout
    // is treated as 565.
    const bool primary555 = primary.dwRBitMask == 0x7C00 && primary.dwGBitMask == 0x3E0;
    if (mSoftware) {
        unsigned kind = primary555 ? TextureManager::kKind555 : TextureManager::kKind565;
        return gRenderer.ChooseTextureFormat(&kind);
    }
    for (unsigned kind : {static_cast<unsigned>(TextureManager::kKindPalette8),
                          static_cast<unsigned>(TextureManager::kKind565),
                          static_cast<unsigned>(TextureManager::kKind555)}) {
        if (gRenderer.ChooseTextureFormat(&kind))
            return true;
    }
    return false;
}

// The states are set between BeginScene and EndScene; if the scene cannot begin they are left as
// they were and start-up goes on.
void Display::SetInitialRenderStates()
{
    if (!gRenderer.BeginScene())
        return;
    const bool hardware = gRenderer.CurrentDeviceIsHardware();
    RenderStateCache& cache = gRenderer.mRenderStateCache;
    cache.SetCullMode(1);
    cache.SetShadeMode(0);
    cache.SetSpecularEnable(1);
    if (hardware) {
        cache.SetTextureFilter(1);
        cache.SetDitherEnable(0);
    }
    cache.SetTexturePerspective(hardware ? 1 : 0);
    // Gouraud shading for a hardware device; the software rasteriser of
    // this renderer has no faster device to allow it for.
    if (hardware)
        cache.SetShadeMode(1);
    cache.SetZEnable(1);
    cache.SetZFunc(3);
    gRenderer.EndScene();
}

// The font belongs to this function until it is in the renderer's list, so both early exits delete
// it.
bool Display::CreateDefaultFont()
{
    Font* font = new Font("Arial");
    // Yellow on magenta, the key colour (colours as 0x00BBGGRR).
    if (!font->Create(8, 0x0000FFFF, 0x00FF00FF, true)) {
        delete font;
        return false;
    }
    if (gRenderer.mFonts == nullptr) {
        delete font;
        return false;
    }
    gRenderer.mFonts->PushBack(MappingPair<String, Font*>{String("Default"), font});
    return true;
}

// Used for the first start and for every restart. The steps are ordered: options choose the
// device, the mode switch creates the buffers, and the texture format and side colours are then
// worked out from those buffers. False can leave the renderer partly started, which is why Reset
// releases it before trying again.
bool Display::InitializeRenderer(bool requestedSize)
{
    if (Options* options = AppOptions()) {
        gRenderer.mUsePrimaryDisplay = options->mUsePrimaryDisplay != 0;
        gRenderer.mUseDisplayDeviceGuid = options->mUseDisplayDeviceGuid != 0;
        gRenderer.mDisplayDeviceGuid = options->mDisplayDeviceGuid;
    }
    if (!gRenderer.Initialize(mSoftware ? 7 : 0, mWindow, DeviceCreatedCallback, DeviceDestroyedCallback))
        return false;

    const int width = requestedSize ? mRequestedWidth : mDefaultWidth;
    const int height = requestedSize ? mRequestedHeight : mDefaultHeight;
    const bool switched = mFullScreen ? gRenderer.Fullscreen(width, height, 16) : gRenderer.Window(width, height);
    if (!switched)
        return false;
    // Recorded only after the switch succeeded, so a refused mode leaves the previous size in
    // place.
    mWidth = width;
    mHeight = height;

    // Converted images are read from and written beside their sources.
    gRenderer.mUseConvertedImageCache = true;
    gRenderer.mWriteCacheBesideSource = true;

    const DDPIXELFORMAT& primary = gRenderer.mFrontBuffer.mDesc.ddpfPixelFormat;
    if (primary.dwRBitMask == 0x7C00 && primary.dwGBitMask == 0x3E0 && gRenderer.mRasterizer != nullptr)
        gRenderer.mRasterizer->SetTarget555(true);

    if (!SelectTextureFormat())
        return false;

    unsigned total = 0;
    unsigned free = 0;
    // The query comes first because it fills in the free amount. If it fails, or the device is
    // software, the texture manager keeps its present reduction.
    if (gRenderer.GetAvailableTextureMemory(&total, &free, 0) && gRenderer.CurrentDeviceIsHardware() &&
        gRenderer.mTextureManager != nullptr)
        gRenderer.mTextureManager->mReduction = TextureReductionFor(free, gRenderer.mTextureManager->mReduction);

    SetInitialRenderStates();
    gRenderer.mShowFrameRate = false;

    gRenderer.SetFarClip(1000.0f);
    gRenderer.SetNearClip(1.0f);
    gRenderer.SetFieldOfView(DefaultFieldOfView);
    gRenderer.SetAspectRatio(DefaultAspectRatio);
    if (Options* options = AppOptions())
        gRenderer.SetGamma(static_cast<float>(options->mGamma));
    gRenderer.mFrameRateX = 4;
    gRenderer.mFrameRateY = 4;

    if (!CreateDefaultFont())
        return false;

    if (gRenderer.mMaterialLibrary != nullptr)
        gRenderer.mMaterialLibrary->ReadMaterialFile(PathName(kMaterialFile));

    const Options* options = AppOptions();
    // Has to follow the mode switch, since the 16-bit tables are converted with the back buffer's
    // format. Without options the normal colours are used.
    BuildSideColors(options != nullptr && options->mUseAlternateColors != 0);
    return true;
}

// Writes each colour twice, as a packed value with red in the low byte and as a back-buffer pixel.
// Row 1, column 2 is (0, 0, 135) and lands at index 1 x 5 + 2 = 7 as 0x870000.
void Display::BuildSideColors(bool alternateColors)
{
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const int i = row * 5 + column;
            const Triple colour = alternateColors ? kAlternateSideColorRows[row][column] : kSideColorRows[row][column];
            const Triple tint = column == 0 ? kWhite : (alternateColors ? kAlternateSideTintRows[row] : kSideTintRows[row]);
            const unsigned char colourBytes[3] = {colour.b, colour.g, colour.r};
            const unsigned char tintBytes[3] = {tint.b, tint.g, tint.r};
            unsigned short pixel = 0;
            ColorToPixel(colourBytes, &pixel);
            SideColors16[i] = pixel;
            SideColors[i] = (uint32_t{colour.b} << 16) | (uint32_t{colour.g} << 8) | colour.r;
            ColorToPixel(tintBytes, &pixel);
            SideTints16[i] = pixel;
            SideTints[i] = (uint32_t{tint.b} << 16) | (uint32_t{tint.g} << 8) | tint.r;
        }
    }
}

// The triple is read backwards to pass red first. On a 565 back buffer the bytes 0, 0, 255 are
// pure red and give 0xF800. A null output pointer is ignored.
void Display::ColorToPixel(const unsigned char triple[3], unsigned short* out)
{
    if (out == nullptr)
        return;
    *out = static_cast<unsigned short>(gRenderer.mBackBuffer.ColorToValue(triple[2], triple[1], triple[0], 0) & 0xFFFF);
}

// Called after each new manager is initialised, since a fresh one knows neither the window nor the
// folder. The path is text folder, backslash, language folder, backslash, so "Text" and "English"
// would give "Text\English\".
void Display::ConfigureUIManager()
{
    if (mUIManager == nullptr)
        return;
    mUIManager->mWindow = mWindow;
    String folder = gGameApp != nullptr && gGameApp->mPathManager != nullptr ? gGameApp->mPathManager->mTextFolder
                                                                              : String("");
    folder += "\\";
    if (gGameApp != nullptr)
        folder += gGameApp->GetLanguageFolder();
    folder += "\\";
    mUIManager->mResourceFolder = folder;
    // BRANNOCH_UI_FULL_REDRAW=1 draws every widget every frame, to compare
    // the battle's cached interface with it.
    const char* fullRedraw = std::getenv("BRANNOCH_UI_FULL_REDRAW");
    mUIManager->mLayerCache = fullRedraw == nullptr || std::strcmp(fullRedraw, "1") != 0;
}

// The cursor must exist before UpdateCursorMode, which returns at once without one. mInitialised
// is set last, so it stays false if the user interface fails.
bool Display::PostInitialize()
{
    delete mCursor;
    mCursor = new Cursor;
    UpdateCursorMode();

    delete mUIManager;
    mUIManager = new UIManager;
    if (!mUIManager->Initialize())
        return false;
    ConfigureUIManager();
    mInitialised = true;
    return true;
}

// Takes down everything that uses the renderer, restarts it at the wanted size and builds cursor
// and user interface anew. Pointers to the old cursor, user-interface manager or compass are
// invalid afterwards.
bool Display::Reset(bool battle)
{
    // First: the strategic view lets go of its map material before the
    // renderer's materials go.
    if (gGameApp != nullptr && gGameApp->mStrategicView != nullptr)
        gGameApp->mStrategicView->ResetView();
    if (gGameApp != nullptr && gGameApp->mFontManager != nullptr)
        gGameApp->mFontManager->ReleaseAll();

    delete mCursor;
    mCursor = nullptr;
    delete mUIManager;
    mUIManager = nullptr;
    // The heading dial exists only in the battle's mode.
    delete mCompass;
    mCompass = nullptr;
    // Whatever the reset ends with, the old user interface is gone.
    mInitialised = false;

    if (!ReleaseRenderer()) {
        LogLine("DISPLAY: Could not reset the renderer");
        return false;
    }

    if (!InitializeRenderer(battle)) {
        gLogStream << "We are sorry, but we are unable to initialize the renderer at " << mRequestedWidth << "x"
                   << mRequestedHeight << "x16"
                   << "\n";
        gLogStream.Flush();
        // The second attempt uses the default size. The lowered request stays in the members, so a
        // later battle reset also asks for 640 by 480 unless something sets them again.
        mRequestedWidth = 640;
        mRequestedHeight = 480;
        if (!ReleaseRenderer()) {
            LogLine("DISPLAY: Could not reset the renderer");
            return false;
        }
        if (!InitializeRenderer(false)) {
            LogLine("We are sorry, but we are unable to initialize the renderer at 640x480x16 either");
            return false;
        }
    }
    // The result is not tested here because mInitialised, cleared above, becomes true only on
    // success and is what Reset returns.
    PostInitialize();
    if (battle)
        mCompass = new CompassDial;
    return mInitialised;
}

// Leaves renderer, cursor and mInitialised alone. A failed initialisation is only traced, and the
// new manager is still configured and kept.
void Display::ResetUI()
{
    delete mUIManager;
    mUIManager = new UIManager;
    if (!mUIManager->Initialize())
        RendererTrace("Display::ResetUI() Unable to initialize UIManager", 0);
    ConfigureUIManager();
}

bool Display::Present()
{
    // While presenting is stopped the renderer is not called at all, so no scene callback runs
    // either.
    return mPresenting && gRenderer.RenderFrame();
}

bool Display::PresentStep()
{
    return gRenderer.RenderFrame();
}

void Display::ScreenshotName(int n, char* out, int size)
{
    std::snprintf(out, static_cast<size_t>(size), "ZemvaraScreenShot%d.BMP", n);
}

// Stops at the first name without a file: with 0 and 1 present it writes 2. If the loop runs out,
// the buffer still holds the last name tried, number 29.
void Display::SaveScreenshot()
{
    char name[64];
    for (int n = 0; n < kScreenshotNames; ++n) {
        ScreenshotName(n, name, sizeof name);
        if (!FileExistsResolved(name))
            break;
    }
    gRenderer.SaveBackBuffer(String(name));
}

// Unlike DrawCursor this does not look at mShowCursor, so the background is restored even after
// the pointer was switched off.
void Display::UpdateCursor(Surface* target)
{
    if (mCursor != nullptr)
        mCursor->RestoreBackground(target);
}

void Display::DrawCursor(Surface* target)
{
    if (mCursor != nullptr && mShowCursor)
        mCursor->Draw(mWindow, target);
}

// In battle the current image is left as it is; elsewhere the default image is put back so that no
// battle pointer lingers. Any change of program state needs a new call to take effect.
void Display::UpdateCursorMode()
{
    if (mCursor == nullptr)
        return;
    if (gGameApp != nullptr && gGameApp->mState == kStateBattle) {
        mCursor->mEdgeMode = true;
    } else {
        mCursor->mEdgeMode = false;
        mCursor->mImage = mCursor->mImages[kCursorDefault];
    }
}

void Display::AddTextureFolder(const char* folder)
{
    if (mTextureFolders != nullptr && folder != nullptr)
        mTextureFolders->AddDirectory(folder);
}

// ---- device callbacks and the main camera ----------------------------------------

namespace {

// Compares addresses and does not read the camera, so it can be asked about one the renderer has
// already deleted.
bool RendererListsCamera(const Camera* camera)
{
    if (gRenderer.mCameras == nullptr)
        return false;
    for (const MappingPair<String, Camera*>& entry : *gRenderer.mCameras) {
        if (entry.mValue == camera)
            return true;
    }
    return false;
}

} // namespace

void DeleteMainCamera()
{
    if (gGameApp == nullptr || gGameApp->mMainCamera == nullptr)
        return;
    Camera* camera = gGameApp->mMainCamera;
    // Forgotten first, so the application holds no stale pointer whichever way the function ends.
    gGameApp->mMainCamera = nullptr;
    if (!RendererListsCamera(camera))
        return;
    for (auto it = gRenderer.mCameras->Begin(); !it.IsEnd(); ++it) {
        if (it->mValue == camera) {
            gRenderer.mCameras->Remove(it);
            // Leaves the loop at once because the iterator's entry has just been removed.
            break;
        }
    }
    delete camera;
}

// A camera still in the renderer's list is kept as the main camera. The result is the renderer's
// own, and the pointer is checked even when the release failed.
bool ReleaseRenderer()
{
    const bool released = gRenderer.Release();
    if (gGameApp != nullptr && gGameApp->mMainCamera != nullptr && !RendererListsCamera(gGameApp->mMainCamera))
        gGameApp->mMainCamera = nullptr;
    return released;
}

// Handed to the renderer in InitializeRenderer. Without an application there is nowhere to keep
// the camera, so the new viewport is deleted again and the device is refused.
bool DeviceCreatedCallback(int width, int height)
{
    Viewport* viewport = gRenderer.CreateViewport(0, 0, width, height);
    if (viewport == nullptr)
        return false;
    if (gGameApp == nullptr) {
        gRenderer.DeleteViewport(viewport);
        return false;
    }
    // A device made again for the same renderer (a new window size) replaces
    // the camera of the previous one, which would otherwise draw too; the
    // new camera draws what the state drew.
    const Camera::SceneCallback drawCallback = gRenderer.mSceneCallback;
    DeleteMainCamera();

    Camera* camera = new Camera;
    camera->Initialize(viewport, "Main Camera");
    camera->mFieldOfView = DefaultFieldOfView;
    camera->mAspectRatio = DefaultAspectRatio;
    camera->mFarClip = 1000.0f;
    camera->mSceneCallback = drawCallback;
    gGameApp->mMainCamera = camera;
    // The list key is "Terrain" although the camera itself is named "Main Camera"; a search of the
    // list has to use the key.
    if (gRenderer.mCameras != nullptr)
        gRenderer.mCameras->PushBack(MappingPair<String, Camera*>{String("Terrain"), camera});

    gRenderer.SelectViewport(viewport);
    viewport->SetBackgroundMaterial(gRenderer.mDefaultMaterial);
    return true;
}

bool DeviceDestroyedCallback()
{
    return true;
}

// Does nothing when there is no application or display yet.
void ResetDisplayOrExit(bool battle)
{
    if (gGameApp == nullptr || gGameApp->mDisplay == nullptr)
        return;
    if (!gGameApp->mDisplay->Reset(battle)) {
        LogLine("DISPLAY: The display could not be restarted");
        FatalExit(gGameApp->mErrorTexts[0]);
    }
}

// ---- lines -------------------------------------------------------------------------

void DrawLine16(const float from[2], const float to[2], unsigned short pixel, Surface* target)
{
    if (target == nullptr || from == nullptr || to == nullptr)
        return;
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    // End points far outside any surface are refused rather than walked.
    constexpr float kFar = 1.0e6f;
    // Written as a negated range test so that a NaN, which fails every comparison, is refused too.
    // It also keeps the conversions to long in range and bounds the length of the walk.
    for (float v : {from[0], from[1], to[0], to[1]}) {
        if (!(v > -kFar && v < kFar))
            return;
    }
    if (!target->Lock(&bits, &desc) || bits == nullptr)
        return;
    auto* pixels = static_cast<uint16_t*>(bits);
    // The pitch is in bytes and may be wider than the visible row, so it is halved to count 16-bit
    // pixels.
    const long row = static_cast<long>(desc.lPitch) / 2;
    const long width = static_cast<long>(desc.dwWidth);
    const long height = static_cast<long>(desc.dwHeight);
    auto plot = [&](long x, long y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[y * row + x] = pixel;
    };

    auto truncated = [](float v) { return static_cast<long>(v); };
    // The difference is truncated, not each end: from 0.5 to 3.4 it is 2.9, which gives two steps
    // and pixels 0 to 2.
    long dx = truncated(to[0] - from[0]);
    long dy = truncated(to[1] - from[1]);
    // The longer axis is the major one, so each step moves one pixel along it and leaves no gaps;
    // equal lengths count as x-major.
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // One walk serves both slopes: along the major axis, stepping the minor
    // one, with the axes swapped back at each plot.
    long dMajor = xMajor ? dx : dy;
    long dMinor = xMajor ? dy : dx;
    const float* start = from;
    // Starting from the other end makes the major axis always count upwards; the minor length
    // changes sign with it so that the slope stays the same.
    if (dMajor < 0) {
        start = to;
        dMajor = -dMajor;
        dMinor = -dMinor;
    }
    long major = truncated(start[xMajor ? 0 : 1]);
    long minor = truncated(start[xMajor ? 1 : 0]);
    long step = 1;
    if (dMinor < 0) {
        step = -1;
        dMinor = -dMinor;
    }
    auto plotAxes = [&](long a, long b) { xMajor ? plot(a, b) : plot(b, a); };
    // Past the surface's far edge nothing more can be drawn.
    const long limit = xMajor ? width : height;
    // Integer error term of Bresenham's method: above zero, the minor axis moves too. From (0, 0)
    // to (4, 2) it starts at 2 x 2 - 4 = 0 and alternates between 4 and 0, plotting (0,0), (1,0),
    // (2,1), (3,1) and (4,2).
    long error = 2 * dMinor - dMajor;
    plotAxes(major, minor);
    // A start before the near edge is still walked, with plot dropping those pixels, because the
    // error term must advance for the visible part to fall in the right place. Two equal end
    // points give a single pixel.
    for (long i = 0; i < dMajor && major < limit; ++i) {
        if (error > 0) {
            error += 2 * (dMinor - dMajor);
            minor += step;
        } else {
            error += 2 * dMinor;
        }
        ++major;
        plotAxes(major, minor);
    }
    // Every path after a successful lock with valid bits must reach this, or the surface stays
    // locked; an early return added to the walk would skip it.
    target->Unlock();
}
