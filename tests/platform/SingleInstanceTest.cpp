// The single-instance marker and the folder lock: a lock held per handle,
// seen from a second handle and from another process.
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

// Points XDG_RUNTIME_DIR at a fresh folder for each test, so the lock files meet neither a running
// program nor another test, and puts the old value back afterwards.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        mFolder = fs::temp_directory_path() / ("instance-test-" + std::to_string(random()) + std::to_string(getpid()));
        fs::create_directories(mFolder);
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        // Remembers whether the variable was set at all: an unset variable must be unset again,
        // not left as an empty string.
        mHadRuntime = previous != nullptr;
        // Copied before setenv below, which may invalidate the pointer that getenv returned.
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
        // The overload with an error code does not throw, so a failed clean-up cannot fail the
        // test.
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    // Asks for a named mapping with no file behind it. A name already taken still gives a handle,
    // and only GetLastError tells the two cases apart, so it has to be read before another call
    // changes it.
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
    // Closing the second handle must not end the marker, which the first still holds.
    EXPECT_TRUE(CloseHandle(second));

    // Another name is another marker.
    HANDLE other = Mark("Other");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(other);

    EXPECT_TRUE(CloseHandle(first));
    // A handle can be closed once; the second try fails and sets an error. With no handle left,
    // the name is free again below.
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
    // Takes the marker in a forked child and passes the outcome back as the exit code: 0 for first
    // holder, 1 for already held, 2 for no handle, and -1 if the child did not exit normally.
    auto childSees = [] {
        const pid_t child = fork();
        if (child == 0) {
            HANDLE marker = Mark("Brannoch");
            // _exit skips the destructors and exit handlers, so the child neither runs TearDown on
            // the shared folder nor prints test results.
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
    // The link dangles on purpose: opening through it with a create flag would make the file
    // elsewhere, which the check below would find.
    fs::create_symlink(mFolder / "elsewhere", mFolder / "brannoch-Brannoch.lock");
    EXPECT_EQ(Mark("Brannoch"), nullptr);
    EXPECT_FALSE(fs::exists(mFolder / "elsewhere"));
    EXPECT_EQ(Mark(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Names cannot leave the folder.
    HANDLE marker = Mark("../../escape");
    ASSERT_NE(marker, nullptr);
    // Each slash becomes an underscore and one more stands in front, so the two steps up turn into
    // part of a plain file name.
    EXPECT_EQ(SingleInstanceLockPath("../../escape"), (mFolder / "brannoch-_.._.._escape.lock").string());
    CloseHandle(marker);
}

// The folder lock is held per folder, whatever the run-time folder says.
TEST_F(SingleInstanceTest, FolderLockIsSeenFromAnotherProcessWithItsOwnRunTimeFolder)
{
    fs::create_directories(mFolder / "data");
    fs::create_directories(mFolder / "other");
    const std::string data = (mFolder / "data").string();
    HANDLE first = CreateFolderLock(data.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_regular_file(mFolder / "data" / kFolderLockName));
    EXPECT_EQ(FolderLockPath(data.c_str()), (mFolder / "data" / kFolderLockName).string());

    auto childSees = [this](const std::string& folder) {
        const pid_t child = fork();
        if (child == 0) {
            // Changes the child's own environment only. With a different run-time folder, the lock
            // can be seen only through the data folder itself.
            setenv("XDG_RUNTIME_DIR", (mFolder / "other").c_str(), 1);
            HANDLE lock = CreateFolderLock(folder.c_str());
            _exit(lock == nullptr ? 2 : (GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(childSees(data), 1);
    // The game's spelling of the same folder: other separators, other case.
    std::string spelled = data;
    for (char& c : spelled)
        c = c == '/' ? '\\' : c;
    // Overwrites the last four characters, which works because the path ends in data with no
    // separator after it: /tmp/x/data becomes \tmp\x\DATA.
    spelled.replace(spelled.size() - 4, 4, "DATA");
    EXPECT_EQ(childSees(spelled), 1);
    EXPECT_EQ(childSees((mFolder / "other").string()), 0);

    EXPECT_TRUE(CloseHandle(first));
    EXPECT_EQ(childSees(data), 0);
    // The file stays: removing it could let two copies lock two files.
    EXPECT_TRUE(fs::exists(mFolder / "data" / kFolderLockName));
}

TEST_F(SingleInstanceTest, FolderLockRefusesLinksAndMissingFolders)
{
    fs::create_directories(mFolder / "data");
    fs::create_symlink(mFolder / "elsewhere", mFolder / "data" / kFolderLockName);
    EXPECT_EQ(CreateFolderLock((mFolder / "data").c_str()), nullptr);
    EXPECT_FALSE(fs::exists(mFolder / "elsewhere"));
    // A missing folder is refused, not created.
    EXPECT_EQ(CreateFolderLock((mFolder / "missing").c_str()), nullptr);
    EXPECT_FALSE(fs::exists(mFolder / "missing"));
    EXPECT_EQ(CreateFolderLock(""), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
