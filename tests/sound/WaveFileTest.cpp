/*
 * Checks WaveFile against files built byte by byte, files it wrote itself and files made by an
 * outside tool. OpenRead returns the size of the sample data in bytes, or -1 for a file it
 * refuses, and Read then delivers at most that much. Most cases build a layout, change one
 * property and compare that result. The rest cover the exact bytes written, chunks to skip, data
 * shorter than declared, and Copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixtures/WaveWriter.h"
#include "sound/SoundTestSupport.h"
#include "sound/WaveFile.h"

namespace
{
using fixtures::WaveLayout;
using soundtest::TempDir;

// Neighbouring bytes differ by 7, modulo 256: 1, 8, 15 and so on. As 7 is odd, the pattern repeats
// only after 256 bytes, so shifted or lost data shows up in a comparison.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 1)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(first + i * 7);
    return v;
}

std::vector<uint8_t> ReadAll(WaveFile& file, int32_t size)
{
    // Asks for 16 bytes more than expected. A Read that ran past the data into what follows would
    // return a longer vector and fail the comparison.
    std::vector<uint8_t> data(static_cast<size_t>(size) + 16);
    int32_t got = file.Read(data.data(), static_cast<int32_t>(data.size()));
    // An error of -1 becomes an empty vector instead of a huge size.
    data.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return data;
}

TEST(WaveFile, WrittenFileReadsBack)
{
    TempDir dir;
    // The fields agree with each other: 2 channels of 16 bits make 4-byte frames, and 11025 x 4 =
    // 44100 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 11025, 44100, 4, 16, 0};
    auto samples = Bytes(1001 * 4);
    {
        WaveFile out;
        ASSERT_EQ(out.OpenWrite(dir.File("a.wav").c_str(), &format), 0);
        // A file open for writing refuses reads, just as one open for reading refuses writes
        // further down.
        EXPECT_EQ(out.Read(samples.data(), 4), -1);
        EXPECT_EQ(out.Write(samples.data(), 1000), 1000);
        // Two writes, 1000 and 3004 bytes, must join without a gap and add up in the stored size.
        EXPECT_EQ(out.Write(samples.data() + 1000, static_cast<int32_t>(samples.size() - 1000)),
                  static_cast<int32_t>(samples.size() - 1000));
        EXPECT_TRUE(out.Close());
    }
    WaveFile in;
    WAVEFORMATEX read{};
    // A leftover value that OpenRead has to overwrite: a plain PCM file must report 0 here.
    read.cbSize = 99;
    ASSERT_EQ(in.OpenRead(dir.File("a.wav").c_str(), &read), static_cast<int32_t>(samples.size()));
    EXPECT_EQ(read.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(read.nChannels, 2);
    EXPECT_EQ(read.nSamplesPerSec, 11025u);
    EXPECT_EQ(read.nAvgBytesPerSec, 44100u);
    EXPECT_EQ(read.nBlockAlign, 4);
    EXPECT_EQ(read.wBitsPerSample, 16);
    EXPECT_EQ(read.cbSize, 0);
    EXPECT_EQ(in.Write(samples.data(), 4), -1);
    EXPECT_EQ(ReadAll(in, static_cast<int32_t>(samples.size())), samples);
    // The end of the data reads as 0, not as the -1 of an error.
    EXPECT_EQ(in.Read(samples.data(), 10), 0);
    // A second open on an open file is refused.
    EXPECT_EQ(in.OpenRead(dir.File("a.wav").c_str(), &read), -1);
    // Also shows that the refused second open left the first file usable.
    ASSERT_TRUE(in.RewindData());
    uint8_t first[4];
    EXPECT_EQ(in.Read(first, 4), 4);
    EXPECT_EQ(first[0], samples[0]);
    EXPECT_TRUE(in.Close());
}

TEST(WaveFile, OddSizedDataIsPaddedAndTheSizesAreExact)
{
    TempDir dir;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    auto samples = Bytes(7);
    WaveFile out;
    ASSERT_EQ(out.OpenWrite(dir.File("odd.wav").c_str(), &format), 0);
    ASSERT_EQ(out.Write(samples.data(), 7), 7);
    ASSERT_TRUE(out.Close());
    std::ifstream raw(dir.File("odd.wav"), std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // A 44-byte header, 7 bytes of samples and one pad byte, as RIFF chunks start at even offsets.
    ASSERT_EQ(file.size(), 44u + 8u);
    // The RIFF size leaves out its own 8-byte header but counts the pad byte: 52 - 8 = 44.
    EXPECT_EQ(file[4] | (file[5] << 8), 44 - 8 + 8);
    // The data chunk's size field, by contrast, gives the 7 real bytes without the padding.
    EXPECT_EQ(file[40], 7);
    EXPECT_EQ(file[51], 0);
}

TEST(WaveFile, ExtraChunksAreSkipped)
{
    TempDir dir;
    WaveLayout layout;
    layout.fmtChunkSize = 18;  // with the extra-size field
    // 27 is an odd length, which RIFF pads to 28, so a reader stepping by the bare size would look
    // for the next chunk one byte too early.
    layout.extraChunks = {{"LIST", Bytes(27)}, {"fact", Bytes(4)}};
    auto samples = Bytes(200);
    ASSERT_TRUE(fixtures::WriteWaveFile(dir.Path() / "list.wav", layout, samples));
    WaveFile in;
    WAVEFORMATEX format{};
    ASSERT_EQ(in.OpenRead(dir.File("list.wav").c_str(), &format), 200);
    EXPECT_EQ(ReadAll(in, 200), samples);
}

TEST(WaveFile, RefusesFormatsThatCannotBePlayed)
{
    TempDir dir;
    struct Case
    {
        const char* what;
        WaveLayout layout;
        int32_t expected;
    };
    // Starts from the default layout and applies one case's changes, so each row states only what
    // sets it apart.
    auto layout = [](auto change) {
        WaveLayout l;
        change(l);
        return l;
    };
    const Case cases[] = {
        {"plain", layout([](WaveLayout&) {}), 400},
        {"fmt of 14 bytes", layout([](WaveLayout& l) { l.fmtChunkSize = 14; }), -1},
        {"block align 0", layout([](WaveLayout& l) { l.blockAlign = 0xFFFF; }), -1},
        {"byte rate 0", layout([](WaveLayout& l) { l.avgBytesPerSec = 1; }), -1},
        {"24-bit", layout([](WaveLayout& l) { l.bitsPerSample = 24; }), -1},
        {"three channels", layout([](WaveLayout& l) { l.channels = 3; }), -1},
        {"no channels", layout([](WaveLayout& l) { l.channels = 0; l.blockAlign = 2; l.avgBytesPerSec = 44100; }), -1},
        {"compressed", layout([](WaveLayout& l) { l.formatTag = 2; }), -1},
        {"rate 0", layout([](WaveLayout& l) { l.sampleRate = 0; l.avgBytesPerSec = 2; }), -1},
        // The chunk's own size counts, even past the end of the file.
        {"data size beyond the file",
         layout([](WaveLayout& l) {
             // Only 400 bytes are stored, yet OpenRead must report the declared 44100.
             l.overrideDataSize = true;
             l.dataSize = 44100;
         }),
         44100},
        {"data size negative as a count",
         layout([](WaveLayout& l) {
             l.overrideDataSize = true;
             // Read as a signed 32-bit number this is -16.
             l.dataSize = 0xFFFFFFF0;
         }),
         -1},
        {"data size above the cap",
         layout([](WaveLayout& l) {
             l.overrideDataSize = true;
             // Still positive as a signed number, 2147483632, so only the upper limit on the data
             // size can refuse it.
             l.dataSize = 0x7FFFFFF0;
         }),
         -1},
        {"odd data size", layout([](WaveLayout& l) {
             l.overrideDataSize = true;
             // Cut down to 398, a whole number of 16-bit samples, so no half sample is left at the
             // end.
             l.dataSize = 399;
         }),
         398},
    };
    auto samples = Bytes(400);
    for (const Case& c : cases)
    {
        auto file = dir.Path() / "case.wav";
        WaveLayout l = c.layout;
        // 0xFFFF is a marker of this table, not a value meant for the file: it picks out the case
        // that needs a real 0 written.
        if (l.blockAlign == 0xFFFF)
        {
            l.blockAlign = 0;
            // Written as 0 in the file: the fixture fills a 0 with the right
            // value, so patch the bytes.
            auto bytes = fixtures::BuildWave(l, samples);
            // The block align field: the format block starts at byte 20 and the field lies 12
            // bytes into it.
            bytes[32] = 0;
            bytes[33] = 0;
            ASSERT_TRUE(fixtures::WriteWaveBytes(file, bytes));
        }
        else
            ASSERT_TRUE(fixtures::WriteWaveFile(file, l, samples));
        WaveFile in;
        WAVEFORMATEX format{};
        EXPECT_EQ(in.OpenRead(file.string().c_str(), &format), c.expected) << c.what;
    }
}

TEST(WaveFile, DataChunkLongerThanTheFileReadsShortAndDoesNotCopy)
{
    TempDir dir;
    WaveLayout l;
    l.overrideDataSize = true;
    l.dataSize = 44100;
    auto samples = Bytes(1000);
    ASSERT_TRUE(fixtures::WriteWaveFile(dir.Path() / "short.wav", l, samples));
    WaveFile in;
    WAVEFORMATEX format{};
    ASSERT_EQ(in.OpenRead(dir.File("short.wav").c_str(), &format), 44100);
    std::vector<uint8_t> data(44100);
    // The declared size does not make Read fail: it returns the 1000 bytes that exist, then 0.
    EXPECT_EQ(in.Read(data.data(), 44100), 1000);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), data.begin()));
    EXPECT_EQ(in.Read(data.data(), 44100), 0);
    in.Close();
    // Copy takes the destination first. It reports failure when the source holds less than it
    // declares.
    EXPECT_FALSE(WaveFile::Copy(dir.File("copy.wav").c_str(), dir.File("short.wav").c_str()));
}

TEST(WaveFile, ExtensiblePcmIsPlainPcm)
{
    TempDir dir;
    WaveLayout l;
    l.formatTag = WAVE_FORMAT_EXTENSIBLE;
    l.fmtChunkSize = 40;
    auto bytes = fixtures::BuildWave(l, Bytes(100));
    // The sub-format's first two bytes sit 24 bytes into the format block.
    bytes[20 + 24] = 1;
    bytes[20 + 25] = 0;
    ASSERT_TRUE(fixtures::WriteWaveBytes(dir.Path() / "ext.wav", bytes));
    WaveFile in;
    WAVEFORMATEX format{};
    EXPECT_EQ(in.OpenRead(dir.File("ext.wav").c_str(), &format), 100);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
}

TEST(WaveFile, RefusesBrokenAndHugeFiles)
{
    TempDir dir;
    auto good = fixtures::BuildWave(WaveLayout{}, Bytes(64));
    // An empty file, one with only the RIFF mark, one cut right after the format chunk's 8-byte
    // header, and one cut between the data chunk's name and its size.
    std::vector<std::vector<uint8_t>> broken = {
        {},
        {'R', 'I', 'F', 'F'},
        std::vector<uint8_t>(good.begin(), good.begin() + 20),
        std::vector<uint8_t>(good.begin(), good.begin() + 40),
    };
    auto notWave = good;
    // Byte 8 is the first letter of the WAVE mark, so the file is still RIFF but of another kind.
    notWave[8] = 'X';
    broken.push_back(notWave);
    auto badChunk = good;
    // The four bytes make 0x7FFFFFFF. Adding that to a file position in 32 bits would overflow.
    badChunk[16] = 0xFF;  // fmt chunk size far past the end
    badChunk[17] = 0xFF;
    badChunk[18] = 0xFF;
    badChunk[19] = 0x7F;
    broken.push_back(badChunk);
    for (size_t i = 0; i < broken.size(); ++i)
    {
        ASSERT_TRUE(fixtures::WriteWaveBytes(dir.Path() / "bad.wav", broken[i]));
        WaveFile in;
        WAVEFORMATEX format{};
        EXPECT_EQ(in.OpenRead(dir.File("bad.wav").c_str(), &format), -1) << i;
        in.CloseHandle();
    }
    WaveFile missing;
    WAVEFORMATEX format{};
    EXPECT_EQ(missing.OpenRead(dir.File("missing.wav").c_str(), &format), -1);

    // A data chunk above the cap is refused before anything is read (the
    // file is sparse, so it costs no disk).
    WaveLayout l;
    l.overrideDataSize = true;
    l.dataSize = 0x7FFFFFF0;
    ASSERT_TRUE(fixtures::WriteWaveFile(dir.Path() / "huge.wav", l, Bytes(16)));
    // Makes the file itself larger than the cap, so it cannot be refused merely for being small.
    std::filesystem::resize_file(dir.Path() / "huge.wav", static_cast<uintmax_t>(WaveFile::kMaxDataBytes) + 4096);
    WaveFile huge;
    EXPECT_EQ(huge.OpenRead(dir.File("huge.wav").c_str(), &format), -1);
}

TEST(WaveFile, CopyCopiesEverySample)
{
    TempDir dir;
    WaveLayout l;
    // The source carries a chunk that is not sound, so Copy has to find the samples behind
    // different offsets than in a plain file.
    l.extraChunks = {{"LIST", Bytes(10)}};
    auto samples = Bytes(1000);
    ASSERT_TRUE(fixtures::WriteWaveFile(dir.Path() / "src.wav", l, samples));
    ASSERT_TRUE(WaveFile::Copy(dir.File("dst.wav").c_str(), dir.File("src.wav").c_str()));
    WaveFile in;
    WAVEFORMATEX format{};
    ASSERT_EQ(in.OpenRead(dir.File("dst.wav").c_str(), &format), 1000);
    EXPECT_EQ(ReadAll(in, 1000), samples);

    // A source with no samples counts as a failed copy, like a missing source or a destination
    // folder that does not exist.
    ASSERT_TRUE(fixtures::WriteWaveFile(dir.Path() / "empty.wav", WaveLayout{}, {}));
    EXPECT_FALSE(WaveFile::Copy(dir.File("dst2.wav").c_str(), dir.File("empty.wav").c_str()));
    EXPECT_FALSE(WaveFile::Copy(dir.File("dst3.wav").c_str(), dir.File("missing.wav").c_str()));
    EXPECT_FALSE(WaveFile::Copy(dir.File("no/such/folder/x.wav").c_str(), dir.File("src.wav").c_str()));
}

TEST(WaveFile, ReadsFilesMadeBySox)
{
    if (!soundtest::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    TempDir dir;
    std::string tone = dir.File("tone.wav");
    std::string noise = dir.File("noise.wav");
    // Half a second at 22050 Hz with 2-byte frames is 22050 bytes. The quotes keep the path one
    // word for the shell.
    ASSERT_EQ(std::system(("sox -n -r 22050 -b 16 -c 1 '" + tone + "' synth 0.5 sine 1000").c_str()), 0);
    ASSERT_EQ(std::system(("sox -n -r 11025 -b 8 -c 2 '" + noise + "' synth 0.2 whitenoise").c_str()), 0);
    WaveFile in;
    WAVEFORMATEX format{};
    EXPECT_EQ(in.OpenRead(tone.c_str(), &format), 22050);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.wBitsPerSample, 16);
    // Needed before the same object is used again, because an open file refuses a second open.
    in.Close();
    // 0.2 s at 11025 Hz with two 8-bit channels: 2205 frames of 2 bytes, 4410 in all.
    EXPECT_EQ(in.OpenRead(noise.c_str(), &format), 11025 * 2 / 5);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.wBitsPerSample, 8);
}
}
