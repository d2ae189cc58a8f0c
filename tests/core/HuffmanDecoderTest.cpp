/*
 * Tests the Huffman decoder through its three entry points: memory to vector, stream to stream,
 * and file name to file name. HuffmanWriter builds packed data, either from codes chosen by hand
 * or from codes fitted to the data, and the results are compared with the original bytes. For
 * broken input the expected outcome comes from fixed tables or from HuffmanReferenceDecode, a
 * second decoder that must agree on both success and output. The fixture gives each test its own
 * directory and captures debug output, so that the logged reason for a failure can be checked as
 * well.
 */
#include "core/HuffmanDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/HuffmanReference.h"
#include "tests/fixtures/HuffmanWriter.h"
#include "platform/win32/DebugOutput.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Global because the debug output sink is a plain function with no context argument; SetUp empties
// it for each test.
std::vector<std::string> gLogLines;
void RecordLog(const char* text) { gLogLines.emplace_back(text); }

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Builds a code table indexed by symbol, with codes written as strings of '0' and '1'. An empty
// string means the symbol has no code, and index 256 is the end symbol.
std::vector<std::string> Codes(std::initializer_list<std::pair<int, std::string>> entries)
{
    std::vector<std::string> codes(HuffmanWriter::kSymbols);
    for (const auto& [symbol, code] : entries)
        codes[symbol] = code;
    return codes;
}

struct Decoded
{
    bool mOk;
    Bytes mOutput;
};

// Starts from an empty vector because the decoder appends. Output produced before a failure is
// kept, and the tests for corrupt data rely on that.
Decoded DecodeMemory(const Bytes& packed)
{
    Decoded result;
    result.mOk = HuffmanDecodeMemory(packed.data(), packed.size(), result.mOutput);
    return result;
}

class HuffmanDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests do not find each other's files.
        mDir = fs::temp_directory_path() /
               ("huffman_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mDir);
        gLogLines.clear();
        SetDebugOutputSink(RecordLog);
    }
    void TearDown() override
    {
        // The sink is taken out first, so nothing is recorded once the test is over.
        SetDebugOutputSink(nullptr);
        fs::remove_all(mDir);
    }

    std::string WriteFile(const std::string& name, const Bytes& bytes)
    {
        const fs::path path = mDir / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    static Bytes ReadFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Decodes through the stream interface, as the terrain atlas does.
    Decoded DecodeStreams(const Bytes& packed)
    {
        const std::string in = WriteFile("in.tgz", packed);
        const std::string out = (mDir / "out.tgf").string();
        FILE* input = std::fopen(in.c_str(), "rb");
        FILE* output = std::fopen(out.c_str(), "wb");
        EXPECT_NE(input, nullptr);
        EXPECT_NE(output, nullptr);
        Decoded result;
        result.mOk = HuffmanDecodeFile(input, output);
        // Both streams must be closed before the output is read back, or bytes still in the stdio
        // buffer would be missing.
        std::fclose(input);
        std::fclose(output);
        result.mOutput = ReadFile(out);
        return result;
    }

    fs::path mDir;
};

TEST_F(HuffmanDecoderTest, FourByteExampleDecodesToOneLetter)
{
    // With the codes of the next test, A = 1 and end = 0, the message itself takes two bits; the
    // rest is code table and padding.
    const Bytes packed = {0x01, 0x04, 0x08, 0x08};
    const Decoded memory = DecodeMemory(packed);
    EXPECT_TRUE(memory.mOk);
    EXPECT_EQ(memory.mOutput, ToBytes("A"));
    const Decoded streams = DecodeStreams(packed);
    EXPECT_TRUE(streams.mOk);
    EXPECT_EQ(streams.mOutput, ToBytes("A"));
    // A successful decode logs nothing.
    EXPECT_TRUE(gLogLines.empty());
}

