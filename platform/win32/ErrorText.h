// Texts for the error codes of GetLastError, as the log lines show them.
#pragma once

#include <string>

#include "platform/win32/WinTypes.h"

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(WORD primary, WORD sub) { return static_cast<DWORD>((sub << 10) | primary); }

// Only FORMAT_MESSAGE_FROM_SYSTEM is offered: the text of the code, ended
// by CR LF as the system's texts are, cut to fit the buffer (size counts the
// terminator). Returns the length written without the terminator; 0 with
// ERROR_INSUFFICIENT_BUFFER for a buffer too small for any of it, and 0 with
// ERROR_INVALID_PARAMETER for other sources or an allocated buffer. Codes
// without a text of their own read "Unknown error <code>.".
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments);

// The Win32 code for an errno value (EACCES -> ERROR_ACCESS_DENIED, ...).
DWORD ErrorCodeFromErrno(int error);
// Sets the last error from errno and returns the code.
DWORD SetLastErrorFromErrno(int error);
// The code's text as FormatMessageA gives it, without the line end: what a
// message box or a log line shows of a failure.
std::string SystemErrorText(DWORD code);
