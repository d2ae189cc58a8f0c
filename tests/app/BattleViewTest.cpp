/*
 * Checks how the application places its battle view on a 640 x 480 display and what the battle's
 * scene and overlay callbacks leave behind. The rectangle, compass angle and memory line are plain
 * functions, so they are tested with tables of inputs and results and no display. The other tests
 * run on a fixture that starts a display and shares state through mApp and gRenderer. They set a
 * screen size and perhaps a control panel, apply them with UpdateViewport, SetViewMode or a render
 * callback, and then read the viewport, the back buffer's pixels or the renderer's text lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ScreenTestSupport.h"
#include "app/GameInputHandler.h"
#include "app/Options.h"
#include "app/RenderCallbacks.h"
#include "app/TextPanel.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Viewport.h"
#include "core/MathConstants.h"
#include "core/Quat.h"
#include "screens/CompassDial.h"
#include "screens/ControlPanel.h"
#include "ui/VComponent.h"
#include "world/Observer.h"

namespace {

// The expected sizes follow 50 + 5 * size percent of the area, with the size held to 0..10 and the
// spare pixels halved for the offset. For 641 x 481 at size 9, 95 percent of 641 is 608, which
// leaves 33 spare; x is 33 / 2 = 16 and the width 641 - 2 * 16 = 609, so the odd pixel joins the
// view rather than one border.
TEST(ScaledViewRectTest, CentresTheScaledView)
{
    struct Case
    {
        const char* name;
        int areaWidth, areaHeight, screenSize;
        ViewRect expected;
    };
    const Case cases[] = {
        {"full size", 640, 480, 10, {0, 0, 640, 480}},
        {"95 percent", 640, 480, 9, {16, 12, 608, 456}},
        {"half size", 640, 480, 0, {160, 120, 320, 240}},
        {"odd spare pixel goes to the width", 641, 481, 9, {16, 12, 609, 457}},
        {"beside a 128-pixel panel", 512, 400, 9, {13, 10, 486, 380}},
        {"above 10 counts as 10", 640, 480, 25, {0, 0, 640, 480}},
        {"below 0 counts as 0", 640, 480, -7, {160, 120, 320, 240}},
        {"negative area is empty", -20, -1, 9, {0, 0, 0, 0}},
        {"empty area", 0, 0, 5, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ViewRect view = ScaledViewRect(c.areaWidth, c.areaHeight, c.screenSize);
        EXPECT_EQ(view.x, c.expected.x) << c.name;
        EXPECT_EQ(view.y, c.expected.y) << c.name;
        EXPECT_EQ(view.width, c.expected.width) << c.name;
        EXPECT_EQ(view.height, c.expected.height) << c.name;
    }
}

TEST(StrategicCompassAngleTest, BringsTheHeadingIntoOneTurn)
{
    struct Case
    {
        const char* name;
        float heading;
        float expected;
    };
    // The fixed offset added to the wrapped heading, 1.5 pi or about 4.712. A heading of 3.5 is
    // first brought to 3.5 - 6.283 = -2.783 and then gives about 1.929. Infinity and NaN have no
    // direction, so they are expected to count as heading 0 and give the bare offset.
    const float turn = kTwoPi - 0.5f * kPi;
    const Case cases[] = {
        {"above pi", 3.5f, (3.5f - kTwoPi) + turn},
        {"below minus pi", -4.0f, (-4.0f + kTwoPi) + turn},
        {"inside", 1.0f, 1.0f + turn},
        {"infinite", INFINITY, turn},
        {"not a number", NAN, turn},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StrategicCompassAngle(c.heading), c.expected, 1e-5f) << c.name;
    // A huge heading ends within one turn instead of looping for ages.
    const float huge = StrategicCompassAngle(1e30f) - turn;
    // Near 1e30 neighbouring floats lie far more than a turn apart, so taking off one turn at a
    // time would never change the value. The resulting direction carries no meaning, hence a check
    // of the bound alone.
    EXPECT_LE(std::fabs(huge), kPi + 1e-5f);
}

// The arguments are the total and the free amount; used is their difference. The percentage is
// cut, not rounded (2 of 3 gives 66), and a total of 0 must give 0% instead of dividing by zero.
TEST(TextureMemoryLineTest, ReportsUsedShare)
{
    EXPECT_EQ(TextureMemoryLine(0, 0), "TEXTURE MEM: 0 total 0 used (0%) 0 free");
    EXPECT_EQ(TextureMemoryLine(1000, 250), "TEXTURE MEM: 1000 total 750 used (75%) 250 free");
    EXPECT_EQ(TextureMemoryLine(3, 1), "TEXTURE MEM: 3 total 2 used (66%) 1 free");
}

// The text the renderer's text line `slot` holds.
std::string TextLine(int slot)
{
    // A slot past the count reads as empty, so a missing line shows up as a failed comparison and
    // not as a read outside the list.
    if (slot >= gRenderer.mTextLines.mCount)
        return "";
    return static_cast<const char*>(gRenderer.mTextLines.At(slot).mText);
}

// Gives each test a running display, fresh options and, on request, a control panel. The panel
// belongs to the fixture; the application merely points at it.
class BattleViewTest : public screentest::ScreenTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may use the renderer
        // and the options without checking them.
        ASSERT_TRUE(StartDisplay());
        mApp.mOptions = new Options(String(mDir.Win().c_str()));
    }
    ~BattleViewTest() override
    {
        // This body runs before mPanel is destroyed and before the base class's destructor, so
        // neither can leave the application pointing at a freed panel.
        mApp.mControlPanel = nullptr;
    }
    Viewport& View() { return *gRenderer.mCurrentViewport; }
    void ScreenSize(int size) { mApp.mOptions->mScreenSize = size; }
    // A control panel of the given width with a "Platoon" child of the given
    // height (none when 0).
    void Panel(int width, int platoonHeight)
    {
        // A second call frees the panel of the first, which is why the application's pointer has
        // to be set again at the end.
        mPanel = std::make_unique<ControlPanel>();
        mPanel->mWidth = width;
        if (platoonHeight > 0) {
            auto* platoon = new VComponent;
            platoon->mName = "Platoon";
            platoon->mHeight = platoonHeight;
            mPanel->AddChild(platoon);
        }
        mApp.mControlPanel = mPanel.get();
    }
    // A reduced battle view, so that each inset visibly moves it.
    void PlaceBattleView()
    {
        // Size 5 is 75 percent: 480 x 360 at (80, 60), which differs from each rectangle the inset
        // test expects.
        ScreenSize(5);
        mApp.UpdateViewport();
    }
    std::unique_ptr<ControlPanel> mPanel;
};

TEST_F(BattleViewTest, UpdateViewportSizesTheViewBesideThePanel)
{
    struct Case
    {
        const char* name;
        int panelWidth, platoonHeight, screenSize;
        ViewRect expected;
    };
    // The "no panel" rows still install a panel, but one of width 0 without a platoon child, so it
    // takes nothing from the area. With 128 and 80 the area becomes 640 - 128 = 512 by 480 - 80 =
    // 400.
    const Case cases[] = {
        {"no panel, size 9", 0, 0, 9, {16, 12, 608, 456}},
        {"no panel, size 0", 0, 0, 0, {160, 120, 320, 240}},
        {"panel 128 wide, platoon panel 80 high", 128, 80, 10, {0, 0, 512, 400}},
        {"panel, size 9", 128, 80, 9, {13, 10, 486, 380}},
        {"size 40 clamped", 0, 0, 40, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        Panel(c.panelWidth, c.platoonHeight);
        ScreenSize(c.screenSize);
        mApp.UpdateViewport();
        EXPECT_EQ(static_cast<int>(View().mData.dwX), c.expected.x) << c.name;
        EXPECT_EQ(static_cast<int>(View().mData.dwY), c.expected.y) << c.name;
        EXPECT_EQ(static_cast<int>(View().mData.dwWidth), c.expected.width) << c.name;
        EXPECT_EQ(static_cast<int>(View().mData.dwHeight), c.expected.height) << c.name;
        const float aspect = static_cast<float>(c.expected.width) / static_cast<float>(c.expected.height);
        // The renderer and the main camera each keep an aspect ratio, and both must follow the
        // view; 512 x 400 gives 1.28.
        EXPECT_FLOAT_EQ(gRenderer.mAspectRatio, aspect) << c.name;
        EXPECT_FLOAT_EQ(mApp.mMainCamera->mAspectRatio, aspect) << c.name;
        // The frame-rate text moves with the view, 4 pixels in from its top left corner.
        EXPECT_EQ(gRenderer.mFrameRateX, c.expected.x + 4) << c.name;
        EXPECT_EQ(gRenderer.mFrameRateY, c.expected.y + 4) << c.name;
    }
}

TEST_F(BattleViewTest, UpdateViewportPutsTheCompassInTheLowerRightCorner)
{
    // The battle's display reset makes the compass; the display deletes it.
    if (TheDisplay().mCompass == nullptr)
        TheDisplay().mCompass = new CompassDial;
    CompassDial& compass = *TheDisplay().mCompass;
    // The width has to be set before UpdateViewport, which places the centre half a width plus the
    // margin from the edges: x = 582 and y = 426 here.
    compass.mWidth = 64.0f;
    ScreenSize(9);
    mApp.UpdateViewport();
    // View (16, 12, 608, 456): 10 pixels in from its right and bottom edges.
    EXPECT_FLOAT_EQ(compass.mCentreX, 16.0f + 608.0f - 32.0f - 10.0f);
    EXPECT_FLOAT_EQ(compass.mCentreY, 12.0f + 456.0f - 32.0f - 10.0f);
}

TEST_F(BattleViewTest, SetViewModeSwitchesTheSceneCallback)
{
    Camera* camera = mApp.mMainCamera;
    ASSERT_NE(camera, nullptr);
    // A switch counts as complete when renderer and camera hold the same scene callback and the
    // battle overlay is in place.
    auto installed = [&](Renderer::SceneCallback scene) {
        return gRenderer.mSceneCallback == scene && camera->mSceneCallback == scene &&
               gRenderer.mOverlayCallback == RenderBattleOverlay;
    };
    mApp.mViewMode = 0;
    mApp.SetViewMode(1, 1);
    EXPECT_EQ(mApp.mViewMode, 1);
    EXPECT_TRUE(installed(RenderStrategicScene));

    // The current mode changes nothing, not even callbacks installed since.
    gRenderer.SetSceneCallback(RenderEmptyScene);
    // The empty scene installed above acts as a marker: had the call installed its callbacks
    // again, the marker would be gone.
    mApp.SetViewMode(1, 0);
    EXPECT_EQ(gRenderer.mSceneCallback, RenderEmptyScene);

    mApp.SetViewMode(0, 1);
    EXPECT_EQ(mApp.mViewMode, 0);
    EXPECT_TRUE(installed(RenderTacticalScene));

    // No third view: nothing installed, the mode stays.
    mApp.SetViewMode(2, 0);
    EXPECT_EQ(mApp.mViewMode, 0);
    EXPECT_TRUE(installed(RenderTacticalScene));
}

// The view covers x 13..498 (13 + 486 - 1) and y 10..389 (10 + 380 - 1). The cases probe both
// sides of that edge, and also the panel areas, which the border clearing must leave alone.
TEST_F(BattleViewTest, BorderIsBlackenedOnlyOutsideTheView)
{
    struct Case
    {
        const char* name;
        int x, y;
        bool blackened;
    };
    // Panel 128 wide with an 80-pixel platoon panel: area 512 x 400, view
    // (13, 10, 486, 380) at size 9.
    const Case cases[] = {
        {"top left corner", 0, 0, true},
        {"left strip", 12, 200, true},
        {"top strip", 200, 9, true},
        {"bottom strip", 200, 390, true},
        {"right strip", 500, 200, true},
        {"view's first pixel", 13, 10, false},
        {"view's last pixel", 498, 389, false},
        {"beside the area (panel)", 600, 200, false},
        {"below the area (platoon panel)", 200, 450, false},
    };
    Panel(128, 80);
    ScreenSize(9);
    mApp.UpdateViewport();
    // White everywhere first, so that a black pixel can come from the clearing alone.
    screentest::FillSurface(gRenderer.mBackBuffer, 0xFFFF);
    ClearViewportBorder();
    for (const Case& c : cases)
        EXPECT_EQ(screentest::ReadPixel16(gRenderer.mBackBuffer, c.x, c.y), c.blackened ? 0 : 0xFFFF) << c.name;
}

TEST_F(BattleViewTest, FullSizeViewLeavesTheOverlayBorderAlone)
{
    ScreenSize(10);
    mApp.UpdateViewport();
    screentest::FillSurface(gRenderer.mBackBuffer, 0xFFFF);
    // With the interface switched off and a view that fills the area, there is no border, so the
    // corner pixel must keep its fill.
    mApp.mFlags &= ~kAppShowInterface;
    RenderBattleOverlay();
    EXPECT_EQ(screentest::ReadPixel16(gRenderer.mBackBuffer, 0, 0), 0xFFFF);
}

// Slot 0 stays empty in the tactical view when no tool tip shows, and the statistics start at slot
// 1. The texture line is compared by its beginning because the amounts depend on the display.
TEST_F(BattleViewTest, StatisticsLinesFollowTheFpsSwitch)
{
    gRenderer.mShowFrameRate = true;
    RenderTacticalScene(mApp.mMainCamera);
    EXPECT_EQ(TextLine(0), "");
    EXPECT_EQ(TextLine(1), "TERRAIN TRIANGLES: 0");
    EXPECT_EQ(TextLine(2), "POSITION: 0.0 0.0 0.0");
    EXPECT_EQ(TextLine(3).rfind("TEXTURE MEM: ", 0), 0u) << TextLine(3);

    // The strategic map has no triangle line.
    TheDisplay().mTextPanel->Clear();
    RenderStrategicScene(mApp.mMainCamera);
    EXPECT_EQ(TextLine(1), "POSITION: 0.0 0.0 0.0");
    EXPECT_EQ(TextLine(2).rfind("TEXTURE MEM: ", 0), 0u) << TextLine(2);
}

TEST_F(BattleViewTest, MinimisedTacticalSceneDrawsNothing)
{
    // Statistics are switched on so that a scene drawn by mistake would also show its text panel.
    gRenderer.mShowFrameRate = true;
    gRenderer.mMinimized = true;
    screentest::FillSurface(gRenderer.mBackBuffer, 0x1234);
    RenderTacticalScene(mApp.mMainCamera);
    gRenderer.mMinimized = false;
    EXPECT_EQ(screentest::ReadPixel16(gRenderer.mBackBuffer, 320, 240), 0x1234);
    EXPECT_FALSE(TheDisplay().mTextPanel->mVisible);
}

TEST_F(BattleViewTest, OnlyANewViewTouchesTheArmedCommand)
{
    auto* input = new GameInputHandler;
    delete mApp.mInputHandler;
    mApp.mInputHandler = input;
    mApp.mViewMode = 0;

    // Arming (or dropping) always forgets the message an order waits for.
    input->mAwaitedMessage = 55;
    mApp.SetViewMode(0, 1);
    EXPECT_EQ(input->mAwaitedMessage, 55) << "the same view leaves the handler alone";

    mApp.SetViewMode(1, 1);
    EXPECT_EQ(input->mAwaitedMessage, -1) << "a new view drops the armed command";
}

TEST_F(BattleViewTest, ToolTipShowsOnlyWhenAllowedAndHovered)
{
    struct Case
    {
        const char* name;
        int optionOn;
        int hoverItem;
        bool shown;
        bool expected;
    };
    // The tip needs the option, a hovered item within range and the shown flag together; each
    // later row breaks one condition. Item 40 checks that an index past the tips yields no text.
    const Case cases[] = {
        {"hovered and shown", 1, 3, true, true},
        {"option off", 0, 3, true, false},
        {"nothing hovered", 1, GameInputHandler::kNoHoverItem, true, false},
        {"not shown yet", 1, 3, false, false},
        {"out of range item", 1, 40, true, false},
    };
    auto* input = new GameInputHandler;
    delete mApp.mInputHandler;
    mApp.mInputHandler = input;
    input->mToolTips[3] = "Move here";
    for (const Case& c : cases) {
        TheDisplay().mTextPanel->Clear();
        // The first row leaves the tip's text in slot 0; without this reset a later row could read
        // it and fail.
        gRenderer.mTextLines.At(0).mText = "";
        mApp.mOptions->mActionToolTipsOn = c.optionOn;
        input->mHoverItem = c.hoverItem;
        input->mToolTipShown = c.shown;
        RenderTacticalScene(mApp.mMainCamera);
        EXPECT_EQ(TextLine(0) == "Move here", c.expected) << c.name;
    }
}

TEST_F(BattleViewTest, StrategicInsetsPlaceTheViewport)
{
    struct Case
    {
        const char* name;
        void (*draw)();
        ViewRect expected;
    };
    const Case cases[] = {
        // Cleared at 411 x 316, drawn one row shorter.
        {"placement inset", [] { RenderStrategicInset(false); }, {20, 19, 411, 315}},
        {"network placement inset", [] { RenderStrategicInset(true); }, {20, 19, 411, 315}},
        {"information screen", [] { RenderStrategicFull(); }, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        // Each row starts again from the reduced view. The two placement insets expect the same
        // rectangle, so otherwise the second would pass even if it placed nothing.
        PlaceBattleView();
        c.draw();
        EXPECT_EQ(static_cast<int>(View().mData.dwX), c.expected.x) << c.name;
        EXPECT_EQ(static_cast<int>(View().mData.dwY), c.expected.y) << c.name;
        EXPECT_EQ(static_cast<int>(View().mData.dwWidth), c.expected.width) << c.name;
        EXPECT_EQ(static_cast<int>(View().mData.dwHeight), c.expected.height) << c.name;
        EXPECT_FLOAT_EQ(gRenderer.mAspectRatio,
                        static_cast<float>(c.expected.width) / static_cast<float>(c.expected.height))
            << c.name;
    }
}

TEST_F(BattleViewTest, TacticalViewLooksAlongTheObserver)
{
    Observer observer;
    observer.mPosition = Vector3(10.0f, 20.0f, 30.0f);
    // A quarter turn about z: the camera looks along +y.
    observer.mOrientation = Quat(Vector3(0.0f, 0.0f, 1.0f), 0.5f * kPi);
    mApp.mObserver = &observer;
    gRenderer.mShowFrameRate = true;
    RenderTacticalScene(mApp.mMainCamera);
    // The observer is a local of this test, so the application must let go of it before the test
    // returns.
    mApp.mObserver = nullptr;

    EXPECT_EQ(TextLine(2), "POSITION: 10.0 20.0 30.0");
    // The device looks down +z: a point 5 ahead lies at z = 5 on the axis.
    const D3DMATRIX& m = gRenderer.mViewMatrix;
    const Vector3 p(10.0f, 25.0f, 30.0f);
    // Points are row vectors here, with the translation in the matrix's fourth row. The point is 5
    // further along y than the observer, so it must land at (0, 0, 5): centred, with its distance
    // as the depth.
    EXPECT_NEAR(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, 0.0f, 1e-3f);
    EXPECT_NEAR(p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42, 0.0f, 1e-3f);
    EXPECT_NEAR(p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43, 5.0f, 1e-3f);
}

} // namespace
