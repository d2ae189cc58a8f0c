/*
 * Offers Windows-style file calls on a POSIX file system whose names are case-sensitive. Paths go
 * through ResolvePath, which drops a drive, accepts both separators and finds the on-disk spelling
 * of each component, before they reach stat, mkdir, unlink and the like; GetFullPathNameA instead
 * works on the text and the current folder alone. A search is read as a whole by FindFirstFileA,
 * handed out record by record by FindNextFileA and freed by FindClose. The set of live searches,
 * guarded by a mutex, is the state these three share.
 */
#include "platform/win32/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/ErrorText.h"
#include "platform/win32/FileReplace.h"

namespace {

// POSIX allows a backslash inside a name, but here it always separates, so ResolvePath cannot
// reach an entry whose name contains one.
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Folds ASCII letters only and ignores the locale. Bytes of accented letters stay as they are, so
// names that differ in the case of such a letter count as different.
char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    }
    return true;
}

// Reading path[1] is within bounds even for an empty string: the letter test on path[0] fails
// first on the terminator.
bool HasDrive(const char* path)
{
    const char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

bool HasWildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

// absolute is judged after the drive is dropped, so "C:maps" is relative and "C:\maps" is
// absolute.
struct SplitPath
{
    bool absolute = false;
    bool trailingSeparator = false;
    std::vector<std::string> parts;
};

// Splits a Windows- or POSIX-spelled path into components, dropping a drive.
SplitPath Split(const char* path)
{
    // "C:\Data\\Maps\" gives absolute, the parts "Data" and "Maps", and trailingSeparator. Doubled
    // separators leave no empty part.
    SplitPath split;
    if (HasDrive(path))
        path += 2;
    split.absolute = IsSeparator(path[0]);
    std::string current;
    for (const char* p = path; *p; ++p) {
        if (IsSeparator(*p)) {
            if (!current.empty())
                split.parts.push_back(std::move(current));
            // Needed after the move as well, since a moved-from string has no defined contents.
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty())
        split.parts.push_back(std::move(current));
    const size_t length = std::strlen(path);
    // A lone "\" sets both flags and leaves parts empty, a case ResolvePath has to tell apart so
    // as not to write the root twice.
    split.trailingSeparator = length > 0 && IsSeparator(path[length - 1]);
    return split;
}

std::string JoinPosix(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir == ".")
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// The on-disk spelling of a component inside a real folder, or "" when no
// entry matches it.
std::string MatchComponent(const std::string& dir, const std::string& component)
{
    struct stat st;
    // An exact spelling wins over other entries that differ in case and saves the listing. lstat
    // lets a dangling link count as an entry.
    if (::lstat(JoinPosix(dir, component).c_str(), &st) == 0)
        return component;
    DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!handle)
        return std::string();
    std::string best;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Several entries may differ only in case: take the lowest in byte
        // order so the choice does not depend on the listing order.
        if (EqualIgnoringCase(name, component) && (best.empty() || name < best))
            best = name;
    }
    ::closedir(handle);
    return best;
}

