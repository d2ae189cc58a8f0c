// The main window and the renderer's life cycle: the display creates the
// window, starts the renderer in full screen or in the window with its
// initial render states, camera, fonts and side colours, creates the
// user-interface manager and the cursor, restarts the renderer between the
// front end (always 640 by 480) and a battle (the size the options ask
// for), presents each frame and takes screenshots.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

class CompassDial;
class Cursor;
class DirectoryCache;
class Surface;
class TextPanel;
class UIManager;

// The camera set-up of the display unit.
inline constexpr float DefaultFieldOfView = 1.0471976f;    // 60 degrees
inline constexpr float DefaultAspectRatio = 1.3333334f;    // 4 / 3

// Rows by side, columns by shade (row x 5 + column): packed colours
// (blue << 16 | green << 8 | red) and the same as back-buffer pixels.
inline constexpr int kSideColorCount = 25;
extern uint32_t SideColors[kSideColorCount];
extern uint16_t SideColors16[kSideColorCount];
extern uint32_t SideTints[kSideColorCount];
extern uint16_t SideTints16[kSideColorCount];

class Display
{
public:
    static constexpr int kTextureFolderCount = 11;
    static const char* const kTextureFolders[kTextureFolderCount];
    static constexpr int kScreenshotNames = 30;
    // The materials file, in the install folder.
    static constexpr const char* kMaterialFile = "Brannoch.CXP";

    Display(int defaultWidth, int defaultHeight, int requestedWidth, int requestedHeight, bool software,
            bool fullScreen);
    virtual ~Display();

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Window, texture folders, renderer, cursor and user interface.
    bool Initialize(HINSTANCE instance, int showCommand);
    bool InitializeWindow(HINSTANCE instance, int showCommand);
    // The renderer at the requested (battle) size, or at the default size.
    bool InitializeRenderer(bool requestedSize);
    bool PostInitialize();
    // Moves between the front end's mode (false) and the battle's (true);
    // false when the renderer could not be restarted at all, and then the
    // display has no cursor and no user interface.
    bool Reset(bool battle);
    // Replaces the user-interface manager.
    void ResetUI();
    // One frame through the installed callbacks; nothing (false) while
    // presenting is stopped.
    bool Present();
    // One frame even while presenting is stopped: the counted steps of a
    // load that stops it.
    bool PresentStep();
    // Stops or restarts presenting: the briefing's mission load stops it so
    // that only its counted steps reach the screen, not every frame that
    // the load's own steps (each vehicle made, each load message) present.
    void SetPresenting(bool on) { mPresenting = on; }
    bool IsPresenting() const { return mPresenting; }
    // The back buffer as "ZemvaraScreenShot<n>.BMP", the first free n of 0
    // to 29 (29 is overwritten when all exist).
    void SaveScreenshot();
    void UpdateCursor(Surface* target);
    void DrawCursor(Surface* target);
    // Screen-edge arrows in battle, the plain pointer elsewhere.
    void UpdateCursorMode();
    void AddTextureFolder(const char* folder);
    // A (blue, green, red) triple as a pixel of the back buffer.
    void ColorToPixel(const unsigned char triple[3], unsigned short* out);

    // The texture manager's reduction factor for this much free texture
    // memory on a hardware device; `current` when there is 4 MB or more.
    static int TextureReductionFor(unsigned freeBytes, int current);
    // The name of screenshot n.
    static void ScreenshotName(int n, char* out, int size);
    // Fills the four side colour tables; row 0 and 2 take their alternate
    // colours when asked.
    void BuildSideColors(bool alternateColors);

    UIManager* mUIManager;
    Cursor* mCursor;
    TextPanel* mTextPanel;
    // The battle's heading dial; made by the battle's reset only.
    CompassDial* mCompass;
    bool mInitialised;
    bool mSoftware;
    bool mFullScreen;
    bool mShowCursor;
    // Frames are presented only while set; true at construction.
    bool mPresenting;
    int mDefaultWidth;
    int mDefaultHeight;
    int mRequestedWidth;
    int mRequestedHeight;
    int mWidth;
    int mHeight;
    HWND mWindow;
    DirectoryCache* mTextureFolders;

private:
    bool SelectTextureFormat();
    void SetInitialRenderStates();
    bool CreateDefaultFont();
    // The user-interface manager's window and text folder.
    void ConfigureUIManager();
};

// The device callbacks handed to the renderer: a viewport and the main
// camera for every new device; nothing to release before one goes.
bool DeviceCreatedCallback(int width, int height);
bool DeviceDestroyedCallback();

// Takes the main camera out of the renderer's camera list and deletes it.
// A camera the list no longer holds was deleted with it by the renderer and
// is only forgotten.
void DeleteMainCamera();

// Renderer::Release, which deletes the renderer's cameras; the application
// then forgets its main camera.
bool ReleaseRenderer();

// Display::Reset, ending the program with the start-up error text when the
// display cannot be restarted: nothing could be drawn any more.
void ResetDisplayOrExit(bool battle);

// A line of one 16-bit pixel value on a 16-bit surface; pixels outside the
// surface are left out.
void DrawLine16(const float from[2], const float to[2], unsigned short pixel, Surface* target);
