// Frame rendering: the camera walk and its callbacks, the frame-rate line,
// debug text lines and viewport clip rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/win32/TimeFunctions.h"

namespace {

// Holds one entry for each call of the scene callback, null included, so its size is the number of
// calls. It outlives a single test and has to be cleared in SetUp.
std::vector<Camera*>& SceneCalls()
{
    static std::vector<Camera*> calls;
    return calls;
}

// Taken during the callback, because the current viewport after the frame need not be the one the
// scene was drawn through.
Viewport* gViewportAtCall = nullptr;

void RecordScene(Camera* camera)
{
    SceneCalls().push_back(camera);
    gViewportAtCall = gRenderer.mCurrentViewport;
}

int gOverlayCalls = 0;
void CountOverlay()
{
    ++gOverlayCalls;
}

int gCamerasDeleted = 0;
// The renderer deletes cameras through the base pointer, and the virtual destructor brings that
// deletion here to be counted.
class CountedCamera : public Camera
{
public:
    ~CountedCamera() override { ++gCamerasDeleted; }
};

DWORD gNow = 0;
DWORD FakeClock()
{
    return gNow;
}

class FrameTest : public draw_test::ReadyRendererTest
{
protected:
    void SetUp() override
    {
        ReadyRendererTest::SetUp();
        // The recorders are globals and still hold the values of the test before, so they are
        // reset before Start brings the renderer up.
        SceneCalls().clear();
        gViewportAtCall = nullptr;
        gOverlayCalls = 0;
        gCamerasDeleted = 0;
        Start();
    }

    void TearDown() override
    {
        // The clock source is global too. Taking the fake out here also covers a test that stops
        // early.
        SetMillisecondSource(nullptr);
        ReadyRendererTest::TearDown();
    }

    // The renderer's list owns the camera: it is deleted in the first frame that finds it
    // inactive, or by Release. The returned pointer must not be used after either.
    CountedCamera* AddCamera(const char* name)
    {
        auto* camera = new CountedCamera();
        camera->Initialize(gRenderer.CreateViewport(0, 0, 320, 240), name);
        camera->mSceneCallback = RecordScene;
        gRenderer.mCameras->PushBack(MappingPair<String, Camera*>{name, camera});
        return camera;
    }
};

} // namespace

TEST_F(FrameTest, WithoutCamerasTheSceneIsDrawnOnceWithNone)
{
    gRenderer.SetSceneCallback(RecordScene);
    gRenderer.SetOverlayCallback(CountOverlay);
    const int frame = gRenderer.mFrameNumber;
    EXPECT_TRUE(gRenderer.RenderFrame());
    EXPECT_TRUE(gRenderer.RenderFrame());
    ASSERT_EQ(SceneCalls().size(), 2u);
    EXPECT_EQ(SceneCalls()[0], nullptr);
    EXPECT_EQ(SceneCalls()[1], nullptr);
    EXPECT_EQ(gViewportAtCall, gRenderer.mDefaultViewport);
    EXPECT_EQ(gOverlayCalls, 2);
    EXPECT_FALSE(gRenderer.mFrameInProgress);
    EXPECT_EQ(gRenderer.mFrameNumber, frame + 2);
}

TEST_F(FrameTest, ACameraDrawsThroughItsViewportAndIsDeletedOnceInactive)
{
    CountedCamera* camera = AddCamera("Main Camera");
    gRenderer.RenderFrame();
    ASSERT_EQ(SceneCalls().size(), 1u);
    EXPECT_EQ(SceneCalls()[0], camera);
    EXPECT_EQ(gViewportAtCall, camera->mViewport);
    // The camera leaves its callback installed.
    EXPECT_EQ(gRenderer.mSceneCallback, &RecordScene);

    // The inactive camera is removed without being drawn one last time, so the scene count stays
    // at 1.
    camera->mActive = false;
    gRenderer.RenderFrame();
    EXPECT_EQ(SceneCalls().size(), 1u);
    EXPECT_EQ(gCamerasDeleted, 1);
    EXPECT_EQ(gRenderer.mCameras->mCount, 0);
}

TEST_F(FrameTest, ReleaseDeletesTheCamerasWithTheirList)
{
    AddCamera("one");
    AddCamera("two");
    EXPECT_TRUE(gRenderer.Release());
    EXPECT_EQ(gCamerasDeleted, 2);
    EXPECT_EQ(gRenderer.mCameras, nullptr);
}

TEST_F(FrameTest, FailedSceneStepsDoNotStopTheFrame)
{
    gRenderer.SetSceneCallback(RecordScene);
    gRenderer.SetOverlayCallback(CountOverlay);
    // All three calls fail in one frame. Each failure only leaves a trace: scene and overlay are
    // still called once, and the frame still counts as a success.
    FaultInjector::Get().Fail("BeginScene", E_FAIL);
    FaultInjector::Get().Fail("EndScene", E_FAIL);
    FaultInjector::Get().Fail("Clear", E_FAIL);
    EXPECT_TRUE(gRenderer.RenderFrame());
    EXPECT_EQ(SceneCalls().size(), 1u);
    EXPECT_EQ(gOverlayCalls, 1);
    EXPECT_TRUE(renderer_test::HasTrace("BeginScene()"));
    EXPECT_TRUE(renderer_test::HasTrace("EndScene()"));
    EXPECT_TRUE(renderer_test::HasTrace("Viewport clear failed."));
}

