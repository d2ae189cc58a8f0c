/*
 * Feeds text to a LogStream working on a caller's buffer and compares what comes out on its two
 * ways: the bytes of a file in a temporary folder, and the texts handed to the debug output sink.
 * The fixture installs a recording sink before each test and removes it and the folder afterwards.
 * Text collects in the stream until Flush sends it on, so the tests turn on the order of Open,
 * writes and Flush. Two further tests cover the log level threshold and the sorting of lines into
 * trouble and plain news.
 */
#include "core/LogStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/LogLevel.h"
#include "fixtures/TempFolder.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/DebugOutputFilter.h"

namespace {

// Global because the sink is a plain function, which has no way to reach the fixture object. SetUp
// empties it, so counts in a test start from zero.
std::vector<std::string> gDebugLines;
void RecordDebug(const char* text) { gDebugLines.emplace_back(text); }

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode keeps "\r\n" as two characters; text mode on Windows would hide the line ending
    // that the tests compare. A file that cannot be opened gives an empty string, just like an
    // empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the folder name, so tests of this fixture do not meet each
        // other's Debug.txt.
        mDir = std::filesystem::temp_directory_path() /
               ("logtest_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mDir);
        gDebugLines.clear();
        SetDebugOutputSink(RecordDebug);
    }
    void TearDown() override
    {
        SetDebugOutputSink(nullptr);
        std::filesystem::remove_all(mDir);
    }
    std::filesystem::path mDir;
    // The size matters to OverlongLineIsCutAndLoggingResumes: 4096 leaves 4095 characters of text
    // per flush. Change both together.
    char mBuffer[4096];
};

TEST_F(LogStreamTest, LinesReachFileWithCrLfAndDebuggerOutput)
{
    LogStream log(mBuffer, sizeof mBuffer);
    const auto file = (mDir / "Debug.txt").string();
    log << "before open\n";
    // With no file open, the text goes to the debugger output alone and is not kept for the file
    // opened next.
    log.Flush();
    log.Open(file.c_str());
    log << "[ERROR] value " << 42 << " " << 1.5f << "\n";
    log.Flush();
    // Only the file gets "\r\n"; the debugger output below keeps the bare "\n".
    EXPECT_EQ(ReadAll(file), "[ERROR] value 42 1.5\r\n");
    ASSERT_EQ(gDebugLines.size(), 2u);
    EXPECT_EQ(gDebugLines[0], "before open\n");
    EXPECT_EQ(gDebugLines[1], "[ERROR] value 42 1.5\n");
}

TEST_F(LogStreamTest, UnflushedTextJoinsNextLineAndEndlDoesNotFinishLine)
{
    LogStream log(mBuffer, sizeof mBuffer);
    const auto file = (mDir / "Debug.txt").string();
    log.Open(file.c_str());
    // std::endl writes a newline and calls the standard stream flush, yet the file stays empty:
    // only LogStream's own Flush passes the text on. The newline itself is kept and shows up as
    // the first "\r\n" in the result.
    log << "first" << std::endl;
    EXPECT_EQ(ReadAll(file), "");
    log << "second\n";
    log.Flush();
    log << "no newline";
    // Flush sends an unfinished line as it is and adds no line ending, so the next text continues
    // it as "no newlinethird".
    log.Flush();
    log << "third\n";
    log.Flush();
    EXPECT_EQ(ReadAll(file), "first\r\nsecond\r\nno newlinethird\r\n");
}

TEST_F(LogStreamTest, OpenTruncatesExistingFile)
{
    const auto file = (mDir / "Debug.txt").string();
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before Open is called.
    std::ofstream(file) << "old content";
    LogStream log(mBuffer, sizeof mBuffer);
    log.Open(file.c_str());
    EXPECT_EQ(ReadAll(file), "");
}

