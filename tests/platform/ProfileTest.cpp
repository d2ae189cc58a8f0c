// The private-profile (ini) functions: reading rules, rewrites that keep the
// rest of the file, the struct encoding, and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/LogCapture.h"
#include "platform/win32/Profile.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own; the random number and the process id in its name
// keep parallel runs apart. The owner-only switch belongs to the process and not to a file, so it
// is turned off before and after each test to keep one test from changing the modes another one
// sees.
class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        mFolder = fs::temp_directory_path() / ("profile-test-" + std::to_string(random()) + std::to_string(getpid()));
        fs::create_directories(mFolder);
        mFile = (mFolder / "Brannoch.ini").string();
        SetPrivateProfileOwnerOnly(false);
    }
    void TearDown() override
    {
        SetPrivateProfileOwnerOnly(false);
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    void WriteFile(const std::string& text)
    {
        // Binary mode on both sides, so the tests compare the exact line ends.
        std::ofstream out(mFile, std::ios::binary);
        out << text;
    }
    std::string ReadFile() const
    {
        std::ifstream in(mFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reads one key and checks that the returned length leaves out the terminator. The buffer is
    // filled with 0x7F first: if no terminator were written, strlen would run on to the end of the
    // string and differ from the length. Lists of names hold inner terminators, so tests for those
    // call the function directly.
    std::string Get(const char* section, const char* key, const char* fallback = "none", DWORD size = 256)
    {
        std::string buffer(size, '\x7F');
        const DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, mFile.c_str());
        EXPECT_EQ(length, std::strlen(buffer.c_str()));
        return buffer.c_str();
    }
    // Lets a test notice a temporary file left behind, or a second file created under another
    // spelling.
    size_t EntriesInFolder() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(mFolder), fs::directory_iterator()));
    }

    fs::path mFolder;
    std::string mFile;
};

TEST_F(ProfileTest, NewFileHoldsTheKeysInWritingOrder)
{
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "PlayerName", "Captain Doe", mFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "Gamma", "100000", mFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "Password", "", mFile.c_str()));
    // Differs from "Gamma" only in case, so it must replace that value in place: the line keeps
    // its position and its first spelling, and no second line appears.
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "gamma", "70000", mFile.c_str()));
    EXPECT_EQ(ReadFile(), "[Brannoch]\nPlayerName=Captain Doe\nGamma=70000\nPassword=\n");
    // Private to the user (it may hold a password), and nothing left beside it.
    struct stat info;
    ASSERT_EQ(stat(mFile.c_str(), &info), 0);
    // The owner-only switch is off here, so a newly created file gets this mode without being
    // asked.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(EntriesInFolder(), 1u);
}