TEST_F(HuffmanDecoderTest, WriterReproducesTheFourByteExample)
{
    HuffmanWriter writer;
    const auto codes = Codes({{'A', "1"}, {256, "0"}});
    writer.WriteListHeader({'A'}, codes);
    writer.WriteData(ToBytes("A"), codes);
    EXPECT_EQ(writer.Bytes(), (Bytes{0x01, 0x04, 0x08, 0x08}));
}

TEST_F(HuffmanDecoderTest, EmptyMaskGivesEmptyOutput)
{
    HuffmanWriter writer;
    // The end symbol is the sole one with a code, so the data consist of that one code.
    const auto codes = Codes({{256, "1"}});
    writer.WriteMaskHeader(codes);
    writer.WriteData({}, codes);
    const Decoded memory = DecodeMemory(writer.Bytes());
    EXPECT_TRUE(memory.mOk);
    EXPECT_TRUE(memory.mOutput.empty());
    const Decoded streams = DecodeStreams(writer.Bytes());
    EXPECT_TRUE(streams.mOk);
    EXPECT_TRUE(streams.mOutput.empty());
}

TEST_F(HuffmanDecoderTest, EmptyInputWritesNothingAndSucceeds)
{
    // Input of no bytes at all counts as an empty message, although it has neither a code table
    // nor an end symbol.
    const Decoded memory = DecodeMemory({});
    EXPECT_TRUE(memory.mOk);
    EXPECT_TRUE(memory.mOutput.empty());
    const Decoded streams = DecodeStreams({});
    EXPECT_TRUE(streams.mOk);
    EXPECT_TRUE(streams.mOutput.empty());
}

TEST_F(HuffmanDecoderTest, CodesUpTo256BitsAreAccepted)
{
    // B's code is 256 bits (wide length field 255), C's 40 bits, both far
    // longer than any lookup table.
    std::string longCode = "1";
    for (int i = 1; i < 256; ++i)
        longCode += (i % 3 == 0) ? '1' : '0';
    std::string middleCode = "1";
    for (int i = 1; i < 40; ++i)
        middleCode += (i % 2 == 0) ? '0' : '1';
    // C's code must not be a prefix of B's, or B could not be told apart from it. They part at the
    // second bit: B starts with 10, C with 11.
    ASSERT_NE(longCode.substr(0, 40), middleCode);
    const auto codes = Codes({{'A', "00"}, {'B', longCode}, {'C', middleCode}, {256, "01"}});

    HuffmanWriter writer;
    writer.WriteListHeader({'A', 'B', 'C'}, codes);
    const Bytes data = ToBytes("BACBCAB");
    writer.WriteData(data, codes);
    EXPECT_EQ(DecodeMemory(writer.Bytes()).mOutput, data);
    EXPECT_TRUE(DecodeMemory(writer.Bytes()).mOk);
    EXPECT_EQ(DecodeStreams(writer.Bytes()).mOutput, data);
}

TEST_F(HuffmanDecoderTest, SymbolListedTwiceHasOneRecord)
{
    const auto codes = Codes({{'A', "10"}, {'B', "11"}, {256, "0"}});
    HuffmanWriter writer;
    // A is named twice but its code is stored once. A decoder that read one record per listed name
    // would take the first data bits for a third record.
    writer.WriteListHeader({'A', 'B', 'A'}, codes);
    writer.WriteData(ToBytes("ABBA"), codes);
    const Decoded decoded = DecodeMemory(writer.Bytes());
    EXPECT_TRUE(decoded.mOk);
    EXPECT_EQ(decoded.mOutput, ToBytes("ABBA"));
}

