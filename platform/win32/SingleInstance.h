// The single-instance marker: the named, page-file-backed file mapping that
// the program creates at start to learn whether another copy runs.
//
// Here the name stands for a lock file "<name>.lock" in the user's run-time
// folder ($XDG_RUNTIME_DIR, else the user's configuration folder
// "brannoch"), opened without following links and locked exclusively with
// flock for as long as the handle lives. A second creation while the lock is
// held - by another process or through another handle of this one - returns
// a valid handle with ERROR_ALREADY_EXISTS, as the system does for an
// existing mapping. The lock goes with the handle (CloseHandle) or with the
// process; it is never inherited by started programs.
#pragma once

#include <string>

#include "platform/win32/Handle.h"
#include "platform/win32/WinTypes.h"

inline constexpr DWORD PAGE_NOACCESS = 0x01;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;

// A file handle without a name is the file form (CreateFileMappingOfFile,
// FileMapping.h). Otherwise only the page-file-backed form (file
// INVALID_HANDLE_VALUE) with a name is offered: a file handle with a name or
// a missing name fails with ERROR_INVALID_PARAMETER. Null (and the error) when the lock file cannot be
// opened; otherwise the handle, with the last error ERROR_ALREADY_EXISTS or
// ERROR_SUCCESS.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);

// Where the lock file of a name lives ("" when no folder can be found).
std::string SingleInstanceLockPath(const char* name);

// The lock of a folder the program works in: the file ".brannoch.lock" in
// the folder, locked as the marker above is (without the check of its
// owner, so that the users of a shared folder exclude each other). Two
// copies with run-time folders of their own still never write into the
// same folder's files. The folder is spelled as the game's paths are ("."
// the current one). A valid handle with ERROR_ALREADY_EXISTS while another
// handle holds the lock; null (and the error) when the file cannot be
// opened or made.
inline constexpr const char* kFolderLockName = ".brannoch.lock";
HANDLE CreateFolderLock(const char* folder);

// Where the lock file of a folder lives ("" for a null or empty folder).
std::string FolderLockPath(const char* folder);