// The section and the key are both found without regard to case, and the line keeps the file's
// spelling. A new key goes behind the last line with content in its section, before the blank line
// and the comment. A new section goes to the end. Added lines take over the file's CRLF ends.
TEST_F(ProfileTest, RewritesKeepEverythingTheyDoNotTouch)
{
    WriteFile("; written by hand\r\n"
              "[Other]\r\n"
              "Key=1\r\n"
              "[BRANNOCH]\r\n"
              "UseAlternateColors = 1\r\n"
              "garbage line without equals\r\n"
              "MusicOn=1\r\n"
              "\r\n"
              "; trailing comment\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "musicon", "0", mFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "JoinPort", "2346", mFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("New", "A", "b", mFile.c_str()));
    EXPECT_EQ(ReadFile(), "; written by hand\r\n"
                          "[Other]\r\n"
                          "Key=1\r\n"
                          "[BRANNOCH]\r\n"
                          "UseAlternateColors = 1\r\n"
                          "garbage line without equals\r\n"
                          "MusicOn=0\r\n"
                          "JoinPort=2346\r\n"
                          "\r\n"
                          "; trailing comment\r\n"
                          "[New]\r\n"
                          "A=b\r\n");
    EXPECT_EQ(Get("brannoch", "USEALTERNATECOLORS"), "1");
}

TEST_F(ProfileTest, ExistingFileKeepsItsModeUnlessOwnerOnlyIsAsked)
{
    WriteFile("[Brannoch]\n");
    ASSERT_EQ(chmod(mFile.c_str(), 0644), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "A", "1", mFile.c_str()));
    struct stat info;
    ASSERT_EQ(stat(mFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Turning the switch on does not touch the file by itself in this test; the mode is looked at
    // after the next write, which narrows it from 0644 to 0600.
    SetPrivateProfileOwnerOnly(true);
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "Password", "secret", mFile.c_str()));
    ASSERT_EQ(stat(mFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ProfileTest, LineEndsNeverReachValues)
{
    // Covers CRLF, a lone CR and a last line without an end. Blanks around a value are dropped,
    // but quotes protect those inside them and are then removed themselves, so "  quoted  " keeps
    // its four blanks.
    WriteFile("[Brannoch]\r\nPlayerName=  Anna  \r\nGameName=\"  quoted  \"\r\nMixed=x\rLast=y");
    EXPECT_EQ(Get("Brannoch", "PlayerName"), "Anna");
    EXPECT_EQ(Get("Brannoch", "GameName"), "  quoted  ");
    EXPECT_EQ(Get("Brannoch", "Mixed"), "x");
    EXPECT_EQ(Get("Brannoch", "Last"), "y");
    // A value with a line end would add a line of its own: it is cut there.
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "PlayerName", "Bob\n[Brannoch]\nPassword=x", mFile.c_str()));
    // Only the part before the line end was stored. Had the rest been written too, Password would
    // now read "x".
    EXPECT_EQ(Get("Brannoch", "PlayerName"), "Bob");
    EXPECT_EQ(Get("Brannoch", "Password"), "none");
    // Names that cannot be written as a line are refused.
    EXPECT_FALSE(WritePrivateProfileStringA("Brannoch", "A=B", "1", mFile.c_str()));
    // A line starting with a bracket would be read back as a section header, just as an equals
    // sign would end the key too early and a closing bracket would end the section name.
    EXPECT_FALSE(WritePrivateProfileStringA("Brannoch", "[X", "1", mFile.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Bran]noch", "A", "1", mFile.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "A", "1", mFile.c_str()));
}

TEST_F(ProfileTest, StringReadsFollowTheDefaultAndBufferRules)
{
    WriteFile("[Brannoch]\nPlayerName=Captain Doe\nEmpty=\n[Second]\nX=1\n");
    // Trailing blanks of the default are dropped, and a null default counts as an empty one.
    EXPECT_EQ(Get("Brannoch", "Missing", "Default   "), "Default");
    EXPECT_EQ(Get("Brannoch", "Missing", nullptr), "");
    // A key that is present but empty gives its empty value; the default is for keys that are
    // missing.
    EXPECT_EQ(Get("Brannoch", "Empty"), "");
    EXPECT_EQ(Get("Nowhere", "PlayerName"), "none");
    // At most size - 1 bytes.
    EXPECT_EQ(Get("Brannoch", "PlayerName", "", 8), "Captain");
    char list[64];
    // Without a section the names of all sections are listed, each with its own terminator: 9 + 7
    // = 16 bytes. One more terminator ends the list and is not counted, so the comparison below
    // covers 17 bytes.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, mFile.c_str()), 16u);
    EXPECT_EQ(std::string(list, 17), std::string("Brannoch\0Second\0", 16) + '\0');
    // With a section but no key the key names are listed in the same form: 11 + 6 = 17 bytes.
    EXPECT_EQ(GetPrivateProfileStringA("Brannoch", nullptr, "", list, sizeof list, mFile.c_str()), 17u);
    EXPECT_EQ(std::string(list, 18), std::string("PlayerName\0Empty\0", 17) + '\0');
    // A list that does not fit is cut to leave room for two terminators, so the result is 8 - 2 =
    // 6.
    EXPECT_EQ(GetPrivateProfileStringA("Brannoch", nullptr, "", list, 8, mFile.c_str()), 6u);
    // A missing file gives the default.
    EXPECT_EQ(GetPrivateProfileStringA("Brannoch", "PlayerName", "d", list, sizeof list,
                                       (mFolder / "none.ini").string().c_str()),
              1u);
}

TEST_F(ProfileTest, IntegersAreTheLeadingDecimalNumber)
{
    struct Case
    {
        const char* value;
        UINT expected;
    };
    // Reading stops at the first character that is not a digit, so "0x10" gives 0 and "12abc"
    // gives 12. A value without leading digits gives 0 as well, not the default of 123. Larger
    // numbers wrap at 32 bits: 4294967296 becomes 0, and 99999999999 - 23 * 4294967296 =
    // 1215752191. A minus sign wraps the same way, so -5 becomes 0xFFFFFFFB.
    const Case cases[] = {
        {"640", 640},          {"-5", 0xFFFFFFFBu}, {"+7", 7},          {"12abc", 12},
        {"abc", 0},            {"", 0},             {"  42  ", 42},     {"70000", 70000},
        {"4294967296", 0},     {"0x10", 0},         {"--3", 0},         {"\"15\"", 15},
        {"99999999999", 1215752191u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "Value", c.value, mFile.c_str()));
        EXPECT_EQ(GetPrivateProfileIntA("Brannoch", "Value", 123, mFile.c_str()), c.expected) << c.value;
    }
    EXPECT_EQ(GetPrivateProfileIntA("Brannoch", "Missing", 2346, mFile.c_str()), 2346u);
    // The default goes through unchanged in its bits, so -1 comes back as the largest unsigned
    // value.
    EXPECT_EQ(GetPrivateProfileIntA("Brannoch", "Missing", -1, (mFolder / "none.ini").string().c_str()),
              0xFFFFFFFFu);
}

