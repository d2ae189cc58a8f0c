/*
 * Plays CDAudio, and the MCI commands beneath it, against a folder of wave files that stands for
 * the disc. A test writes its tracks under MUSIC, makes a CDAudio and starts a track; rendering
 * the loopback output then carries the play to its end, which arrives as an MM_MCINOTIFY message
 * in the thread's queue. The tests take that message themselves and call OnTrackEnd by hand, which
 * picks the next track according to the mode. The message queue and the CD folder outlast a single
 * test, so SetUp and TearDown reset both.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fixtures/LogCapture.h"
#include "fixtures/WaveWriter.h"
#include "platform/mci/Mci.h"
#include "platform/win32/Window.h"
#include "sound/CDAudio.h"
#include "sound/SoundTestSupport.h"

namespace
{
using soundtest::LoopbackOutput;
using soundtest::TempDir;

constexpr int kRate = 22050;

// Each test makes its CDAudio as a local object, so it is gone before TearDown changes the folder
// and empties the queue.
class CDAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(mDir.Path() / "MUSIC");
        SetCdAudioFolder(mDir.Path().string().c_str());
        // A notification left over from an earlier test would otherwise be taken for one of this
        // test's own.
        DrainMessages();
    }
    void TearDown() override
    {
        SetCdAudioFolder(".");
        DrainMessages();
    }

    // Writes one sine wave per track number, at 200 Hz times the number. The default 0.05 seconds
    // is about 1102 frames, short enough to play to the end in a test.
    void WriteTracks(std::initializer_list<int> numbers, double seconds = 0.05)
    {
        for (int n : numbers)
        {
            char name[32];
            // Odd and even tracks differ in the case of name and extension, as in Track01.wav and
            // track02.WAV, so the device has to find both spellings.
            std::snprintf(name, sizeof(name), n % 2 ? "Track%02d.wav" : "track%02d.WAV", n);
            fixtures::WaveLayout layout;
            layout.sampleRate = kRate;
            ASSERT_TRUE(fixtures::WriteWaveFile(mDir.Path() / "MUSIC" / name, layout,
                                                fixtures::SineWave16(kRate, seconds, 200.0 * n, 0.5)));
        }
    }

    static void DrainMessages()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE))
        {
        }
    }

    // Renders the loopback output until the device posts its end-of-play
    // notification; false after the time-out.
    bool WaitForNotification(MSG* msg)
    {
        // The limit is only there to end a test whose notification never comes.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // Looked at before rendering, so a message that is already waiting is taken without
            // moving the play any further.
            if (PeekMessageA(msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE))
                return true;
            // The device opens when the track starts playing.
            float scratch[2 * 256];
            // Rendering is what moves the play on. 256 frames at 22050 Hz are about 11.6 ms, so a
            // default track needs around five rounds once it has started. The scratch holds two
            // floats per frame and its contents are dropped.
            RenderAudioLoopback(scratch, 256);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // Asks the device itself through MCI, so the track number CDAudio reports can be checked
    // against what is really playing.
    static DWORD DeviceTrack(const CDAudio& cd)
    {
        MCI_STATUS_PARMS status{};
        status.dwItem = MCI_STATUS_CURRENT_TRACK;
        EXPECT_EQ(mciSendCommandA(cd.GetDeviceId(), MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)),
                  0u);
        return static_cast<DWORD>(status.dwReturn);
    }

    LoopbackOutput mOutput{kRate};
    TempDir mDir;
};

TEST_F(CDAudioTest, NextModeRunsThroughTheTracksAndWraps)
{
    WriteTracks({1, 2, 3, 4, 5});
    CDAudio cd;
    ASSERT_TRUE(cd.IsDeviceOpen());
    EXPECT_EQ(cd.GetTrackCount(), 5);
    // Starting at 4 of 5 tracks reaches both cases quickly: the step to 5 and the wrap from 5 to
    // 1.
    ASSERT_TRUE(cd.PlayTrack(4, CDAudio::kModeNext));
    EXPECT_EQ(cd.GetCurrentTrack(), 4);
    EXPECT_EQ(DeviceTrack(cd), 4u);

    MSG msg{};
    ASSERT_TRUE(WaitForNotification(&msg));
    EXPECT_EQ(msg.message, MM_MCINOTIFY);
    EXPECT_EQ(msg.wParam, MCI_NOTIFY_SUCCESSFUL);
    // The notification carries the device's id in lParam and the outcome in wParam.
    EXPECT_EQ(static_cast<MCIDEVICEID>(msg.lParam), cd.GetDeviceId());
    // The message was taken off the queue above without being dispatched, so the test passes the
    // end of the track on itself.
    cd.OnTrackEnd();
    EXPECT_EQ(cd.GetCurrentTrack(), 5);
    EXPECT_EQ(DeviceTrack(cd), 5u);

    ASSERT_TRUE(WaitForNotification(&msg));
    EXPECT_EQ(msg.wParam, MCI_NOTIFY_SUCCESSFUL);
    cd.OnTrackEnd();
    EXPECT_EQ(cd.GetCurrentTrack(), 1);
    EXPECT_TRUE(cd.IsPlaying());
    EXPECT_EQ(cd.GetMode(), CDAudio::kModeNext);
}

TEST_F(CDAudioTest, StoppingAbortsThePendingNotification)
{
    // Two-second tracks and no rendering in this test: neither play reaches its end, so both
    // messages below come from the interruptions.
    WriteTracks({1, 2}, 2.0);
    CDAudio cd;
    ASSERT_TRUE(cd.PlayTrack(1, CDAudio::kModeRepeat));
    // Replaced by another play, then stopped.
    ASSERT_TRUE(cd.PlayTrack(2, CDAudio::kModeRepeat));
    ASSERT_TRUE(cd.Stop());
    EXPECT_EQ(cd.GetMode(), CDAudio::kModeNone);
    EXPECT_FALSE(cd.IsPlaying());
    MSG msg{};
    // One message for each play that was cut short, in order: the first was superseded by the
    // second, and the second was aborted by Stop.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
    EXPECT_EQ(msg.wParam, MCI_NOTIFY_SUPERSEDED);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
    EXPECT_EQ(msg.wParam, MCI_NOTIFY_ABORTED);
    // After a stop, a late end of track starts nothing.
    cd.OnTrackEnd();
    EXPECT_FALSE(cd.IsPlaying());
}

TEST_F(CDAudioTest, RepeatModePlaysTheSameTrackAgain)
{
    WriteTracks({1, 2, 3});
    CDAudio cd;
    ASSERT_TRUE(cd.PlayTrack(2, CDAudio::kModeRepeat));
    // Called without waiting for the track to finish. What follows depends on the mode and the
    // current track, not on how far the play had come.
    cd.OnTrackEnd();
    EXPECT_EQ(cd.GetCurrentTrack(), 2);
    EXPECT_TRUE(cd.IsPlaying());
}

TEST_F(CDAudioTest, AllowedListLimitsAndEndsTheMusic)
{
    WriteTracks({1, 2, 3, 4, 5});
    CDAudio cd;
    // With five tracks the valid numbers are 1 to 5. Both refusals leave the list empty.
    EXPECT_FALSE(cd.AddAllowedTrack(0));
    EXPECT_FALSE(cd.AddAllowedTrack(6));
    EXPECT_EQ(cd.AllowedTracks().mCount, 0);
    ASSERT_TRUE(cd.AddAllowedTrack(2));
    ASSERT_TRUE(cd.AddAllowedTrack(5));

    ASSERT_TRUE(cd.PlayTrack(2, CDAudio::kModeNext));
    // A track outside the list is refused and changes nothing.
    EXPECT_FALSE(cd.PlayTrack(3, CDAudio::kModeRepeat));
    EXPECT_EQ(cd.GetCurrentTrack(), 2);
    EXPECT_EQ(cd.GetMode(), CDAudio::kModeNext);
    cd.OnTrackEnd();
    // Track 2 is followed by the next allowed one, 5, passing over 3 and 4.
    EXPECT_EQ(cd.GetCurrentTrack(), 5);
    cd.OnTrackEnd();
    // Unlike the run without a list, there is no wrap back to 2: after the last allowed track the
    // music stops and 5 stays the current track.
    EXPECT_FALSE(cd.IsPlaying());
    EXPECT_EQ(cd.GetCurrentTrack(), 5);

    EXPECT_FALSE(cd.PlayTrack(0, CDAudio::kModeNext));
    EXPECT_FALSE(cd.PlayTrack(6, CDAudio::kModeNext));
    cd.AllowedTracks().Resize(0);
    // An empty list means no limit, so track 3, refused above, now plays.
    EXPECT_TRUE(cd.PlayTrack(3, CDAudio::kModeNext));
}

TEST_F(CDAudioTest, RandomPicksOnlyAllowedTracksAndGivesUpWhenThereAreNone)
{
    WriteTracks({1, 2, 3, 4, 5});
    CDAudio cd;
    ASSERT_TRUE(cd.AddAllowedTrack(3));
    ASSERT_TRUE(cd.AddAllowedTrack(4));
    // The choice is random, so it is repeated; both the first pick and the one made by OnTrackEnd
    // must come from the list.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(cd.PlayRandom(CDAudio::kModeRandom));
        EXPECT_TRUE(cd.GetCurrentTrack() == 3 || cd.GetCurrentTrack() == 4);
        cd.OnTrackEnd();
        EXPECT_TRUE(cd.GetCurrentTrack() == 3 || cd.GetCurrentTrack() == 4);
    }
    // A list made for a longer disc: no track qualifies, and the search ends.
    cd.AllowedTracks().Resize(0);
    // Written straight into the list because AddAllowedTrack would refuse 9 and 12 on a disc of
    // five tracks.
    cd.AllowedTracks().At(0) = 9;
    cd.AllowedTracks().At(1) = 12;
    EXPECT_FALSE(cd.PlayRandom(CDAudio::kModeRandom));
}

TEST_F(CDAudioTest, NoTrackFilesMeansADiscWithoutTracks)
{
    CDAudio cd;
    // An empty folder still gives an open device. It has no tracks, so track 1 is already out of
    // range and the random search gives up.
    EXPECT_TRUE(cd.IsDeviceOpen());
    EXPECT_EQ(cd.GetTrackCount(), 0);
    EXPECT_FALSE(cd.PlayTrack(1, CDAudio::kModeNext));
    EXPECT_FALSE(cd.PlayRandom(CDAudio::kModeRandom));
    cd.OnTrackEnd();
    EXPECT_FALSE(cd.IsPlaying());
}

TEST_F(CDAudioTest, MciRefusesWhatItCannotDo)
{
    WriteTracks({1, 3});
    // Neither of these two files counts as a track: one has the wrong extension, the other no
    // number.
    ASSERT_TRUE(fixtures::WriteWaveBytes(mDir.Path() / "MUSIC" / "Track02.txt", {1}));
    ASSERT_TRUE(fixtures::WriteWaveBytes(mDir.Path() / "MUSIC" / "Trackxx.wav", {1}));
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = "waveaudio";
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)),
              MCIERR_INVALID_DEVICE_NAME);
    open.lpstrDeviceType = "CDAudio";
    ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)), 0u);
    MCIDEVICEID id = open.wDeviceID;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    ASSERT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)), 0u);
    // The count is the highest track number, not the number of files: tracks 1 and 3 exist, which
    // makes three.
    EXPECT_EQ(status.dwReturn, 3u);
    MCI_PLAY_PARMS play{};
    play.dwFrom = MCI_MAKE_TMSF(1, 0, 0, 0);
    // Positions need the track format first.
    EXPECT_EQ(mciSendCommandA(id, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play)),
              MCIERR_UNSUPPORTED_FUNCTION);
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    ASSERT_EQ(mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)), 0u);
    // From here the track sits in the position itself, so a refusal is about the track and no
    // longer about the time format.
    play.dwFrom = MCI_MAKE_TMSF(2, 0, 0, 0);  // no file for track 2
    EXPECT_EQ(mciSendCommandA(id, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play)), MCIERR_OUTOFRANGE);
    // One past the three tracks of the disc.
    play.dwFrom = MCI_MAKE_TMSF(4, 0, 0, 0);
    EXPECT_EQ(mciSendCommandA(id, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play)), MCIERR_OUTOFRANGE);
    play.dwFrom = MCI_MAKE_TMSF(1, 0, 0, 0);
    // The end equals the start, which leaves nothing to play and is refused although track 1
    // exists.
    play.dwTo = MCI_MAKE_TMSF(1, 0, 0, 0);
    EXPECT_EQ(mciSendCommandA(id, MCI_PLAY, MCI_FROM | MCI_TO, reinterpret_cast<DWORD_PTR>(&play)),
              MCIERR_OUTOFRANGE);
    // The structure still holds positions, but without the MCI_FROM flag they do not count.
    EXPECT_EQ(mciSendCommandA(id, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&play)), MCIERR_MISSING_PARAMETER);
    EXPECT_EQ(mciSendCommandA(id, 0x7777, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);
    MCI_GENERIC_PARMS generic{};
    EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, reinterpret_cast<DWORD_PTR>(&generic)), 0u);
    // Closing gave up the id, so a later command with it no longer finds a device.
    EXPECT_EQ(mciSendCommandA(id, MCI_STOP, 0, reinterpret_cast<DWORD_PTR>(&generic)), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(CDAudioTest, TrackFileThatCannotBeDecodedEndsThePlayWithAFailure)
{
    WriteTracks({1});
    // Six bytes: the start of a wave header and nothing to decode. It still counts as track 2,
    // since the count does not look inside the file.
    ASSERT_TRUE(fixtures::WriteWaveBytes(mDir.Path() / "MUSIC" / "Track02.wav", {'R', 'I', 'F', 'F', 0, 0}));
    // Made before the CDAudio so that it also catches what is logged while the device opens.
    CapturedLog log;
    CDAudio cd;
    ASSERT_EQ(cd.GetTrackCount(), 2);
    // Starting succeeds because the file is not decoded yet; the failure arrives later, as the
    // notification.
    ASSERT_TRUE(cd.PlayTrack(2, CDAudio::kModeNext));
    MSG msg{};
    ASSERT_TRUE(WaitForNotification(&msg));
    EXPECT_EQ(msg.wParam, MCI_NOTIFY_FAILURE);
    // The space after the 2 keeps a line about a track such as 20 from counting.
    EXPECT_EQ(log.Count("CD audio: track 2 "), 1) << log.Joined();

    // Tried once: asked again, the device refuses it at once, opens nothing
    // and says nothing more; a good track still plays.
    EXPECT_FALSE(cd.PlayTrack(2, CDAudio::kModeRepeat));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
    EXPECT_EQ(log.Count("CD audio: track 2 "), 1) << log.Joined();
    ASSERT_TRUE(cd.PlayTrack(1, CDAudio::kModeNext));
    ASSERT_TRUE(WaitForNotification(&msg));
    EXPECT_EQ(msg.wParam, MCI_NOTIFY_SUCCESSFUL);
}

// Without a sound device (the silent output) the music decodes nothing and
// never ends by itself, so no end-of-track notification restarts it: the
// play waits until it is stopped.
TEST_F(CDAudioTest, WithoutASoundDeviceThePlayWaitsUntilStopped)
{
    // Replaces the fixture's loopback output before the CDAudio is made.
    SetAudioOutputMode(AudioOutputMode::Silent, kRate);
    WriteTracks({1, 2});
    CapturedLog log;
    CDAudio cd;
    ASSERT_TRUE(cd.PlayTrack(1, CDAudio::kModeRepeat));
    // Ten times the track's length.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    ASSERT_EQ(mciSendCommandA(cd.GetDeviceId(), MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)),
              0u);
    // The device itself still reports that it is playing, although far more time has passed than
    // the track lasts.
    EXPECT_EQ(status.dwReturn, static_cast<DWORD_PTR>(MCI_MODE_PLAY));
    EXPECT_TRUE(cd.Stop());
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
    // Stopping ends the wait, and the play that never finished is reported as aborted.
    EXPECT_EQ(msg.wParam, MCI_NOTIFY_ABORTED);
    EXPECT_FALSE(log.Contains("CD audio:")) << log.Joined();
    // Puts the loopback back in place before the fixture, whose mOutput was set up for it, is
    // taken down.
    SetAudioOutputMode(AudioOutputMode::Loopback, kRate);
}
}
