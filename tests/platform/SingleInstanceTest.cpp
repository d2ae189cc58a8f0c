// The single-instance marker: a lock held per handle, seen from a second
// handle and from another process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/SingleInstance.h"

namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        mFolder = fs::temp_directory_path() / ("instance-test-" + std::to_string(random()) + std::to_string(getpid()));
        fs::create_directories(mFolder);
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        mHadRuntime = previous != nullptr;
        if (mHadRuntime)
            mRuntime = previous;
        setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
    }
    void TearDown() override
    {
        if (mHadRuntime)
            setenv("XDG_RUNTIME_DIR", mRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    static HANDLE Mark(const char* name)
    {
        return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, name);
    }

    fs::path mFolder;
    std::string mRuntime;
    bool mHadRuntime = false;
};

TEST_F(SingleInstanceTest, SecondMarkerSeesTheFirst)
{
    HANDLE first = Mark("Brannoch");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(mFolder / "brannoch-Brannoch.lock"));

    HANDLE second = Mark("Brannoch");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(second));

    // Another name is another marker.
    HANDLE other = Mark("Other");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(other);

    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE again = Mark("Brannoch");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
}

TEST_F(SingleInstanceTest, AnotherProcessSeesTheMarkerUntilItIsClosed)
{
    HANDLE first = Mark("Brannoch");
    ASSERT_NE(first, nullptr);
    auto childSees = [] {
        const pid_t child = fork();
        if (child == 0) {
            HANDLE marker = Mark("Brannoch");
            _exit(marker == nullptr ? 2 : (GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(childSees(), 1);
    CloseHandle(first);
    EXPECT_EQ(childSees(), 0);
}

TEST_F(SingleInstanceTest, LinksAndBadArgumentsAreRefused)
{
    fs::create_symlink(mFolder / "elsewhere", mFolder / "brannoch-Brannoch.lock");
    EXPECT_EQ(Mark("Brannoch"), nullptr);
    EXPECT_FALSE(fs::exists(mFolder / "elsewhere"));
    EXPECT_EQ(Mark(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Names cannot leave the folder.
    HANDLE marker = Mark("../../escape");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(SingleInstanceLockPath("../../escape"), (mFolder / "brannoch-_.._.._escape.lock").string());
    CloseHandle(marker);
}

} // namespace