TEST_F(ProfileTest, StructsRoundTripWithTheirChecksum)
{
    const unsigned char guid[16] = {0x01, 0x02, 0x03, 0x04, 0xAB, 0xCD, 0xEF, 0x10,
                                    0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0xFF};
    ASSERT_TRUE(WritePrivateProfileStructA("Brannoch", "DisplayDeviceGuid", guid, sizeof guid, mFile.c_str()));
    // 0x01 + ... + 0xFF = 0x5B0: checksum 0xB0.
    EXPECT_EQ(Get("Brannoch", "DisplayDeviceGuid"), "01020304ABCDEF1020304050607080FFB0");
    unsigned char back[16] = {};
    ASSERT_TRUE(GetPrivateProfileStructA("Brannoch", "DisplayDeviceGuid", back, sizeof back, mFile.c_str()));
    EXPECT_EQ(std::memcmp(back, guid, sizeof guid), 0);

    const unsigned char zero[16] = {};
    ASSERT_TRUE(WritePrivateProfileStructA("Brannoch", "SoundDeviceGuid", zero, sizeof zero, mFile.c_str()));
    // The sum of zero bytes is zero, so the two checksum digits are zeros too: 32 + 2.
    EXPECT_EQ(Get("Brannoch", "SoundDeviceGuid"), std::string(34, '0'));

    // Lower-case digits read too.
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "Lower", "abab", mFile.c_str()));
    unsigned char one = 0;
    EXPECT_TRUE(GetPrivateProfileStructA("Brannoch", "Lower", &one, 1, mFile.c_str()));
    EXPECT_EQ(one, 0xAB);
}

// Every damaged text must be turned down before the first byte is copied. In the fourth one the
// bad digit comes after fourteen good bytes, so code that decoded straight into the caller's
// buffer would fail here.
TEST_F(ProfileTest, DamagedStructsFailAndLeaveTheDataAlone)
{
    const char* damaged[] = {
        "01020304ABCDEF1020304050607080FFB1",   // checksum off by one
        "01020304ABCDEF1020304050607080FFB",    // one digit short
        "01020304ABCDEF1020304050607080FFB000", // two digits long
        "01020304ABCDEF10203040506070G0FFB0",   // not a hex digit
        "",
    };
    for (const char* value : damaged) {
        ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "Guid", value, mFile.c_str()));
        unsigned char data[16];
        // A fill value that does not occur in the texts, so even a partly copied result would
        // show.
        std::memset(data, 0x5A, sizeof data);
        EXPECT_FALSE(GetPrivateProfileStructA("Brannoch", "Guid", data, sizeof data, mFile.c_str())) << value;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
        for (unsigned char byte : data)
            EXPECT_EQ(byte, 0x5A);
    }
    unsigned char data[4];
    EXPECT_FALSE(GetPrivateProfileStructA("Brannoch", "Missing", data, sizeof data, mFile.c_str()));
    // A missing key is reported differently from a key whose text is damaged or empty.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProfileTest, RemovingKeysAndSections)
{
    WriteFile("[A]\nx=1\ny=2\n[B]\nz=3\n");
    // A null value removes the key, null data does the same through the struct call, and a null
    // key removes the section with its header. Section A has lost both its keys by then, yet its
    // header stays.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, mFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStructA("A", "y", nullptr, 0, mFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, mFile.c_str()));
    EXPECT_EQ(ReadFile(), "[A]\n");
    // Removing what is not there changes nothing and succeeds.
    EXPECT_TRUE(WritePrivateProfileStringA("C", "q", nullptr, mFile.c_str()));
    EXPECT_EQ(ReadFile(), "[A]\n");
}

TEST_F(ProfileTest, BinaryGarbageIsKeptAndReadAround)
{
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    std::string garbage("\x00\xFF\xFE[\x01\x02=\x03\n", 9);
    garbage += std::string("\x89PNG\r\n\x1A\n", 8);
    garbage += "[Brannoch]\nScreenWidth=800\n";
    WriteFile(garbage);
    EXPECT_EQ(GetPrivateProfileIntA("Brannoch", "ScreenWidth", 640, mFile.c_str()), 800u);
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "ScreenHeight", "600", mFile.c_str()));
    const std::string after = ReadFile();
    // The first nine bytes must survive the rewrite, although the line holds a bracket and an
    // equals sign and could be taken for a header or a key.
    EXPECT_EQ(after.compare(0, 9, garbage.substr(0, 9)), 0);
    EXPECT_NE(after.find("ScreenWidth=800\nScreenHeight=600\n"), std::string::npos);
}

