#include "platform/win32/SingleInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/UserFolders.h"

namespace {

// The marker: the lock file stays open (and locked when it was free) for the
// handle's life. The 32 bytes of the mapping are kept for completeness.
class InstanceMarker : public KernelObject
{
public:
    explicit InstanceMarker(int fd) : mFd(fd) {}
    ~InstanceMarker() override
    {
        if (mFd >= 0)
            close(mFd);
    }

private:
    int mFd;
};

// Only letters, digits, '.', '-' and '_' reach the file name.
std::string SafeName(const char* name)
{
    std::string safe;
    for (const char* p = name; *p != '\0' && safe.size() < 64; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        safe += plain ? c : '_';
    }
    if (safe.empty() || safe[0] == '.')
        safe.insert(0, "_");
    return safe;
}

// Opens (creating it with the mode) the lock file without following links
// and locks it exclusively; the handle holds the lock. A lock held by
// another handle gives a valid handle with ERROR_ALREADY_EXISTS.
HANDLE LockFile(const std::string& path, int access, mode_t mode, bool ownFileOnly)
{
    const int fd = open(path.c_str(), access | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        const int error = errno;
        OutputDebugStringA(("SingleInstance: cannot open " + path + " (" + std::strerror(error) + ")\n").c_str());
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (ownFileOnly && info.st_uid != geteuid())) {
        close(fd);
        const char* what = ownFileOnly ? " is not a file of this user\n" : " is not a file\n";
        OutputDebugStringA(("SingleInstance: " + path + what).c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    bool held = false;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            held = true;
            break;
        }
        const int error = errno;
        close(fd);
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    HANDLE handle = RegisterKernelObject(new InstanceMarker(fd));
    SetLastError(held ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

} // namespace

std::string SingleInstanceLockPath(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return std::string();
    const std::string folder = UserRuntimeFolder();
    if (folder.empty())
        return std::string();
    return folder + "/brannoch-" + SafeName(name) + ".lock";
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect,
                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name)
{
    if (file != INVALID_HANDLE_VALUE && name == nullptr)
        return CreateFileMappingOfFile(file, protect, maximumSizeHigh, maximumSizeLow);
    if (file != INVALID_HANDLE_VALUE || name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = SingleInstanceLockPath(name);
    if (path.empty()) {
        OutputDebugStringA("SingleInstance: no run-time folder for the instance lock\n");
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    return LockFile(path, O_RDWR, 0600, true);
}

std::string FolderLockPath(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return std::string();
    std::string path = ResolvePath(folder);
    if (path.back() != '/')
        path += '/';
    return path + kFolderLockName;
}

HANDLE CreateFolderLock(const char* folder)
{
    const std::string path = FolderLockPath(folder);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Read access is enough for flock, and lets every user who may run the
    // game from a shared folder take the lock.
    return LockFile(path, O_RDONLY, 0644, false);
}