TEST_F(HuffmanDecoderTest, BitsAfterTheEndSymbolAreIgnored)
{
    const auto codes = Codes({{'A', "01"}, {'B', "1"}, {256, "00"}});
    HuffmanWriter writer;
    writer.WriteListHeader({'A', 'B'}, codes);
    writer.WriteData(ToBytes("BAB"), codes);
    Bytes packed = writer.Bytes();

    // Whatever follows, even bits that would lead nowhere or end mid-code.
    for (const Bytes& tail : {Bytes{}, Bytes{0xFF}, Bytes{0x00, 0x00, 0x00}, Bytes(100000, 0x5A)}) {
        Bytes withTail = packed;
        withTail.insert(withTail.end(), tail.begin(), tail.end());
        EXPECT_EQ(DecodeMemory(withTail).mOutput, ToBytes("BAB"));
        EXPECT_TRUE(DecodeMemory(withTail).mOk);
        EXPECT_TRUE(DecodeStreams(withTail).mOk);
    }
}

TEST_F(HuffmanDecoderTest, EndCodeInTheVeryLastBitsOfTheFile)
{
    // Header and data come to a whole number of bytes; nothing may be
    // needed after the last one.
    for (int extra = 0; extra < 16; ++extra) {
        const auto codes = Codes({{'x', "1"}, {256, "0"}});
        HuffmanWriter writer;
        writer.WriteListHeader({'x'}, codes);
        // Every x adds one bit, so among the 16 lengths tried exactly two fill the last byte
        // completely; the others are skipped below.
        const Bytes data(static_cast<size_t>(extra), 'x');
        writer.WriteData(data, codes);
        if (writer.BitCount() % 8 != 0)
            continue;
        const Decoded decoded = DecodeMemory(writer.Bytes());
        EXPECT_TRUE(decoded.mOk) << extra;
        EXPECT_EQ(decoded.mOutput, data);
    }
}

TEST_F(HuffmanDecoderTest, EncodedDataRoundTrips)
{
    // The fixed seed makes every run use the same data.
    std::mt19937 random(7);
    std::vector<std::pair<std::string, Bytes>> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one byte", {0x00}});
    cases.push_back({"run", Bytes(5000, 0xFF)});
    Bytes all;
    for (int i = 0; i < 256 * 3; ++i)
        all.push_back(static_cast<uint8_t>(i));
    cases.push_back({"every value", all});
    Bytes uniform(300000);
    for (auto& b : uniform)
        b = static_cast<uint8_t>(random());
    cases.push_back({"uniform, larger than the stream chunks", uniform});
    // Geometric counts give codes far longer than the lookup table.
    Bytes skewed;
    // The shift gives 0 for the first four symbols, and | 1 raises that to one occurrence, so all
    // 30 symbols are present. Symbol 5 occurs 3 times, symbol 10 occurs 65 times, and those from
    // 18 on 16385 times.
    for (int symbol = 0; symbol < 30; ++symbol)
        skewed.insert(skewed.end(), size_t{1} << (std::min(symbol, 18)) >> 4 | 1, static_cast<uint8_t>(200 + symbol % 50));
    std::shuffle(skewed.begin(), skewed.end(), random);
    cases.push_back({"skewed", skewed});
    Bytes smooth(70000);
    for (size_t i = 0; i < smooth.size(); ++i)
        smooth[i] = static_cast<uint8_t>(128 + 40 * std::sin(static_cast<double>(i) / 300.0) + random() % 3);
    cases.push_back({"smooth", smooth});

    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        // One set of codes serves both header forms, so a difference between the two passes can
        // come from the header alone.
        const auto codes = HuffmanWriter::BuildCodes(data);
        for (bool maskForm : {true, false}) {
            int present = 0;
            for (int symbol = 0; symbol < 256; ++symbol)
                present += codes[symbol].empty() ? 0 : 1;
            // The list form is tried for 1 to 32 symbols, not counting the end symbol; the mask
            // form covers every case, the empty one included.
            if (!maskForm && (present == 0 || present > 32))
                continue;
            const Bytes packed = HuffmanWriter::Encode(data, codes, maskForm);
            const Decoded memory = DecodeMemory(packed);
            EXPECT_TRUE(memory.mOk);
            EXPECT_EQ(memory.mOutput, data);
            const Decoded streams = DecodeStreams(packed);
            EXPECT_TRUE(streams.mOk);
            EXPECT_EQ(streams.mOutput, data);
        }
    }
    EXPECT_TRUE(gLogLines.empty());
}

