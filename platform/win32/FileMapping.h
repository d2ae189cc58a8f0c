// Read-only file access through a mapped view: CreateFileA for reading an
// existing file, GetFileSize, the file form of CreateFileMappingA and
// MapViewOfFile/UnmapViewOfFile, over open, fstat and mmap. Only what the
// terrain's quadrant file needs is offered: reading, whole-file views.
//
// A view is mmap(PROT_READ, MAP_PRIVATE) of the whole mapping and keeps its
// size, so UnmapViewOfFile needs only the address. The view holds the file
// open by itself: the file and mapping handles may be closed once it exists.
#pragma once

#include <cstddef>

#include "platform/win32/FileSystem.h"
#include "platform/win32/Handle.h"
#include "platform/win32/WinTypes.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001u;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
inline constexpr DWORD FILE_MAP_READ = 0x0004u;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;
inline constexpr DWORD ERROR_FILE_INVALID = 1006;

// Opens an existing file for reading (GENERIC_READ with OPEN_EXISTING only;
// anything else fails with ERROR_INVALID_PARAMETER). The name goes through
// the usual path resolution. INVALID_HANDLE_VALUE and the error on failure.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                   DWORD flags, HANDLE templateFile);

// The low 32 bits of the size, the high ones in *sizeHigh when given;
// INVALID_FILE_SIZE with ERROR_INVALID_HANDLE for a handle that is no file.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);

// The file form of CreateFileMappingA (called by it for a file handle):
// PAGE_READONLY over the whole file; a maximum size other than 0 or the
// file's size fails with ERROR_INVALID_PARAMETER, an empty file with
// ERROR_FILE_INVALID. Independent of the file handle once made.
HANDLE CreateFileMappingOfFile(HANDLE file, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow);

// A read-only view of the whole mapping (offset 0, size 0 or the mapping's
// size); null with the error otherwise.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes);
// FALSE with ERROR_INVALID_ADDRESS for an address that is no live view.
BOOL UnmapViewOfFile(LPCVOID base);
// The size a live view was made with, 0 for any other address.
size_t GetViewSize(LPCVOID base);
