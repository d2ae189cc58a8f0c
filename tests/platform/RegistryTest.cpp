// The registry file: keys and values, exact string bytes, buffer rules,
// access rights, and corrupt or unusable files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/Registry.h"

namespace {

namespace fs = std::filesystem;

// The root is passed separately, so the path has no backslash at either end; each inner one starts
// a new level.
const char kKey[] = "Software\\Corvane Entertainment\\Brannoch";

// Points BRANNOCH_REGISTRY at a file in a fresh folder, so the user's own registry file is neither
// read nor changed. This relies on the variable being looked up again for each test, because the
// folder is a new one every time. The file itself is not created here; a test writes it or lets
// the first key do so.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        mFolder = fs::temp_directory_path() / ("registry-test-" + std::to_string(random()) + std::to_string(getpid()));
        fs::create_directories(mFolder);
        mFile = (mFolder / "registry").string();
        setenv("BRANNOCH_REGISTRY", mFile.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("BRANNOCH_REGISTRY");
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    std::string ReadFile() const
    {
        std::ifstream in(mFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& text)
    {
        std::ofstream out(mFile, std::ios::binary);
        out << text;
    }
    // Creates the test key or opens it if it exists, and the caller has to close the handle. The
    // disposition tells which of the two happened. A failure is recorded but does not end the
    // test, in which case the handle returned may be null.
    HKEY Create(DWORD* disposition = nullptr, REGSAM sam = KEY_QUERY_VALUE | KEY_SET_VALUE)
    {
        HKEY key = nullptr;
        char className[] = "Brannoch";
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, className, REG_OPTION_NON_VOLATILE, sam, nullptr,
                                  &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }

    fs::path mFolder;
    std::string mFile;
};

TEST_F(RegistryTest, KeyIsCreatedOnceAndKeptInAPrivateFile)
{
    DWORD disposition = 0;
    HKEY key = Create(&disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The first close ended the handle, so a second one must be noticed and not accepted silently.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    key = Create(&disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    // Opening the key again added nothing, and the keys above it get no lines of their own: they
    // exist because a longer path runs through them.
    EXPECT_EQ(ReadFile(), "[HKEY_LOCAL_MACHINE\\Software\\Corvane Entertainment\\Brannoch]\n");
    struct stat info;
    ASSERT_EQ(stat(mFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The keys above it exist; others do not.
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\corvane entertainment", 0, KEY_READ, &opened),
              ERROR_SUCCESS);
    RegCloseKey(opened);
    // The same path below another root is a different key.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, StringsKeepTheirExactBytes)
{
    HKEY key = Create();
    const char path[] = "D:\\CD";
    // Five bytes are the characters alone, without the terminator, and the registry must not add
    // one to the stored size.
    ASSERT_EQ(RegSetValueExA(key, "CDPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), 5), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0), ERROR_SUCCESS);
    RegCloseKey(key);

    key = Create();
    BYTE buffer[256];
    std::memset(buffer, 'z', sizeof buffer);
    DWORD size = sizeof buffer;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "cdpath", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 5u); // no terminator was stored
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "D:\\CD"); // but one is given where there is room
    // The buffer size given is now exactly the size of the data, so there is no room for a
    // terminator and the byte after it has to keep its 'z'.
    size = 5;
    std::memset(buffer, 'z', sizeof buffer);
    ASSERT_EQ(RegQueryValueExA(key, "CDPath", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(buffer[5], 'z');
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, NumbersAndBufferRules)
{
    HKEY key = Create();
    const DWORD language = 2;
    // The number 2 with its lowest byte first, which is how a DWORD is stored on a little-endian
    // machine; the file shows it as eight hexadecimal digits.
    const BYTE bytes[4] = {2, 0, 0, 0};
    ASSERT_EQ(RegSetValueExA(key, "Language", 0, REG_DWORD, bytes, 4), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, language);
    EXPECT_NE(ReadFile().find("\"Language\"=dword:00000002"), std::string::npos);

    // Too small a buffer: the size needed, nothing copied.
    BYTE small[2] = {9, 9};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 9);
    size = 0;
    // Without a buffer the call only asks for the size, and that succeeds even though the size
    // passed in is 0. A buffer that is too small is an error instead.
    EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, small, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "Language"), ERROR_SUCCESS);
    // The delete must be visible through the same handle, without closing and opening the key.
    EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AccessRightsAreChecked)
{
    HKEY key = Create(nullptr, KEY_QUERY_VALUE);
    const BYTE data[4] = {};
    EXPECT_EQ(RegSetValueExA(key, "Language", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    key = Create(nullptr, KEY_SET_VALUE);
    DWORD size = 0;
    // The value does not exist either, since the write above was refused. Getting "access denied"
    // and not "file not found" shows that the rights are checked before the value is looked up.
    EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(0x99), "x", 0, REG_DWORD, data, 4), ERROR_INVALID_HANDLE);
}

// The names and data contain the characters the file's own format uses: quotes, an equals sign, a
// backslash and line ends. If one of them were written unescaped, the line would break or end
// early when read back.
TEST_F(RegistryTest, OddNamesAndTypesSurviveTheFile)
{
    HKEY key = Create();
    const BYTE binary[3] = {0x00, 0x0A, 0xFF};
    const char text[] = "a \"quoted\" = \\ line\nend";
    ASSERT_EQ(RegSetValueExA(key, "odd \"name\" = x", 0, REG_BINARY, binary, 3), ERROR_SUCCESS);
    // A null name stands for the key's default value, which is read back below with an empty name.
    // The size includes the terminator this time, so that byte has to be stored and returned as
    // well.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    RegCloseKey(key);
    key = Create();
    BYTE buffer[64];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    // Names are matched without regard to case even when they contain quotes.
    ASSERT_EQ(RegQueryValueExA(key, "ODD \"NAME\" = X", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(buffer, binary, 3), 0);
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(std::memcmp(buffer, text, sizeof text), 0);
    RegCloseKey(key);
}

TEST_F(RegistryTest, CorruptLinesAreKeptAndBadValuesAreNotOverwrittenByQueries)
{
    WriteFile("\x01\x02garbage\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Corvane Entertainment\\Brannoch]\n"
              "\"CDPath\"=sz:\"unterminated\n"
              "\"Language\"=dword:zz\n"
              "not a value line\n");
    HKEY key = Create();
    BYTE buffer[64];
    DWORD size = sizeof buffer;
    // The line still counts as the value CDPath although its text cannot be read, so the error
    // differs from the one for a missing value.
    EXPECT_EQ(RegQueryValueExA(key, "CDPath", nullptr, nullptr, buffer, &size), ERROR_INVALID_DATA);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, nullptr, buffer, &size), ERROR_INVALID_DATA);
    const BYTE number[4] = {1, 0, 0, 0};
    // Setting the value replaces its damaged line in place. The other unreadable lines must come
    // out of the rewrite byte for byte and in the same order.
    ASSERT_EQ(RegSetValueExA(key, "Language", 0, REG_DWORD, number, 4), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ReadFile(), "\x01\x02garbage\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Corvane Entertainment\\Brannoch]\n"
                          "\"CDPath\"=sz:\"unterminated\n"
                          "\"Language\"=dword:00000001\n"
                          "not a value line\n");
}

TEST_F(RegistryTest, UnusableFileIsNeverWrittenOver)
{
    // 2 MiB, more than is accepted. Treating such a file as empty would let the next write destroy
    // it, so creating a key has to fail and leave the size as it is.
    WriteFile(std::string(2 << 20, '#'));
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_CANTREAD);
    EXPECT_EQ(fs::file_size(mFile), size_t(2) << 20);

    fs::remove(mFile);
    fs::create_directory(mFile); // a folder where the file should be
    // A folder cannot be read as a file either, and it must not be removed or replaced to make
    // room for one.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_CANTREAD);
    EXPECT_TRUE(fs::is_directory(mFile));
}

TEST_F(RegistryTest, DefaultFileLivesInTheUsersConfigurationFolder)
{
    // Without this variable the path comes from the configuration folder, which is what this test
    // wants to see.
    unsetenv("BRANNOCH_REGISTRY");
    const std::string saved = std::getenv("XDG_CONFIG_HOME") != nullptr ? std::getenv("XDG_CONFIG_HOME") : "";
    // Kept apart from the saved text, because a variable that was set but empty has to be set
    // again and one that was absent has to be removed.
    const bool hadConfig = std::getenv("XDG_CONFIG_HOME") != nullptr;
    setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
    EXPECT_EQ(RegistryFilePath(), (mFolder / "brannoch" / "registry").string());
    HKEY key = Create();
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(mFolder / "brannoch" / "registry"));
    // The folder did not exist before, so creating the key made it, with all rights for the owner
    // and none for others.
    EXPECT_EQ(fs::status(mFolder / "brannoch").permissions() & fs::perms::all, fs::perms::owner_all);
    if (hadConfig)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
