// Scratch folders, environment and current-folder guards, log capture and a
// child-process runner for the application shell's tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/LogStream.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"

namespace apptest {

// The bound of a wait for an event a program logs or for its end: only a
// program that is gone or stuck reaches it, however busy the machine (one
// busy loop per core beside a sanitizer build). Waits end at the event.
inline constexpr std::chrono::seconds kHangWait{300};

// A scratch folder named for the application shell's tests.
class TempDir : public TempFolder
{
public:
    TempDir() : TempFolder("brannoch-app-") {}
};

// Sets (or with nullopt removes) an environment variable for one scope.
class EnvGuard
{
public:
    EnvGuard(const char* name, std::optional<std::string> value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard()
    {
        if (mOld)
            ::setenv(mName.c_str(), mOld->c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string mName;
    std::optional<std::string> mOld;
};

using ::CurrentFolderGuard;

using LogCapture = ::CapturedLog;

inline std::string SourceDir() { return BRANNOCH_SOURCE_DIR; }
inline std::string BinaryDir() { return BRANNOCH_BINARY_DIR; }

inline std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// A file of the source tree, by its path below the source folder.
inline std::string ReadSourceFile(const std::string& relative)
{
    return ReadFile(std::filesystem::path(SourceDir()) / relative);
}

// The files below the install folder that the start-up checks for before
// it opens the display; the sample-data tool writes them.
inline const std::vector<std::string>& OpeningFiles()
{
    static const std::vector<std::string> files = {
        "zemvara.rsf",           "Bitmaps/Shell/BRNLoading.Bmp", "text/font/default.bmp", "text/font/ocrb10.bmp",
        "text/font/ocrb12.bmp",  "text/font/ocrb16.bmp",         "text/font/ocrb18.bmp",  "text/font/ocra16.bmp",
        "text/font/ocra18.bmp",  "text/font/impact12.bmp",       "text/font/impact14.bmp", "text/font/impact16.bmp",
        "text/font/impact18.bmp", "text/font/impact24.bmp",      "Brannoch.CXP",
    };
    return files;
}

// Whether a file of the source tree's data/ was written there by the
// sample-data tool or by a run of the game (tools/run.sh does both; see
// .gitignore) rather than bundled.
inline bool IsWrittenIntoData(const std::filesystem::path& relative)
{
    static const std::vector<std::string> written = {
        "Bitmaps", "Videos", "Brannoch.CXP", "zemvara.rsf", "text/font", "text/english/DialogText.txt",
        "text/english/FrontEndText.txt", "text/english/VehicleDesc", "Debug.txt", "Brannoch.ini", "Music",
        ".brannoch.lock", "save",
    };
    const std::string text = relative.generic_string();
    const std::string name = relative.filename().string();
    for (const std::string& entry : written) {
        if (text == entry || text.rfind(entry + "/", 0) == 0)
            return true;
    }
    return name.rfind("ZemvaraScreenShot", 0) == 0 || relative.extension() == ".CVB";
}

// Copies the bundled install folder into dir/data (what the tool or a run
// left in the source tree's data/ stays behind), with an empty stand-in for
// each opening file (layout 0 only a root container): enough for the
// start-up to go on, and read as nothing, just as a missing file was.
inline std::filesystem::path CopyBundledData(const TempDir& dir)
{
    const auto source = std::filesystem::path(SourceDir()) / "data";
    const auto target = dir.Path() / "data";
    std::filesystem::create_directories(target);
    for (auto it = std::filesystem::recursive_directory_iterator(source);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto relative = it->path().lexically_relative(source);
        if (IsWrittenIntoData(relative)) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory())
            std::filesystem::create_directories(target / relative);
        else
            std::filesystem::copy_file(it->path(), target / relative);
    }
    for (const std::string& file : OpeningFiles()) {
        std::filesystem::create_directories((target / file).parent_path());
        std::ofstream stand_in(target / file, std::ios::binary | std::ios::app);
        // The front end needs a root container to find its screens in.
        if (file == "zemvara.rsf")
            stand_in << "ProcessContainer FrontEnd 0 0 640 480\n}\n";
    }
    return target;
}

// The environment of a program run headless with the run-time ("runtime")
// and configuration ("config") folders of the temporary folder, and no
// registry or quiet-log override of the caller's.
inline std::map<std::string, std::string> HeadlessEnvironment(const TempDir& dir)
{
    return {{"BRANNOCH_HEADLESS", "1"},
            {"XDG_RUNTIME_DIR", dir.Posix("runtime")},
            {"XDG_CONFIG_HOME", dir.Posix("config")},
            {"BRANNOCH_REGISTRY", ""},
            {"BRANNOCH_QUIET_DEBUG", ""}};
}

// The program of that name on PATH, or "" when there is none.
inline std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// A program started with its own folder, environment and standard error.
class ChildProcess
{
public:
    // Starts the program in the folder with the environment of this process
    // changed by the overrides (an empty value removes the variable).
    // Standard output goes to the file when one is named, else nowhere. A
    // file-size limit other than RLIM_INFINITY holds for the program's writes.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder, const std::map<std::string, std::string>& overrides,
                 const std::filesystem::path& standardError, const std::filesystem::path& standardOutput = {},
                 rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        std::map<std::string, std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const size_t equals = entry.find('=');
            if (equals != std::string::npos)
                environment[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        for (const auto& [name, value] : overrides) {
            if (value.empty())
                environment.erase(name);
            else
                environment[name] = value;
        }
        std::vector<std::string> envText;
        for (const auto& [name, value] : environment)
            envText.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : envText)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::vector<std::string> argText{program};
        argText.insert(argText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& arg : argText)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        const std::string folderText = folder.string();
        const std::string errorText = standardError.string();
        const std::string outputText = standardOutput.empty() ? std::string("/dev/null") : standardOutput.string();
        mPid = ::fork();
        if (mPid == 0) {
            // Only async-signal-safe calls between fork and exec.
            if (::chdir(folderText.c_str()) != 0)
                ::_exit(127);
            const int err = ::open(errorText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = ::open(outputText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_RDWR);
            if (err < 0 || out < 0 || null < 0)
                ::_exit(127);
            ::dup2(null, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            struct rlimit limit;
            if (fileSizeLimit != RLIM_INFINITY && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
                limit.rlim_cur = fileSizeLimit;
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    ::_exit(127);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        mStarted = std::chrono::steady_clock::now();
    }
    ~ChildProcess()
    {
        if (mPid > 0 && !mExitCode) {
            ::kill(mPid, SIGKILL);
            int status = 0;
            ::waitpid(mPid, &status, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return mPid > 0; }
    void Signal(int signalNumber) const
    {
        if (mPid > 0 && !mExitCode)
            ::kill(mPid, signalNumber);
    }
    // The exit code (-1 for an end by signal), or nullopt when the program
    // still runs after the timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!mExitCode) {
            int status = 0;
            rusage usage{};
            const pid_t done = ::wait4(mPid, &status, WNOHANG, &usage);
            if (done == mPid) {
                mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                mSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                mCpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
                mWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStarted).count();
                break;
            }
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return mExitCode;
    }
    // The signal that ended the program, 0 when it exited.
    int EndingSignal() const { return mSignal; }
    // Processor time the running program has used so far, in seconds, from
    // /proc; -1 when it cannot be read.
    double RunningCpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(mPid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (mPid <= 0 || close == std::string::npos)
            return -1.0;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        for (int number = 3; number <= 15 && fields >> field; ++number) {
            if (number == 14)
                user = std::stoull(field);
            if (number == 15)
                system = std::stoull(field);
        }
        return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    // Processor time and lifetime of the ended program, in seconds.
    double CpuSeconds() const { return mCpuSeconds; }
    double WallSeconds() const { return mWallSeconds; }

private:
    pid_t mPid = -1;
    std::optional<int> mExitCode;
    int mSignal = 0;
    std::chrono::steady_clock::time_point mStarted;
    double mCpuSeconds = 0;
    double mWallSeconds = 0;
};

// Waits until the file holds the text; false after the timeout.
// With from, only what the file holds after its first from bytes counts.
inline bool WaitForText(const std::filesystem::path& file, const std::string& text,
                        std::chrono::milliseconds timeout, size_t from = 0)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(file, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(text, from) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// How many times faster than real time the scripted game's clocks run. The
// battle's clock follows the real one at this rate however slow the frames
// are (a slow frame is a longer step).
inline constexpr int kTimeScale = 8;

// The game ("window") started headless in the data folder, taking its
// input from the script file and running game time kTimeScale times faster,
// so that a battle's minutes take seconds; extra adds to the environment or
// overrides it (e.g. BRANNOCH_BATTLE_SEED).
inline std::unique_ptr<ChildProcess> StartScriptedGame(const TempDir& dir, const std::filesystem::path& data,
                                                       const std::filesystem::path& script,
                                                       const std::filesystem::path& errors,
                                                       const std::map<std::string, std::string>& extra = {})
{
    std::ofstream(script, std::ios::binary).flush();
    auto environment = HeadlessEnvironment(dir);
    environment["BRANNOCH_INPUT_SCRIPT"] = script.string();
    environment["BRANNOCH_TIME_SCALE"] = std::to_string(kTimeScale);
    for (const auto& [name, value] : extra)
        environment[name] = value;
    return std::make_unique<ChildProcess>(BinaryDir() + "/brannoch", std::vector<std::string>{"window"}, data,
                                          environment, errors);
}

} // namespace apptest
