// The DirectSound stand-in rendered through the loopback output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/SoundTestSupport.h"
#include "fixtures/WaveWriter.h"
#include "platform/dsound/DirectSound.h"

namespace
{
using soundtest::LoopbackOutput;
using soundtest::Rms;

// Buffers made with the default format run at the output's own rate, so one rendered frame uses up
// one buffer frame.
constexpr int kLayerRate = 44100;

// One 16-bit channel makes a block of 2 bytes, so 44100 Hz gives 88200 bytes per second.
WAVEFORMATEX MonoFormat16(DWORD rate = kLayerRate)
{
    return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
}

// Adds the 3D listener and a list of interfaces to release to the base fixture, which supplies mDs
// and mPrimary.
class DirectSoundLayer : public soundtest::PrimaryBufferTest
{
protected:
    void SetUp() override
    {
        PrimaryBufferTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the next line could use a primary buffer that was never made.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&mListener)), S_OK);
    }

    void TearDown() override
    {
        // Releases one reference per entry, in the order they were added, while the DirectSound
        // object of the base fixture still exists.
        for (IUnknown* object : mRelease)
            object->Release();
        // Null when SetUp ended before it got the listener.
        if (mListener)
            mListener->Release();
        PrimaryBufferTest::TearDown();
    }

    // A buffer holding the samples, released at the end of the test.
    IDirectSoundBuffer* MakeBuffer(const std::vector<uint8_t>& samples, DWORD flags,
                                   WAVEFORMATEX format = MonoFormat16())
    {
        // The descriptor points at the by-value format parameter, which lives until the call is
        // over.
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, static_cast<DWORD>(samples.size()), 0, &format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(mDs->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        // EXPECT does not stop the function, so a failed creation returns null and the calling
        // test has to check for it.
        if (!buffer)
            return nullptr;
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0;
        DWORD n2 = 0;
        // With DSBLOCK_ENTIREBUFFER the size of 0 does not matter. A lock of the whole buffer from
        // offset 0 does not wrap, so the first part covers all the samples.
        EXPECT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        EXPECT_EQ(n1, samples.size());
        std::memcpy(p1, samples.data(), n1);
        EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
        // From here TearDown releases the buffer. A test that releases it itself must first take
        // it out of mRelease.
        mRelease.push_back(buffer);
        return buffer;
    }

    // The buffer must not be null. QueryInterface adds a reference of its own, so the 3D interface
    // gets its own entry in mRelease beside the buffer's.
    IDirectSound3DBuffer* Get3D(IDirectSoundBuffer* buffer)
    {
        IDirectSound3DBuffer* b3 = nullptr;
        EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), S_OK);
        if (b3)
            mRelease.push_back(b3);
        return b3;
    }

    LoopbackOutput mOutput{kLayerRate};
    IDirectSound3DListener* mListener = nullptr;
    // Each entry stands for one reference that TearDown gives back.
    std::vector<IUnknown*> mRelease;
};

