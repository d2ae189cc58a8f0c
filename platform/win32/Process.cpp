/*
 * Starts other programs with posix_spawn and makes their exit codes available through handles,
 * beside small services such as sleeping, exiting and the process id. CreateProcessA splits the
 * command line, has the program checked against the installation folder, spawns it and registers a
 * ChildProcess, which GetExitCodeProcess later polls without waiting. ShellExecuteA shares the
 * same spawn step but looks up a fixed opener through PATH and gives out no handle to it. The
 * installation folder is read once during static initialisation, so a later change of the current
 * folder does not move the limit.
 */
#include "platform/win32/Process.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/TimeFunctions.h"

extern char** environ;

namespace {

// The installation folder is the current folder at start-up.
std::string StartFolder()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return std::string();
    return buffer;
}
// Empty when getcwd failed; CreateProcessA then refuses what it is asked to start, because there
// is no folder to compare with.
const std::string gInstallFolder = StartFolder();

// A started program. Closing the handle does not stop it; a program that
// has ended by then is reaped.
class ChildProcess : public KernelObject
{
public:
    explicit ChildProcess(pid_t pid) : mPid(pid) {}
    ~ChildProcess() override
    {
        // WNOHANG keeps the closing of a handle from blocking on a running program. After Poll has
        // reaped the child the pid must not be waited for again, as the system may reuse the
        // number.
        if (!mEnded)
            waitpid(mPid, nullptr, WNOHANG);
    }

    // waitpid reports an end only once, so the poll that sees it stores the code and later polls
    // answer from mExitCode.
    bool Poll(DWORD* exitCode)
    {
        if (!mEnded) {
            int status = 0;
            const pid_t result = waitpid(mPid, &status, WNOHANG);
            if (result == mPid) {
                mEnded = true;
                // exit(3) gives 3; an end by signal gives 128 plus its number, so SIGKILL (9)
                // reads as 137.
                mExitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                              : static_cast<DWORD>(128 + WTERMSIG(status));
            } else if (result < 0) {
                return false;
            }
        }
        *exitCode = mEnded ? mExitCode : STILL_ACTIVE;
        return true;
    }
    pid_t Pid() const { return mPid; }

private:
    pid_t mPid;
    bool mEnded = false;
    // Meaningful only once mEnded is true.
    DWORD mExitCode = 0;
};

// Splits a command line at blanks and tabs; double quotes group words.
std::vector<std::string> SplitCommandLine(const char* line)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty() so that a quoted empty argument still counts as a word.
    bool inWord = false;
    bool quoted = false;
    for (const char* p = line; *p != '\0'; ++p) {
        const char c = *p;
        // Quotes are dropped and may open in mid-word: a" "b becomes the one word "a b". A
        // backslash has no special meaning, and an unclosed quote runs to the end of the line.
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// Compares text only, so both paths must already be real paths, without links or "..".
bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A shared prefix is not enough: "/opt/application/x" starts with "/opt/app", but the next
    // character is "l", not "/". The first test covers the root folder, which ends in the slash
    // itself.
    return folder.back() == '/' || path[folder.size()] == '/';
}