TEST_F(HuffmanDecoderTest, MemoryOutputIsAppended)
{
    // Bytes already in the vector must survive in front of the decoded ones.
    Bytes out = ToBytes("xy");
    const Bytes packed = {0x01, 0x04, 0x08, 0x08};
    EXPECT_TRUE(HuffmanDecodeMemory(packed.data(), packed.size(), out));
    EXPECT_EQ(out, ToBytes("xyA"));
}

// One corrupt input with the output and log line it must lead to.
struct BadInput
{
    const char* mName;
    Bytes mPacked;
    Bytes mDecodedBefore; // what comes out before the fault
    // Points into a std::string of the test, which must outlive the table of cases.
    const char* mLogLine;
};

// Writes the header and then dataBits exactly as given. No end symbol is added, so a test can form
// data that break off or follow a path no code has.
Bytes Packed(const std::vector<int>& listed, const std::vector<std::string>& codes, const std::string& dataBits)
{
    HuffmanWriter writer;
    writer.WriteListHeader(listed, codes);
    writer.WriteCode(dataBits);
    return writer.Bytes();
}

TEST_F(HuffmanDecoderTest, CorruptInputsStopWithFailure)
{
    // The four two-bit patterns are used up except for 10, which the missing branch case runs
    // into.
    const auto abCodes = Codes({{'A', "00"}, {'B', "01"}, {256, "11"}});
    Bytes maskOnly;
    {
        HuffmanWriter writer;
        writer.WriteBit(1);
        writer.WriteBits(0, 100); // the mask breaks off
        maskOnly = writer.Bytes();
    }
    Bytes recordCut;
    {
        HuffmanWriter writer;
        writer.WriteListHeader({'A'}, Codes({{'A', std::string(200, '1')}, {256, "0"}}));
        recordCut = writer.Bytes();
        // 20 bytes are 160 bits, fewer than the 200 of A's code, and just the short record of the
        // end symbol follows it.
        recordCut.resize(recordCut.size() - 20); // inside A's long code
    }
    Bytes longCodeCut;
    {
        const auto codes = Codes({{'A', std::string(100, '0')}, {256, "1"}});
        HuffmanWriter writer;
        writer.WriteListHeader({'A'}, codes);
        writer.WriteData(ToBytes("AAA"), codes);
        longCodeCut = writer.Bytes();
        // The data are 3 * 100 + 1 bits and at most 7 bits of padding. Without the last 48 bits,
        // 253 to 260 remain: two whole A's and part of the third.
        longCodeCut.resize(longCodeCut.size() - 6); // inside the third A
    }

    // The lines start with HuffmanDecodeFile even when the input comes from memory; below they are
    // compared right after DecodeMemory.
    const std::string truncatedLine = "HuffmanDecodeFile: the packed data end before the end symbol\n";
    const std::string missingLine = "HuffmanDecodeFile: a code leads to a branch that does not exist\n";
    const std::string headerLine = "HuffmanDecodeFile: the packed data end inside the code table\n";
    const std::vector<BadInput> cases = {
        // "10" leads nowhere: no code starts with 1 then 0.
        {"missing branch", Packed({'A', 'B'}, abCodes, "00" "01" "10"), ToBytes("AB"), missingLine.c_str()},
        // Padding zeros decode as A forever; the input ends before any end code.
        {"no end symbol", Packed({'A', 'B'}, abCodes, "01" "00"), {}, truncatedLine.c_str()},
        {"mask breaks off", maskOnly, {}, headerLine.c_str()},
        {"code record breaks off", recordCut, {}, headerLine.c_str()},
        {"long code breaks off", longCodeCut, ToBytes("AA"), truncatedLine.c_str()},
        {"single form bit", Bytes{0x80}, {}, headerLine.c_str()},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.mName);
        // Emptied for each case, since exactly one line is expected from the memory decode. The
        // line logged by the stream decode that follows is not checked.
        gLogLines.clear();
        const Decoded memory = DecodeMemory(bad.mPacked);
        EXPECT_FALSE(memory.mOk);
        ASSERT_EQ(gLogLines.size(), 1u);
        EXPECT_EQ(gLogLines[0], bad.mLogLine);
        const Decoded streams = DecodeStreams(bad.mPacked);
        EXPECT_FALSE(streams.mOk);
        const HuffmanReferenceResult reference = HuffmanReferenceDecode(bad.mPacked.data(), bad.mPacked.size());
        EXPECT_FALSE(reference.mOk);
        // In this case the number of A's read from the padding depends on how many bits pad the
        // last byte, so its mDecodedBefore is not used and the comparison with the reference below
        // decides.
        if (bad.mName != std::string("no end symbol")) {
            EXPECT_EQ(memory.mOutput, bad.mDecodedBefore);
            EXPECT_EQ(streams.mOutput, bad.mDecodedBefore);
        }
        EXPECT_EQ(memory.mOutput, reference.mOutput);
    }
}

