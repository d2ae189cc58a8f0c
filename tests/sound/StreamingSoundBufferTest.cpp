/*
 * Plays generated wave files through a StreamingSoundBuffer and checks what comes out: when it
 * stops, which samples are heard, where silence begins and what the ring buffer holds. In the
 * StreamTest cases the output advances only when a test renders, while the stream's worker refills
 * the ring on its own thread, so the tests alternate Render and WaitForWorker to keep the two in
 * step. The last test uses an output that mixes in real time and ends streams at varying moments.
 * The output mode is chosen before the device is created, and each stream is gone before its
 * device is released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "fixtures/WaveWriter.h"
#include "sound/SoundTestSupport.h"
#include "sound/StreamingSoundBuffer.h"

namespace
{
using soundtest::LoopbackOutput;
using soundtest::TempDir;

// Serves as both the default file rate and the output rate, so one rendered frame stands for one
// frame of the file and positions in the two can be compared directly.
constexpr int kStreamRate = 22050;
// 3 s of 16-bit mono at 22050 Hz in 16 chunks.
constexpr int kChunkBytes = 8268;
constexpr int kChunkFrames = kChunkBytes / 2;
// 3 s are 132300 bytes; a sixteenth is 8268.75, cut to 8268, so the ring is 132288 bytes, 12 short
// of 3 s.
constexpr int kRingBytes = 16 * kChunkBytes;

// Members are built before SetUp runs, so mOutput has already chosen the loopback when the device
// is created. TearDown releases the device before mOutput's destructor puts the automatic mode
// back.
class StreamTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(DirectSoundCreate(nullptr, &mDs, nullptr), DS_OK); }
    void TearDown() override
    {
        // Still null if DirectSoundCreate failed, since TearDown runs after a failed assertion in
        // SetUp too.
        if (mDs)
            mDs->Release();
    }

    std::string Write(const char* name, const std::vector<uint8_t>& samples, uint16_t bits = 16,
                      uint16_t channels = 1, uint32_t rate = kStreamRate)
    {
        fixtures::WaveLayout layout;
        layout.sampleRate = rate;
        layout.bitsPerSample = bits;
        layout.channels = channels;
        // EXPECT, not ASSERT: ASSERT returns without a value, which a function returning a string
        // cannot do.
        EXPECT_TRUE(fixtures::WriteWaveFile(mDir.Path() / name, layout, samples));
        return mDir.File(name);
    }

    // Waits until the worker has refilled after the cursor passed the given
    // number of chunks, or the stream has stopped.
    static void WaitForWorker(StreamingSoundBuffer& stream, int chunksPassed)
    {
        // The count starts with the whole ring that Play fills, then grows by one chunk per
        // refill. After one chunk has passed, a mono 16-bit stream must reach 132288 + 8268 =
        // 140556 bytes.
        int64_t expected = kRingBytes + static_cast<int64_t>(chunksPassed) * stream.GetChunkBytes();
        // A generous limit that turns a stuck worker into a failure instead of a hang.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The IsPlaying test is needed because a stream that has stopped refills no more and might
        // not reach the expected count.
        while (stream.GetRefilledBytes() < expected && stream.IsPlaying())
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "worker did not refill";
            std::this_thread::yield();
        }
    }

    // Renders chunk by chunk, letting the worker keep up, until the stream
    // stops or maxChunks have been rendered; returns the left channel.
    std::vector<float> RenderStream(StreamingSoundBuffer& stream, int maxChunks, int* chunksUntilStop)
    {
        std::vector<float> left;
        *chunksUntilStop = -1;
        for (int k = 1; k <= maxChunks; ++k)
        {
            // One block equals one chunk of a 22050 Hz mono 16-bit stream, so after k blocks the
            // cursor has passed k chunks, which is the count WaitForWorker gets.
            auto block = mOutput.Render(kChunkFrames);
            for (size_t i = 0; i < block.size(); i += 2)
                left.push_back(block[i]);
            // Rendering runs much faster than real time. Without this wait it could overtake the
            // worker and play ring data that has not been replaced yet.
            WaitForWorker(stream, k);
            if (!stream.IsPlaying())
            {
                *chunksUntilStop = k;
                break;
            }
        }
        return left;
    }

    LoopbackOutput mOutput{kStreamRate};
    TempDir mDir;
    IDirectSound* mDs = nullptr;
};

TEST_F(StreamTest, TenSecondRampStreamsWithoutGapsAndStopsOnTime)
{
    auto ramp = fixtures::Ramp16(kStreamRate, 10.0);
    const int dataFrames = static_cast<int>(ramp.size() / 2);
    Write("ramp.wav", ramp);
    StreamingSoundBuffer stream;
    // The folder is given apart from the name here, with its closing slash; the other tests pass a
    // full path and a null folder.
    ASSERT_TRUE(stream.Load("ramp.wav", (mDir.Path().string() + "/").c_str(), mDs, false, 0));
    ASSERT_TRUE(stream.Play(100.0f, false));
    EXPECT_EQ(stream.GetChunkBytes(), kChunkBytes);
    EXPECT_EQ(stream.GetBufferBytes(), kRingBytes);

    int chunks = 0;
    // The data needs 220500 / 4134 = 53.3 chunks, so 70 leaves room to see a late stop, while a
    // stream that goes on leaves chunks at -1.
    auto left = RenderStream(stream, 70, &chunks);
    ASSERT_GT(chunks, 0) << "the stream never stopped";
    EXPECT_TRUE(stream.IsFinished());
    // It stops within a chunk after the data, having played all of it.
    int stoppedAt = chunks * kChunkFrames;
    EXPECT_GE(stoppedAt, dataFrames);
    // Together the two bounds allow only 54 chunks: 54 x 4134 = 223236 frames lies between 220500
    // and 224890, while 53 chunks fall short and 55 overshoot.
    EXPECT_LE(stoppedAt, dataFrames + kChunkFrames + 256);
    EXPECT_EQ(GetAudioUnderrunCount(), 0);

    // Every step of the ramp is there: the same difference between
    // neighbours, except where the 16-bit ramp wraps round. The last 128
    // samples are silenced on purpose.
    std::vector<float> steps;
    for (int i = 1000; i < 2000; ++i)
        steps.push_back(left[i + 1] - left[i]);
    // The median gives the normal step even if a wrap or a few bad samples fall within these 1000
    // differences.
    std::nth_element(steps.begin(), steps.begin() + 500, steps.end());
    float step = steps[500];
    ASSERT_GT(step, 0.0f);
    int gaps = 0;
    for (int i = 64; i + 1 < dataFrames - 128; ++i)
    {
        float d = left[i + 1] - left[i];
        // A wrap falls by almost the full 16-bit range, about 65535 steps for a ramp rising by
        // one, so 60000 tells it from ordinary errors.
        bool wrap = d < -60000.0f * step;
        // A repeated sample gives a difference of 0 and a skipped one gives two steps; both miss
        // the normal step by more than a quarter.
        if (!wrap && std::fabs(d - step) > 0.25f * step)
            ++gaps;
    }
    EXPECT_EQ(gaps, 0);
    // Silence after the data.
    float tail = 0.0f;
    for (size_t i = static_cast<size_t>(dataFrames) + 16; i < left.size(); ++i)
        tail = std::max(tail, std::fabs(left[i]));
    EXPECT_EQ(tail, 0.0f);
}

TEST_F(StreamTest, FileShorterThanAChunkIsPaddedAndFinishesAfterItsLength)
{
    // 1000 frames at 8000 are about 0.24 of full scale, so the 0.1 checked below is clearly sound.
    // They fill less than a quarter of the first chunk.
    Write("short.wav", fixtures::Constant16(1000, 8000));
    StreamingSoundBuffer stream;
    ASSERT_TRUE(stream.Load(mDir.File("short.wav").c_str(), nullptr, mDs, false, 0));
    ASSERT_TRUE(stream.Play(100.0f, false));
    auto first = mOutput.Render(kChunkFrames);
    WaitForWorker(stream, 1);
    EXPECT_TRUE(stream.IsFinished());
    // The block is interleaved stereo, so frame 500 is at index 2 * 500. Silence is checked from
    // frame 1010, ten frames past the data.
    EXPECT_GT(std::fabs(first[2 * 500]), 0.1f);
    float after = 0.0f;
    for (size_t i = 2 * 1010; i < first.size(); ++i)
        after = std::max(after, std::fabs(first[i]));
    EXPECT_EQ(after, 0.0f);
    mOutput.Render(kChunkFrames);
    WaitForWorker(stream, 2);
    // IsFinished is already true after the first chunk, but the worker may stop the buffer a
    // little later, so this waits for the stop itself.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stream.IsPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(stream.IsPlaying());
}

TEST_F(StreamTest, DataChunkLongerThanTheFilePlaysSilenceForTheRest)
{
    // One second claimed, 1000 frames held.
    fixtures::WaveLayout layout;
    layout.sampleRate = kStreamRate;
    layout.overrideDataSize = true;
    layout.dataSize = kStreamRate * 2;
    ASSERT_TRUE(fixtures::WriteWaveFile(mDir.Path() / "claims.wav", layout, fixtures::Constant16(1000, 8000)));
    StreamingSoundBuffer stream;
    ASSERT_TRUE(stream.Load(mDir.File("claims.wav").c_str(), nullptr, mDs, false, 0));
    ASSERT_TRUE(stream.Play(100.0f, false));
    EXPECT_EQ(stream.GetSize(), kStreamRate * 2);
    int chunks = 0;
    // 44100 claimed bytes are 5.3 chunks, so the bounds below accept 5 to 7. The -1 of a stream
    // that did not stop fails the lower bound.
    auto left = RenderStream(stream, 20, &chunks);
    // It lasts as long as the chunk says, less the last chunk at most.
    EXPECT_GE(chunks * kChunkBytes, kStreamRate * 2 - kChunkBytes);
    EXPECT_LE(chunks, kStreamRate * 2 / kChunkBytes + 2);
    EXPECT_GT(std::fabs(left[500]), 0.1f);
    float after = 0.0f;
    for (size_t i = 1010; i < left.size(); ++i)
        after = std::max(after, std::fabs(left[i]));
    EXPECT_EQ(after, 0.0f);

    // As a signed 32-bit count this is -16. Load still succeeds; the refusal comes from Play.
    layout.dataSize = 0xFFFFFFF0;
    ASSERT_TRUE(fixtures::WriteWaveFile(mDir.Path() / "negative.wav", layout, fixtures::Constant16(1000, 8000)));
    StreamingSoundBuffer negative;
    ASSERT_TRUE(negative.Load(mDir.File("negative.wav").c_str(), nullptr, mDs, false, 0));
    EXPECT_FALSE(negative.Play(100.0f, false));
}

TEST_F(StreamTest, SilenceIs0x80For8BitAndZeroFor16Bit)
{
    struct Case
    {
        uint16_t bits;
        uint8_t silence;
    };
    for (Case c : {Case{8, 0x80}, Case{16, 0x00}})
    {
        // 600 bytes are 600 frames at 8 bits and 300 at 16, so the same byte offsets serve both
        // cases.
        std::vector<uint8_t> samples(600, 0x11);
        Write("s.wav", samples, c.bits, 1, 11025);
        StreamingSoundBuffer stream;
        ASSERT_TRUE(stream.Load(mDir.File("s.wav").c_str(), nullptr, mDs, false, 0));
        ASSERT_TRUE(stream.Play(100.0f, false));
        IDirectSoundBuffer* ring = stream.GetBuffer();
        ASSERT_NE(ring, nullptr);
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0;
        DWORD n2 = 0;
        // Nothing has been rendered, so the cursor has not moved and the ring still holds Play's
        // first fill. Locking all of it from offset 0 gives one piece, in p1.
        ASSERT_EQ(ring->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* bytes = static_cast<uint8_t*>(p1);
        EXPECT_EQ(bytes[0], 0x11);
        // The first fill keeps the data right up to its last byte; the silencing of the last 256
        // bytes is tested for a refill in LastBytesReadAreSilencedAtTheEnd.
        EXPECT_EQ(bytes[599], 0x11);
        // Gathered in one flag, so a wrong fill gives one failure rather than one for each byte.
        bool silent = true;
        for (DWORD i = 600; i < n1; ++i)
            silent = silent && bytes[i] == c.silence;
        EXPECT_TRUE(silent) << c.bits << "-bit";
        ring->Unlock(p1, n1, p2, n2);
        stream.Stop();
    }
}

TEST_F(StreamTest, LastBytesReadAreSilencedAtTheEnd)
{
    // One ring of data and 1000 bytes more: the first refill reads 1000
    // bytes, of which the last 256 become silence like the rest.
    Write("tail.wav", fixtures::Constant16((kRingBytes + 1000) / 2, 1000));
    StreamingSoundBuffer stream;
    ASSERT_TRUE(stream.Load(mDir.File("tail.wav").c_str(), nullptr, mDs, false, 0));
    ASSERT_TRUE(stream.Play(100.0f, false));
    mOutput.Render(kChunkFrames);
    // Once the cursor has left the first chunk, the worker writes the next data over it, so the
    // 1000 extra bytes land at offset 0 of the ring.
    WaitForWorker(stream, 1);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    ASSERT_EQ(stream.GetBuffer()->Lock(0, kChunkBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    auto* bytes = static_cast<uint8_t*>(p1);
    int data = 0;
    int silence = 0;
    for (int i = 0; i < kChunkBytes; i += 2)
    {
        // Joins the two bytes in little-endian order, as the wave data stores them.
        int16_t v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (i < 1000 - 256)
            data += v == 1000;
        else
            silence += v == 0;
    }
    stream.GetBuffer()->Unlock(p1, n1, p2, n2);
    // 744 bytes of sound make 372 samples and the other 7524 bytes make 3762 silent ones, together
    // the 4134 of the chunk. The value 1000 cannot be mistaken for silence.
    EXPECT_EQ(data, (1000 - 256) / 2);
    EXPECT_EQ(silence, (kChunkBytes - (1000 - 256)) / 2);
}

TEST_F(StreamTest, SecondPlayWhilePlayingChangesNothing)
{
    Write("long.wav", fixtures::SineWave16(kStreamRate, 4.0, 300.0, 0.5));
    StreamingSoundBuffer stream;
    ASSERT_TRUE(stream.Load(mDir.File("long.wav").c_str(), nullptr, mDs, false, 0));
    ASSERT_TRUE(stream.Play(100.0f, false));
    mOutput.Render(kChunkFrames / 2);
    DWORD before = 0;
    stream.GetBuffer()->GetCurrentPosition(&before, nullptr);
    EXPECT_TRUE(stream.Play(20.0f, false));
    DWORD after = 0;
    stream.GetBuffer()->GetCurrentPosition(&after, nullptr);
    // The cursor moves only while rendering, so the two positions must match exactly. A restart
    // would have put it back to 0, and the check below rules out that both were 0.
    EXPECT_EQ(before, after);
    EXPECT_GT(after, 0u);
    // The 20 given to the second Play is ignored as well.
    EXPECT_FLOAT_EQ(stream.GetVolume(), 100.0f);
}

TEST_F(StreamTest, LoopingStreamStartsItsDataOver)
{
    Write("loop.wav", fixtures::SineWave16(kStreamRate, 3.5, 300.0, 0.5));
    StreamingSoundBuffer stream;
    ASSERT_TRUE(stream.Load(mDir.File("loop.wav").c_str(), nullptr, mDs, false, 0));
    ASSERT_TRUE(stream.Play(100.0f, true));
    int chunks = 0;
    // 40 chunks are 165360 frames, so the 3.5 s of data run out twice, at 3.5 s and 7 s.
    auto left = RenderStream(stream, 40, &chunks);  // 7.5 s
    EXPECT_EQ(chunks, -1);
    EXPECT_TRUE(stream.IsPlaying());
    // The last second runs from 6.5 s to 7.5 s, across the second restart. Rms steps by two, so on
    // this single channel it measures every other sample.
    EXPECT_GT(soundtest::Rms(std::vector<float>(left.end() - kStreamRate, left.end()), 0), 0.05);
}

TEST_F(StreamTest, MissingOrEmptyFileDoesNotPlay)
{
    StreamingSoundBuffer missing;
    // Load reports success even for a file that does not exist; only Play finds out.
    ASSERT_TRUE(missing.Load(mDir.File("missing.wav").c_str(), nullptr, mDs, false, 0));
    EXPECT_FALSE(missing.Play(100.0f, false));
    EXPECT_FALSE(missing.IsPlaying());

    Write("empty.wav", {});
    StreamingSoundBuffer empty;
    ASSERT_TRUE(empty.Load(mDir.File("empty.wav").c_str(), nullptr, mDs, false, 0));
    // Looping is asked for on purpose: with no data there is nothing to repeat, so Play must
    // refuse rather than loop over silence.
    EXPECT_FALSE(empty.Play(100.0f, true));
}

TEST_F(StreamTest, ChunksAreWholeSampleFrames)
{
    // Two 16-bit channels make frames of 4 bytes. A chunk ending inside a frame would split a
    // sample pair between two refills.
    Write("stereo.wav", fixtures::SineWave16(kStreamRate, 0.5, 300.0, 0.5, 2), 16, 2);
    StreamingSoundBuffer stream;
    ASSERT_TRUE(stream.Load(mDir.File("stereo.wav").c_str(), nullptr, mDs, false, 0));
    ASSERT_TRUE(stream.Play(100.0f, false));
    // 3 x 22050 x 4 / 16 = 16537.5, rounded up to a multiple of 4.
    EXPECT_EQ(stream.GetChunkBytes(), 16540);
    EXPECT_EQ(stream.GetBufferBytes(), 16 * 16540);
}

// Stop, Reset and deletion in the middle of a stream, with the silent output
// mixing in real time on its own thread: the worker is always waited for
// (run under ThreadSanitizer to see the races that are not there).
TEST(StreamThreads, StopResetAndDeleteMidStreamAreClean)
{
    // Set before the device is created, as the mode applies to devices opened afterwards.
    SetAudioOutputMode(AudioOutputMode::Silent, 22050);
    TempDir dir;
    fixtures::WaveLayout layout;
    layout.sampleRate = kStreamRate;
    ASSERT_TRUE(fixtures::WriteWaveFile(dir.Path() / "s.wav", layout, fixtures::SineWave16(kStreamRate, 5.0, 300.0, 0.5)));
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    for (int round = 0; round < 6; ++round)
    {
        auto stream = std::make_unique<StreamingSoundBuffer>();
        ASSERT_TRUE(stream->Load(dir.File("s.wav").c_str(), nullptr, ds, false, 0));
        ASSERT_TRUE(stream->Play(100.0f, false));
        // Waits of 5, 12, 19, 26, 33 and 40 ms meet the threads at different moments. Each of the
        // three endings below runs twice, and the 5 s file is still far from its end.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        switch (round % 3)
        {
        case 0:
            EXPECT_TRUE(stream->Stop());
            EXPECT_FALSE(stream->IsPlaying());
            // A stopped stream must start again, so that Reset then meets a running worker for the
            // second time in the stream's life.
            EXPECT_TRUE(stream->Play(100.0f, false));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            stream->Reset();
            break;
        case 1:
            stream->Reset();
            EXPECT_FALSE(stream->IsPlaying());
            break;
        default:
            break;  // deleted while playing
        }
        // Deletes the stream while its device still exists; in the default case it is still
        // playing.
        stream.reset();
    }
    ds->Release();
    SetAudioOutputMode(AudioOutputMode::Automatic);
}
}
