// Private-profile (ini) files: "[section]" lines, each followed by
// "key=value" lines.
//
//   - Section and key names are matched without letter case (A-Z) and
//     without the blanks around them; the first of duplicates counts.
//   - Lines may end in CR LF or LF; a CR never reaches a value. A file is
//     read whole, up to 1 MiB; a larger or unreadable file reads as missing
//     and is never written over (the write functions fail).
//   - Every write rewrites the file through a temporary file in the same
//     folder, flushed to disk, and a rename, so a crash or a kill leaves the
//     old or the new file, never half of one. Lines and keys the call does
//     not touch, comments and unknown lines included, are kept byte for
//     byte; a new key goes after the last key of its section, a new section
//     to the end of the file. A file keeps its line ends (CR LF or LF); a
//     new file gets LF.
//   - A new file is created with owner-only access (0600), since it may hold
//     a password; an existing file keeps its access mode, unless owner-only
//     files are asked for (SetPrivateProfileOwnerOnly).
//   - Values are never logged. A value is one line: a write cuts it at its
//     first CR or LF; names holding a line end, a key holding '=' or
//     starting with '[' or ';', and a section holding ']' are refused.
//   - A write that fails logs one line with the file and the reason; the
//     same failure again (same file, same error, one key after another)
//     stays quiet on that thread until a write of the file succeeds or
//     SetPrivateProfileOwnerOnly is called, which callers do around a batch
//     of writes.
//   - File names go through ResolvePath (Windows spelling, any case).
#pragma once

#include "platform/win32/WinTypes.h"

// The leading decimal number of the value (blanks, an optional sign, digits;
// wrapping modulo 2^32 on overflow); 0 when the value does not start with
// one; the default when the file, section or key is missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// The value without surrounding blanks (and without one pair of matching
// quotes around it), or the default (its trailing blanks removed) when
// missing; at most size - 1 bytes and a terminator. Returns the bytes
// copied without the terminator. A null section lists the section names, a
// null key the keys of the section, each ended by a zero byte, the list by
// a second one (size - 2 is returned when the list was cut).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

// A null value removes the key; a null key removes the whole section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Binary data as text: each byte as two upper-case hexadecimal digits, then
// a checksum byte, the low 8 bits of the sum of the bytes, the same way.
// Reading accepts either letter case and fails (FALSE, the data untouched,
// ERROR_INVALID_DATA) for a value of another length, a non-hex digit or a
// wrong checksum, and (ERROR_FILE_NOT_FOUND) for a missing key. Writing a
// null data pointer removes the key.
BOOL GetPrivateProfileStructA(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName);
BOOL WritePrivateProfileStructA(LPCSTR section, LPCSTR key, LPCVOID data, UINT size, LPCSTR fileName);

// Makes every later write leave the file with owner-only access (0600),
// existing files included.
void SetPrivateProfileOwnerOnly(bool ownerOnly);
