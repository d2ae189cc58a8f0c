// Files replaced whole: a write that fails or a process killed at any moment
// leaves the old or the new contents, never a mixture or a cut.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "fixtures/FileSizeLimit.h"
#include "fixtures/TempFolder.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Profile.h"

namespace filereplacetest {

// The status file's writer and the ini writer, each putting one value in
// place of the last; the file's whole text for a value is Expected(value).
struct Writer
{
    const char* name;
    const char* file;
    bool (*write)(const std::string& winPath, const std::string& value);
    std::string (*expected)(const std::string& value);
};

bool WriteStatus(const std::string& winPath, const std::string& value)
{
    return ReplaceFileResolved(winPath.c_str(), value.data(), value.size());
}

std::string StatusText(const std::string& value) { return value; }

bool WriteIni(const std::string& winPath, const std::string& value)
{
    return WritePrivateProfileStringA("Options", "PlayerName", value.c_str(), winPath.c_str()) != FALSE;
}

std::string IniText(const std::string& value) { return "[Options]\nPlayerName=" + value + "\n"; }

const Writer kWriters[] = {
    {"campaign status", "campaign.svc", WriteStatus, StatusText},
    {"options ini", "Brannoch.ini", WriteIni, IniText},
};

int RegularFiles(const std::filesystem::path& folder)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file() ? 1 : 0;
    return files;
}

// Owner-only ini files while it lives, as the options writer asks for.
struct OwnerOnlyIni
{
    OwnerOnlyIni() { SetPrivateProfileOwnerOnly(true); }
    ~OwnerOnlyIni() { SetPrivateProfileOwnerOnly(false); }
};

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(FileReplaceTest, AWriteThatFailsLeavesTheOldFile)
{
    const OwnerOnlyIni ownerOnly;
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempFolder temp;
        ASSERT_TRUE(w.write(temp.Win(w.file), "old"));
        // A file size limit makes the write fail for every user, the
        // superuser included; the child keeps the limit to itself.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = {8, 8};
            ::setrlimit(RLIMIT_FSIZE, &small);
            ::_exit(w.write(temp.Win(w.file), std::string(4096, 'n')) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
        EXPECT_EQ(temp.Read(w.file), w.expected("old"));
        EXPECT_EQ(RegularFiles(temp.Path()), 1) << "a temporary file was left";
        EXPECT_EQ(ModeOf(temp.Posix(w.file)), 0600u);
    }
}

TEST(FileReplaceTest, AWriterKilledAtAnyMomentLeavesOneWholeVersion)
{
    // Two versions of different sizes, large enough that a kill often lands
    // inside a write (the kernel stops a long write between pages).
    const std::string values[2] = {std::string(128 * 1024, 'a'), std::string(320 * 1024, 'b')};
    std::mt19937 random(34);
    const OwnerOnlyIni ownerOnly;
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempFolder temp;
        ASSERT_TRUE(w.write(temp.Win(w.file), values[0]));
        for (int round = 0; round < 8; ++round) {
            int started[2];
            ASSERT_EQ(::pipe(started), 0);
            const auto forked = std::chrono::steady_clock::now();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Told once the loop runs, so that the kill lands inside it.
                w.write(temp.Win(w.file), values[1]);
                (void)!::write(started[1], "s", 1);
                for (int i = 0;; ++i)
                    w.write(temp.Win(w.file), values[i % 2]);
            }
            ::close(started[1]);
            char signal = 0;
            EXPECT_EQ(::read(started[0], &signal, 1), 1);
            ::close(started[0]);
            // The kill falls within the next few writes, however long one
            // takes on this disk.
            const auto oneWrite = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - forked);
            std::uniform_int_distribution<int64_t> delay(0, 3 * oneWrite.count());
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string text = temp.Read(w.file);
            EXPECT_TRUE(text == w.expected(values[0]) || text == w.expected(values[1]))
                << "round " << round << ": " << text.size() << " bytes";
            EXPECT_EQ(ModeOf(temp.Posix(w.file)), 0600u) << "round " << round;
        }
        // The next write clears what the killed ones left.
        ASSERT_TRUE(w.write(temp.Win(w.file), values[0]));
        EXPECT_EQ(RegularFiles(temp.Path()), 1) << "temporary files of killed writes stay";
    }
}