TEST_F(DirectSoundLayer, VolumeFollowsTheDecibelLaw)
{
    auto tone = fixtures::SineWave16(kLayerRate, 1.0, 1000.0, 0.5);
    IDirectSoundBuffer* full = MakeBuffer(tone, DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto loud = mOutput.RenderSeconds(0.3);
    ASSERT_EQ(full->SetVolume(-1505), DS_OK);
    mOutput.RenderSeconds(0.05);  // let the gain change settle
    auto quiet = mOutput.RenderSeconds(0.3);
    // Volume is in hundredths of a decibel, so the factor is 10 to the power of volume / 2000:
    // -1505 is -15.05 dB, or about 0.177 of the amplitude.
    double expected = std::pow(10.0, -1505.0 / 2000.0);
    double loudRms = Rms(loud, 0, kLayerRate / 20);
    // Makes sure there is a real signal before it is used as a divisor.
    ASSERT_GT(loudRms, 0.05);
    EXPECT_NEAR(Rms(quiet, 0) / loudRms, expected, expected * 0.02);
    EXPECT_NEAR(Rms(quiet, 1) / Rms(loud, 1, kLayerRate / 20), expected, expected * 0.02);

    ASSERT_EQ(full->SetVolume(DSBVOLUME_MIN), DS_OK);
    mOutput.RenderSeconds(0.05);
    // The lowest volume is complete silence and not merely -100 dB, so the peak must be exactly
    // zero.
    EXPECT_EQ(soundtest::Peak(mOutput.RenderSeconds(0.1)), 0.0);
    // The range is -10000 to 0: a buffer can be turned down but not above its own level.
    EXPECT_EQ(full->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(full->SetVolume(-10001), DSERR_INVALIDPARAM);
}

// A plain buffer at a pan: the volume on both channels, the far channel down
// by the pan in hundredths of a decibel (negative pans to the left).
TEST_F(DirectSoundLayer, PanAttenuatesOnlyTheFarChannel)
{
    struct Case
    {
        LONG pan;
        LONG volume;
        double leftDb;   // relative to the source, -100 or below: silent
        double rightDb;
    };
    // Volume and pan add up in decibels. Pan -2173 at volume -600 gives -6 dB on the near left
    // channel and -6 - 21.73 = -27.73 dB on the right; pan 400 at volume -1000 gives -14 and -10
    // dB.
    const Case cases[] = {
        {0, 0, 0.0, 0.0},          {-10000, 0, 0.0, -100.0}, {10000, 0, -100.0, 0.0},
        {-2173, 0, 0.0, -21.73},   {2173, 0, -21.73, 0.0},   {-2173, -600, -6.0, -27.73},
        {400, -1000, -14.0, -10.0},
    };
    struct Kind
    {
        const char* what;
        DWORD flags;
        uint16_t channels;
    };
    // Without DSBCAPS_STATIC the buffer is treated as a ring, which takes up changes later than a
    // static one. The stereo kind checks that the pan lowers one existing channel in the same way.
    const Kind kinds[] = {
        {"static mono", DSBCAPS_STATIC, 1},
        {"ring mono", 0, 1},
        {"static stereo", DSBCAPS_STATIC, 2},
    };
    // A sine of amplitude 0.5 has an RMS of about 0.354, which counts as 0 dB here. A mono buffer
    // at pan 0 is expected at that level on both channels, with no loss for being in the middle.
    const double sourceRms = 0.5 / std::sqrt(2.0);
    auto level = [&](const std::vector<float>& out, int channel) {
        double rms = Rms(out, channel);
        // Complete silence has no logarithm, so it gets -200, well below every limit checked here.
        return rms > 0.0 ? 20.0 * std::log10(rms / sourceRms) : -200.0;
    };
    for (const Kind& kind : kinds)
    {
        // Block size and byte rate follow the channel count: 2 and 88200 for mono, 4 and 176400
        // for stereo.
        WAVEFORMATEX format{WAVE_FORMAT_PCM, kind.channels, kLayerRate, kLayerRate * 2u * kind.channels,
                            static_cast<uint16_t>(2 * kind.channels), 16, 0};
        IDirectSoundBuffer* buffer =
            MakeBuffer(fixtures::SineWave16(kLayerRate, 0.5, 1000.0, 0.5, kind.channels),
                       kind.flags | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME, format);
        ASSERT_NE(buffer, nullptr) << kind.what;
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK) << kind.what;
        for (const Case& c : cases)
        {
            // Changed while playing; a ring takes the pan with its next
            // segments.
            ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
            ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
            // Thrown away, so that segments a ring had queued with the old pan have played out
            // before the measurement.
            mOutput.RenderSeconds(0.15);
            auto out = mOutput.RenderSeconds(0.2);
            for (int channel : {0, 1})
            {
                double expected = channel == 0 ? c.leftDb : c.rightDb;
                double measured = level(out, channel);
                // A channel panned fully away may come out as -200 for exact silence or close to
                // -100 dB, so there is only an upper limit.
                if (expected <= -100.0)
                    EXPECT_LT(measured, -99.5) << kind.what << " pan " << c.pan << " channel " << channel;
                else
                    EXPECT_NEAR(measured, expected, 0.5) << kind.what << " pan " << c.pan << " channel " << channel;
            }
        }
        // The buffer lives until TearDown; left looping, it would mix into the next kind's
        // measurement.
        buffer->Stop();
    }
}

// A 3D voice keeps the plain buffers' law: straight ahead at or inside its
// minimum distance both channels play at the buffer's volume, as a plain
// buffer at pan 0 does; wherever it stands the louder channel is at that
// volume; beyond the minimum distance the inverse-distance fall-off applies.
TEST_F(DirectSoundLayer, ThreeDVoiceKeepsItsLouderChannelAtTheBuffersVolume)
{
    struct Case
    {
        const char* what;
        DWORD mode;
        DS3DVECTOR listenerFront;
        DS3DVECTOR at;
        LONG volume;
        double leftDb;  // relative to the source; kQuieter: 6 dB or more
        double rightDb; // below the other channel
    };
    // A marker outside the decibel values of the table. It makes the check compare the two
    // channels with each other instead of with a fixed level.
    constexpr double kQuieter = 1000.0;
    const DS3DVECTOR ahead{0.0f, 0.0f, 1.0f};
    // The minimum distance is 25, so 100 units ahead is four times it, and 20 * log10(1/4) gives
    // -12.04 dB. The raised position is also 25 units away, since 12.5 and 21.65 squared add up to
    // 625. The listener facing right shows that a head-relative position ignores the orientation,
    // and with 3D processing off even 300 units change nothing.
    const Case cases[] = {
        {"ahead at the minimum distance", DS3DMODE_NORMAL, ahead, {0.0f, 0.0f, 25.0f}, 0, 0.0, 0.0},
        {"ahead inside it", DS3DMODE_NORMAL, ahead, {0.0f, 0.0f, 5.0f}, 0, 0.0, 0.0},
        {"ahead at four times it", DS3DMODE_NORMAL, ahead, {0.0f, 0.0f, 100.0f}, 0, -12.04, -12.04},
        {"ahead at half volume", DS3DMODE_NORMAL, ahead, {0.0f, 0.0f, 25.0f}, -600, -6.0, -6.0},
        {"ahead, 30 degrees up", DS3DMODE_NORMAL, ahead, {0.0f, 12.5f, 21.650635f}, 0, 0.0, 0.0},
        {"behind", DS3DMODE_NORMAL, ahead, {0.0f, 0.0f, -25.0f}, 0, 0.0, 0.0},
        {"to the right", DS3DMODE_NORMAL, ahead, {25.0f, 0.0f, 0.0f}, 0, kQuieter, 0.0},
        {"to the left", DS3DMODE_NORMAL, ahead, {-25.0f, 0.0f, 0.0f}, 0, 0.0, kQuieter},
        {"ahead of a listener facing right", DS3DMODE_NORMAL, {1.0f, 0.0f, 0.0f}, {25.0f, 0.0f, 0.0f}, 0, 0.0, 0.0},
        {"head-relative ahead", DS3DMODE_HEADRELATIVE, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 25.0f}, 0, 0.0, 0.0},
        {"3D processing off", DS3DMODE_DISABLE, ahead, {300.0f, 0.0f, 0.0f}, 0, 0.0, 0.0},
    };
    auto tone = fixtures::SineWave16(kLayerRate, 0.5, 1000.0, 0.5);
    IDirectSoundBuffer* buffer = MakeBuffer(tone, DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME);
    IDirectSound3DBuffer* b3 = Get3D(buffer);
    ASSERT_NE(b3, nullptr);
    ASSERT_EQ(b3->SetMinDistance(25.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetMaxDistance(500.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const double sourceRms = 0.5 / std::sqrt(2.0);
    auto level = [&](const std::vector<float>& out, int channel) {
        double rms = Rms(out, channel);
        return rms > 0.0 ? 20.0 * std::log10(rms / sourceRms) : -200.0;
    };
    // The one looping buffer serves every case. Each case sets orientation, mode, position and
    // volume again, so nothing carries over from the case before.
    for (const Case& c : cases)
    {
        const DS3DVECTOR& f = c.listenerFront;
        // The first three numbers are the front vector, and the fixed 0, 1, 0 is the top vector.
        ASSERT_EQ(mListener->SetOrientation(f.x, f.y, f.z, 0.0f, 1.0f, 0.0f, DS3D_IMMEDIATE), DS_OK);
        ASSERT_EQ(b3->SetMode(c.mode, DS3D_IMMEDIATE), DS_OK);
        ASSERT_EQ(b3->SetPosition(c.at.x, c.at.y, c.at.z, DS3D_IMMEDIATE), DS_OK);
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        mOutput.RenderSeconds(0.15);
        auto out = mOutput.RenderSeconds(0.2);
        const double left = level(out, 0);
        const double right = level(out, 1);
        // An exact comparison works because the marker is copied from the table unchanged.
        if (c.leftDb == kQuieter)
            EXPECT_LT(left, right - 6.0) << c.what;
        else
            EXPECT_NEAR(left, c.leftDb, 0.5) << c.what;
        if (c.rightDb == kQuieter)
            EXPECT_LT(right, left - 6.0) << c.what;
        else
            EXPECT_NEAR(right, c.rightDb, 0.5) << c.what;
    }
}

TEST_F(DirectSoundLayer, SourceOnTheRightIsLouderOnTheRight)
{
    auto tone = fixtures::SineWave16(kLayerRate, 0.5, 500.0, 0.5);
    IDirectSoundBuffer* buffer = MakeBuffer(tone, DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME);
    IDirectSound3DBuffer* b3 = Get3D(buffer);
    ASSERT_NE(b3, nullptr);
    // With the front along +z and the top along +y, +x is on the listener's right.
    ASSERT_EQ(mListener->SetOrientation(0, 0, 1, 0, 1, 0, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetPosition(10.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto right = mOutput.RenderSeconds(0.2);
    // Twice the amplitude is a difference of about 6 dB.
    EXPECT_GT(Rms(right, 1, 2000), 2.0 * Rms(right, 0, 2000));

    ASSERT_EQ(b3->SetPosition(-10.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), DS_OK);
    mOutput.RenderSeconds(0.05);
    auto left = mOutput.RenderSeconds(0.2);
    EXPECT_GT(Rms(left, 0), 2.0 * Rms(left, 1));

    // Turning the listener round swaps the sides.
    ASSERT_EQ(mListener->SetOrientation(0, 0, -1, 0, 1, 0, DS3D_IMMEDIATE), DS_OK);
    mOutput.RenderSeconds(0.05);
    auto turned = mOutput.RenderSeconds(0.2);
    // The source is still at x = -10, which is on the right of a listener facing -z.
    EXPECT_GT(Rms(turned, 1), 2.0 * Rms(turned, 0));
}

TEST_F(DirectSoundLayer, DistanceAttenuatesAndMutesBeyondTheMaximum)
{
    auto tone = fixtures::SineWave16(kLayerRate, 0.5, 500.0, 0.5);
    DWORD flags = DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    // The flag is what makes the sound vanish past the maximum distance; without it DirectSound
    // merely stops lowering the volume there.
    IDirectSoundBuffer* muted = MakeBuffer(tone, flags | DSBCAPS_MUTE3DATMAXDISTANCE);
    IDirectSound3DBuffer* b3 = Get3D(muted);
    ASSERT_NE(b3, nullptr);
    ASSERT_EQ(b3->SetMinDistance(10.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetMaxDistance(100.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetPosition(0.0f, 0.0f, 10.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(muted->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    mOutput.RenderSeconds(0.05);
    // The level at the minimum distance is the reference for the ratios below.
    double atMin = Rms(mOutput.RenderSeconds(0.2), 0);
    ASSERT_GT(atMin, 0.01);

    // Inverse distance: four times the minimum distance gives a quarter.
    ASSERT_EQ(b3->SetPosition(0.0f, 0.0f, 40.0f, DS3D_IMMEDIATE), DS_OK);
    mOutput.RenderSeconds(0.05);
    EXPECT_NEAR(Rms(mOutput.RenderSeconds(0.2), 0) / atMin, 0.25, 0.01);

    ASSERT_EQ(b3->SetPosition(0.0f, 0.0f, 101.0f, DS3D_IMMEDIATE), DS_OK);
    mOutput.RenderSeconds(0.05);
    // 101 is just past the maximum of 100, and the cut is complete, not a further fading.
    EXPECT_EQ(soundtest::Peak(mOutput.RenderSeconds(0.2)), 0.0);

    // The listener walking up to it brings it back.
    ASSERT_EQ(mListener->SetPosition(0.0f, 0.0f, 91.0f, DS3D_IMMEDIATE), DS_OK);
    mOutput.RenderSeconds(0.05);
    // The source at 101 and the listener at 91 are 10 apart, the minimum distance again, so the
    // full level returns. The voice kept playing while muted, so no new Play is needed.
    EXPECT_NEAR(Rms(mOutput.RenderSeconds(0.2), 0) / atMin, 1.0, 0.02);
}

TEST_F(DirectSoundLayer, DeferredSettingsWaitForTheCommit)
{
    auto tone = fixtures::SineWave16(kLayerRate, 0.5, 500.0, 0.5);
    IDirectSoundBuffer* buffer = MakeBuffer(tone, DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE);
    IDirectSound3DBuffer* b3 = Get3D(buffer);
    ASSERT_EQ(b3->SetMaxDistance(50.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // 500 is far past the maximum distance of 50 set above, so the move is plainly heard as
    // silence once it takes effect.
    ASSERT_EQ(b3->SetPosition(0.0f, 0.0f, 500.0f, DS3D_DEFERRED), DS_OK);
    DS3DVECTOR where{};
    ASSERT_EQ(b3->GetPosition(&where), DS_OK);
    // The getter already returns the deferred position, although the output still uses the old
    // one, as the next check shows.
    EXPECT_EQ(where.z, 500.0f);
    mOutput.RenderSeconds(0.05);
    EXPECT_GT(Rms(mOutput.RenderSeconds(0.1), 0), 0.01);
    // The commit is made on the listener and applies to the deferred settings of the buffers as
    // well.
    ASSERT_EQ(mListener->CommitDeferredSettings(), DS_OK);
    mOutput.RenderSeconds(0.05);
    EXPECT_EQ(soundtest::Peak(mOutput.RenderSeconds(0.1)), 0.0);
}

TEST_F(DirectSoundLayer, OneShotStopsAtItsEnd)
{
    auto tone = fixtures::SineWave16(kLayerRate, 0.1, 500.0, 0.5);
    IDirectSoundBuffer* buffer = MakeBuffer(tone, DSBCAPS_STATIC);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    DWORD status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    // Exactly the playing bit: a play without DSBPLAY_LOOPING must not report looping.
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    // Half as long again as the 0.1 second tone, so the end is certainly passed. The status then
    // falls to 0 without a call to Stop.
    mOutput.RenderSeconds(0.15);
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(soundtest::Peak(mOutput.RenderSeconds(0.05)), 0.0);
}

TEST_F(DirectSoundLayer, DuplicateSharesTheSamples)
{
    auto tone = fixtures::SineWave16(kLayerRate, 0.5, 500.0, 0.5);
    IDirectSoundBuffer* original = MakeBuffer(tone, DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(mDs->DuplicateSoundBuffer(original, &copy), DS_OK);
    mRelease.push_back(copy);
    ASSERT_EQ(copy->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    mOutput.RenderSeconds(0.02);
    // Nothing was ever written into the copy, so the sound it makes can come only from the
    // original's samples.
    EXPECT_GT(Rms(mOutput.RenderSeconds(0.1), 0), 0.05);
    DWORD status = 0;
    original->GetStatus(&status);
    // The samples are shared but the playing state is not: the original stays stopped.
    EXPECT_EQ(status, 0u);
}

// Plain duplicates share a stereo copy per pan: each still plays at its own
// pan, keeps playing when the buffer that made the copy goes, and a rewrite
// of the samples reaches new plays but not the one already playing.
TEST_F(DirectSoundLayer, PlainDuplicatesKeepTheirPansAndOutliveEachOther)
{
    auto tone = fixtures::SineWave16(kLayerRate, 0.5, 500.0, 0.5);
    IDirectSoundBuffer* original = MakeBuffer(tone, DSBCAPS_STATIC | DSBCAPS_CTRLPAN);
    ASSERT_NE(original, nullptr);
    // Leaves the reference with the caller: alsoLeft is put into mRelease, while right is released
    // at the end of the test.
    auto duplicate = [&] {
        IDirectSoundBuffer* copy = nullptr;
        EXPECT_EQ(mDs->DuplicateSoundBuffer(original, &copy), DS_OK);
        return copy;
    };
    auto release = [&](IDirectSoundBuffer* buffer) {
        // Taken off the list first so that TearDown does not release it a second time. For a
        // buffer that was never listed, the erase removes nothing.
        mRelease.erase(std::remove(mRelease.begin(), mRelease.end(), buffer), mRelease.end());
        buffer->Release();
    };
    auto levels = [&] {
        mOutput.RenderSeconds(0.05);
        auto out = mOutput.RenderSeconds(0.1);
        return std::pair{Rms(out, 0), Rms(out, 1)};
    };

    IDirectSoundBuffer* right = duplicate();
    IDirectSoundBuffer* alsoLeft = duplicate();
    ASSERT_NE(right, nullptr);
    ASSERT_NE(alsoLeft, nullptr);
    mRelease.push_back(alsoLeft);
    // Hard left and hard right keep the voices apart: the left channel carries the original, and
    // later alsoLeft, and the right channel carries right alone.
    ASSERT_EQ(original->SetPan(-10000), DS_OK);
    ASSERT_EQ(alsoLeft->SetPan(-10000), DS_OK);
    ASSERT_EQ(right->SetPan(10000), DS_OK);
    ASSERT_EQ(original->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(right->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto [left1, right1] = levels();
    // A sine of amplitude 0.5 at full level has an RMS of about 0.354.
    EXPECT_GT(left1, 0.3);
    EXPECT_GT(right1, 0.3);

    // The buffer that made the left copy goes; a duplicate at its pan still
    // plays it.
    ASSERT_EQ(alsoLeft->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Released before the next rendering, so the left level measured below comes from alsoLeft
    // alone and matches the one the original gave.
    release(original);
    auto [left2, right2] = levels();
    EXPECT_NEAR(left2, left1, 0.02);
    EXPECT_NEAR(right2, right1, 0.02);

    // Silence written over the samples: a stopped voice plays it when
    // started again, the playing one keeps its copy.
    std::vector<uint8_t> silence(tone.size(), 0);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    // Locked through a buffer that is playing; since the samples are shared, the write also
    // reaches alsoLeft.
    ASSERT_EQ(right->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memcpy(p1, silence.data(), n1);
    ASSERT_EQ(right->Unlock(p1, n1, p2, n2), DS_OK);
    // Stopping and starting again is what makes alsoLeft take up the new samples.
    ASSERT_EQ(alsoLeft->Stop(), DS_OK);
    ASSERT_EQ(alsoLeft->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(alsoLeft->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto [left3, right3] = levels();
    EXPECT_EQ(left3, 0.0);
    // This voice was never stopped, so it goes on sounding at its old level although the samples
    // were overwritten through it.
    EXPECT_NEAR(right3, right1, 0.02);
    release(right);
}

TEST_F(DirectSoundLayer, RingNotificationsFollowThePlayCursor)
{
    const DWORD chunk = 4410 * 2;  // 0.1 s of 16-bit mono
    // Four chunks make a ring of 35280 bytes, 17640 frames or 0.4 seconds.
    std::vector<uint8_t> silence(4 * chunk, 0);
    IDirectSoundBuffer* ring = MakeBuffer(silence, DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2);
    ASSERT_NE(ring, nullptr);
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(ring->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), S_OK);
    mRelease.push_back(notify);
    NotifyEvent events[5];
    // The first three positions are chunk ends. The fourth is one byte earlier, because 4 * chunk
    // would lie just past the buffer. The last entry has no offset and is signalled by stopping.
    DSBPOSITIONNOTIFY positions[5] = {{chunk, &events[0]},
                                      {2 * chunk, &events[1]},
                                      {3 * chunk, &events[2]},
                                      {4 * chunk - 1, &events[3]},
                                      {DSBPN_OFFSETSTOP, &events[4]}};
    ASSERT_EQ(notify->SetNotificationPositions(5, positions), DS_OK);
    ASSERT_EQ(ring->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Changing the positions while playing is refused.
    EXPECT_EQ(notify->SetNotificationPositions(5, positions), DSERR_INVALIDCALL);

    // Stops 300 frames short of the first position, so no event may be set yet.
    mOutput.Render(4410 - 300);
    for (auto& e : events)
        EXPECT_FALSE(e.IsSet());
    mOutput.Render(600);
    // 4110 + 600 = 4710 frames, 300 past the first position. A successful Wait also resets the
    // event, which lets it be checked for a second signal further down.
    EXPECT_TRUE(events[0].Wait(0));
    EXPECT_FALSE(events[1].IsSet());
    DWORD play = 0;
    ASSERT_EQ(ring->GetCurrentPosition(&play, nullptr), DS_OK);
    // The play cursor counts bytes, 2 for each mono frame: 4710 frames are byte 9420.
    EXPECT_NEAR(static_cast<double>(play), 4710.0 * 2, 2.0);

    mOutput.Render(3 * 4410);  // round the end of the ring
    EXPECT_TRUE(events[1].Wait(0));
    EXPECT_TRUE(events[2].Wait(0));
    EXPECT_TRUE(events[3].Wait(0));
    // 4710 + 13230 = 17940 frames is 300 past the end of the ring. That passes positions two to
    // four but has not come round to the first one again.
    EXPECT_FALSE(events[0].IsSet());
    mOutput.Render(4410);  // past the first position again
    // Another 4410 frames bring the cursor back to frame 4710 of the ring, so the first position
    // signals on its second lap.
    EXPECT_TRUE(events[0].Wait(0));
    EXPECT_FALSE(events[4].IsSet());
    ASSERT_EQ(ring->Stop(), DS_OK);
    EXPECT_TRUE(events[4].Wait(0));
    // The ring was fed without a gap through the whole run.
    EXPECT_EQ(GetAudioUnderrunCount(), 0);
}

TEST_F(DirectSoundLayer, RefusesFormatsAndSizesItCannotPlay)
{
    struct Case
    {
        const char* what;
        WAVEFORMATEX format;
        DWORD flags;
        DWORD bytes;
        HRESULT expected;
    };
    // The headers of the 24-bit and six-channel cases agree with themselves, for example 22050 * 3
    // = 66150, so the refusal is about the depth or channel count. The 3D case fails because 3D
    // needs a mono buffer, and 101 bytes are not a whole number of 2-byte blocks.
    const Case cases[] = {
        {"block align 0", {WAVE_FORMAT_PCM, 1, 22050, 44100, 0, 16, 0}, DSBCAPS_STATIC, 100, DSERR_BADFORMAT},
        {"byte rate 0", {WAVE_FORMAT_PCM, 1, 22050, 0, 2, 16, 0}, DSBCAPS_STATIC, 100, DSERR_BADFORMAT},
        {"24-bit", {WAVE_FORMAT_PCM, 1, 22050, 66150, 3, 24, 0}, DSBCAPS_STATIC, 99, DSERR_BADFORMAT},
        {"six channels", {WAVE_FORMAT_PCM, 6, 22050, 264600, 12, 16, 0}, DSBCAPS_STATIC, 120, DSERR_BADFORMAT},
        {"compressed", {2, 1, 22050, 44100, 2, 16, 0}, DSBCAPS_STATIC, 100, DSERR_BADFORMAT},
        {"3D stereo", {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0}, DSBCAPS_STATIC | DSBCAPS_CTRL3D, 100,
         DSERR_INVALIDPARAM},
        {"huge", {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0}, DSBCAPS_STATIC, 0x7FFFFFF0u, DSERR_INVALIDPARAM},
        {"tiny", {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0}, DSBCAPS_STATIC, 2, DSERR_INVALIDPARAM},
        {"ring of half blocks", {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0}, 0, 101, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases)
    {
        // The descriptor takes a pointer to a format that is not const, so the table entry is
        // copied first.
        WAVEFORMATEX format = c.format;
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), c.flags, c.bytes, 0, &format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(mDs->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected) << c.what;
        // A refused creation must leave the caller's pointer null.
        EXPECT_EQ(buffer, nullptr) << c.what;
    }
}

TEST(DirectSoundDevices, EnumerationListsTheDefaultAndTheOutput)
{
    LoopbackOutput output;
    std::vector<std::string> names;
    std::vector<GUID> guids;
    // The callback is passed as a plain function pointer, so the lambda cannot capture anything
    // and gets both vectors through the context pointer.
    auto callback = [](LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) -> BOOL {
        auto* seen = static_cast<std::pair<std::vector<std::string>*, std::vector<GUID>*>*>(context);
        seen->first->push_back(description);
        if (guid)
            seen->second->push_back(*guid);
        // Returning TRUE asks for the next device; FALSE would end the enumeration.
        return TRUE;
    };
    std::pair<std::vector<std::string>*, std::vector<GUID>*> seen{&names, &guids};
    ASSERT_EQ(DirectSoundEnumerateA(callback, &seen), DS_OK);
    ASSERT_EQ(names.size(), 2u);
    // The default device is reported with a null GUID, so two names come with a single GUID.
    ASSERT_EQ(guids.size(), 1u);

    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(&guids[0], &ds, nullptr), DS_OK);
    DSCAPS caps{};
    // DirectSound structures carry their own size, which has to be set before the call.
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
    EXPECT_GE(caps.dwMaxSecondarySampleRate, 8000u);
    ds->Release();

    GUID unknown = guids[0];
    // Flipping one bit gives a GUID that differs from the one listed, so no device answers to it.
    unknown.Data1 ^= 1;
    EXPECT_EQ(DirectSoundCreate(&unknown, &ds, nullptr), DSERR_NODRIVER);
}
}