FILETIME ToFileTime(const struct timespec& ts)
{
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr int64_t kEpochDifference = 11644473600LL;
    // FILETIME counts steps of 100 ns from 1601, so one second is 10000000 ticks. One second and
    // 500 ns after the start of 1970 become 116444736010000005. Times before 1601 stay at 0, as
    // the unsigned value could not hold them.
    int64_t ticks = 0;
    if (ts.tv_sec >= -kEpochDifference)
        ticks = (static_cast<int64_t>(ts.tv_sec) + kEpochDifference) * 10000000LL + ts.tv_nsec / 100;
    const uint64_t value = static_cast<uint64_t>(ticks);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

DWORD AttributesOf(const struct stat& st, std::string_view name)
{
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Looks at the owner's write bit only, whoever runs the program, so it does not promise that a
    // write will succeed.
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // Names with a leading dot count as hidden, except "." and "..".
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL stands alone: it is given only when no other attribute applies.
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

// Fills a find record; false when the name does not fit the record.
bool FillFindData(WIN32_FIND_DATAA& data, const struct stat& st, std::string_view name)
{
    if (name.size() >= MAX_PATH)
        return false;
    // Clearing the whole record first also leaves the size of a folder at 0, since the size is
    // filled in only for other entries.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = AttributesOf(st, name);
    data.ftCreationTime = ToFileTime(st.st_ctim);
    data.ftLastAccessTime = ToFileTime(st.st_atim);
    data.ftLastWriteTime = ToFileTime(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    std::memcpy(data.cFileName, name.data(), name.size());
    data.cFileName[name.size()] = '\0';
    return true;
}

// A snapshot of the matches; next is the index of the record FindNextFileA gives out next. Files
// created or deleted after FindFirstFileA do not change it.
struct FindSearch
{
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Live search handles; a handle not in the set is refused, not dereferenced.
std::mutex gFindMutex;
// The set holds plain pointers and frees nothing itself; FindClose deletes the search.
std::set<FindSearch*> gFindSearches;

HANDLE Register(FindSearch* search)
{
    std::lock_guard<std::mutex> lock(gFindMutex);
    gFindSearches.insert(search);
    return reinterpret_cast<HANDLE>(search);
}

bool NameMatchesPattern(const std::string& pattern, const char* name)
{
    // The rule below makes "readme.*" find "readme", and "*.*" find names without a dot, because
    // it is cut to "*".
    if (MatchesWildcard(pattern.c_str(), name))
        return true;
    // The old rule of the Windows shell: "name.*" also matches "name".
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return MatchesWildcard(pattern.substr(0, pattern.size() - 2).c_str(), name);
    return false;
}

std::string CurrentDirectoryPosix()
{
    // getcwd reports ERANGE when the path does not fit, so the buffer doubles from 256 bytes; the
    // last try is made with 2 MiB. An empty string means failure.
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return std::string(buffer.data());
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// The result tells the two outcomes apart: the length without the terminator after a copy, the
// size needed with it otherwise. For "abc", a buffer of 4 gets the text and the result is 3; a
// buffer of 3 is left untouched and the result is 4.
DWORD CopyOut(const std::string& text, DWORD nBufferLength, LPSTR lpBuffer)
{
    if (text.size() + 1 > nBufferLength || !lpBuffer)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(lpBuffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

} // namespace

// Existing components take their on-disk spelling and those from the first missing one on stay as
// asked, so the result also serves to create a file. With "data/Maps" on disk, "Data\maps\New.txt"
// becomes "data/Maps/New.txt". Null or empty input gives an empty string.
std::string ResolvePath(const char* windowsPath)
{
    if (!windowsPath || !*windowsPath)
        return std::string();
    const SplitPath split = Split(windowsPath);
    std::string out = split.absolute ? "/" : "";

    // Most paths are spelled as on disk: one look-up settles them, and an
    // exact match is what the component walk would choose anyway.
    std::string exact = out;
    for (const std::string& part : split.parts) {
        if (!exact.empty() && exact.back() != '/')
            exact += '/';
        exact += part;
    }
    struct stat st;
    // The bare root and a bare drive have no parts and are left to the code below. lstat accepts a
    // dangling link as an exact match, as MatchComponent does.
    if (!split.parts.empty() && ::lstat(exact.c_str(), &st) == 0)
        return split.trailingSeparator ? exact + "/" : exact;

    // Once a component is not found, nothing below it is looked up, which spares a folder listing
    // for each further part.
    bool missing = false;
    for (const std::string& part : split.parts) {
        std::string actual = part;
        // "." and ".." are kept for the system to follow, so ".." after a link leads to the parent
        // of the link's target.
        if (!missing && part != "." && part != "..") {
            std::string found = MatchComponent(out.empty() ? std::string(".") : out, part);
            if (found.empty())
                missing = true;
            else
                actual = std::move(found);
        }
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += actual;
    }
    // Nothing is left of a bare drive such as "C:", which stands for the current folder.
    if (out.empty())
        return ".";
    // Without the test on parts, the root "/" would become "//".
    if (split.trailingSeparator && !split.parts.empty())
        out += '/';
    return out;
}

FILE* OpenFileResolved(const char* windowsPath, const char* mode)
{
    if (!windowsPath || !*windowsPath || !mode)
        return nullptr;
    // Text mode is the same as binary mode here; keep the C library from
    // seeing a 't' it does not define.
    std::string cleanMode;
    // A mode of "rt" reaches fopen as "r". The caller owns the stream and must close it.
    for (const char* m = mode; *m; ++m) {
        if (*m != 't')
            cleanMode += *m;
    }
    return std::fopen(ResolvePath(windowsPath).c_str(), cleanMode.c_str());
}

bool PathExistsResolved(const char* windowsPath)
{
    if (!windowsPath || !*windowsPath)
        return false;
    struct stat st;
    // stat follows links, so a link whose target is gone counts as not existing; IsLinkResolved is
    // the check that looks at the link itself.
    return ::stat(ResolvePath(windowsPath).c_str(), &st) == 0;
}

bool FileExistsResolved(const char* windowsPath)
{
    if (!windowsPath || !*windowsPath)
        return false;
    struct stat st;
    return ::stat(ResolvePath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExistsResolved(const char* windowsPath)
{
    if (!windowsPath || !*windowsPath)
        return false;
    struct stat st;
    return ::stat(ResolvePath(windowsPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Changes separators only; no drive is put in front, so "/home/maps" becomes "\home\maps".
std::string ToWindowsPath(const std::string& posixPath)
{
    std::string out = posixPath;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    const std::string cwd = CurrentDirectoryPosix();
    if (cwd.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // With a buffer that is too small, the size needed comes back and no error is set, so callers
    // must compare the result with their buffer size.
    return CopyOut(ToWindowsPath(cwd), nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    if (!lpPathName || !*lpPathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The current folder belongs to the whole process: relative paths in every thread resolve
    // against the new one from here on.
    if (::chdir(ResolvePath(lpPathName).c_str()) != 0) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// Works on text, so the file need not exist and the case stays as given. With "/games" as the
// current folder, "maps\..\Data\.\a.txt" becomes "\games\Data\a.txt".
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (lpFilePart)
        *lpFilePart = nullptr;
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string drive;
    const char* rest = lpFileName;
    // The drive is set aside and put back in front at the end. There is one current folder for all
    // drives, so "D:a.txt" is completed from the same folder as "a.txt".
    if (HasDrive(rest)) {
        drive.assign(rest, 2);
        rest += 2;
    }
    std::string combined;
    if (IsSeparator(rest[0])) {
        combined = rest;
    } else {
        const std::string cwd = CurrentDirectoryPosix();
        if (cwd.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        combined = cwd + "/" + rest;
    }

    std::vector<std::string> parts;
    std::string current;
    // Ends a component: empty ones and "." vanish, and ".." removes the one before. At the root
    // there is nothing to remove, so "\..\a" gives "\a".
    auto flush = [&]() {
        if (current.empty() || current == ".") {
        } else if (current == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else {
            parts.push_back(current);
        }
        current.clear();
    };
    for (char c : combined) {
        if (IsSeparator(c))
            flush();
        else
            current += c;
    }
    // The last component has no separator after it, so the loop has not stored it yet.
    flush();

    std::string full = drive + "\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            full += '\\';
        full += parts[i];
    }
    const size_t length = std::strlen(rest);
    const bool trailing = length > 0 && IsSeparator(rest[length - 1]);
    // The root already ends in a separator and must not get a second one.
    if (trailing && !parts.empty())
        full += '\\';

    const DWORD result = CopyOut(full, nBufferLength, lpBuffer);
    // CopyOut returns exactly this length only after a copy, so the pointer is never set into an
    // unfilled buffer. A path that ends in a separator has no file part and leaves it null.
    if (result == full.size() && lpFilePart && full.back() != '\\')
        *lpFilePart = lpBuffer + full.rfind('\\') + 1;
    return result;
}

// Only the latest star is remembered. For "*.ini" on "a.b.ini" the first dot matches, then "i"
// fails on "b"; the star takes in more characters until ".ini" fits the end. The whole name must
// match, case ignored, and "?" needs exactly one character.
bool MatchesWildcard(const char* pattern, const char* name)
{
    if (!pattern || !name)
        return false;
    // Greedy match with one remembered star: linear in practice and never
    // exponential on patterns with many stars.
    const char* p = pattern;
    const char* n = name;
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*n) {
        if (*p == '*') {
            starPattern = ++p;
            starName = n;
        } else if (*p && (*p == '?' || UpperAscii(*p) == UpperAscii(*n))) {
            ++p;
            ++n;
        } else if (starPattern) {
            // On a mismatch the star swallows one more character of the name and the rest of the
            // pattern starts over from there.
            p = starPattern;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (*p == '*')
        ++p;
    return *p == '\0';
}

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !*lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const size_t length = std::strlen(lpFileName);
    if (IsSeparator(lpFileName[length - 1])) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Ends up just past the last separator, or past the drive if there is none: "C:*.txt" splits
    // into the folder "C:", which resolves to ".", and the pattern "*.txt".
    size_t start = HasDrive(lpFileName) ? 2 : 0;
    for (size_t i = start; i < length; ++i) {
        if (IsSeparator(lpFileName[i]))
            start = i + 1;
    }
    const std::string pattern(lpFileName + start);
    if (pattern.empty()) {
        // A bare drive.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string folderSpelled(lpFileName, start);
    const std::string folder = folderSpelled.empty() ? std::string(".") : ResolvePath(folderSpelled.c_str());

    auto* search = new FindSearch;
    // Without a wildcard there is at most one record. Its name comes from the resolved path, so
    // the caller sees the on-disk spelling and not the one asked for.
    if (!HasWildcard(pattern)) {
        const std::string resolved = ResolvePath(lpFileName);
        struct stat st;
        if (::stat(resolved.c_str(), &st) == 0) {
            const size_t slash = resolved.rfind('/');
            const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
            WIN32_FIND_DATAA data;
            if (FillFindData(data, st, name))
                search->entries.push_back(data);
        }
    } else {
        DIR* handle = ::opendir(folder.c_str());
        if (!handle) {
            delete search;
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(handle)) {
            if (NameMatchesPattern(pattern, entry->d_name))
                names.emplace_back(entry->d_name);
        }
        ::closedir(handle);
        // readdir gives no fixed order, so names are sorted with case ignored and a shorter name
        // before its extensions. The final plain comparison settles names that differ only in
        // case, so equal folders list equally.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const size_t n = std::min(a.size(), b.size());
            for (size_t i = 0; i < n; ++i) {
                // Through unsigned char, bytes above 127 sort after ASCII whether or not char is
                // signed.
                const auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
                const auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
                if (ca != cb)
                    return ca < cb;
            }
            if (a.size() != b.size())
                return a.size() < b.size();
            return a < b;
        });
        for (const std::string& name : names) {
            struct stat st;
            WIN32_FIND_DATAA data;
            // Dangling links and names too long for the record are left out.
            if (::stat(JoinPosix(folder, name).c_str(), &st) == 0 && FillFindData(data, st, name))
                search->entries.push_back(data);
        }
    }

    // An empty result is an error, not an empty search. The code tells a folder without a match
    // from a folder that does not exist.
    if (search->entries.empty()) {
        delete search;
        SetLastError(DirectoryExistsResolved(folderSpelled.empty() ? "." : folderSpelled.c_str())
                         ? ERROR_FILE_NOT_FOUND
                         : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = search->entries[0];
    // Record 0 has just been given out. Registering comes last, so the failure paths above can
    // delete the search without touching the set.
    search->next = 1;
    return Register(search);
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    // Held to the end of the call, so that a FindClose on another thread cannot delete the search
    // while its record is copied.
    std::lock_guard<std::mutex> lock(gFindMutex);
    // The cast alone reads nothing; the pointer is followed only after the set has confirmed it.
    auto* search = reinterpret_cast<FindSearch*>(hFindFile);
    if (!lpFindFileData || gFindSearches.count(search) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    std::lock_guard<std::mutex> lock(gFindMutex);
    auto* search = reinterpret_cast<FindSearch*>(hFindFile);
    // Erasing first makes a second close of the same handle fail with ERROR_INVALID_HANDLE instead
    // of deleting twice.
    if (gFindSearches.erase(search) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete search;
    return TRUE;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    // The halves are joined so that the high one decides first. Both pointers must be valid, as
    // neither is checked.
    const uint64_t a = (static_cast<uint64_t>(lpFileTime1->dwHighDateTime) << 32) | lpFileTime1->dwLowDateTime;
    const uint64_t b = (static_cast<uint64_t>(lpFileTime2->dwHighDateTime) << 32) | lpFileTime2->dwLowDateTime;
    return a < b ? -1 : (a > b ? 1 : 0);
}

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string resolved = ResolvePath(lpFileName);
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // With its trailing slash, "/a/.cfg/" would yield an empty name and lose the hidden attribute.
    // For a link, the name is the link's own but the mode is its target's.
    std::string name = resolved;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const size_t slash = name.rfind('/');
    return AttributesOf(st, slash == std::string::npos ? name : name.substr(slash + 1));
}

// Reports failure by false alone and leaves both *lastWrite and the last error as they were.
bool GetLastWriteTimeResolved(const char* windowsPath, FILETIME* lastWrite)
{
    if (!windowsPath || !*windowsPath || !lastWrite)
        return false;
    struct stat st;
    if (::stat(ResolvePath(windowsPath).c_str(), &st) != 0)
        return false;
    *lastWrite = ToFileTime(st.st_mtim);
    return true;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    if (!lpPathName || !*lpPathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string resolved = ResolvePath(lpPathName);
    while (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    // Makes one level only: a missing parent ends in ERROR_PATH_NOT_FOUND. Mode 0700 keeps the new
    // folder to its owner.
    if (::mkdir(resolved.c_str(), 0700) != 0) {
        // EEXIST comes for an entry of any kind, so ERROR_ALREADY_EXISTS does not prove that a
        // folder is there.
        if (errno == EEXIST)
            SetLastError(ERROR_ALREADY_EXISTS);
        else if (errno == ENOENT || errno == ENOTDIR)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

namespace {

// The resolved path without trailing separators, so that lstat and unlink
// look at the entry itself.
std::string ResolvedEntry(const char* windowsPath)
{
    std::string resolved = ResolvePath(windowsPath);
    // lstat on "link/" would follow the link to its folder. The size test keeps the root "/" from
    // becoming empty.
    while (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    return resolved;
}

} // namespace

BOOL DeleteFileA(LPCSTR lpFileName)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::string resolved = ResolvedEntry(lpFileName);
    struct stat st;
    // lstat does not follow links, so deleting a link removes the link and leaves its target, and
    // a dangling link can be deleted too.
    if (::lstat(resolved.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(resolved.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    if (!lpPathName || !*lpPathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string resolved = ResolvedEntry(lpPathName);
    struct stat st;
    if (::lstat(resolved.c_str(), &st) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // A link to a folder is not a folder for lstat and is refused here; DeleteFileA is the call
    // that removes it.
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // rmdir takes only an empty folder, so the contents must be deleted first.
    if (::rmdir(resolved.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

bool IsLinkResolved(const char* windowsPath)
{
    if (!windowsPath || !*windowsPath)
        return false;
    struct stat st;
    return ::lstat(ResolvedEntry(windowsPath).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ReplaceFileResolved(const char* windowsPath, const void* bytes, size_t size)
{
    // Null bytes are accepted together with size 0, which writes an empty file.
    if (!windowsPath || !*windowsPath || (size > 0 && !bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string_view contents(static_cast<const char*>(bytes), size);
    // With ownerOnly false, an existing file keeps its mode. The bytes are viewed, not copied, and
    // need to last only for this call.
    if (!ReplaceFileContents(ResolvePath(windowsPath), contents, false)) {
        // The file itself need not exist: a missing entry is its folder.
        const int error = errno;
        if (error == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            SetLastErrorFromErrno(error);
        return false;
    }
    return true;
}

// Can be called without a replacement under way; it returns how many files were removed, and 0 for
// a null or empty path.
int RemoveReplaceLeftoversResolved(const char* windowsPath)
{
    if (!windowsPath || !*windowsPath)
        return 0;
    return RemoveReplaceLeftovers(ResolvePath(windowsPath));
}