TEST_F(HuffmanDecoderTest, EveryCutOfAFileBeforeItsEndCodeFails)
{
    const Bytes data = ToBytes("terrain heights, terrain heights");
    const Bytes packed = HuffmanWriter::Encode(data);
    // The loop stops one byte short of the full size. Padding fills less than a byte, so even the
    // longest cut loses part of the end code.
    for (size_t size = 0; size < packed.size(); ++size) {
        const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
        const Decoded decoded = DecodeMemory(cut);
        // An empty file is the one short input that counts as done.
        EXPECT_EQ(decoded.mOk, size == 0) << size;
        // What came out before the cut is a true prefix of the data.
        ASSERT_LE(decoded.mOutput.size(), data.size()) << size;
        EXPECT_TRUE(std::equal(decoded.mOutput.begin(), decoded.mOutput.end(), data.begin())) << size;
    }
}

TEST_F(HuffmanDecoderTest, CodesThatAreNotPrefixFree)
{
    struct Case
    {
        const char* mName;
        std::vector<std::string> mCodes;
        // Raw data bits, written as one literal per code: "01" "1" is B followed by the end
        // symbol.
        std::string mDataBits;
        bool mOk;
        std::string mOutput;
    };
    const std::vector<Case> cases = {
        // B passes through A's leaf and turns it into an inner node: A is gone.
        {"later code passes an earlier leaf", Codes({{'A', "0"}, {'B', "01"}, {256, "1"}}), "01" "1", true, "B"},
        {"the lost code leads nowhere", Codes({{'A', "0"}, {'B', "01"}, {256, "1"}}), "00", false, ""},
        // B ends on A's inner node and makes it a leaf: A is unreachable.
        {"later code ends on an inner node", Codes({{'A', "01"}, {'B', "0"}, {256, "1"}}), "0" "0" "1", true, "BB"},
        // Equal codes: the later symbol wins.
        {"equal codes", Codes({{'A', "0"}, {'B', "0"}, {256, "1"}}), "0" "1", true, "B"},
        // The end code is a prefix of A's; the end symbol comes last and wins.
        {"end code over a leaf", Codes({{'A', "11"}, {256, "1"}}), "1", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<int> listed;
        // Symbols are listed in ascending order, so A's record comes before B's. The cases depend
        // on this, because a later code overrides an earlier one. The end symbol is not listed;
        // its code is written from the table.
        for (int symbol = 0; symbol < 256; ++symbol)
            if (!c.mCodes[symbol].empty())
                listed.push_back(symbol);
        const Bytes packed = Packed(listed, c.mCodes, c.mDataBits);
        const Decoded decoded = DecodeMemory(packed);
        EXPECT_EQ(decoded.mOk, c.mOk);
        EXPECT_EQ(decoded.mOutput, ToBytes(c.mOutput));
        // The reference has to follow the same override rules, or the comparison on damaged files
        // would report false differences.
        const HuffmanReferenceResult reference = HuffmanReferenceDecode(packed.data(), packed.size());
        EXPECT_EQ(reference.mOk, c.mOk);
        EXPECT_EQ(reference.mOutput, ToBytes(c.mOutput));
    }
}

TEST_F(HuffmanDecoderTest, AgreesWithTheReferenceOnDamagedFiles)
{
    // Valid files with a few bytes changed or cut, and plain noise: the
    // table-driven decoder gives the reference's result and bytes.
    std::mt19937 random(12345);
    std::vector<Bytes> seeds;
    seeds.push_back(HuffmanWriter::Encode(ToBytes("AAAABBBCCD, a few more words of text")));
    Bytes wide(2000);
    for (auto& b : wide)
        b = static_cast<uint8_t>(random() % 200);
    seeds.push_back(HuffmanWriter::Encode(wide));
    Bytes skewed;
    // The counts double every two symbols, from 1 up to 2048, which gives codes of widely
    // differing lengths.
    for (int symbol = 0; symbol < 24; ++symbol)
        skewed.insert(skewed.end(), size_t{1} << (symbol / 2), static_cast<uint8_t>(symbol));
    seeds.push_back(HuffmanWriter::Encode(skewed));

    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes input;
        // Every tenth round is plain noise of 0 to 63 bytes; the other rounds damage one of the
        // three valid files in turn.
        if (round % 10 == 9) {
            input.resize(random() % 64);
            for (auto& b : input)
                b = static_cast<uint8_t>(random());
        } else {
            input = seeds[static_cast<size_t>(round) % seeds.size()];
            const int edits = 1 + static_cast<int>(random() % 4);
            // A cut at position 0 empties the input. The loop must then end, since the next
            // remainder would divide by zero.
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const size_t at = random() % input.size();
                switch (random() % 3) {
                case 0: input[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
                case 1: input[at] = static_cast<uint8_t>(random()); break;
                default: input.resize(at); break;
                }
            }
        }
        const Decoded decoded = DecodeMemory(input);
        const HuffmanReferenceResult reference = HuffmanReferenceDecode(input.data(), input.size());
        // Damage may also leave a file that decodes without error, so success is compared with the
        // reference instead of being ruled out.
        ASSERT_EQ(decoded.mOk, reference.mOk) << "round " << round;
        ASSERT_EQ(decoded.mOutput, reference.mOutput) << "round " << round;
        failures += decoded.mOk ? 0 : 1;
    }
    // The damage must actually reach the failure paths.
    EXPECT_GT(failures, 100);
}

