// Files replaced whole: a write that fails or a process killed at any moment
// leaves the old or the new contents, never a mixture or a cut.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "fixtures/TempFolder.h"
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
    }
}

} // namespace filereplacetest
