/*
 * Checks SoundBuffer, Sound3DBuffer and Sound3DListener from two sides: the values that reach the
 * DirectSound interfaces, and the samples that come out of a loopback output. Tests write wave
 * files to a temporary folder, load or defer them, play them and then render a stretch of output
 * to measure. Sound moves on as output is rendered, so a test first renders a short piece it
 * throws away, then measures the next. The 3D tests also rest on the axis swap, which turns (x, y,
 * z) into DirectSound's (-y, z, x).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fixtures/WaveWriter.h"
#include "platform/dsound/SoundTempFiles.h"
#include "sound/Sound3DBuffer.h"
#include "sound/Sound3DListener.h"
#include "sound/SoundBuffer.h"
#include "sound/SoundTestSupport.h"

namespace
{
using soundtest::LoopbackOutput;
using soundtest::Rms;
using soundtest::TempDir;

constexpr int kBufferRate = 22050;

class SoundBufferTest : public soundtest::PrimaryBufferTest
{
protected:
    // Writes a 16-bit sine at half amplitude and returns its full path. Tests that load by folder
    // and name ignore the result.
    std::string Tone(const char* name, double seconds = 1.0, double frequency = 1000.0)
    {
        fixtures::WaveLayout layout;
        layout.sampleRate = kBufferRate;
        EXPECT_TRUE(fixtures::WriteWaveFile(mDir.Path() / name, layout,
                                            fixtures::SineWave16(kBufferRate, seconds, frequency, 0.5)));
        return mDir.File(name);
    }

    LONG DsVolume(const SoundBuffer& sound)
    {
        // DirectSound volumes run from -10000 to 0, so 1 can't be mistaken for a volume that was
        // read.
        LONG volume = 1;
        EXPECT_EQ(sound.GetBuffer()->GetVolume(&volume), DS_OK);
        return volume;
    }

    // A listener facing x (deferred, axes swapped, committed) and a looping
    // tone at negative y, which it hears on the right.
    void PlayToneOnTheRight(Sound3DListener& listener, Sound3DBuffer& sound)
    {
        // An ASSERT that fails in here leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        Tone("tone.wav", 0.5, 500.0);
        ASSERT_TRUE(listener.Attach(mPrimary, DS3D_DEFERRED));
        listener.SetAxisSwap(true);
        // Facing x with z up becomes DirectSound's facing z with y up under the swap.
        listener.SetVectors(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
        ASSERT_TRUE(listener.SetOrientation(Transform()));
        ASSERT_TRUE(listener.SetPosition(Vector3(0.0f, 0.0f, 0.0f)));
        ASSERT_TRUE(listener.Commit());

        sound.SetAxisSwap(true);
        ASSERT_TRUE(sound.Load(mDir.File("tone.wav").c_str(), nullptr, mDs, false, 0));
        sound.SetMinDistance(5.0f, true);
        sound.SetMaxDistance(1000.0f, true);
        // The swap makes y = -10 into DirectSound x = +10, which is to the right. At twice the
        // minimum distance the tone is weaker but well within the maximum.
        sound.SetPosition(Vector3(0.0f, -10.0f, 0.0f), true);
        ASSERT_TRUE(sound.Play(100.0f, true));
    }

    // Being a member, the output exists before SetUp runs and is still there during TearDown.
    LoopbackOutput mOutput{kBufferRate};
    TempDir mDir;
};

TEST_F(SoundBufferTest, VolumePercentBecomesHundredthsOfADecibel)
{
    Tone("tone.wav");
    SoundBuffer sound;
    ASSERT_TRUE(sound.Load("tone.wav", (mDir.Path().string() + "/").c_str(), mDs, false, 0));
    // One second of mono 16-bit sound: 22050 * 2 = 44100 bytes.
    EXPECT_EQ(sound.GetSize(), kBufferRate * 2);
    EXPECT_FLOAT_EQ(sound.GetDuration(), 1.0f);
    EXPECT_EQ(sound.GetFrequency(), kBufferRate);
    struct Case
    {
        float percent;
        LONG millibels;
    };
    // The expected values follow 5000 * log10(percent / 100), cut towards zero and held between
    // -10000 and 0. 50 gives -1505, 99 gives -21.8 and so -21, and 1 gives exactly -10000. The
    // case of 12 must stay last, since the check after the loop sets 12 again.
    const Case cases[] = {{0.5f, -10000}, {150.0f, 0}, {50.0f, -1505}, {25.0f, -3010}, {99.0f, -21},
                          {1.0f, -10000}, {0.0f, -10000}, {100.0f, 0}, {-5.0f, -10000}, {12.0f, -4604}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(sound.SetVolume(c.percent)) << c.percent;
        EXPECT_EQ(DsVolume(sound), c.millibels) << c.percent;
    }
    // The same value again does not reach DirectSound.
    ASSERT_EQ(sound.GetBuffer()->SetVolume(-3000), DS_OK);
    EXPECT_TRUE(sound.SetVolume(12.0f));
    EXPECT_EQ(DsVolume(sound), -3000);
}

TEST_F(SoundBufferTest, HalfVolumeToneComesOutAtTheDecibelLawLevel)
{
    Tone("tone.wav");
    SoundBuffer sound;
    ASSERT_TRUE(sound.Load(mDir.File("tone.wav").c_str(), nullptr, mDs, false, 0));
    ASSERT_TRUE(sound.Play(100.0f, true));
    mOutput.RenderSeconds(0.05);
    double full = Rms(mOutput.RenderSeconds(0.4), 0);
    // Play on a sound that is already playing takes over the new volume. The stretch rendered next
    // keeps the change itself out of the measurement.
    ASSERT_TRUE(sound.Play(50.0f, true));
    mOutput.RenderSeconds(0.05);
    double half = Rms(mOutput.RenderSeconds(0.4), 0);
    // -1505 hundredths of a decibel is a factor of 10 to the power -0.7525, about 0.177, so 50
    // percent is far less than half the amplitude.
    double expected = std::pow(10.0, -1505.0 / 2000.0);
    EXPECT_NEAR(half / full, expected, expected * 0.02);
}

TEST_F(SoundBufferTest, FileHoldingLessDataThanItsChunkClaimsIsRefused)
{
    struct Case
    {
        const char* what;
        uint32_t claimed;
        bool loads;
    };
    const Case cases[] = {
        {"whole", 1000, true},
        {"44100 claimed", 44100, false},
        {"0xFFFFFFF0 claimed", 0xFFFFFFF0u, false},
    };
    for (const Case& c : cases)
    {
        fixtures::WaveLayout layout;
        layout.sampleRate = kBufferRate;
        layout.overrideDataSize = true;
        layout.dataSize = c.claimed;
        ASSERT_TRUE(fixtures::WriteWaveFile(mDir.Path() / "short.wav", layout, fixtures::Constant16(500, 9000)));
        SoundBuffer sound;
        EXPECT_EQ(sound.Load(mDir.File("short.wav").c_str(), nullptr, mDs, false, 0), c.loads) << c.what;
        EXPECT_EQ(sound.GetBuffer() != nullptr, c.loads) << c.what;
        // A deferred load only looks for the file; its first play reads it.
        SoundBuffer deferred;
        // Loading succeeds even for the false claims, because the header is not looked at yet.
        ASSERT_TRUE(deferred.Load(mDir.File("short.wav").c_str(), nullptr, mDs, true, 0)) << c.what;
        EXPECT_EQ(deferred.Play(100.0f, false), c.loads) << c.what;
    }
}

TEST_F(SoundBufferTest, PlayingSoundRefusesToUnloadAndRestartsItsIdleTime)
{
    Tone("tone.wav");
    SoundBuffer sound;
    ASSERT_TRUE(sound.Load(mDir.File("tone.wav").c_str(), nullptr, mDs, false, 0));
    ASSERT_TRUE(sound.Play(100.0f, false));
    // Set by hand to a value that the refused unload must bring back to zero.
    sound.mIdleTime = 12.0f;
    EXPECT_FALSE(sound.Unload(false));
    EXPECT_EQ(sound.mIdleTime, 0.0f);
    EXPECT_FALSE(sound.IsDataReleased());
    ASSERT_TRUE(sound.Stop());
    EXPECT_TRUE(sound.Unload(false));
    EXPECT_TRUE(sound.IsDataReleased());
    // The DirectSound buffer is gone now, so a pointer fetched before an unload must not be used
    // after it.
    EXPECT_EQ(sound.GetBuffer(), nullptr);
    // Played again, the data comes back with the volume it had.
    ASSERT_TRUE(sound.Play(50.0f, true));
    EXPECT_FALSE(sound.IsDataReleased());
    EXPECT_EQ(DsVolume(sound), -1505);
    mOutput.RenderSeconds(0.05);
    EXPECT_GT(Rms(mOutput.RenderSeconds(0.1), 0), 0.01);
}

TEST_F(SoundBufferTest, DeferredSoundsNeedTheirFile)
{
    SoundBuffer missing;
    EXPECT_FALSE(missing.Load(mDir.File("missing.wav").c_str(), nullptr, mDs, true, 0));
    EXPECT_FALSE(missing.IsLoaded());

    Tone("later.wav");
    SoundBuffer later;
    ASSERT_TRUE(later.Load(mDir.File("later.wav").c_str(), nullptr, mDs, true, 0));
    EXPECT_TRUE(later.IsDataReleased());
    // The file vanishes between load and first play, which fails because nothing was read in
    // advance.
    std::filesystem::remove(mDir.Path() / "later.wav");
    EXPECT_FALSE(later.Play(100.0f, false));

    Tone("present.wav");
    SoundBuffer present;
    ASSERT_TRUE(present.Load(mDir.File("present.wav").c_str(), nullptr, mDs, true, 0));
    EXPECT_TRUE(present.Play(100.0f, false));
    EXPECT_TRUE(present.IsPlaying());
}

TEST_F(SoundBufferTest, TemporaryCopyOutlivesTheOriginalAndGoesWithTheSound)
{
    Tone("cd.wav", 0.3);
    auto sound = std::make_unique<SoundBuffer>();
    ASSERT_TRUE(sound->Load(mDir.File("cd.wav").c_str(), nullptr, mDs, false, 0));
    // With true, unloading leaves a temporary copy of the file, and GetTempPath names it.
    ASSERT_TRUE(sound->Unload(true));
    std::string temp = sound->GetTempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(std::filesystem::exists(temp));
    // The copy lives in the program's own folder, not loose in the system's.
    EXPECT_NE(std::filesystem::path(temp).parent_path(), std::filesystem::temp_directory_path());
    EXPECT_EQ(std::filesystem::path(temp).parent_path().string(), GetSoundTempFolder());
    std::filesystem::remove(mDir.Path() / "cd.wav");
    // The original is gone, so the data can only come from the copy. Its size is 22050 * 2 * 0.3 =
    // 13230 bytes.
    ASSERT_TRUE(sound->Play(100.0f, false));
    EXPECT_EQ(sound->GetSize(), static_cast<int32_t>(kBufferRate * 2 * 0.3));
    // Destroyed here by hand, so that the deletion of the copy can be checked within the test.
    sound.reset();
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(SoundBufferTest, FadeMovesTowardsTheTarget)
{
    Tone("tone.wav");
    SoundBuffer sound;
    ASSERT_TRUE(sound.Load(mDir.File("tone.wav").c_str(), nullptr, mDs, false, 0));
    sound.SetVolume(50.0f);
    sound.mFadeTarget = 62.0f;
    // The argument is the largest change in percent for one call: 50 goes to 55, then 60, and the
    // third call stops at 62 instead of 65.
    sound.FadeVolume(5.0f);
    EXPECT_FLOAT_EQ(sound.GetVolume(), 55.0f);
    sound.FadeVolume(5.0f);
    sound.FadeVolume(5.0f);
    EXPECT_FLOAT_EQ(sound.GetVolume(), 62.0f);
    sound.mFadeTarget = 40.0f;
    // A full step down from 62 would end at 32, past the target, so the volume stops at 40.
    sound.FadeVolume(30.0f);
    EXPECT_FLOAT_EQ(sound.GetVolume(), 40.0f);
    // A negative target means no fade, and the volume stays where it is.
    sound.mFadeTarget = -1.0f;
    sound.FadeVolume(5.0f);
    EXPECT_FLOAT_EQ(sound.GetVolume(), 40.0f);
}

TEST_F(SoundBufferTest, MemorySoundsAndDuplicates)
{
    auto samples = fixtures::SineWave16(kBufferRate, 0.5, 500.0, 0.5);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, kBufferRate, kBufferRate * 2, 2, 16, 0};
    SoundBuffer original;
    // An empty block and a format without a frame size are both refused, and the same object can
    // still be filled afterwards.
    EXPECT_FALSE(original.CreateFromMemory(samples.data(), 0, format, mDs));
    WAVEFORMATEX broken = format;
    broken.nBlockAlign = 0;
    EXPECT_FALSE(original.CreateFromMemory(samples.data(), static_cast<int32_t>(samples.size()), broken, mDs));
    // The size is in bytes: half a second of mono 16-bit sound is 22050 of them.
    ASSERT_TRUE(original.CreateFromMemory(samples.data(), static_cast<int32_t>(samples.size()), format, mDs));
    EXPECT_EQ(original.GetFrequency(), kBufferRate);
    EXPECT_FLOAT_EQ(original.GetDuration(), 0.5f);

    SoundBuffer copy;
    ASSERT_TRUE(copy.Duplicate(original));
    EXPECT_EQ(copy.GetSize(), original.GetSize());
    ASSERT_TRUE(copy.Play(100.0f, true));
    // A duplicate has its own play state, so starting it leaves the original still.
    EXPECT_FALSE(original.IsPlaying());
    mOutput.RenderSeconds(0.02);
    EXPECT_GT(Rms(mOutput.RenderSeconds(0.1), 0), 0.05);

    SoundBuffer empty;
    SoundBuffer fromEmpty;
    EXPECT_FALSE(fromEmpty.Duplicate(empty));
}

TEST_F(SoundBufferTest, PositionsGoThroughTheAxisSwap)
{
    Tone("tone.wav");
    Sound3DBuffer sound;
    sound.SetAxisSwap(true);
    ASSERT_TRUE(sound.Load(mDir.File("tone.wav").c_str(), nullptr, mDs, false, 0));
    EXPECT_EQ(sound.GetCreationFlags(), 0u);
    ASSERT_TRUE(sound.SetPosition(Vector3(1.0f, 2.0f, 3.0f), true));
    IDirectSound3DBuffer* b3 = nullptr;
    // QueryInterface adds a reference, which the Release below gives back once the position is
    // read.
    ASSERT_EQ(sound.GetBuffer()->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), S_OK);
    DS3DVECTOR ds{};
    ASSERT_EQ(b3->GetPosition(&ds), DS_OK);
    b3->Release();
    // (1, 2, 3) arrives as (-2, 3, 1). The swap just reorders and negates, so exact comparison
    // holds in both directions.
    EXPECT_EQ(ds.x, -2.0f);
    EXPECT_EQ(ds.y, 3.0f);
    EXPECT_EQ(ds.z, 1.0f);
    Vector3 back = sound.GetPosition();
    EXPECT_EQ(back.x, 1.0f);
    EXPECT_EQ(back.y, 2.0f);
    EXPECT_EQ(back.z, 3.0f);
}

TEST_F(SoundBufferTest, ThreeDSettingsComeBackAfterUnload)
{
    Tone("tone.wav");
    Sound3DBuffer sound;
    sound.SetAxisSwap(true);
    // Deferred: the settings are only kept until the data arrives.
    ASSERT_TRUE(sound.Load(mDir.File("tone.wav").c_str(), nullptr, mDs, true, 0));
    // False means there is no buffer yet to take the setting; the value is kept all the same and
    // applied when Play creates one.
    EXPECT_FALSE(sound.SetMinDistance(20.0f, true));
    EXPECT_FALSE(sound.SetMaxDistance(80.0f, true));
    EXPECT_FALSE(sound.SetPosition(Vector3(0.0f, -50.0f, 0.0f), true));
    ASSERT_TRUE(sound.Play(100.0f, true));
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(sound.GetBuffer()->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), S_OK);
    float minimum = 0.0f;
    float maximum = 0.0f;
    DS3DVECTOR where{};
    b3->GetMinDistance(&minimum);
    b3->GetMaxDistance(&maximum);
    b3->GetPosition(&where);
    b3->Release();
    EXPECT_EQ(minimum, 20.0f);
    EXPECT_EQ(maximum, 80.0f);
    // The kept y = -50 has gone through the axis swap as well.
    EXPECT_EQ(where.x, 50.0f);

    // Quiet beyond the maximum distance, audible within it (on the right).
    mOutput.RenderSeconds(0.05);
    EXPECT_GT(Rms(mOutput.RenderSeconds(0.1), 1), 0.01);
    // One unit past the maximum distance of 80 the sound is cut off altogether, hence the exact
    // zero below.
    ASSERT_TRUE(sound.SetPosition(Vector3(0.0f, -81.0f, 0.0f), true));
    mOutput.RenderSeconds(0.05);
    EXPECT_EQ(soundtest::Peak(mOutput.RenderSeconds(0.1)), 0.0);
}

TEST_F(SoundBufferTest, ListenerFacingXHearsNegativeYOnTheRight)
{
    Sound3DListener listener;
    Sound3DBuffer sound;
    ASSERT_NO_FATAL_FAILURE(PlayToneOnTheRight(listener, sound));
    mOutput.RenderSeconds(0.02);
    auto right = mOutput.RenderSeconds(0.2);
    // Channel 1 is the right one. The factor of two asks for a clear side, not a slight lean.
    EXPECT_GT(Rms(right, 1), 2.0 * Rms(right, 0));

    // Turned half round about z, the listener has it on the left.
    Transform turned(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(listener.SetOrientation(turned));
    mOutput.RenderSeconds(0.05);
    auto stillRight = mOutput.RenderSeconds(0.1);
    // The listener was attached as deferred, so the new orientation is stored but not heard until
    // Commit.
    EXPECT_GT(Rms(stillRight, 1), 2.0 * Rms(stillRight, 0)) << "deferred until the commit";
    ASSERT_TRUE(listener.Commit());
    mOutput.RenderSeconds(0.05);
    auto left = mOutput.RenderSeconds(0.2);
    EXPECT_GT(Rms(left, 0), 2.0 * Rms(left, 1));
}

// Commits with nothing new keep the listener as it was last committed; a
// listener turned there and back again is heard as at first.
TEST_F(SoundBufferTest, RepeatedListenerCommitsKeepTheLastTurn)
{
    Sound3DListener listener;
    Sound3DBuffer sound;
    ASSERT_NO_FATAL_FAILURE(PlayToneOnTheRight(listener, sound));

    const Transform straight;
    const Transform turned(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    struct Step
    {
        const char* what;
        // The steps build on each other: a null turn must leave what the step before it committed,
        // so their order matters.
        const Transform* turn; // null: a commit with nothing set
        int louder;            // the channel that hears the sound
    };
    // Turning the same way twice shows that an orientation replaces the last one. If turns added
    // up, two half turns would face x again and the sound would be back on the right.
    const Step steps[] = {
        {"facing x, committed again", nullptr, 1},
        {"turned", &turned, 0},
        {"turned, committed again", nullptr, 0},
        {"turned the same way again", &turned, 0},
        {"back", &straight, 1},
        {"back, committed again", nullptr, 1},
    };
    for (const Step& step : steps) {
        if (step.turn != nullptr) {
            ASSERT_TRUE(listener.SetOrientation(*step.turn)) << step.what;
        }
        ASSERT_TRUE(listener.Commit()) << step.what;
        mOutput.RenderSeconds(0.05);
        auto heard = mOutput.RenderSeconds(0.2);
        // The other channel is 1 - louder, so louder must be 0 or 1.
        EXPECT_GT(Rms(heard, step.louder), 2.0 * Rms(heard, 1 - step.louder)) << step.what;
    }
}
}
