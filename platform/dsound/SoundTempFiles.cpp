#include "platform/dsound/SoundTempFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace
{
struct TempState
{
    std::mutex mutex;
    std::string folder;
    std::set<std::string> files;
};

TempState& State()
{
    static TempState state;
    return state;
}

bool EnsureFolder(TempState& s)
{
    if (!s.folder.empty())
        return true;
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string pattern = (base / "brannoch-sounds-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return false;
    s.folder = pattern;
    // Whatever is left goes with the program, also without a shut-down.
    static bool registered = false;
    if (!registered)
        registered = std::atexit(RemoveSoundTempFolder) == 0;
    return true;
}
}

bool CreateSoundTempFile(char* path, size_t size)
{
    if (!path || size == 0)
        return false;
    TempState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!EnsureFolder(s))
        return false;
    std::string pattern = s.folder + "/sound-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    close(fd);
    if (pattern.size() + 1 > size)
    {
        unlink(pattern.c_str());
        return false;
    }
    std::memcpy(path, pattern.c_str(), pattern.size() + 1);
    s.files.insert(pattern);
    return true;
}

bool DeleteSoundTempFile(const char* path)
{
    if (!path)
        return false;
    TempState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.files.find(path);
    if (it == s.files.end())
        return false;
    bool removed = unlink(path) == 0;
    s.files.erase(it);
    return removed;
}

std::string GetSoundTempFolder()
{
    TempState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.folder;
}

void RemoveSoundTempFolder()
{
    TempState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const std::string& file : s.files)
        unlink(file.c_str());
    s.files.clear();
    if (!s.folder.empty())
        rmdir(s.folder.c_str());
    s.folder.clear();
}
