// Files, paths and directory listings.
//
// The game spells paths the Windows way: backslash separators, an optional
// drive ("C:"), any letter case. Every file access of the program goes through
// ResolvePath, which turns such a path into the real POSIX path:
//   - '\' and '/' are both separators; repeated separators count as one;
//   - a leading drive letter is dropped, so "C:\x" means "/x" and "C:x" means
//     "x" relative to the current folder (there are no drives here);
//   - each component is matched against the real folder byte-wise, letters
//     A-Z compared without case: an exact match wins, otherwise the first
//     match in byte order. Data files keep whatever case they have on disk;
//   - once a component is missing, it and everything after it are kept as
//     given, so files and folders can be created under the spelled name;
//   - "." and ".." are passed through unchanged; a trailing separator is
//     kept (so a folder named with one is not a file).
//
// The Win32 stand-ins report paths in the same Windows spelling without a
// drive: GetCurrentDirectoryA gives "\home\me\game" for /home/me/game, so
// the game's own path arithmetic (join with "\", split at the last '\')
// works unchanged. A real folder name that holds a backslash cannot be
// spelled this way and is not supported.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

// ---- resolver --------------------------------------------------------------

// The real path for a Windows-style path; "" for null or "".
std::string ResolvePath(const char* windowsPath);
inline std::string ResolvePath(const std::string& windowsPath) { return ResolvePath(windowsPath.c_str()); }

// fopen on the resolved path (mode as fopen's; text mode and binary mode
// are the same here). Null on failure.
FILE* OpenFileResolved(const char* windowsPath, const char* mode);

// Whether the path names anything / a regular file / a folder.
bool PathExistsResolved(const char* windowsPath);
bool FileExistsResolved(const char* windowsPath);
bool DirectoryExistsResolved(const char* windowsPath);

// Converts a POSIX path to the Windows spelling the game uses ('/' -> '\').
std::string ToWindowsPath(const std::string& posixPath);

// ---- Win32 stand-ins -------------------------------------------------------

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// 100-nanosecond intervals since 1 January 1601 (UTC), split in two halves.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// Length of the current folder without its terminator when it fits in the
// buffer (nBufferLength counts the terminator); otherwise the size needed,
// terminator included, and the buffer is untouched. 0 on failure.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);

// The full Windows-spelled path: a relative path is put after the current
// folder, '/' becomes '\', "." and ".." are folded, a drive is kept as given.
// Return values as GetCurrentDirectoryA. lpFilePart (may be null) receives
// the start of the last component, or null when the path ends in '\'.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);

// Directory search. The last component may hold the wildcards '*' and '?',
// matched without letter case ("*.*" also matches names without a dot).
// A component without wildcards finds that file or folder itself. A path
// ending in a separator finds nothing. Entries come in byte order of their
// upper-cased names; "." and ".." are listed where the pattern matches them.
// INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when
// nothing matches.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// -1, 0 or 1 as the first time is earlier, equal or later.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

// Attributes of a file or folder, INVALID_FILE_ATTRIBUTES when missing.
DWORD GetFileAttributesA(LPCSTR lpFileName);

// Last-write time of a file or folder; false when it does not exist.
bool GetLastWriteTimeResolved(const char* windowsPath, FILETIME* lastWrite);

// True when the pattern (with '*' and '?') matches the name, letters A-Z
// compared without case.
bool MatchesWildcard(const char* pattern, const char* name);

// Creates the folder of the resolved path with mode 0700 (owner only). The
// parent must exist. FALSE with ERROR_ALREADY_EXISTS when anything of that
// name exists (a folder stays as it is), ERROR_PATH_NOT_FOUND without the
// parent. The security attributes are ignored.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);

// Removes the file of the resolved path; a link is removed itself, never
// what it points to. FALSE for a folder (ERROR_ACCESS_DENIED) or a missing
// file (ERROR_FILE_NOT_FOUND).
BOOL DeleteFileA(LPCSTR lpFileName);
// Removes the folder of the resolved path when it is empty; never a link
// and never anything inside the folder.
BOOL RemoveDirectoryA(LPCSTR lpPathName);
// True when the resolved path is a symbolic link (the link itself is looked
// at, not what it points to).
bool IsLinkResolved(const char* windowsPath);

// Replaces the file's contents through a temporary file in the same folder,
// flushed to disk and renamed over it (ReplaceFileContents), so a failed
// write or a kill leaves the old file as it was. A new file gets mode 0600,
// an existing one keeps its mode. False when any step fails, with the reason
// as the last error.
bool ReplaceFileResolved(const char* windowsPath, const void* bytes, size_t size);
// Removes the temporary files that killed replacements of the path left
// (RemoveReplaceLeftovers); returns how many.
int RemoveReplaceLeftoversResolved(const char* windowsPath);
