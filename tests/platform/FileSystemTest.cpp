/*
 * Checks the Windows-style path and file calls against a case-sensitive POSIX file system. The
 * tests build a temporary folder with names in mixed case, ask for them in other spellings, and
 * compare the answers with the real names, sizes and times. Searches by pattern go through one
 * helper that walks a search from its first entry to its close, so it also checks how a search
 * ends. Two pieces of state outlive a single call: the process's current folder, which some tests
 * change under a guard, and the last error, which has to be read before another call can replace
 * it.
 */
#include "platform/win32/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/TempFolder.h"

namespace {

// Every name a search gives, in order.
std::vector<std::string> Search(const std::string& pattern, DWORD* error = nullptr)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        // The last error is read before anything else runs, and only a failed search writes it; a
        // caller's initial 0 therefore stays when the search finds something.
        if (error)
            *error = GetLastError();
        return names;
    }
    // The opening call has already filled in the first entry, so the name is taken before the next
    // one is asked for; a plain while loop would lose it.
    do {
        names.emplace_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    // The loop also ends if a later step fails, so the error tells a finished search from a broken
    // one. It is checked before FindClose, which could set an error of its own.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
}

// Gives each test a fresh tree whose names mix upper and lower case, so that a path passed through
// unchanged does not match by luck.
class ResolvePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mTemp.Write("Text/Interface/MiscStrings.TXT", "x");
        mTemp.Write("Text/English/ObjectivesStrTable.txt", "x");
        mTemp.Write("Bitmaps/BRNLoading.Bmp", "x");
        // Two names that differ only in case need a case-sensitive file system; elsewhere the
        // second write would replace the first and the tie cases would fail.
        mTemp.Write("Case/abc", "lower");
        mTemp.Write("Case/ABC", "upper");
    }
    TempFolder mTemp;
};

