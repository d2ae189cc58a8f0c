/*
 * Checks how RegistryAccess reads numbers and texts from the registry and when it writes a default
 * back. Each test gets its own store file in a scratch folder, which the fixture names through an
 * environment variable before the test body runs. Tests prepare that store through the Win32 calls
 * in Store or by writing the file directly, call GetNumber or GetString, then look at the result,
 * the log and what is stored. The rule under test is that a missing value is created from the
 * default, while one that cannot be read is reported and kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/RegistryAccess.h"
#include "AppTestSupport.h"
#include "platform/win32/Registry.h"

namespace {

const char* const kKey = RegistryAccess::kKey;

class RegistryAccessTest : public ::testing::Test
{
protected:
    // mDir must be declared before mRegistry: members are built in declaration order, and the
    // guard's value is a path inside that folder.
    RegistryAccessTest() : mRegistry("BRANNOCH_REGISTRY", mDir.Posix("registry")) {}

    // Stores a value the way another program (or a user) might have.
    void Store(const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        // Opens the key if it already exists, so a test can call Store repeatedly. A failed ASSERT
        // here leaves only Store, not the calling test.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  static_cast<LSTATUS>(ERROR_SUCCESS));
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
                  static_cast<LSTATUS>(ERROR_SUCCESS));
        RegCloseKey(key);
    }
    // The stored type and bytes of a value; false when it is missing.
    bool Query(const char* name, DWORD* type, std::string* bytes)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key) != static_cast<LSTATUS>(ERROR_SUCCESS))
            return false;
        char buffer[1024] = {};
        // One byte is held back so the buffer stays zero-terminated. A value over 1023 bytes makes
        // the query fail, and Query returns false.
        DWORD size = sizeof buffer - 1;
        const LSTATUS status = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        if (status != static_cast<LSTATUS>(ERROR_SUCCESS))
            return false;
        // Taking the length from the query keeps embedded zeros, which the four zero bytes of a
        // stored 0 depend on.
        bytes->assign(buffer, size);
        return true;
    }

    apptest::TempDir mDir;
    apptest::EnvGuard mRegistry;
};

TEST_F(RegistryAccessTest, MissingNumberIsCreatedWithTheDefaultOnce)
{
    {
        apptest::LogCapture log;
        // -7 is neither the default nor a stored value, so reading 0 afterwards proves the call
        // assigned it.
        int language = -7;
        EXPECT_TRUE(RegistryAccess::GetNumber(kKey, "Language", language, 0));
        EXPECT_EQ(language, 0);
        ASSERT_EQ(log.Get().size(), 1u);
        EXPECT_EQ(log.Get()[0], "Registry: no value \"Language\" stored yet, setting default value\n");
    }
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(Query("Language", &type, &bytes));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(bytes, std::string(4, '\0'));

    apptest::LogCapture log;
    int language = -7;
    // The default is now 5, so a result of 0 can only come from the value the first call stored.
    EXPECT_TRUE(RegistryAccess::GetNumber(kKey, "Language", language, 5));
    EXPECT_EQ(language, 0);
    EXPECT_TRUE(log.Get().empty());
}

TEST_F(RegistryAccessTest, StoredNumberIsReturned)
{
    // REG_DWORD bytes are little-endian: 2, 0, 0, 0 is the number 2.
    const BYTE two[4] = {2, 0, 0, 0};
    Store("Language", REG_DWORD, two, 4);
    int language = 0;
    EXPECT_TRUE(RegistryAccess::GetNumber(kKey, "Language", language, 0));
    EXPECT_EQ(language, 2);
}

TEST_F(RegistryAccessTest, EmptyDefaultTextIsStoredAsZeroBytes)
{
    String path(".");
    EXPECT_TRUE(RegistryAccess::GetString(kKey, "CDPath", path, ""));
    ASSERT_NE(static_cast<const char*>(path), nullptr);
    EXPECT_STREQ(path, "");
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(Query("CDPath", &type, &bytes));
    EXPECT_EQ(type, REG_SZ);
    // Not even a terminator is stored, so readers must accept a REG_SZ of length zero.
    EXPECT_TRUE(bytes.empty());
}

TEST_F(RegistryAccessTest, StoredTextIsReturnedExactly)
{
    struct Case
    {
        std::string stored; // bytes as stored, terminator included or not
        std::string read;
    };
    // Eight bytes without a terminator read back as all eight characters; four bytes ending in
    // zero read back as three. 256 unterminated characters still fit, whereas the next test's 300
    // are refused.
    const Case cases[] = {
        {std::string("D:\\Game\\", 8), "D:\\Game\\"},
        {std::string("E:\\\0", 4), "E:\\"},
        {std::string(256, 'x'), std::string(256, 'x')},
    };
    for (const Case& c : cases) {
        Store("CDPath", REG_SZ, c.stored.data(), static_cast<DWORD>(c.stored.size()));
        String path(".");
        EXPECT_TRUE(RegistryAccess::GetString(kKey, "CDPath", path, ""));
        EXPECT_EQ(std::string(static_cast<const char*>(path)), c.read);
    }
}

// A value that exists but cannot be read is the user's: it is reported and
// kept, and the caller's value stays.
TEST_F(RegistryAccessTest, UnreadableValuesAreNeverOverwritten)
{
    const std::string longText(300, 'y');
    Store("CDPath", REG_SZ, longText.data(), static_cast<DWORD>(longText.size()));
    // One byte of text that looks like a number: the type decides, so GetNumber must refuse it.
    Store("Language", REG_SZ, "2", 1);

    apptest::LogCapture log;
    String path(".");
    EXPECT_FALSE(RegistryAccess::GetString(kKey, "CDPath", path, ""));
    EXPECT_STREQ(path, ".");
    // 9 differs from both the default 0 and the stored "2", so either one leaking through would
    // show.
    int language = 9;
    EXPECT_FALSE(RegistryAccess::GetNumber(kKey, "Language", language, 0));
    EXPECT_EQ(language, 9);
    EXPECT_FALSE(log.Contains("setting default value"));

    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(Query("CDPath", &type, &bytes));
    EXPECT_EQ(bytes, longText);
    ASSERT_TRUE(Query("Language", &type, &bytes));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(bytes, "2");
}

TEST_F(RegistryAccessTest, NumberStoredAsTextOfOtherTypeIsRefused)
{
    // The reverse mismatch: a number under a name that GetString reads.
    const BYTE three[4] = {3, 0, 0, 0};
    Store("CDPath", REG_DWORD, three, 4);
    String path(".");
    EXPECT_FALSE(RegistryAccess::GetString(kKey, "CDPath", path, ""));
    EXPECT_STREQ(path, ".");
}

TEST_F(RegistryAccessTest, UnusableStoreLeavesDefaultsAndFile)
{
    // Larger than the store reads: it is left alone.
    const std::string huge(2 * 1024 * 1024, '#');
    mDir.Write("registry", huge);

    apptest::LogCapture log;
    int language = 4;
    EXPECT_FALSE(RegistryAccess::GetNumber(kKey, "Language", language, 0));
    EXPECT_EQ(language, 4);
    String path(".");
    EXPECT_FALSE(RegistryAccess::GetString(kKey, "CDPath", path, ""));
    EXPECT_STREQ(path, ".");
    EXPECT_TRUE(log.Contains("RegCreateKey() failed.\n"));
    // Comparing the whole content shows that neither failed call truncated or rewrote the file.
    EXPECT_EQ(mDir.Read("registry"), huge);
}

TEST_F(RegistryAccessTest, HandWrittenAndDamagedStoresAreRead)
{
    struct Case
    {
        const char* name;
        std::string file;
        int language; // what GetNumber delivers
        std::string kept; // a part of the file that must survive
    };
    // The first header must spell the same key as kKey, or the 2 would not be found. The binary
    // case passes its length because its leading zero byte would otherwise end the string. The
    // last two hold no usable value, so the default 0 is delivered.
    const Case cases[] = {
        {"CR LF", "[HKEY_LOCAL_MACHINE\\Software\\Corvane Entertainment\\Brannoch]\r\n\"Language\"=dword:00000002\r\n",
         2, "\"Language\"=dword:00000002\r\n"},
        {"binary", std::string("\x00\x01\xff[\n=\x80garbage\n", 14), 0, "\x80garbage"},
        {"empty", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the file between calls works only because the store is read afresh: the 2 from
        // the first case must not reach the second.
        mDir.Write("registry", c.file);
        int language = -1;
        EXPECT_TRUE(RegistryAccess::GetNumber(kKey, "Language", language, 0));
        EXPECT_EQ(language, c.language);
        // What the file held before is still there.
        EXPECT_NE(mDir.Read("registry").find(c.kept), std::string::npos);
    }
}

} // namespace
