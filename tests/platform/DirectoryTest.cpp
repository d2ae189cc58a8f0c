// Creating folders and replacing files through the resolver.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "fixtures/TempFolder.h"
#include "platform/win32/FileSystem.h"

namespace {

// Permission bits without the file type. A file that can't be examined gives 0, which matches none
// of the modes expected below.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(CreateDirectoryTest, CreatesOwnerOnlyFoldersThroughTheResolver)
{
    TempFolder temp;
    temp.MakeDir("Save");
    struct Case
    {
        const char* name;
        std::string path;  // Windows spelling
        BOOL result;
        DWORD error;       // after a failure
        const char* made;  // the folder that must exist afterwards, or null
    };
    // The rows share one temporary folder that starts with only "Save", so the other spellings
    // must resolve to it.
    const Case cases[] = {
        {"new folder below a folder of other case", temp.Win("save\\Alpha"), TRUE, 0, "Save/Alpha"},
        {"trailing separator", temp.Win("SAVE\\Beta\\"), TRUE, 0, "Save/Beta"},
        {"existing folder of other case", temp.Win("SAVE"), FALSE, ERROR_ALREADY_EXISTS, "Save"},
        {"missing parent", temp.Win("gone\\x"), FALSE, ERROR_PATH_NOT_FOUND, nullptr},
        {"empty path", "", FALSE, ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared so that an error left by an earlier row can't pass for this one's.
        SetLastError(0);
        EXPECT_EQ(CreateDirectoryA(c.path.c_str(), nullptr), c.result) << c.name;
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error) << c.name;
        }
        if (c.made != nullptr) {
            EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / c.made)) << c.name;
        }
    }
    EXPECT_EQ(ModeOf(temp.Posix("Save/Alpha")), 0700u);
    EXPECT_FALSE(temp.Exists("gone"));
    // On a case-sensitive file system this shows that no second folder was made under the spelling
    // asked for.
    EXPECT_FALSE(temp.Exists("save"));
}

TEST(ReplaceFileTest, ReplacesWholeAndKeepsTheMode)
{
    TempFolder temp;
    // Longer than the new text, so a write over the old bytes without shortening the file would
    // leave a tail and fail the comparison.
    temp.Write("Status.txt", "old contents that are longer");
    ::chmod(temp.Posix("Status.txt").c_str(), 0640);
    const std::string text = "new\n";
    EXPECT_TRUE(ReplaceFileResolved(temp.Win("status.TXT").c_str(), text.data(), text.size()));
    EXPECT_EQ(temp.Read("Status.txt"), "new\n");
    EXPECT_EQ(ModeOf(temp.Posix("Status.txt")), 0640u);

    // A file that did not exist has no mode to keep and must come out readable and writable by its
    // owner only.
    EXPECT_TRUE(ReplaceFileResolved(temp.Win("fresh").c_str(), text.data(), text.size()));
    EXPECT_EQ(ModeOf(temp.Posix("fresh")), 0600u);
    // Only the two files remain: no temporary file is left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST(ReplaceFileTest, AFailedWriteKeepsTheOldFile)
{
    TempFolder temp;
    temp.Write("campaign.svc", "1\n2\n");
    // A file size limit makes the write fail for every user, the superuser
    // included.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 64 bytes are written against a limit of 8. Only the soft limit is lowered, so the saved
    // value can be restored without privileges.
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string text(64, '7');
    const bool written = ReplaceFileResolved(temp.Win("campaign.svc").c_str(), text.data(), text.size());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // Checked after the limit and the signal handler are restored, so output of a failing check is
    // not cut off by the limit.
    EXPECT_FALSE(written);
    EXPECT_EQ(temp.Read("campaign.svc"), "1\n2\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    // The one file is the old one, so the failed attempt left no partial file beside it.
    EXPECT_EQ(files, 1);

    // A folder in the way is not replaced.
    temp.MakeDir("folder");
    EXPECT_FALSE(ReplaceFileResolved(temp.Win("folder").c_str(), text.data(), text.size()));
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "folder"));
}

} // namespace