// A write removes the temporary files that killed writes of the same file
// left, and nothing else: not another file's, not a live writer's, not
// anything that only looks like one.
TEST(FileReplaceTest, OnlyAbandonedTemporariesOfTheSameFileAreRemoved)
{
    TempFolder temp;
    temp.Write("campaign.svc", "old");
    temp.Write("keep.txt", "kept");
    const char* abandoned = ".campaign.svc.brannoch-tmp-Ab12Cd";
    const char* live = ".campaign.svc.brannoch-tmp-Zz99zz";
    const char* others[] = {".campaign.svc.brannoch-tmp-Ab12C",  ".campaign.svc.brannoch-tmp-Ab12Cd7",
                            ".campaign.svc.brannoch-tmp-Ab-2Cd", ".other.svc.brannoch-tmp-Ab12Cd",
                            "campaign.svc.brannoch-tmp-Ab12Cd",  ".Campaign.svc.brannoch-tmp-Ab12Cd",
                            ".campaign.svc.brannoch-TMP-Ab12Cd", ".campaign.svc.brannoch-tmp.Ab12Cd",
                            ".campaign.svcXbrannoch-tmp-Ab12Cd", "campaign.svc.bak"};
    temp.Write(abandoned, "cut");
    temp.Write(live, "being written");
    for (const char* other : others)
        temp.Write(other, "not ours");
    temp.MakeDir(".campaign.svc.brannoch-tmp-Dir123");
    std::filesystem::create_symlink(temp.Path() / "keep.txt",
                                    temp.Path() / ".campaign.svc.brannoch-tmp-Lnk123");
    // A writer that still runs holds the lock on its temporary file.
    const int writer = ::open(temp.Posix(live).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    ASSERT_TRUE(WriteStatus(temp.Win("campaign.svc"), "new"));
    EXPECT_EQ(temp.Read("campaign.svc"), "new");
    EXPECT_FALSE(temp.Exists(abandoned));
    EXPECT_TRUE(temp.Exists(live));
    for (const char* other : others)
        EXPECT_EQ(temp.Read(other), "not ours") << other;
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / ".campaign.svc.brannoch-tmp-Dir123"));
    EXPECT_TRUE(std::filesystem::is_symlink(temp.Path() / ".campaign.svc.brannoch-tmp-Lnk123"));
    EXPECT_EQ(temp.Read("keep.txt"), "kept");

    // Once its writer is gone, the clean-up on its own takes it too.
    EXPECT_EQ(RemoveReplaceLeftoversResolved(temp.Win("campaign.svc").c_str()), 0);
    ::close(writer);
    EXPECT_EQ(RemoveReplaceLeftoversResolved(temp.Win("campaign.svc").c_str()), 1);
    EXPECT_FALSE(temp.Exists(live));
    EXPECT_EQ(RemoveReplaceLeftoversResolved(temp.Win("campaign.svc").c_str()), 0);
    EXPECT_EQ(temp.Read("campaign.svc"), "new");
}

// A user's own files beside the options, the status or a saved game, named
// as a dot, the file's name, a dot and six letters or digits (a backup, a
// dated copy), survive every write of the file; a temporary file that a
// killed write left still goes.
TEST(FileReplaceTest, AUsersFilesNamedAfterTheTargetSurviveItsWrites)
{
    const OwnerOnlyIni ownerOnly;
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempFolder temp;
        const std::string name = w.file;
        const std::string mine[] = {"." + name + ".backup", "." + name + ".2024ok", "." + name + ".Ab12Cd",
                                    "." + name + ".tmp000"};
        for (const std::string& file : mine)
            temp.Write(file, "mine");
        const std::string abandoned = "." + name + ".brannoch-tmp-Ab12Cd";
        temp.Write(abandoned, "cut");

        ASSERT_TRUE(w.write(temp.Win(w.file), "new"));
        EXPECT_EQ(temp.Read(w.file), w.expected("new"));
        EXPECT_FALSE(temp.Exists(abandoned));
        for (const std::string& file : mine)
            EXPECT_EQ(temp.Read(file), "mine") << file;
        EXPECT_EQ(RemoveReplaceLeftoversResolved(temp.Win(w.file).c_str()), 0);
        for (const std::string& file : mine)
            EXPECT_EQ(temp.Read(file), "mine") << file;
    }
}

// A failed replacement says why as the last error, in the system's words.
TEST(FileReplaceTest, AFailedReplacementGivesItsReason)
{
    struct Case
    {
        const char* name;
        const char* target; // below the folder, which holds "file" and "folder"
        rlim_t limit;       // RLIM_INFINITY: none
        DWORD error;
        const char* text;
    };
    const Case cases[] = {
        {"past the file-size limit", "file", 8, ERROR_FILE_TOO_LARGE,
         "The file size exceeds the limit allowed and cannot be saved."},
        {"below a file", "file/status", RLIM_INFINITY, ERROR_PATH_NOT_FOUND,
         "The system cannot find the path specified."},
        {"in a missing folder", "gone/status", RLIM_INFINITY, ERROR_PATH_NOT_FOUND,
         "The system cannot find the path specified."},
        {"a folder in the way", "folder", RLIM_INFINITY, ERROR_ACCESS_DENIED, "Access is denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        temp.Write("file", "old");
        temp.MakeDir("folder");
        const std::string target = temp.Win(c.target);
        const auto replace = [&target] {
            const std::string text(4096, 'n');
            SetLastError(ERROR_SUCCESS);
            if (ReplaceFileResolved(target.c_str(), text.data(), text.size()))
                return std::string("written");
            return std::to_string(GetLastError()) + " " + SystemErrorText(GetLastError());
        };
        // The limit's signal is ignored, as the program ignores it: the
        // child lives and the write fails.
        const std::optional<std::string> said =
            c.limit == RLIM_INFINITY ? replace() : fixtures::RunWithFileSizeLimit(c.limit, replace);
        ASSERT_TRUE(said.has_value()) << "the write past the limit ended the process";
        EXPECT_EQ(*said, std::to_string(c.error) + " " + c.text);
        EXPECT_EQ(temp.Read("file"), "old");
        EXPECT_EQ(RegularFiles(temp.Path()), 1) << "a temporary file was left";
    }
}

} // namespace filereplacetest