TEST_F(HuffmanDecoderTest, StreamsAgreeWithMemoryAroundReadChunkBoundaries)
{
    // The stream reader takes its input in 64 KB pieces: damage and cuts
    // near the piece boundaries give the same result as in memory.
    std::mt19937 random(5);
    Bytes data(400000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(100 + 50 * std::sin(static_cast<double>(i) / 700.0) + random() % 9);
    const Bytes packed = HuffmanWriter::Encode(data);
    // More than three read pieces, so the furthest position touched, 131080, lies well before the
    // end of the packed data.
    ASSERT_GT(packed.size(), size_t{3} * 65536);

    std::vector<Bytes> inputs;
    for (size_t boundary : {size_t{65536}, size_t{2} * 65536}) {
        // Five positions around each boundary, from 8 bytes before to 8 after. Each adds two
        // inputs, first the cut one and then the one with a flipped bit.
        for (size_t at = boundary - 8; at <= boundary + 8; at += 4) {
            Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(at));
            inputs.push_back(cut);
            Bytes flipped = packed;
            flipped[at] ^= 0x10;
            inputs.push_back(flipped);
        }
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Decoded memory = DecodeMemory(inputs[i]);
        const Decoded streams = DecodeStreams(inputs[i]);
        EXPECT_EQ(streams.mOk, memory.mOk) << i;
        EXPECT_EQ(streams.mOutput, memory.mOutput) << i;
        // Even indices are the cuts, which have lost the end symbol and must fail. A flipped bit
        // may still decode to something, so there just the agreement counts.
        if (i % 2 == 0) {
            EXPECT_FALSE(memory.mOk) << i;
        }
    }
}

