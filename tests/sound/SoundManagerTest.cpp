/*
 * Runs the sound manager against a loopback output, so that tests can pull the mixed audio
 * themselves and measure it. The fixture writes short sine tones into a temporary folder, starts a
 * manager on that folder and collects the debug lines in a shared, locked list that the tests
 * search. A typical test creates sounds, plays them, renders some seconds of output and then calls
 * Update, which gives 3D sounds their voices and takes finished sounds off the playing lists. The
 * rendering has to come before that Update, or a sound has not yet reached its end when the
 * manager looks. Two tests work without the fixture: one runs a separate program with no usable
 * device, the other checks the name table alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fixtures/WaveWriter.h"
#include "platform/dsound/SoundTempFiles.h"
#include "platform/mci/Mci.h"
#include "platform/win32/DebugOutput.h"
#include "sound/Sound3DBuffer.h"
#include "sound/SoundRandom.h"
#include "sound/SoundTestSupport.h"
#include "sound/ZemvaraSoundManager.h"

namespace
{
using soundtest::LoopbackOutput;
using soundtest::Rms;
using soundtest::TempDir;

// The tones are 16-bit with one channel at this rate, so 0.1 seconds takes 22050 * 2 / 10 = 4410
// bytes. The memory checks below count in that unit.
constexpr int kManagerRate = 22050;

// Guards gLines, so that a line may be logged from another thread while a test is searching the
// list.
std::mutex gLinesMutex;
// Has to be a global because the debug sink is a plain function, which cannot carry a pointer to
// the fixture. SetUp empties it, so a test finds only lines from its own run.
std::vector<std::string> gLines;

// Copies the text into a string, so the list does not depend on how long the logger keeps its
// buffer.
void RecordLine(const char* text)
{
    std::lock_guard<std::mutex> lock(gLinesMutex);
    gLines.emplace_back(text);
}

// True when some recorded line contains the text. The match is on a part of the line and respects
// letter case, so a test can look for a fixed phrase and ignore what surrounds it.
bool Logged(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gLinesMutex);
    return std::any_of(gLines.begin(), gLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Counts lines, not occurrences: a line that holds the text twice adds one. This is what the
// log-once test needs, where Logged could not tell one line from three.
int CountLoggedLines(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gLinesMutex);
    return static_cast<int>(std::count_if(gLines.begin(), gLines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// Owns the output, the folder and the manager for one test. Each test calls Start itself, so it
// can change files, environment variables or the table size before the manager exists.
class SoundManagerTest : public ::testing::Test
{
protected:
    // Clears the old lines before the sink is set, so that nothing logged from here on is lost.
    // The files cover the lengths the tests need: one second to outlast a check, a tenth of a
    // second to finish quickly, and half a second for loops.
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(gLinesMutex);
            gLines.clear();
        }
        SetDebugOutputSink(RecordLine);
        SetCdAudioFolder(mDir.Path().string().c_str());
        WriteTone("tone.wav", 1.0);
        WriteTone("boom.wav", 0.1);
        WriteTone("loop.wav", 0.5);
        // The folder must exist before the three tones below can be written into it.
        std::filesystem::create_directories(mDir.Path() / "Environmental");
        WriteTone("Environmental/amb.wav", 0.5);
        WriteTone("Environmental/e1.wav", 0.1);
        WriteTone("Environmental/e2.wav", 0.1);
    }

    // The manager goes first, while the output, the folder and the sink it may still use are all
    // in place. Only then are the process-wide sink and CD folder set back, since they would
    // otherwise carry over into the next test.
    void TearDown() override
    {
        mManager.reset();
        SetDebugOutputSink(nullptr);
        SetCdAudioFolder(".");
    }

    // Writes a 440 Hz tone at half amplitude below the sound folder; the name may contain a
    // subfolder that already exists. A failed ASSERT_TRUE only leaves this helper: the test is
    // marked as failed but carries on.
    void WriteTone(const std::string& name, double seconds)
    {
        fixtures::WaveLayout layout;
        layout.sampleRate = kManagerRate;
        ASSERT_TRUE(fixtures::WriteWaveFile(mDir.Path() / name, layout,
                                            fixtures::SineWave16(kManagerRate, seconds, 440.0, 0.5)));
    }

    // Creates and initializes the manager the test will use. The factors are set after Initialize
    // because the setters return false before it. A test passes a small tableSize to reach the
    // limit on distinct names, as Start(3) does.
    ZemvaraSoundManager& Start(int tableSize = 613)
    {
        mManager = std::make_unique<ZemvaraSoundManager>();
        // The trailing slash is added here because the temporary path comes without one.
        mManager->SetSoundFolder((mDir.Path().string() + "/").c_str());
        // The second argument asks for 3D sound; with false, IsThreeD stays false and the rolloff
        // setter refuses its value.
        EXPECT_TRUE(mManager->Initialize(nullptr, true, tableSize, 0));
        mManager->SetDistanceFactor(1.0f);
        mManager->SetRolloffFactor(1.0f);
        mManager->SetDopplerFactor(1.0f);
        return *mManager;
    }

    // Needs Start to have been called, since it goes through mManager. The cast relies on the
    // third argument of CreateSound being true, which makes the instance a 3D one. The helper
    // returns a value, so it can use only EXPECT: after a failed creation the caller receives
    // null.
    Sound3DBuffer* Make3D(const char* name, const Vector3& where)
    {
        auto* sound = static_cast<Sound3DBuffer*>(mManager->CreateSound(name, 0, true, false, false));
        EXPECT_NE(sound, nullptr);
        if (sound)
        {
            sound->SetMinDistance(25.0f, true);
            sound->SetMaxDistance(2000.0f, true);
            sound->SetPosition(where, true);
        }
        return sound;
    }

    // Declared before mManager so that it is built first and destroyed last: the manager finds it
    // as its device and must not outlive it.
    LoopbackOutput mOutput{kManagerRate};
    TempDir mDir;
    std::unique_ptr<ZemvaraSoundManager> mManager;
};

TEST_F(SoundManagerTest, InitializeTakesTheFirstGoodDeviceAndSaysSo)
{
    ZemvaraSoundManager& m = Start();
    EXPECT_TRUE(m.IsInitialized());
    EXPECT_TRUE(m.IsDeviceFound());
    EXPECT_TRUE(m.IsThreeD());
    EXPECT_FALSE(m.IsEaxSupported());
    EXPECT_TRUE(Logged("Selecting sound device Loopback output"));
    EXPECT_TRUE(Logged("   driver is openal"));
    EXPECT_TRUE(Logged("Sound plays on Loopback output"));
    EXPECT_TRUE(Logged("EAX Support not available"));
    ASSERT_NE(m.GetCDAudio(), nullptr);
    EXPECT_EQ(m.GetCDAudio()->GetTrackCount(), 0);
    // The default listener looks along positive x with z as its up direction. The test on left and
    // right further down depends on these axes.
    const float front[3] = {m.GetListener()->GetFront().x, m.GetListener()->GetFront().y,
                            m.GetListener()->GetFront().z};
    EXPECT_EQ(front[0], 1.0f);
    EXPECT_EQ(m.GetListener()->GetTop().z, 1.0f);

    // The stored device is opened when enumeration is off; an unknown one
    // falls back to the default device.
    ZemvaraSoundManager second;
    // With enumeration off, Initialize goes by mDeviceGuid. This one matches no device, so the
    // open fails and logs an error code, yet Initialize still returns true by way of the default
    // device.
    second.mEnumerateDevices = false;
    second.mDeviceGuid = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_TRUE(second.Initialize(nullptr, false, 17, 0));
    EXPECT_TRUE(Logged("   error code is "));
    EXPECT_FALSE(second.IsThreeD());
    // This manager was started without 3D, so even a value inside the range is refused.
    EXPECT_FALSE(second.SetRolloffFactor(1.0f));
}

// Before Initialize every call here must fail quietly: creation gives null, playing and setting
// give false, and Update simply returns.
TEST_F(SoundManagerTest, NothingHappensBeforeInitialize)
{
    ZemvaraSoundManager m;
    EXPECT_EQ(m.CreateSound("tone.wav", 0, false, false, false), nullptr);
    EXPECT_FALSE(m.PlayNamed("tone.wav", 100.0f, false));
    EXPECT_FALSE(m.Play(nullptr, 100.0f, false));
    m.Update(0.1f, true);
    EXPECT_FALSE(m.SetDopplerFactor(1.0f));
}

// Follows the pool of instances behind one name. CreateSound reserves what it returns, and the
// instance becomes free again only when Update reaps it after playing or ReleaseSound gives it
// back.
TEST_F(SoundManagerTest, IdleInstancesAreHandedOutAgain)
{
    ZemvaraSoundManager& m = Start();
    EXPECT_EQ(m.CreateSound("", 0, false, false, false), nullptr);
    EXPECT_EQ(m.CreateSound("missing.wav", 0, false, false, false), nullptr);
    SoundBuffer* a = m.CreateSound("boom.wav", 0, false, false, false);
    SoundBuffer* b = m.CreateSound("boom.wav", 0, false, false, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetName(), "boom.wav");
    ASSERT_TRUE(m.Play(a, 100.0f, false));
    EXPECT_EQ(m.GetPlaying2D().size(), 1u);
    // Still playing: not handed out.
    SoundBuffer* c = m.CreateSound("Boom.WAV", 0, false, false, false);
    EXPECT_NE(c, a);
    // b was never played, yet it is not handed out either, because creating it already reserved
    // it.
    EXPECT_NE(c, b);
    // 0.15 seconds is longer than the 0.1 second tone, so a has reached its end when Update looks
    // at it.
    mOutput.RenderSeconds(0.15);
    m.Update(0.15f, false);
    EXPECT_TRUE(m.GetPlaying2D().empty());
    // The same list whatever the letter case; the reaped instance comes back.
    EXPECT_EQ(m.CreateSound("BOOM.wav", 0, false, false, false), a);
    // A 3D request never gets a plain instance, nor one without the flags.
    m.ReleaseSound(b);
    SoundBuffer* threeD = m.CreateSound("boom.wav", 0, true, false, false);
    ASSERT_NE(threeD, nullptr);
    EXPECT_TRUE(threeD->Is3D());
    // b is free at this point but was made without the frequency control flag, so the request gets
    // a new instance. The plain request on the next line then receives b.
    EXPECT_NE(m.CreateSound("boom.wav", DSBCAPS_CTRLFREQUENCY, false, false, false), b);
    EXPECT_EQ(m.CreateSound("boom.wav", 0, false, false, false), b);
    // Five instances exist by now: a, b, c, the 3D one and the one with frequency control. That
    // makes 5 * 4410 = 22050 bytes; the requests answered with a and b added nothing.
    EXPECT_EQ(m.GetLoadedSoundBytes(false), 5 * static_cast<int64_t>(kManagerRate * 2 / 10));
}

// Voices go to the nearest sounds, and what happens to a loser depends on whether it loops: a
// looping sound waits for a voice, a one-shot is given up and freed.
TEST_F(SoundManagerTest, NearerSoundTakesTheFarthestVoiceAndTheLooperComesBack)
{
    ZemvaraSoundManager& m = Start();
    m.mMaxVoices = 16;
    std::vector<Sound3DBuffer*> sounds;
    for (int i = 0; i < 16; ++i)
    {
        // The sixteen sounds sit at distances 10, 20 and so on up to 160, which fills all sixteen
        // voices and leaves the last one as the first to lose its voice.
        sounds.push_back(Make3D("loop.wav", Vector3(10.0f * (i + 1), 0.0f, 0.0f)));
        ASSERT_TRUE(m.Play(sounds.back(), 100.0f, true));
    }
    // Play only queues a 3D sound. The voices are handed out in the next Update, which is why each
    // change below is followed by one.
    EXPECT_EQ(m.GetWaitingVoices().size(), 16u);
    m.Update(0.02f, false);
    EXPECT_EQ(m.GetActiveVoices().size(), 16u);
    EXPECT_TRUE(m.GetWaitingVoices().empty());
    Sound3DBuffer* farthest = sounds.back();
    EXPECT_TRUE(farthest->IsPlaying());

    Sound3DBuffer* near = Make3D("loop.wav", Vector3(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(m.Play(near, 100.0f, true));
    m.Update(0.02f, false);
    EXPECT_EQ(m.GetActiveVoices().size(), 16u);
    // The active list is ordered by distance, so the sound at 5 stands before the one at 10.
    EXPECT_EQ(m.GetActiveVoices().front(), near);
    EXPECT_TRUE(near->IsPlaying());
    EXPECT_FALSE(farthest->IsPlaying());
    ASSERT_EQ(m.GetWaitingVoices().size(), 1u);
    EXPECT_EQ(m.GetWaitingVoices().front(), farthest);

    // The intruder moves away: the displaced looper gets its voice back.
    near->SetPosition(Vector3(900.0f, 0.0f, 0.0f), true);
    m.Update(0.02f, false);
    EXPECT_TRUE(farthest->IsPlaying());
    EXPECT_FALSE(near->IsPlaying());
    EXPECT_EQ(m.GetWaitingVoices().front(), near);

    // A one-shot that does not win a voice is dropped without a sound.
    Sound3DBuffer* oneShot = Make3D("boom.wav", Vector3(950.0f, 0.0f, 0.0f));
    // Play still succeeds, because the sound is only queued here. At 950 it loses to the sixteen
    // nearer loops in the Update that follows.
    ASSERT_TRUE(m.Play(oneShot, 100.0f, false));
    m.Update(0.02f, false);
    EXPECT_FALSE(oneShot->IsPlaying());
    EXPECT_EQ(std::count(m.GetWaitingVoices().begin(), m.GetWaitingVoices().end(), oneShot), 0);
    EXPECT_FALSE(oneShot->mInUse);
}

// Compares the manager's choice with one worked out separately, for a listener that moves along a
// row of twenty loops spaced 50 apart.
TEST_F(SoundManagerTest, SixteenNearestOfTwentyLoopsFollowTheListener)
{
    ZemvaraSoundManager& m = Start();
    m.mMaxVoices = 16;
    std::vector<Sound3DBuffer*> sounds;
    for (int i = 0; i < 20; ++i)
    {
        sounds.push_back(Make3D("loop.wav", Vector3(50.0f * i, 0.0f, 0.0f)));
        ASSERT_TRUE(m.Play(sounds.back(), 100.0f, true));
    }
    // Which sounds should have a voice for a listener at x.
    auto expectNearest = [&](float x) {
        std::vector<std::pair<float, int>> order;
        for (int i = 0; i < 20; ++i)
        {
            float d = std::fabs(50.0f * i - x);
            if (d <= m.mAudibleDistance)
                order.push_back({d, i});
        }
        std::sort(order.begin(), order.end());
        order.resize(std::min<size_t>(order.size(), 16));
        std::set<int> want;
        for (auto& [d, i] : order)
            want.insert(i);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(sounds[i]->IsPlaying(), want.count(i) == 1) << "sound " << i << " listener at " << x;
        EXPECT_EQ(m.GetActiveVoices().size(), want.size());
    };
    for (float x : {0.0f, 300.0f, 950.0f, 700.0f})
    {
        m.SetListenerPosition(Vector3(x, 0.0f, 0.0f));
        m.Update(0.02f, false);
        expectNearest(x);
    }
    // Skips a short stretch before measuring, so that the changeover between voices does not count
    // in the level.
    mOutput.RenderSeconds(0.05);
    EXPECT_GT(Rms(mOutput.RenderSeconds(0.1), 0), 0.01);

    // Far away every sound falls silent; each waits for its way back.
    m.SetListenerPosition(Vector3(5000.0f, 0.0f, 0.0f));
    m.Update(0.02f, false);
    EXPECT_TRUE(m.GetActiveVoices().empty());
    EXPECT_EQ(m.GetWaitingVoices().size(), 20u);
    mOutput.RenderSeconds(0.05);
    EXPECT_EQ(soundtest::Peak(mOutput.RenderSeconds(0.1)), 0.0);
    m.SetListenerPosition(Vector3(1900.0f, 0.0f, 0.0f));
    m.Update(0.02f, false);
    expectNearest(1900.0f);
    EXPECT_TRUE(sounds[19]->IsPlaying());
    m.SetListenerPosition(Vector3(0.0f, 0.0f, 0.0f));
    m.Update(0.02f, false);
    expectNearest(0.0f);
}

// With x ahead and z up, positive y lies to the left and negative y to the right. Channel 1 is the
// right one and must be more than twice as loud as channel 0.
TEST_F(SoundManagerTest, ListenerFacingXHearsNegativeYOnTheRight)
{
    ZemvaraSoundManager& m = Start();
    m.SetListenerPosition(Vector3(0.0f, 0.0f, 0.0f));
    m.SetListenerOrientation(Transform());
    Sound3DBuffer* sound = Make3D("tone.wav", Vector3(0.0f, -10.0f, 0.0f));
    ASSERT_TRUE(m.Play(sound, 100.0f, true));
    m.Update(0.01f, false);
    mOutput.RenderSeconds(0.02);
    auto out = mOutput.RenderSeconds(0.2);
    EXPECT_GT(Rms(out, 1), 2.0 * Rms(out, 0));
}

// Rolloff accepts 10 but neither 11 nor a negative value, and Doppler accepts 0 but not 10.5. The
// distance factor is checked with one ordinary value.
TEST_F(SoundManagerTest, ListenerFactorsAreRangeChecked)
{
    ZemvaraSoundManager& m = Start();
    EXPECT_FALSE(m.SetRolloffFactor(11.0f));
    EXPECT_TRUE(m.SetRolloffFactor(10.0f));
    EXPECT_FALSE(m.SetRolloffFactor(-0.5f));
    EXPECT_FALSE(m.SetDopplerFactor(10.5f));
    EXPECT_TRUE(m.SetDopplerFactor(0.0f));
    EXPECT_TRUE(m.SetDistanceFactor(3.28f));
}

// Streams live in a fixed set of slots, and a name holds one slot at most, whatever its letter
// case. The replaced stream object remains valid to call, so a caller with an old pointer gets
// false from Play.
TEST_F(SoundManagerTest, NewStreamOfTheSameNameReplacesTheOldOneSafely)
{
    ZemvaraSoundManager& m = Start();
    SoundBuffer* first = m.CreateSound("tone.wav", 0, false, true, false);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Play(100.0f, false));
    EXPECT_EQ(m.GetStreamSlot(0), first);
    SoundBuffer* second = m.CreateSound("TONE.wav", 0, false, true, false);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The caller still holding the first stream holds a stopped, empty one.
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_FALSE(first->Play(100.0f, false));
    EXPECT_TRUE(first->Stop() || !first->IsPlaying());
    EXPECT_TRUE(second->Play(100.0f, false));
    // Counts the occupied slots over the whole range, to show that the second stream took over the
    // first one's place and did not fill another.
    int slots = 0;
    for (int i = 0; i < SoundManager::kStreamSlots; ++i)
        slots += m.GetStreamSlot(i) != nullptr;
    EXPECT_EQ(slots, 1);
    m.DeleteStreamedSounds();
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_FALSE(second->Play(100.0f, false));
}

// Five playing streams fill the slots and none of them is cut off for a sixth. Stopping one is
// enough to make its slot available, so the new stream lands in slot 2.
TEST_F(SoundManagerTest, SixthStreamTakesTheSlotOfAFinishedOneOrIsRefused)
{
    ZemvaraSoundManager& m = Start();
    std::vector<SoundBuffer*> streams;
    for (int i = 0; i < 5; ++i)
    {
        std::string name = "s" + std::to_string(i) + ".wav";
        WriteTone(name, 1.0);
        streams.push_back(m.CreateSound(name.c_str(), 0, false, true, false));
        ASSERT_NE(streams.back(), nullptr);
        ASSERT_TRUE(streams.back()->Play(100.0f, false));
    }
    WriteTone("s5.wav", 1.0);
    EXPECT_EQ(m.CreateSound("s5.wav", 0, false, true, false), nullptr);
    EXPECT_TRUE(Logged("cannot stream s5.wav"));
    streams[2]->Stop();
    SoundBuffer* sixth = m.CreateSound("s5.wav", 0, false, true, false);
    ASSERT_NE(sixth, nullptr);
    EXPECT_EQ(m.GetStreamSlot(2), sixth);
    EXPECT_FALSE(streams[2]->IsPlaying());
}

// In this mode sounds are released only when the budget is exceeded and they are old enough, with
// at most three going per check.
TEST_F(SoundManagerTest, BudgetReleasesOldSoundsThreeAtATime)
{
    ZemvaraSoundManager& m = Start();
    m.mMemoryMode = SoundManager::kMemoryBudgetRelease;
    // Low enough that the test's sounds stay over budget throughout, so that only age, the limit
    // of three and mReleasable decide what goes.
    m.mMemoryBudget = 1;
    m.mSoundsOnCd = false;
    std::vector<SoundBuffer*> sounds;
    for (int i = 0; i < 5; ++i)
    {
        std::string name = "m" + std::to_string(i) + ".wav";
        WriteTone(name, 0.1);
        sounds.push_back(m.CreateSound(name.c_str(), 0, false, false, false));
        ASSERT_NE(sounds.back(), nullptr);
    }
    SoundBuffer* keep = sounds[0];
    // Shields the first sound from being released. It is the one that remains at the end, however
    // far over budget the manager still is.
    keep->mReleasable = false;
    const int64_t size = kManagerRate * 2 / 10;
    EXPECT_EQ(m.GetMemoryUsed(), 5 * size);
    m.Update(10.0f, true);  // not old enough yet
    EXPECT_EQ(m.GetMemoryUsed(), 5 * size);
    // The sounds have now aged 16 seconds in all. One check releases three of the five, which
    // leaves 2 * 4410 = 8820 bytes.
    m.Update(6.0f, true);
    EXPECT_EQ(m.GetMemoryUsed(), 2 * size);
    // Long enough for another check. Two sounds remain and one of them is shielded, so just one
    // more is released.
    m.Update(0.6f, true);
    EXPECT_EQ(m.GetMemoryUsed(), size);
    EXPECT_FALSE(keep->IsDataReleased());
    EXPECT_EQ(m.GetLoadedSoundBytes(false), size);
    // With true the sum includes released sounds, which keep their size: five times 4410 here,
    // while only one of them is in memory.
    EXPECT_EQ(m.GetLoadedSoundBytes(true), 5 * size);
    // Played again, a released sound counts again.
    ASSERT_TRUE(m.Play(sounds[3], 100.0f, false));
    EXPECT_EQ(m.GetMemoryUsed(), 2 * size);
}

// A released sound played again takes the samples of an instance of it
// still in memory instead of reading the file; with none left it needs the
// file.
TEST_F(SoundManagerTest, AReleasedSoundPlaysAgainFromACopyInMemory)
{
    ZemvaraSoundManager& m = Start();
    for (const bool threeD : {false, true})
    {
        const char* name = threeD ? "boom.wav" : "tone.wav";
        SoundBuffer* held = m.CreateSound(name, 0, threeD, false, false);
        SoundBuffer* released = m.CreateSound(name, 0, threeD, false, false);
        ASSERT_NE(held, nullptr);
        ASSERT_NE(released, nullptr);
        ASSERT_NE(held, released);
        // Passing false leaves no temporary copy behind, so once the file is removed the other
        // instance is the only source of samples.
        ASSERT_TRUE(released->Unload(false));
        const int64_t before = m.GetMemoryUsed();
        std::filesystem::remove(mDir.Path() / name);
        if (threeD)
            static_cast<Sound3DBuffer*>(released)->SetPosition(Vector3(10.0f, 0.0f, 0.0f), true);
        ASSERT_TRUE(m.Play(released, 100.0f, false)) << name;
        if (threeD)
            m.Update(0.0f, false);  // a 3D sound waits for a voice
        EXPECT_TRUE(released->IsPlaying()) << name;
        EXPECT_FALSE(released->IsDataReleased()) << name;
        EXPECT_EQ(released->GetSize(), held->GetSize()) << name;
        // The refilled instance is counted at its full size, on top of the one it took its samples
        // from.
        EXPECT_EQ(m.GetMemoryUsed(), before + released->GetSize()) << name;
        mOutput.RenderSeconds(0.02);
        EXPECT_GT(Rms(mOutput.RenderSeconds(0.05), 0), 0.01) << name;
        // Together with the two stretches above this makes 1.07 seconds, which is past the end of
        // even the one-second tone. The Update then reaps it, so both instances are idle when they
        // are unloaded.
        mOutput.RenderSeconds(1.0);
        m.Update(1.0f, false);

        // Both released and the file gone: nothing to play from.
        ASSERT_TRUE(held->Unload(false));
        ASSERT_TRUE(released->Unload(false));
        // A 3D sound is queued and fails when it is given a voice.
        const bool started = m.Play(held, 100.0f, false);
        if (threeD)
            m.Update(0.0f, false);
        else
            EXPECT_FALSE(started) << name;
        EXPECT_FALSE(held->IsPlaying()) << name;
        EXPECT_TRUE(held->IsDataReleased()) << name;
    }
}

TEST_F(SoundManagerTest, IdleSoundsAreReleasedWithACopyForSoundsFromTheCd)
{
    ZemvaraSoundManager& m = Start();
    m.mMemoryMode = SoundManager::kMemoryIdleRelease;
    SoundBuffer* sound = m.CreateSound("tone.wav", 0, false, false, false);
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(m.Play(sound, 100.0f, false));
    // Plays past the end of the one-second tone, so that the sound can become idle.
    mOutput.RenderSeconds(1.05);
    // Idle time grows by a frame's time at each check, twice a second.
    for (int i = 0; i < 40 && !sound->IsDataReleased(); ++i)
        m.Update(0.5f, true);
    ASSERT_TRUE(sound->IsDataReleased());
    // A temporary path shows that a copy was written before the memory was given back.
    EXPECT_NE(sound->GetTempPath()[0], '\0');
    EXPECT_EQ(m.GetMemoryUsed(), 0);
}

// The table size limits distinct names, not instances: three names fill it and the fourth is
// refused, while a fourth request under a known name still succeeds.
TEST_F(SoundManagerTest, FullNameTableRefusesNewNames)
{
    ZemvaraSoundManager& m = Start(3);
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        WriteTone(name, 0.05);
    EXPECT_NE(m.CreateSound("a.wav", 0, false, false, true), nullptr);
    EXPECT_NE(m.CreateSound("b.wav", 0, false, false, true), nullptr);
    EXPECT_NE(m.CreateSound("c.wav", 0, false, false, true), nullptr);
    EXPECT_EQ(m.CreateSound("d.wav", 0, false, false, true), nullptr);
    EXPECT_TRUE(Logged("sound table full"));
    // Known names still get instances.
    EXPECT_NE(m.CreateSound("A.wav", 0, false, false, true), nullptr);
}

// Names may use either slash and any letter case, but must not lead out of the sound folder. The
// same rule is checked for loaded and for streamed sounds.
TEST_F(SoundManagerTest, NamesStayInsideTheSoundFolder)
{
    ZemvaraSoundManager& m = Start();
    std::filesystem::create_directories(mDir.Path() / "English");
    WriteTone("English/vo.wav", 0.05);
    TempDir other;
    // A real, valid wave file is put at the target, so a null result for its absolute path cannot
    // be explained by a missing or broken file.
    ASSERT_TRUE(fixtures::WriteWaveBytes(other.Path() / "outside.wav",
                                     fixtures::BuildWave(fixtures::WaveLayout{}, fixtures::Constant16(10, 1))));
    EXPECT_NE(m.CreateSound("English\\vo.wav", 0, false, false, false), nullptr);
    EXPECT_NE(m.CreateSound("english/VO.wav", 0, false, true, false), nullptr);
    std::string sibling = other.Path().filename().string();
    std::string up = "..\\" + sibling + "\\outside.wav";
    // From English the first step up reaches the sound folder and the second leaves it, so looking
    // only at the start of the name would not catch this one.
    std::string deeper = "English\\..\\..\\" + sibling + "\\outside.wav";
    std::string absolute = (other.Path() / "outside.wav").string();
    for (const std::string& name : {up, deeper, std::string("C:\\outside.wav"), absolute})
    {
        EXPECT_EQ(m.CreateSound(name.c_str(), 0, false, false, false), nullptr) << name;
        EXPECT_EQ(m.CreateSound(name.c_str(), 0, false, true, false), nullptr) << name;
    }
    EXPECT_TRUE(Logged("refusing sound name outside the sound folder"));
}

// Without a sound device that opens, the game runs on the silent output,
// logs that sound is off and names no device it did not open; the sound
// libraries' own messages about the failed device stay off the terminal.
TEST(SoundWithoutDevice, StartsOnTheSilentOutputAndSaysSo)
{
    // The check runs in a program of its own, because the driver settings are passed through the
    // environment and the messages of the sound libraries have to be caught at its output.
    std::string program = std::string(BRANNOCH_BINARY_DIR) + "/tests/NoSoundDevice_main";
    if (!std::filesystem::exists(program))
        GTEST_SKIP() << program << " is not built";
    TempDir dir;
    // An ALSA set-up without a single device: its default cannot be opened,
    // whatever the machine has.
    std::ofstream(dir.Path() / "alsa.conf").close();
    struct Case
    {
        const char* what;
        std::string environment;
    };
    const Case cases[] = {
        {"no back end", "ALSOFT_DRIVERS=no-such-backend"},
        {"ALSA without a device", "ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH='" + dir.File("alsa.conf") + "'"},
    };
    for (const Case& c : cases)
    {
        // Removing ALSOFT_LOGLEVEL keeps a setting in the tester's own shell from turning on
        // library messages. Error output is joined to the normal output, since the pipe carries
        // only the latter.
        std::string command = "env -u ALSOFT_LOGLEVEL " + c.environment + " '" + program + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr) << c.what;
        std::string output;
        char piece[4096];
        // Reads until the program closes its end. Emptying the pipe before pclose also keeps a
        // talkative program from blocking on a full one.
        for (size_t got; (got = std::fread(piece, 1, sizeof(piece), pipe)) > 0;)
            output.append(piece, got);
        // Zero means that the program ran to a normal end with success, so a crash or an error
        // exit fails here, with the output shown.
        EXPECT_EQ(pclose(pipe), 0) << c.what << "\n" << output;
        EXPECT_NE(output.find("Sound is off: no sound device is open"), std::string::npos) << c.what << "\n" << output;
        for (const char* unwanted : {"Selecting sound device", "ALSA lib", "AL lib"})
            EXPECT_EQ(output.find(unwanted), std::string::npos) << c.what << ": " << unwanted << "\n" << output;
    }
}

// Covers the hash range, the lookup of what was inserted, and what happens when names collide or
// the table is full.
TEST(SoundNameTable, HashStaysInTheTableForAnyBytes)
{
    SoundNameTable table(613);
    // The bytes above 127 matter where char is signed: four FF bytes would sum to -4, and 4 * -4 =
    // -16 would leave a negative remainder and so an index outside the table.
    const char* names[] = {"boom.wav", "\xE9t\xE9.wav", "\xFF\xFF\xFF\xFF", "a", "english\\vo_ack1.wav"};
    for (const char* name : names)
    {
        int h = table.Hash(name);
        EXPECT_GE(h, 0) << name;
        EXPECT_LT(h, 613) << name;
        int index = table.Insert(name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(table.Find(name), index);
    }
    // (length x sum) modulo the size, as documented.
    EXPECT_EQ(table.Hash("ab"), (2 * ('a' + 'b')) % 613);
    EXPECT_EQ(table.Find("unknown"), -1);
    // Colliding names probe onwards and wrap round.
    SoundNameTable small(2);
    EXPECT_GE(small.Insert("ab"), 0);
    EXPECT_GE(small.Insert("ba"), 0);
    EXPECT_EQ(small.Insert("xy"), -1);
    EXPECT_NE(small.Find("ab"), small.Find("ba"));
}

TEST_F(SoundManagerTest, ABusySoundIsCopiedFromTheOneInMemoryNotReadAgain)
{
    ZemvaraSoundManager& m = Start();
    Sound3DBuffer* first = Make3D("boom.wav", Vector3(10.0f, 0.0f, 0.0f));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(m.Play(first, 30.0f, false));
    // Gone from the disk: a second instance can only come from memory.
    std::filesystem::remove(mDir.Path() / "boom.wav");
    SoundBuffer* second = m.CreateSound("BOOM.wav", 0, true, false, true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->Is3D());
    EXPECT_TRUE(second->mInUse);
    EXPECT_FALSE(second->IsDataReleased());
    EXPECT_EQ(second->GetSize(), first->GetSize());
    EXPECT_EQ(second->GetName(), "boom.wav");
    // Both instances are counted in full, even though the second was made from the first one's
    // data.
    EXPECT_EQ(m.GetMemoryUsed(), 2 * static_cast<int64_t>(first->GetSize()));
    // It starts at full volume, not at the level of the one it copies.
    LONG level = -1;
    ASSERT_NE(second->GetBuffer(), nullptr);
    ASSERT_TRUE(SUCCEEDED(second->GetBuffer()->GetVolume(&level)));
    EXPECT_EQ(level, DSBVOLUME_MAX);
    static_cast<Sound3DBuffer*>(second)->SetPosition(Vector3(0.0f, 10.0f, 0.0f), true);
    ASSERT_TRUE(m.Play(second, 100.0f, false));
    EXPECT_TRUE(second->IsPlaying());
    // A plain instance cannot share a 3D one's buffer and the file is gone.
    EXPECT_EQ(m.CreateSound("boom.wav", 0, false, false, false), nullptr);

    // An instance whose data was given back is no source either.
    SoundBuffer* tone = m.CreateSound("tone.wav", 0, false, false, false);
    ASSERT_NE(tone, nullptr);
    ASSERT_TRUE(tone->Unload(false));
    std::filesystem::remove(mDir.Path() / "tone.wav");
    EXPECT_EQ(m.CreateSound("tone.wav", 0, false, false, false), nullptr);

    // Finished, the two are handed out again before any new one is made.
    mOutput.RenderSeconds(0.15);
    m.Update(0.15f, false);
    SoundBuffer* again = m.CreateSound("boom.wav", 0, true, false, true);
    EXPECT_TRUE(again == first || again == second);
}

// A sound the data lacks is named in the log once, however often it is
// played or made; a file that is there but no sound gets its
// own line, once too.
TEST_F(SoundManagerTest, AMissingSoundIsLoggedOnceByName)
{
    ZemvaraSoundManager& m = Start();
    {
        std::ofstream bad(mDir.Path() / "broken.wav", std::ios::binary);
        bad << "not a sound";
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(m.PlayNamed("absent.wav", 100.0f, false));
        // The other letter case and the 3D request must count as the same missing sound, or a
        // second line would appear.
        EXPECT_EQ(m.CreateSound("Absent.wav", 0, true, false, false), nullptr);
        EXPECT_EQ(m.CreateSound("broken.wav", 0, false, false, false), nullptr);
        m.Update(0.1f, false);
    }
    EXPECT_EQ(CountLoggedLines("SoundManager: no sound file "), 1);
    EXPECT_EQ(CountLoggedLines("absent.wav: it is not played"), 1);
    EXPECT_EQ(CountLoggedLines("SoundManager: cannot load the sound "), 1);
    EXPECT_EQ(CountLoggedLines("broken.wav: it is not played"), 1);
    // Sounds that are there say nothing.
    EXPECT_TRUE(m.PlayNamed("boom.wav", 100.0f, false));
    EXPECT_EQ(CountLoggedLines("boom.wav"), 0);
}

// PlayNamed hands out no pointer, so the test takes the instance from the playing list. The
// pointer stays usable after the sound is reaped, because the manager keeps the instance for the
// next request.
TEST_F(SoundManagerTest, PlayNamedPlaysOnceAndReapsTheInstance)
{
    ZemvaraSoundManager& m = Start();
    EXPECT_FALSE(m.PlayNamed("missing.wav", 100.0f, false));
    ASSERT_TRUE(m.PlayNamed("boom.wav", 80.0f, false));
    ASSERT_EQ(m.GetPlaying2D().size(), 1u);
    SoundBuffer* sound = m.GetPlaying2D().front();
    EXPECT_FLOAT_EQ(sound->GetVolume(), 80.0f);
    mOutput.RenderSeconds(0.15);
    m.Update(0.15f, false);
    EXPECT_TRUE(m.GetPlaying2D().empty());
    EXPECT_FALSE(sound->mInUse);
}

// PlayVoice takes its level from the 2D volume option, and returns false for a null, empty or
// missing name as well as for a voice that is still playing.
TEST_F(SoundManagerTest, VoiceIsSkippedWhileACopyOfItPlays)
{
    ZemvaraSoundManager& m = Start();
    m.Set2DSoundVolume(70.0f);
    EXPECT_FALSE(m.PlayVoice(nullptr));
    EXPECT_FALSE(m.PlayVoice(""));
    EXPECT_FALSE(m.PlayVoice("missing.wav"));
    ASSERT_TRUE(m.PlayVoice("boom.wav"));
    ASSERT_EQ(m.GetPlaying2D().size(), 1u);
    EXPECT_FLOAT_EQ(m.GetPlaying2D().front()->GetVolume(), 70.0f);
    // The same file in any letter case is skipped while it plays; another
    // file is not.
    EXPECT_FALSE(m.PlayVoice("BOOM.wav"));
    EXPECT_EQ(m.GetPlaying2D().size(), 1u);
    EXPECT_TRUE(m.PlayVoice("tone.wav"));
    EXPECT_EQ(m.GetPlaying2D().size(), 2u);
    // Once it has finished, it plays again.
    mOutput.RenderSeconds(0.15);
    m.Update(0.15f, false);
    EXPECT_TRUE(m.PlayVoice("boom.wav"));
}

// The ambient loop starts at once, while the other sounds wait for a timer that runs only in an
// unpaused battle. Volumes are scaled by the 2D option: 50 at an option of 80 gives 40, and 50 at
// 20 gives 10.
TEST_F(SoundManagerTest, EnvironmentalSoundsFollowTheMissionTimer)
{
    ZemvaraSoundManager& m = Start();
    EnvironmentSoundSettings env;
    env.ambientName = "amb.wav";
    env.ambientVolume = 50.0f;
    env.soundName[0] = "e1.wav";
    env.soundName[1] = "e2.wav";
    env.soundVolume[0] = 100.0f;
    env.soundVolume[1] = 100.0f;
    env.interval = 1.0f;
    // With no spread the interval is exactly one second, so the timer values can be compared.
    // Which of the two sounds is chosen stays random, and the test accepts either.
    env.spread = 0.0f;
    m.SetEnvironment(env);
    m.Set2DSoundVolume(80.0f);
    SoundRandom().Seed(7);
    m.StartEnvironmentalSounds();
    ASSERT_NE(m.GetAmbientSound(), nullptr);
    EXPECT_TRUE(m.GetAmbientSound()->IsPlaying());
    EXPECT_TRUE(m.GetAmbientSound()->GetLoop());
    EXPECT_FLOAT_EQ(m.GetAmbientSound()->GetVolume(), 40.0f);
    EXPECT_FLOAT_EQ(m.GetEnvironmentTimer(), 1.0f);

    // Outside a battle, and while it is paused, nothing counts down.
    m.Update(2.0f, false);
    EXPECT_FLOAT_EQ(m.GetEnvironmentTimer(), 1.0f);
    m.SetBattleState(true, true);
    m.Update(2.0f, false);
    EXPECT_FLOAT_EQ(m.GetEnvironmentTimer(), 1.0f);

    m.SetBattleState(true, false);
    m.Update(0.6f, false);
    // The one entry is the ambient loop: 0.4 seconds are still left on the timer.
    EXPECT_EQ(m.GetPlaying2D().size(), 1u);
    // The timer passes zero after 1.2 seconds in total. One sound starts, at the front of the
    // list, and the timer begins again at the full interval without deducting the 0.2 seconds it
    // overran.
    m.Update(0.6f, false);
    ASSERT_EQ(m.GetPlaying2D().size(), 2u);
    const String& name = m.GetPlaying2D().front()->GetName();
    EXPECT_TRUE(name == "environmental\\e1.wav" || name == "environmental\\e2.wav");
    EXPECT_FLOAT_EQ(m.GetPlaying2D().front()->GetVolume(), 80.0f);
    EXPECT_FLOAT_EQ(m.GetEnvironmentTimer(), 1.0f);

    // The ambient volume follows the option every frame.
    m.Set2DSoundVolume(20.0f);
    m.Update(0.01f, false);
    EXPECT_FLOAT_EQ(m.GetAmbientSound()->GetVolume(), 10.0f);

    // Deleting every sound forgets the ambient loop too.
    m.DeleteAllSounds();
    EXPECT_EQ(m.GetAmbientSound(), nullptr);
    // Checks that an Update with the ambient sound gone does not touch the deleted instance.
    m.Update(0.5f, false);
    EXPECT_TRUE(Logged("Deleting sound "));
    EXPECT_TRUE(Logged("-- name environmental\\amb.wav"));
}

TEST_F(SoundManagerTest, StartUpDeletesNothingOfAnybodyElse)
{
    // Point the system's temporary folder at a folder of the test's own.
    RemoveSoundTempFolder();
    TempDir tmp;
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the text that getenv returned. Afterwards old serves
    // only to tell whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    std::filesystem::create_directories(tmp.Path() / "TEMP");
    ASSERT_TRUE(fixtures::WriteWaveBytes(tmp.Path() / "other.TMP", {1, 2, 3}));
    ASSERT_TRUE(fixtures::WriteWaveBytes(tmp.Path() / "TEMP" / "other.TMP", {1, 2, 3}));
    {
        ZemvaraSoundManager& m = Start();
        SoundBuffer* sound = m.CreateSound("tone.wav", 0, false, false, false);
        ASSERT_NE(sound, nullptr);
        // Passing true writes the samples to a temporary file, which brings the manager's folder
        // into being.
        ASSERT_TRUE(sound->Unload(true));
        std::string folder = GetSoundTempFolder();
        EXPECT_EQ(std::filesystem::path(folder).parent_path(), tmp.Path());
        EXPECT_TRUE(std::filesystem::exists(sound->GetTempPath()));
        // Destroying the manager must remove its own folder, while the two files that stand in for
        // those of other programs stay where they are.
        mManager.reset();
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
    EXPECT_TRUE(std::filesystem::exists(tmp.Path() / "other.TMP"));
    EXPECT_TRUE(std::filesystem::exists(tmp.Path() / "TEMP" / "other.TMP"));
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// Releases a sound in each state it can be in: queued for a voice, playing with a voice, and
// playing as a plain 2D sound. Each time it must leave its list and become free for reuse.
TEST_F(SoundManagerTest, ReleaseSoundStopsAndFreesTheInstance)
{
    ZemvaraSoundManager& m = Start();
    m.mMaxVoices = 4;
    Sound3DBuffer* waiting = Make3D("loop.wav", Vector3(10.0f, 0.0f, 0.0f));
    ASSERT_TRUE(m.Play(waiting, 100.0f, true));
    m.ReleaseSound(waiting);
    EXPECT_TRUE(m.GetWaitingVoices().empty());
    EXPECT_FALSE(waiting->mInUse);

    Sound3DBuffer* active = Make3D("loop.wav", Vector3(10.0f, 0.0f, 0.0f));
    ASSERT_TRUE(m.Play(active, 100.0f, true));
    m.Update(0.01f, false);
    ASSERT_TRUE(active->IsPlaying());
    m.ReleaseSound(active);
    EXPECT_FALSE(active->IsPlaying());
    EXPECT_TRUE(m.GetActiveVoices().empty());
    EXPECT_FALSE(active->mInUse);

    SoundBuffer* plain = m.CreateSound("loop.wav", 0, false, false, false);
    ASSERT_TRUE(m.Play(plain, 100.0f, true));
    m.ReleaseSound(plain);
    EXPECT_FALSE(plain->IsPlaying());
    EXPECT_TRUE(m.GetPlaying2D().empty());
    // Releasing null has to be harmless.
    m.ReleaseSound(nullptr);
}
}
