/*
 * Plays two small encoded clips through MoviePlayer into the renderer's back buffer and reads
 * pixels back to see which frame was drawn and where. The clips are encoded once for the suite,
 * while window, renderer and player are built anew for each test. Time comes from a stepped clock
 * that moves when the player waits for a frame or a test pushes it, so timing checks do not depend
 * on the speed of the machine. Tests paint the back buffer in a marker colour first, which shows
 * afterwards what the player left untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/renderer/Renderer.h"
#include "fixtures/WaveWriter.h"
#include "platform/dshow/MovieClock.h"
#include "platform/win32/Window.h"
#include "sound/MovieClip.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundTestSupport.h"

namespace
{
using soundtest::TempDir;

// Time moves only when a frame is waited for.
class SteppedClock : public MovieClock
{
public:
    double Now() override { return mNow; }
    // A time already past leaves the clock alone, so a late frame never turns time back.
    void WaitUntil(double time) override { mNow = std::max(mNow, time); }
    double mNow = 1000.0;
};

// Red and blue are full and green is zero, while a grey has all three at about the same level.
constexpr uint16_t kMarker = 0xF81F;  // magenta, in no grey picture

LRESULT MovieWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    LRESULT result = 0;
    // The renderer's result counts only if it both returns true and sets handled; other messages
    // get the default treatment.
    if (gRenderer.HandleWindowMessage(&handled, &result, window, message, wParam, lParam) && handled)
        return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

class MoviePlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("BRANNOCH_HEADLESS", "1", 1);
        SetAudioOutputMode(AudioOutputMode::Silent);
        // Written once: encoding is the slow part.
        sClips = new TempDir();
        // The results are kept because SetUp checks them before each test. This clip has 12 frames
        // with sound, the small one 5 frames without.
        sWide = soundtest::WriteMovieClip(sClips->File("wide.mpg"), 640, 272, 12, true);
        sSmall = soundtest::WriteMovieClip(sClips->File("small.mpg"), 320, 240, 5, false);
    }
    static void TearDownTestSuite()
    {
        delete sClips;
        sClips = nullptr;
        SetAudioOutputMode(AudioOutputMode::Automatic);
    }

    void SetUp() override
    {
        ASSERT_TRUE(sWide && sSmall) << "the clips could not be encoded";
        SetMovieClock(&mClock);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = MovieWindowProcedure;
        windowClass.lpszClassName = "MovieTestWindow";
        RegisterClassExA(&windowClass);
        RECT rect{0, 0, 800, 600};
        // Grows the rectangle by the frame and caption, so that the client area is 800 by 600, the
        // size the renderer is checked for below.
        AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
        mWindow = CreateWindowExA(0, "MovieTestWindow", "movie", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(mWindow, nullptr);
        ShowWindow(mWindow, SW_SHOWNORMAL);
        ASSERT_TRUE(gRenderer.Initialize(0, mWindow, nullptr, nullptr));
        ASSERT_TRUE(gRenderer.Window(800, 600));
        ASSERT_EQ(gRenderer.mCurrentWidth, 800);
        ASSERT_EQ(gRenderer.mCurrentHeight, 600);
        mPlayer = std::make_unique<MoviePlayer>();
        mPlayer->SetFolder((sClips->Path().string() + "/").c_str());
    }

    void TearDown() override
    {
        // The player goes before the renderer it draws with, and the renderer before its window.
        // The clock is unhooked last, while mClock still exists.
        mPlayer.reset();
        gRenderer.Release();
        if (mWindow)
            DestroyWindow(mWindow);
        SetMovieClock(nullptr);
    }

    void FillBack()
    {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = kMarker;
        ASSERT_EQ(gRenderer.mBackBuffer.mSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx),
                  DD_OK);
    }

    uint16_t Pixel(int x, int y)
    {
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        IDirectDrawSurface* back = gRenderer.mBackBuffer.mSurface;
        EXPECT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // lPitch counts bytes and may be more than 800 * 2, so the row is found by the pitch and
        // the two-byte pixel is put together low byte first.
        auto* row = static_cast<uint8_t*>(desc.lpSurface) + static_cast<ptrdiff_t>(y) * desc.lPitch;
        uint16_t value = static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
        back->Unlock(desc.lpSurface);
        return value;
    }

    // The grey level of a 5-6-5 pixel (its green, 0-255).
    static int Grey(uint16_t pixel) { return ((pixel >> 5) & 0x3F) * 255 / 63; }

    static TempDir* sClips;
    static bool sWide;
    static bool sSmall;
    SteppedClock mClock;
    HWND mWindow = nullptr;
    std::unique_ptr<MoviePlayer> mPlayer;
};

TempDir* MoviePlayerTest::sClips = nullptr;
bool MoviePlayerTest::sWide = false;
bool MoviePlayerTest::sSmall = false;

TEST_F(MoviePlayerTest, WideClipIsLetterboxedAndEndsWithTheStream)
{
    ASSERT_TRUE(mPlayer->IsComReady());
    ASSERT_TRUE(mPlayer->Open("wide.mpg"));
    FillBack();
    // Before Play nothing is drawn.
    EXPECT_TRUE(mPlayer->Update());
    EXPECT_EQ(Pixel(400, 300), kMarker);

    ASSERT_TRUE(mPlayer->Play());
    EXPECT_TRUE(mPlayer->IsRunning());
    ASSERT_TRUE(mPlayer->Update());
    const RECT& r = mPlayer->GetLastDestination();
    EXPECT_EQ(r.left, 0);
    // 640 by 272 scaled by 800 / 640 = 1.25 is 800 by 340, which leaves (600 - 340) / 2 = 130 rows
    // above and below.
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 470);
    EXPECT_EQ(Pixel(400, 129), kMarker);
    // The bottom edge is exclusive: row 469 is still picture, row 470 already bar.
    EXPECT_EQ(Pixel(400, 470), kMarker);
    for (auto [x, y] : {std::pair{0, 130}, std::pair{799, 469}, std::pair{400, 300}})
    {
        EXPECT_NE(Pixel(x, y), kMarker);
        // The margin of 24 allows for coding losses, yet is smaller than the 37 or 123 levels
        // between neighbouring frames.
        EXPECT_NEAR(Grey(Pixel(x, y)), soundtest::FrameLevel(0), 24) << x << "," << y;
    }

    // Every frame comes at its own time, then the end stops the player.
    int frames = 1;
    double first = mClock.mNow;
    // The limit of 100 ends the loop if the player never stops.
    while (mPlayer->IsRunning() && frames < 100)
    {
        ASSERT_TRUE(mPlayer->Update());
        // The update that meets the end of the stream returns true but leaves the player stopped,
        // so it adds no frame.
        frames += mPlayer->IsRunning();
    }
    EXPECT_EQ(frames, 12);
    // The first frame was shown before the measurement began, so 12 frames span 11 intervals of
    // 1/25 s, 0.44 s in all.
    EXPECT_NEAR(mClock.mNow - first, 11.0 / 25.0, 0.03);
    EXPECT_FALSE(mPlayer->IsRunning());
    FillBack();
    EXPECT_TRUE(mPlayer->Update());
    EXPECT_EQ(Pixel(400, 300), kMarker);
}

TEST_F(MoviePlayerTest, SoundTrackPlaysOnTheSoundOutput)
{
    soundtest::LoopbackOutput output(44100);
    ASSERT_TRUE(mPlayer->Open("wide.mpg"));
    ASSERT_TRUE(mPlayer->Play());
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(mPlayer->Update());
    auto sound = output.RenderSeconds(0.1);
    EXPECT_GT(soundtest::Rms(sound, 0), 0.05);
    mPlayer->Stop();
    // This stretch is thrown away so that sound already under way at the stop can run out; after
    // it the output must be exactly zero.
    output.RenderSeconds(0.02);
    EXPECT_EQ(soundtest::Peak(output.RenderSeconds(0.05)), 0.0);
    // Closed while the local output still exists. The next line then sets the silent mode again
    // that SetUpTestSuite chose for the suite.
    mPlayer->Close();
    SetAudioOutputMode(AudioOutputMode::Silent);
}

TEST_F(MoviePlayerTest, SmallClipFillsTheDisplay)
{
    ASSERT_TRUE(mPlayer->Open("small.mpg"));
    ASSERT_TRUE(mPlayer->Play());
    FillBack();
    ASSERT_TRUE(mPlayer->Update());
    const RECT& r = mPlayer->GetLastDestination();
    // 320 by 240 has the same 4:3 shape as the display, so a scale of 2.5 fits both ways and no
    // bars remain.
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(r.right, 800);
    EXPECT_NE(Pixel(0, 0), kMarker);
    EXPECT_NE(Pixel(799, 599), kMarker);
}

TEST_F(MoviePlayerTest, SecondPlayStartsOver)
{
    ASSERT_TRUE(mPlayer->Open("wide.mpg"));
    ASSERT_TRUE(mPlayer->Play());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(mPlayer->Update());
    // Five updates show frames 0 to 4, and frame 4 has level 40 + 148 = 188, far from the 40 of
    // frame 0 expected after the second Play.
    EXPECT_NEAR(Grey(Pixel(400, 300)), soundtest::FrameLevel(4), 24);
    ASSERT_TRUE(mPlayer->Play());
    ASSERT_TRUE(mPlayer->Update());
    EXPECT_NEAR(Grey(Pixel(400, 300)), soundtest::FrameLevel(0), 24);
    int frames = 1;
    while (mPlayer->IsRunning() && frames < 100)
    {
        mPlayer->Update();
        frames += mPlayer->IsRunning();
    }
    EXPECT_EQ(frames, 12);
}

TEST_F(MoviePlayerTest, LateFramesAreSkipped)
{
    ASSERT_TRUE(mPlayer->Open("wide.mpg"));
    ASSERT_TRUE(mPlayer->Play());
    ASSERT_TRUE(mPlayer->Update());
    // The game stalls for 0.3 s: the frames of that time are not shown.
    mClock.mNow += 0.3;
    ASSERT_TRUE(mPlayer->Update());
    int level = Grey(Pixel(400, 300));
    EXPECT_GT(std::abs(level - soundtest::FrameLevel(1)), 10);
    // 0.3 s is 7.5 frame times at 25 frames a second, so frame 7 is due. Its level is 40 + 259 %
    // 160 = 139, against 102 and 176 for its neighbours.
    EXPECT_NEAR(level, soundtest::FrameLevel(7), 24);
}

TEST_F(MoviePlayerTest, MissingOrBrokenFilesDoNotOpen)
{
    EXPECT_FALSE(mPlayer->Open("missing.mpg"));
    EXPECT_FALSE(mPlayer->IsOpen());
    ASSERT_TRUE(fixtures::WriteWaveBytes(sClips->Path() / "broken.mpg", {0, 0, 1, 0xBA, 1, 2, 3}));
    EXPECT_FALSE(mPlayer->Open("broken.mpg"));
    // A sound file has no picture to show.
    fixtures::WaveLayout layout;
    ASSERT_TRUE(fixtures::WriteWaveFile(sClips->Path() / "sound.mpg", layout, fixtures::Constant16(2000, 100)));
    EXPECT_FALSE(mPlayer->Open("sound.mpg"));
    // Without an open movie every call is harmless.
    EXPECT_TRUE(mPlayer->Play());
    EXPECT_TRUE(mPlayer->Update());
    EXPECT_FALSE(mPlayer->Stop());
    EXPECT_FALSE(mPlayer->Close());
    // Longer than the 260 characters of MAX_PATH.
    std::string longName(300, 'a');
    EXPECT_FALSE(mPlayer->Open(longName.c_str()));
    // Names from data files stay inside the movie folder.
    TempDir other;
    // The file outside the folder is a good clip, so it is the path and not the content that gets
    // it refused.
    ASSERT_TRUE(std::filesystem::copy_file(sClips->Path() / "small.mpg", other.Path() / "small.mpg"));
    std::string up = "../" + other.Path().filename().string() + "/small.mpg";
    EXPECT_FALSE(mPlayer->Open(up.c_str()));
    // The same player still opens a good clip after all these refusals.
    EXPECT_TRUE(mPlayer->Open("small.mpg"));
}
}
