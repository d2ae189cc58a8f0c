/*
 * Picks the per-user folders from the environment, taking only absolute paths, with the
 * configuration folder as the fallback for run-time files. The folder lookups report failure as an
 * empty string.
 */
#include "platform/win32/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAbsoluteFolder(const char* path)
{
    if (path == nullptr || path[0] != '/')
        return false;
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    // The entry is storage of the C library that a later call may overwrite; returning a
    // std::string copies the path out of it.
    struct passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return std::string();
}

} // namespace

bool MakeFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    // Starting at index 1 skips the leading slash: "/a/b" tries "/a", then "/a/b".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        // EEXIST is also the answer for a plain file, so the stat below decides whether the path
        // really is a folder.
        if (!prefix.empty() && mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string UserConfigFolder()
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const std::string home = HomeFolder();
        if (home.empty())
            return std::string();
        base = home + "/.config";
    }
    const std::string folder = base + "/brannoch";
    return MakeFolders(folder, 0700) ? folder : std::string();
}

std::string UserRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsAbsoluteFolder(runtime))
        return runtime;
    return UserConfigFolder();
}