TEST_F(ResolvePathTest, ResolvesEachComponentWithoutCase)
{
    const std::string root = mTemp.Posix();
    const std::string win = mTemp.Win();
    // Components are resolved from left to right, and ".." is kept, not folded. Once a component
    // is missing, the rest stays as given: "Missing\..\TEXT" keeps "TEXT", although "Text" exists
    // beside it. In the tie, "Abc" matches neither file exactly and gets "ABC", since 'A' (0x41)
    // sorts below 'a' (0x61).
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {win + "\\text\\INTERFACE\\miscstrings.txt", root + "/Text/Interface/MiscStrings.TXT"},
        {win + "\\Text\\Interface\\MiscStrings.TXT", root + "/Text/Interface/MiscStrings.TXT"},
        {win + "\\BITMAPS\\brnloading.bmp", root + "/Bitmaps/BRNLoading.Bmp"},
        // Forward slashes and repeated separators are separators too.
        {root + "/text//english\\\\objectivesstrtable.TXT", root + "/Text/English/ObjectivesStrTable.txt"},
        // The drive is dropped.
        {"C:" + win + "\\text", root + "/Text"},
        {"d:" + root + "/bitmaps", root + "/Bitmaps"},
        // Missing components are kept as given, so files can be created.
        {win + "\\text\\NewDir\\New.txt", root + "/Text/NewDir/New.txt"},
        {win + "\\Missing\\..\\TEXT", root + "/Missing/../TEXT"},
        {win + "\\TEXT\\.\\english\\..\\Interface", root + "/Text/./English/../Interface"},
        // A trailing separator is kept.
        {win + "\\text\\", root + "/Text/"},
        // An exact match wins; otherwise the lowest name in byte order.
        {win + "\\case\\abc", root + "/Case/abc"},
        {win + "\\case\\ABC", root + "/Case/ABC"},
        {win + "\\case\\Abc", root + "/Case/ABC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePath(c.input.c_str()), c.expected) << c.input;

    EXPECT_EQ(ResolvePath(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(ResolvePath(""), "");
    // With the drive dropped nothing is left, which means the current folder; an input that was
    // empty from the start stays empty instead.
    EXPECT_EQ(ResolvePath("C:"), ".");
    EXPECT_EQ(ResolvePath("\\"), "/");
}

TEST_F(ResolvePathTest, RelativePathsStayRelative)
{
    // The inputs below have no root, so they can only be matched against the tree if it is the
    // current folder.
    CurrentFolderGuard cwd(mTemp.Path());
    EXPECT_EQ(ResolvePath(".\\text\\interface\\MISCSTRINGS.txt"), "./Text/Interface/MiscStrings.TXT");
    EXPECT_EQ(ResolvePath("bitmaps\\brnloading.BMP"), "Bitmaps/BRNLoading.Bmp");
    // A drive without a separator after it leaves a relative path, not one from the root.
    EXPECT_EQ(ResolvePath("C:text"), "Text");
    // Here the component before ".." exists, so the matching goes on after it and "BITMAPS" gets
    // its real name.
    EXPECT_EQ(ResolvePath("Text\\..\\BITMAPS"), "Text/../Bitmaps");
}

TEST_F(ResolvePathTest, OpenFileCreatesUnderTheSpelledNameAndReadsAnyCase)
{
    // The folders exist and take their real spelling, while the new file's own name matches
    // nothing and is created as written here.
    const std::string created = mTemp.Win() + "\\TEXT\\interface\\Written.txt";
    FILE* out = OpenFileResolved(created.c_str(), "wt");
    ASSERT_NE(out, nullptr);
    std::fputs("hello", out);
    std::fclose(out);
    EXPECT_TRUE(std::filesystem::exists(mTemp.Path() / "Text/Interface/Written.txt"));

    FILE* in = OpenFileResolved((mTemp.Win() + "\\text\\INTERFACE\\written.TXT").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // The zero fill, together with reading one byte less than the size, keeps the text terminated
    // for the string comparison below.
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, in), 5u);
    std::fclose(in);
    EXPECT_STREQ(buffer, "hello");

    EXPECT_EQ(OpenFileResolved((mTemp.Win() + "\\missing.txt").c_str(), "r"), nullptr);
    EXPECT_EQ(OpenFileResolved(nullptr, "r"), nullptr);
    EXPECT_EQ(OpenFileResolved("", "r"), nullptr);
}

TEST_F(ResolvePathTest, ExistenceQueries)
{
    const std::string win = mTemp.Win();
    EXPECT_TRUE(PathExistsResolved((win + "\\TEXT").c_str()));
    EXPECT_TRUE(DirectoryExistsResolved((win + "\\TEXT").c_str()));
    EXPECT_FALSE(FileExistsResolved((win + "\\TEXT").c_str()));
    EXPECT_TRUE(FileExistsResolved((win + "\\bitmaps\\BRNLOADING.BMP").c_str()));
    EXPECT_FALSE(DirectoryExistsResolved((win + "\\bitmaps\\BRNLOADING.BMP").c_str()));
    EXPECT_FALSE(PathExistsResolved((win + "\\nothing").c_str()));
    EXPECT_FALSE(PathExistsResolved(nullptr));

    // A folder is tested by its bit alone, so other attributes may be set beside it; the plain
    // file below must give exactly the one value.
    EXPECT_EQ(GetFileAttributesA((win + "\\text").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((win + "\\bitmaps\\brnloading.bmp").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA((win + "\\nothing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileSystem, CurrentDirectoryInWindowsSpelling)
{
    TempFolder temp;
    CurrentFolderGuard cwd(temp.Path());
    const std::string expected = temp.Win();

    // A buffer too small gets the size needed with the terminator, while success returns the
    // length without it: for a folder of 10 characters, 11 and then 10. Mixing up the two leaves a
    // buffer one byte short.
    char one[1];
    const DWORD needed = GetCurrentDirectoryA(1, one);
    EXPECT_EQ(needed, expected.size() + 1);
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), expected.size() + 1);
    std::vector<char> buffer(needed);
    EXPECT_EQ(GetCurrentDirectoryA(needed, buffer.data()), expected.size());
    EXPECT_EQ(std::string(buffer.data()), expected);
    EXPECT_EQ(expected.find('/'), std::string::npos);
}

TEST(FileSystem, SetCurrentDirectoryResolvesCase)
{
    TempFolder temp;
    temp.MakeDir("Game/Data");
    CurrentFolderGuard cwd(std::filesystem::current_path());
    ASSERT_TRUE(SetCurrentDirectoryA((temp.Win() + "\\game\\DATA").c_str()));
    // The system reports the current folder with symbolic links resolved, so this equality also
    // needs the temporary folder's path to be free of them.
    EXPECT_EQ(std::filesystem::current_path(), temp.Path() / "Game/Data");
    EXPECT_FALSE(SetCurrentDirectoryA((temp.Win() + "\\none").c_str()));
    // A missing folder gives the path error here, unlike GetFileAttributesA, which reports a
    // missing name in an existing folder as a file not found.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileSystem, FullPathNames)
{
    TempFolder temp;
    CurrentFolderGuard cwd(temp.Path());
    const std::string here = temp.Win();
    // Unlike ResolvePath, this folds "." and "..": in "a\..\b\.\c.txt" the ".." removes "a" and
    // the "." vanishes, leaving "b\c.txt" below the current folder. A ".." at the root is dropped,
    // with or without a drive. A null filePart in the table means that the file part is not
    // checked, not that it must be null.
    const struct {
        const char* input;
        std::string full;
        const char* filePart;
    } cases[] = {
        {".\\Bitmaps", here + "\\Bitmaps", "Bitmaps"},
        {"Bitmaps", here + "\\Bitmaps", "Bitmaps"},
        {"a\\..\\b\\.\\c.txt", here + "\\b\\c.txt", "c.txt"},
        {"sub/dir/", here + "\\sub\\dir\\", nullptr},
        {".", here, nullptr},
        {"\\x\\.\\y\\", "\\x\\y\\", nullptr},
        {"\\..\\..\\x", "\\x", "x"},
        {"C:\\x\\..\\..\\y", "C:\\y", "y"},
        {"/usr//lib/", "\\usr\\lib\\", nullptr},
        {"\\", "\\", nullptr},
    };
    for (const auto& c : cases) {
        char buffer[512];
        // Starts at the buffer, so a call that left the pointer alone would show the whole path
        // and fail the comparison below.
        char* filePart = buffer;
        const DWORD length = GetFullPathNameA(c.input, sizeof buffer, buffer, &filePart);
        EXPECT_EQ(length, c.full.size()) << c.input;
        EXPECT_EQ(std::string(buffer), c.full) << c.input;
        if (c.filePart) {
            ASSERT_NE(filePart, nullptr) << c.input;
            EXPECT_STREQ(filePart, c.filePart) << c.input;
        }
    }

    // "." gives the folder itself, whose last component is the file part.
    char buffer[512];
    char* filePart = nullptr;
    GetFullPathNameA(".", sizeof buffer, buffer, &filePart);
    EXPECT_STREQ(filePart, temp.Path().filename().c_str());

    // A small buffer gets the size needed and is left alone.
    char small[4] = {'k', 'k', 'k', '\0'};
    // The 9 is one separator, the seven letters of "Bitmaps" and the terminator.
    EXPECT_EQ(GetFullPathNameA("Bitmaps", sizeof small, small, nullptr), here.size() + 9);
    EXPECT_STREQ(small, "kkk");
    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA(nullptr, sizeof buffer, buffer, nullptr), 0u);
}

TEST(FileSystem, FindFilesWithWildcards)
{
    TempFolder temp;
    temp.Write("Scen/b.IDX", "12345");
    temp.Write("Scen/A.idx", "");
    temp.Write("Scen/D.Idx", "");
    temp.Write("Scen/c.txt", "");
    temp.Write("Scen/README", "");
    temp.Write("Scen/x.idx.bak", "");
    // A folder whose name fits "*.idx" shows that searches give folders as well as files.
    temp.MakeDir("Scen/Sub.idx");
    const std::string scen = temp.Win() + "\\SCEN";

    // The lists are compared in order, so the sorting without case is checked too: "b.IDX" comes
    // before "D.Idx", which plain byte order would reverse. A pattern has to cover the whole name,
    // so "*.idx" leaves out "x.idx.bak", and "?" stands for one character, which leaves out
    // "Sub.idx".
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"\\*.idx", {"A.idx", "b.IDX", "D.Idx", "Sub.idx"}},
        {"\\?.IDX", {"A.idx", "b.IDX", "D.Idx"}},
        {"\\*", {".", "..", "A.idx", "b.IDX", "c.txt", "D.Idx", "README", "Sub.idx", "x.idx.bak"}},
        // The old shell rule: "*.*" also matches names without a dot.
        {"\\*.*", {".", "..", "A.idx", "b.IDX", "c.txt", "D.Idx", "README", "Sub.idx", "x.idx.bak"}},
        {"\\readme.*", {"README"}},
        {"\\*.bak", {"x.idx.bak"}},
        // No wildcard: the entry itself under its real name.
        {"\\c.TXT", {"c.txt"}},
        {"\\sub.IDX", {"Sub.idx"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Search(scen + c.pattern), c.names) << c.pattern;

    // The folder itself, found through its parent.
    EXPECT_EQ(Search(scen), std::vector<std::string>{"Scen"});
}

TEST(FileSystem, FindDataFields)
{
    TempFolder temp;
    temp.Write("Data/File.bin", std::string(12345, 'x'));
    temp.MakeDir("Data/Folder");
    // A time one day back cannot be confused with the moment the file was made or searched for.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(temp.Path() / "Data/File.bin", when);

    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((temp.Win() + "\\data\\FILE.BIN").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(search));
    EXPECT_STREQ(data.cFileName, "File.bin");
    EXPECT_EQ(data.nFileSizeLow, 12345u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // The write time in 100 ns units since 1601.
    struct stat st;
    // The expected time is read back from the file rather than taken from the value set above,
    // because a file system may store it more coarsely.
    ASSERT_EQ(::stat((temp.Posix() + "/Data/File.bin").c_str(), &st), 0);
    // The added seconds move the start from 1970 back to 1601. A time of 1 s and 250 ns gives
    // 116444736010000002: the fraction is cut to whole units of 100 ns.
    const uint64_t expected = (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                              static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
    const uint64_t actual = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                            data.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(actual, expected);

    FILETIME viaHelper;
    ASSERT_TRUE(GetLastWriteTimeResolved((temp.Win() + "\\DATA\\file.bin").c_str(), &viaHelper));
    EXPECT_EQ(CompareFileTime(&viaHelper, &data.ftLastWriteTime), 0);
    EXPECT_FALSE(GetLastWriteTimeResolved((temp.Win() + "\\none").c_str(), &viaHelper));

    search = FindFirstFileA((temp.Win() + "\\data\\folder").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileSystem, FailedSearches)
{
    TempFolder temp;
    temp.Write("Dir/a.txt", "");
    // The error depends on where the search stops: an existing folder without a match gives file
    // not found, a missing folder on the way gives path not found.
    const struct {
        std::string path;
        DWORD error;
    } cases[] = {
        {temp.Win() + "\\dir\\*.bmp", ERROR_FILE_NOT_FOUND},
        {temp.Win() + "\\dir\\b.txt", ERROR_FILE_NOT_FOUND},
        // A folder spelled with a trailing separator is not found.
        {temp.Win() + "\\dir\\", ERROR_FILE_NOT_FOUND},
        {temp.Win() + "\\none\\*.txt", ERROR_PATH_NOT_FOUND},
        {temp.Win() + "\\none\\a.txt", ERROR_PATH_NOT_FOUND},
        {"C:", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        DWORD error = 0;
        EXPECT_TRUE(Search(c.path, &error).empty()) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    WIN32_FIND_DATAA data;
    // Called directly, because the helper takes a std::string, which cannot be made from a null
    // pointer.
    EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("", &data), INVALID_HANDLE_VALUE);
}

TEST(FileSystem, StaleOrForeignHandlesAreRefused)
{
    TempFolder temp;
    temp.Write("a.txt", "");
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((temp.Win() + "\\*.txt").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(search));
    // The handle's value is unchanged after the close, so the refusal must come from knowing which
    // searches are still open.
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileA(search, &data));
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
    // A valid address that no search ever returned: it has to be refused without being used as a
    // search.
    int notAHandle = 0;
    EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(&notAHandle)));
}

TEST(FileSystem, WildcardMatching)
{
    static const std::string manyA(60, 'a');
    // The long pattern has no match, as the name holds no 'b'; a matcher that retried each star
    // would face about 386 million ways to place seven letters among sixty. In the last case the
    // bytes 0xC9 and 0xE9 differ by 0x20, as 'A' and 'a' do, yet must not match: only ASCII
    // letters are folded.
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "", true},           {"*", "anything", true},      {"*.TMP", "x.tmp", true},
        {"*.tmp", "x.tmpx", false}, {"a?c", "abc", true},         {"a?c", "ac", false},
        {"a*b*c", "aXbYc", true},  {"a*b*c", "aXbY", false},     {"**", "x", true},
        {"", "", true},            {"", "x", false},             {"?", "", false},
        {"*a*a*a*a*a*a*a*b", manyA.c_str(), false},
        {"\xc9*", "\xe9t\xe9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(FileSystem, CompareFileTimeIsUnsigned)
{
    // The low half comes first in the structure. This time has the larger low half but the smaller
    // high half, so comparing the low halves first would give the wrong order.
    const FILETIME low{0xFFFFFFFFu, 1};
    const FILETIME high{0, 2};
    // The highest bit is set, so a signed comparison would take this time as negative and put it
    // before the others.
    const FILETIME top{0, 0x80000000u};
    EXPECT_EQ(CompareFileTime(&low, &high), -1);
    EXPECT_EQ(CompareFileTime(&high, &low), 1);
    EXPECT_EQ(CompareFileTime(&high, &high), 0);
    EXPECT_EQ(CompareFileTime(&high, &top), -1);
}

} // namespace
