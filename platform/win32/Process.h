// The process: priority, exit, sleeping, and starting other programs.
#pragma once

#include "platform/win32/Handle.h"
#include "platform/win32/WinTypes.h"

inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
inline constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100;

// The pseudo handle of this process.
HANDLE GetCurrentProcess();
// Accepted and ignored: the scheduler is left alone.
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
DWORD GetPriorityClass(HANDLE process);

// Ends the process at once with the code: standard streams are flushed,
// destructors of static objects do not run (as with the system's call).
[[noreturn]] void ExitProcess(UINT exitCode);

void Sleep(DWORD milliseconds);

DWORD GetCurrentProcessId();

// A write past the file-size limit then fails with an error (the file is too
// large) instead of ending the process; called once at start-up. Programs
// started later get the default back.
void KeepFileSizeLimitFromKilling();

struct STARTUPINFOA
{
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION
{
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program that lies inside the installation folder (the current
// folder at start-up), directly, without a shell. The program is the
// application name or, without one, the first word of the command line (a
// quoted first word may hold blanks); the rest of the command line is split
// at blanks into its arguments. A program outside the installation folder,
// one that is missing or that cannot be run fails (FALSE, last error set).
// hProcess is a handle to close; hThread is null.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);

// Opening a web page: an "http://" or "https://" address (no blanks or
// control characters) is handed to the desktop's opener ("xdg-open", found
// through PATH) as its one argument, never through a shell. Anything else,
// and the operations other than null and "open", are refused. A value above
// 32 is success, as on the system; SE_ERR_NOASSOC when refused,
// ERROR_FILE_NOT_FOUND when the opener cannot be started.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand);
inline constexpr INT SE_ERR_NOASSOC = 31;

// The exit code of a started process, STILL_ACTIVE while it runs (never
// waits); FALSE for a bad handle.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
inline constexpr DWORD STILL_ACTIVE = 259;