TEST_F(FrameTest, PresentingOffGivesFalse)
{
    // The result of a frame depends on presenting it, so a frame that is drawn but not shown gives
    // false.
    gRenderer.mPresentAtEndOfFrame = false;
    EXPECT_FALSE(gRenderer.RenderFrame());
}

TEST_F(FrameTest, FrameRateLineCountsFortyFramesOverTheirTime)
{
    SetMillisecondSource(FakeClock);
    gRenderer.mShowFrameRate = true;
    gNow = 1000;
    // The sample starts at the fake time, so 40 frames of 50 ms span exactly 2000 ms, and 40 *
    // 1000 / 2000 gives 20.
    gRenderer.mLastFrameRateTick = 1000;
    gRenderer.mFramesSinceSample = 0;
    for (int i = 0; i < 40; ++i) {
        gNow += 50;
        gRenderer.RenderFrame();
    }
    EXPECT_EQ(gRenderer.mFrameRate, 20);
    EXPECT_EQ(std::string(gRenderer.mFrameRateText), "FPS: 20 (0,0)");

    // Forty frames within one clock tick keep the last value.
    for (int i = 0; i < 40; ++i)
        gRenderer.RenderFrame();
    EXPECT_EQ(gRenderer.mFrameRate, 20);

    // A rate below ten is padded to two digits. The numbers in brackets are triangles first, then
    // vertices.
    gRenderer.mFrameRate = 7;
    gRenderer.mTrianglesDrawn = 12;
    gRenderer.mVerticesDrawn = 8;
    gRenderer.DrawFrameRate();
    EXPECT_EQ(std::string(gRenderer.mFrameRateText), "FPS: 07 (12,8)");
}

TEST_F(FrameTest, TextLinesArePlacedOnceAndDrawnWhilePending)
{
    // The renderer is global: start from an empty line list.
    gRenderer.mTextLines = DynamicArray<TextItem>(1);
    TextItem& item = gRenderer.SetTextLine("hello", 2, 0xFFFFFF);
    EXPECT_EQ(item.mX, 4);
    EXPECT_EQ(item.mY, 40);
    EXPECT_TRUE(item.mPending);
    EXPECT_EQ(gRenderer.mTextLines.mCount, 3);
    EXPECT_EQ(gRenderer.mTextLines.mData[0].mX, -1);
    // A line moved by hand keeps its place when its text is set again; only an unplaced line gets
    // the default position.
    gRenderer.mTextLines.mData[2].mX = 100;
    gRenderer.SetTextLine("again", 2, 0);
    EXPECT_EQ(gRenderer.mTextLines.mData[2].mX, 100);
    gRenderer.DrawTextLines();
    EXPECT_FALSE(gRenderer.mTextLines.mData[2].mPending);
}

TEST_F(FrameTest, TextInAFontNotInTheListDrawsNothing)
{
    const std::vector<uint16_t> before = Pixels(gRenderer.mBackBuffer);
    gRenderer.DrawText("text", 10, 10, "NoSuchFont", nullptr, 0);
    EXPECT_EQ(Pixels(gRenderer.mBackBuffer), before);
}

TEST_F(FrameTest, ClipRectanglesFollowTheViewport)
{
    Viewport* viewport = gRenderer.CreateViewport(10, 20, 100, 50);
    ASSERT_NE(viewport, nullptr);
    // A new viewport clips to the whole 640 x 480 surface, with inclusive edges. Clamping cuts
    // that down to the viewport: right is 10 + 100 - 1 = 109, bottom is 20 + 50 - 1 = 69.
    EXPECT_EQ(viewport->mClipRect.mLeft, 0);
    EXPECT_EQ(viewport->mClipRect.mTop, 0);
    EXPECT_EQ(viewport->mClipRect.mRight, 639);
    EXPECT_EQ(viewport->mClipRect.mBottom, 479);
    viewport->ClampClipRect();
    EXPECT_EQ(viewport->mClipRect.mLeft, 10);
    EXPECT_EQ(viewport->mClipRect.mTop, 20);
    EXPECT_EQ(viewport->mClipRect.mRight, 109);
    EXPECT_EQ(viewport->mClipRect.mBottom, 69);
    // After a reset the rectangle is empty, with its edges inside out. Clamping keeps it so: left
    // ends at 109 and right at 10, and it does not turn into the full viewport.
    viewport->mClipRect.Reset();
    viewport->ClampClipRect();
    EXPECT_EQ(viewport->mClipRect.mLeft, 109);
    EXPECT_EQ(viewport->mClipRect.mRight, 10);
    EXPECT_EQ(viewport->mClipRect.mTop, 69);
    EXPECT_EQ(viewport->mClipRect.mBottom, 20);
    gRenderer.DeleteViewport(viewport);
}
