// The registry: keys below the predefined roots, each holding named values
// with a type and bytes.
//
// It lives in a per-user text file, never a system-wide store:
// $BRANNOCH_REGISTRY when set (tests), else
// $XDG_CONFIG_HOME/brannoch/registry, else ~/.config/brannoch/registry. Every
// key is a section "[ROOT\path]" of that file and every value a line
// "name"=type:data, so the file can be read and mended by hand. All four
// roots share the file, HKEY_LOCAL_MACHINE included (a per-user stand-in for
// the machine's settings).
//
// Each call reads the file and each change rewrites it atomically
// (temporary file, rename), creating the folder (0700) and the file (0600)
// when missing. A corrupt file is read as far as it makes sense: lines that
// are not sections or values are kept as they are and ignored; a value line
// whose data cannot be decoded answers queries with ERROR_INVALID_DATA until
// it is set again. A file that cannot be read (or is over 1 MiB) is never
// written over: every call fails with ERROR_CANTREAD.
#pragma once

#include <string>

#include "platform/win32/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0x00000000;
inline constexpr DWORD REG_OPTION_VOLATILE = 0x00000001;
inline constexpr DWORD REG_CREATED_NEW_KEY = 0x00000001;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 0x00000002;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Values hold at most this many bytes.
inline constexpr DWORD kRegistryMaxValueBytes = 65536;

// Opens the key, creating it (and the keys above it) when missing; the
// class text is kept with a new key. The handle allows what sam asks for.
LSTATUS RegCreateKeyExA(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM sam,
                        LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM sam, PHKEY result);
// Needs KEY_QUERY_VALUE. ERROR_FILE_NOT_FOUND for a missing value; with a
// data buffer smaller than the value ERROR_MORE_DATA and *dataSize set to
// the size needed, nothing copied. The stored bytes are copied as they are;
// a string without a terminator gets one after them when the buffer has
// room (not counted in *dataSize).
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
// Needs KEY_SET_VALUE. Stores exactly dataSize bytes with the type.
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
// The predefined roots close without effect.
LSTATUS RegCloseKey(HKEY key);

// The file the registry lives in ("" when no folder can be found).
std::string RegistryFilePath();