TEST_F(HuffmanDecoderTest, UnreadableOrUnwritableStreams)
{
    const Bytes packed = HuffmanWriter::Encode(ToBytes("some bytes"));
    const std::string in = WriteFile("in.tgz", packed);
    // Created empty so that it can be opened for reading; writing to a stream opened that way
    // fails.
    const std::string out = WriteFile("out.tgf", {});
    FILE* input = std::fopen(in.c_str(), "rb");
    FILE* readOnly = std::fopen(out.c_str(), "rb");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(HuffmanDecodeFile(input, readOnly));
    std::fclose(readOnly);
    // A null stream is reported as failure too.
    EXPECT_FALSE(HuffmanDecodeFile(input, nullptr));
    EXPECT_FALSE(HuffmanDecodeFile(nullptr, nullptr));
    std::fclose(input);
    ASSERT_FALSE(gLogLines.empty());
    // The first line belongs to the first call, whose output stream refused the data.
    EXPECT_EQ(gLogLines[0], "HuffmanDecodeFile: unable to write the output\n");
}

TEST_F(HuffmanDecoderTest, UnpackFileWritesTheOutput)
{
    const Bytes data = ToBytes("quadrant heights 0123456789");
    WriteFile("Map.tgz", HuffmanWriter::Encode(data));
    // Names are resolved without regard to case.
    const std::string packedName = (mDir / "MAP.TGZ").string();
    const std::string outputName = (mDir / "map.tgf").string();
    EXPECT_TRUE(HuffmanUnpackFile(packedName.c_str(), outputName.c_str()));
    EXPECT_EQ(ReadFile(mDir / "map.tgf"), data);
}

TEST_F(HuffmanDecoderTest, UnpackFileDeletesAPartialOutput)
{
    const Bytes data(200000, 'h');
    Bytes packed = HuffmanWriter::Encode(data);
    // Takes away the end symbol, so the fault appears after most of the data have been decoded and
    // the incomplete output has to be removed.
    packed.resize(packed.size() - 2);
    const std::string packedName = WriteFile("map.tgz", packed);
    // A stale output from an earlier unpack must not survive either.
    const std::string outputName = WriteFile("map.tgf", ToBytes("stale"));
    EXPECT_FALSE(HuffmanUnpackFile(packedName.c_str(), outputName.c_str()));
    EXPECT_FALSE(fs::exists(outputName));
    // One line, the decoder's own; the unpack function adds none for this failure.
    ASSERT_EQ(gLogLines.size(), 1u);
    EXPECT_EQ(gLogLines[0], "HuffmanDecodeFile: the packed data end before the end symbol\n");
}

TEST_F(HuffmanDecoderTest, UnpackFileWithMissingOrEmptyInput)
{
    const std::string outputName = (mDir / "out.tgf").string();
    const std::string missing = (mDir / "missing.tgz").string();
    EXPECT_FALSE(HuffmanUnpackFile(missing.c_str(), outputName.c_str()));
    // A failed open must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(outputName));
    ASSERT_EQ(gLogLines.size(), 1u);
    EXPECT_EQ(gLogLines[0], "HuffmanUnpackFile: unable to open [" + missing + "]\n");

    // An empty packed file unpacks to an empty file.
    const std::string empty = WriteFile("empty.tgz", {});
    EXPECT_TRUE(HuffmanUnpackFile(empty.c_str(), outputName.c_str()));
    EXPECT_TRUE(fs::exists(outputName));
    EXPECT_EQ(fs::file_size(outputName), 0u);
}

} // namespace