// The wanted key stands at the very start, so the default of 640 shows that the file is turned
// down as a whole and not read up to a limit. The write has to fail as well: rewriting from a part
// of the content would lose the remainder.
TEST_F(ProfileTest, OverlongFileIsNeitherReadNorOverwritten)
{
    const std::string big = "[Brannoch]\nScreenWidth=800\n" + std::string(2 << 20, 'x');
    WriteFile(big);
    EXPECT_EQ(GetPrivateProfileIntA("Brannoch", "ScreenWidth", 640, mFile.c_str()), 640u);
    EXPECT_FALSE(WritePrivateProfileStringA("Brannoch", "ScreenWidth", "1024", mFile.c_str()));
    EXPECT_EQ(ReadFile().size(), big.size());
    EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(ProfileTest, WriteIntoAMissingFolderFails)
{
    const std::string path = (mFolder / "no" / "such.ini").string();
    EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "c", path.c_str()));
    // A write may create the file, but not the folders that lead to it.
    EXPECT_FALSE(fs::exists(mFolder / "no"));
}

// Writes keys one call each, as the options are written, bracketed as a
// batch; every write is expected to fail.
void WriteFailingBatch(const std::string& path, int keys)
{
    // Each call of this helper switches owner-only on and off again, and the writes between the
    // two form one batch for the log.
    SetPrivateProfileOwnerOnly(true);
    for (int i = 0; i < keys; ++i) {
        const std::string key = "Key" + std::to_string(i);
        EXPECT_FALSE(WritePrivateProfileStringA("Brannoch", key.c_str(), "1", path.c_str())) << key;
    }
    SetPrivateProfileOwnerOnly(false);
}

// 77 failures in one batch must give one line with the path and the reason, and five more in the
// next batch one further line, so the second count is 2.
TEST_F(ProfileTest, FailedWritesLogOneLinePerBatch)
{
    struct Case
    {
        const char* name;
        const char* folder;
        mode_t mode;   // 0: the folder is not made
        const char* reason;
    };
    const Case cases[] = {
        {"missing folder", "gone", 0, "(No such file or directory)"},
        {"read-only folder", "locked", 0555, "(Permission denied)"},
    };
    for (const Case& c : cases) {
        const fs::path folder = mFolder / c.folder;
        if (c.mode != 0) {
            // The superuser writes into read-only folders.
            if (geteuid() == 0)
                continue;
            fs::create_directories(folder);
            ASSERT_EQ(chmod(folder.c_str(), c.mode), 0) << c.name;
        }
        const std::string path = (folder / "Brannoch.ini").string();
        const std::string line = "Profile: cannot write " + path + " " + c.reason;
        // Created anew for each case, so the counts below start from zero.
        CapturedLog log;
        WriteFailingBatch(path, 77);
        EXPECT_EQ(log.Count(line), 1) << c.name;
        WriteFailingBatch(path, 5);
        EXPECT_EQ(log.Count("Profile: cannot write"), 2) << c.name << ": a new batch logs again";
        chmod(folder.c_str(), 0755);
    }
}

// Here the switch is never touched, so only the successful write in the middle can end the
// silence: two failures log one line, the success resets that, and the next two failures log a
// second one.
TEST_F(ProfileTest, AWriteThatSucceedsEndsTheQuietFailures)
{
    const fs::path folder = mFolder / "comes-and-goes";
    const std::string path = (folder / "Brannoch.ini").string();
    CapturedLog log;
    EXPECT_FALSE(WritePrivateProfileStringA("Brannoch", "A", "1", path.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Brannoch", "B", "1", path.c_str()));
    EXPECT_EQ(log.Count("Profile: cannot write"), 1);
    fs::create_directories(folder);
    EXPECT_TRUE(WritePrivateProfileStringA("Brannoch", "A", "1", path.c_str()));
    fs::remove_all(folder);
    EXPECT_FALSE(WritePrivateProfileStringA("Brannoch", "B", "1", path.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Brannoch", "C", "1", path.c_str()));
    EXPECT_EQ(log.Count("Profile: cannot write"), 2);
}

TEST_F(ProfileTest, FileNamesResolveWithoutCase)
{
    WriteFile("[Brannoch]\nLanguage=2\n");
    const std::string spelled = (mFolder / "BRANNOCH.INI").string();
    EXPECT_EQ(GetPrivateProfileIntA("Brannoch", "Language", 0, spelled.c_str()), 2u);
    // The write must find the existing file under its other spelling too. Otherwise a second file
    // would appear beside it, which the count of entries at the end would show.
    ASSERT_TRUE(WritePrivateProfileStringA("Brannoch", "Language", "3", spelled.c_str()));
    EXPECT_EQ(ReadFile(), "[Brannoch]\nLanguage=3\n");
    EXPECT_EQ(EntriesInFolder(), 1u);
}

} // namespace