TEST_F(LogStreamTest, OpenFailureNamesTheFolderAndTheReasonOnDebuggerOutputOnly)
{
    // A folder stands where the file would be made.
    std::filesystem::create_directories(mDir / "Debug.txt");
    struct Case
    {
        std::string name;
        std::string line;
    };
    // Relative names are read in the current folder.
    CurrentFolderGuard inFolder(mDir);
    const std::string dir = mDir.string();
    // Read back from the system after the guard has changed folders, because its spelling can
    // differ from mDir, for instance when the temporary folder is reached through a symbolic link.
    const std::string here = std::filesystem::current_path().string();
    // The message repeats the name as it was given but shows the folder in full:
    // "missing/Debug.txt" is reported in the current folder plus "/missing". The reason tells a
    // missing folder from a name taken by a folder.
    const std::vector<Case> cases = {
        {dir + "/missing/Debug.txt",
         "Unable to open the file [" + dir + "/missing/Debug.txt] in the folder " + dir +
             "/missing: No such file or directory\n"},
        {"Debug.txt", "Unable to open the file [Debug.txt] in the folder " + here + ": Is a directory\n"},
        {"missing/Debug.txt",
         "Unable to open the file [missing/Debug.txt] in the folder " + here + "/missing: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one message, so the lines of the case before must go first.
        gDebugLines.clear();
        LogStream log(mBuffer, sizeof mBuffer);
        log.Open(c.name.c_str());
        EXPECT_FALSE(log.IsFileOpen());
        ASSERT_EQ(gDebugLines.size(), 1u);
        EXPECT_EQ(gDebugLines[0], c.line);
    }
    // A failed Open must not create the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(mDir / "missing"));
}

TEST_F(LogStreamTest, OverlongLineIsCutAndLoggingResumes)
{
    LogStream log(mBuffer, sizeof mBuffer);
    const auto file = (mDir / "Debug.txt").string();
    log.Open(file.c_str());
    // The longest text that fits whole: one less than the 4096 bytes of mBuffer.
    const std::string exact(4095, 'a');
    log << exact;
    log.Flush();
    log << std::string(5000, 'b') << "tail\n";
    log.Flush();
    log << "after\n";
    log.Flush();
    // Of the 5000 b's the first 4095 are kept; the other 905 and "tail\n" are dropped, line ending
    // included. That is why "after" follows the b's directly, and its arrival shows that Flush
    // makes the stream usable again after an overflow.
    const std::string expected = exact + std::string(4095, 'b') + "after\r\n";
    EXPECT_EQ(ReadAll(file), expected);
    ASSERT_EQ(gDebugLines.size(), 3u);
    EXPECT_EQ(gDebugLines[1].size(), 4095u);
}

TEST_F(LogStreamTest, WindowsStylePathsAreShownWithSlashesEverywhere)
{
    LogStream log(mBuffer, sizeof mBuffer);
    const auto file = (mDir / "Debug.txt").string();
    log.Open(file.c_str());
    // The path is a separate piece here and part of a longer literal below; backslashes turn into
    // slashes in both, for the file and the debugger output alike.
    log << "Reading QVE file " << "\\tmp\\data\\scenarios\\ridge1.qve" << "\n";
    log.Flush();
    log << "reading terrain from .\\terrain\\Sample.tgf\n";
    log.Flush();
    EXPECT_EQ(ReadAll(file), "Reading QVE file /tmp/data/scenarios/ridge1.qve\r\n"
                             "reading terrain from ./terrain/Sample.tgf\r\n");
    ASSERT_EQ(gDebugLines.size(), 2u);
    EXPECT_EQ(gDebugLines[0], "Reading QVE file /tmp/data/scenarios/ridge1.qve\n");
    EXPECT_EQ(gDebugLines[1], "reading terrain from ./terrain/Sample.tgf\n");
}

TEST(LogLevelTest, VerboseBeginsAtOne)
{
    // The level outlives the test, so it is put back at the end. The loop uses EXPECT, which
    // carries on after a failure; an ASSERT would return before the level is restored.
    const int old = GetLogLevel();
    struct Case
    {
        int level;
        bool verbose;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{44, true}, Case{255, true}}) {
        SetLogLevel(c.level);
        EXPECT_EQ(IsLogVerbose(), c.verbose) << c.level;
    }
    SetLogLevel(old);
}

TEST(DebugOutputTest, OnlyWarningsAndErrorsCountAsTrouble)
{
    struct Case
    {
        const char* line;
        bool trouble;
    };
    // The wording of a line decides, not a fixed prefix: "was not found!" is trouble, while "not
    // available", "no value" and "lost" are ordinary news and must stay false.
    const Case cases[] = {
        {"[ERROR] Ignoring force slot 5\n", true},
        {"WARNING: Unexpected map size, using default grid interval.\n", true},
        {"CreateWindow() failed: Cannot find window class\n", true},
        {"HuffmanUnpackFile: unable to open [x.tgf]\n", true},
        {"LoadLayout: cannot open zemvara.rsf\n", true},
        {"*** couldn't read QVE signature!\n", true},
        {"Farwatch: refused data port of client 2\n", true},
        {"WorldSprite::Initialize. Material: smoke was not found!\n", true},
        {"JournalManager elapsed time = 1.05 ( 0.05 )\n", false},
        {"Deleting sound 19 -- name vm_mtu.wav\n", false},
        {"GameApp: start-up complete\n", false},
        {"Battle: first frame of \"ridge1.qve\"\n", false},
        {"Registry: no value \"Language\" stored yet, setting default value\n", false},
        {"EAX Support not available\n", false},
        {"AAR: lost; vehicles lost 3 of 6\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWarningOrErrorLine(c.line), c.trouble) << c.line;
    // A null pointer is accepted and counts as no trouble.
    EXPECT_FALSE(IsWarningOrErrorLine(nullptr));
}

// Flush without any text still makes one call to the sink, with an empty string, so a caller's
// flushes can be counted there.
TEST_F(LogStreamTest, EmptyFlushSendsEmptyText)
{
    LogStream log(mBuffer, sizeof mBuffer);
    log.Flush();
    ASSERT_EQ(gDebugLines.size(), 1u);
    EXPECT_EQ(gDebugLines[0], "");
}

} // namespace
