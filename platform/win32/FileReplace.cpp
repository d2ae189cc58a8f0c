#include "platform/win32/FileReplace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary file of a replacement of name is ".<name>" followed by this
// mark and mkostemp's six letters and digits. The mark keeps the clean-up
// away from the user's own files beside the target (".Brannoch.ini.backup"
// has the shape of an unmarked temporary).
constexpr char kTemporaryMark[] = ".brannoch-tmp-";
constexpr size_t kMarkLength = sizeof kTemporaryMark - 1;
constexpr size_t kUniqueLetters = 6;

bool IsUniqueLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The real path a write of the path replaces: a link is followed to its file.
std::string TargetOf(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(path.c_str(), real) != nullptr)
            return real;
    }
    return path;
}

void SplitPath(const std::string& target, std::string* folder, std::string* name)
{
    const size_t slash = target.rfind('/');
    *folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    *name = slash == std::string::npos ? target : target.substr(slash + 1);
}

// The temporary files of a replacement of name are
// ".<name>.brannoch-tmp-XXXXXX".
bool IsTemporaryOf(const std::string& name, const char* entry)
{
    const size_t length = std::strlen(entry);
    if (length != 1 + name.size() + kMarkLength + kUniqueLetters || entry[0] != '.' ||
        std::memcmp(entry + 1, name.data(), name.size()) != 0 ||
        std::memcmp(entry + 1 + name.size(), kTemporaryMark, kMarkLength) != 0)
        return false;
    for (size_t i = length - kUniqueLetters; i < length; ++i) {
        if (!IsUniqueLetter(entry[i]))
            return false;
    }
    return true;
}

// Removes the temporary file when no writer holds its lock any more (the
// writer was killed before its rename or its cleanup): a live writer keeps
// its lock until its file is renamed or removed.
bool RemoveIfAbandoned(int folderFd, const char* entry)
{
    const int fd = ::openat(folderFd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened;
    struct stat named;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folderFd, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        removed = ::unlinkat(folderFd, entry, 0) == 0;
    ::close(fd);
    return removed;
}

int RemoveAbandonedTemporaries(const std::string& folder, const std::string& name)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (IsTemporaryOf(name, entry->d_name) && RemoveIfAbandoned(::dirfd(listing), entry->d_name))
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

// A new temporary file for name in the folder, locked for as long as it is
// open. A file that another process's clean-up removed between its creation
// and its lock is replaced by a new one.
int CreateTemporary(const std::string& folder, const std::string& name, std::string* temporary)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        *temporary = folder + "/." + name + kTemporaryMark + "XXXXXX";
        const int fd = ::mkostemp(temporary->data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // A file system without locks still writes; its leftovers then stay.
        if (::flock(fd, LOCK_EX) != 0)
            return fd;
        struct stat info;
        if (::fstat(fd, &info) == 0 && info.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

// The rename is only lasting once the folder's entry is on disk too. Some
// file systems refuse fsync on a folder; the file itself is safe by then.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes, bool ownerOnly)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const std::string target = TargetOf(path);
    mode_t mode = 0600;
    struct stat info;
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!ownerOnly)
            mode = info.st_mode & 07777;
    }

    std::string folder;
    std::string name;
    SplitPath(target, &folder, &name);
    RemoveAbandonedTemporaries(folder, name);
    std::string temporary;
    const int fd = CreateTemporary(folder, name, &temporary);
    if (fd < 0)
        return false;
    bool done = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    // A copy of the descriptor keeps the lock until the file is renamed or
    // removed; the close itself may still report a failed write.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (::close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && ::rename(temporary.c_str(), target.c_str()) != 0) {
        done = false;
        error = errno;
    }
    if (!done)
        ::unlink(temporary.c_str());
    if (held >= 0)
        ::close(held);
    if (!done) {
        errno = error;
        return false;
    }
    SyncFolder(folder);
    return true;
}

int RemoveReplaceLeftovers(const std::string& path)
{
    if (path.empty())
        return 0;
    std::string folder;
    std::string name;
    SplitPath(TargetOf(path), &folder, &name);
    return RemoveAbandonedTemporaries(folder, name);
}
