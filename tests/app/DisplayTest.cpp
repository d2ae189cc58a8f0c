/*
 * Starts the display inside the test process and checks what it leaves in the window, the renderer
 * and the application object. All tests but the one for texture reduction call StartDisplay first,
 * then work through TheDisplay(), mApp and the global gRenderer. Reset(true) switches to the
 * battle's size and Reset(false) back to the front end's 640 x 480, and the tests follow the
 * cursor, interface and camera through these changes. Failures are provoked by unregistering the
 * window class or by cutting the list of display modes, and a LogCapture made beforehand collects
 * the messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ScreenTestSupport.h"
#include "app/Cursor.h"
#include "app/TextPanel.h"
#include "common/renderer/Camera.h"
#include "common/renderer/Font.h"
#include "common/renderer/Viewport.h"
#include "screens/UIManager.h"

namespace {

using screentest::ReadPixel16;

class DisplayTest : public screentest::ScreenTest
{
protected:
    // Counts by walking the renderer's list; a list that does not exist counts as zero cameras.
    int CameraCount() const
    {
        int count = 0;
        if (gRenderer.mCameras != nullptr)
            for (auto& entry : *gRenderer.mCameras) {
                (void)entry;
                ++count;
            }
        return count;
    }
    // A 16-bit off-screen surface of the back buffer's format.
    std::unique_ptr<Surface> MakeSurface(int width, int height)
    {
        // DirectDraw reads only the fields named in dwFlags and needs dwSize set. No pixel format
        // is given, which is what makes the surface take the display's own format.
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        auto surface = std::make_unique<Surface>();
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // and the surface is returned all the same.
        EXPECT_FALSE(FAILED(gRenderer.CreateSurface(&desc, *surface)));
        return surface;
    }
};

// The size asked for is 1024 x 768, yet the start gives 640 x 480: the requested size is for
// battles.
TEST_F(DisplayTest, StartsAWindowAndTheRendererAt640x480)
{
    apptest::LogCapture log;
    ASSERT_TRUE(StartDisplay(1024, 768));
    Display& display = TheDisplay();
    EXPECT_TRUE(display.mInitialised);
    EXPECT_EQ(display.mWidth, 640);
    EXPECT_EQ(display.mHeight, 480);

    // At (100, 100) with a 640 x 480 client area in a fixed frame.
    RECT client{};
    ASSERT_TRUE(GetClientRect(display.mWindow, &client));
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    // The client area spans 100 to 740 and 100 to 580. AdjustWindowRect grows it by the borders,
    // the caption and, because of TRUE, a menu bar, which gives the outer corner that
    // GetWindowRect should report.
    RECT frame{100, 100, 740, 580};
    AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, TRUE);
    RECT window{};
    ASSERT_TRUE(GetWindowRect(display.mWindow, &window));
    EXPECT_EQ(window.left, frame.left);
    EXPECT_EQ(window.top, frame.top);
    EXPECT_EQ(gRenderer.mCurrentWidth, 640);
    EXPECT_EQ(gRenderer.mCurrentHeight, 480);

    // The "Default" font, and the main camera listed as "Terrain".
    bool haveFont = false;
    for (auto& entry : *gRenderer.mFonts)
        haveFont = haveFont || (entry.mKey == "Default" && entry.mValue != nullptr);
    EXPECT_TRUE(haveFont);
    ASSERT_NE(mApp.mMainCamera, nullptr);
    // Must hold before the list's head is read below.
    ASSERT_EQ(CameraCount(), 1);
    EXPECT_STREQ(gRenderer.mCameras->mHead->mValue.mKey, "Terrain");
    EXPECT_EQ(gRenderer.mCameras->mHead->mValue.mValue, mApp.mMainCamera);
    EXPECT_STREQ(mApp.mMainCamera->mName, "Main Camera");
    // 1.0471976 is a third of pi, or 60 degrees, and the aspect ratio below is 640 / 480.
    EXPECT_FLOAT_EQ(mApp.mMainCamera->mFieldOfView, 1.0471976f);
    EXPECT_FLOAT_EQ(mApp.mMainCamera->mAspectRatio, 1.3333334f);
    EXPECT_FLOAT_EQ(mApp.mMainCamera->mFarClip, 1000.0f);
    // The renderer has the same far plane as the camera, but its field of view is compared with
    // the default constant, not with the camera's value.
    EXPECT_FLOAT_EQ(gRenderer.mFarClip, 1000.0f);
    EXPECT_FLOAT_EQ(gRenderer.mNearClip, 1.0f);
    EXPECT_FLOAT_EQ(gRenderer.mFieldOfView, DefaultFieldOfView);
    EXPECT_FALSE(gRenderer.mShowFrameRate);
    EXPECT_EQ(gRenderer.mCurrentViewport, mApp.mMainCamera->mViewport);

    EXPECT_NE(display.mCursor, nullptr);
    EXPECT_NE(display.mUIManager, nullptr);
    EXPECT_NE(display.mTextPanel, nullptr);
    EXPECT_EQ(mApp.GetViewWidth(), 640);
    EXPECT_EQ(mApp.GetViewHeight(), 480);
    EXPECT_FALSE(log.Contains("failed"));
}

TEST_F(DisplayTest, WindowThatCannotBeMadeFailsTheStart)
{
    // Without its registered class the window cannot be created, which makes the start fail at its
    // first system call for the window.
    UnregisterClassA(kProductName, nullptr);
    apptest::LogCapture log;
    EXPECT_FALSE(StartDisplay());
    EXPECT_TRUE(log.Contains("CreateWindow() failed: Cannot find window class\n")) << log.Joined();
    EXPECT_TRUE(log.Contains("InitializeWindow() failed."));
}

TEST_F(DisplayTest, FailedBattleSizeFallsBackTo640x480ForGood)
{
    // Leaves out 1024 x 768, so the requested battle size is bound to fail while the fallback size
    // works.
    DDrawSettings::Get().SetModes({{640, 480, 16}, {800, 600, 16}});
    ASSERT_TRUE(StartDisplay(1024, 768, true));
    Display& display = TheDisplay();
    const Camera* first = mApp.mMainCamera;
    ASSERT_NE(first, nullptr);

    {
        apptest::LogCapture log;
        // The reset still counts as a success, because the second try at 640 x 480 worked; only
        // the log tells of the first.
        EXPECT_TRUE(display.Reset(true));
        EXPECT_TRUE(log.Contains("We are sorry, but we are unable to initialize the renderer at 1024x768x16\n"))
            << log.Joined();
    }
    // The fallback replaces the requested size itself. That is why the second battle reset below
    // no longer tries 1024 x 768 and logs no complaint.
    EXPECT_EQ(display.mRequestedWidth, 640);
    EXPECT_EQ(display.mRequestedHeight, 480);
    EXPECT_EQ(display.mWidth, 640);
    EXPECT_EQ(gRenderer.mCurrentWidth, 640);
    // A new cursor, interface and main camera; the old camera is gone from
    // the renderer's list, which holds the new one once.
    EXPECT_NE(display.mCursor, nullptr);
    EXPECT_NE(display.mUIManager, nullptr);
    ASSERT_NE(mApp.mMainCamera, nullptr);
    EXPECT_EQ(CameraCount(), 1);
    EXPECT_EQ(gRenderer.mCameras->mHead->mValue.mValue, mApp.mMainCamera);

    // Later battles go straight to 640 x 480.
    apptest::LogCapture log;
    // The new LogCapture starts empty, so the message from the first reset cannot be mistaken for
    // one from this call.
    EXPECT_TRUE(display.Reset(true));
    EXPECT_FALSE(log.Contains("unable to initialize"));
    EXPECT_EQ(display.mWidth, 640);
    EXPECT_TRUE(display.Reset(false));
    EXPECT_EQ(CameraCount(), 1);
}

TEST_F(DisplayTest, BattleSizeThatWorksIsUsedAndTheFrontEndReturnsTo640x480)
{
    ASSERT_TRUE(StartDisplay(800, 600, true));
    Display& display = TheDisplay();
    EXPECT_TRUE(display.Reset(true));
    EXPECT_EQ(display.mWidth, 800);
    EXPECT_EQ(display.mHeight, 600);
    EXPECT_EQ(gRenderer.mCurrentWidth, 800);
    // Only the battle's mode has a heading dial.
    EXPECT_NE(display.mCompass, nullptr);
    EXPECT_TRUE(display.Reset(false));
    EXPECT_EQ(display.mCompass, nullptr);
    EXPECT_EQ(display.mWidth, 640);
    // Returning to the front end changes the current size but keeps the requested one, so a later
    // battle can use 800 x 600 again. Only a failed size is overwritten.
    EXPECT_EQ(display.mRequestedWidth, 800);
}

TEST_F(DisplayTest, ResetThatCannotRestartLeavesNoInterface)
{
    ASSERT_TRUE(StartDisplay(1024, 768, true));
    Display& display = TheDisplay();
    // Emptied after the start, so that the start itself succeeds and both tries of the reset fail:
    // the requested size and then 640 x 480.
    DDrawSettings::Get().SetModes({});
    apptest::LogCapture log;
    EXPECT_FALSE(display.Reset(true));
    EXPECT_TRUE(log.Contains("at 640x480x16 either")) << log.Joined();
    // After a failed reset the old cursor, interface and dial are gone and the pointers are null,
    // so callers must not go on using the display.
    EXPECT_FALSE(display.mInitialised);
    EXPECT_EQ(display.mCursor, nullptr);
    EXPECT_EQ(display.mUIManager, nullptr);
    EXPECT_EQ(display.mCompass, nullptr);
}

TEST_F(DisplayTest, ResetThatCannotRestartEndsTheProgramWithOne)
{
    // In this style the death test starts the test program anew and runs this test from its
    // beginning up to the EXPECT_EXIT, so the set-up below happens in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the fixture again and ends without removing its scratch
    // folder: it makes it inside this test's folder.
    apptest::EnvGuard tmp("TMPDIR", mDir.Posix());
    ASSERT_TRUE(StartDisplay(1024, 768, true));
    // This text has to reach stderr before the exit, since EXPECT_EXIT matches its pattern against
    // the child's stderr.
    mApp.mErrorTexts[0] = "The display is lost.";
    DDrawSettings::Get().SetModes({});
    EXPECT_EXIT(ResetDisplayOrExit(true), testing::ExitedWithCode(1), "The display is lost.");
}

TEST_F(DisplayTest, ScreenshotsTakeTheFirstFreeNumberUpTo29)
{
    ASSERT_TRUE(StartDisplay());
    Display& display = TheDisplay();
    // 0xF800 has all five red bits set in a 5-6-5 pixel and no green or blue.
    screentest::FillSurface(gRenderer.mBackBuffer, 0xF800);

    auto name = [](int n) {
        char text[64];
        Display::ScreenshotName(n, text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(name(7), "ZemvaraScreenShot7.BMP");

    // Numbers 0 and 1 taken (one of them spelt in lower case), 3 too.
    mDir.Write("zemvarascreenshot0.bmp", "old");
    mDir.Write(name(1), "old");
    mDir.Write(name(3), "old");
    // With 0, 1 and 3 taken the first gap is 2. Number 0 counts as taken only if the names are
    // compared without regard to case, even where the file system tells cases apart.
    display.SaveScreenshot();
    ASSERT_TRUE(mDir.Exists(name(2)));
    const std::string bmp = mDir.Read(name(2));
    // A 14-byte file header and a 40-byte info header make 54 bytes, followed by three bytes per
    // pixel. A row of 640 pixels takes 1920 bytes, a multiple of four, so no padding is added.
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // A red back buffer gives red pixels (blue, green, red order).
    EXPECT_EQ(static_cast<unsigned char>(bmp[54 + 2]), 0xF8u);
    EXPECT_EQ(static_cast<unsigned char>(bmp[54 + 0]), 0u);
    EXPECT_EQ(mDir.Read(name(3)), "old");

    // With all thirty names taken, number 29 is written again.
    for (int n = 0; n < 30; ++n)
        if (!mDir.Exists(name(n)))
            mDir.Write(name(n), "old");
    // No name is free now, so the last one is overwritten: its size changes from the three bytes
    // of "old" to a full picture, and no number 30 appears.
    display.SaveScreenshot();
    EXPECT_EQ(mDir.Read(name(29)).size(), 54u + 640u * 480u * 3u);
    EXPECT_FALSE(mDir.Exists(name(30)));
    EXPECT_EQ(mDir.Read(name(28)), "old");
}

TEST_F(DisplayTest, TextureReductionFollowsTheFreeTextureMemory)
{
    // Each pair of values sits on both sides of a limit: below 512 KB the factor is 16, below 1 MB
    // 8, below 2 MB 4 and below 4 MB 2. From 4 MB on the second argument is returned, and 3 is
    // used for it because no other step gives 3.
    const std::vector<std::pair<unsigned, int>> cases = {
        {0, 16},        {0x7FFFF, 16}, {0x80000, 8},  {0xFFFFF, 8},       {0x100000, 4},
        {0x1FFFFF, 4},  {0x200000, 2}, {0x3FFFFF, 2}, {0x400000, 3},      {0xFFFFFFFFu, 3},
    };
    for (const auto& [free, factor] : cases)
        EXPECT_EQ(Display::TextureReductionFor(free, 3), factor) << std::hex << free;
}

TEST_F(DisplayTest, SideColourTablesTakeTheirAlternateRowsWhenAsked)
{
    ASSERT_TRUE(StartDisplay());
    Display& display = TheDisplay();
    // Built explicitly with false, so the checks do not depend on which rows the start chose.
    display.BuildSideColors(false);
    // Packed as blue << 16 | green << 8 | red.
    EXPECT_EQ(SideColors[0 * 5 + 1], 0x0000FFu);
    EXPECT_EQ(SideColors[2 * 5 + 1], 0x6CFF88u);
    EXPECT_EQ(SideColors[1 * 5 + 2], 0x870000u);
    EXPECT_EQ(SideTints[0 * 5 + 0], 0xFFFFFFu);
    EXPECT_EQ(SideTints[0 * 5 + 3], 0xCDCDFFu);
    // The back buffer is 5-6-5.
    EXPECT_EQ(SideColors16[0 * 5 + 1], 0xF800u);
    EXPECT_EQ(SideColors16[1 * 5 + 1], 0x001Fu);
    EXPECT_EQ(SideColors16[4 * 5 + 4], 0xFFFFu);

    // Copies rows 1 and 3 before the rebuild overwrites the tables. The alternate colours belong
    // to rows 0 and 2, so these two must come out unchanged.
    const std::vector<uint32_t> row1(SideColors + 5, SideColors + 10);
    const std::vector<uint32_t> row3(SideColors + 15, SideColors + 20);
    display.BuildSideColors(true);
    EXPECT_EQ(SideColors[0 * 5 + 1], 0x008EBEu);
    EXPECT_EQ(SideColors[2 * 5 + 1], 0xFF00FFu);
    EXPECT_EQ(SideTints[2 * 5 + 4], 0xFDB4FFu);
    EXPECT_EQ(std::vector<uint32_t>(SideColors + 5, SideColors + 10), row1);
    EXPECT_EQ(std::vector<uint32_t>(SideColors + 15, SideColors + 20), row3);
    // Entries 20 to 24 are row 4, which is white in all its columns.
    for (int i = 20; i < 25; ++i)
        EXPECT_EQ(SideColors[i], 0xFFFFFFu);
}

TEST_F(DisplayTest, LinesCoverTheirPixelsAndStayInsideTheSurface)
{
    ASSERT_TRUE(StartDisplay());
    // Valid pixels run from 0 to 31 across and from 0 to 15 down; several cases below leave this
    // range on purpose.
    auto surface = MakeSurface(32, 16);
    struct Case
    {
        const char* name;
        float from[2];
        float to[2];
        std::set<std::pair<int, int>> pixels;
    };
    // Makes the expected pixels of a horizontal line, with both ends included.
    auto row = [](int y, int x0, int x1) {
        std::set<std::pair<int, int>> out;
        for (int x = x0; x <= x1; ++x)
            out.insert({x, y});
        return out;
    };
    // Coordinates are cut to whole numbers: 10.7 to 3.1 covers columns 10 down to 3, and both 5.2
    // and 5.9 are row 5. On the x-major line y grows by a half per column, so x = 1 gives 0.5, row
    // 0, and x = 3 gives 1.5, row 1. The line from -1e30 to 1e30 would cross row 3, but
    // coordinates of that size draw nothing, as does one that is not a number.
    const std::vector<Case> cases = {
        {"backwards, truncated", {10.7f, 5.2f}, {3.1f, 5.9f}, row(5, 3, 10)},
        {"one point", {4.0f, 4.0f}, {4.0f, 4.0f}, {{4, 4}}},
        {"x-major", {0.0f, 0.0f}, {4.0f, 2.0f}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"y-major upwards", {2.0f, 4.0f}, {0.0f, 0.0f}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {"through both sides", {-20.0f, 5.0f}, {50.0f, 5.0f}, row(5, 0, 31)},
        {"through the bottom", {3.0f, 10.0f}, {3.0f, 40.0f},
         {{3, 10}, {3, 11}, {3, 12}, {3, 13}, {3, 14}, {3, 15}}},
        {"all outside", {-5.0f, -5.0f}, {-1.0f, -9.0f}, {}},
        {"far away", {-1.0e30f, 3.0f}, {1.0e30f, 3.0f}, {}},
        {"not a number", {std::nanf(""), 3.0f}, {5.0f, 3.0f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case drew; 0 differs from the line's value 0x1234.
        screentest::FillSurface(*surface, 0);
        DrawLine16(c.from, c.to, 0x1234, surface.get());
        std::set<std::pair<int, int>> drawn;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                if (ReadPixel16(*surface, x, y) == 0x1234)
                    drawn.insert({x, y});
        // Comparing whole sets catches missing pixels as well as stray ones inside the surface.
        EXPECT_EQ(drawn, c.pixels);
    }
}

TEST_F(DisplayTest, ShutdownLeavesNoDisplayObjectsBehind)
{
    ASSERT_TRUE(StartDisplay(800, 600, true));
    // Goes through both modes first, so that objects made and replaced during the resets are
    // counted too.
    EXPECT_TRUE(TheDisplay().Reset(true));
    EXPECT_TRUE(TheDisplay().Reset(false));
    // The application shuts down first and the renderer is released after it; the count of live
    // objects is zero only when both are done.
    mApp.Shutdown();
    EXPECT_EQ(mApp.mMainCamera, nullptr);
    EXPECT_EQ(gRenderer.mDirectoryCache, nullptr);
    gRenderer.Release();
    EXPECT_EQ(ObjectRegistry::LiveObjects(), 0);
}

} // namespace