// The real path of the program when it is a regular file inside the
// installation folder; "" (and the last error) otherwise.
std::string ProgramInsideInstallFolder(const std::string& windowsPath)
{
    const std::string resolved = ResolvePath(windowsPath.c_str());
    char real[PATH_MAX];
    // realpath follows links and fails for a missing file, so a link inside the folder is judged
    // by where it leads.
    if (resolved.empty() || realpath(resolved.c_str(), real) == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::string();
    }
    char installReal[PATH_MAX];
    const bool haveInstall = !gInstallFolder.empty() && realpath(gInstallFolder.c_str(), installReal) != nullptr;
    if (!haveInstall || !IsInsideFolder(real, installReal)) {
        OutputDebugStringA(("CreateProcess: refused a program outside the installation folder: " + windowsPath + "\n").c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return std::string();
    }
    // Turns away folders and devices; whether the file can be executed is left for posix_spawn to
    // find out.
    struct stat info;
    if (stat(real, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::string();
    }
    return real;
}

bool Spawn(const std::string& program, const std::vector<std::string>& arguments, bool searchPath,
           const char* folder, pid_t* pid)
{
    // These pointers borrow the strings in arguments, which must stay unchanged until the spawn
    // call returns. The first argument is the program's own name.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child only. CreateProcessA passes an absolute program path, so the
    // change cannot make it find another file.
    if (folder != nullptr)
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    // The started program gets the default file-size signal, not this one's
    // ignored one.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the signal set above is ignored, and an ignored signal stays ignored
    // across exec.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int result = searchPath ? posix_spawnp(pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                                  : posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number instead of setting errno.
    if (result != 0) {
        SetLastErrorFromErrno(result);
        return false;
    }
    return true;
}

bool IsWebAddress(const char* text)
{
    const std::string address = text;
    const bool scheme = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
    if (!scheme || address.size() > 2048)
        return false;
    for (char c : address) {
        // As a signed char, a byte from 0x80 up would be negative and be refused as a control
        // character; unsigned, it passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

} // namespace

HANDLE GetCurrentProcess()
{
    return INVALID_HANDLE_VALUE;
}

BOOL SetPriorityClass(HANDLE /*process*/, DWORD /*priorityClass*/)
{
    return TRUE;
}

DWORD GetPriorityClass(HANDLE /*process*/)
{
    // The same answer whatever SetPriorityClass was given.
    return NORMAL_PRIORITY_CLASS;
}

void ExitProcess(UINT exitCode)
{
    // _exit skips the flushing of stdio buffers, so buffered output would be lost without this.
    std::fflush(nullptr);
    // A parent sees only eight bits of the code: 256 arrives as 0.
    _exit(static_cast<int>(exitCode & 0xFF));
}

void Sleep(DWORD milliseconds)
{
    // Widened to 64 bits first, because the product would overflow 32 bits from 4294968 ms on.
    // With a TimeScale of 2, Sleep(100) lasts 50 ms.
    std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{milliseconds} * 1000 / TimeScale()));
}

void KeepFileSizeLimitFromKilling()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL /*inheritHandles*/, DWORD /*creationFlags*/, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA /*startupInfo*/,
                    LPPROCESS_INFORMATION processInformation)
{
    // An environment block of the caller's own is not supported; the child inherits this process's
    // environment.
    if (processInformation == nullptr || environment != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> words = SplitCommandLine(commandLine != nullptr ? commandLine : "");
    std::string programName;
    if (applicationName != nullptr && applicationName[0] != '\0') {
        programName = applicationName;
        // Gives words[0] a place to hold the program path set below.
        if (words.empty())
            words.push_back(programName);
    } else if (!words.empty()) {
        programName = words.front();
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string program = ProgramInsideInstallFolder(programName);
    if (program.empty())
        return FALSE;
    std::string folder;
    if (currentDirectory != nullptr && currentDirectory[0] != '\0')
        folder = ResolvePath(currentDirectory);
    // The first word is always the program's name, even next to an application name: name "a.exe"
    // with line "b -x" runs a.exe with the single argument "-x".
    words[0] = program;
    pid_t pid = 0;
    if (!Spawn(program, words, false, folder.empty() ? nullptr : folder.c_str(), &pid))
        return FALSE;
    processInformation->hProcess = RegisterKernelObject(new ChildProcess(pid));
    processInformation->hThread = nullptr;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = 0;
    return TRUE;
}

HINSTANCE ShellExecuteA(HWND /*owner*/, LPCSTR operation, LPCSTR file, LPCSTR /*parameters*/,
                        LPCSTR /*directory*/, INT /*showCommand*/)
{
    const bool open = operation == nullptr || std::string(operation) == "open";
    if (!open || file == nullptr || !IsWebAddress(file)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(SE_ERR_NOASSOC));
    }
    pid_t pid = 0;
    if (!Spawn("xdg-open", {"xdg-open", file}, true, nullptr, &pid)) {
        OutputDebugStringA("ShellExecute: cannot start xdg-open\n");
        return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(ERROR_FILE_NOT_FOUND));
    }
    // The opener hands the page to the browser and ends; a thread of its own
    // reaps it so that no zombie is left behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto* child = LookUpKernelObjectAs<ChildProcess>(process);
    // Poll writes through exitCode, so the null tests must come first.
    if (child == nullptr || exitCode == nullptr || !child->Poll(exitCode)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
