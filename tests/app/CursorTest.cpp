/*
 * Draws the game's cursor on a 640 x 480 display from generated bitmaps, a scripted mouse and a
 * fake clock, then reads pixels of the back buffer to see what was painted. The fixture writes the
 * bitmaps on construction, Start() brings up the display and takes the cursor from it, and
 * DrawAt() clears the buffer, places the mouse and draws. A test therefore calls Start() before it
 * touches mCursor. Pointer, arrows and animation frames have colours of their own, so one pixel
 * tells which picture landed there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "app/Cursor.h"
#include "screens/UIManager.h"
#include "ui/VComponent.h"

namespace {

using fixtures::Rgba;
using screentest::ReadPixel16;

constexpr Rgba kKey{255, 0, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kBlue565 = 0x001F;
// Neither black nor a colour of the test pictures, so a pixel that still holds it was not painted.
constexpr uint16_t kBackground = 0x0841;

// The colour of an edge arrow's picture and of an animation frame.
Rgba ArrowColour(int kind)
{
    // Neighbouring kinds differ by 28 in green, which is still 7 steps in the six green bits of a
    // 565 pixel (28 / 4). The product must fit a byte, so kinds up to 9 (252) work.
    return Rgba{0, static_cast<uint8_t>(kind * 28), 0, 255};
}
Rgba FrameColour(int frame)
{
    return Rgba{static_cast<uint8_t>(frame * 32), 255, 255, 255};
}

class CursorTest : public screentest::ScreenTest
{
protected:
    // The files must exist before Start(), after which the images are expected to be loaded. No
    // file is written for kCursorMine, and two tests rely on that gap.
    CursorTest()
    {
        // The pointer: 20 x 26 red with a transparent column at x 5.
        std::vector<Rgba> pointer(20 * 26, kRed);
        for (int y = 0; y < 26; ++y)
            pointer[y * 20 + 5] = kKey;
        screentest::WriteBmp(mDir.Path() / "CursorDefault.bmp", 20, 26, pointer);
        for (int kind = kCursorLeftBump; kind <= kCursorLowerRightBump; ++kind)
            screentest::WriteBmp(mDir.Path() / Cursor::kKinds[kind].mFileName, 25, 25, ArrowColour(kind));
        // The artillery cursor: eight frames of 25 x 25, one colour each.
        std::vector<Rgba> strip;
        for (int frame = 0; frame < 8; ++frame)
            strip.insert(strip.end(), 25 * 25, FrameColour(frame));
        screentest::WriteBmp(mDir.Path() / "CursorArtillery.BMP", 25, 200, strip);
        screentest::FakeMilliseconds() = 1000;
        SetMillisecondSource(&screentest::FakeMillisecondSource);
    }

    // Returns false when the display does not start or has no cursor. The pointer is borrowed from
    // the display, and stays null until this succeeds.
    bool Start(bool fullScreen = false)
    {
        if (!StartDisplay(640, 480, fullScreen))
            return false;
        mCursor = TheDisplay().mCursor;
        return mCursor != nullptr;
    }
    Surface* Target() { return &gRenderer.mBackBuffer; }
    void MoveMouse(int x, int y)
    {
        // The scripted mouse takes screen coordinates while the tests use client ones. Points
        // outside the client area pass through unclamped, so that the cursor's own clamping is
        // tested.
        POINT screen{x, y};
        ClientToScreen(TheDisplay().mWindow, &screen);
        ScriptCursorPos(screen.x, screen.y);
    }
    // Draws with the mouse at the client point on a cleared back buffer.
    bool DrawAt(int x, int y)
    {
        screentest::FillSurface(*Target(), kBackground);
        MoveMouse(x, y);
        return mCursor->Draw(TheDisplay().mWindow, Target());
    }
    int Pixel(int x, int y) { return ReadPixel16(*Target(), x, y); }

    Cursor* mCursor = nullptr;
};

TEST_F(CursorTest, LoadsItsImagesAndStartsWithThePointer)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(mCursor->mKind, kCursorDefault);
    ASSERT_NE(mCursor->mImages[kCursorDefault], nullptr);
    EXPECT_EQ(mCursor->mImage, mCursor->mImages[kCursorDefault]);
    EXPECT_EQ(mCursor->mImages[kCursorMine], nullptr);
    EXPECT_NE(mCursor->mSaveSurfaces[0], nullptr);
    EXPECT_NE(mCursor->mSaveSurfaces[1], nullptr);
    // 64 columns plus room for rounding the left edge down to a multiple of 4: with x 3 the area
    // starts at 0, and 3 + 64 = 67 still fits.
    EXPECT_EQ(mCursor->mSaveSurfaces[0]->mWidth, 68);
    EXPECT_EQ(mCursor->mSaveSurfaces[0]->mHeight, 64);
    EXPECT_EQ(mCursor->mFrameInterval, 100);
    EXPECT_FALSE(mCursor->mEdgeMode);
}

TEST_F(CursorTest, PointerIsDrawnAtTheMouseWithItsTransparentColour)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(DrawAt(300, 200));
    EXPECT_EQ(Pixel(300, 200), kRed565);
    EXPECT_EQ(Pixel(319, 225), kRed565);
    EXPECT_EQ(Pixel(305, 210), kBackground);
    EXPECT_EQ(Pixel(320, 200), kBackground);
    EXPECT_EQ(Pixel(300, 226), kBackground);
    EXPECT_EQ(Pixel(299, 200), kBackground);
}

TEST_F(CursorTest, PointerStaysInsideTheBackBufferAtEveryEdge)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        int x, y;
        int px, py;   // where the pointer's top-left corner lands
    };
    // The corner is clamped to 0..639 and 0..479. At x 700 it lands on 639 with one column left
    // visible, which is why the neighbouring pixel is checked only below 640.
    const std::vector<Case> cases = {
        {-50, 200, 0, 200}, {700, 200, 639, 200}, {300, -40, 300, 0}, {300, 900, 300, 479},
        {-9, -9, 0, 0},     {2000, 2000, 639, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ASSERT_TRUE(DrawAt(c.x, c.y));
        EXPECT_EQ(Pixel(c.px, c.py), kRed565);
        if (c.px + 1 < 640) {
            EXPECT_EQ(Pixel(c.px + 1, c.py), kRed565);
        }
    }
}

TEST_F(CursorTest, AnimatedCursorWithItsHotSpotIsClippedAtEveryCorner)
{
    ASSERT_TRUE(Start());
    mCursor->SetKind(kCursorArtillery);
    // The hot spot (12, 12) puts part of the picture outside every corner.
    const std::vector<std::pair<int, int>> corners = {{0, 0}, {639, 0}, {0, 479}, {639, 479}};
    for (const auto& [x, y] : corners) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        ASSERT_TRUE(DrawAt(x, y));
        EXPECT_EQ(Pixel(x, y), To565(FrameColour(mCursor->mFrame)));
        // Only one frame's height is drawn.
        if (y == 0) {
            // With the hot spot at row 12 and the mouse at y 0, the 25 rows cover y -12 to 12. Row
            // 13 would show the following frame if the whole strip were drawn.
            EXPECT_EQ(Pixel(x, 13), kBackground);
        }
    }
}

TEST_F(CursorTest, FullScreenPointerBeyondTheRightBorderMovesTheSystemPointer)
{
    ASSERT_TRUE(Start(true));
    ASSERT_TRUE(DrawAt(700, 100));
    EXPECT_EQ(Pixel(639, 100), kRed565);
    POINT mouse{};
    ASSERT_TRUE(GetCursorPos(&mouse));
    ScreenToClient(TheDisplay().mWindow, &mouse);
    EXPECT_EQ(mouse.x, 639);
    EXPECT_EQ(mouse.y, 100);
}

TEST_F(CursorTest, EdgeModeShowsTheArrowsFlushWithTheBorder)
{
    ASSERT_TRUE(Start());
    mCursor->mEdgeMode = true;
    struct Case
    {
        int x, y, kind;
        int px, py;   // a pixel the arrow covers
    };
    const std::vector<Case> cases = {
        {-5, -5, kCursorUpperLeftBump, 0, 0},     {300, -5, kCursorUpBump, 300, 0},
        {700, -5, kCursorUpperRightBump, 639, 0}, {-5, 200, kCursorLeftBump, 0, 200},
        {700, 200, kCursorRightBump, 639, 200},   {-5, 600, kCursorLowerLeftBump, 0, 479},
        {300, 600, kCursorDownBump, 300, 479},    {700, 600, kCursorLowerRightBump, 639, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Cursor::kKinds[c.kind].mFileName);
        ASSERT_TRUE(DrawAt(c.x, c.y));
        EXPECT_EQ(Pixel(c.px, c.py), To565(ArrowColour(c.kind)));
    }
    // Flush against the bottom right: 25 pixels wide and high.
    ASSERT_TRUE(DrawAt(700, 600));
    EXPECT_EQ(Pixel(615, 455), To565(ArrowColour(kCursorLowerRightBump)));
    EXPECT_EQ(Pixel(614, 479), kBackground);
    EXPECT_EQ(Pixel(639, 454), kBackground);
    // Inside the screen the pointer shows.
    ASSERT_TRUE(DrawAt(300, 200));
    EXPECT_EQ(Pixel(300, 200), kRed565);
}

TEST_F(CursorTest, DragInProgressShowsTheCurrentKindAtTheBorder)
{
    ASSERT_TRUE(Start());
    mCursor->mEdgeMode = true;
    VComponent dragged;
    UIManager* ui = TheDisplay().mUIManager;
    // A component in the drag role suppresses the arrows: the red pointer shows at (0, 0) although
    // edge mode is on.
    ui->SetRoleComponent(&dragged, VUIManager::kRoleDrag);
    ASSERT_TRUE(DrawAt(-5, -5));
    EXPECT_EQ(Pixel(0, 0), kRed565);
    // The component is a local of this test while the UI manager lives on in the display, so its
    // pointer must not stay behind.
    ui->SetRoleComponent(nullptr, VUIManager::kRoleDrag);
}

TEST_F(CursorTest, OpenDialogShowsThePlainPointerWithoutAnimation)
{
    mDir.Write("dialog.rsf", "VContainer InGame 0 0 640 480\nVContainer RootDialog 200 150 240 120\n}\n}\n");
    ASSERT_TRUE(Start());
    UIManager* ui = TheDisplay().mUIManager;
    ASSERT_TRUE(ui->LoadLayout(String("dialog.rsf")));
    ASSERT_TRUE(ui->IsDialogOpen());
    mCursor->SetKind(kCursorArtillery);
    mCursor->mEdgeMode = true;
    ASSERT_TRUE(DrawAt(300, 200));
    EXPECT_EQ(Pixel(300, 200), kRed565);
    // Without a dialog the first draw at clock 1000 already moves the frame to 1, as the animation
    // test shows.
    EXPECT_EQ(mCursor->mFrame, 0);
    // At the border no arrow shows either.
    ASSERT_TRUE(DrawAt(-5, -5));
    EXPECT_EQ(Pixel(0, 0), kRed565);
}

TEST_F(CursorTest, AnimationStepsEveryIntervalSharedByAllAnimatedKinds)
{
    ASSERT_TRUE(Start());
    mCursor->SetKind(kCursorArtillery);
    DWORD& now = screentest::FakeMilliseconds();
    struct Step
    {
        DWORD at;
        int interval;
        int frame;
    };
    // A step needs the clock to pass a time fixed at the previous step from the interval then in
    // force. The step at 1000 sets 1100, so 1100 still shows frame 1, while 1101 moves to 2 and
    // sets 1201. The interval of 50 given at 1160 thus has no effect until 1202 has stepped and
    // set 1252. After frame 7 comes 0.
    const std::vector<Step> steps = {
        {1000, 100, 1}, {1050, 100, 1}, {1100, 100, 1}, {1101, 100, 2}, {1160, 50, 2},
        {1202, 50, 3},  {1240, 50, 3},  {1253, 50, 4},  {1304, 50, 5},  {1355, 50, 6},
        {1406, 50, 7},  {1457, 50, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        now = step.at;
        mCursor->mFrameInterval = step.interval;
        ASSERT_TRUE(DrawAt(300, 200));
        EXPECT_EQ(mCursor->mFrame, step.frame);
        EXPECT_EQ(Pixel(300, 200), To565(FrameColour(step.frame)));
    }
}

TEST_F(CursorTest, SavedAreaIsAlignedAndCutAtTheBorder)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        int x, y;
        int savedX, width, height;
    };
    // The left edge is rounded down to a multiple of 4, and the width is 68 unless the border
    // comes first: x 639 saves from 636 with 640 - 636 = 4 columns. From y 450 only 30 of the 64
    // rows remain.
    const std::vector<Case> cases = {
        {3, 100, 0, 68, 64}, {600, 100, 600, 40, 64}, {301, 450, 300, 68, 30}, {639, 479, 636, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        mCursor->mSaveValid[0] = false;
        mCursor->SaveBackground(Target(), c.x, c.y);
        EXPECT_TRUE(mCursor->mSaveValid[0]);
        EXPECT_EQ(mCursor->mSaveX[0], c.savedX);
        EXPECT_EQ(mCursor->mSaveY[0], c.y);
        EXPECT_EQ(mCursor->mSaveWidth[0], c.width);
        EXPECT_EQ(mCursor->mSaveHeight[0], c.height);
    }
    mCursor->mSaveValid[0] = false;
    mCursor->SaveBackground(Target(), -1, 10);
    mCursor->SaveBackground(Target(), 10, 480);
    EXPECT_FALSE(mCursor->mSaveValid[0]);
}

TEST_F(CursorTest, FrontEndPutsBackWhatTheCursorCovered)
{
    ASSERT_TRUE(Start());
    mApp.SetState(kStateShell);
    screentest::FillSurface(*Target(), kBlue565);
    MoveMouse(300, 200);
    ASSERT_TRUE(mCursor->Draw(TheDisplay().mWindow, Target()));
    EXPECT_EQ(Pixel(300, 200), kRed565);
    mCursor->RestoreBackground(Target());
    EXPECT_EQ(Pixel(300, 200), kBlue565);
    EXPECT_EQ(Pixel(319, 225), kBlue565);
    EXPECT_FALSE(mCursor->mSaveValid[0]);
}

TEST_F(CursorTest, MissingImageDrawsNothing)
{
    ASSERT_TRUE(Start());
    mCursor->SetKind(kCursorMine);
    EXPECT_EQ(mCursor->mImage, nullptr);
    EXPECT_FALSE(DrawAt(300, 200));
    EXPECT_EQ(Pixel(300, 200), kBackground);
    // Kinds outside the table are ignored.
    mCursor->SetKind(kCursorDefault);
    mCursor->SetKind(21);
    mCursor->SetKind(-1);
    EXPECT_EQ(mCursor->mKind, kCursorDefault);
}

TEST_F(CursorTest, UpdateDropsKindsThatNoLongerFitTheArmedOrder)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        int kind;
        int action;
        bool kept;
    };
    // Artillery is kept with action 10, bridge with 5, mine with 6 and air strike with 11. The
    // illegal kind survives 3 but not 0, the platoon kinds are dropped in both their cases, and
    // icon grab and move stay even with 0.
    const std::vector<Case> cases = {
        {kCursorArtillery, 10, true}, {kCursorArtillery, 5, false}, {kCursorBridge, 5, true},
        {kCursorBridge, 0, false},    {kCursorMine, 6, true},       {kCursorMine, 11, false},
        {kCursorAirStrike, 11, true}, {kCursorAirStrike, 10, false}, {kCursorEnemyPlatoon, 10, false},
        {kCursorFriendlyPlatoon, 0, false}, {kCursorIllegal, 3, true}, {kCursorIllegal, 0, false},
        {kCursorIconGrab, 0, true},   {kCursorMove, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " action " << c.action);
        mCursor->SetKind(c.kind);
        mCursor->UpdateForArmedAction(c.action);
        EXPECT_EQ(mCursor->mKind, c.kept ? c.kind : kCursorDefault);
        if (!c.kept) {
            EXPECT_EQ(mCursor->mImage, mCursor->mImages[kCursorDefault]);
        }
    }
    EXPECT_TRUE(Cursor::IsHoverKind(kCursorFriendlyPlatoon));
    EXPECT_FALSE(Cursor::IsHoverKind(kCursorIllegal));
    EXPECT_TRUE(Cursor::IsCommandKind(kCursorIllegal));
    EXPECT_FALSE(Cursor::IsCommandKind(kCursorTarget));
    EXPECT_TRUE(Cursor::IsAnimatedKind(kCursorEnemyPlatoon));
    EXPECT_FALSE(Cursor::IsAnimatedKind(kCursorIconGrab));
}

TEST_F(CursorTest, DisplaySwitchesEdgeArrowsWithTheState)
{
    ASSERT_TRUE(Start());
    mCursor->SetKind(kCursorArtillery);
    mCursor->mEdgeMode = true;
    // In the state Start() leaves behind, this call turns edge mode off and brings the pointer's
    // picture back, undoing both settings above.
    TheDisplay().UpdateCursorMode();
    EXPECT_FALSE(mCursor->mEdgeMode);
    EXPECT_EQ(mCursor->mImage, mCursor->mImages[kCursorDefault]);
    // Hidden, the cursor is not drawn at all.
    TheDisplay().mShowCursor = false;
    screentest::FillSurface(*Target(), kBackground);
    MoveMouse(300, 200);
    TheDisplay().DrawCursor(Target());
    EXPECT_EQ(Pixel(300, 200), kBackground);
}

} // namespace
