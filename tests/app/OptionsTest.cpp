/*
 * Checks how Options turns Brannoch.ini into fields and back into text. Constructing an Options
 * reads the file from the given folder, and destroying it writes the file, so tests that examine
 * the written text keep the object in an inner block and look after its closing brace. The fixture
 * supplies a temporary game folder and a registry file of its own, named through an environment
 * variable, so the language tests can prepare either source. Written picks single values out of
 * the result, while Ini gives the whole text for comparisons of order, line ends and untouched
 * content.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/RegistryAccess.h"
#include "AppTestSupport.h"
#include "platform/win32/Registry.h"

namespace {

class OptionsTest : public ::testing::Test
{
protected:
    OptionsTest() : mRegistry("BRANNOCH_REGISTRY", mDir.Posix("registry")) { mDir.MakeDir("game"); }

    String InstallFolder() const { return mDir.Win("game").c_str(); }
    std::string Ini() const { return mDir.Read("game/Brannoch.ini"); }
    void WriteIni(const std::string& text) const { mDir.Write("game/Brannoch.ini", text); }
    // The value of a key line of the written file, or "<missing>".
    std::string Written(const std::string& key) const
    {
        // The leading newline in the marker ties the key to the start of a line, so a longer key
        // that merely ends in the same letters does not match. A key on the very first line is
        // therefore not found; the section header normally stands there.
        const std::string ini = Ini();
        const std::string marker = "\n" + key + "=";
        const size_t at = ini.find(marker);
        if (at == std::string::npos)
            return "<missing>";
        const size_t start = at + marker.size();
        // Stopping at either line-end character keeps a carriage return out of the value. If no
        // line end follows, the count becomes huge and substr cuts it at the end of the text.
        return ini.substr(start, ini.find_first_of("\r\n", start) - start);
    }
    void SetRegistryLanguage(uint32_t language)
    {
        HKEY key = nullptr;
        // A failed ASSERT here leaves only this helper, not the calling test, though the test is
        // still marked as failed.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, RegistryAccess::kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key, nullptr),
                  static_cast<LSTATUS>(ERROR_SUCCESS));
        // A REG_DWORD is stored lowest byte first, so language 2 becomes the bytes 02 00 00 00
        // whatever the byte order of the machine.
        const BYTE data[4] = {static_cast<BYTE>(language), static_cast<BYTE>(language >> 8),
                              static_cast<BYTE>(language >> 16), static_cast<BYTE>(language >> 24)};
        RegSetValueExA(key, "Language", 0, REG_DWORD, data, 4);
        RegCloseKey(key);
    }

    // Must stay declared before mRegistry, whose initializer takes a path from it; the reverse
    // order of destruction also restores the environment before the folder goes.
    apptest::TempDir mDir;
    apptest::EnvGuard mRegistry;
};

TEST_F(OptionsTest, NewFileHoldsEveryKeyWithItsDefault)
{
    {
        Options options(InstallFolder());
        EXPECT_STREQ(options.mPlayerName, "Captain Doe");
        EXPECT_STREQ(options.mGameName, "BRANNOCH");
        EXPECT_DOUBLE_EQ(options.mGamma, 1.0);
        EXPECT_EQ(options.mJoinPort, 2346);
        EXPECT_STREQ(options.mPassword, "");
        EXPECT_EQ(options.mUseAlternateColors, 0);
        EXPECT_EQ(options.mTreadMarks, 1);
        EXPECT_EQ(std::string(options.mFileName), mDir.Win("game") + "\\Brannoch.ini");
        EXPECT_FALSE(mDir.Exists("game/Brannoch.ini")); // written only at the end
    }
    // The whole text is compared, so adding a key, changing a default or reordering the output
    // requires the golden file to change too.
    EXPECT_EQ(Ini(), apptest::ReadSourceFile("tests/app/golden/DefaultBrannoch.ini"));
    struct stat info{};
    ASSERT_EQ(::stat(mDir.Posix("game/Brannoch.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(OptionsTest, ValuesAreReadAndWrittenByTheirOwnRules)
{
    struct Case
    {
        const char* key;
        std::string fileValue;
        std::string writtenValue;
    };
    // Numbers wrap to the width of their field: JoinPort 70000 - 65536 = 4464, InfoPort -1 gives
    // 65535, LoggingLevel 300 - 256 = 44. Switches differ: a 2 turns TerrainShadowsOn and
    // AntiAlias off but is written as 1 for BehindFirewall and UseHardware, while MusicOn keeps
    // it. Texts are cut to a length of their own, such as 21 characters for PlayerName and 22 for
    // GameName, and a PlayerName with nothing usable left falls back to the default.
    const Case cases[] = {
        {"TerrainShadowsOn", "2", "0"},
        {"AntiAlias", "2", "0"},
        {"WaterOn", "0", "0"},
        {"BehindFirewall", "2", "1"},
        {"PasswordRequired", "-1", "1"},
        {"UseHardware", "2", "1"},
        {"ShowIntroMovies", "5", "1"},
        {"UseEdgeBumping", "0", "0"},
        {"MusicOn", "2", "2"},
        {"UsePrimaryDisplay", "3", "3"},
        {"JoinPort", "70000", "4464"},
        {"InfoPort", "-1", "65535"},
        {"LoggingLevel", "300", "44"},
        {"Gamma", "70000", "70000"},
        {"Gamma", "0", "0"},
        {"Gamma", "300000", "300000"},
        {"ScreenWidth", "-5", "-5"},
        {"SoundVolume", " 42xyz", "42"},
        {"MaxSounds", "abc", "0"},
        {"DetailLevel", "", "0"},
        {"PlayerName", "-----", "Captain Doe"},
        {"PlayerName", "\xE9\xE8\xFF", "Captain Doe"},
        {"PlayerName", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "ABCDEFGHIJKLMNOPQRSTU"},
        {"GameName", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "ABCDEFGHIJKLMNOPQRSTUV"},
        {"GameName", " x ", "x"},
        {"IpAddress7", std::string(400, '9'), std::string(254, '9')},
        {"Password", std::string(300, 'p'), std::string(254, 'p')},
        {"LastIPAddr", std::string(40, '1'), std::string(31, '1')},
        {"TempPath", std::string(300, 't'), std::string(259, 't')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.fileValue.substr(0, 40));
        WriteIni(std::string("[Brannoch]\n") + c.key + "=" + c.fileValue + "\n");
        { Options options(InstallFolder()); }
        // The Options above lived for one statement, so the value has been through a full read and
        // write with no field touched in between.
        EXPECT_EQ(Written(c.key), c.writtenValue);
    }
}

TEST_F(OptionsTest, FieldsHoldTheReadValues)
{
    WriteIni("[Brannoch]\nTerrainShadowsOn=2\nBehindFirewall=2\nUseHardware=2\nJoinPort=70000\n"
             "LoggingLevel=300\nGamma=70000\nUseAlternateColors=1\nTreadMarks=0\n");
    Options options(InstallFolder());
    EXPECT_FALSE(options.mTerrainShadowsOn);
    EXPECT_TRUE(options.mBehindFirewall);
    // The field keeps the 2 that was read, although the same input is written back as 1: this key
    // is normalized on writing, not on reading.
    EXPECT_EQ(options.mUseHardware, 2);
    EXPECT_EQ(options.mJoinPort, 4464);
    EXPECT_EQ(options.mLoggingLevel, 44);
    // The file holds gamma as a whole number of hundred-thousandths, so 70000 reads as 0.7.
    EXPECT_DOUBLE_EQ(options.mGamma, 0.7);
    EXPECT_EQ(options.mUseAlternateColors, 1);
    EXPECT_EQ(options.mTreadMarks, 0);
}

TEST_F(OptionsTest, HandSetKeysAndUnknownLinesSurviveTheWrite)
{
    WriteIni("; my settings\n[Brannoch]\nUseAlternateColors=1\nTreadMarks=0\nMyOwnKey=7\nScreenWidth=1024\n"
             "[Other]\nKeep=yes\n");
    {
        Options options(InstallFolder());
        EXPECT_EQ(options.mScreenWidth, 1024);
        options.mScreenWidth = 800;
    }
    const std::string ini = Ini();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file still begins with these lines in this order. ScreenWidth is left out because its value
    // changes.
    EXPECT_EQ(ini.rfind("; my settings\n[Brannoch]\nUseAlternateColors=1\nTreadMarks=0\nMyOwnKey=7\n", 0), 0u);
    EXPECT_EQ(Written("ScreenWidth"), "800");
    EXPECT_NE(ini.find("[Other]\nKeep=yes\n"), std::string::npos);
}

TEST_F(OptionsTest, LineEndsOfCrLfFilesStayOutOfValues)
{
    WriteIni("[Brannoch]\r\nPlayerName=Kim\r\nScreenHeight=600\r\nPassword=s3cret\r\n");
    {
        Options options(InstallFolder());
        EXPECT_STREQ(options.mPlayerName, "Kim");
        EXPECT_EQ(options.mScreenHeight, 600);
        EXPECT_STREQ(options.mPassword, "s3cret");
    }
    const std::string ini = Ini();
    EXPECT_NE(ini.find("\r\nPlayerName=Kim\r\n"), std::string::npos);
    // A doubled carriage return would mean that a value had kept its own line end and got another
    // one on writing.
    EXPECT_EQ(ini.find("\r\r"), std::string::npos);
}

TEST_F(OptionsTest, DamagedFilesGiveDefaults)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool keptAsItIs;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"binary", std::string("\0\xff\x01[Brannoch\x00]\n=\n\xfe", 14), false},
        {"no section", "ScreenWidth=1024\n", false},
        {"larger than the reader takes", "[Brannoch]\n" + std::string(2 * 1024 * 1024, 'z'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.bytes);
        {
            Options options(InstallFolder());
            EXPECT_EQ(options.mScreenWidth, 640);
            EXPECT_STREQ(options.mPlayerName, "Captain Doe");
        }
        // An oversized file is left byte for byte as it was, so the user's content is not replaced
        // by defaults that were used merely because it could not be read.
        if (c.keptAsItIs) {
            EXPECT_EQ(Ini(), c.bytes);
        } else {
            // In the case without a section, the stray ScreenWidth=1024 opens the file with no
            // newline before it, so Written cannot mistake it for the written key.
            EXPECT_EQ(Written("ScreenWidth"), "640");
        }
    }
}

TEST_F(OptionsTest, RegistryLanguageReplacesTheFileValue)
{
    SetRegistryLanguage(2);
    WriteIni("[Brannoch]\nLanguage=1\n");
    {
        Options options(InstallFolder());
        EXPECT_EQ(options.mLanguage, 2);
    }
    EXPECT_EQ(Written("Language"), "2");
}

TEST_F(OptionsTest, MissingRegistryLanguageIsCreatedAsZero)
{
    WriteIni("[Brannoch]\nLanguage=1\n");
    Options options(InstallFolder());
    // The registry wins even when it has no value yet: the zero created there replaces the file's
    // 1.
    EXPECT_EQ(options.mLanguage, 0);
}

TEST_F(OptionsTest, UnusableRegistryKeepsTheFileLanguage)
{
    // Overwrites the registry file the fixture points to with something unusable. Unlike a merely
    // missing value, this must not override the language from the file.
    mDir.Write("registry", std::string(2 * 1024 * 1024, '#'));
    WriteIni("[Brannoch]\nLanguage=1\n");
    Options options(InstallFolder());
    EXPECT_EQ(options.mLanguage, 1);
}

TEST_F(OptionsTest, DeviceIdentifiersUseTheStructEncoding)
{
    // The fields are chosen so that their little-endian bytes count upwards in memory: Data1
    // 0x04030201 lies there as 01 02 03 04.
    GUID guid{};
    guid.Data1 = 0x04030201;
    guid.Data2 = 0x0605;
    guid.Data3 = 0x0807;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(0x09 + i);
    {
        Options options(InstallFolder());
        options.mDisplayDeviceGuid = guid;
    }
    // Bytes 01..10 in memory order, then their sum 0x88.
    EXPECT_EQ(Written("DisplayDeviceGuid"), "0102030405060708090A0B0C0D0E0F1088");
    // Sixteen zero bytes make 32 digits, and their zero sum adds two more.
    EXPECT_EQ(Written("SoundDeviceGuid"), std::string(34, '0'));

    Options again(InstallFolder());
    EXPECT_TRUE(again.mDisplayDeviceGuid == guid);
}

TEST_F(OptionsTest, MalformedDeviceIdentifierReadsAsZero)
{
    const GUID zero{};
    // In turn: too few digits, a sum of 89 where the bytes add up to 88, and characters that are
    // not hexadecimal.
    for (const char* value : {"0102", "0102030405060708090A0B0C0D0E0F1089", "zz02030405060708090A0B0C0D0E0F1088"}) {
        WriteIni(std::string("[Brannoch]\nSoundDeviceGuid=") + value + "\n");
        Options options(InstallFolder());
        EXPECT_TRUE(options.mSoundDeviceGuid == zero) << value;
    }
}

TEST_F(OptionsTest, PasswordFileBecomesOwnerOnlyAndIsNeverLogged)
{
    WriteIni("[Brannoch]\nPassword=hunter2-secret\n");
    // Opens the file to other users explicitly, so the later mode check proves a change and does
    // not depend on the umask.
    ASSERT_EQ(::chmod(mDir.Posix("game/Brannoch.ini").c_str(), 0644), 0);
    // Started before the Options so that it covers both the read of the old password and the write
    // of the new one.
    apptest::LogCapture log;
    {
        Options options(InstallFolder());
        options.mPassword = "n3w-passw0rd";
    }
    EXPECT_EQ(Written("Password"), "n3w-passw0rd");
    struct stat info{};
    ASSERT_EQ(::stat(mDir.Posix("game/Brannoch.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(log.Contains("hunter2"));
    EXPECT_FALSE(log.Contains("n3w-passw0rd"));
}

} // namespace
