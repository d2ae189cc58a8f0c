// The program's own mouse cursor: one of 21 bitmaps drawn into the back
// buffer every frame at the mouse position, with a hot spot per kind, an
// eight-frame animation for the kinds that need attention, arrows at the
// screen's border in battle and a save-under scheme for the front end,
// whose screens are not redrawn whole every frame.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

class Surface;

enum CursorKind : int
{
    kCursorDefault = 0,
    kCursorLeftBump = 1,
    kCursorRightBump = 2,
    kCursorUpBump = 3,
    kCursorDownBump = 4,
    kCursorUpperLeftBump = 5,
    kCursorUpperRightBump = 6,
    kCursorLowerLeftBump = 7,
    kCursorLowerRightBump = 8,
    kCursorTarget = 9,
    kCursorMove = 10,
    kCursorPatrol = 11,
    kCursorArtillery = 12,
    kCursorBridge = 13,
    kCursorMine = 14,
    kCursorAirStrike = 15,
    kCursorIconGrab = 16,
    kCursorIconGrabHighlight = 17,
    kCursorEnemyPlatoon = 18,
    kCursorFriendlyPlatoon = 19,
    kCursorIllegal = 20,
};

class Cursor
{
public:
    static constexpr int kKindCount = 21;
    static constexpr int kSaveWidth = 68;
    static constexpr int kSaveHeight = 64;
    static constexpr int kAnimationFrames = 8;

    struct KindInfo
    {
        const char* mFileName;
        int mHotSpotX;
        int mHotSpotY;
    };
    static const KindInfo kKinds[kKindCount];

    // Loads the images through the renderer's bitmap cache and makes the
    // two save surfaces.
    Cursor();
    virtual ~Cursor();

    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // A kind outside 0..20 is ignored.
    void SetKind(int kind);
    // Draws the cursor at the mouse position into the target; false when
    // nothing could be drawn or the blit failed.
    bool Draw(HWND window, Surface* target);
    // Puts back the screen area saved under the cursor.
    void RestoreBackground(Surface* target);
    // Saves the area where the cursor is about to be drawn.
    void SaveBackground(Surface* target, int x, int y);
    // Steps the animation and moves the source rectangle to its frame.
    void AdvanceFrame(RECT& source, int frameHeight);
    // Drops a kind that no longer fits the armed order.
    void Update();
    // The same with the battle input handler's armed action code given.
    void UpdateForArmedAction(int actionCode);

    static bool IsAnimatedKind(int kind);
    static bool IsHoverKind(int kind);
    static bool IsCommandKind(int kind);

    void CreateSaveSurfaces();
    void ReleaseSaveSurfaces();

    Surface* mImage;
    Surface* mSaveSurfaces[2];
    bool mSaveValid[2];
    int mSaveX[2];
    int mSaveY[2];
    int mSaveWidth[2];
    int mSaveHeight[2];
    int mSaveIndex;
    Surface* mImages[kKindCount];
    bool mEdgeMode;
    int mKind;
    uint32_t mNextFrameTime;
    int mFrame;
    int mFrameInterval;
};
